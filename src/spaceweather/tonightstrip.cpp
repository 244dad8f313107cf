/*
 * Draws the hourly aurora chances as rows of coloured cells with marks for darkness, Moon and
 * clouds, finds the hour under a point and words the details of an hour. Layout is worked out in
 * design pixels by TonightStripGeometry, which both the drawing and the hit test use, so the two
 * agree as long as they are given the same geometry. MakeTonightStrip chooses a geometry, has
 * TonightStripLabelsFor prepare dates, zones and clock hours, then paints rows, cells, the chosen
 * frame and the legend in that order. Scale turns design pixels into logical ones, and the pixel
 * ratio turns those into device pixels.
 */
#include "spaceweather/tonightstrip.h"

#include <QFont>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "astro/timescales.h"
#include "common/appformat.h"
#include "spaceweather/kpplot.h"

namespace velmora {

namespace {
// Offsets from here stack the marks under a cell: the Sun-down bar at 0, the Moon's dot centred at
// 6, the cloud bar at 9 and the clock's hour line at 13.
constexpr int kMarkTop = kTonightCellTop + kTonightCellHeight + 1;  // the Sun-down bar
constexpr int kRightMargin = 4;
const QColor kBackground(12, 16, 28);
const QColor kUtText(200, 200, 210);
const QColor kLocalText(150, 175, 150);
const QColor kSunDown(60, 90, 200);
const QColor kMoon(230, 230, 200);
const QColor kCloud(190, 190, 200);

QRgb Mix(QRgb a, QRgb b, double f) {
    f = std::clamp(f, 0.0, 1.0);
    auto ch = [&](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * f)); };
    return qRgb(ch(qRed(a), qRed(b)), ch(qGreen(a), qGreen(b)), ch(qBlue(a), qBlue(b)));
}

// Rounds up, so a part-filled last row gets its full height. Without hours it still gives one row,
// which keeps the picture's height above zero and the divisions by it valid.
int Rows(int hours) { return std::max(1, (hours + kTonightRowHours - 1) / kTonightRowHours); }

// "Mon 14.12." of a local instant.
QString DayText(TDateTime local) {
    const DateTimeParts p = DecodeDateTime(local);
    return QString::fromStdString(WeekdayAbbrev(local) + " " + TwoDigits(p.day) + "." + TwoDigits(p.month) + ".");
}

// The legend's entries along one line from (x, y), design pixels.
void DrawLegend(QPainter& p, double x, double y, double width) {
    const QFontMetricsF fm(p.font());
    const double h = fm.height();
    auto text = [&](const QString& t) {
        p.setPen(kUtText);
        p.drawText(QRectF(x, y, fm.horizontalAdvance(t) + 2, h), Qt::AlignLeft | Qt::AlignVCenter, t);
        x += fm.horizontalAdvance(t) + 4;
    };
    const double mid = y + h / 2;
    text(QStringLiteral("Chance 0"));
    // The gradient takes its stops from TonightCellColor, so the legend follows a change of the
    // cell colours. Three stops are needed because the colour ramp bends at 50. HasForecast is set
    // because the answer would otherwise be the grey of a missing forecast.
    QLinearGradient g(x, 0, x + 40, 0);
    g.setColorAt(0, QColor::fromRgb(TonightCellColor({.HasForecast = true, .Chance = 0})));
    g.setColorAt(0.5, QColor::fromRgb(TonightCellColor({.HasForecast = true, .Chance = 50})));
    g.setColorAt(1, QColor::fromRgb(TonightCellColor({.HasForecast = true, .Chance = 100})));
    p.fillRect(QRectF(x, mid - 5, 40, 10), g);
    x += 44;
    text(QStringLiteral("100 %"));
    x += 8;
    // Decided once for both long labels, so they are shortened together.
    const bool roomy = width - x > fm.horizontalAdvance("Dark (Sun < −6°)  Moon up  Clouds") + 60;
    p.fillRect(QRectF(x, mid - 1.5, 12, 3), kSunDown);
    x += 15;
    text(roomy ? QStringLiteral("Dark (Sun < −6°)") : QStringLiteral("Dark"));
    x += 8;
    p.setPen(Qt::NoPen);
    p.setBrush(kMoon);
    p.drawEllipse(QPointF(x + 3, mid), 2.0, 2.0);
    x += 9;
    text(QStringLiteral("Moon up"));
    x += 8;
    p.fillRect(QRectF(x, mid - 1.5, 12, 3), kCloud);
    x += 15;
    text(roomy ? QStringLiteral("Clouds (brighter: more)") : QStringLiteral("Clouds"));
}
}  // namespace

QSizeF TonightStripGeometry::Design() const {
    return {kTonightDateWidth + kTonightRowHours * CellWidth + kRightMargin,
            double(Rows(Hours) * kTonightRowHeight + kTonightCreditHeight)};
}

QRectF TonightStripGeometry::Cell(int i) const {
    return {kTonightDateWidth + (i % kTonightRowHours) * CellWidth,
            double((i / kTonightRowHours) * kTonightRowHeight + kTonightCellTop), CellWidth, double(kTonightCellHeight)};
}

// Takes design pixels. The whole height of a row counts, labels and marks included, not just the
// cell. Negative positions are refused before the casts, which round toward zero and would put
// -0.5 into the first column or row. Points below the last row or past the end of a part-filled
// one give an index of Hours or more, hence -1.
int TonightStripGeometry::HourAt(QPointF d) const {
    const double x = d.x() - kTonightDateWidth;
    if (x < 0 || d.y() < 0 || x >= kTonightRowHours * CellWidth) return -1;
    const int row = static_cast<int>(d.y() / kTonightRowHeight);
    const int i = row * kTonightRowHours + static_cast<int>(x / CellWidth);
    return i < Hours ? i : -1;
}

TonightStripGeometry TonightStripFixedGeometry(int hours, double scale) {
    TonightStripGeometry g;
    g.Hours = hours;
    // std::clamp passes a NaN through, so a scale that is not finite is replaced by 1 first.
    g.Scale = std::isfinite(scale) ? std::clamp(scale, 1.0, 8.0) : 1.0;
    return g;
}

// Settles the scale first and the cell width second, because the width left for cells depends on
// the scale.
TonightStripGeometry TonightStripGeometryFor(QSize size, int hours) {
    TonightStripGeometry g = TonightStripFixedGeometry(hours, TonightStripScale(size, hours));
    const QSize base = TonightStripSize(hours);
    // A room smaller than the plain picture: drawn smaller rather than cut.
    if (size.width() < base.width() || size.height() < base.height())
        g.Scale = std::max(0.1, std::min(double(size.width()) / base.width(), double(size.height()) / base.height()));
    // A room 900 wide at scale 1.5 has 600 design pixels, and what the date column and margin
    // leave of them is shared among the cells of a row. Cells widen to fill the room but never get
    // narrower than the plain width; a small room is met by the scale, whose floor of 0.1 also
    // keeps this division valid.
    const double cells = size.width() / g.Scale - kTonightDateWidth - kRightMargin;
    g.CellWidth = std::max<double>(kTonightCellWidth, cells / kTonightRowHours);
    return g;
}

// Cell does not look at the number of hours, so i + 1 is simply a strip long enough to hold cell
// i. The result is for the plain width at scale 1.
QPoint TonightCellOrigin(int i) {
    return TonightStripFixedGeometry(i + 1).Cell(i).topLeft().toPoint();
}

QRgb TonightCellColor(const TonightHour& h) {
    if (!h.HasForecast) return qRgb(70, 70, 70);
    const QRgb dark = qRgb(20, 26, 40), green = qRgb(0, 200, 70), yellow = qRgb(255, 230, 0);
    // The halves meet at pure green for 50. A chance of 25 is halfway from dark to green, (10,
    // 113, 55), and 75 halfway from green to yellow, (128, 215, 35).
    return h.Chance <= 50 ? Mix(dark, green, h.Chance / 50.0) : Mix(green, yellow, (h.Chance - 50) / 50.0);
}

QSize TonightStripSize(int hours) {
    return TonightStripFixedGeometry(hours).Design().toSize();
}

double TonightStripScale(QSize room, int hours) {
    const QSize base = TonightStripSize(hours);
    const double fit = std::min(double(room.width()) / base.width(), double(room.height()) / base.height());
    // Rounds down to quarter steps so that the picture still fits: a fit of 1.9 gives floor(7.6) /
    // 4 = 1.75. A fit below 1 gives 1, and TonightStripGeometryFor deals with that case itself.
    return std::max(1.0, std::floor(fit * 4) / 4);
}

TonightStripLabels TonightStripLabelsFor(const TonightStripInput& in) {
    TonightStripLabels out;
    const int n = static_cast<int>(in.Hours.size());
    // This loop must finish before the rows are built: a single hour off UT anywhere turns the
    // clock line on for the whole strip, and rows that are wholly on UT then get a zone name too.
    for (const TonightHour& h : in.Hours) {
        out.ClockHours.push_back(DecodeDateTime(in.Clock.Wall(h.Time)).hour);
        out.ClockLine = out.ClockLine || !in.Clock.IsUTAt(h.Time);
    }
    for (int row = 0; row * kTonightRowHours < n; ++row) {
        const int first = row * kTonightRowHours, last = std::min(n, first + kTonightRowHours) - 1;
        const TDateTime t0 = in.Hours[static_cast<std::size_t>(first)].Time;
        out.RowDates.push_back(DayText(in.Clock.Wall(t0)));
        QString zone;
        if (out.ClockLine) {
            // The clock's names within the row, in order: "CEST/CET" across a change.
            QStringList names;
            for (int i = first; i <= last; ++i) {
                const QString z = QString::fromStdString(in.Clock.ZoneAt(in.Hours[static_cast<std::size_t>(i)].Time));
                if (names.isEmpty() || names.back() != z) names << z;
            }
            zone = names.join('/');
        }
        // Added even when empty, so that RowZones and RowDates share the row's index.
        out.RowZones.push_back(zone);
    }
    return out;
}

// Works in two ways: with a Size it fills that room at the given pixel ratio, and without one the
// picture takes the size its hours and Scale call for, at ratio 1.
QImage MakeTonightStrip(const TonightStripInput& in) {
    const int n = static_cast<int>(in.Hours.size());
    const bool sized = !in.Size.isEmpty();
    const TonightStripGeometry geo = sized ? TonightStripGeometryFor(in.Size, n) : TonightStripFixedGeometry(n, in.Scale);
    const QSizeF design = geo.Design();
    const double ratio = sized && std::isfinite(in.PixelRatio) ? std::clamp(in.PixelRatio, 1.0, 8.0) : 1.0;
    const QSizeF logical = sized ? QSizeF(in.Size) : design * geo.Scale;
    // Rounded so that the picture's logical size rounds back to the room.
    const auto device = [&](double v) { return static_cast<int>(sized ? std::lround(v * ratio) : std::ceil(v - 1e-6)); };
    // Without a given room the size is rounded up so that nothing is cut: 300.5 becomes 301, while
    // the 1e-6 taken off first keeps 300.0000001 at 300.
    QImage img(device(logical.width()), device(logical.height()), QImage::Format_ARGB32_Premultiplied);
    // Set before the painter opens the image, so that the painter works in logical pixels from the
    // start.
    img.setDevicePixelRatio(ratio);
    img.fill(kBackground);
    QPainter p(&img);
    // From here on coordinates, pen widths and the font's pixel size are design pixels and grow
    // with the scale.
    p.scale(geo.Scale, geo.Scale);
    QFont font(in.FontFamily);
    font.setPixelSize(kTonightTextPx);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double cw = geo.CellWidth;
    const bool hourly = cw >= 2 * kTonightCellWidth;  // room for a label on every hour
    const TonightStripLabels labels = TonightStripLabelsFor(in);
    for (int row = 0; row * kTonightRowHours < n; ++row) {
        const double top = row * kTonightRowHeight;
        // The date column: what the label lines are, and the date on the clock.
        p.setPen(kUtText);
        p.drawText(QRectF(2, top + 1, kTonightDateWidth - 8, 13), Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("UT"));
        if (labels.ClockLine) {
            p.setPen(kLocalText);
            p.drawText(QRectF(2, top + kMarkTop + 13, kTonightDateWidth - 8, 13), Qt::AlignRight | Qt::AlignVCenter,
                       labels.RowZones[static_cast<std::size_t>(row)]);
        }
        p.setPen(Qt::white);
        p.drawText(QRectF(2, top + kTonightCellTop, kTonightDateWidth - 4, kTonightCellHeight),
                   Qt::AlignLeft | Qt::AlignVCenter, labels.RowDates[static_cast<std::size_t>(row)]);
    }
    for (int i = 0; i < n; ++i) {
        const TonightHour& h = in.Hours[static_cast<std::size_t>(i)];
        const QRectF cell = geo.Cell(i);
        // Goes back from the cell to the top of its row, which the label and mark offsets are
        // measured from.
        const double x = cell.x(), top = cell.y() - kTonightCellTop;
        p.fillRect(QRectF(x, cell.y(), cw - 1, kTonightCellHeight), QColor::fromRgb(TonightCellColor(h)));
        // Sun down (below -6 degrees): a blue bar; Moon up: a pale dot;
        // clouds: a grey bar, the brighter the more cover.
        if (h.SunElevation < -6) p.fillRect(QRectF(x, top + kMarkTop, cw - 1, 3), kSunDown);
        if (h.MoonElevation > 0) {
            p.setPen(Qt::NoPen);
            p.setBrush(kMoon);
            p.drawEllipse(QPointF(x + cw / 2.0, top + kMarkTop + 6), 2.0, 2.0);
        }
        if (h.CloudsKnown && h.CloudCover > 0) {
            // Cover becomes opacity, so 40 % lets the dark background through at 0.6. A clear sky
            // draws no bar, just as unknown clouds do.
            QColor c = kCloud;
            c.setAlphaF(std::clamp(h.CloudCover / 100.0, 0.0, 1.0));
            p.fillRect(QRectF(x, top + kMarkTop + 9, cw - 1, 3), c);
        }
        const double cx = x + cw / 2.0;
        const int ut = DecodeDateTime(h.Time).hour;
        if (hourly || ut % 3 == 0) {
            p.setPen(kUtText);
            p.drawText(QRectF(cx - 15, top + 1, 30, 13), Qt::AlignCenter, QString::number(ut));
        }
        const TDateTime localTime = in.Clock.Wall(h.Time);
        const int local = labels.ClockHours[static_cast<std::size_t>(i)];
        // The hour before on the clock: a new day starts where the clock's
        // date moves on (also when a change of summer time skips midnight).
        const auto day = [](TDateTime wall) { return DateOf(wall + 0.5 / 86400); };  // whole seconds first
        // The first cell of a row is left out because the date column already names its day; this
        // also keeps i - 1 from going below zero.
        const bool newDay = i % kTonightRowHours &&
                            day(localTime) != day(in.Clock.Wall(in.Hours[static_cast<std::size_t>(i - 1)].Time));
        const QRectF localLine(cx - 30, top + kMarkTop + 13, 60, 13);
        if (newDay) {
            // A new day within the row: its date under the midnight, a line through the cells.
            p.setPen(Qt::white);
            // Cuts at the first dot, so "Mon 14.12." is shown as "Mon 14" to save width.
            p.drawText(localLine, Qt::AlignCenter, DayText(localTime).section('.', 0, 0));
            p.setPen(kUtText);
            p.drawLine(QPointF(x, cell.y() - 1), QPointF(x, cell.bottom()));
        } else if (!labels.ClockLine) {
            // On the UT clock the UT line above is the only hour line.
        } else if ((hourly && local != 23 && local != 1) || local % 3 == 0) {
            // With a label on each hour, 23 and 1 stay blank to leave room for the date drawn at
            // midnight between them. Neither is a multiple of three, so the second test does not
            // bring them back.
            p.setPen(kLocalText);
            p.drawText(localLine, Qt::AlignCenter, QString::number(local));
        }
    }
    if (in.ChosenHour >= 0 && in.ChosenHour < n) {
        const QRectF c = geo.Cell(in.ChosenHour);
        p.setPen(QPen(Qt::white, 2));
        // The brush may still be the Moon's from the loop above and would fill the chosen cell.
        // The frame comes after the cells so that the next cell does not paint over its edge.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(c.x(), c.y() - 1, cw - 1, kTonightCellHeight + 2));
    }
    // Uses the same row count as Design, so the legend and the credit land in the strip reserved
    // below the last row.
    const double legendTop = Rows(n) * kTonightRowHeight;
    DrawLegend(p, kTonightDateWidth, legendTop + 2, design.width() - kTonightDateWidth);
    if (in.CloudsShown) {
        p.setPen(QColor(150, 150, 160));
        p.drawText(QRectF(kTonightDateWidth, legendTop + 17, design.width() - kTonightDateWidth - kRightMargin, 14),
                   Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Clouds: MET Norway (CC BY 4.0)"));
    }
    // The painter outlives the return expression, so it has to let go of the image before that is
    // handed out.
    p.end();
    return img;
}

// Answers for the plain cell width in design pixels. A strip drawn to fill a room has wider cells,
// so its points belong to HourAt of its own geometry, after division by the scale.
int TonightStripHourAt(double x, double y, int hourCount) {
    return TonightStripFixedGeometry(hourCount).HourAt(QPointF(x, y));
}

QString TonightHourText(const TonightHour& h, const ReadingClock& clock) {
    auto hm = [](TDateTime t) {
        // Half a second is added before the minutes are cut off, so that 21:59:59.9999 reads as
        // 22:00.
        const DateTimeParts p = DecodeDateTime(t + 0.5 / 86400);
        return QString::fromStdString(TwoDigits(p.hour) + ":" + TwoDigits(p.minute));
    };
    auto pct = [](double v) { return QString::number(std::lround(v)) + " %"; };
    const QString ut = hm(h.Time) + "–" + hm(h.Time + 1.0 / 24) + " UT";
    // The hour on the clock of its start (a change of summer time inside
    // it is a change of the clock's name, not of the hour's length).
    const TDateTime local = clock.Wall(h.Time);
    QStringList lines;
    if (clock.IsUTAt(h.Time))
        lines << DayText(local) + " " + ut;
    else
        lines << DayText(local) + " " + hm(local) + "–" + hm(local + 1.0 / 24) + " " +
                     QString::fromStdString(clock.ZoneAt(h.Time)) + " (" + ut + ")";
    // Darkness, Moon and clouds do not depend on Kp and are listed below either way; just the Kp,
    // the oval chance and the final chance drop out.
    if (!h.HasForecast) {
        lines << QStringLiteral("No Kp forecast for this hour: no chance given");
    } else {
        lines << "Kp " + QString::fromStdString(AppFormat::Fixed(h.Kp, 2));
        lines << "Oval chance " + pct(h.OvalChance);
    }
    // Darkness is a factor from 0 to 1, hence the 100; the oval chance, the Moon's lit share and
    // the cloud cover are already percentages.
    lines << "Darkness " + pct(100 * h.Darkness) + " (Sun at " + QString::fromStdString(AppFormat::Fixed(h.SunElevation, 1)) +
                 "°)";
    if (h.MoonElevation > 0)
        lines << "Moon up, " + pct(h.MoonIlluminated) + " lit: moonlight factor " +
                     QString::fromStdString(AppFormat::Fixed(h.Moonlight, 2));
    else
        lines << QStringLiteral("Moon down");
    if (h.CloudsKnown)
        lines << "Clouds " + pct(h.CloudCover) + ": clear-sky factor " + QString::fromStdString(AppFormat::Fixed(h.Clear, 2));
    else
        lines << QStringLiteral("Clouds unknown");
    if (h.HasForecast) lines << "Chance " + pct(h.Chance);
    return lines.join('\n');
}

}  // namespace velmora
