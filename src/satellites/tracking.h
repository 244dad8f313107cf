#pragma once
// Per-tick tracking of the loaded satellites: propagation of a copy of
// every record, azimuth and elevation from the observer, sub-satellite
// point, direction of motion, and the place, orientation, opacity and
// colour of each icon on the globe; the orbit track of the selected
// satellite; the camera aim for following it; the icon shapes for the globe
// and the sky picture, and the sky layer's positions, headings and picking.

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/datetime.h"
#include "satellites/catalogue.h"
#include "satellites/scenepoint.h"

namespace velmora::sat {

inline constexpr Real kEarthRadiusKm = 6378.137L;
inline constexpr Real kEarthFlattening = 0.00335281066474748072L;
inline constexpr Real kEarthDiameterScene = 12742.0L;  // km per unit of the globe sphere
inline constexpr Real kGlobeSceneScale = 7.0L;          // world units per unit of the globe sphere


// What the tick needs to know besides the catalogue.
struct TrackSettings {
    bool ShowAllSatellites = false;  // the "Show all" box
    int SelectedObjectKind = -1;     // 3 when a satellite is the picked object
};

// One propagation of a stored record at an instant (whole seconds; the
// milliseconds of t are dropped), as the tick and the orbit track do it.
struct SatelliteFix {
    Vector r, v;     // TEME, km and km/s
    Real jd = 0;     // Julian date of the whole-second instant
    Real gmst = 0;   // Greenwich mean sidereal time, radians
    Real Latitude = 0, Longitude = 0, Altitude = 0;
};
SatelliteFix PropagateAt(const ElSetRec& stored, TDateTime t);

// Julian date of t cut to whole seconds: the instant every propagation of
// the tick works with.
Real WholeSecondJulianDate(TDateTime t);

// The observer of the topocentric arithmetic at one sidereal time: the site
// on the WGS-84 ellipsoid (TEME, km) and the rotation to south, east and
// zenith components.
struct ObserverFrame {
    Real sinPhi = 0, cosPhi = 1, sinTh = 0, cosTh = 1;
    Real siteX = 0, siteY = 0, siteZ = 0;
};
// The parts of the observer that do not change with time.
struct ObserverSite {
    Real sinPhi = 0, cosPhi = 1;
    Real longitude = 0;         // radians
    Real radiusC = 0, radiusS = 0;  // (h + R) C and (h + R) S of the ellipsoid, km
};
// Latitude and longitude in degrees (east positive); altitude in metres.
ObserverSite MakeObserverSite(Real latitude, Real longitude, Real altitudeM);
// The site at Greenwich sidereal time gmst (radians).
ObserverFrame MakeObserverFrame(const ObserverSite& site, Real gmst);
ObserverFrame MakeObserverFrame(Real gmst, Real latitude, Real longitude, Real altitudeM);

// A satellite position (TEME, km) seen from the site: south, east and
// zenith components and the range, km.
struct Topocentric {
    Real S = 0, E = 0, Z = 0, range = 0;
};
Topocentric ToTopocentric(const ObserverFrame& o, const Vector& r);
// Elevation above the site's horizon, degrees.
Real TopocentricElevation(const Topocentric& t);
// Azimuth from north through east, 0..360 degrees. False (and `az` left
// as it was) when the satellite is due east, due west or overhead (S = 0)
// or at the site.
bool TopocentricAzimuth(const Topocentric& t, Real& az);

// The outcome of one tick for the caller (the window follows the selected
// satellite when asked to).
struct UpdateOutcome {
    bool selectedFound = false;  // the selected satellite exists and is the picked object
    Real selectedLatitude = 0, selectedLongitude = 0;
};

// Moves every satellite of the catalogue to instant t seen from an observer
// at (latitude, longitude, altitude in metres). Writes Azimuth, Elevation
// (kept when the satellite is due east, west or overhead), Latitude,
// Longitude, Altitude, Velocity, Bearing (kept when the course is
// undefined) and the globe icon of each record. Nothing happens while
// SatellitesLoaded is false.
UpdateOutcome UpdateSatellites(SatelliteCatalogue& c, TDateTime t, Real latitude, Real longitude,
                               Real altitudeM, const TrackSettings& settings);

// Brings the resonance integrator of every resonant deep-space set up to
// instant t (the whole 720-minute steps before it), so that the first
// UpdateSatellites after a load does not integrate from epoch. Positions do
// not change: propagation gives the same result with or without this. Meant
// for the loader thread; stops early when `cancel` turns true.
void PrimeResonance(TSatellites& list, TDateTime t, const std::atomic<bool>* cancel = nullptr);

// Opacity of an ordinary (not selected) satellite icon at an altitude, km:
// altitude / 6378.137 + 0.3 clamped into 0..1.
float SatelliteOpacity(Real altitudeKm);

// One sample of the orbit track.
struct SatelliteOrbit_rec {
    TDateTime Time = 0;
    Real Opacity = 0;   // of the line from this sample to the next, 0.2 .. 1.0
    TDateTime ETA = 0;  // when the track is to be recomputed (same in every sample)
    Real Latitude = 0, Longitude = 0, Altitude = 0;
    Real X = 0, Y = 0, Z = 0;  // globe-sphere local frame
};
using TSatelliteOrbit = std::vector<SatelliteOrbit_rec>;

// Half the number of track intervals: Period / 2 rounded to the nearest
// whole minute, ties to even.
int OrbitHalfSamples(Real periodMinutes);
// One period of the selected satellite centred on t, one sample a minute.
// Returns false (and leaves `track` unchanged) when nothing is selected.
bool ComputeOrbitTrack(const SatelliteCatalogue& c, TDateTime t, TSatelliteOrbit& track);
// True when the track is due for recomputation at t.
bool OrbitTrackExpired(const TSatelliteOrbit& track, TDateTime t);

// The globe camera aim that puts a geographic point in the centre: pitch
// (x rotation of the outer camera node) and yaw (y rotation of the inner).
struct CameraAim {
    Real pitch = 0, yaw = 0;
};
CameraAim Flywithme(Real latitude, Real longitude);

// Distance of a satellite icon from the globe centre in world units.
Real SatelliteSceneDistance(const Satellites_rec& s);
// Whether the camera can fly to the satellite (its icon is placed: distance
// above 1 and below 1000 world units).
bool CanTrackSatellite(const Satellites_rec& s);
// Camera distance (negative z) for flying to a satellite.
Real SatelliteCameraZ(const Satellites_rec& s, Real zoomStep);

// Shows or hides every icon.
void ShowAllSatelliteBodies(TSatellites& list);
void HideAllSatelliteBodies(TSatellites& list);
// Pick spheres answer clicks only for satellites above the surface.
void SetSatellitesPickable(TSatellites& list, bool flag);

// Hint of a clicked satellite: name, altitude in km with 4 significant
// digits and no decimals, speed in km/s with 4 significant digits and 1
// decimal, on three lines separated by CR.
std::string SatelliteHintText(const Satellites_rec& s);
// Address of the satellite-information page of a satellite.
std::string SatelliteInfoUrl(const std::string& host, std::int32_t noradId);

// The flat satellite mesh of the globe icon: 15 vertices (x, y, 0) already
// scaled by 0.002 and 21 indices (7 triangles).
struct SatelliteMesh {
    std::array<float, 15 * 3> vertices{};
    std::array<std::uint16_t, 21> indices{};
};
const SatelliteMesh& SatelliteBodyMesh();

// The sky icon: a closed outline of 24 points in pixels (y down), antenna
// towards -y.
struct SkyPoint {
    double x = 0, y = 0;
};
using SkyIcon = std::array<SkyPoint, 24>;
const SkyIcon& SatelliteSkyIconTemplate();
// The template turned by `headingDeg` (clockwise on the screen) and moved to (x, y).
SkyIcon SatelliteSkyIcon(double headingDeg, double x, double y);

// One satellite to draw in the sky picture.
struct SkySatelliteMark {
    int index = 0;
    double x = 0, y = 0, heading = 0;
    bool selected = false;
    SkyIcon outline;
    bool filled = false;                     // grey fill when every satellite is shown
    std::uint32_t fillColor = 0xFF808080;
    float fillOpacity = 0.5f;
    std::uint32_t lineColor = 0xFFFFFFFF;    // white, or yellow for the selected one
    float lineOpacity = 0.8f;
    float lineWidth = 2.0f;
};

// Projection of the sky picture: azimuth and elevation (degrees) to picture
// pixels; false when the point cannot be projected.
using SkyProjector = std::function<bool(Real azimuth, Real elevation, double& x, double& y)>;

// The sky render's satellite step: for every satellite above the surface,
// projects it, turns its Heading toward the screen motion when both pixel
// coordinates changed, stores X, Y, and returns the icons to draw (above
// the horizon and placed on the globe; all of them with "Show all", else
// only the selected one).
std::vector<SkySatelliteMark> UpdateSkySatellites(SatelliteCatalogue& c, const SkyProjector& project,
                                                  const TrackSettings& settings);

// The first satellite (in list order) within `tolerance` pixels in x and y
// of a picture point, or -1. `aboveHorizonOnly` for the hover hint.
int SatelliteAtSkyPoint(const TSatellites& list, double px, double py, double tolerance,
                        bool aboveHorizonOnly);

}  // namespace velmora::sat
