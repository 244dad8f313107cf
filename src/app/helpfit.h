#pragma once
// The help document in a viewer of any width: every figure at most as wide
// as the text column (keeping its aspect), never wider than it was drawn.

class QTextDocument;

namespace velmora {

void FitImagesToWidth(QTextDocument* doc, double maxWidth);

}  // namespace velmora
