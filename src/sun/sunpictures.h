#pragma once
// Pictures of the sun view: the elevation plot with its table, the colour
// of the day under the plot and the daylight dome for the sky view. Main
// thread only (QPainter on QImage); the colour grids they paint come from
// sun/sunday.h and may be computed anywhere.

#include <QImage>
#include <QString>
#include <array>
#include <vector>

#include "astro/bodies.h"
#include "common/readingclock.h"
#include "sun/sunday.h"

namespace velmora {

struct SunPlotInput {
    Ephemeris Eph;         // scratch copy for the table's positions
    long double Kp = 3;    // lengthens the Sun marker's rays
    QString StationLabel;  // written over the frame
    // The picture's size in logical pixels and the screen's pixel ratio:
    // the 450 x 675 design grown to fit (fonts and lines included) on a
    // transparent picture of Size x PixelRatio device pixels. An empty size
    // draws the fixed 450 x 675 picture.
    QSize Size;
    double PixelRatio = 1;
    // The clock every printed time is read on (UT by default). The plot
    // still spans the UT day of the table; only its texts are converted.
    ReadingClock Clock;
};

// The plot's texts that tell a time, on `clock`: the time axis' caption
// ("Universal time (UT)", "Local time (CET)", "Local time (CEST/CET)" on a
// day whose clock changes), the labels under the hours 0, 6, 12, 18 and 24
// of the table's day, the -10 degree line ("Sun at -10° at T1 05:12 CET,
// T2 19:40 CET"; empty while the crossings are unknown) and the table's
// time of the selected hour ("17:00:00 CET").
struct SunPlotTimeTexts {
    QString AxisCaption;
    std::array<QString, 5> HourLabels;
    QString DarkLine;
    QString TimeRow;
};
SunPlotTimeTexts SunPlotTimes(const SunMoonDay& day, const ReadingClock& clock);

// No text of the plot smaller than this many logical pixels.
constexpr int kSunPlotMinTextPx = 11;

// Where the 450 x 675 design lies in a picture of `size` logical pixels
// (centred, as large as fits), and its scale.
QRectF SunPlotContent(QSizeF size);

// The 450 x 675 elevation plot: frame, axes, the Sun's and Moon's curves
// with their legend, markers at the selected hour, the -10 degree lines and
// the table. The selection ring is drawn while `day.PendingClickY` is set.
QImage MakeSunMoonElevationplot(const SunMoonDay& day, SunPlotInput in);

// The 320 x 240 colour-of-the-day picture from a 90 x 30 grid, on the
// elevation scale whose bottom is `bottom` (cells are 0..90 degrees, below
// 0 stays transparent).
constexpr int kDayPictureWidth = 320;
constexpr int kDayPictureHeight = 240;
QImage DrawDayColourPicture(const std::vector<TAlphaColor>& grid, int bottom);

// The 640 x 640 daylight dome from a 121 x 31 grid, in the all-sky
// projection of the sky view (zenith at the centre, north up, east right,
// horizon radius 640/2.7).
constexpr int kDomePictureSize = 640;
QImage DrawDomePicture(const std::vector<TAlphaColor>& grid);

// The sky view's projection of an azimuth and elevation into the 640 x 640
// picture. Kept here until the sky subsystem's projection can be shared.
QPointF DomeProject(double azimuth, double elevation);

}  // namespace velmora
