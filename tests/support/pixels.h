#pragma once
// Pixel measures shared by the picture tests.

#include <QImage>
#include <QPointF>

namespace velmora::test {

// Mean colour of the square of half-width `r` around `c` (the part inside
// the image); black when none of it is.
inline QRgb MeanColor(const QImage& img, QPointF c, int r) {
    long sr = 0, sg = 0, sb = 0, n = 0;
    for (int y = int(c.y()) - r; y <= int(c.y()) + r; ++y)
        for (int x = int(c.x()) - r; x <= int(c.x()) + r; ++x) {
            if (!img.rect().contains(x, y)) continue;
            const QRgb p = img.pixel(x, y);
            sr += qRed(p);
            sg += qGreen(p);
            sb += qBlue(p);
            ++n;
        }
    return n ? qRgb(int(sr / n), int(sg / n), int(sb / n)) : 0;
}

}  // namespace velmora::test
