/*
 * Draws the half dial with its needle and converts a pointer position on it back to Kp. Both
 * directions use 20 degrees per Kp, with 4.5 straight up, so a change of scale in one has to be
 * made in the other and in KpNeedleAngle.
 */
#include "spaceweather/kpgauge.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "spaceweather/forecast.h"

namespace velmora {

QImage MakeKpGauge(long double kp, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 100.0;
    // Everything below is drawn in a 100 x 100 design space, whatever the pixel size.
    p.scale(s, s);
    const QPointF c(50, 50);

    // Dial background.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 120));
    // Qt counts pie and arc angles in sixteenths of a degree, anticlockwise from three o'clock.
    p.drawPie(QRectF(2, 2, 96, 96), 0, 180 * 16);

    // Coloured scale, one band per Kp unit: the band from k to k + 1 has
    // the colour of a forecast bar of Kp k.
    for (int k = 0; k < 9; ++k) {
        QPen pen(QColor::fromRgba(KPColor(230, k)), 8, Qt::SolidLine, Qt::FlatCap);
        p.setPen(pen);
        // Kp 0 at 180 degrees (left), 9 at 0 degrees (right).
        const int startDeg = static_cast<int>((180.0 - 20.0 * (k + 1)) * 16);
        p.drawArc(QRectF(8, 8, 84, 84), startDeg, 20 * 16);
    }
    // Ticks and numbers.
    QFont f = p.font();
    f.setPixelSize(9);
    p.setFont(f);
    for (int k = 0; k <= 9; ++k) {
        const double a = (180.0 - 20.0 * k) * M_PI / 180.0;
        // The sine is negated because y grows downwards on the image.
        const QPointF dir(std::cos(a), -std::sin(a));
        p.setPen(QPen(Qt::white, 1));
        p.drawLine(c + dir * 33, c + dir * 38);
        p.drawText(QRectF(c.x() + dir.x() * 26 - 6, c.y() + dir.y() * 26 - 6, 12, 12), Qt::AlignCenter,
                   QString::number(k));
    }
    // Needle.
    p.save();
    p.translate(c);
    // The needle is built pointing straight up at the origin, so the angle must be applied after
    // moving the origin to the centre.
    p.rotate(KpNeedleAngle(kp));
    QPainterPath needle;
    needle.moveTo(-2.5, 0);
    needle.lineTo(0, -44);
    needle.lineTo(2.5, 0);
    needle.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(KPColor(255, kp)));
    p.drawPath(needle);
    p.restore();
    p.setBrush(Qt::white);
    p.drawEllipse(c, 4, 4);
    return img;
}

std::optional<long double> GaugeKpFromPoint(double x, double y, double w, double h) {
    const double dx = x - w / 2, dy = y - h / 2;
    const double d = std::hypot(dx, dy);
    // The lower limit also keeps d away from zero for the division below.
    if (d < 5 || d > 50 || dy > 0) return std::nullopt;
    // Straight up gives asin(0) = 0 and 90 / 20 = 4.5; far right gives (90 + 90) / 20 = 9.
    return (std::asin(dx / d) * 180.0 / M_PI + 90.0) / 20.0;
}

}  // namespace velmora
