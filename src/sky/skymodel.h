#pragma once
// The all-sky projection and everything about the sky picture that needs
// no drawing: horizontal coordinates of stars and of the aurora at 110 km,
// the size rules of stars and of the Sun's rays, the overlay opacity and
// the aurora chance, and the selection made by a press on the picture
// (hit test, status texts, the star target, the figure chooser, the
// satellite hover hint).

#include <cstdint>
#include <string>
#include <vector>

#include "astro/bodies.h"
#include "astro/stars.h"

namespace velmora {

// The sky picture: 640 x 640, zenith in the centre, horizon at 640/2.7.
inline constexpr int kSkyImageSize = 640;
inline constexpr double kSkyCentre = 320.0;
inline constexpr double kSkyHorizonRadius = 640.0 / 2.7;

struct SkyPoint {
    double x = 0, y = 0;
};

// Azimuthal equidistant projection about the zenith: azimuth from north
// through east, elevation, degrees. North up, east right; the horizon lies
// at `radius`, elevation -90 at twice that.
SkyPoint ProjectSky(double azimuth, double elevation, double cx = kSkyCentre, double cy = kSkyCentre,
                    double radius = kSkyHorizonRadius);

// Horizontal coordinates of a right ascension and declination (degrees) for
// a local sidereal angle theta = longitude + GST (degrees) and a latitude.
AzEl SkyAltAz(long double ra, long double dec, long double theta, long double latitude);

// Emission height of the drawn aurora and the Earth model it is lifted on.
inline constexpr long double kEarthRadiusKm = 6371.0L;
inline constexpr long double kAuroraRadiusKm = 6481.0L;  // 110 km up
inline constexpr long double kSkyFlattening = 0.00335281066474748L;

// Direction from a station on the ground (altitude ignored) to a point at
// radius `targetRadiusKm` over (latitude, longitude), both on a flattened
// sphere. Elevation is not clamped.
AzEl GroundToPointAzEl(long double stationLat, long double stationLon, long double targetLat,
                       long double targetLon, long double targetRadiusKm);
// The same for an oval point at 110 km, with elevations below 0 set to 0.
AzEl OvalPointAzEl(long double stationLat, long double stationLon, long double ovalLat,
                   long double ovalLon);

// The station's side of those directions, worked out once for many points
// (the results are the same as above).
struct GroundStation {
    long double x = 0, y = 0, z = 0;  // Earth-centred position, km
    long double sinLat = 0, cosLat = 0, sinLon = 0, cosLon = 0;
};
GroundStation MakeGroundStation(long double stationLat, long double stationLon);
AzEl GroundToPointAzEl(const GroundStation& station, long double targetLat, long double targetLon,
                       long double targetRadiusKm);
AzEl OvalPointAzEl(const GroundStation& station, long double ovalLat, long double ovalLon);
// ProjectSky of OvalPointAzEl without turning the azimuth into an angle and
// back; `elevation` receives the (clamped) elevation.
SkyPoint ProjectOvalPoint(const GroundStation& station, long double ovalLat, long double ovalLon, double cx,
                          double cy, double radius, long double& elevation);

// The three closed polygons of a 482-point oval list (index lists into
// the list): the band (407 vertices) and the two noon pieces (41 each).
// Empty for any other length.
struct OvalPolygonIndices {
    std::vector<int> Band, Noon1, Noon2;
};
OvalPolygonIndices OvalPolygons(std::size_t pointCount);

// Opacity of the aurora overlay for a Sun elevation (degrees): 0.05 by
// day, 0.4 below -6, linear between.
double OvalOverlayOpacityFor(long double sunElevation);
// Chance of seeing the aurora (percent) from the covered share of the sky:
// three quarters of the coverage once the Sun is 6 degrees down, else 0.
int AuroraChanceFor(long double coverage, long double sunElevation);

// Radius in pixels of a star of magnitude mv/100.
double StarRadius(std::int32_t mv);
// Radius of the Sun symbol's ray star at vertex angle `angleDeg` (0, 15,
// ... 360): Kp + 14 at multiples of 30, Kp + 19 in between.
double SunRayRadius(double kp, int angleDeg);

// "Sun down - Civil Twilight - Moon up - Waxing Gibbous".
std::string SkyStateText(long double sunElevation, long double moonElevation,
                         const std::string& moonPhaseName);

// ---- Selection ------------------------------------------------------------

// Object kinds of the selection.
inline constexpr int kSelectNone = -1;
inline constexpr int kSelectStar = 1;
inline constexpr int kSelectBody = 2;
inline constexpr int kSelectSatellite = 3;

// A satellite as the sky view sees it: its horizontal coordinates this
// tick, written by the tracker; X, Y and Heading are written by the render.
struct SkySatellite {
    std::string Name;
    std::int64_t Norad = 0;
    long double Azimuth = 0, Elevation = 0;
    long double Altitude = 0;       // km above ground
    long double SceneDistance = 0;  // distance from the globe-scene origin
    std::int32_t X = 0, Y = 0;      // position in the sky picture
    long double Heading = 0;        // screen heading, degrees 0..360
};

// One sample of a sounding-rocket trajectory.
struct SkyRocketSample {
    long double Latitude = 0, Longitude = 0;
    long double AltitudeKm = 0;
};

struct SkySelection {
    int SelectedObjectKind = kSelectNone;
    int SelectedBody = 0;        // index into the body table
    int SelectedSatellite = -1;  // index into the satellite list
    std::string InfoLink;        // article path ("/wiki/...") or full address
    bool InfoBoxVisible = false;
    bool InfoButtonFull = false;  // info button at full opacity
};

// Bitmap pixel of a control coordinate: v / (extent - 1) * 639, rounded.
int SkyBitmapCoordinate(double v, double extent);

// Path of a satellite's information page: "/satellite/?s=" and the NORAD
// number. The opener puts the configured satellite-information site in
// front, as it puts the encyclopedia in front of "/wiki/" paths.
std::string SatelliteInfoLink(std::int64_t norad);

// Press at bitmap pixel (px, py). Inside 240 px of the centre: clears the
// kind, then searches stars (+-4 px), bodies (+-32 px) and satellites
// (+-16 px, above the horizon only), each taking its first match and a
// later category overriding the kind. Returns true when the press was inside the circle.
bool SkyHitTest(SkySelection& sel, SkyCatalogue& cat, const Ephemeris& eph,
                const std::vector<SkySatellite>* satellites, int px, int py);

// Article path of the last figure (in list order) holding the star; empty
// when none does.
std::string FigureLinkForStar(const SkyCatalogue& cat, std::int64_t hd);

// Magnitude text: one decimal, "+" before a positive value.
std::string MagnitudeText(long double m);
std::string StarStatusText(const BSCrec& star, long double azimuth, long double elevation);
std::string BodyStatusText(const TOrbital_Elements& body, int index, long double azimuth,
                           long double elevation);
std::string SatelliteStatusText(const std::string& name, long double azimuth, long double elevation);

// The target the lidar aims at for a star: the sub-stellar point and the
// description shown on the globe's status line.
struct StarTargetInfo {
    bool Found = false;
    long double Latitude = 0, Longitude = 0;  // degrees
    std::string Description;
};
StarTargetInfo StarTarget(const SkyCatalogue& cat, std::int64_t hd, long double gstDeg);

// Figure chooser: the figure whose Name equals `name`; selects the hd of its
// first star vertex and the figure. Returns the figure index, -1 when none.
int ChooseFigure(SkyCatalogue& cat, const std::string& name);

// Satellite under the pointer (bitmap pixel): the first one within +-8 px
// whose elevation is above 0, -1 when none.
int SatelliteHoverHint(const std::vector<SkySatellite>& satellites, int px, int py);

}  // namespace velmora
