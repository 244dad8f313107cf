#pragma once
// Places the controls that float over a view so that none overlaps another,
// all stay inside the view and, where the view asks for it, a square in the
// middle (the sky disc) stays free and as large as the space allows.
//
// Every overlay clings to a corner or an edge of the view; it is slid away
// from that edge until it meets free space. An overlay may offer several
// variants (another edge, a smaller size, a row instead of a column); the
// layout tries them and keeps the combination that leaves the largest free
// square, preferring earlier variants when they leave as much.
//
//   std::vector<OverlayItem> items = {...};
//   OverlayLayout l = LayoutOverlays(rect(), items, /*wantSquare=*/true);
//   for (i...) item i is drawn at l.rects[i] using its variant l.variant[i]

#include <QRect>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

namespace velmora {

enum class Anchor { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

struct OverlayVariant {
    Anchor anchor = Anchor::TopLeft;
    bool fullWidth = false;  // spans the whole width of the view (time bar, status line)
    // The overlay's size when it may be at most `maxWidth` wide: texts wrap
    // or shrink, fixed controls ignore it.
    std::function<QSize(int maxWidth)> size;
};

struct OverlayItem {
    QString name;
    std::vector<OverlayVariant> variants;  // best first; at least one
};

struct OverlayLayout {
    std::vector<QRect> rects;  // one per item, in item order; empty when nowhere fits
    std::vector<int> variant;  // the variant used, per item
    QRect content;             // the free square (when asked for), else empty
};

// `margin` keeps overlays off the view's border, `gap` apart from each other
// and from the free square.
OverlayLayout LayoutOverlays(const QRect& view, const std::vector<OverlayItem>& items, bool wantSquare,
                             int margin = 6, int gap = 4);

// The largest square inside `area` that keeps `gap` from every rectangle in
// `taken`, as near the middle of `area` as it can be.
QRect LargestFreeSquare(const QRect& area, const std::vector<QRect>& taken, int gap);

}  // namespace velmora
