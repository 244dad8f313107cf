#include <gtest/gtest.h>

#include <cmath>

#include "astro/bodies.h"
#include "astro/moon.h"
#include "astro/timescales.h"

using namespace velmora;

namespace {
double D(long double v) { return static_cast<double>(v); }

// Angular separation of two RA/DEC positions, degrees.
double Separation(double ra1, double de1, double ra2, double de2) {
    const double r = 3.14159265358979323846 / 180.0;
    const double c = std::sin(de1 * r) * std::sin(de2 * r) + std::cos(de1 * r) * std::cos(de2 * r) * std::cos((ra1 - ra2) * r);
    return std::acos(std::fmin(1.0, std::fmax(-1.0, c))) / r;
}

// Heliocentric distance of a body from its geocentric RA, DEC and DISTANCE
// and the Sun's ecliptic x, y of the same update.
double HeliocentricDistance(const Ephemeris& eph, int k) {
    const auto& b = eph.Bodies[k];
    const long double ra = b.RA * kDeg, de = b.DEC * kDeg, eps = eph.Obliquity * kDeg;
    const long double xe = b.DISTANCE * std::cos(de) * std::cos(ra);
    const long double ye = b.DISTANCE * std::cos(de) * std::sin(ra);
    const long double ze = b.DISTANCE * std::sin(de);
    const long double x = xe - eph.xs;
    const long double y = ye * std::cos(eps) + ze * std::sin(eps) - eph.ys;
    const long double z = -ye * std::sin(eps) + ze * std::cos(eps);
    return D(std::sqrt(x * x + y * y + z * z));
}
}  // namespace

TEST(MoonPhase, ReferenceNewMoon) {
    const MoonPhaseInfo p = MoonPhase(EncodeDateTime(2000, 1, 6, 18, 14, 0));
    EXPECT_STREQ(p.MoonPhaseName, "New");
    EXPECT_EQ(p.MoonWaxing, 1);
    EXPECT_NEAR(D(p.Age), 0.0, 1e-6);
}

TEST(MoonPhase, NamesAtTheWindowBorders) {
    const long double L = 29.5305888531L;
    const struct {
        long double age;
        const char* name;
    } cases[] = {
        {0, "New"},
        {1, "New"},
        {1.0001L, "Waxing Crescent"},
        {L / 4 - 1.0001L, "Waxing Crescent"},
        {L / 4 - 1, "First Quarter"},
        {L / 4 + 1, "First Quarter"},
        {L / 4 + 1.0001L, "Waxing Gibbous"},
        {L / 2 - 1, "Full"},
        {L / 2 + 1, "Full"},
        {L / 2 + 1.0001L, "Waning Gibbous"},
        {3 * L / 4 - 1, "Third Quarter"},
        {3 * L / 4 + 1, "Third Quarter"},
        {3 * L / 4 + 1.0001L, "Waning Crescent"},
        {L - 1.0001L, "Waning Crescent"},
        {L - 1, "New"},
        {L - 1e-9L, "New"},
    };
    for (const auto& c : cases) EXPECT_STREQ(MoonPhaseNameForAge(c.age, L), c.name) << D(c.age);
}

TEST(MoonPhase, WaxingUntilHalfAMonthAndAcrossYears) {
    const TDateTime ref = EncodeDateTime(2000, 1, 6, 18, 14, 0);
    // 7.4 days after: first quarter, waxing; 22 days: waning.
    MoonPhaseInfo p = MoonPhase(ref + 7.4);
    EXPECT_STREQ(p.MoonPhaseName, "First Quarter");
    EXPECT_EQ(p.MoonWaxing, 1);
    p = MoonPhase(ref + 22.0);
    EXPECT_STREQ(p.MoonPhaseName, "Third Quarter");
    EXPECT_EQ(p.MoonWaxing, 2);
    // Before the reference the remainder is brought into 0..L.
    p = MoonPhase(ref - 3.0);
    EXPECT_NEAR(D(p.Age), D(p.SynodicMonth) - 3.0, 1e-6);
    EXPECT_EQ(p.MoonWaxing, 2);
    EXPECT_STREQ(p.MoonPhaseName, "Waning Crescent");
    // A full moon a hundred lunations later (2008-02-21 03:30 UT was full).
    p = MoonPhase(EncodeDateTime(2008, 2, 21, 3, 30, 0));
    EXPECT_STREQ(p.MoonPhaseName, "Full");
}

TEST(Moon, PositionDistanceAndPhaseAgainstAPublishedExample) {
    // 1992-04-12 0h: RA 134.688, DEC 13.768, distance 368409.7 km, lit
    // fraction 0.679 (a high-precision lunar theory). The mean-element
    // method is good to a few tenths of a degree.
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(1992, 4, 12));
    const auto& moon = eph.Bodies[kMoon];
    EXPECT_LT(Separation(D(moon.RA), D(moon.DEC), 134.688470, 13.768368), 0.3);
    EXPECT_NEAR(D(moon.DISTANCE) * 149597870.7, 368409.7, 3000.0);
    EXPECT_NEAR(D(moon.Phase), 67.86, 1.5);
    EXPECT_NEAR(D(moon.FOV), 2 * std::atan(3474.2 / 2 / (D(moon.DISTANCE) * 149597870.7)) * 180 / 3.14159265358979, 1e-9);
}

TEST(Moon, DarkAtNewMoonAndLitAtFullMoon) {
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(2000, 1, 6, 18, 14, 0));
    EXPECT_LT(eph.Bodies[kMoon].Phase, 1.0L);
    EXPECT_LT(eph.Bodies[kMoon].ELONG, 8.0L);
    UpdateBodies(eph, EncodeDateTime(2000, 1, 21, 4, 40, 0));  // full moon and total eclipse
    EXPECT_GT(eph.Bodies[kMoon].Phase, 99.5L);
    EXPECT_GT(eph.Bodies[kMoon].ELONG, 178.0L);
}

TEST(Planets, MeanAnomaliesAtDayZero) {
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(1999, 12, 31));
    EXPECT_NEAR(D(eph.Bodies[kJupiter].M), 19.895, 1e-12);
    EXPECT_NEAR(D(eph.Bodies[kSaturn].M), 316.967, 1e-12);
    EXPECT_NEAR(D(eph.Bodies[kMoon].M), 115.3654, 1e-12);
}

TEST(Planets, VenusAgainstAPublishedExample) {
    // 1992-12-20 0h: apparent RA 316.17291, DEC -18.88801 (full planetary theory).
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(1992, 12, 20));
    const auto& v = eph.Bodies[kVenus];
    EXPECT_LT(Separation(D(v.RA), D(v.DEC), 316.17291, -18.88801), 0.1);
}

TEST(Planets, PhaseAndElongationAreFixed) {
    Ephemeris eph;
    for (TDateTime t = EncodeDateTime(1960, 3, 1); t < EncodeDateTime(2040, 1, 1); t += 811.7) {
        UpdateBodies(eph, t);
        for (int k = kMercury; k <= kNeptune; ++k) {
            EXPECT_EQ(eph.Bodies[k].Phase, 100.0L);
            EXPECT_EQ(eph.Bodies[k].ELONG, 0.0L);
        }
        EXPECT_EQ(eph.Bodies[kPluto].Phase, 0.0L);
        EXPECT_EQ(eph.Bodies[kPluto].ELONG, 0.0L);
        EXPECT_EQ(eph.Bodies[kPluto].a, 0.0L);
    }
}

TEST(Planets, PlutoDistanceRangeOverTwoCenturies) {
    Ephemeris eph;
    double lo = 1e9, hi = 0;
    for (TDateTime t = EncodeDateTime(1900, 3, 1); t < EncodeDateTime(2100, 2, 1); t += 30.0) {
        UpdateBodies(eph, t);
        const double r = HeliocentricDistance(eph, kPluto);
        lo = std::fmin(lo, r);
        hi = std::fmax(hi, r);
        const double geo = D(eph.Bodies[kPluto].DISTANCE);
        EXPECT_NEAR(geo, r, 1.02);
    }
    EXPECT_GE(lo, 29.73 - 0.01);
    EXPECT_LE(hi, 48.94 + 0.01);
    // Perihelion (1989) and the far side both fall inside the period.
    EXPECT_LT(lo, 29.9);
    EXPECT_GT(hi, 48.5);
}

TEST(Planets, HeliocentricDistancesStayNearTheSemiMajorAxes) {
    const double a[] = {0.387098, 0.72333, 1.523688, 5.20256, 9.55475, 19.18171, 30.05826};
    const double e[] = {0.2056, 0.0068, 0.0934, 0.0485, 0.0555, 0.0473, 0.0086};
    Ephemeris eph;
    for (TDateTime t = EncodeDateTime(1950, 1, 1); t < EncodeDateTime(2050, 1, 1); t += 173.3) {
        UpdateBodies(eph, t);
        for (int k = kMercury; k <= kNeptune; ++k) {
            const double r = HeliocentricDistance(eph, k);
            EXPECT_GE(r, a[k - kMercury] * (1 - e[k - kMercury]) - 0.01) << eph.Bodies[k].Name;
            EXPECT_LE(r, a[k - kMercury] * (1 + e[k - kMercury]) + 0.01) << eph.Bodies[k].Name;
        }
    }
}

TEST(Planets, OuterPlanetsAgainstAFullTheory) {
    // Geocentric RA/DEC of the equinox of date on 10 March of the year, from
    // the VSOP87 theory. On these dates the mutual Jupiter-Saturn terms are
    // large (Saturn -0.47 deg in 1956, Jupiter -0.22 deg in 2047): leaving
    // them out or evaluating them wrongly misses by more than the limit.
    const struct {
        int year;
        int body;
        double ra, dec;
    } cases[] = {
        {1956, kJupiter, 146.4231, 14.7323}, {1956, kSaturn, 241.1847, -18.6325},
        {1956, kUranus, 120.7608, 21.0372},  {1971, kJupiter, 244.4704, -20.3876},
        {1971, kSaturn, 46.1816, 15.2406},   {1987, kSaturn, 260.0926, -21.5757},
        {2047, kJupiter, 20.6190, 7.5254},   {2047, kUranus, 155.9039, 10.8975},
    };
    Ephemeris eph;
    for (const auto& c : cases) {
        UpdateBodies(eph, EncodeDateTime(c.year, 3, 10));
        const auto& b = eph.Bodies[c.body];
        EXPECT_LT(Separation(D(b.RA), D(b.DEC), c.ra, c.dec), 0.06) << c.year << " " << b.Name;
    }
}
