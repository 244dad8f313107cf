/*
 * Turns stored orbital elements into what the globe and the sky view draw. UpdateSatellites
 * propagates each record to the given time and writes its sub-point, altitude, azimuth, elevation
 * and globe icon back into the list. UpdateSkySatellites must run after it, since it projects
 * those angles to X and Y, and SatelliteAtSkyPoint then searches these places. PrimeResonance can
 * go ahead of them to advance the resonance integrators, while ComputeOrbitTrack works on its own
 * copy of a record. Angles kept in the records are degrees; the trigonometry takes radians.
 */
#include "satellites/tracking.h"

#include <algorithm>
#include <cmath>

#include "common/appformat.h"
#include "satellites/fastmath.h"

namespace velmora::sat {

namespace {

constexpr Real kDeg = kPi / 180.0L;
constexpr Real kRad = 180.0L / kPi;

// Degrees. The zeros are also the answer for a position without a usable length.
struct SubPoint {
    Real lat = 0, lon = 0;
};

// Sub-satellite point of a TEME position at Greenwich sidereal time gmst.
SubPoint SubPointOf(const Vector& r, Real cosG, Real sinG) {
    SubPoint s;
    // Written as a negated test so that a NaN magnitude ends here too.
    if (!(r.mag > 0)) return s;
    // Rotates the inertial axes by the sidereal angle into axes that turn with the Earth. With
    // gmst at 90 degrees, a satellite on the inertial +y axis gets x = r.y and y = 0, which is
    // longitude 0.
    const Real x = r.x * cosG + r.y * sinG;
    const Real y = r.y * cosG - r.x * sinG;
    // 90 - arccos(z / |r|), written as the arctangent of z over the
    // equatorial distance (the same angle, exact near the poles too).
    s.lat = fast::ArcTan2(r.z, std::sqrt(x * x + y * y)) * kRad;
    s.lon = fast::ArcTan2(y, x) * kRad;
    return s;
}

// Distance from the Earth's centre, not from the ground, in scene units.
Real SceneRadiusFor(Real altitudeKm) { return (altitudeKm + kEarthRadiusKm) / kEarthDiameterScene; }

}  // namespace

// North is negative Y, and the 180 degree shift puts latitude 0, longitude 0 at X = -radius.
// Longitude 90 on the equator lands at Z = -radius.
ScenePoint GeoToScene(Real latitude, Real longitude, Real radius) {
    Real sinPhi, cosPhi, sinLam, cosLam;
    fast::SinCos(latitude * kDeg, sinPhi, cosPhi);
    fast::SinCos((longitude + 180.0L) * kDeg, sinLam, cosLam);
    ScenePoint p;
    p.X = radius * cosPhi * cosLam;
    p.Y = -radius * sinPhi;
    p.Z = radius * cosPhi * sinLam;
    return p;
}

// Only the fields down to the second enter the date, so calls within the same second propagate to
// the same instant.
Real WholeSecondJulianDate(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return JulianDayFromDate(p.year, p.month, p.day, p.hour, p.minute, static_cast<Real>(p.second));
}

// Holds the part of the observer's position that does not change with time, so the sines and roots
// need not be repeated for each sidereal time.
ObserverSite MakeObserverSite(Real latitude, Real longitude, Real altitudeM) {
    ObserverSite o;
    const Real phi = latitude * kDeg;
    o.sinPhi = std::sin(phi);
    o.cosPhi = std::cos(phi);
    o.longitude = longitude * kDeg;
    // Squared eccentricity of the ellipsoid from its flattening f, 2f - f^2; f = 1/298.257 would
    // give about 0.00669. C stretches the equatorial part of the site vector and S the polar part.
    const Real e2 = 2.0L * kEarthFlattening - kEarthFlattening * kEarthFlattening;
    const Real C = 1.0L / std::sqrt(1.0L - e2 * o.sinPhi * o.sinPhi);
    const Real S = (1.0L - kEarthFlattening) * (1.0L - kEarthFlattening) * C;
    // Metres become kilometres here, the unit of the propagated positions.
    const Real hR = altitudeM / 1000.0L + kEarthRadiusKm;
    o.radiusC = hR * C;
    o.radiusS = hR * S;
    return o;
}

ObserverFrame MakeObserverFrame(const ObserverSite& site, Real gmst) {
    ObserverFrame o;
    // Local sidereal time, wrapped to be non-negative: gmst 1 with longitude -2 gives -1, then
    // about 5.283.
    Real theta = fast::Fmod(gmst + site.longitude, kTwoPi);
    if (theta < 0) theta += kTwoPi;
    o.sinPhi = site.sinPhi;
    o.cosPhi = site.cosPhi;
    fast::SinCos(theta, o.sinTh, o.cosTh);
    // The site in the same inertial axes as the satellite, so ToTopocentric can subtract the two
    // directly.
    o.siteX = site.radiusC * o.cosPhi * o.cosTh;
    o.siteY = site.radiusC * o.cosPhi * o.sinTh;
    o.siteZ = site.radiusS * o.sinPhi;
    return o;
}

ObserverFrame MakeObserverFrame(Real gmst, Real latitude, Real longitude, Real altitudeM) {
    return MakeObserverFrame(MakeObserverSite(latitude, longitude, altitudeM), gmst);
}

Topocentric ToTopocentric(const ObserverFrame& o, const Vector& r) {
    const Real rx = r.x - o.siteX, ry = r.y - o.siteY, rz = r.z - o.siteZ;
    Topocentric t;
    // Rotates the line of sight into south, east and zenith. For an observer on the equator with
    // sidereal time 0 this reduces to S = -rz, E = ry, Z = rx.
    t.S = o.sinPhi * o.cosTh * rx + o.sinPhi * o.sinTh * ry - o.cosPhi * rz;
    t.E = -o.sinTh * rx + o.cosTh * ry;
    t.Z = o.cosPhi * o.cosTh * rx + o.cosPhi * o.sinTh * ry + o.sinPhi * rz;
    t.range = std::sqrt(rx * rx + ry * ry + rz * rz);
    return t;
}

Real TopocentricElevation(const Topocentric& t) {
    // arcsin(Z / range), as the arctangent of Z over the horizontal distance.
    return fast::ArcTan2(t.Z, std::sqrt(t.S * t.S + t.E * t.E)) * kRad;
}

bool TopocentricAzimuth(const Topocentric& t, Real& az) {
    // S is the divisor below; when it is zero, az keeps the caller's value.
    if (t.range == 0 || t.S == 0) return false;
    // The arctangent covers only -90 to 90, so the sign of S picks the half circle. S = -1, E = 1
    // gives 45 (north-east); S = 1, E = 1 gives -45 + 180 = 135; S = -1, E = -1 gives -45 + 360 =
    // 315.
    Real a = fast::ArcTan2(-t.E / t.S, 1.0L) * kRad;  // arctan(-E / S)
    if (t.S > 0) a += 180.0L;
    if (a < 0) a += 360.0L;
    az = a;
    return true;
}

namespace {
// Propagates `rec` itself to `t`: a deep-space record keeps its resonance
// integrator where it stopped, so calls in increasing time integrate from
// there instead of from epoch each time.
SatelliteFix PropagateRecord(ElSetRec& rec, TDateTime t) {
    SatelliteFix f;
    f.jd = WholeSecondJulianDate(t);
    // Julian dates differ in days, the propagator wants minutes since epoch.
    Propagate(wgs84_SGP4, rec, (f.jd - rec.JDSatEpoch) * 1440.0L, f.r, f.v);
    f.gmst = GreenwichMeanSiderealTime(f.jd);
    const SubPoint sp = SubPointOf(f.r, std::cos(f.gmst), std::sin(f.gmst));
    f.Latitude = sp.lat;
    f.Longitude = sp.lon;
    // Height above a sphere of kEarthRadiusKm, not above the flattened ellipsoid used for the
    // observer.
    f.Altitude = f.r.mag - kEarthRadiusKm;
    return f;
}
}  // namespace

SatelliteFix PropagateAt(const ElSetRec& stored, TDateTime t) {
    // The copy keeps the stored record untouched, including its integrator position.
    ElSetRec copy = stored;
    return PropagateRecord(copy, t);
}

namespace {

// Propagates a copy of the stored record to Julian date `jd`; only the
// resonance integrator's position goes back into the record, so the next
// call resumes from it instead of integrating again from epoch.
// Returns the propagation's error code.
std::int32_t PropagateKeepingResonance(Satellites_rec& s, Real jd, Vector& r, Vector& v) {
    ElSetRec copy = s.SatRec;
    Propagate(wgs84_SGP4, copy, (jd - copy.JDSatEpoch) * 1440.0L, r, v);
    // These three belong together: Xli and Xni are the integrator's values at time Atime, so
    // copying only some of them would resume from a false state.
    s.SatRec.Atime = copy.Atime;
    s.SatRec.Xli = copy.Xli;
    s.SatRec.Xni = copy.Xni;
    return copy.Error;
}

}  // namespace

void PrimeResonance(TSatellites& list, TDateTime t, const std::atomic<bool>* cancel) {
    const Real jd = WholeSecondJulianDate(t);
    for (Satellites_rec& s : list) {
        // Without a resonance there is no integration to carry forward.
        if (s.SatRec.IRez == 0) continue;
        // Stopping between two records is harmless: those already done keep their progress, the
        // others integrate later when they are updated.
        if (cancel && cancel->load(std::memory_order_relaxed)) return;
        Vector r, v;
        // The position is dropped; the point of the call is the integrator state it leaves in s.
        PropagateKeepingResonance(s, jd, r, v);
    }
}

float SatelliteOpacity(Real altitudeKm) {
    // Low satellites are fainter: ground level gives 0.3, half an Earth radius 0.8, and from 0.7
    // radii upwards the value stays at 1.
    const Real o = altitudeKm / kEarthRadiusKm + 0.3L;
    return static_cast<float>(std::clamp(o, 0.0L, 1.0L));
}

UpdateOutcome UpdateSatellites(SatelliteCatalogue& c, TDateTime t, Real latitude, Real longitude,
                               Real altitudeM, const TrackSettings& settings) {
    UpdateOutcome out;
    if (!c.SatellitesLoaded) return out;

    // Everything that does not depend on the satellite, once per tick.
    const Real jd = WholeSecondJulianDate(t);
    const Real gmst = GreenwichMeanSiderealTime(jd);
    const Real cosG = std::cos(gmst), sinG = std::sin(gmst);
    const ObserverFrame site = MakeObserverFrame(gmst, latitude, longitude, altitudeM);
    const bool kindIsSatellite = settings.SelectedObjectKind == 3;

    for (Satellites_rec& s : c.SatelliteList) {
        SatelliteGlobeIcon& icon = s.Body;
        // Start from a hidden icon at the origin, so a satellite that has no place this time does
        // not keep its last one.
        icon.X = icon.Y = icon.Z = 0;
        icon.RotationX = icon.RotationY = icon.RotationZ = 0;
        icon.Visible = false;
        icon.Pickable = false;

        Vector r, v;
        const std::int32_t error = PropagateKeepingResonance(s, jd, r, v);
        s.Velocity = v.mag;

        // Topocentric south, east, zenith; both angles are kept when the
        // azimuth is undefined.
        const Topocentric topo = ToTopocentric(site, r);
        // Elevation changes only together with azimuth, so the pair belongs to one instant.
        if (TopocentricAzimuth(topo, s.Azimuth)) s.Elevation = TopocentricElevation(topo);

        const SubPoint sp = SubPointOf(r, cosG, sinG);

        // Course from the previous sub-point to the new one.
        Real sinP1, cosP1, sinP2, cosP2, sinDl, cosDl;
        // s.Latitude and s.Longitude still hold the previous update here; they must not be
        // overwritten before the course is worked out.
        fast::SinCos(s.Latitude * kDeg, sinP1, cosP1);
        fast::SinCos(sp.lat * kDeg, sinP2, cosP2);
        fast::SinCos((sp.lon - s.Longitude) * kDeg, sinDl, cosDl);
        // Initial great-circle bearing, clockwise from north. From 0, 0 to latitude 1, longitude 1
        // both terms are about 0.01745, which gives 45 degrees.
        const Real by = sinDl * cosP2;
        const Real bx = cosP1 * sinP2 - sinP1 * cosP2 * cosDl;
        // An unchanged sub-point, as in two updates within one second, makes by zero and the last
        // bearing stays.
        if (by != 0 && bx != 0) {
            Real b = fast::ArcTan2(by, bx) * kRad;
            if (b < 0) b += 360.0L;
            s.Bearing = b;
        }

        s.Altitude = r.mag - kEarthRadiusKm;
        // Altitude and the failure flag are stored before HasPlace is asked about the record
        // below.
        s.PropagationFailed = error != kSgp4Ok;
        s.Latitude = sp.lat;
        s.Longitude = sp.lon;

        icon.RotationX = static_cast<float>(sp.lat);
        icon.RotationY = static_cast<float>(270.0L - sp.lon);
        icon.RotationZ = static_cast<float>(180.0L - s.Bearing);

        if (HasPlace(s)) {
            const ScenePoint p = GeoToScene(sp.lat, sp.lon, SceneRadiusFor(s.Altitude));
            icon.X = static_cast<float>(p.X);
            icon.Y = static_cast<float>(p.Y);
            icon.Z = static_cast<float>(p.Z);
            if (settings.ShowAllSatellites) {
                icon.Visible = true;
                icon.Pickable = true;
            }
        }

        // The selected satellite is shown even when ShowAllSatellites is off, so this comes after
        // the general rule and overrides its visibility.
        if (kindIsSatellite && s.index == c.SelectedSatellite) {
            // Highlighted, but drawn only where it has a place above the ground.
            icon.Visible = icon.Pickable = HasPlace(s);
            icon.Color = kSatelliteSelected;
            icon.Opacity = 0.8f;
            out.selectedFound = true;
            out.selectedLatitude = sp.lat;
            out.selectedLongitude = sp.lon;
        } else {
            icon.Color = kSatelliteSilver;
            icon.Opacity = SatelliteOpacity(s.Altitude);
        }
    }
    return out;
}

int OrbitHalfSamples(Real periodMinutes) {
    // Zero, negative, NaN and infinite periods give 0, which leaves a track of a single point.
    if (!(periodMinutes > 0) || !std::isfinite(periodMinutes)) return 0;
    // Ties to even, whatever the current rounding mode.
    const Real h = periodMinutes / 2.0L;
    const Real fl = std::floor(h);
    const Real frac = h - fl;
    long long n = static_cast<long long>(fl);
    // A period of 95 minutes gives 47.5 and rounds to 48, while 93 gives 46.5 and stays at 46. The
    // cap below limits a track to 200001 samples.
    if (frac > 0.5L || (frac == 0.5L && (n % 2) != 0)) ++n;
    return static_cast<int>(std::min<long long>(n, 100000));
}

bool ComputeOrbitTrack(const SatelliteCatalogue& c, TDateTime t, TSatelliteOrbit& track) {
    const Satellites_rec* s = FindSatellite(c.SatelliteList, c.SelectedSatellite);
    if (!s) return false;
    // Cleared only once the satellite is found, so a failed call leaves the old track in place.
    track.clear();
    // One sample a minute, half a period to each side of t: a period of 100 minutes gives 50 and
    // 101 samples.
    const int half = OrbitHalfSamples(s->Period);
    track.reserve(static_cast<size_t>(2 * half + 1));
    const TDateTime eta = t + half / 1440.0;
    // One working record for the whole track, sampled in increasing time: a
    // resonant deep-space set integrates from epoch at most once per track.
    ElSetRec work = s->SatRec;
    for (int k = -half; k <= half; ++k) {
        const int i = k + half;
        SatelliteOrbit_rec o;
        o.Time = t + k / 1440.0;
        o.ETA = eta;
        // Fades from 0.2 at the oldest sample to 1 at the newest; with half = 50 the present
        // position gets 0.6. A lone sample is opaque, which also avoids dividing by zero.
        o.Opacity = half > 0 ? 0.2L + 0.8L * i / (2.0L * half) : 1.0L;
        const SatelliteFix f = PropagateRecord(work, o.Time);
        o.Latitude = f.Latitude;
        o.Longitude = f.Longitude;
        o.Altitude = f.Altitude;
        const ScenePoint p = GeoToScene(f.Latitude, f.Longitude, SceneRadiusFor(f.Altitude));
        o.X = p.X;
        o.Y = p.Y;
        o.Z = p.Z;
        track.push_back(o);
    }
    return true;
}

bool OrbitTrackExpired(const TSatelliteOrbit& track, TDateTime t) {
    // Each sample carries the same ETA, the time of the last one, so the first can answer for the
    // track. An empty track does not expire.
    return !track.empty() && t >= track.front().ETA;
}

CameraAim Flywithme(Real latitude, Real longitude) {
    CameraAim a;
    // Latitude 30 gives 330, and latitude -30 gives 390, which wraps to 30.
    a.pitch = std::fmod(360.0L - latitude, 360.0L);
    if (a.pitch < 0) a.pitch += 360.0L;
    const ScenePoint p = GeoToScene(latitude, longitude, 1.0L);
    // Only the direction in the X-Z plane counts, so a radius of 1 is enough. Latitude 0,
    // longitude 0 lies at X = -1, which gives 180 + 90 = 270 and a yaw of 90.
    Real y = std::atan2(p.Z, p.X) * kRad + 90.0L;
    if (y < 0) y += 360.0L;
    a.yaw = 360.0L - y;
    return a;
}

Real SatelliteSceneDistance(const Satellites_rec& s) {
    const Real x = s.Body.X, y = s.Body.Y, z = s.Body.Z;
    return std::sqrt(x * x + y * y + z * z) * kGlobeSceneScale;
}

bool CanTrackSatellite(const Satellites_rec& s) {
    // An icon left at the origin by UpdateSatellites has distance 0 and fails the lower limit.
    const Real d = SatelliteSceneDistance(s);
    return d > 1.0L && d < 1000.0L;
}

Real SatelliteCameraZ(const Satellites_rec& s, Real zoomStep) {
    // Negative Z, two zoom steps farther out than the satellite: distance 50 and step 5 give -60.
    return -(2.0L * zoomStep + SatelliteSceneDistance(s));
}

void ShowAllSatelliteBodies(TSatellites& list) {
    // Lasts until the next UpdateSatellites, which sets the visibility of each icon anew.
    for (Satellites_rec& s : list) s.Body.Visible = true;
}

void HideAllSatelliteBodies(TSatellites& list) {
    for (Satellites_rec& s : list) s.Body.Visible = false;
}

void SetSatellitesPickable(TSatellites& list, bool flag) {
    // Switching on skips satellites without a place; switching off applies to the whole list.
    for (Satellites_rec& s : list) s.Body.Pickable = flag && HasPlace(s);
}

std::string SatelliteHintText(const Satellites_rec& s) {
    // Whole kilometres in plain digits at any height (35786 km, not 3.579E+004).
    return s.Name + "\r" + AppFormat::Fixed(s.Altitude, 0) + " km" + "\r" + AppFormat::Fixed(s.Velocity, 4, 1) +
           " km/s";
}

std::string SatelliteInfoUrl(const std::string& host, std::int32_t noradId) {
    std::string h = host;
    while (!h.empty() && h.back() == '/') h.pop_back();
    return h + "/satellite/?s=" + std::to_string(noradId);
}

const SatelliteMesh& SatelliteBodyMesh() {
    // Built on the first call and shared afterwards; the language guarantees a single
    // initialisation even with several threads.
    static const SatelliteMesh mesh = [] {
        static constexpr float kXY[15][2] = {{-1, -2}, {-1, 2},  {1, 2},  {1, -2}, {-0.5f, -3},
                                             {0.5f, -3}, {0, -12}, {2, -1}, {2, 1},  {5, 1},
                                             {5, -1},  {-2, 1},  {-2, -1}, {-5, -1}, {-5, 1}};
        SatelliteMesh m;
        for (int i = 0; i < 15; ++i) {
            m.vertices[static_cast<size_t>(3 * i)] = kXY[i][0] * 0.002f;
            m.vertices[static_cast<size_t>(3 * i + 1)] = kXY[i][1] * 0.002f;
            m.vertices[static_cast<size_t>(3 * i + 2)] = 0.0f;
        }
        // Seven triangles: two for the body (vertices 0-3), one for the long spike (4-6) and two
        // for each side panel (7-10 and 11-14). Reordering kXY means renumbering these.
        m.indices = {1, 2, 3, 3, 0, 1, 4, 5, 6, 8, 9, 10, 10, 7, 8, 12, 13, 14, 14, 11, 12};
        return m;
    }();
    return mesh;
}

const SkyIcon& SatelliteSkyIconTemplate() {
    // A closed outline: the last point repeats the first.
    static const SkyIcon icon = {{{4, 8},   {4, 1},    {8, 1},    {8, 4},   {24, 4},  {24, -4},
                                  {8, -4},  {8, -1},   {4, -1},   {4, -8},  {1, -8},  {0, -24},
                                  {-1, -8}, {-4, -8},  {-4, -1},  {-8, -1}, {-8, -4}, {-24, -4},
                                  {-24, 4}, {-8, 4},   {-8, 1},   {-4, 1},  {-4, 8},  {4, 8}}};
    return icon;
}

SkyIcon SatelliteSkyIcon(double headingDeg, double x, double y) {
    const double a = headingDeg * 3.14159265358979323846 / 180.0;
    const double ca = std::cos(a), sa = std::sin(a);
    SkyIcon out = SatelliteSkyIconTemplate();
    for (SkyPoint& p : out) {
        const double px = p.x, py = p.y;
        // Rotates about the icon's own origin first, then shifts to x, y. At heading 90 the tip at
        // 0, -24 moves to 24, 0 relative to the centre.
        p.x = x + px * ca - py * sa;
        p.y = y + px * sa + py * ca;
    }
    return out;
}

std::vector<SkySatelliteMark> UpdateSkySatellites(SatelliteCatalogue& c, const SkyProjector& project,
                                                  const TrackSettings& settings) {
    std::vector<SkySatelliteMark> marks;
    if (!c.SatellitesLoaded) return marks;
    for (Satellites_rec& s : c.SatelliteList) {
        if (!HasPlace(s)) continue;
        double x = 0, y = 0;
        // A satellite the projector rejects keeps its earlier X, Y and heading.
        if (!project(s.Azimuth, s.Elevation, x, y)) continue;
        // The heading needs an earlier place and a change in both coordinates, otherwise the old
        // one stays. A step of 1, 1 gives 45 degrees; a step of -1, 1 gives -45, stored as 315.
        if (s.SkyPlaced && x != static_cast<double>(s.X) && y != static_cast<double>(s.Y)) {
            Real h = std::atan2(static_cast<Real>(x) - s.X, static_cast<Real>(y) - s.Y) * kRad;
            if (h < 0) h += 360.0L;
            s.Heading = h;
        }
        // Stored before the horizon and display tests, so a satellite that is not drawn yet
        // already has a previous place when its mark first appears.
        s.X = x;
        s.Y = y;
        s.SkyPlaced = true;
        const bool selected = settings.SelectedObjectKind == 3 && s.index == c.SelectedSatellite;
        if (!(s.Elevation > 0) || !CanTrackSatellite(s)) continue;
        if (!settings.ShowAllSatellites && !selected) continue;
        SkySatelliteMark m;
        m.index = s.index;
        m.x = x;
        m.y = y;
        m.heading = static_cast<double>(s.Heading);
        m.selected = selected;
        m.outline = SatelliteSkyIcon(m.heading, x, y);
        // With the full display off, only the selected satellite gets this far, and its mark is
        // not filled.
        m.filled = settings.ShowAllSatellites;
        m.lineColor = selected ? kSatelliteSelected : 0xFFFFFFFF;
        marks.push_back(m);
    }
    return marks;
}

int SatelliteAtSkyPoint(const TSatellites& list, double px, double py, double tolerance,
                        bool aboveHorizonOnly) {
    // The hit area is a square of twice the tolerance, and the first match in list order wins even
    // if a later one is closer. The result is the record's index field, not its position in the
    // list.
    for (const Satellites_rec& s : list) {
        // X and Y mean nothing until UpdateSkySatellites has placed the satellite once.
        if (!s.SkyPlaced || !HasPlace(s)) continue;
        if (aboveHorizonOnly && !(s.Elevation > 0)) continue;
        if (std::fabs(static_cast<double>(s.X) - px) <= tolerance &&
            std::fabs(static_cast<double>(s.Y) - py) <= tolerance)
            return s.index;
    }
    return -1;
}

}  // namespace velmora::sat
