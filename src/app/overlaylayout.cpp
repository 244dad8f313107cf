/*
 * Finds positions for overlay rectangles by trial. LayoutOverlays picks one variant per item, Run
 * places the items in order and scores the result, and Place slides a single item until it clears
 * those already placed. Where a square is wanted, LargestFreeSquare measures what is left, and
 * that side feeds the score. No state outlives a call, but item order matters, since earlier items
 * claim their space first.
 */
#include "app/overlaylayout.h"

#include <algorithm>
#include <climits>

namespace velmora {

namespace {

constexpr int kStep = 2;       // sliding away from the anchored edge
constexpr int kAlongStep = 8;  // sliding along it (centred overlays)

// Growing one rectangle by the gap is enough to keep both apart: with gap 4 and a neighbour whose
// right edge is 100, the first free left edge is 105.
bool Hits(const QRect& r, const std::vector<QRect>& taken, int gap) {
    const QRect grown = r.adjusted(-gap, -gap, gap, gap);
    for (const QRect& t : taken)
        if (!t.isEmpty() && grown.intersects(t)) return true;
    return false;
}

bool AtLeft(Anchor a) { return a == Anchor::TopLeft || a == Anchor::Left || a == Anchor::BottomLeft; }
bool AtRight(Anchor a) { return a == Anchor::TopRight || a == Anchor::Right || a == Anchor::BottomRight; }
bool AtTop(Anchor a) { return a == Anchor::TopLeft || a == Anchor::Top || a == Anchor::TopRight; }
bool AtBottom(Anchor a) { return a == Anchor::BottomLeft || a == Anchor::Bottom || a == Anchor::BottomRight; }

// Offsets 0, +s, -s, +2s, -2s, ... while within `limit` either way.
std::vector<int> AroundZero(int limit, int s) {
    std::vector<int> out{0};
    for (int k = s; k <= limit; k += s) {
        out.push_back(k);
        out.push_back(-k);
    }
    return out;
}

// Returns the first free position in order of preference, or an empty rectangle when the size is
// empty, too large for the view, or nothing is free.
QRect Place(const QRect& inner, const OverlayVariant& v, const std::vector<QRect>& taken, int gap) {
    QSize s = v.size ? v.size(inner.width()) : QSize();
    if (v.fullWidth) s.setWidth(inner.width());
    if (s.isEmpty() || s.width() > inner.width() || s.height() > inner.height()) return {};
    const int w = s.width(), h = s.height();
    // QRect::right() is the last pixel inside, hence the + 1: left 6 and width 100 give right 105,
    // so an overlay 20 wide starts at 86 at the latest.
    const int xMin = inner.left(), xMax = inner.right() - w + 1;
    const int yMin = inner.top(), yMax = inner.bottom() - h + 1;

    const int x0 = std::clamp(AtLeft(v.anchor) ? xMin : AtRight(v.anchor) ? xMax : inner.center().x() - w / 2, xMin, xMax);
    std::vector<int> xs;
    if (AtLeft(v.anchor) || AtRight(v.anchor) || v.fullWidth) {
        xs = {x0};
    } else {
        // The limit is the larger of the two distances, so the offsets can overshoot on the
        // shorter side; the range check below drops those.
        for (int d : AroundZero(std::max(x0 - xMin, xMax - x0), kAlongStep)) {
            const int x = x0 + d;
            if (x >= xMin && x <= xMax) xs.push_back(x);
        }
    }
    std::vector<int> ys;
    if (AtTop(v.anchor)) {
        for (int y = yMin; y <= yMax; y += kStep) ys.push_back(y);
    } else if (AtBottom(v.anchor)) {
        for (int y = yMax; y >= yMin; y -= kStep) ys.push_back(y);
    } else {
        const int y0 = std::clamp(inner.center().y() - h / 2, yMin, yMax);
        for (int d : AroundZero(std::max(y0 - yMin, yMax - y0), kStep)) {
            const int y = y0 + d;
            if (y >= yMin && y <= yMax) ys.push_back(y);
        }
    }
    // All x positions of a row are tried before the next y, so a centred top or bottom overlay
    // slides sideways before it leaves its edge.
    for (int y : ys)
        for (int x : xs) {
            const QRect r(x, y, w, h);
            if (!Hits(r, taken, gap)) return r;
        }
    return {};
}

struct Trial {
    std::vector<QRect> rects;
    QRect content;
    long long score = LLONG_MIN;
};

// choice[i] must be a valid index into the variants of item i. An item that finds no place keeps
// an empty rectangle, so rects stays parallel to items, but it blocks nobody.
Trial Run(const QRect& inner, const std::vector<OverlayItem>& items, const std::vector<int>& choice,
          bool wantSquare, int gap) {
    Trial t;
    t.rects.reserve(items.size());
    std::vector<QRect> taken;
    int missing = 0, variantSum = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const QRect r = Place(inner, items[i].variants[choice[i]], taken, gap);
        t.rects.push_back(r);
        if (r.isEmpty()) ++missing;
        else taken.push_back(r);
        variantSum += choice[i];
    }
    long long side = 0;
    if (wantSquare) {
        t.content = LargestFreeSquare(inner, taken, gap);
        side = t.content.width();
    }
    // Every overlay on screen first, then the largest free square, then the
    // earliest variants.
    t.score = -1000000LL * missing + 100LL * side - variantSum;
    return t;
}

}  // namespace

QRect LargestFreeSquare(const QRect& area, const std::vector<QRect>& taken, int gap) {
    if (area.isEmpty()) return {};
    const QPoint mid = area.center();
    // Finds the free square of side s nearest the middle, or an empty one. Only positions against
    // the area's edges, centred, or just beyond a taken rectangle's gap are tried, because a
    // square that fits anywhere can be slid until it touches such a limit.
    auto best = [&](int s) -> QRect {
        std::vector<int> xs{area.left(), area.right() - s + 1, mid.x() - s / 2};
        std::vector<int> ys{area.top(), area.bottom() - s + 1, mid.y() - s / 2};
        for (const QRect& t : taken) {
            xs.push_back(t.right() + gap + 1);
            xs.push_back(t.left() - gap - s);
            ys.push_back(t.bottom() + gap + 1);
            ys.push_back(t.top() - gap - s);
        }
        QRect found;
        long long bestDist = LLONG_MAX;
        for (int x : xs) {
            if (x < area.left() || x + s - 1 > area.right()) continue;
            for (int y : ys) {
                if (y < area.top() || y + s - 1 > area.bottom()) continue;
                const QRect r(x, y, s, s);
                bool free = true;
                for (const QRect& t : taken)
                    if (!t.isEmpty() && r.intersects(t.adjusted(-gap, -gap, gap, gap))) {
                        free = false;
                        break;
                    }
                if (!free) continue;
                const long long dx = r.center().x() - mid.x(), dy = r.center().y() - mid.y();
                // Strictly less, so the first candidate found wins a tie.
                if (dx * dx + dy * dy < bestDist) {
                    bestDist = dx * dx + dy * dy;
                    found = r;
                }
            }
        }
        return found;
    };
    // Binary search works because any smaller square fits inside a larger free one. found has side
    // lo, and stays empty while lo is 0.
    int lo = 0, hi = std::min(area.width(), area.height());
    QRect found;
    while (lo < hi) {  // the largest side that still fits
        // Rounds up so that the range shrinks when lo and hi differ by one; rounding down would
        // test lo again forever.
        const int s = (lo + hi + 1) / 2;
        const QRect r = best(s);
        if (r.isEmpty()) {
            hi = s - 1;
        } else {
            lo = s;
            found = r;
        }
    }
    return found;
}

OverlayLayout LayoutOverlays(const QRect& view, const std::vector<OverlayItem>& items, bool wantSquare, int margin,
                             int gap) {
    const QRect inner = view.adjusted(margin, margin, -margin, -margin);
    std::vector<int> choice(items.size(), 0);
    std::vector<size_t> free;  // items with a choice to make
    long long combos = 1;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].variants.size() > 1) {
            free.push_back(i);
            // Capped at every step so that the product cannot overflow; above 128 only the fact
            // that it is large matters.
            combos = std::min<long long>(combos * static_cast<long long>(items[i].variants.size()), 1 << 20);
        }

    // The first variant of every item is the starting point, which is why the full search below
    // begins at 1.
    Trial best = Run(inner, items, choice, wantSquare, gap);
    std::vector<int> bestChoice = choice;
    if (combos <= 128) {
        // Few enough to try every combination.
        for (long long c = 1; c < combos; ++c) {
            // Reads c as a number with one digit per free item. With 2 and 3 variants, c = 5 gives
            // 5 % 2 = 1, then 2 % 3 = 2, so the choices are 1 and 2.
            long long rest = c;
            for (size_t i : free) {
                const long long n = static_cast<long long>(items[i].variants.size());
                choice[i] = static_cast<int>(rest % n);
                rest /= n;
            }
            Trial t = Run(inner, items, choice, wantSquare, gap);
            if (t.score > best.score) {
                best = std::move(t);
                bestChoice = choice;
            }
        }
    } else {
        // One overlay at a time, twice over.
        for (int pass = 0; pass < 2; ++pass)
            for (size_t i : free) {
                // Restarts from the best choice so far, so only item i differs from it. The second
                // pass lets early items react to what later ones settled on, and the score never
                // drops.
                choice = bestChoice;
                for (int v = 0; v < static_cast<int>(items[i].variants.size()); ++v) {
                    choice[i] = v;
                    Trial t = Run(inner, items, choice, wantSquare, gap);
                    if (t.score > best.score) {
                        best = std::move(t);
                        bestChoice = choice;
                    }
                }
            }
    }
    return {best.rects, bestChoice, best.content};
}

}  // namespace velmora
