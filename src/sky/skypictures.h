#pragma once
// The pictures of the sky tab: the all-sky view with its layers, the aurora
// overlay, the compass rose and the artificial horizon. Each is a function
// from plain inputs to a QImage; the sky view also writes the pixel
// positions of the drawn objects back into the catalogue, the body table
// and the satellite list so that a press can be resolved.

#include <QImage>
#include <QString>
#include <string>
#include <vector>

#include "astro/bodies.h"
#include "astro/moon.h"
#include "astro/stars.h"
#include "ovals/ovals.h"
#include "sky/skymodel.h"

class QPainter;
class QPointF;

namespace velmora {

struct SkyViewInput {
    long double ObserverLatitude = 0;   // degrees north
    long double ObserverLongitude = 0;  // degrees east
    TDateTime ClockTime = 0;
    double Kp = 3;
    bool FigureLines = false;  // the figure-line toggle is on (its tag is 0)
    // Satellites of the loaded group with their horizontal coordinates of
    // this tick; drawn when SatellitesOn. X, Y and Heading are written back.
    bool SatellitesOn = false;
    bool ShowAllSatellites = false;
    std::vector<SkySatellite>* Satellites = nullptr;
    // Sounding-rocket trajectories, drawn when RocketsOn.
    bool RocketsOn = false;
    const std::vector<std::vector<SkyRocketSample>>* Rockets = nullptr;
    // The track of a chosen satellite pass (azimuth, elevation from rise to
    // set), drawn when given.
    const std::vector<AzEl>* PassTrack = nullptr;
    QString FontFamily = QStringLiteral("DejaVu Sans");
};

struct SkyViewResult {
    QImage Image;  // 640 x 640
    long double SunAzimuthNow = 0, SunElevationNow = 0;
    long double MoonAzimuth = 0, MoonElevation = 0;
    TAlphaColor ZenithSkyColor = 0;
    MoonPhaseInfo Moon;
    std::string StateText;  // "Sun down - Night - Moon up - Waxing Gibbous"
    // The selected object as shown in this render.
    bool InfoVisible = false;   // info box shown next to the object
    std::string InfoText;       // figure "Name\rName_EN", star, body or satellite name
    SkyPoint InfoPoint;         // bitmap position of the object
    std::string StatusText;     // status line, empty when nothing selected
    int HighlightedFigure = -1; // figure drawn in yellow
    std::string FigureInfoText; // "Name\rName_EN" of that figure
};

// Renders the sky above the observer. Updates the body table for the clock
// time, writes X, Y of every star, body and (when drawn) satellite, and the
// highlighted figure into cat.SelectedFigure.
SkyViewResult MakeSkyView(const SkyViewInput& in, Ephemeris& eph, SkyCatalogue& cat,
                          const SkySelection& sel);

// The smiling Sun of the oval icon and the sky view: disc of radius 14,
// rays of Kp + 14 / Kp + 19 px, filled orange (rays at `rayOpacity`).
void DrawSmilingSun(QPainter& p, const QPointF& centre, double kp, double rayOpacity);

// ---- Aurora overlay ----------------------------------------------------

struct OvalSkyInput {
    long double ObserverLatitude = 0;
    long double ObserverLongitude = 0;
    TDateTime ClockTime = 0;
    const TOvalPoints* NorthOvalPoints = nullptr;
    const TOvalPoints* SouthOvalPoints = nullptr;
};

struct OvalSkyResult {
    QImage Image;                   // 640 x 640, transparent where no oval
    double OvalOverlayOpacity = 0;  // opacity of the overlay image
    long double SunAzimuthNow = 0, SunElevationNow = 0;
    bool Visible = false;           // some point of the oval above the horizon
};

OvalSkyResult MakeOvalSkyImage(const OvalSkyInput& in, Ephemeris& eph);

// The hemisphere whose oval a station at `latitude` sees: northern when
// the latitude is above 0, else southern.
Hemisphere OvalHemisphere(long double latitude);
// That hemisphere's list.
const TOvalPoints* HemisphereOvalPoints(long double latitude, const TOvalPoints* north,
                                        const TOvalPoints* south);

// ---- Compass and horizon ----------------------------------------------

// 250 x 250 compass rose with a north-south needle.
// Ticks every 45 degrees round a circle of radius `rho` about (c, c), the
// four main ones longer and labelled N, E, S, W in 28 px type. Returns the
// height of a text line in that type.
double DrawCompassRose(QPainter& p, double c, double rho, const QString& fontFamily);

QImage MakeCompass(const QString& fontFamily = QStringLiteral("DejaVu Sans"));

struct TiltReadings {
    double TiltA = 0, TiltB = 0;          // current sensor readings, 0 without a sensor
    double TiltZeroA = 0, TiltZeroB = 0;  // calibration
};
// 250 x 250 artificial horizon: ground brown, sky in the zenith colour.
QImage MakeCompassHorizon(TAlphaColor zenithSkyColor, const TiltReadings& tilt = {});

}  // namespace velmora
