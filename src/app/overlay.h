#pragma once
// Small helpers for the texts and buttons that float over the views.

#include <QLabel>
#include <QString>

class QWidget;

namespace velmora {

// A white text on a translucent dark band, named as the view refers to it.
QLabel* MakeOverlayText(QWidget* parent, const char* objectName, int pointSize = 10);
// The overlay texts' style sheet with another text colour ("#c8c8c8").
QString OverlayTextStyle(const QString& color = QStringLiteral("white"));
// Scales a label's font from its design point size.
void ScaleOverlayFont(QLabel* label, double factor);

}  // namespace velmora
