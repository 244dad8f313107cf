#pragma once
// The forecast picture: a bar chart of the 24 three-hour Kp values with a
// table of figures for the picked slot below it (portrait) or beside it
// (landscape, where the room is wide). The picture is drawn at the size it
// is shown at: the 450 x 675 design (or the 830 x 375 landscape one) grown
// by a scale, fonts and lines included, on a transparent picture of the
// requested size times the screen's pixel ratio.

#include <QImage>
#include <QRectF>
#include <string>
#include <vector>

#include "spaceweather/forecast.h"

namespace velmora {

constexpr int kKpPlotWidth = 450;
constexpr int kKpPlotHeight = 675;
// The landscape design: the chart of the portrait one at the same design
// coordinates, the figures to the right of it.
constexpr int kKpPlotLandscapeWidth = 830;
constexpr int kKpPlotLandscapeHeight = 375;
// No text smaller than this many logical pixels, whatever the scale.
constexpr int kKpPlotMinTextPx = 11;

enum class KpPlotArrangement { Portrait, Landscape };

// Where the design lies in a picture of a given logical size.
struct KpPlotLayout {
    KpPlotArrangement Arrangement = KpPlotArrangement::Portrait;
    double Scale = 1;  // design pixels to logical pixels
    QRectF Content;    // the design's place in the picture (logical pixels)
    QSizeF Design() const;  // 450 x 675 or 830 x 375
    // A design point in logical picture pixels, and back.
    QPointF ToPicture(QPointF design) const { return Content.topLeft() + design * Scale; }
    QPointF ToDesign(QPointF picture) const { return (picture - Content.topLeft()) / Scale; }
};
// The arrangement that shows the design largest in `size` (logical pixels),
// centred. An empty size gives the fixed 450 x 675 portrait form.
KpPlotLayout KpPlotLayoutFor(QSizeF size);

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
    // The picture's size in logical pixels and the screen's pixel ratio
    // (devicePixelRatioF): the image is Size x PixelRatio device pixels.
    // An empty size draws the fixed 450 x 675 portrait picture.
    QSize Size;
    double PixelRatio = 1;
    // Times on the axis and of the picked slot: UT + LocalOffsetSeconds,
    // named ZoneLabel ("UT" for universal time, else e.g. "CET").
    int LocalOffsetSeconds = 0;
    std::string ZoneLabel = "UT";
};

KpPlotInput KpPlotInputFrom(const KpState& s, TDateTime now);
QImage Make3DayKpPlot(const KpPlotInput& in);

// Three-letter weekday of an instant ("Mon").
std::string WeekdayAbbrev(TDateTime t);

// The start of the slot of now as the figures' table shows it: the stored
// label ("15 UT") on the UT clock, else that hour on the plot's clock
// ("16 CET").
std::string KpPlotNowSlotLabel(const KpPlotInput& in);

// The axis title: "Universal time (UT)" or "Local time (CET)".
std::string KpPlotTimeAxisTitle(const KpPlotInput& in);

// A click at (x, y) in an image control of w x h showing the design of the
// arrangement (the fixed picture: portrait): the design pixel it hits.
QPoint KpPlotClickToBitmap(double x, double y, double w, double h,
                           KpPlotArrangement a = KpPlotArrangement::Portrait);
// The slot a design pixel lies in, or -1 (outside the frame or exactly on a
// slot border). The chart has the same design pixels in both arrangements.
int KpPlotSlotAt(QPoint bitmap);

}  // namespace velmora
