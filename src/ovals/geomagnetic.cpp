/*
 * Converts points between a tilted dipole frame and geographic coordinates. An epoch index selects
 * a row of pole positions, each pole is turned into a rotation matrix, and points are converted by
 * multiplying their unit vectors with that matrix or its transpose. Poles, matrices and index live
 * together in GeomagneticFrame; MagEpochChange keeps them in step, while changing the poles alone
 * leaves the matrices stale.
 */
#include "ovals/geomagnetic.h"

#include <cmath>
#include <cstring>

#include "astro/timescales.h"
#include "common/fastmath.h"

namespace velmora {

namespace {
// Rows must stay in the order of kMagEpochItems, since an index found there is used here. The
// first row equals the defaults of MagneticPoles, which a new frame holds with MagEpoch 0.
constexpr std::array<MagneticPoles, 3> kEpochPoles = {{
    {80.7L, -72.7L, -80.7L, 107.8L},  // 2020
    {80.2L, -72.4L, -80.2L, 107.6L},  // 2012
    {78.6L, -69.9L, -78.6L, 110.1L},  // 1965
}};

// Rounding can push a unit vector's component slightly past 1, where the arc cosine has no real
// value.
long double Clamp1(long double v) { return v > 1 ? 1 : (v < -1 ? -1 : v); }
}  // namespace

std::optional<MagneticPoles> MagneticPolesForEpoch(int index) {
    if (index < 0 || index >= static_cast<int>(kEpochPoles.size())) return std::nullopt;
    return kEpochPoles[static_cast<std::size_t>(index)];
}

int MagEpochIndex(const char* item) {
    for (std::size_t k = 0; k < kMagEpochItems.size(); ++k)
        if (item && std::strcmp(item, kMagEpochItems[k]) == 0) return static_cast<int>(k);
    return -1;
}

bool SetMagneticPoles(MagneticPoles& poles, int index) {
    const auto p = MagneticPolesForEpoch(index);
    if (!p) return false;
    poles = *p;
    return true;
}

// The columns are the dipole axes in geographic coordinates; the third is the pole itself. For
// colatitude 9.3 its z is cos 9.3 = 0.987, which converts back to latitude 80.7.
Matrix3 PoleRotation(long double colatitude, long double longitude) {
    const long double ct = fast::Cos(colatitude * kDeg), st = fast::Sin(colatitude * kDeg);
    const long double cl = fast::Cos(longitude * kDeg), sl = fast::Sin(longitude * kDeg);
    Matrix3 m;
    m[0] = {cl * ct, -sl, cl * st};
    m[1] = {sl * ct, cl, sl * st};
    m[2] = {-st, 0.0L, ct};
    return m;
}

PoleRotations BuildPoleRotations(const MagneticPoles& poles) {
    PoleRotations r;
    r.North = PoleRotation(90.0L - poles.NorthPoleLatitude, poles.NorthPoleLongitude);
    // Mirroring turns latitude -80.7 into colatitude 9.3; the longitude is unchanged.
    r.South = PoleRotation(poles.SouthPoleLatitude + 90.0L, poles.SouthPoleLongitude);
    return r;
}

GeoPoint DipoleToGeographic(const Matrix3& m, long double thetaD, long double phiD) {
    return DipoleToGeographic(m, fast::Sin(thetaD * kDeg), fast::Cos(thetaD * kDeg), fast::Cos(phiD * kDeg),
                              fast::Sin(phiD * kDeg));
}

GeoPoint DipoleToGeographic(const Matrix3& m, long double st, long double ct, long double cosPhi,
                            long double sinPhi) {
    const long double d[3] = {st * cosPhi, st * sinPhi, ct};
    long double v[3];
    for (int r = 0; r < 3; ++r) v[r] = m[r][0] * d[0] + m[r][1] * d[1] + m[r][2] * d[2];
    GeoPoint g;
    g.Latitude = 90.0L - fast::ArcCos(Clamp1(v[2])) * kRad;
    g.Longitude = fast::ArcTan2(v[1], v[0]) * kRad;
    // [-180, 180): the antimeridian, reached from either side, is -180; so
    // is a point within rounding (1e-13 degrees) of it.
    if (std::fabs(g.Longitude) > 180.0L - 1e-13L) g.Longitude = -180.0L;
    return g;
}

// A rotation's transpose is its inverse, so the sums run down the columns of m. With the south
// matrix the latitude must be given mirrored, that is negated, first.
GeoPoint GeographicToDipole(const Matrix3& m, long double latitude, long double longitude) {
    const long double cl = fast::Cos(latitude * kDeg);
    const long double g[3] = {cl * fast::Cos(longitude * kDeg), cl * fast::Sin(longitude * kDeg),
                              fast::Sin(latitude * kDeg)};
    long double v[3];
    for (int r = 0; r < 3; ++r) v[r] = m[0][r] * g[0] + m[1][r] * g[1] + m[2][r] * g[2];
    return {90.0L - fast::ArcCos(Clamp1(v[2])) * kRad, fast::ArcTan2(v[1], v[0]) * kRad};
}

GeoPoint DipoleToGeographicNorth(const GeomagneticFrame& f, long double thetaD, long double phiD) {
    return DipoleToGeographic(f.Rotations.North, thetaD, phiD);
}

GeoPoint DipoleToGeographicSouthMirrored(const GeomagneticFrame& f, long double thetaD,
                                         long double phiD) {
    return DipoleToGeographic(f.Rotations.South, thetaD, phiD);
}

GeoPoint DipoleToGeographicSouth(const GeomagneticFrame& f, long double thetaD, long double phiD) {
    GeoPoint g = DipoleToGeographicSouthMirrored(f, thetaD, phiD);
    g.Latitude = -g.Latitude;
    return g;
}

// The poles are set first because the rebuild reads them; an unknown index returns before anything
// in the frame has changed.
std::optional<MagneticPoles> MagEpochChange(GeomagneticFrame& f, int index) {
    if (!SetMagneticPoles(f.Poles, index)) return std::nullopt;
    f.MagEpoch = index;
    f.BuildPoleRotations();
    return f.Poles;
}

std::optional<GeoPoint> PoleStationPosition(const MagneticPoles& poles, int stationIndex) {
    if (stationIndex == 2) return GeoPoint{poles.NorthPoleLatitude, poles.NorthPoleLongitude};
    if (stationIndex == 3) return GeoPoint{poles.SouthPoleLatitude, poles.SouthPoleLongitude};
    return std::nullopt;
}

}  // namespace velmora
