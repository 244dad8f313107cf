/*
 * Paints the forecast chart and its table into a bitmap, and maps clicks on the shown picture back
 * to a slot. KpPlotInputFrom copies the figures out of the state, and Make3DayKpPlot paints them
 * in layers, so later steps cover earlier ones. KpPlotGeometry holds the pixel positions shared by
 * drawing and hit testing. A click goes through KpPlotClickToBitmap first and then KpPlotSlotAt,
 * which expects bitmap pixels and not control coordinates.
 */
#include "spaceweather/kpplot.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "astro/timescales.h"
#include "common/appformat.h"

namespace velmora {

namespace {

using G = KpPlotGeometry;

// fromRgba keeps the alpha byte; the plain QColor constructor from a QRgb would drop it and make
// the half-transparent bars solid.
QColor Argb(std::uint32_t c) {
    return QColor::fromRgba(c);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// Text centred horizontally on cx with its baseline area centred on cy.
void CentredText(QPainter& p, double cx, double cy, const QString& text) {
    const QFontMetricsF fm(p.font());
    const double w = fm.horizontalAdvance(text);
    p.drawText(QRectF(cx - w / 2 - 2, cy - fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, text);
}

void Bar(QPainter& p, int i, long double kp, std::uint8_t alpha, const QColor& outline, double width) {
    // One Kp is 24 pixels high, so Kp 3 reaches from 310 up to 238 and Kp 9 up to 94, which leaves
    // 24 pixels free below the top of the frame.
    const QRectF r(QPointF(G::X(i), G::Y(kp)), QPointF(G::X(i + 1), G::kBottom));
    p.setPen(QPen(outline, width));
    p.setBrush(Argb(KPColor(alpha, kp)));
    p.drawRect(r);
}

void MeasuredBar(QPainter& p, const QRectF& r, bool estimated) {
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(estimated ? QBrush(Argb(kObservedKpColor), Qt::Dense3Pattern) : QBrush(Argb(kObservedKpColor)));
    p.drawRect(r);
}

// The strip of the day before day one, the narrow bars over the forecast
// slots and the legend.
void DrawMeasured(QPainter& p, const KpPlotInput& in) {
    const TDateTime day1 = in.Forecast.KpTimes[0];
    p.fillRect(QRectF(QPointF(G::kObservedLeft, G::kTop), QPointF(G::kObservedRight, G::kBottom)),
               Argb(0xFF001837));
    for (const ObservedKp& o : in.Observed) {
        // Position in three-hour slots counted from 24 hours before day one. A row starting three
        // hours before day one gives 7 and is drawn at 16 + 7 * 6.5 = 61.5.
        const double before = (o.time - (day1 - 1.0)) / 0.125;
        // A result of 8 is the start of day one itself and belongs to the forecast slots below.
        // The small tolerances absorb rounding in the times, as does the one inside floor, which
        // keeps 6.9999999 in slot 7.
        if (before >= -1e-6 && before < 8 - 1e-6) {
            const double x = G::kObservedLeft + G::kObservedSlotWidth * std::floor(before + 1e-6);
            MeasuredBar(p, QRectF(QPointF(x, G::Y(o.kp)), QPointF(x + G::kObservedSlotWidth, G::kBottom)),
                        o.estimated);
            continue;
        }
        // The nudge of 1e-6 days, about 0.09 s, keeps a row whose start is rounded just below a
        // slot boundary out of the slot before.
        const int slot = Find3DKpIndex(in.Forecast, o.time + 1e-6);
        // Find3DKpIndex cannot return the last slot, so that one is tested here with a fixed
        // length of three hours.
        const bool last = o.time >= in.Forecast.KpTimes[kSlotCount - 1] - 1e-6 &&
                          o.time < in.Forecast.KpTimes[kSlotCount - 1] + 0.125 - 1e-6;
        const int i = slot >= 0 ? slot : (last ? kSlotCount - 1 : -1);
        if (i < 0) continue;
        // The narrow bar takes the middle 40 percent of the slot, about 5.3 of 13.3 pixels, so the
        // forecast bar stays visible on both sides.
        const double x = G::X(i) + G::kSlotWidth * 0.3;
        MeasuredBar(p, QRectF(QPointF(x, G::Y(o.kp)), QPointF(x + G::kSlotWidth * 0.4, G::kBottom)), o.estimated);
    }
    // Legend along the top of the frame.
    QFont small = p.font();
    small.setPixelSize(11);
    p.save();
    p.setFont(small);
    double x = G::kLeft + 30;
    const double y = G::kTop + 4;
    auto entry = [&](const QBrush& fill, const QString& text) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(fill);
        p.drawRect(QRectF(x, y, 10, 10));
        const QFontMetricsF fm(small);
        p.drawText(QRectF(x + 13, y - 2, fm.horizontalAdvance(text) + 4, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
        // x is captured by reference and moves on past each entry, so the order of the calls below
        // is the order from left to right.
        x += 13 + fm.horizontalAdvance(text) + 12;
    };
    entry(QBrush(Argb(kObservedKpColor)), "observed");
    entry(QBrush(Argb(kObservedKpColor), Qt::Dense3Pattern), "estimated");
    entry(QBrush(Argb(KPColor(128, 3))), "forecast");
    p.restore();
}

}  // namespace

std::string WeekdayAbbrev(TDateTime t) {
    static const char* names[7] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
    const long days = static_cast<long>(std::floor(t));
    // Day 0 of TDateTime, 30.12.1899, was a Saturday, hence the order of the names. Day 24451 is 7
    // * 3493, remainder 0, so 10.12.1966 gives "Sat". The second modulo handles days before
    // 1899-12-30, where % is negative: -1 becomes 6, "Fri".
    return names[((days % 7) + 7) % 7];
}

KpPlotInput KpPlotInputFrom(const KpState& s, TDateTime now) {
    KpPlotInput in;
    in.Forecast = s.Forecast;
    in.CurrentSlot = s.CurrentSlot;
    in.SlotLabel = s.SlotLabel;
    in.KpNow = s.KpNow;
    in.KpPlus3 = s.KpPlus3;
    in.KpPlus6 = s.KpPlus6;
    in.KpMin = s.KpMin;
    in.KpMax = s.KpMax;
    in.StormSlots = s.StormSlots;
    // Worked out from now, independently of CurrentSlot, which may be a slot the user picked.
    // Observed and the Kp estimate are not set here; the caller adds them if it has them.
    in.NowSlot = Find3DKpIndexNow(s.Forecast, now);
    return in;
}

QImage Make3DayKpPlot(const KpPlotInput& in) {
    QImage img(kKpPlotWidth, kKpPlotHeight, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QFont font = p.font();
    font.setPixelSize(18);
    p.setFont(font);
    const QColor white(Qt::white);
    const auto& F = in.Forecast;

    // 1. Frame background.
    p.fillRect(QRectF(QPointF(G::kLeft, G::kTop), QPointF(G::kRight, G::kBottom)), Argb(0xFF001837));

    // 2. Time axis.
    p.setPen(QPen(white, 1));
    // 25 ticks for 24 slots, because the last one marks the right edge of the frame.
    for (int i = 0; i <= 24; ++i) {
        const double x = G::X(i);
        if (i % 8 == 0) {
            p.setPen(QPen(white, 1));
            p.drawLine(QPointF(x, G::kBottom), QPointF(x, G::kBottom + 10));
            // Opacity applies to whatever is painted next, so it has to go back to 1.0 before the
            // label.
            p.setOpacity(0.2);
            p.drawLine(QPointF(x, G::kBottom), QPointF(x, G::kTop));
            p.setOpacity(1.0);
            // The right edge has no slot of its own. With slots starting at midnight the last one
            // begins at 21:00, and half a day more lands at 09:00 of the following day, well clear
            // of midnight, so rounding cannot change the weekday.
            const TDateTime dayStart = i < 24 ? F.KpTimes[i] : F.KpTimes[23] + 0.5;
            CentredText(p, x, G::kBottom + 20, Q(WeekdayAbbrev(dayStart)));
        } else if (i % 2 == 0) {
            p.drawLine(QPointF(x, G::kBottom), QPointF(x, G::kBottom + 5));
        }
    }

    // 3. Half-transparent bars.
    for (int i = 0; i < kSlotCount; ++i) Bar(p, i, F.KpValues[i], 128, Qt::black, 2);

    // 4. Titles.
    p.setPen(white);
    CentredText(p, 230, 24, "NOAA-SWPC Activity Report");
    CentredText(p, 230, 358, "UNIVERSAL TIME (UT)");
    CentredText(p, 230, 50,
                Q("Day one: " + WeekdayAbbrev(F.KpTimes[0]) + " " + AppFormat::LongDate(F.KpTimes[0])));

    // 5. Kp axis (numbers and caption right of the frame when the measured
    // strip takes the left side).
    const QFontMetricsF fm(p.font());
    // A single measured row is enough to move the axis numbers and caption, since the strip covers
    // x 16 to 68, where they would otherwise stand.
    const bool measured = !in.Observed.empty();
    for (int k = 0; k <= 9; ++k) {
        const double y = G::Y(k);
        p.setPen(QPen(white, 1));
        p.drawLine(QPointF(G::kLeft - 5, y), QPointF(G::kLeft, y));
        if (k % 2 == 0) {
            const QString num = QString::number(k);
            if (measured)
                p.drawText(QRectF(G::kRight + 4, y - fm.height() / 2, 32, fm.height()),
                           Qt::AlignLeft | Qt::AlignVCenter, num);
            else
                p.drawText(QRectF(G::kLeft - 40, y - fm.height() / 2, 32, fm.height()),
                           Qt::AlignRight | Qt::AlignVCenter, num);
            p.setOpacity(0.2);
            p.drawLine(QPointF(G::kLeft, y), QPointF(G::kRight, y));
            p.setOpacity(1.0);
        }
        // The red line marks Kp 5, where the G scale of storms begins; the labels next to it run
        // from G1 at Kp 5 to G5 at Kp 9.
        if (k == 5) {
            p.setOpacity(0.8);
            p.setPen(QPen(Argb(0xFFFF0000), 1));
            p.drawLine(QPointF(G::kLeft, y), QPointF(G::kRight, y));
            p.setOpacity(1.0);
        }
        if (k >= 5) {
            p.setPen(white);
            QFont small = p.font();
            small.setPixelSize(12);
            p.save();
            p.setFont(small);
            p.drawText(QRectF(G::kLeft + 3, y - 16, 30, 16), Qt::AlignLeft | Qt::AlignBottom,
                       QString("G%1").arg(k - 4));
            p.restore();
        }
    }
    p.save();
    // The origin moves to the caption's centre before the turn, so the text is centred on (0, 0)
    // and reads upwards. 190 is the middle of the frame, (70 + 310) / 2.
    p.translate(measured ? G::kRight + 42 : G::kLeft - 52, 190);
    p.rotate(-90);
    p.setPen(white);
    CentredText(p, 0, 0, "Kp INDEX");
    p.restore();

    // 6. The picked slot and its figures.
    const int c = in.CurrentSlot;
    // Without a picked slot the table, the opaque bars and the outline are all left out.
    if (c >= 0 && c < kSlotCount) {
        const TDateTime start = F.KpTimes[c];
        const DateTimeParts sp = DecodeDateTime(start);
        const DateTimeParts ep = DecodeDateTime(start + 0.125);
        QFont f16 = p.font();
        f16.setPixelSize(16);
        p.save();
        p.setFont(f16);
        p.setPen(white);
        CentredText(p, 230, 378, Q(AppFormat::LongDate(start)));
        CentredText(p, 230, 396,
                    Q(TwoDigits(sp.hour) + "-" + TwoDigits(ep.hour) + "UT Kp=" + AppFormat::Fixed(F.KpValues[c], 2)));
        p.restore();

        struct Row { const char* label; std::string value; };
        // Only the hemispherical power follows the picked slot's own Kp; the other rows show the
        // figures handed over in the input. Whole numbers are rounded half to even, so a Kp of 4.5
        // is listed as 4.
        const Row rows[] = {
            {"Hemispherical Power", std::to_string(RoundHalfEven(HemisphericalPower(F.KpValues[c]))) + " GW"},
            {"Time issued", in.SlotLabel},
            {"Kp Now", in.HasKpEstimate ? AppFormat::Fixed(in.KpEstimate, 2) + " est."
                                        : std::to_string(RoundHalfEven(in.KpNow))},
            {"+3 hours", std::to_string(RoundHalfEven(in.KpPlus3))},
            {"+6 hours", std::to_string(RoundHalfEven(in.KpPlus6))},
            {"Maximum", std::to_string(RoundHalfEven(in.KpMax))},
            {"Minimum", std::to_string(RoundHalfEven(in.KpMin))},
            {"Number of storms", std::to_string(in.StormSlots)},
        };
        p.setPen(white);
        double y = 422;
        for (const Row& r : rows) {
            p.drawText(QRectF(70, y - fm.height() / 2, 230, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       r.label);
            p.drawText(QRectF(300, y - fm.height() / 2, 140, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       Q(r.value));
            // Rows are 23.4 pixels apart, so the eighth is centred at 422 + 7 * 23.4 = 585.8,
            // inside the 675 pixel height.
            y += 1.3 * 18;
        }

        // The current period, fully opaque.
        const int n = in.NowSlot;
        for (int i : {n + 2, n + 1, n})
            if (i >= 0 && i < kSlotCount) Bar(p, i, F.KpValues[i], 255, Qt::black, 2);

        // The picked slot's outline.
        const QColor outline = F.KpValues[c] <= 3 ? Argb(0xFFFF0000) : Argb(0xFFFFFF00);
        p.setPen(QPen(outline, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(G::X(c), G::Y(F.KpValues[c])), QPointF(G::X(c + 1), G::kBottom)));
    }

    // 7. Measured Kp over everything else.
    if (measured) DrawMeasured(p, in);
    return img;
}

QPoint KpPlotClickToBitmap(double x, double y, double w, double h) {
    // Dividing by w - 1 maps the control's first and last pixel to the two edges of the picture:
    // in a control 225 wide, x = 112 gives 112 / 224 * 450 = 225. The test keeps a control one
    // pixel wide from dividing by zero.
    const double bx = w > 1 ? x / (w - 1) * kKpPlotWidth : 0;
    const double by = h > 1 ? y / (h - 1) * kKpPlotHeight : 0;
    return QPoint(static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by)));
}

int KpPlotSlotAt(QPoint b) {
    if (b.y() < G::kTop || b.y() > G::kBottom || b.x() < G::kLeft || b.x() > G::kRight) return -1;
    // Both comparisons are strict, so a border pixel hits nothing: X(3) is 110, and pixel 110
    // gives -1 while 111 gives slot 3.
    for (int i = 0; i < kSlotCount; ++i)
        if (G::X(i) < b.x() && b.x() < G::X(i + 1)) return i;
    return -1;
}

}  // namespace velmora
