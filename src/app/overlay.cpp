/*
 * Builds and styles the labels that float over a view and rescales their fonts from a size stored
 * on each label.
 */
#include "app/overlay.h"

#include <QFont>

namespace velmora {

QString OverlayTextStyle(const QString& color) {
    return QStringLiteral("QLabel { color: %1; background: rgba(0, 0, 0, 90); padding: 2px 5px; border-radius: 4px; }")
        .arg(color);
}

QLabel* MakeOverlayText(QWidget* parent, const char* objectName, int pointSize) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Kept on the label so ScaleOverlayFont starts from it each time: 10 pt scaled by 1.5 and then
    // by 2 gives 20, not 30.
    label->setProperty("designPointSize", pointSize);
    label->setStyleSheet(OverlayTextStyle());
    QFont f = label->font();
    f.setPointSizeF(pointSize);
    label->setFont(f);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

void ScaleOverlayFont(QLabel* label, double factor) {
    const double design = label->property("designPointSize").toDouble();
    QFont f = label->font();
    f.setPointSizeF(design * factor);
    label->setFont(f);
    label->adjustSize();
}

}  // namespace velmora
