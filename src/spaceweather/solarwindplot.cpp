/*
 * Draws a solar wind series as three stacked panels, Bz together with Bt, speed and density, over
 * one shared time axis. SolarWindPlotLayoutFor turns the window, the values inside it and the
 * picture size into panel rectangles and scales, and the layout's methods map times and values to
 * logical pixels. DrawSolarWindPlot computes that layout once and hands it or its mappings to the
 * helpers, so marks in the panels line up. It paints from back to front: panels and grids,
 * threshold bands, curves, captions, axis labels and last the arrival mark. The samples must be
 * sorted by time, because the visible range is found by binary search.
 */
#include "spaceweather/solarwindplot.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "common/finite.h"

namespace velmora {

namespace {

constexpr double kMinute = 1.0 / 1440;
constexpr double kFontPixels = 12;  // 9 pt at 96 dpi, in logical pixels
constexpr QRgb kBackground = 0xFF07111F;
constexpr QRgb kPanel = 0xFF0E1E33;
constexpr QRgb kGrid = 0xFF24364F;
constexpr QRgb kText = 0xFFE6EDF5;
constexpr QRgb kEnvelope = 0xFF7D8CA3;
constexpr QRgb kSpeedLine = 0xFF6CC4FF;
constexpr QRgb kDensityLine = 0xFFA6E67A;

// The small tolerance keeps a value that is already on a step where it is: a quotient of
// 3.0000000001 gives 3 steps, not 4.
double CeilTo(double v, double step) { return std::ceil(v / step - 1e-9) * step; }
double FloorTo(double v, double step) { return std::floor(v / step + 1e-9) * step; }

// A step giving at most `most` intervals over `span`.
double NiceStep(double span, int most) {
    // A span of 30 with at most 6 intervals passes over 1 and 2 and takes 5; a span of 600 with at
    // most 4 takes 200.
    for (double s : {1.0, 2.0, 5.0, 10.0, 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0})
        if (span / s <= most) return s;
    return 10000;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The samples inside the window (and one minute before it).
std::pair<size_t, size_t> Visible(const SolarWindSeries& s, TDateTime start, TDateTime end) {
    // The extra minute lets a curve enter from the left edge instead of starting at the first
    // sample inside.
    const auto lo = std::lower_bound(s.begin(), s.end(), start - kMinute - 1e-9,
                                     [](const SolarWindSample& a, TDateTime t) { return a.Time < t; });
    // The result is a half-open index range, and a sample exactly at the end of the window still
    // belongs to it.
    const auto hi = std::upper_bound(s.begin(), s.end(), end + 1e-9,
                                     [](TDateTime t, const SolarWindSample& a) { return t < a.Time; });
    return {static_cast<size_t>(lo - s.begin()), static_cast<size_t>(hi - s.begin())};
}

using Field = double SolarWindSample::*;

// A line through the finite values, broken wherever a minute is missing.
void DrawSeries(QPainter& p, const SolarWindSeries& s, std::pair<size_t, size_t> range, Field f,
                const std::function<double(double)>& y, const SolarWindPlotLayout& L, QRgb colour, double width) {
    p.setPen(QPen(QColor::fromRgba(colour), width, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin));
    QPolygonF line;
    long long previous = 0;
    // Ends the current piece of the curve. A single minute between two gaps is drawn as a point,
    // since a polyline of one point would show nothing.
    auto flush = [&] {
        if (line.size() >= 2 && AllFinite(line)) p.drawPolyline(line);
        else if (line.size() == 1 && AllFinite(line)) p.drawPoint(line[0]);
        line.clear();
    };
    for (size_t i = range.first; i < range.second; ++i) {
        const double v = s[i].*f;
        const long long m = MinuteNumber(s[i].Time);
        // After 01:11 a sample at 01:13 is two minutes on, so the piece ends before it is added. A
        // NaN value ends the piece as well.
        if (!std::isfinite(v) || (!line.isEmpty() && m - previous > 1)) flush();
        if (std::isfinite(v)) line << QPointF(L.X(s[i].Time), y(v));
        previous = m;
    }
    // The last piece has no gap behind it to end it.
    flush();
}

// Column fills from the threshold line to the value, for every minute
// beyond the threshold (below it when `below`), the value clamped at `limit`.
void DrawBand(QPainter& p, const SolarWindSeries& s, std::pair<size_t, size_t> range, Field f, double threshold,
              double limit, bool below, const std::function<double(double)>& y, const SolarWindPlotLayout& L,
              const QRectF& panel, QRgb colour) {
    const QColor c = QColor::fromRgba(colour);
    for (size_t i = range.first; i < range.second; ++i) {
        const double v = s[i].*f;
        // A value exactly on the threshold is filled when the band lies below (-5 counts) but not
        // when it lies above (500 does not).
        if (!std::isfinite(v) || (below ? v > threshold : v <= threshold)) continue;
        // Stopping at the limit leaves the rest to a second band: a Bz of -12 fills from -5 to -10
        // here, and the call with threshold -10 fills the remainder.
        const double end = below ? std::max(v, limit) : std::min(v, limit);
        const double x0 = std::max(L.X(s[i].Time), panel.left());
        // Over long windows a minute is narrower than a pixel (24 hours on 400 pixels give about
        // 0.28), so a column is widened to one pixel to stay visible, though not past the panel.
        const double x1 = std::min(std::max(L.X(s[i].Time + kMinute), x0 + 1), panel.right());
        if (x1 <= x0) continue;
        // The bands are painted without a clip, so clamping is what keeps them inside the panel.
        const double ya = std::clamp(y(threshold), panel.top(), panel.bottom());
        const double yb = std::clamp(y(end), panel.top(), panel.bottom());
        // The value lies under the threshold line for a lower band and over it for an upper one;
        // sorting the two ends gives the rectangle a positive height in both cases.
        p.fillRect(QRectF(QPointF(x0, std::min(ya, yb)), QPointF(x1, std::max(ya, yb))), c);
    }
}

void Text(QPainter& p, const QRectF& r, int flags, const QString& s, QRgb colour = kText) {
    p.setPen(QColor::fromRgba(colour));
    p.drawText(r, flags, s);
}

// Horizontal grid lines with their values left of the panel; the top value
// of a lower panel goes unlabelled, clear of the bottom value above it.
void YAxis(QPainter& p, const QRectF& panel, double lo, double hi, double step, const std::function<double(double)>& y,
           bool labelTop = true) {
    const QFontMetricsF fm(p.font());
    // Starts at the first multiple of the step inside the range, so the labels are round numbers
    // even if the range ends are not: -25 to 25 with step 10 is labelled from -20 to 20.
    for (double v = CeilTo(lo, step); v <= hi + 1e-9; v += step) {
        const double yy = y(v);
        p.setPen(QPen(QColor::fromRgba(kGrid), 1));
        p.drawLine(QPointF(panel.left(), yy), QPointF(panel.right(), yy));
        if (!labelTop && v > hi - 1e-9) continue;
        Text(p, QRectF(0, yy - fm.height() / 2, panel.left() - 5, fm.height()), Qt::AlignRight | Qt::AlignVCenter,
             QString::number(v, 'f', 0));
    }
}

void DashedLine(QPainter& p, const QRectF& panel, double y, QRgb colour) {
    QPen pen(QColor::fromRgba(colour), 1, Qt::DashLine);
    p.setPen(pen);
    p.setOpacity(0.7);
    p.drawLine(QPointF(panel.left(), y), QPointF(panel.right(), y));
    // Sets full opacity rather than the earlier value, so an opacity set by the caller does not
    // survive this call.
    p.setOpacity(1);
}

}  // namespace

// Uses the Bz rectangle for every panel, which holds because the layout gives all three the same
// left edge and width. Times outside the window are not clamped and land outside the panel.
double SolarWindPlotLayout::X(TDateTime t) const {
    return Bz.left() + (t - Start) / (End - Start) * Bz.width();
}
// Zero lies in the middle of the panel. With a range of 15, a value of -5 lies (15 + 5) / 30, or
// two thirds, of the way down.
double SolarWindPlotLayout::BzY(double v) const {
    return Bz.top() + (BzRange - v) / (2 * BzRange) * Bz.height();
}
double SolarWindPlotLayout::SpeedY(double v) const {
    return Speed.bottom() - (v - SpeedMin) / (SpeedMax - SpeedMin) * Speed.height();
}
double SolarWindPlotLayout::DensityY(double v) const {
    return Density.bottom() - v / DensityMax * Density.height();
}

SolarWindPlotLayout SolarWindPlotLayoutFor(const SolarWindPlotInput& in) {
    SolarWindPlotLayout L;
    // DrawSolarWindPlot repeats this fallback to choose its tick step, so the two have to stay the
    // same. A positive length also keeps X from dividing by zero.
    const int hours = in.WindowHours > 0 ? in.WindowHours : 2;
    L.End = in.Now;
    L.Start = in.Now - hours / 24.0;
    const auto range = Visible(in.Series, L.Start, L.End);
    // The starting values are chosen so that a window without a single speed ends up with the
    // fixed 200 to 800 scale.
    double field = 0, smin = 1e9, smax = 0, dmax = 0;
    for (size_t i = range.first; i < range.second; ++i) {
        const SolarWindSample& s = in.Series[i];
        for (double v : {s.Bt, s.Bz})
            if (std::isfinite(v)) field = std::max(field, std::abs(v));
        if (std::isfinite(s.Speed)) {
            smin = std::min(smin, s.Speed);
            smax = std::max(smax, s.Speed);
        }
        if (std::isfinite(s.Density)) dmax = std::max(dmax, s.Density);
    }
    // Fixed scales unless the values need more room: the -10 nT, 700 km/s
    // and 10 /cm³ bands stay in view.
    L.BzRange = std::max(15.0, CeilTo(std::min(field, 500.0) + 1, 5));
    // A lowest speed of 180 moves the bottom to 100, and a negative one no further than 0.
    L.SpeedMin = smin < 200 ? FloorTo(std::max(smin, 0.0), 100) : 200;
    // The margin of 20 keeps the peak off the frame: 770 still fits 800, while 790 gives 900. The
    // cap of 5000 stops one extreme value from flattening the rest of the curve.
    L.SpeedMax = std::max(800.0, CeilTo(std::min(smax, 5000.0) + 20, 100));
    L.DensityMax = std::max(20.0, CeilTo(std::min(dmax, 500.0) + 1, 5));

    const double dpr = in.DevicePixelRatio > 0 ? in.DevicePixelRatio : 1;
    // Size is in device pixels; the division gives the logical pixels in which the painter works
    // once the image has its pixel ratio.
    const double w = in.Size.width() / dpr, h = in.Size.height() / dpr;
    const double left = 46, right = 12, top = 24, bottom = 36, gap = 10;
    // The minimum keeps the panel heights positive in a tiny picture, where the panels may then
    // reach past its edge. At a height of 375 this leaves 295, split into 118, 88.5 and 88.5.
    const double inner = std::max(h - top - bottom - 2 * gap, 30.0);
    const double bzH = inner * 0.4, otherH = inner * 0.3;
    const double pw = std::max(w - left - right, 10.0);
    L.Bz = QRectF(left, top, pw, bzH);
    L.Speed = QRectF(left, top + bzH + gap, pw, otherH);
    L.Density = QRectF(left, top + bzH + otherH + 2 * gap, pw, otherH);
    return L;
}

QImage DrawSolarWindPlot(const SolarWindPlotInput& in) {
    // At least one pixel each way, because a QImage of zero size is null and cannot be painted on.
    const QSize size(std::max(in.Size.width(), 1), std::max(in.Size.height(), 1));
    QImage img(size, QImage::Format_ARGB32_Premultiplied);
    const double dpr = in.DevicePixelRatio > 0 ? in.DevicePixelRatio : 1;
    // Must be set before the painter is opened on the image, so that its coordinates are logical
    // pixels.
    img.setDevicePixelRatio(dpr);
    img.fill(QColor::fromRgba(kBackground));
    const SolarWindPlotLayout L = SolarWindPlotLayoutFor(in);
    const auto range = Visible(in.Series, L.Start, L.End);
    const SolarWindSeries& s = in.Series;

    QPainter p(&img);
    QFont font(in.FontFamily);
    font.setPixelSize(static_cast<int>(kFontPixels));
    p.setFont(font);
    const QFontMetricsF fm(font);
    p.setRenderHint(QPainter::TextAntialiasing);

    const std::function<double(double)> bzY = [&](double v) { return L.BzY(v); };
    const std::function<double(double)> speedY = [&](double v) { return L.SpeedY(v); };
    const std::function<double(double)> densityY = [&](double v) { return L.DensityY(v); };

    // Panels, grids, thresholds.
    for (const QRectF& r : {L.Bz, L.Speed, L.Density}) p.fillRect(r, QColor::fromRgba(kPanel));
    YAxis(p, L.Bz, -L.BzRange, L.BzRange, NiceStep(2 * L.BzRange, 6), bzY);
    YAxis(p, L.Speed, L.SpeedMin, L.SpeedMax, NiceStep(L.SpeedMax - L.SpeedMin, 4), speedY, false);
    YAxis(p, L.Density, 0, L.DensityMax, NiceStep(L.DensityMax, 4), densityY, false);

    // Time grid: ticks on whole steps of the clock shown.
    const int hours = in.WindowHours > 0 ? in.WindowHours : 2;
    const double step = (hours <= 2 ? 15.0 : hours <= 6 ? 60.0 : 180.0) * kMinute;
    // The shift between the two clocks, in days, is taken at the end of the window and used for
    // all of it, so one value converts ticks both ways.
    const double offset = in.ToLocal ? in.ToLocal(L.End) - L.End : 0.0;
    std::vector<double> ticks;  // in the clock shown
    // Rounding happens on the shown clock: with two hours ending at 10:07 the ticks run from 08:15
    // to 10:00. X needs the offset subtracted again.
    for (double local = CeilTo(L.Start + offset, step); local <= L.End + offset + 1e-9; local += step) ticks.push_back(local);
    p.setPen(QPen(QColor::fromRgba(kGrid), 1));
    for (double local : ticks)
        for (const QRectF& r : {L.Bz, L.Speed, L.Density})
            p.drawLine(QPointF(L.X(local - offset), r.top()), QPointF(L.X(local - offset), r.bottom()));

    // Bands (no antialiasing: the fills keep their exact colours).
    DrawBand(p, s, range, &SolarWindSample::Bz, -5, -10, true, bzY, L, L.Bz, kSolarWindModerateBand);
    // The limit of -1e9 stands for no limit; the clamp in DrawBand ends the column at the panel
    // edge.
    DrawBand(p, s, range, &SolarWindSample::Bz, -10, -1e9, true, bzY, L, L.Bz, kSolarWindStrongBand);
    DrawBand(p, s, range, &SolarWindSample::Speed, 500, 700, false, speedY, L, L.Speed, kSolarWindModerateBand);
    DrawBand(p, s, range, &SolarWindSample::Speed, 700, 1e9, false, speedY, L, L.Speed, kSolarWindStrongBand);
    DrawBand(p, s, range, &SolarWindSample::Density, 10, 1e9, false, densityY, L, L.Density, kSolarWindModerateBand);
    // Drawn after the bands, or the fills would cover the threshold lines.
    DashedLine(p, L.Bz, L.BzY(-5), kSolarWindModerateBand);
    DashedLine(p, L.Bz, L.BzY(-10), kSolarWindStrongBand);
    DashedLine(p, L.Speed, L.SpeedY(500), kSolarWindModerateBand);
    DashedLine(p, L.Speed, L.SpeedY(700), kSolarWindStrongBand);
    DashedLine(p, L.Density, L.DensityY(10), kSolarWindModerateBand);
    p.setPen(QPen(QColor::fromRgba(kEnvelope), 1));
    p.drawLine(QPointF(L.Bz.left(), L.BzY(0)), QPointF(L.Bz.right(), L.BzY(0)));

    // Lines, clipped to their panels.
    p.setRenderHint(QPainter::Antialiasing);
    // Saving and restoring confines the clip to one panel; left in place, it would cut off the
    // title and axis labels, which lie outside the panels.
    auto clipped = [&](const QRectF& r, auto draw) {
        p.save();
        p.setClipRect(r);
        draw();
        p.restore();
    };
    clipped(L.Bz, [&] {
        DrawSeries(p, s, range, &SolarWindSample::Bt, bzY, L, kEnvelope, 1);
        // Draws Bt again with its sign turned: a Bt of 8 gives lines at 8 and -8, and Bz is
        // painted over both.
        DrawSeries(p, s, range, &SolarWindSample::Bt, [&](double v) { return L.BzY(-v); }, L, kEnvelope, 1);
        DrawSeries(p, s, range, &SolarWindSample::Bz, bzY, L, kSolarWindBzLine, 1);
    });
    clipped(L.Speed, [&] { DrawSeries(p, s, range, &SolarWindSample::Speed, speedY, L, kSpeedLine, 1); });
    clipped(L.Density, [&] { DrawSeries(p, s, range, &SolarWindSample::Density, densityY, L, kDensityLine, 1); });
    p.setRenderHint(QPainter::Antialiasing, false);

    // Panel captions with units, on a backing so lines do not run through them.
    auto caption = [&](const QRectF& panel, const QString& text) {
        const QRectF r(panel.left() + 4, panel.top() + 3, fm.horizontalAdvance(text) + 8, fm.height() + 2);
        // This is the background colour at alpha 190 of 255, so a curve behind the caption still
        // shows faintly.
        p.fillRect(r, QColor(7, 17, 31, 190));
        Text(p, r, Qt::AlignCenter, text);
    };
    caption(L.Bz, QStringLiteral("Bz (nT)"));
    caption(L.Speed, QStringLiteral("Speed (km/s)"));
    caption(L.Density, QString::fromUtf8("Density (/cm\u00B3)"));

    // Title line: the window and the spacecraft.
    Text(p, QRectF(L.Bz.left(), 2, L.Bz.width() / 2, L.Bz.top() - 4), Qt::AlignLeft | Qt::AlignVCenter,
         QStringLiteral("Solar wind at L1, last %1 h").arg(in.WindowHours));
    if (!in.Spacecraft.empty())
        Text(p, QRectF(L.Bz.center().x(), 2, L.Bz.width() / 2, L.Bz.top() - 4), Qt::AlignRight | Qt::AlignVCenter,
             Q("Spacecraft: " + in.Spacecraft));

    // Time axis labels.
    const double axisY = L.Density.bottom();
    for (double local : ticks) {
        const double x = L.X(local - offset);
        p.setPen(QPen(QColor::fromRgba(kText), 1));
        p.drawLine(QPointF(x, axisY), QPointF(x, axisY + 4));
        // Repeated adding can leave a tick just short of its minute; about 9 milliseconds more
        // keep 10:00 from being labelled 09:59.
        const DateTimeParts d = DecodeDateTime(local + 1e-7);
        char label[8];
        std::snprintf(label, sizeof label, "%02d:%02d", d.hour, d.minute);
        const double lw = fm.horizontalAdvance(label);
        Text(p, QRectF(x - lw / 2 - 2, axisY + 5, lw + 4, fm.height()), Qt::AlignCenter, label);
    }
    const QString zone = Q(in.ToLocal ? in.ZoneName : std::string("UT"));
    // This second text line sits under the tick labels, so the bottom margin in the layout has to
    // hold two lines of the font.
    Text(p, QRectF(L.Density.left(), axisY + 5 + fm.height(), L.Density.width(), fm.height()),
         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Time (%1)").arg(zone));

    // What reaches Earth now.
    if (in.ArrivingNow && *in.ArrivingNow >= L.Start && *in.ArrivingNow <= L.End) {
        const double x = L.X(*in.ArrivingNow);
        p.setPen(QPen(QColor::fromRgba(kSolarWindArrivalLine), 1.5));
        // Runs through all panels and the gaps between them, which is why it is drawn without a
        // clip.
        p.drawLine(QPointF(x, L.Bz.top()), QPointF(x, L.Density.bottom()));
        const QString text = QStringLiteral("arriving at Earth now");
        const double tw = fm.horizontalAdvance(text) + 6;
        // The label goes right of the line if it fits there, otherwise left. With the panel ending
        // at 438 and a label 130 wide, a line at 350 would need 484, so the label starts at 217.
        const double tx = x + tw + 4 <= L.Bz.right() ? x + 3 : x - tw - 3;
        const QRectF r(tx, L.Bz.bottom() - fm.height() - 3, tw, fm.height() + 2);
        p.fillRect(r, QColor(7, 17, 31, 190));
        Text(p, r, Qt::AlignCenter, text, kSolarWindArrivalLine);
    }
    return img;
}

}  // namespace velmora
