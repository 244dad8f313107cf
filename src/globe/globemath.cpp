/*
 * Converts between geographic, sky, camera and scene coordinates by plain arithmetic. GeoToScene
 * fixes the axes: the oval vertices, the fly-to angles and the solar-system bodies go through it,
 * and ViewLocationFromCamera is its inverse, so a change of sign or offset in one has to be made
 * in the other. The functions keep no state between calls. Most return their result by value, but
 * AppendOvalQuad extends the mesh it is given, DragStep turns the rig and PlaceSolarSystem writes
 * positions back into the ephemeris records.
 */
#include "globe/globemath.h"

#include <cmath>

#include "astro/timescales.h"
#include "common/appformat.h"
#include "common/datetime.h"
#include "sites/utmlalo.h"

namespace velmora {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDegD = kPiD / 180.0;

// fmod keeps the sign of x, so -30 stays -30 and becomes 330 by the first correction. A tiny
// negative x rounds to exactly 360 in that addition; the second test brings it back to 0 and keeps
// the range half open.
double Wrap360(double x) {
    double r = std::fmod(x, 360.0);
    if (r < 0) r += 360.0;
    if (r >= 360.0) r -= 360.0;
    return r;
}

void PutVertex(OvalMeshData& mesh, const GeoPoint& g) {
    const Vec3 p = GeoToScene(g.Latitude, g.Longitude, OvalRadius);
    mesh.Vertices.push_back(static_cast<float>(p.x));
    mesh.Vertices.push_back(static_cast<float>(p.y));
    mesh.Vertices.push_back(static_cast<float>(p.z));
}

}  // namespace

// Longitude 90 on the equator gives lam = 270 degrees, so cos is 0, sin is -1 and the point is (0,
// 0, -radius) up to rounding.
Vec3 GeoToScene(long double latitude, long double longitude, long double radius) {
    const long double phi = latitude * kDeg;
    const long double lam = (longitude + 180.0L) * kDeg;
    const long double c = std::cos(phi);
    return Vec3{static_cast<double>(radius * c * std::cos(lam)),
                static_cast<double>(-radius * std::sin(phi)),
                static_cast<double>(radius * c * std::sin(lam))};
}

// Reads samples i and i + 1, so a band needs one sample more than it has quads. Neighbouring quads
// do not share vertices; each adds four of its own.
void AppendOvalQuad(OvalMeshData& mesh, const OvalBand& band, int i) {
    // Taken before the vertices are added, since vertexCount() grows with them. With 16-bit
    // indices a mesh can address 65536 vertices; 240 quads need 960.
    const auto v = static_cast<std::uint16_t>(mesh.vertexCount());
    PutVertex(mesh, band.Equatorward[i]);
    PutVertex(mesh, band.Poleward[i]);
    PutVertex(mesh, band.Poleward[i + 1]);
    PutVertex(mesh, band.Equatorward[i + 1]);
    // The triangles 1-2-3 and 3-0-1 share the diagonal 1-3 and run round the quad in the same
    // sense.
    for (int d : {1, 2, 3, 3, 0, 1}) mesh.Indices.push_back(static_cast<std::uint16_t>(v + d));
}

OvalBandMeshes BuildOvalBandMeshes(const OvalBand& band) {
    OvalBandMeshes m;
    m.Band.Vertices.reserve(800 * 3);
    m.Band.Indices.reserve(1200);
    m.Cusp.Vertices.reserve(160 * 3);
    m.Cusp.Indices.reserve(240);
    // Indices count from the start of the mesh they go into, so the two meshes can be drawn
    // independently.
    for (int i = 0; i < kOvalQuads; ++i) AppendOvalQuad(IsCuspQuad(i) ? m.Cusp : m.Band, band, i);
    return m;
}

OvalMeshData BuildProtonOvalMesh(const OvalBand& band) {
    OvalMeshData m;
    m.Vertices.reserve(960 * 3);
    m.Indices.reserve(1440);
    for (int i = 0; i < kOvalQuads; ++i) AppendOvalQuad(m, band, i);
    return m;
}

// Rotations are right-handed: about X, y' = y cos a - z sin a; about Y,
// x' = x cos b + z sin b.
Vec3 RigRotate(const CameraRig& rig, const Vec3& v) {
    // The turn about X comes first and the one about Y second, because DummyX hangs below DummyY.
    // The other order would give other positions as soon as both angles are non-zero.
    const double a = rig.RotationX * kDegD, b = rig.RotationY * kDegD;
    const Vec3 r1{v.x, v.y * std::cos(a) - v.z * std::sin(a), v.y * std::sin(a) + v.z * std::cos(a)};
    return Vec3{r1.x * std::cos(b) + r1.z * std::sin(b), r1.y, -r1.x * std::sin(b) + r1.z * std::cos(b)};
}

Vec3 CameraPosition(const CameraRig& rig) { return RigRotate(rig, Vec3{0, 0, rig.Z}); }

// Only the direction of c counts, not its length. For (0, 0, -20) atan2 gives -90, so the
// longitude is 90, and acos(0) gives latitude 0. The longitude ends in (-180, 180]; a zero vector
// takes latitude 0 instead of dividing by zero.
GeoLocation ViewLocationFromCamera(const Vec3& c) {
    GeoLocation g;
    long double lon = std::atan2(static_cast<long double>(c.z), static_cast<long double>(c.x)) * kRad + 180.0L;
    if (lon > 180.0L) lon -= 360.0L;
    const long double len = std::sqrt(static_cast<long double>(c.x) * c.x +
                                      static_cast<long double>(c.y) * c.y +
                                      static_cast<long double>(c.z) * c.z);
    g.Longitude = lon;
    g.Latitude = len > 0 ? 90.0L - std::acos(-static_cast<long double>(c.y) / len) * kRad : 0;
    return g;
}

double DragSensitivity(double z) { return z > -10.0 ? std::abs(z) / 40.0 : 0.3; }

// The angles are neither wrapped nor clamped, so a drag can carry the camera over a pole. At Z =
// -20, ten pixels to the right add 3 degrees to RotationY.
GeoLocation DragStep(CameraRig& rig, double fdownX, double fdownY, double x, double y) {
    const double k = DragSensitivity(rig.Z);
    rig.RotationX -= (y - fdownY) * k;
    rig.RotationY += (x - fdownX) * k;
    return ViewLocationFromCamera(CameraPosition(rig));
}

// A step that would reach a limit is refused, not shortened: -6 with a delta of 1 gives -5 and so
// nothing.
std::optional<double> ZoomWithinLimits(double z, double delta) {
    const double n = z + delta;
    if (n > kZoomFarLimit && n < kZoomNearLimit) return n;
    return std::nullopt;
}

// Solves the rig for the camera to stand above the point. Latitude 70, longitude 20: atan2 gives
// -160, h becomes -70 and then 290, so RotationY is 70 and RotationX 290; CameraPosition with
// these leads ViewLocationFromCamera back to 70 and 20.
FlyToStops FlyToStopValues(long double latitude, long double longitude, double viewAltitude) {
    const Vec3 p = GeoToScene(latitude, longitude, 1);
    double h = std::atan2(p.z, p.x) / kDegD + 90.0;
    if (h < 0) h += 360.0;
    FlyToStops s;
    s.RotationY = 360.0 - h;
    s.RotationX = Wrap360(360.0 - static_cast<double>(latitude));
    s.Z = viewAltitude;
    return s;
}

bool CameraIsClose(double z, double zoomStep) { return z > -2.0 * zoomStep - 5.0; }

std::string ReverseGeocodePath(long double latitude, long double longitude) {
    return "/ui/reverse.html?format=html&lat=" + AppFormat::Fixed(latitude, 4, 5) + "&lon=" +
           AppFormat::Fixed(longitude, 4, 5) + "&zoom=10";
}

// Two parabolas that meet at (0.5, 0.5) with equal slope: 0.25 gives 0.125 and 0.75 gives 0.875.
double InOutQuad(double t) {
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    return t < 0.5 ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
}

// The body stands overhead at latitude dec and longitude ra - gst: with ra 30 and gst 90 that is
// 60 degrees west.
Vec3 BodyScenePosition(long double ra, long double dec, long double gst, double distance) {
    return GeoToScene(dec, WrapAngle(ra - gst, 360.0L), distance);
}

SolarSystemPlacement PlaceSolarSystem(Ephemeris& eph, long double gst, long double raSun,
                                      long double declSun, TDateTime clockTime, double earthScale) {
    SolarSystemPlacement out;
    const double k = SceneScale(earthScale);
    // Writes each placement to both the ephemeris record and the result, so the two agree.
    auto store = [&](int index, const BodyPlacement& p) {
        TOrbital_Elements& b = eph.Bodies[index];
        b.sR = p.Distance;
        b.X1 = p.Position.x;
        b.Y1 = p.Position.y;
        b.Z1 = p.Position.z;
        out.Bodies[index] = p;
    };

    // Sun: a thousandth of its true distance; it also carries the light.
    {
        BodyPlacement p;
        // At 1 AU and the default Earth scale this is 149597870.7 * 0.001 * 7 / 12742, about 82.2
        // units.
        p.Distance = static_cast<double>(eph.Bodies[kSun].DISTANCE) * kAuKm * 0.001 * k;
        p.Position = BodyScenePosition(raSun, declSun, gst, p.Distance);
        p.Scale = 10;
        const DateTimeParts d = DecodeDateTime(clockTime);
        // Whole and fractional days since 1 January 0h: noon on 2 January gives 1.5 and a turn of
        // about 20.6 degrees.
        const double dayOfYear = clockTime - EncodeDateTime(d.year, 1, 1);
        p.RotationY = Wrap360(dayOfYear * 13.7195);  // seconds of the year / 86400 = days
        store(kSun, p);
        out.SunLight = p.Position;
    }
    out.StarmapRotationY = Wrap360(static_cast<double>(gst));
    out.Aries = GeoToScene(0, WrapAngle(0.0L - gst, 360.0L), 240);
    out.AriesScale = 2;

    // Moon: fixed distance, true size relative to the Earth, face to us.
    {
        const TOrbital_Elements& m = eph.Bodies[kMoon];
        BodyPlacement p;
        p.Distance = 10;
        p.Position = BodyScenePosition(m.RA, m.DEC, gst, p.Distance);
        p.Scale = static_cast<double>(m.DIAMETER) * k;
        p.RotationY = Wrap360(std::atan2(p.Position.x, p.Position.z) / kDegD - 90.0);
        store(kMoon, p);
    }

    const double sMars = static_cast<double>(eph.Bodies[kMars].DIAMETER) * k;
    struct Rule {
        int index;
        bool outer;   // fixed 240 units, size from Mars
        double scale, click;
    };
    static constexpr Rule kRules[] = {
        {kMercury, false, 0.8, 1.2}, {kVenus, false, 0.5, 0.4},  {kMars, false, 1.3, 1.2},
        {kJupiter, true, 3.0, 1.1},  {kSaturn, true, 2.0, 1.1},  {kUranus, true, 2.0, 1.1},
        {kNeptune, true, 2.0, 1.1},  {kPluto, true, 1.5, 1.1},
    };
    for (const Rule& r : kRules) {
        const TOrbital_Elements& b = eph.Bodies[r.index];
        BodyPlacement p;
        const double s = r.outer ? sMars : static_cast<double>(b.DIAMETER) * k;
        // Mercury, Venus and Mars use the Sun's distance scale, so they stay in proportion to it.
        p.Distance = r.outer ? 240.0 : static_cast<double>(b.DISTANCE) * kAuKm * 0.001 * k;
        p.Position = BodyScenePosition(b.RA, b.DEC, gst, p.Distance);
        p.Scale = r.scale * s;
        p.ClickScale = r.click * s;
        store(r.index, p);
    }
    return out;
}

std::string BodyClickText(const TOrbital_Elements& body, int index) {
    const bool faint = index == kUranus || index == kNeptune || index == kPluto;
    std::string t = body.Name + " " + (faint ? "m+" : "m") + AppFormat::Fixed(body.Mv, 3, 1) + " " +
                    FormatRA(body.RA) + " DEC " + AppFormat::Fixed(body.DEC, 4, 1) + "\u00b0" + " ";
    if (index == kMoon)
        t += AppFormat::Fixed(body.Phase, 4, 1) + "%";
    else
        t += AppFormat::Fixed(body.DISTANCE, 4, 2) + "AU";
    return t;
}

std::string ViewLocationText(long double latitude, long double longitude) {
    const auto [la, lo] = Convert2DegMinSec(latitude, longitude);
    return la + " " + lo + " ";
}

bool GlobePictureMoved(const GlobePictureMarks& drawn, const GlobePictureMarks& now, double pixelTolerance,
                       double angleTolerance) {
    // The sizes must be compared first, because the loops below index both pictures by the counts
    // of `now`.
    if (drawn.tags != now.tags || drawn.pixels.size() != now.pixels.size() ||
        drawn.angles.size() != now.angles.size())
        return true;
    for (std::size_t i = 0; i < now.pixels.size(); ++i) {
        const double a = drawn.pixels[i], b = now.pixels[i];
        if (std::isnan(a) != std::isnan(b)) return true;
        // Written as a negated "less than" so that a difference equal to the tolerance counts as
        // moved. Two NaN marks, both behind the camera, count as unchanged.
        if (!std::isnan(a) && !(std::abs(a - b) < pixelTolerance)) return true;
    }
    for (std::size_t i = 0; i < now.angles.size(); ++i) {
        // Takes the shorter way round: 359.8 against 0.3 differs by 359.5, which becomes 0.5.
        double d = std::fmod(std::abs(drawn.angles[i] - now.angles[i]), 360.0);
        if (d > 180) d = 360 - d;
        if (!(d < angleTolerance)) return true;
    }
    return false;
}

}  // namespace velmora

