/*
 * Checks the conversion of coordinates between real degrees, degrees-minutes-seconds and UTM. The
 * DegMinSec tests cover splitting, joining and the rounding of the text form. The UTM tests fix
 * zone and band letters at their boundaries, compare the forward projection with reference values,
 * and then run it through the inverse on each ellipsoid. Conversions are made by a TUTMLaLo built
 * for one datum, while LatLonToUTM() takes the datum as a number and must give identical results.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sites/utmlalo.h"

using namespace velmora;

// The hemisphere letter carries the sign, so -0.5 still shows S or W although its degrees are 0.
// For 69.6533 the fraction gives 39.198 minutes, and 0.198 minutes is 11.88 seconds, shown as 12.
TEST(DegMinSec, Texts) {
    struct Case { long double lat, lon; const char* latText; const char* lonText; };
    const Case cases[] = {
        {69.6533L, 18.9167L, "N69\u00B039'12\"", "E18\u00B055'00\""},
        {-0.5L, -0.5L, "S00\u00B030'00\"", "W00\u00B030'00\""},
        {0.0L, 0.0L, "N00\u00B000'00\"", "E00\u00B000'00\""},
        {-78.15L, -147.47L, "S78\u00B009'00\"", "W147\u00B028'12\""},
        {10 + 59.7L / 3600, 10 + 0.3L / 3600, "N10\u00B000'60\"", "E10\u00B000'00\""},
    };
    for (const Case& c : cases) {
        const auto [la, lo] = Convert2DegMinSec(c.lat, c.lon);
        EXPECT_EQ(la, c.latText) << static_cast<double>(c.lat);
        EXPECT_EQ(lo, c.lonText) << static_cast<double>(c.lon);
    }
}

// Halves go to the even neighbour: 0.5 becomes 00, 1.5 and 2.5 both become 02, and 58.5 becomes
// 58. A result of 60 stays in the seconds and does not raise the minutes, so 59.5 is shown as
// 59'60".
TEST(DegMinSec, SecondsRoundToEvenWithoutCarry) {
    struct Case { long double seconds; const char* text; };
    const Case cases[] = {
        {59.5L, "10\u00B059'60\""}, {59.49L, "10\u00B059'59\""}, {0.5L, "10\u00B059'00\""},
        {1.5L, "10\u00B059'02\""},  {2.5L, "10\u00B059'02\""},  {58.5L, "10\u00B059'58\""},
    };
    for (const Case& c : cases) {
        TDegMinSec d;
        d.Degrees = 10;
        d.Minutes = 59;
        d.Seconds = c.seconds;
        EXPECT_EQ(DegMinSecText(d), c.text) << static_cast<double>(c.seconds);
    }
}

TEST(DegMinSec, SplitAndJoin) {
    const TDegMinSec d = RealToDegMinSec(69.6533L);
    EXPECT_EQ(d.Degrees, 69);
    EXPECT_EQ(d.Minutes, 39);
    EXPECT_NEAR(static_cast<double>(d.Seconds), 11.88, 1e-9);
    // The value -0.5 is the hard one: its degrees are 0 and its seconds must not be negative, so
    // the sign has to survive the split in some other way. 179.9999 comes close to the minute
    // limit with 59.994 minutes.
    for (long double x : {0.0L, 0.5L, 69.6533L, 179.9999L, -0.5L, -69.6533L}) {
        const TDegMinSec s = RealToDegMinSec(x);
        EXPECT_LT(s.Minutes, 60);
        EXPECT_GE(s.Seconds, 0);
        EXPECT_NEAR(static_cast<double>(DegMinSecToReal(s)), static_cast<double>(x), 1e-12);
    }
}

// Regular zones are 6 degrees wide and counted from 180 W, so 10 E gives 190 / 6 = 31.67 and thus
// zone 32. Bands V and X override this: at latitude 78, 8.99 E is moved from 32 to 31, and 21 E
// from 34 to 35. Bands exclude their lower edge and include the upper one, so 0 is M and 0.001 is
// N. The letter Z stands for latitudes outside the bands, as at 81 and at -80 itself.
TEST(UTM, BandsAndZones) {
    struct Case { long double lat, lon; int zone; char16_t letter; };
    const Case cases[] = {
        {0.0L, 10.0L, 32, u'M'},
        {0.001L, 10.0L, 32, u'N'},
        {60.0L, 10.0L, 32, u'V'},   // Norway: zone 32 reaches west to 3 E
        {60.0L, 5.9L, 31, u'V'},    // below 6 E the exception is not applied
        {60.0L, 6.0L, 32, u'V'},
        {60.0L, 12.0L, 32, u'V'},
        {60.0L, 12.01L, 33, u'V'},
        {64.0L, 7.0L, 32, u'V'},
        {64.01L, 7.0L, 32, u'W'},   // outside the band: regular zone 32
        {56.0L, 4.0L, 31, u'U'},
        {78.0L, 15.0L, 33, u'X'},   // Svalbard
        {78.0L, 8.99L, 31, u'X'},
        {78.0L, 9.0L, 33, u'X'},
        {78.0L, 20.99L, 33, u'X'},
        {78.0L, 21.0L, 35, u'X'},
        {78.0L, 33.0L, 37, u'X'},
        {72.0L, 15.0L, 33, u'W'},   // band boundary is inclusive above
        {72.01L, 10.0L, 33, u'X'},
        {80.0L, 15.0L, 33, u'X'},
        {81.0L, 15.0L, 33, u'Z'},
        {-80.0L, 0.0L, 31, u'Z'},
        {-79.99L, 0.0L, 31, u'C'},
        {-33.9L, 18.4L, 34, u'H'},
        {40.0L, -75.0L, 18, u'S'},
    };
    const TUTMLaLo utm(TMapDatum::WGS84);
    for (const Case& c : cases) {
        const TUTMPoint p = utm.RealLaLo2UTM({c.lat, c.lon});
        EXPECT_EQ(p.Zone, c.zone) << static_cast<double>(c.lat) << " " << static_cast<double>(c.lon);
        EXPECT_EQ(p.ZoneLetter, c.letter) << static_cast<double>(c.lat) << " " << static_cast<double>(c.lon);
    }
}

TEST(UTM, ForwardMatchesAnIndependentReference) {
    // References from the Krüger series (to mm) on the same ellipsoid.
    struct Case { long double lat, lon; double easting, northing; };
    // An easting of exactly 500000 marks a point on the central meridian of its zone, which is
    // zone * 6 - 183: 9 for zone 32 and -75 for zone 18. South of the equator the northing
    // includes the false northing of 10,000,000 m.
    const Case cases[] = {
        {45.0L, 9.0L, 500000.000, 4982950.041},
        {60.0L, 10.0L, 555776.269, 6651832.367},
        {78.0L, 15.0L, 500000.000, 8658369.276},
        {78.0L, 20.9L, 636716.852, 8665261.240},
        {-33.9L, 18.4L, 259583.218, 6245888.356},
        {69.6533L, 18.9167L, 419171.765, 7728588.448},
        {40.0L, -75.0L, 500000.000, 4427756.877},
    };
    const TUTMLaLo utm(TMapDatum::WGS84);
    for (const Case& c : cases) {
        long double n = 0, e = 0;
        uint8_t zone = 0;
        char16_t letter = 0;
        // The northing comes before the easting in the output parameters. Both are long double, so
        // a swap would compile without complaint.
        utm.RealLaLoToUTM(c.lat, c.lon, n, e, zone, letter);
        EXPECT_NEAR(static_cast<double>(e), c.easting, 0.05) << static_cast<double>(c.lat);
        EXPECT_NEAR(static_cast<double>(n), c.northing, 0.05) << static_cast<double>(c.lat);
        long double n2 = 0, e2 = 0;
        uint8_t zone2 = 0;
        char16_t letter2 = 0;
        // The free function has to match the class bit for bit, hence the exact comparisons of
        // northing and easting below.
        ASSERT_TRUE(LatLonToUTM(static_cast<int>(TMapDatum::WGS84), c.lat, c.lon, n2, e2, zone2, letter2));
        EXPECT_EQ(n2, n);
        EXPECT_EQ(e2, e);
        EXPECT_EQ(zone2, zone);
        EXPECT_EQ(letter2, letter);
    }
    long double n = 0, e = 0;
    uint8_t zone = 0;
    char16_t letter = 0;
    // WGS84 is 22, the highest datum number accepted here; 23 and -1 lie just outside the range
    // and must return false.
    EXPECT_FALSE(LatLonToUTM(23, 0, 0, n, e, zone, letter));
    EXPECT_FALSE(LatLonToUTM(-1, 0, 0, n, e, zone, letter));
}

// Latitude 0 gets the southern letter M but a northing of 0, not 10,000,000. The inverse must
// therefore read M with 0 as the equator.
TEST(UTM, EquatorHasNoFalseNorthing) {
    const TUTMLaLo utm(TMapDatum::WGS84);
    const TUTMPoint p = utm.RealLaLo2UTM({0.0L, 10.0L});
    EXPECT_EQ(p.ZoneLetter, u'M');
    EXPECT_EQ(p.Northing, 0.0L);
    const TRealLaLoPoint back = utm.UTM2RealLaLo(p);
    EXPECT_NEAR(static_cast<double>(back.Latitude), 0.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(back.Longitude), 10.0, 1e-9);
}

// The tolerance of 2e-6 degrees is about 0.2 m of latitude. The points at 85 and -85 lie beyond
// the latitudes where the band test already expects Z, so the inverse has to work there too.
TEST(UTM, RoundTripOnEveryEllipsoid) {
    const long double points[][2] = {{69.6533L, 18.9167L}, {-33.9L, 18.4L}, {-5.0L, -40.0L},
                                     {78.0L, 20.9L},       {60.0L, 10.0L},  {85.0L, 15.0L},
                                     {-85.0L, 100.0L},     {-72.0547L, 2.562L}};
    for (int d = 0; d < kEllipsoidCount; ++d) {
        const TUTMLaLo utm(static_cast<TMapDatum>(d));
        for (const auto& pt : points) {
            const TUTMPoint u = utm.RealLaLo2UTM({pt[0], pt[1]});
            const TRealLaLoPoint r = utm.UTM2RealLaLo(u);
            // The series are accurate to a few centimetres within a zone.
            EXPECT_NEAR(static_cast<double>(r.Latitude), static_cast<double>(pt[0]), 2e-6)
                << Ellipsoid(static_cast<TMapDatum>(d)).Name << " " << static_cast<double>(pt[0]);
            EXPECT_NEAR(static_cast<double>(r.Longitude), static_cast<double>(pt[1]), 2e-6)
                << Ellipsoid(static_cast<TMapDatum>(d)).Name << " " << static_cast<double>(pt[1]);
            // The degrees-minutes-seconds forms agree with the real forms.
            const TLaLoPoint dms = utm.UTM2LaLo(u);
            EXPECT_NEAR(static_cast<double>(DegMinSecToReal(dms.Latitude)), static_cast<double>(r.Latitude), 1e-12);
            EXPECT_NEAR(static_cast<double>(DegMinSecToReal(dms.Longitude)), static_cast<double>(r.Longitude), 1e-12);
            // Feeding the split angles back in must reach the same point to within a micrometre,
            // so the split may not round the seconds.
            const TUTMPoint u2 = utm.LaLo2UTM({RealToDegMinSec(pt[0]), RealToDegMinSec(pt[1])});
            EXPECT_NEAR(static_cast<double>(u2.Easting), static_cast<double>(u.Easting), 1e-6);
            EXPECT_NEAR(static_cast<double>(u2.Northing), static_cast<double>(u.Northing), 1e-6);
            EXPECT_EQ(u2.Zone, u.Zone);
        }
    }
}

// Ties the enumerators to their table rows, so inserting a datum in one place alone shows up here.
// The names are compared character by character, including the trailing blank after "(Nambia)".
TEST(UTM, EllipsoidTable) {
    EXPECT_STREQ(Ellipsoid(TMapDatum::Airy).Name, "Airy");
    EXPECT_STREQ(Ellipsoid(TMapDatum::Bessel1841Nambia).Name, "Bessel 1841 (Nambia) ");
    EXPECT_STREQ(Ellipsoid(TMapDatum::Fischer1960Mercury).Name, "Fischer 1960(Mercury)");
    EXPECT_STREQ(Ellipsoid(TMapDatum::WGS84).Name, "WGS 84");
    EXPECT_EQ(Ellipsoid(TMapDatum::International).a, 6378388.0L);
    EXPECT_EQ(Ellipsoid(TMapDatum::Krassovsky).b, 6356863.0L);
    // LatLonToUTM() takes this number as a plain int, so renumbering the enumerators would change
    // which ellipsoid its callers get.
    EXPECT_EQ(static_cast<int>(TMapDatum::WGS84), 22);
}
