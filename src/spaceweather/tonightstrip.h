#pragma once
// The tonight strip under the forecast plot: one cell per hour coloured by
// the chance, with marks for the Sun down (below -6 degrees), the Moon up
// and the cloud cover, UT hours above and the hours of the reading clock
// below (named by its zone, "CET"; hidden when that clock is UT), the date
// on that clock of each row at its left and of each of its midnights under
// it, and a legend of the colours and marks with the clouds' credit.
//
// The fixed form is the design below (cells of 13 pixels); drawn for a
// room, the picture has the room's size, the design grows by a scale
// (fonts, heights, marks) and the cells widen to fill the width.

#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <vector>

#include "common/readingclock.h"
#include "spaceweather/tonight.h"

namespace velmora {

// One row of 24 hours per day of the span, each row with its UT hours above
// and its local hours below.
inline constexpr int kTonightRowHours = 24;
inline constexpr int kTonightCellWidth = 13;   // the narrowest cell
inline constexpr int kTonightDateWidth = 78;   // the date column left of the cells
inline constexpr int kTonightRowHeight = 64;
inline constexpr int kTonightCellTop = 16, kTonightCellHeight = 20;  // within a row
inline constexpr int kTonightCreditHeight = 32;  // the legend and credit lines
inline constexpr int kTonightTextPx = 11;        // the labels' size at scale 1

struct TonightStripInput {
    std::vector<TonightHour> Hours;
    // The clock a person reads the hours on, each hour at its own offset
    // (a change of summer time inside the span included); UT by default.
    ReadingClock Clock;
    int ChosenHour = -1;         // index of the hour outlined, or -1
    bool CloudsShown = false;    // adds "Clouds: MET Norway (CC BY 4.0)"
    QString FontFamily = QStringLiteral("DejaVu Sans");
    // The fixed form (Size empty) drawn this many times larger (at least
    // 1). Every coordinate below is in the unscaled picture.
    double Scale = 1;
    // The room in logical pixels and the screen's pixel ratio: the picture
    // is Size x PixelRatio device pixels (TonightStripGeometryFor).
    QSize Size;
    double PixelRatio = 1;
};

// Size of the unscaled picture for `hours` hours.
QSize TonightStripSize(int hours);
// The largest scale, in steps of a quarter and at least 1, at which the
// strip for `hours` hours fits into `room`.
double TonightStripScale(QSize room, int hours);

// Where the hours lie: design pixels (the fixed form's) times Scale give
// logical pixels of the picture.
struct TonightStripGeometry {
    int Hours = 0;
    double Scale = 1;                   // design to logical pixels
    double CellWidth = kTonightCellWidth;  // design pixels, at least 13
    QSizeF Design() const;              // the whole picture in design pixels
    QRectF Cell(int i) const;           // hour i's cell, design pixels
    // The hour under a design point (its whole column within its row: the
    // labels and marks count), or -1.
    int HourAt(QPointF design) const;
};
// The fixed form: cells of 13 at `scale`.
TonightStripGeometry TonightStripFixedGeometry(int hours, double scale = 1);
// Drawn for a room of `size` logical pixels: TonightStripScale's scale and
// the cells as wide as the room allows.
TonightStripGeometry TonightStripGeometryFor(QSize size, int hours);

// Cell colour of a chance (percent): dark at 0, green towards 50 %, yellow
// towards 100 %; grey for an hour without a forecast.
QRgb TonightCellColor(const TonightHour& h);

// What the label lines of the strip say, on the input's clock.
struct TonightStripLabels {
    // False when the clock reads UT at every hour: the lower hour line is
    // hidden and the UT line above is the one.
    bool ClockLine = false;
    std::vector<QString> RowZones;  // per row, the lower line's name: "CET", "CEST/CET" (empty when hidden)
    std::vector<QString> RowDates;  // per row, the date of its first hour on the clock: "Mon 14.12."
    std::vector<int> ClockHours;    // per hour, its hour on the clock (0..23)
};
TonightStripLabels TonightStripLabelsFor(const TonightStripInput& in);

// 24 cells wide; one row per started day of hours, and the legend.
QImage MakeTonightStrip(const TonightStripInput& in);

// Top left corner of the cell of hour i (fixed form).
QPoint TonightCellOrigin(int i);
// The hour under (x, y) (the fixed form's own pixels), or -1.
int TonightStripHourAt(double x, double y, int hourCount);

// What the tooltip of an hour says: its time on the clock ("Mon 14.12.
// 22:00–23:00 CET (21:00–22:00 UT)", or "… 21:00–22:00 UT" alone on the UT
// clock), Kp, the oval chance, darkness, the Moon, clouds and the chance.
QString TonightHourText(const TonightHour& h, const ReadingClock& clock);

}  // namespace velmora
