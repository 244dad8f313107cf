#pragma once
// Degrees-minutes-seconds texts and conversions between geographic
// coordinates and the Universal Transverse Mercator grid on 23 reference
// ellipsoids (the series expansions of Snyder, "Map Projections - A Working
// Manual", USGS 1987).

#include <cstdint>
#include <string>
#include <utility>

namespace velmora {

struct TDegMinSec {
    int32_t Degrees = 0;
    uint8_t Minutes = 0;
    long double Seconds = 0;
};

struct TLaLoPoint {
    TDegMinSec Latitude;
    TDegMinSec Longitude;
};

struct TRealLaLoPoint {
    long double Latitude = 0;
    long double Longitude = 0;
};

struct TUTMPoint {
    uint8_t Zone = 0;
    char16_t ZoneLetter = u'Z';
    long double Easting = 0;
    long double Northing = 0;
};

struct TUTMXY {
    long double X = 0;
    long double Y = 0;
};

struct TEllipsoid {
    const char* Name;
    long double a;  // equatorial radius, m
    long double b;  // polar radius, m
};

enum class TMapDatum : int {
    Airy, AustralianNational, Bessel1841, Bessel1841Nambia, Clarke1866, Clarke1880, Everest,
    Fischer1960Mercury, Fischer1968, GRS1967, GRS1980, Helmert1906, Hough, International,
    Krassovsky, ModifiedAiry, ModifiedEverest, ModifiedFischer1960, SouthAmerican1969, WGS60,
    WGS66, WGS72, WGS84
};
constexpr int kEllipsoidCount = 23;
// The ellipsoid table in TMapDatum order.
const TEllipsoid& Ellipsoid(TMapDatum datum);

// Degrees to whole degrees, minutes and the remaining seconds. For x < 0
// the degrees are floor(x) and minutes and seconds count upwards from there.
TDegMinSec RealToDegMinSec(long double x);
long double DegMinSecToReal(const TDegMinSec& d);
// "69°39'12\"": TwoDigits of degrees, minutes and the seconds rounded to the
// nearest integer, ties to even, without carry (59.5 -> 60).
std::string DegMinSecText(const TDegMinSec& d);
// ("N69°39'12\"", "E18°55'00\"") style texts (UTF-8 degree sign); seconds
// rounded to the nearest integer, ties to even, without carry (59.5 -> 60).
std::pair<std::string, std::string> Convert2DegMinSec(long double latitude, long double longitude);

// The latitude band letter: "C" .. "X", "Z" above 80 or at most -80.
char16_t UTMLetter(long double latitude);
// The zone for a position, with the Norway and Svalbard exceptions.
int UTMZone(long double latitude, long double longitude);

class TUTMLaLo {
public:
    explicit TUTMLaLo(TMapDatum datum = TMapDatum::WGS84);

    void RealLaLoToUTM(long double Latitude, long double Longitude, long double& UTMNorthing,
                       long double& UTMEasting, uint8_t& UTMZone, char16_t& UTMZoneLetter) const;
    void LaLoToUTM(const TDegMinSec& Latitude, const TDegMinSec& Longitude,
                   long double& UTMNorthing, long double& UTMEasting, uint8_t& UTMZone,
                   char16_t& UTMZoneLetter) const;
    void UTMtoRealLaLo(long double UTMNorthing, long double UTMEasting, uint8_t UTMZone,
                       char16_t UTMZoneLetter, long double& Latitude, long double& Longitude) const;
    void UTMtoLaLo(long double UTMNorthing, long double UTMEasting, uint8_t UTMZone,
                   char16_t UTMZoneLetter, TDegMinSec& Latitude, TDegMinSec& Longitude) const;

    TUTMPoint RealLaLo2UTM(const TRealLaLoPoint& p) const;
    TUTMPoint LaLo2UTM(const TLaLoPoint& p) const;
    TRealLaLoPoint UTM2RealLaLo(const TUTMPoint& p) const;
    TLaLoPoint UTM2LaLo(const TUTMPoint& p) const;

    TMapDatum RefEllipsoid() const { return FRefEllipsoid; }

private:
    TMapDatum FRefEllipsoid;
    long double FSemiMajorAxis, FeccSquared, FeccPrimeSquared, Fa, Fe1;
    long double M1, M2, M3, M4, mu1, mu2, mu3, mu4;
};

// The forward projection for a datum given by its index in the table
// (0..22); false for an unknown index.
bool LatLonToUTM(int datumIndex, long double latitude, long double longitude,
                 long double& northing, long double& easting, uint8_t& zone, char16_t& letter);

}  // namespace velmora
