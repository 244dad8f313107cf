#include "astro/moonicon.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace velmora {

QImage MakeMoonIcon(double phase, int moonWaxing, double observerLatitude) {
    QImage img(kMoonIconSize, kMoonIconSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const QPointF c(kMoonIconSize / 2.0, kMoonIconSize / 2.0);
    const double b = kMoonIconSize / 2.0 * 0.6;  // disc radius, 14.7 px
    double k = phase / 100.0;
    if (!(k >= 0)) k = 0;  // also catches NaN
    if (k > 1) k = 1;
    // Half-width of the terminator ellipse: positive bends it into the
    // left half (crescent), negative into the right half (gibbous).
    double e = std::fabs(k - 0.5) * 2 * b;
    if (k > 0.5) e = -e;
    const QColor yellow(0xFF, 0xFF, 0x00);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.setOpacity(0.5);
        p.drawEllipse(c, b, b);
        p.setOpacity(1.0);
        p.setPen(QPen(yellow, 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, b, b);
        // The lit part of the left half: from the top along the rim through
        // the left edge to the bottom, back to the top along the terminator.
        QPainterPath lit;
        lit.moveTo(c.x(), c.y() - b);
        lit.arcTo(QRectF(c.x() - b, c.y() - b, 2 * b, 2 * b), 90, 180);
        if (e >= 0) {
            lit.arcTo(QRectF(c.x() - e, c.y() - b, 2 * e, 2 * b), 270, -180);
        } else {
            const double ae = -e;
            lit.arcTo(QRectF(c.x() - ae, c.y() - b, 2 * ae, 2 * b), 270, 180);
        }
        lit.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(yellow);
        p.drawPath(lit);
    }
    bool mirror = moonWaxing == 1;
    if (observerLatitude < 0) mirror = !mirror;
    if (mirror) img = img.mirrored(true, false);
    return img;
}

}  // namespace velmora
