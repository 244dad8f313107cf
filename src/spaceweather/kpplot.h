#pragma once
// The forecast picture: a bar chart of the 24 three-hour Kp values with a
// table of figures for the picked slot below it.

#include <QImage>
#include <vector>

#include "spaceweather/forecast.h"

namespace velmora {

constexpr int kKpPlotWidth = 450;
constexpr int kKpPlotHeight = 675;

struct KpPlotGeometry {
    static constexpr double kLeft = 70, kTop = 70, kRight = 390, kBottom = 310;
    static constexpr double kSlotWidth = 320.0 / 24.0;
    static double X(int slot) { return kLeft + kSlotWidth * slot; }
    static double Y(long double kp) { return kBottom - 24.0 * static_cast<double>(kp); }
    // The strip of measured Kp left of the frame: the 8 slots of the day
    // before day one, at half the slot width.
    static constexpr double kObservedSlotWidth = 6.5;
    static constexpr double kObservedRight = kLeft - 2;
    static constexpr double kObservedLeft = kObservedRight - 8 * kObservedSlotWidth;
};

// Fill of measured Kp bars: solid for observed, hatched for estimated.
constexpr std::uint32_t kObservedKpColor = 0xFF8FD3FF;

// A measured 3-hour Kp (the public K-index product's observed and estimated rows).
struct ObservedKp {
    TDateTime time = 0;  // start of the 3 hours (UT)
    long double kp = 0;
    bool estimated = false;
};

struct KpPlotInput {
    KpForecast Forecast;
    int CurrentSlot = -1;  // the picked slot; -1 draws no figures
    std::string SlotLabel;
    long double KpNow = 0, KpPlus3 = 0, KpPlus6 = 0, KpMin = 0, KpMax = 0;
    int StormSlots = 0;
    int NowSlot = -1;      // Find3DKpIndexNow at drawing time
    // Measured Kp: rows of the day before day one go into the strip left of
    // the frame, rows within the forecast into narrow bars over its slots.
    // With any row the Kp axis numbers move to the right of the frame and a
    // legend is drawn.
    std::vector<ObservedKp> Observed;
    bool HasKpEstimate = false;  // an estimated slot covers now:
    long double KpEstimate = 0;  // "Kp Now" shows it instead of the forecast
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
