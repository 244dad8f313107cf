#pragma once
// The forecast picture: a bar chart of the 24 three-hour Kp values with a
// table of figures for the picked slot below it.

#include <QImage>

#include "spaceweather/forecast.h"

namespace velmora {

constexpr int kKpPlotWidth = 450;
constexpr int kKpPlotHeight = 675;

struct KpPlotGeometry {
    static constexpr double kLeft = 70, kTop = 70, kRight = 390, kBottom = 310;
    static constexpr double kSlotWidth = 320.0 / 24.0;
    static double X(int slot) { return kLeft + kSlotWidth * slot; }
    static double Y(long double kp) { return kBottom - 24.0 * static_cast<double>(kp); }
};

struct KpPlotInput {
    KpForecast Forecast;
    int CurrentSlot = -1;  // the picked slot; -1 draws no figures
    std::string SlotLabel;
    long double KpNow = 0, KpPlus3 = 0, KpPlus6 = 0, KpMin = 0, KpMax = 0;
    int StormSlots = 0;
    int NowSlot = -1;      // Find3DKpIndexNow at drawing time
};

KpPlotInput KpPlotInputFrom(const KpState& s, TDateTime now);
QImage Make3DayKpPlot(const KpPlotInput& in);

// Three-letter weekday of an instant ("Mon").
std::string WeekdayAbbrev(TDateTime t);

// A click at (x, y) in an image control of w x h showing the picture:
// the bitmap pixel it hits.
QPoint KpPlotClickToBitmap(double x, double y, double w, double h);
// The slot a bitmap pixel lies in, or -1 (outside the frame or exactly on a
// slot border).
int KpPlotSlotAt(QPoint bitmap);

}  // namespace velmora
