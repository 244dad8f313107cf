/*
 * Paints the forecast bars, the measured Kp and the figures of one picked slot into a QImage, and
 * maps a click back to a slot. KpPlotInputFrom copies the shared state into a plain input, and
 * Make3DayKpPlot lays that out through KpPlotLayoutFor and draws it. Drawing is done in design
 * pixels under one translate and scale, so the coordinates in the steps do not depend on the image
 * size. The steps run from back to front, and a later one may cover an earlier one. For picking,
 * KpPlotClickToBitmap turns a control position into design pixels, which KpPlotSlotAt then tests
 * against the slot columns.
 */
#include "spaceweather/kpplot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "astro/timescales.h"
#include "common/appformat.h"

namespace velmora {

namespace {

using G = KpPlotGeometry;

// fromRgba keeps the alpha byte; constructing a QColor directly from the number would make it
// opaque and lose the half-transparent bars.
QColor Argb(std::uint32_t c) {
    return QColor::fromRgba(c);
}

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// The painter's font at `px` design pixels, but never under the smallest
// readable size once the design is scaled (`scale`: design to logical).
void SetPx(QPainter& p, int px, double scale) {
    QFont f = p.font();
    // Dividing by the scale turns the smallest drawn size into design pixels: at scale 0.5 the
    // lower limit is twice kKpPlotMinTextPx. The 1e-9 stops a quotient a hair above a whole number
    // from being rounded up to the next one. The scale must be above zero.
    f.setPixelSize(std::max(px, static_cast<int>(std::ceil(kKpPlotMinTextPx / scale - 1e-9))));
    p.setFont(f);
}

// Where the picked slot's figures go: below the chart (portrait) or right
// of it (landscape), in design pixels.
struct TablePlace {
    // left and valueLeft start the label and value columns; centre and top place the first of the
    // two heading lines above them.
    double left, valueLeft, centre, top;
};
TablePlace TableFor(KpPlotArrangement a) {
    if (a == KpPlotArrangement::Landscape) return {440, 670, 625, 80};
    return {70, 300, 230, 378};
}

// x of an instant on the time axis (the slots are three hours apart).
double TimeX(const KpForecast& f, TDateTime t) {
    // Times are in days, so 0.125 is one slot: an instant 12 hours after the start gives 0.5 /
    // 0.125 = 4 slot widths right of kLeft.
    return G::kLeft + (t - f.KpTimes[0]) / 0.125 * G::kSlotWidth;
}

// Text centred horizontally on cx with its baseline area centred on cy.
void CentredText(QPainter& p, double cx, double cy, const QString& text) {
    // The width is measured with the painter's current font, so the size must be set before the
    // call.
    const QFontMetricsF fm(p.font());
    const double w = fm.horizontalAdvance(text);
    p.drawText(QRectF(cx - w / 2 - 2, cy - fm.height() / 2, w + 4, fm.height()), Qt::AlignCenter, text);
}

// The bar reaches from the Kp value down to the frame's bottom. Alpha applies to the fill only;
// the outline keeps the colour it was given.
void Bar(QPainter& p, int i, long double kp, std::uint8_t alpha, const QColor& outline, double width) {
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
void DrawMeasured(QPainter& p, const KpPlotInput& in, double scale) {
    // Everything measured is placed relative to the first forecast slot, so an empty forecast time
    // array would misplace it.
    const TDateTime day1 = in.Forecast.KpTimes[0];
    p.fillRect(QRectF(QPointF(G::kObservedLeft, G::kTop), QPointF(G::kObservedRight, G::kBottom)),
               Argb(0xFF001837));
    for (const ObservedKp& o : in.Observed) {
        // Counts three-hour steps from 24 hours before day one; 0 to 7 fall in the strip. A value
        // from 21:00 on the eve of a midnight start gives (1 - 0.125) / 0.125 = 7, the last
        // column. The small tolerances keep a time that is off by rounding in its own column, and
        // pass one that practically equals the start of day one on to the forecast slots.
        const double before = (o.time - (day1 - 1.0)) / 0.125;
        if (before >= -1e-6 && before < 8 - 1e-6) {
            const double x = G::kObservedLeft + G::kObservedSlotWidth * std::floor(before + 1e-6);
            MeasuredBar(p, QRectF(QPointF(x, G::Y(o.kp)), QPointF(x + G::kObservedSlotWidth, G::kBottom)),
                        o.estimated);
            continue;
        }
        // The time is nudged forward so that a value stamped a rounding error before its slot's
        // start is not counted to the slot before.
        const int slot = Find3DKpIndex(in.Forecast, o.time + 1e-6);
        // Find3DKpIndex needs a following slot to bound its search and so covers only slots 0 to
        // 22. The last slot is tested here, with its end taken as three hours after its start.
        const bool last = o.time >= in.Forecast.KpTimes[kSlotCount - 1] - 1e-6 &&
                          o.time < in.Forecast.KpTimes[kSlotCount - 1] + 0.125 - 1e-6;
        const int i = slot >= 0 ? slot : (last ? kSlotCount - 1 : -1);
        // Values older than the strip or later than the forecast have no place on the chart and
        // are skipped.
        if (i < 0) continue;
        // 30 % of the slot on the left and a bar 40 % wide leave 30 % on the right, so the
        // forecast bar stays visible on both sides.
        const double x = G::X(i) + G::kSlotWidth * 0.3;
        MeasuredBar(p, QRectF(QPointF(x, G::Y(o.kp)), QPointF(x + G::kSlotWidth * 0.4, G::kBottom)), o.estimated);
    }
    // Legend along the top of the frame.
    p.save();
    SetPx(p, 11, scale);
    const QFont small = p.font();
    double x = G::kLeft + 30;
    const double y = G::kTop + 4;
    auto entry = [&](const QBrush& fill, const QString& text) {
        p.setPen(QPen(Qt::white, 1));
        p.setBrush(fill);
        p.drawRect(QRectF(x, y, 10, 10));
        const QFontMetricsF fm(small);
        p.drawText(QRectF(x + 13, y - 2, fm.horizontalAdvance(text) + 4, 14), Qt::AlignLeft | Qt::AlignVCenter, text);
        // Moves on past box, text and a gap of 12, so the entries follow one another whatever the
        // text widths; their call order is their order on screen.
        x += 13 + fm.horizontalAdvance(text) + 12;
    };
    entry(QBrush(Argb(kObservedKpColor)), "observed");
    entry(QBrush(Argb(kObservedKpColor), Qt::Dense3Pattern), "estimated");
    // Alpha 128 matches the forecast bars of step 3; change both together.
    entry(QBrush(Argb(KPColor(128, 3))), "forecast");
    p.restore();
}

}  // namespace

std::string WeekdayAbbrev(TDateTime t) {
    static const char* names[7] = {"Sat", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri"};
    // Day 0 of this count is a Saturday, hence the order of the names: 24451 (10.12.1966) is 7 *
    // 3493, remainder 0, "Sat". floor, not a plain cast, keeps times before day 0 on the right
    // day.
    const long days = static_cast<long>(std::floor(t));
    // The remainder of a negative number is negative in C++, so 7 is added: day -1 gives 6, "Fri".
    return names[((days % 7) + 7) % 7];
}

std::string KpPlotNowSlotLabel(const KpPlotInput& in) {
    const bool ut = in.ZoneLabel == "UT" || in.ZoneLabel.empty();
    // The stored label serves for UT, and also when now lies in no slot, since there is then no
    // start time to convert. Otherwise a slot starting 15:00 UT with an offset of 3600 s and the
    // zone CET reads "16 CET".
    if (ut || in.NowSlot < 0 || in.NowSlot >= kSlotCount) return in.SlotLabel;
    const DateTimeParts p = DecodeDateTime(in.Forecast.KpTimes[in.NowSlot] + in.LocalOffsetSeconds / 86400.0);
    return TwoDigits(p.hour) + " " + in.ZoneLabel;
}

// Fields not set here, such as the measured values, the zone, the image size and the Kp estimate,
// keep their defaults for the caller to fill in. CurrentSlot is the slot whose figures are shown,
// while NowSlot is worked out afresh from the clock; the two may differ.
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
    in.NowSlot = Find3DKpIndexNow(s.Forecast, now);
    return in;
}

QSizeF KpPlotLayout::Design() const {
    return Arrangement == KpPlotArrangement::Landscape ? QSizeF(kKpPlotLandscapeWidth, kKpPlotLandscapeHeight)
                                                        : QSizeF(kKpPlotWidth, kKpPlotHeight);
}

KpPlotLayout KpPlotLayoutFor(QSizeF size) {
    KpPlotLayout l;
    // Without a usable size the content is the portrait design at its own size, and the other
    // members keep their defaults.
    if (size.isEmpty()) {
        l.Content = QRectF(0, 0, kKpPlotWidth, kKpPlotHeight);
        return l;
    }
    // The smaller of the two ratios is the largest scale at which the whole design still fits.
    const double portrait = std::min(size.width() / kKpPlotWidth, size.height() / kKpPlotHeight);
    const double landscape =
        std::min(size.width() / kKpPlotLandscapeWidth, size.height() / kKpPlotLandscapeHeight);
    // Landscape must be strictly larger to win; a tie stays with the initial arrangement.
    if (landscape > portrait) l.Arrangement = KpPlotArrangement::Landscape;
    l.Scale = std::max(portrait, landscape);
    const QSizeF drawn = l.Design() * l.Scale;
    // The space left over is split evenly, so the design sits centred with margins on one pair of
    // sides at most.
    l.Content = QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn);
    return l;
}

std::string KpPlotTimeAxisTitle(const KpPlotInput& in) {
    if (in.ZoneLabel == "UT" || in.ZoneLabel.empty()) return "Universal time (UT)";
    return "Local time (" + in.ZoneLabel + ")";
}

QImage Make3DayKpPlot(const KpPlotInput& in) {
    const QSize logical = in.Size.isEmpty() ? QSize(kKpPlotWidth, kKpPlotHeight) : in.Size;
    // NaN would pass through clamp unchanged and spoil the image size, so a ratio that is not
    // finite becomes 1.
    const double ratio = std::isfinite(in.PixelRatio) ? std::clamp(in.PixelRatio, 1.0, 8.0) : 1.0;
    const KpPlotLayout layout = KpPlotLayoutFor(in.Size.isEmpty() ? QSizeF() : QSizeF(in.Size));
    QImage img(static_cast<int>(std::lround(logical.width() * ratio)),
               static_cast<int>(std::lround(logical.height() * ratio)), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is opened, so that painting uses logical pixels while the buffer
    // holds ratio times as many each way.
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Everything below is in design pixels.
    const double s = layout.Scale;
    // Translate comes before scale because the content's corner is in logical pixels; the other
    // way round the margin would be scaled too.
    p.translate(layout.Content.topLeft());
    p.scale(s, s);
    SetPx(p, 18, s);
    const QColor white(Qt::white);
    const auto& F = in.Forecast;
    const bool ut = in.ZoneLabel == "UT" || in.ZoneLabel.empty();
    // Added to a UT time only to read off the hour, date or weekday; positions on the axis stay in
    // UT.
    const double offset = ut ? 0.0 : in.LocalOffsetSeconds / 86400.0;  // days

    // 1. Frame background.
    p.fillRect(QRectF(QPointF(G::kLeft, G::kTop), QPointF(G::kRight, G::kBottom)), Argb(0xFF001837));

    // 2. Time axis: a tick every six hours of the axis' time, a long one with
    // the weekday at each midnight.
    {
        // Marks are rounded up in the axis' time and then shifted back to UT. With a start at
        // 00:00 UT and an offset of one hour, the first mark is 06:00 local, which is 05:00 UT.
        const TDateTime first = F.KpTimes[0], last = F.KpTimes[0] + 3.0;
        const TDateTime step = 0.25;
        // The first six-hour mark of the axis' time at or after the start.
        TDateTime mark = std::ceil((first + offset) / step - 1e-9) * step - offset;
        for (; mark <= last + 1e-9; mark += step) {
            const double x = TimeX(F, mark);
            // Rounding can leave a midnight mark just under or over the whole day. The 1e-9 and
            // the final % 24 make both cases hour 0, so the long tick and weekday are not lost.
            const int hour = static_cast<int>(std::lround((mark + offset - std::floor(mark + offset + 1e-9)) * 24)) % 24;
            p.setPen(QPen(white, 1));
            if (hour == 0) {
                p.drawLine(QPointF(x, G::kBottom), QPointF(x, G::kBottom + 10));
                p.setOpacity(0.2);
                p.drawLine(QPointF(x, G::kBottom), QPointF(x, G::kTop));
                p.setOpacity(1.0);
                CentredText(p, x, G::kBottom + 20, Q(WeekdayAbbrev(mark + offset + 1e-9)));
            } else {
                p.drawLine(QPointF(x, G::kBottom), QPointF(x, G::kBottom + 5));
            }
        }
    }

    // 3. Half-transparent bars.
    for (int i = 0; i < kSlotCount; ++i) Bar(p, i, F.KpValues[i], 128, Qt::black, 2);

    // 4. Titles.
    p.setPen(white);
    CentredText(p, 230, 24, "NOAA-SWPC Activity Report");
    CentredText(p, 230, 358, Q(KpPlotTimeAxisTitle(in)));
    CentredText(p, 230, 50,
                Q("Day one: " + WeekdayAbbrev(F.KpTimes[0]) + " " + AppFormat::LongDate(F.KpTimes[0])));

    // 5. Kp axis (numbers and caption right of the frame when the measured
    // strip takes the left side); the caption stands upright over the numbers.
    const QFontMetricsF fm(p.font());
    // A single measured value is enough to give the left side to the strip and move the numbers
    // and caption to the right.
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
        if (k == 5) {
            p.setOpacity(0.8);
            p.setPen(QPen(Argb(0xFFFF0000), 1));
            p.drawLine(QPointF(G::kLeft, y), QPointF(G::kRight, y));
            p.setOpacity(1.0);
        }
        // Storm levels start at Kp 5, so k - 4 gives G1 at 5 and G5 at 9. The smaller font is kept
        // within save and restore, because fm still describes the larger one and is used again
        // below.
        if (k >= 5) {
            p.setPen(white);
            p.save();
            SetPx(p, 12, s);
            const double h = std::max(16.0, QFontMetricsF(p.font()).height());
            p.drawText(QRectF(G::kLeft + 3, y - h, 30, h), Qt::AlignLeft | Qt::AlignBottom,
                       QString("G%1").arg(k - 4));
            p.restore();
        }
    }
    p.setPen(white);
    if (measured)
        p.drawText(QRectF(G::kRight + 2, G::kTop - fm.height() - 4, 56, fm.height()),
                   Qt::AlignLeft | Qt::AlignBottom, "Kp");
    else
        p.drawText(QRectF(G::kLeft - 60, G::kTop - fm.height() - 4, 52, fm.height()),
                   Qt::AlignRight | Qt::AlignBottom, "Kp");

    // 6. The picked slot and its figures.
    const int c = in.CurrentSlot;
    // Without a picked slot the heading, figures, opaque bars and outline are all left out.
    if (c >= 0 && c < kSlotCount) {
        const TablePlace t = TableFor(layout.Arrangement);
        const TDateTime start = F.KpTimes[c];
        const DateTimeParts sp = DecodeDateTime(start + offset);
        // The end is decoded as an instant of its own, so it wraps past midnight: a slot starting
        // at 21:00 UT reads "21-00UT".
        const DateTimeParts ep = DecodeDateTime(start + 0.125 + offset);
        p.save();
        SetPx(p, 16, s);
        p.setPen(white);
        const std::string zone = ut ? "UT" : " " + in.ZoneLabel;
        CentredText(p, t.centre, t.top, Q(AppFormat::LongDate(start + offset)));
        CentredText(p, t.centre, t.top + 18,
                    Q(TwoDigits(sp.hour) + "-" + TwoDigits(ep.hour) + zone + " Kp=" + AppFormat::Fixed(F.KpValues[c], 2)));
        p.restore();

        struct Row { const char* label; std::string value; };
        // An estimate, when there is one, takes the place of the forecast's Kp now and is marked
        // "est."; it keeps two decimals where the forecast values are rounded to whole numbers.
        const Row rows[] = {
            {"Hemispherical Power", std::to_string(RoundHalfEven(HemisphericalPower(F.KpValues[c]))) + " GW"},
            {"Time issued", KpPlotNowSlotLabel(in)},
            {"Kp Now", in.HasKpEstimate ? AppFormat::Fixed(in.KpEstimate, 2) + " est."
                                        : std::to_string(RoundHalfEven(in.KpNow))},
            {"+3 hours", std::to_string(RoundHalfEven(in.KpPlus3))},
            {"+6 hours", std::to_string(RoundHalfEven(in.KpPlus6))},
            {"Maximum", std::to_string(RoundHalfEven(in.KpMax))},
            {"Minimum", std::to_string(RoundHalfEven(in.KpMin))},
            {"Number of storms", std::to_string(in.StormSlots)},
        };
        p.setPen(white);
        double y = t.top + 44;
        for (const Row& r : rows) {
            p.drawText(QRectF(t.left, y - fm.height() / 2, t.valueLeft - t.left, fm.height()),
                       Qt::AlignLeft | Qt::AlignVCenter, r.label);
            p.drawText(QRectF(t.valueLeft, y - fm.height() / 2, 140, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                       Q(r.value));
            // 23.4 design pixels from row to row, 1.3 times the font size of 18 set at the start.
            y += 1.3 * 18;
        }

        // The current period, fully opaque.
        const int n = in.NowSlot;
        // Drawn from right to left, so the bar of slot n lies on top of the border it shares with
        // the next one.
        for (int i : {n + 2, n + 1, n})
            if (i >= 0 && i < kSlotCount) Bar(p, i, F.KpValues[i], 255, Qt::black, 2);

        // The picked slot's outline.
        const QColor outline = F.KpValues[c] <= 3 ? Argb(0xFFFF0000) : Argb(0xFFFFFF00);
        // The outline follows the opaque bars, which would otherwise paint over it, and has no
        // fill so that the bar shows through.
        p.setPen(QPen(outline, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(G::X(c), G::Y(F.KpValues[c])), QPointF(G::X(c + 1), G::kBottom)));
    }

    // 7. Measured Kp over everything else.
    if (measured) DrawMeasured(p, in, s);
    return img;
}

QPoint KpPlotClickToBitmap(double x, double y, double w, double h, KpPlotArrangement a) {
    KpPlotLayout l;
    l.Arrangement = a;
    const QSizeF design = l.Design();
    // The last pixel, w - 1, maps to the full design width: x = 50 in a control 101 wide gives
    // exactly half. A control of one pixel or less gives 0 instead of a division by zero. Margins
    // are not taken off here, so x and y must be relative to the drawn design itself.
    const double bx = w > 1 ? x / (w - 1) * design.width() : 0;
    const double by = h > 1 ? y / (h - 1) * design.height() : 0;
    return QPoint(static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by)));
}

// Expects design pixels as KpPlotClickToBitmap returns them. Any height within the frame counts,
// above the bar as well as on it; the strip of measured values lies outside and gives -1.
int KpPlotSlotAt(QPoint b) {
    if (b.y() < G::kTop || b.y() > G::kBottom || b.x() < G::kLeft || b.x() > G::kRight) return -1;
    for (int i = 0; i < kSlotCount; ++i)
        if (G::X(i) < b.x() && b.x() < G::X(i + 1)) return i;
    // Both comparisons in the loop are strict, so a point exactly on the border between two slots
    // belongs to neither and ends here.
    return -1;
}

}  // namespace velmora
