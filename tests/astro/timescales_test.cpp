/*
 * Checks the astronomical time helpers, the twilight bands and the search for rise and set times
 * against fixed expected values. The tests share no state: instants come from EncodeDateTime and
 * angles are plain numbers. Most long double results are narrowed to double and compared within a
 * tolerance, while texts, colours and one Julian date must match exactly. The horizon test hands
 * 25 hourly elevations, midnight to midnight, to one function and reads two texts back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "astro/timescales.h"
#include "astro/twilight.h"

using namespace velmora;

TEST(TimeScales, DayNumberAndJulianDate) {
    struct Case { int y, mo, d, h, mi, s; long double dayNumber, jd; };
    // Day number 0 is 1999-12-31 00:00, so both columns differ by 2451543.5 in every row:
    // 2451545.0 - 1.5 gives it, and so does 2415079.5 + 36464 for the negative day of 1900.
    const Case cases[] = {
        {2000, 1, 1, 12, 0, 0, 1.5L, 2451545.0L},
        {1999, 12, 31, 0, 0, 0, 0.0L, 2451543.5L},
        {1900, 3, 1, 0, 0, 0, -36464.0L, 2415079.5L},
        {2026, 12, 14, 6, 0, 0, 9845.25L, 2461388.75L},
    };
    for (const Case& c : cases) {
        const TDateTime t = EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_NEAR(static_cast<double>(DayNumber(t)), static_cast<double>(c.dayNumber), 1e-9);
        EXPECT_NEAR(static_cast<double>(JulianDate(t)), static_cast<double>(c.jd), 1e-9);
    }
    // Milliseconds are dropped, not rounded.
    EXPECT_EQ(JulianDate(EncodeDateTime(2000, 1, 1, 12, 0, 0, 999)), 2451545.0L);
}

TEST(TimeScales, WrapAngle) {
    struct Case { long double x, m, expected; };
    // Both ends of the range are kept: 360 stays 360 and 0 stays 0, while -360 becomes 0. -725
    // needs three turns added, -725 + 1080 = 355.
    const Case cases[] = {
        {-30, 360, 330}, {725, 360, 5}, {360, 360, 360}, {0, 360, 0},
        {-360, 360, 0},  {-725, 360, 355}, {7, 2 * kPi, 7 - 2 * kPi},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(WrapAngle(c.x, c.m)), static_cast<double>(c.expected), 1e-12)
            << static_cast<double>(c.x);
}

TEST(TimeScales, SiderealTimeAtJ2000) {
    const long double rad = GreenwichSiderealTime(2451545.0L);
    EXPECT_NEAR(static_cast<double>(rad), 4.894961, 1e-6);
    EXPECT_NEAR(static_cast<double>(GreenwichSiderealTimeDeg(2451545.0L)), 280.46061837, 1e-6);
    // Always within one turn, also far from J2000.
    for (long double jd = 2415000; jd < 2488000; jd += 1234.567L) {
        const long double r = GreenwichSiderealTime(jd);
        EXPECT_GE(r, 0);
        EXPECT_LE(r, 2 * kPi);
    }
}

TEST(TimeScales, Formatting) {
    EXPECT_EQ(TwoDigits(0), "00");
    EXPECT_EQ(TwoDigits(9), "09");
    EXPECT_EQ(TwoDigits(10), "10");
    // 15 degrees make one hour. 359.99 degrees are 86397.6 seconds of time, and the fraction is
    // cut off, giving :57 and not :58.
    EXPECT_EQ(FormatHMS(359.99L), "23:59:57");
    EXPECT_EQ(FormatHMS(0), "00:00:00");
    EXPECT_EQ(FormatRA(97.5L), "RA 06h30'00\"");
    // Both results fit first + second - third + 180, wrapped to one turn: 10 + 0 - 200 + 180 = -10
    // becomes 350.
    EXPECT_NEAR(static_cast<double>(ApparentSolarTime(100, 10, 110)), 180.0, 1e-12);
    EXPECT_NEAR(static_cast<double>(ApparentSolarTime(10, 0, 200)), 350.0, 1e-12);
}

TEST(Twilight, NamesAndTints) {
    struct Case { long double e; const char* name; TAlphaColor tint; };
    // A limit belongs to the brighter band: -6 is still civil and -6.0001 is nautical. The tint
    // changes within the civil band, but the three darker names share one colour.
    const Case cases[] = {
        {0, "Day", 0xFF6495ED},
        {10, "Day", 0xFF6495ED},
        {-6, "Civil Twilight", 0xFF00185F},
        {-1.5L, "Civil Twilight", 0xFF003688},
        {-6.0001L, "Nautical Twilight", 0xFF001837},
        {-12, "Nautical Twilight", 0xFF001837},
        {-18, "Astronomical Twilight", 0xFF001837},
        {-18.0001L, "Night", 0xFF001837},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TwilightName(c.e), c.name) << static_cast<double>(c.e);
        EXPECT_EQ(TwilightTint(c.e), c.tint) << static_cast<double>(c.e);
    }
    // NaN compares false with every limit, so it needs an answer of its own.
    EXPECT_EQ(TwilightName(std::numeric_limits<long double>::quiet_NaN()), "NA");
}

TEST(Twilight, HorizonCrossings) {
    const TDateTime day = EncodeDateTime(2026, 6, 21);
    std::vector<TDateTime> t;
    for (int k = 0; k <= 24; ++k) t.push_back(day + k / 24.0);
    auto curve = [&](auto f) {
        std::vector<long double> el;
        for (int k = 0; k <= 24; ++k) el.push_back(f(k));
        return el;
    };
    // A sine-like day: -10 at midnight, +10 at noon.
    const auto normal = curve([](int k) { return -10.0L * std::cos(k * kPi / 12); });
    HorizonCrossings c = FindHorizonCrossings(t, normal, 0);
    EXPECT_EQ(c.Rise, "06:00 UT");
    EXPECT_EQ(c.Set, "18:00 UT");

    // Elevations cycle through 5, 6 and 7 and never reach the threshold. The message goes into Set
    // and Rise holds only a dash; a body that stays down gets the reverse.
    const auto alwaysUp = curve([](int k) { return 5.0L + k % 3; });
    c = FindHorizonCrossings(t, alwaysUp, -0.833L);
    EXPECT_EQ(c.Rise, "-");
    EXPECT_EQ(c.Set, "No set");

    const auto alwaysDown = curve([](int k) { return -5.0L - k % 3; });
    c = FindHorizonCrossings(t, alwaysDown, -0.833L);
    EXPECT_EQ(c.Rise, "No rise");
    EXPECT_EQ(c.Set, "-");

    // A curve lying exactly on the threshold has no crossing time to give,
    // and must not produce a made-up one.
    const auto flat = curve([](int) { return 0.0L; });
    c = FindHorizonCrossings(t, flat, 0);
    EXPECT_EQ(c.Rise, "No rise");
    EXPECT_EQ(c.Set, "-");
}
