/*
 * Lays out and paints an hour-by-hour strip, and maps a point on it back to an hour.
 * MakeTonightStrip sizes the picture from the number of hours, then paints cells, marks and labels
 * at the origins given by TonightCellOrigin. TonightStripHourAt inverts that layout with the same
 * constants, so a change to the grid must reach both. Layout and hit testing use unscaled pixels,
 * and the scale enters through the painter alone.
 */
#include "spaceweather/tonightstrip.h"

#include <QFont>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {
// Row 33 of a strip row, one pixel below the cell. The Sun bar takes 33 to 35, the Moon dot is
// centred on 39 and the local label starts at 42, all inside the row height of 58.
constexpr int kMarkTop = kTonightCellTop + kTonightCellHeight + 1;

QRgb Mix(QRgb a, QRgb b, double f) {
    f = std::clamp(f, 0.0, 1.0);
    auto ch = [&](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}
}  // namespace

QPoint TonightCellOrigin(int i) {
    return {(i % kTonightRowHours) * kTonightCellWidth, (i / kTonightRowHours) * kTonightRowHeight + kTonightCellTop};
}

// The two ramps meet in pure green at 50, so the colour has no jump there. A chance of 25 mixes
// dark and green half and half, giving (10, 113, 55).
QRgb TonightCellColor(const TonightHour& h) {
    if (!h.HasForecast) return qRgb(70, 70, 70);
    const QRgb dark = qRgb(20, 26, 40), green = qRgb(0, 200, 70), yellow = qRgb(255, 230, 0);
    return h.Chance <= 50 ? Mix(dark, green, h.Chance / 50.0) : Mix(green, yellow, (h.Chance - 50) / 50.0);
}

QSize TonightStripSize(int hours) {
    // Rounds up to whole rows: 72 hours take 3 rows, 73 take 4, and an empty list still gets one.
    const int rows = std::max(1, (hours + kTonightRowHours - 1) / kTonightRowHours);
    return {kTonightRowHours * kTonightCellWidth, rows * kTonightRowHeight + kTonightCreditHeight};
}

double TonightStripScale(QSize room, int hours) {
    const QSize base = TonightStripSize(hours);
    const double fit = std::min(double(room.width()) / base.width(), double(room.height()) / base.height());
    // Rounding down keeps the strip inside the room: 800 x 400 for 72 hours (312 x 186) fits 2.15
    // times and gives 2.0. A room smaller than the strip still gives 1, so the picture is then
    // larger than the room.
    return std::max(1.0, std::floor(fit * 4) / 4);
}

QImage MakeTonightStrip(const TonightStripInput& in) {
    const int n = static_cast<int>(in.Hours.size());
    const QSize base = TonightStripSize(n);
    // The finite test comes first because clamp would pass a not-a-number on into the image size.
    const double scale = std::isfinite(in.Scale) ? std::clamp(in.Scale, 1.0, 8.0) : 1.0;
    QImage img(static_cast<int>(std::ceil(base.width() * scale)), static_cast<int>(std::ceil(base.height() * scale)),
               QImage::Format_ARGB32_Premultiplied);
    img.fill(qRgb(12, 16, 28));
    QPainter p(&img);
    p.scale(scale, scale);
    QFont font(in.FontFamily);
    font.setPixelSize(9);
    p.setFont(font);
    for (int i = 0; i < n; ++i) {
        const TonightHour& h = in.Hours[static_cast<std::size_t>(i)];
        const QPoint o = TonightCellOrigin(i);
        const int x = o.x(), top = o.y() - kTonightCellTop;
        p.fillRect(x, o.y(), kTonightCellWidth - 1, kTonightCellHeight, QColor::fromRgb(TonightCellColor(h)));
        // Sun down (below -6 degrees): a blue bar; Moon up: a pale dot.
        if (h.SunElevation < -6) p.fillRect(x, top + kMarkTop, kTonightCellWidth - 1, 3, QColor(60, 90, 200));
        if (h.MoonElevation > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(230, 230, 200));
            p.drawEllipse(QPointF(x + kTonightCellWidth / 2.0, top + kMarkTop + 6), 2.0, 2.0);
        }
        const int ut = DecodeDateTime(h.Time).hour;
        if (ut % 3 == 0) {
            p.setPen(QColor(200, 200, 210));
            p.drawText(QRect(x - 6, top + 1, 24, 10), Qt::AlignCenter, QString::number(ut));
        }
        const int local = DecodeDateTime(h.Time + in.LocalOffsetSeconds / 86400.0).hour;
        if (local % 3 == 0) {
            p.setPen(QColor(150, 175, 150));
            p.drawText(QRect(x - 6, top + kMarkTop + 9, 24, 10), Qt::AlignCenter, QString::number(local));
        }
        // Midnight UT gets a divider, except in the first column, where the row's edge already
        // separates the days.
        if (ut == 0 && i % kTonightRowHours) {
            p.setPen(QColor(200, 200, 210));
            p.drawLine(x, o.y() - 1, x, o.y() + kTonightCellHeight);
        }
    }
    // Drawn after the loop so that neighbouring cells do not paint over the outline.
    if (in.ChosenHour >= 0 && in.ChosenHour < n) {
        const QPoint o = TonightCellOrigin(in.ChosenHour);
        p.setPen(QPen(Qt::white, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRect(o.x(), o.y() - 1, kTonightCellWidth - 1, kTonightCellHeight + 2);
    }
    p.setPen(QColor(150, 150, 160));
    p.drawText(QRect(2, base.height() - kTonightCreditHeight, base.width() - 4, kTonightCreditHeight),
               Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("UT above, local time below"));
    if (in.CloudsShown)
        p.drawText(QRect(2, base.height() - kTonightCreditHeight, base.width() - 4, kTonightCreditHeight),
                   Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Clouds: MET Norway (CC BY 4.0)"));
    // The painter must let go of the image before it is returned.
    p.end();
    return img;
}

int TonightStripHourAt(double x, double y, int hourCount) {
    // Negative values are refused before the casts, which would truncate -0.5 to 0. Without the
    // right limit, x = 312 would count as column 24, the first hour of the next row.
    if (x < 0 || y < 0 || x >= kTonightRowHours * kTonightCellWidth) return -1;
    const int row = static_cast<int>(y / kTonightRowHeight);
    // The point (30, 60) lies in row 1, column 2, hence hour 26. Below the last row, or past the
    // last hour of a part-filled one, the index reaches hourCount and gives -1.
    const int i = row * kTonightRowHours + static_cast<int>(x / kTonightCellWidth);
    return i < hourCount ? i : -1;
}

}  // namespace velmora
