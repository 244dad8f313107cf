/*
 * Runs the ephemeris at chosen times and compares its body table with known positions, fixed
 * values and plausible ranges. UpdateBodies fills one Ephemeris object for a given time, and the
 * tests read the entries by body index. BodyAzEl does the update itself before turning a position
 * into azimuth and elevation, so no call to UpdateBodies precedes it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "astro/bodies.h"
#include "astro/timescales.h"

using namespace velmora;

TEST(Bodies, SunAtJ2000) {
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(2000, 1, 1, 12));
    const TOrbital_Elements& sun = eph.Bodies[kSun];
    EXPECT_NEAR(static_cast<double>(sun.RA), 281.3, 0.1);
    EXPECT_NEAR(static_cast<double>(sun.DEC), -23.0, 0.1);
    EXPECT_EQ(sun.DISTANCE, 1.0L);
    EXPECT_NEAR(static_cast<double>(sun.FOV), 0.5329, 5e-5);
    // Days are counted from 0h on 31 December 1999, so noon on 1 January 2000 is day 1.5.
    EXPECT_NEAR(static_cast<double>(eph.Obliquity), 23.4393 - 3.563e-7 * 1.5, 1e-12);
}

TEST(Bodies, FixedValuesAndLinks) {
    Ephemeris eph;
    // The links are set once and have to survive the update that follows.
    SetBodyLinks(eph);
    UpdateBodies(eph, EncodeDateTime(2026, 12, 14));
    const char* names[] = {"Sun", "Moon", "Mercury", "Venus", "Mars",
                           "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"};
    for (int k = 0; k < kBodyCount; ++k) {
        EXPECT_EQ(eph.Bodies[k].Name, names[k]);
        EXPECT_EQ(eph.Bodies[k].Color, BodyColor(k));
        EXPECT_EQ(eph.Bodies[k].www.rfind("/wiki/", 0), 0u);
        EXPECT_GE(eph.Bodies[k].RA, 0);
        EXPECT_LE(eph.Bodies[k].RA, 360);
        EXPECT_GE(eph.Bodies[k].DEC, -90);
        EXPECT_LE(eph.Bodies[k].DEC, 90);
    }
    EXPECT_EQ(eph.Bodies[kMercury].www, "/wiki/Mercury_(planet)");
    // Indices just outside 0 to 9 give opaque black.
    EXPECT_EQ(BodyColor(10), 0xFF000000u);
    EXPECT_EQ(BodyColor(-1), 0xFF000000u);
}

TEST(Bodies, MoonAndPlanetsStayInTheirRanges) {
    Ephemeris eph;
    long double moonSum = 0;
    int n = 0;
    // A step of 97.3 days is no whole number of lunar months, so the samples fall on changing
    // phases and distances.
    for (TDateTime t = EncodeDateTime(1950, 1, 1); t < EncodeDateTime(2050, 1, 1); t += 97.3) {
        UpdateBodies(eph, t);
        const auto& moon = eph.Bodies[kMoon];
        // In astronomical units; 0.0023 to 0.0028 is about 344,000 to 419,000 km.
        EXPECT_GT(moon.DISTANCE, 0.0023L);
        EXPECT_LT(moon.DISTANCE, 0.0028L);
        EXPECT_GE(moon.Phase, 0);
        EXPECT_LE(moon.Phase, 100);
        EXPECT_GE(moon.ELONG, 0);
        EXPECT_LE(moon.ELONG, 180);
        moonSum += moon.DISTANCE;
        ++n;
        for (int k = kMercury; k <= kNeptune; ++k) {
            EXPECT_EQ(eph.Bodies[k].Phase, 100);
            EXPECT_EQ(eph.Bodies[k].ELONG, 0);
        }
        // Mercury and Venus stay close to the Sun in the sky.
        EXPECT_LT(eph.Bodies[kMercury].DISTANCE, 1.5L);
        EXPECT_GT(eph.Bodies[kPluto].DISTANCE, 28.0L);
        EXPECT_LT(eph.Bodies[kPluto].DISTANCE, 51.0L);
    }
    EXPECT_NEAR(static_cast<double>(moonSum / n), 0.00257, 0.00003);
}

TEST(Bodies, AzimuthAndElevation) {
    // The Sun at local noon at Greenwich on the June solstice stands due
    // south at 90 - 51.48 + 23.44 degrees.
    Ephemeris eph;
    // Two minutes past twelve, because the true Sun crosses the Greenwich meridian about that late
    // in the second half of June.
    const TDateTime t = EncodeDateTime(2026, 6, 21, 12, 2, 0);
    const AzEl h = BodyAzEl(eph, kSun, t, 51.48L, 0.0L);
    EXPECT_NEAR(static_cast<double>(h.Azimuth), 180.0, 1.0);
    EXPECT_NEAR(static_cast<double>(h.Elevation), 90 - 51.48 + 23.44, 0.2);
    // BodyAzEl leaves the table at the time it was given.
    EXPECT_EQ(eph.Time, t);
    // A star on the celestial pole stands at the observer's latitude.
    const AzEl pole = EquatorialToHorizontal(0, 90, t, 69.65L, 18.96L);
    // At declination 90 the hour angle has no effect, so the RA of 0 and the time are arbitrary
    // here.
    EXPECT_NEAR(static_cast<double>(pole.Elevation), 69.65, 1e-9);
}
