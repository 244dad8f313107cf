#pragma once
// The tonight strip under the forecast plot: one cell per hour coloured by
// the chance, with marks for the Sun down (below -6 degrees) and the Moon
// up, UT hours above and local hours below, and the clouds' credit.

#include <QImage>
#include <QSize>
#include <QString>
#include <vector>

#include "spaceweather/tonight.h"

namespace velmora {

// One row of 24 hours per day of the span, each row with its UT hours above
// and its local hours below.
inline constexpr int kTonightRowHours = 24;
inline constexpr int kTonightCellWidth = 13;
inline constexpr int kTonightRowHeight = 58;
inline constexpr int kTonightCellTop = 12, kTonightCellHeight = 20;  // within a row
inline constexpr int kTonightCreditHeight = 12;

struct TonightStripInput {
    std::vector<TonightHour> Hours;
    int LocalOffsetSeconds = 0;  // local time = UT + this
    int ChosenHour = -1;         // index of the hour outlined, or -1
    bool CloudsShown = false;    // adds "Clouds: MET Norway (CC BY 4.0)"
    QString FontFamily = QStringLiteral("DejaVu Sans");
    // Drawn this many times larger (at least 1), so that a large window gets
    // sharp text and cells instead of a magnified small picture. Every
    // coordinate below is in the unscaled picture.
    double Scale = 1;
};

// Size of the unscaled picture for `hours` hours.
QSize TonightStripSize(int hours);
// The largest scale, in steps of a quarter and at least 1, at which the
// strip for `hours` hours fits into `room`.
double TonightStripScale(QSize room, int hours);

// Cell colour of a chance (percent): dark at 0, green towards 50 %, yellow
// towards 100 %; grey for an hour without a forecast.
QRgb TonightCellColor(const TonightHour& h);

// 24 cells wide; one row per started day of hours, and the credit line.
QImage MakeTonightStrip(const TonightStripInput& in);

// Top left corner of the cell of hour i.
QPoint TonightCellOrigin(int i);
// The hour under (x, y) (the strip's own pixels), or -1.
int TonightStripHourAt(double x, double y, int hourCount);

}  // namespace velmora
