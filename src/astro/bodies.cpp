/*
 * Turns an instant into geocentric right ascension, declination, distance and apparent size for
 * the Sun, the Moon and the planets, and from there into azimuth and elevation. UpdateBodies
 * refills the caller's table in a fixed order: constants, the Sun, the Moon to Neptune from
 * orbital elements, then Pluto from a trigonometric series. The Sun must come first, because its x
 * and y turn heliocentric planet positions into geocentric ones, and its anomaly and longitude
 * feed the Moon's corrections and phase. Stored angles are in degrees, and the table passed in is
 * the only state written.
 */
#include "astro/bodies.h"

#include <cmath>

#include "astro/timescales.h"

namespace velmora {

namespace {

// Both pointers refer to string literals, so they stay valid for the whole run.
struct FixedValues {
    const char* name;
    long double diameter;
    long double mv;
    TAlphaColor color;
    const char* link;
};

// Rows are looked up by BodyIndex value, so their order must match that enum. An extra row fails
// to compile, but a forgotten one would be zero-filled and hand a null name to the std::string
// assignment in UpdateBodies.
constexpr FixedValues kFixed[kBodyCount] = {
    {"Sun", 1.3914e6L, -26.74L, 0xFFFFA500u, "/wiki/Sun"},
    {"Moon", 3474.2L, -12.9L, 0xFFFFFF00u, "/wiki/Moon"},
    {"Mercury", 4879.4L, -2.48L, 0xFFFF9933u, "/wiki/Mercury_(planet)"},
    {"Venus", 12103.6L, -4.92L, 0xFFF5C85Fu, "/wiki/Venus"},
    {"Mars", 6779.0L, -2.94L, 0xFFFF3333u, "/wiki/Mars"},
    {"Jupiter", 139822.0L, -2.94L, 0xFFFF8000u, "/wiki/Jupiter"},
    {"Saturn", 116464.0L, -0.55L, 0xFFFFB266u, "/wiki/Saturn"},
    {"Uranus", 50724.0L, 5.38L, 0xFF66B2FFu, "/wiki/Uranus"},
    {"Neptune", 49244.0L, 7.67L, 0xFF4573FFu, "/wiki/Neptune"},
    {"Pluto", 2374.0L, 16.3L, 0xFFF7F666u, "/wiki/Pluto"},
};

// Kilometres per astronomical unit; it brings distances to the unit of the diameters.
constexpr long double kAU = 149597870.7L;

// The trigonometric functions are evaluated in double precision: the 80-bit
// library versions cost ten to twenty times as much, and the 1e-16 relative
// difference is far below what the method resolves. Everything around them
// stays extended.
inline long double sinr(long double x) { return std::sin(static_cast<double>(x)); }
inline long double cosr(long double x) { return std::cos(static_cast<double>(x)); }
// Degree versions, so that the formulas below can keep their angles and coefficients in degrees.
inline long double sind(long double x) { return sinr(x * kDeg); }
inline long double cosd(long double x) { return cosr(x * kDeg); }
inline long double atan2d(long double y, long double x) {
    return std::atan2(static_cast<double>(y), static_cast<double>(x)) * kRad;
}

// Doubles the angle under which the radius is seen; the diameter must be in km and the distance in
// AU. For the Sun, 1.3914e6 / (2 * 1 * 149597870.7) is 0.00465, which gives about 0.533 degrees.
long double FieldOfView(long double diameter, long double distanceAu) {
    return 2.0L * std::atan(static_cast<double>(diameter / (2.0L * distanceAu * kAU))) * kRad;
}

// Mean elements of bodies 1..8 for day number d.
void SetElements(TOrbital_Elements& b, int index, long double d) {
    // Angles grow linearly with d and are left unreduced; UpdateBodies wraps M, N and w
    // afterwards. The unit of a differs: Earth radii for the Moon, AU for the planets, and the
    // lengths derived from it inherit that unit.
    switch (index) {
        case kMoon:
            b.N = 125.1228L - 0.0529538083L * d; b.i = 5.1454L;
            b.w = 318.0634L + 0.1643573223L * d; b.a = 60.2666L;
            b.e = 0.054900L; b.M = 115.3654L + 13.0649929509L * d;
            break;
        case kMercury:
            b.N = 48.3313L + 3.24587e-5L * d; b.i = 7.0047L + 5e-8L * d;
            b.w = 29.1241L + 1.01444e-5L * d; b.a = 0.387098L;
            b.e = 0.205635L + 5.59e-10L * d; b.M = 168.6562L + 4.0923344368L * d;
            break;
        case kVenus:
            b.N = 76.6799L + 2.4659e-5L * d; b.i = 3.3946L + 2.75e-8L * d;
            b.w = 54.891L + 1.38374e-5L * d; b.a = 0.72333L;
            b.e = 0.006773L - 1.302e-9L * d; b.M = 48.0052L + 1.6021302244L * d;
            break;
        case kMars:
            b.N = 49.5574L + 2.11081e-5L * d; b.i = 1.8497L - 1.78e-8L * d;
            b.w = 286.5016L + 2.92961e-5L * d; b.a = 1.523688L;
            b.e = 0.093405L + 2.516e-9L * d; b.M = 18.6021L + 0.5240207766L * d;
            break;
        case kJupiter:
            b.N = 100.4542L + 2.76854e-5L * d; b.i = 1.303L - 1.557e-7L * d;
            b.w = 273.8777L + 1.64505e-5L * d; b.a = 5.20256L;
            b.e = 0.048498L + 4.469e-9L * d; b.M = 19.895L + 0.0830853001L * d;
            break;
        case kSaturn:
            b.N = 113.6634L + 2.3898e-5L * d; b.i = 2.4886L - 1.081e-7L * d;
            b.w = 339.3939L + 2.97661e-5L * d; b.a = 9.55475L;
            b.e = 0.055546L - 9.499e-9L * d; b.M = 316.967L + 0.0334442282L * d;
            break;
        case kUranus:
            b.N = 74.0005L + 1.3978e-5L * d; b.i = 0.7733L + 1.9e-8L * d;
            b.w = 96.6612L + 3.0565e-5L * d; b.a = 19.18171L - 1.55e-8L * d;
            b.e = 0.047318L + 7.45e-9L * d; b.M = 142.5905L + 0.011725806L * d;
            break;
        case kNeptune:
            b.N = 131.7806L + 3.0173e-5L * d; b.i = 1.77L - 2.55e-7L * d;
            b.w = 272.8461L - 6.027e-6L * d; b.a = 30.05826L + 3.313e-8L * d;
            b.e = 0.008606L + 2.15e-9L * d; b.M = 260.2471L + 0.005995147L * d;
            break;
        default:
            b.N = b.i = b.w = b.a = b.e = b.M = 0;
    }
}

// Ecliptic x, y, z to apparent RA, DEC and distance.
void EclipticToEquatorial(TOrbital_Elements& b, long double x, long double y, long double z,
                          long double sinEps, long double cosEps) {
    // A rotation about the x axis by the obliquity, which leaves x as it is. Lengths are
    // preserved, so DISTANCE comes out in the unit of the input, which for the Moon is still Earth
    // radii.
    const long double xe = x;
    const long double ye = y * cosEps - z * sinEps;
    const long double ze = y * sinEps + z * cosEps;
    b.RA = WrapAngle(atan2d(ye, xe), 360.0L);
    b.DEC = atan2d(ze, std::sqrt(xe * xe + ye * ye));
    b.DISTANCE = std::sqrt(xe * xe + ye * ye + ze * ze);
}

// The Sun's elements and apparent place for day number d, with its
// ecliptic longitude and geocentric ecliptic x, y (AU).
void ComputeSun(TOrbital_Elements& sun, long double d, long double sinEps, long double cosEps,
                long double& lambda, long double& xs, long double& ys) {
    // The orbit lies in the ecliptic itself, so node and inclination are zero and no z has to be
    // returned. The caller must already have set DIAMETER, which FieldOfView reads further down.
    sun.N = 0; sun.i = 0;
    sun.w = 282.9404L + 4.70935e-5L * d;
    sun.a = 1.0L;
    sun.e = 0.016709L - 1.151e-9L * d;
    sun.M = WrapAngle(356.0470L + 0.9856002585L * d, 360.0L);
    // Approximate solution of Kepler's equation without iteration, sufficient because e is only
    // about 0.0167. kRad turns the correction into degrees: at M = 90 it is 0.016709 * 57.2958,
    // about 0.957 degrees.
    const long double E = sun.M + sun.e * kRad * sind(sun.M) * (1.0L + sun.e * cosd(sun.M));
    // Position in the orbital plane with the focus at the origin, in units of a = 1; true anomaly
    // and radius follow from it.
    const long double xv = cosd(E) - sun.e;
    const long double yv = std::sqrt(1.0L - sun.e * sun.e) * sind(E);
    const long double v = atan2d(yv, xv);
    const long double r = std::sqrt(xv * xv + yv * yv);
    const long double lon = v + sun.w;
    lambda = WrapAngle(lon, 360.0L);
    xs = r * cosd(lon);
    ys = r * sind(lon);
    // The same rotation as in EclipticToEquatorial, with z = 0.
    const long double xe = xs, ye = ys * cosEps, ze = ys * sinEps;
    sun.RA = WrapAngle(atan2d(ye, xe), 360.0L);
    sun.DEC = atan2d(ze, std::sqrt(xe * xe + ye * ye));
    // This stores the semi-major axis, not r, so DISTANCE and FOV of the Sun are the same at every
    // instant; the varying r reaches the planets through xs and ys.
    sun.DISTANCE = sun.a;
    sun.FOV = FieldOfView(sun.DIAMETER, sun.DISTANCE);
    sun.Phase = 100.0L;
    sun.ELONG = 0;
}

}  // namespace

// Goes through ComputeSun with the same obliquity formula as UpdateBodies, so both give the same
// place for the same t. A change to eps has to be made in both functions.
SunPlace SunPosition(TDateTime t) {
    const long double d = DayNumber(t);
    const long double eps = 23.4393L - 3.563e-7L * d;
    TOrbital_Elements sun;
    sun.DIAMETER = kFixed[kSun].diameter;
    long double lambda, xs, ys;
    ComputeSun(sun, d, sind(eps), cosd(eps), lambda, xs, ys);
    return {sun.RA, sun.DEC};
}

void UpdateBodies(Ephemeris& eph, TDateTime t) {
    auto& B = eph.Bodies;
    // Refilled on every call, so a default-constructed table needs no other preparation. The
    // diameters must be in place before ComputeSun and the loop below call FieldOfView. The www
    // field is not touched here.
    for (int k = 0; k < kBodyCount; ++k) {
        B[k].Name = kFixed[k].name;
        B[k].DIAMETER = kFixed[k].diameter;
        B[k].Mv = kFixed[k].mv;
        B[k].Color = kFixed[k].color;
    }
    eph.Time = t;
    const long double d = DayNumber(t);
    const long double eps = 23.4393L - 3.563e-7L * d;
    eph.Obliquity = eps;
    const long double sinEps = sind(eps), cosEps = cosd(eps);

    // The Sun.
    TOrbital_Elements& sun = B[kSun];
    ComputeSun(sun, d, sinEps, cosEps, eph.SunLambda, eph.xs, eph.ys);

    // Mean anomalies of Jupiter, Saturn and Uranus, reduced once, for the
    // mutual perturbation terms.
    const long double Mj = WrapAngle(19.895L + 0.0830853001L * d, 360.0L);
    const long double Ms = WrapAngle(316.967L + 0.0334442282L * d, 360.0L);
    const long double Mu = WrapAngle(142.5905L + 0.011725806L * d, 360.0L);

    for (int k = kMoon; k <= kNeptune; ++k) {
        TOrbital_Elements& b = B[k];
        SetElements(b, k, d);
        b.M = WrapAngle(b.M, 360.0L);
        b.N = WrapAngle(b.N, 360.0L);
        b.w = WrapAngle(b.w, 360.0L);

        // Starting value for the eccentric anomaly in degrees, by the same approximation as for
        // the Sun.
        long double E = b.M + b.e * kRad * sind(b.M) * (1.0L + b.e * cosd(b.M));
        if (E > 0.06L) {
            long double E0 = E;
            for (int iter = 0; iter < 100; ++iter) {
                // A Newton step on E - e * sin(E) - M = 0, held in degrees. The derivative needs
                // no kRad, since the factor cancels against the degree argument of the sine.
                const long double E1 =
                    E0 - (E0 - b.e * kRad * sind(E0) - b.M) / (1.0L - b.e * cosd(E0));
                const long double step = E1 - E0;
                E = E1;
                E0 = E1;
                if (!(step >= 0.001L)) break;
            }
        }
        // Position in the orbital plane, now scaled by a, so r is in Earth radii for the Moon and
        // in AU for the planets.
        const long double xv = b.a * (cosd(E) - b.e);
        const long double yv = b.a * std::sqrt(1.0L - b.e * b.e) * sind(E);
        const long double v = atan2d(yv, xv);
        long double r = std::sqrt(xv * xv + yv * yv);

        const long double vw = v + b.w;
        // Turns the orbital plane into the ecliptic through argument of perihelion, inclination
        // and node. The result is centred on the Earth for the Moon and on the Sun for the
        // planets.
        const long double sN = sind(b.N), cN = cosd(b.N), sVw = sind(vw), cVw = cosd(vw);
        const long double sI = sind(b.i), cI = cosd(b.i);
        const long double xh = r * (cN * cVw - sN * sVw * cI);
        const long double yh = r * (sN * cVw + cN * sVw * cI);
        const long double zh = r * sVw * sI;
        // Back to longitude and latitude, because the perturbation terms below are corrections to
        // these angles.
        long double lon = WrapAngle(atan2d(yh, xh), 360.0L);
        long double lat = atan2d(zh, std::sqrt(xh * xh + yh * yh));

        if (k == kMoon) {
            // Arguments are in radians here and go to sinr and cosr, while the amplitudes stay in
            // degrees. D is the Moon's mean elongation from the Sun, F its mean angular distance
            // from the node.
            const long double ms = sun.M * kDeg;
            const long double mm = b.M * kDeg;
            const long double nm = b.N * kDeg;
            const long double Ls = ms + sun.w * kDeg;
            const long double Lm = mm + b.w * kDeg + nm;
            const long double D = Lm - Ls;
            const long double F = Lm - nm;
            // The sum can reach about 2.5 degrees and lon is not wrapped again, so MoonLambda may
            // lie slightly outside 0..360.
            lon += -1.274L * sinr(mm - 2 * D) + 0.658L * sinr(2 * D) - 0.186L * sinr(ms) -
                   0.059L * sinr(2 * mm - 2 * D) - 0.057L * sinr(mm - 2 * D + ms) +
                   0.053L * sinr(mm + 2 * D) + 0.046L * sinr(2 * D - ms) +
                   0.041L * sinr(mm - ms) - 0.035L * sinr(D) - 0.031L * sinr(mm + ms) -
                   0.015L * sinr(2 * F - 2 * D) + 0.011L * sinr(mm - 4 * D);
            lat += -0.173L * sinr(F - 2 * D) - 0.055L * sinr(mm - F - 2 * D) -
                   0.046L * sinr(mm + F - 2 * D) + 0.033L * sinr(F + 2 * D) +
                   0.017L * sinr(2 * mm + F);
            // These amplitudes are Earth radii, so they must be added before the distance is
            // converted to AU.
            r += -0.58L * cosr(mm - 2 * D) - 0.46L * cosr(2 * D);
        } else if (k == kJupiter) {
            // Mj, Ms and Mu are in degrees, hence sind and cosd. The leading term has the same
            // argument as Saturn's, with opposite sign.
            lon += -0.332L * sind(2 * Mj - 5 * Ms - 67.6L) - 0.056L * sind(2 * Mj - 2 * Ms + 21) +
                   0.042L * sind(3 * Mj - 5 * Ms + 21) - 0.036L * sind(Mj - 2 * Ms) +
                   0.022L * cosd(Mj - Ms) + 0.023L * sind(2 * Mj - 3 * Ms + 52) -
                   0.016L * sind(Mj - 5 * Ms - 69);
        } else if (k == kSaturn) {
            lon += 0.812L * sind(2 * Mj - 5 * Ms - 67.6L) - 0.229L * cosd(2 * Mj - 4 * Ms - 2) +
                   0.119L * sind(Mj - 2 * Ms - 3) + 0.046L * sind(2 * Mj - 6 * Ms - 69) +
                   0.014L * sind(Mj - 3 * Ms + 32);
            lat += -0.020L * cosd(2 * Mj - 4 * Ms - 2) + 0.018L * sind(2 * Mj - 6 * Ms - 49);
        } else if (k == kUranus) {
            lon += 0.040L * sind(Ms - 2 * Mu + 6) + 0.035L * sind(Ms - 3 * Mu + 33) -
                   0.015L * sind(Mj - Mu + 20);
        }

        const long double cLat = cosd(lat);
        long double x = r * cosd(lon) * cLat;
        long double y = r * sind(lon) * cLat;
        const long double z = r * sind(lat);
        // Adding the Sun's geocentric vector moves the origin from the Sun to the Earth. z needs
        // no such term, as the Sun lies in the ecliptic; the Moon is geocentric already.
        if (k >= kMercury) {
            x += eph.xs;
            y += eph.ys;
        }
        EclipticToEquatorial(b, x, y, z, sinEps, cosEps);

        if (k == kMoon) {
            eph.MoonLambda = lon;
            eph.MoonBeta = lat;
            // Earth radii to AU: 6370.5 km per Earth radius.
            b.DISTANCE *= 12741.0L / 299195741.4L;
            // Angle between Moon and Sun on the sphere. The Sun's latitude is zero, so the cosine
            // formula shrinks to this product, which cannot leave -1..1.
            const long double psi = std::acos(static_cast<double>(cLat * cosd(lon - eph.SunLambda)));
            b.ELONG = WrapAngle(psi * kRad, 360.0L);
            const long double Ds = sun.DIAMETER, Dm = b.DIAMETER;
            long double phaseAngle =
                std::atan(static_cast<double>(Ds * sinr(psi) / (Dm - Ds * cosr(psi)))) * kRad;
            // atan yields -90..90, so a negative result is moved into the obtuse range. At psi =
            // 60 degrees it gives about -60.1, which becomes 119.9 and a phase near 25 percent.
            if (phaseAngle < 0) phaseAngle += 180.0L;
            b.Phase = (1.0L + cosd(phaseAngle)) * 100.0L / 2.0L;
        } else {
            // Phase and elongation are worked out for the Moon alone; the planets get these
            // constants.
            b.Phase = 100.0L;
            b.ELONG = 0;
        }
        // Must follow the Moon's conversion to AU: 60.2666 Earth radii become 0.002566 AU, or
        // about 0.52 degrees.
        b.FOV = FieldOfView(b.DIAMETER, b.DISTANCE);
    }

    // Pluto from its own series.
    TOrbital_Elements& pl = B[kPluto];
    // The series uses no orbital elements, so they read zero.
    pl.N = pl.i = pl.w = pl.a = pl.e = pl.M = 0;
    {
        // The two angles, in degrees, that drive the periodic terms of longitude, latitude and
        // radius.
        const long double S = WrapAngle(50.03L + 0.033459652L * d, 360.0L);
        const long double P = WrapAngle(238.95L + 0.003968789L * d, 360.0L);
        const long double lon = 238.9508L + 0.00400703L * d - 19.799L * sind(P) + 19.848L * cosd(P) +
                                0.897L * sind(2 * P) - 4.956L * cosd(2 * P) + 0.610L * sind(3 * P) +
                                1.211L * cosd(3 * P) - 0.341L * sind(4 * P) - 0.190L * cosd(4 * P) +
                                0.128L * sind(5 * P) - 0.034L * cosd(5 * P) - 0.038L * sind(6 * P) +
                                0.031L * cosd(6 * P) + 0.020L * sind(S - P) - 0.010L * cosd(S - P);
        const long double lat = -3.9082L - 5.453L * sind(P) - 14.975L * cosd(P) + 3.527L * sind(2 * P) +
                                1.673L * cosd(2 * P) - 1.051L * sind(3 * P) + 0.328L * cosd(3 * P) +
                                0.179L * sind(4 * P) - 0.292L * cosd(4 * P) + 0.019L * sind(5 * P) +
                                0.100L * cosd(5 * P) - 0.031L * sind(6 * P) - 0.026L * cosd(6 * P) +
                                0.011L * cosd(S - P);
        const long double r = 40.72L + 6.68L * sind(P) + 6.90L * cosd(P) - 1.18L * sind(2 * P) -
                              0.03L * cosd(2 * P) + 0.15L * sind(3 * P) - 0.14L * cosd(3 * P);
        // Heliocentric to geocentric as for the planets, using the xs and ys set earlier in this
        // call.
        const long double x = r * cosd(lon) * cosd(lat) + eph.xs;
        const long double y = r * sind(lon) * cosd(lat) + eph.ys;
        const long double z = r * sind(lat);
        EclipticToEquatorial(pl, x, y, z, sinEps, cosEps);
        pl.FOV = FieldOfView(pl.DIAMETER, pl.DISTANCE);
    }
}

AzEl EquatorialToHorizontal(long double ra, long double dec, TDateTime t, long double latitude,
                            long double longitude) {
    // Sidereal time at Greenwich plus east longitude is local sidereal time; subtracting the right
    // ascension leaves the hour angle.
    const long double theta = GreenwichSiderealTimeDeg(JulianDate(t));
    long double H = theta + longitude - ra;
    // trunc keeps the sign, so a negative remainder needs one more turn: -730 becomes -10, then
    // 350.
    H -= 360.0L * std::trunc(H / 360.0L);
    if (H < 0) H += 360.0L;
    // The minus sign makes azimuth grow from north through east. At latitude 0 and declination 0,
    // H = 270 gives 90, due east.
    const long double az = atan2d(-sind(H) * cosd(dec),
                                  sind(dec) * cosd(latitude) - cosd(H) * cosd(dec) * sind(latitude));
    AzEl out;
    out.Azimuth = az - 360.0L * std::trunc(az / 360.0L);
    if (out.Azimuth < 0) out.Azimuth += 360.0L;
    long double s = sind(latitude) * sind(dec) + cosd(latitude) * cosd(dec) * cosd(H);
    // Rounding can push the sum just past 1 for a body at the zenith, where asin would return NaN.
    if (s > 1) s = 1;
    if (s < -1) s = -1;
    out.Elevation = std::asin(s) * kRad;
    return out;
}

AzEl BodyAzEl(Ephemeris& eph, int index, TDateTime t, long double latitude, long double longitude) {
    UpdateBodies(eph, t);
    // Checked after the update, so the table moves to t even for an unknown index, which yields
    // zero angles.
    if (index < 0 || index >= kBodyCount) return {};
    const TOrbital_Elements& b = eph.Bodies[index];
    return EquatorialToHorizontal(b.RA, b.DEC, t, latitude, longitude);
}

TAlphaColor BodyColor(int index) {
    if (index < 0 || index >= kBodyCount) return 0xFF000000u;
    return kFixed[index].color;
}

void SetBodyLinks(Ephemeris& eph) {
    // UpdateBodies leaves www alone, so one call per table is enough.
    for (int k = 0; k < kBodyCount; ++k) eph.Bodies[k].www = kFixed[k].link;
}

}  // namespace velmora
