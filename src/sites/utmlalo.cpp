/*
 * Converts between degrees and UTM northing, easting, zone and band letter on a chosen ellipsoid,
 * and splits degrees into minutes and seconds for display. Forward does the outward projection,
 * both for TUTMLaLo, which keeps its ellipsoid's coefficients from construction, and for
 * LatLonToUTM, which computes them on each call. The way back is UTMtoRealLaLo, which needs the
 * zone for the central meridian and the letter for the hemisphere. The remaining conversion
 * methods repackage their arguments around these two.
 */
#include "sites/utmlalo.h"

#include <cfenv>
#include <cmath>

#include "astro/timescales.h"

namespace velmora {

namespace {

// Scale on the central meridian: Forward multiplies by it and UTMtoRealLaLo divides by it, so both
// must share one value.
constexpr long double k0 = 0.9996L;

// Rows must stay in TMapDatum order, because Ellipsoid uses the enumerator's value as the index.
const TEllipsoid kEllipsoids[kEllipsoidCount] = {
    {"Airy", 6377563, 6356257},
    {"Australian National", 6378160, 6356775},
    {"Bessel 1841", 6377397, 6356079},
    {"Bessel 1841 (Nambia) ", 6377484, 6356166},
    {"Clarke 1866", 6378206, 6356583},
    {"Clarke 1880", 6378249, 6356515},
    {"Everest", 6377276, 6356075},
    {"Fischer 1960(Mercury)", 6378166, 6356784},
    {"Fischer 1968", 6378150, 6356768},
    {"GRS 1967", 6378160, 6356775},
    {"GRS 1980", 6378137, 6356752},
    {"Helmert 1906", 6378200, 6356818},
    {"Hough", 6378270, 6356794},
    {"International", 6378388, 6356912},
    {"Krassovsky", 6378245, 6356863},
    {"Modified Airy", 6377340, 6356034},
    {"Modified Everest", 6377304, 6356103},
    {"Modified Fischer 1960", 6378155, 6356773},
    {"South American 1969", 6378160, 6356775},
    {"WGS 60", 6378165, 6356783},
    {"WGS 66", 6378145, 6356760},
    {"WGS 72", 6378135, 6356751},
    {"WGS 84", 6378137, 6356752},
};

}  // namespace

const TEllipsoid& Ellipsoid(TMapDatum datum) {
    return kEllipsoids[static_cast<int>(datum)];
}

// For example, -10.25 gives -11 degrees and 0.75 * 3600 = 2700 seconds above it, so 45 minutes and
// 0 seconds.
TDegMinSec RealToDegMinSec(long double x) {
    TDegMinSec d;
    // floor rather than trunc: a negative value gives the degree below and
    // positive minutes and seconds, which DegMinSecToReal adds back.
    const long double whole = std::floor(x);
    d.Degrees = static_cast<int32_t>(whole);
    const long double s = (x - whole) * 3600.0L;
    d.Minutes = static_cast<uint8_t>(std::trunc(s / 60.0L));
    d.Seconds = s - 60.0L * d.Minutes;
    return d;
}

long double DegMinSecToReal(const TDegMinSec& d) {
    return d.Degrees + (d.Seconds + 60.0L * d.Minutes) / 3600.0L;
}

std::string DegMinSecText(const TDegMinSec& d) {
    const int oldMode = std::fegetround();
    // nearbyint follows the current rounding mode, so ties to even are set for this one call and
    // the caller's mode is put back afterwards.
    std::fesetround(FE_TONEAREST);
    const int sec = static_cast<int>(std::nearbyint(d.Seconds));
    std::fesetround(oldMode);
    return TwoDigits(d.Degrees) + "\u00B0" + TwoDigits(d.Minutes) + "'" + TwoDigits(sec) + "\"";
}

std::pair<std::string, std::string> Convert2DegMinSec(long double latitude, long double longitude) {
    // The sign goes into the letter and the size is split without it; splitting -18.5 directly
    // would give -19 degrees 30 minutes instead of S18 and 30. Zero counts as N and E.
    return {(latitude >= 0 ? "N" : "S") + DegMinSecText(RealToDegMinSec(std::fabs(latitude))),
            (longitude >= 0 ? "E" : "W") + DegMinSecText(RealToDegMinSec(std::fabs(longitude)))};
}

char16_t UTMLetter(long double lat) {
    static const char16_t kBands[] = u"CDEFGHJKLMNPQRSTUVWX";
    // Band i covers (-80 + 8i, -72 + 8i].
    if (lat > 80 || lat <= -80) return u'Z';
    // ceil minus one puts an upper edge into the lower band: 72 gives 19 - 1 = 18, band W, and the
    // equator gives 10 - 1 = 9, band M.
    int i = static_cast<int>(std::ceil((lat + 80.0L) / 8.0L)) - 1;
    if (i < 0) i = 0;
    if (i > 19) i = 19;
    return kBands[i];
}

int UTMZone(long double lat, long double lon) {
    // Six-degree zones counted eastwards from -180: longitude 18.9 gives 198.9 / 6 = 33.15, so
    // zone 34.
    int zone = static_cast<int>(std::trunc((lon + 180.0L) / 6.0L)) + 1;
    if (lon > -6 && lon < 6) return zone;
    // In this strip zones 32, 34 and 36 are not used and their neighbours are widened: longitude
    // 10 would regularly be zone 32 but gets 33. An edge such as 9 belongs to the eastern zone.
    if (lat > 72 && lat < 84 && lon > 0 && lon < 42) {
        if (lon < 9) return 31;
        if (lon < 21) return 33;
        if (lon < 33) return 35;
        return 37;
    }
    if (lat > 56 && lat <= 64 && lon > 3 && lon <= 12) return 32;
    return zone;
}

namespace {

// RealLaLoToUTM fills this by position, and all fields have the same type, so a changed order
// would compile and mix up the coefficients.
struct Constants {
    long double a, e2, ep2;
    long double M1, M2, M3, M4;
};

// Derives the squared eccentricities from the two radii (e2 is about 0.0067 for WGS 84) and from
// them the coefficients of the meridian arc series, cut off after the sixth power of the
// eccentricity.
Constants MakeConstants(const TEllipsoid& el) {
    Constants c;
    c.a = el.a;
    c.e2 = (el.a * el.a - el.b * el.b) / (el.a * el.a);
    c.ep2 = c.e2 / (1 - c.e2);
    const long double e4 = c.e2 * c.e2, e6 = e4 * c.e2;
    c.M1 = 1 - c.e2 / 4 - 3 * e4 / 64 - 5 * e6 / 256;
    c.M2 = 3 * c.e2 / 8 + 3 * e4 / 32 + 45 * e6 / 1024;
    c.M3 = 15 * e4 / 256 + 45 * e6 / 1024;
    c.M4 = 35 * e6 / 3072;
    return c;
}

void Forward(const Constants& c, long double latitude, long double longitude,
             long double& northing, long double& easting, uint8_t& zoneOut, char16_t& letter) {
    const int zone = UTMZone(latitude, longitude);
    letter = UTMLetter(latitude);
    // The zone's central meridian, for example 6 * 33 - 183 = 15 degrees east.
    const long double lon0 = 6.0L * zone - 183.0L;
    const long double phi = latitude * kDeg;
    const long double sinp = std::sin(phi), cosp = std::cos(phi), tanp = std::tan(phi);
    const long double N = c.a / std::sqrt(1 - c.e2 * sinp * sinp);
    const long double T = tanp * tanp;
    const long double C = c.ep2 * cosp * cosp;
    const long double A = cosp * (longitude - lon0) * kDeg;
    // Arc length along the meridian from the equator to this latitude; it is the whole northing,
    // before scaling, when A is 0.
    const long double M = c.a * (c.M1 * phi - c.M2 * std::sin(2 * phi) + c.M3 * std::sin(4 * phi) -
                                 c.M4 * std::sin(6 * phi));
    const long double A2 = A * A, A3 = A2 * A, A4 = A3 * A, A5 = A4 * A, A6 = A5 * A;
    easting = k0 * N * (A + (1 - T + C) * A3 / 6 +
                        (5 - 18 * T + T * T + 72 * C - 58 * c.ep2) * A5 / 120) +
              500000.0L;
    northing = k0 * (M + N * tanp *
                             (A2 / 2 + (5 - T + 9 * C + 4 * C * C) * A4 / 24 +
                              (61 - 58 * T + T * T + 600 * C - 330 * c.ep2) * A6 / 720));
    // Keeps southern northings positive. Latitude 0 gets no offset although its band is M, which
    // UTMtoRealLaLo has to allow for.
    if (latitude < 0) northing += 10000000.0L;
    zoneOut = static_cast<uint8_t>(zone);
}

}  // namespace

TUTMLaLo::TUTMLaLo(TMapDatum datum) : FRefEllipsoid(datum) {
    const Constants c = MakeConstants(Ellipsoid(datum));
    FSemiMajorAxis = c.a;
    Fa = c.a;
    FeccSquared = c.e2;
    FeccPrimeSquared = c.ep2;
    const long double r = std::sqrt(1 - c.e2);
    Fe1 = (1 - r) / (1 + r);
    M1 = c.M1;
    M2 = c.M2;
    M3 = c.M3;
    M4 = c.M4;
    // mu1 is the divisor that turns an arc length into an angle, while mu2 to mu4 are the series
    // coefficients that correct this angle to a latitude.
    mu1 = M1 * Fa;
    const long double e1 = Fe1;
    mu2 = 3 * e1 / 2 - 27 * e1 * e1 * e1 / 32;
    mu3 = 21 * e1 * e1 / 16 - 55 * e1 * e1 * e1 * e1 / 32;
    mu4 = 151 * e1 * e1 * e1 / 96;
}

void TUTMLaLo::RealLaLoToUTM(long double Latitude, long double Longitude, long double& UTMNorthing,
                             long double& UTMEasting, uint8_t& UTMZone,
                             char16_t& UTMZoneLetter) const {
    const Constants c{Fa, FeccSquared, FeccPrimeSquared, M1, M2, M3, M4};
    Forward(c, Latitude, Longitude, UTMNorthing, UTMEasting, UTMZone, UTMZoneLetter);
}

void TUTMLaLo::LaLoToUTM(const TDegMinSec& Latitude, const TDegMinSec& Longitude,
                         long double& UTMNorthing, long double& UTMEasting, uint8_t& UTMZone,
                         char16_t& UTMZoneLetter) const {
    // Negative angles must come in the form RealToDegMinSec gives, since minutes are added: -10.25
    // is -11 degrees 45 minutes, while -10 degrees 15 minutes would read as -9.75.
    RealLaLoToUTM(DegMinSecToReal(Latitude), DegMinSecToReal(Longitude), UTMNorthing, UTMEasting,
                  UTMZone, UTMZoneLetter);
}

void TUTMLaLo::UTMtoRealLaLo(long double UTMNorthing, long double UTMEasting, uint8_t UTMZone,
                             char16_t UTMZoneLetter, long double& Latitude,
                             long double& Longitude) const {
    long double northing = UTMNorthing;
    // Southern bands carry the 10 000 km false northing. Band "Z" covers both
    // polar caps; there the hemisphere shows in the northing itself (the
    // north cap lies above 8 800 km, the south cap below 1 200 km).
    const bool south = UTMZoneLetter == u'Z' ? northing < 5000000.0L : UTMZoneLetter <= u'M';
    // Forward gives the equator band M but a northing of exactly 0 without the offset; subtracting
    // here would move that point about 10 000 km south.
    if (south && northing != 0) northing -= 10000000.0L;
    const long double x = UTMEasting - 500000.0L;
    const long double M = northing / k0;
    const long double mu = M / mu1;
    // The latitude on the central meridian that has this northing. The radii and the terms below
    // are taken there, and the series in D then correct for the distance from that meridian.
    const long double phi1 =
        mu + mu2 * std::sin(2 * mu) + mu3 * std::sin(4 * mu) + mu4 * std::sin(6 * mu);
    const long double lon0 = 6.0L * UTMZone - 183.0L;
    const long double e2 = FeccSquared, ep2 = FeccPrimeSquared;
    const long double s = std::sin(phi1), co = std::cos(phi1), t = std::tan(phi1);
    const long double N1 = Fa / std::sqrt(1 - e2 * s * s);
    const long double T1 = t * t;
    const long double C1 = ep2 * co * co;
    const long double R1 = Fa * (1 - e2) / std::pow(1 - e2 * s * s, 1.5L);
    // With an easting of 500000 D is 0, so the result is simply phi1 and the central meridian.
    const long double D = x / (N1 * k0);
    const long double D2 = D * D, D3 = D2 * D, D4 = D3 * D, D5 = D4 * D, D6 = D5 * D;
    const long double lat =
        phi1 - (N1 * t / R1) *
                   (D2 / 2 - (5 + 3 * T1 + 10 * C1 - 4 * C1 * C1 - 9 * ep2) * D4 / 24 +
                    (61 + 90 * T1 + 298 * C1 + 45 * T1 * T1 - 252 * ep2 - 3 * C1 * C1) * D6 / 720);
    const long double lon =
        (D - (1 + 2 * T1 + C1) * D3 / 6 +
         (5 - 2 * C1 + 28 * T1 - 3 * C1 * C1 + 8 * ep2 + 24 * T1 * T1) * D5 / 120) /
        co;
    Latitude = lat * kRad;
    Longitude = lon0 + lon * kRad;
}

void TUTMLaLo::UTMtoLaLo(long double UTMNorthing, long double UTMEasting, uint8_t UTMZone,
                         char16_t UTMZoneLetter, TDegMinSec& Latitude,
                         TDegMinSec& Longitude) const {
    long double lat = 0, lon = 0;
    UTMtoRealLaLo(UTMNorthing, UTMEasting, UTMZone, UTMZoneLetter, lat, lon);
    Latitude = RealToDegMinSec(lat);
    Longitude = RealToDegMinSec(lon);
}

TUTMPoint TUTMLaLo::RealLaLo2UTM(const TRealLaLoPoint& p) const {
    TUTMPoint u;
    // The methods take northing before easting, while TUTMPoint declares Easting first; both are
    // long double, so a swap would go unnoticed by the compiler.
    RealLaLoToUTM(p.Latitude, p.Longitude, u.Northing, u.Easting, u.Zone, u.ZoneLetter);
    return u;
}

TUTMPoint TUTMLaLo::LaLo2UTM(const TLaLoPoint& p) const {
    TUTMPoint u;
    LaLoToUTM(p.Latitude, p.Longitude, u.Northing, u.Easting, u.Zone, u.ZoneLetter);
    return u;
}

TRealLaLoPoint TUTMLaLo::UTM2RealLaLo(const TUTMPoint& p) const {
    TRealLaLoPoint r;
    UTMtoRealLaLo(p.Northing, p.Easting, p.Zone, p.ZoneLetter, r.Latitude, r.Longitude);
    return r;
}

TLaLoPoint TUTMLaLo::UTM2LaLo(const TUTMPoint& p) const {
    TLaLoPoint r;
    UTMtoLaLo(p.Northing, p.Easting, p.Zone, p.ZoneLetter, r.Latitude, r.Longitude);
    return r;
}

bool LatLonToUTM(int datumIndex, long double latitude, long double longitude,
                 long double& northing, long double& easting, uint8_t& zone, char16_t& letter) {
    // For an unknown index the output arguments stay untouched.
    if (datumIndex < 0 || datumIndex >= kEllipsoidCount) return false;
    Forward(MakeConstants(kEllipsoids[datumIndex]), latitude, longitude, northing, easting, zone,
            letter);
    return true;
}

}  // namespace velmora
