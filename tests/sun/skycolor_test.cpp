/*
 * Tests the daylight sky colour from the inside out: the Perez coefficients and function, the sRGB
 * encoding, the step from xyY to a packed ARGB colour, and then DaylightSkyColor as a whole.
 * Expected values are recomputed in double from the formulas or follow from symmetry. The last
 * tests sweep extreme and non-finite input and compare results across threads.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "sun/skycolor.h"

using namespace velmora;

namespace {
constexpr double kPi = 3.14159265358979323846;
// The model computes in long double, while EXPECT_NEAR compares doubles.
double D(long double v) { return static_cast<double>(v); }
}  // namespace

TEST(SkyColor, CoefficientsForTurbidityThree) {
    // constexpr makes the compiler evaluate the model, so this stops building if InitSkyColorModel
    // can no longer run at compile time.
    constexpr SkyColorModel m = InitSkyColorModel();
    // Preetham's linear functions of T at T = 3.
    const double T = 3;
    EXPECT_NEAR(D(m.Y.A), 0.1787 * T - 1.4630, 1e-12);
    EXPECT_NEAR(D(m.Y.B), -0.3554 * T + 0.4275, 1e-12);
    EXPECT_NEAR(D(m.Y.C), -0.0227 * T + 5.3251, 1e-12);
    EXPECT_NEAR(D(m.Y.D), 0.1206 * T - 2.5771, 1e-12);
    EXPECT_NEAR(D(m.Y.E), -0.0670 * T + 0.3703, 1e-12);
    EXPECT_NEAR(D(m.x.A), -0.0193 * T - 0.2592, 1e-12);
    EXPECT_NEAR(D(m.y.D), -0.0441 * T - 1.6537, 1e-12);
}

TEST(SkyColor, PerezFunction) {
    const PerezCoefficients c{1, -1, 2, -0.5, 0.25};
    // theta 0, gamma 0: (1 + e^(-1/1.01)) (1 + 2 + 0.25)
    EXPECT_NEAR(D(Perez(c, 0, 0)), (1 + std::exp(-1 / 1.01)) * 3.25, 1e-12);
    // At the horizon the 0.01 keeps the value finite.
    const long double h = Perez(c, kPi / 2, kPi / 2);
    EXPECT_TRUE(std::isfinite(D(h)));
    // At gamma = pi / 2 the cos² term with E vanishes and D gives e^(-0.5 * pi / 2) = e^(-0.25
    // pi).
    EXPECT_NEAR(D(h), (1 + std::exp(-1 / (std::cos(kPi / 2) + 0.01))) * (1 + 2 * std::exp(-0.25 * kPi)), 1e-9);
}

TEST(SkyColor, SrgbTransfer) {
    // Below 0.0031308 the curve is a straight line: 12.92 * 0.002 = 0.02584. Above it the power
    // law applies.
    EXPECT_NEAR(D(SrgbEncode(0.002L)), 0.02584, 1e-9);
    EXPECT_NEAR(D(SrgbEncode(0.0031308L)), 12.92 * 0.0031308, 1e-12);
    EXPECT_NEAR(D(SrgbEncode(0.5L)), 1.055 * std::pow(0.5, 1 / 2.4) - 0.055, 1e-12);
    EXPECT_EQ(SrgbEncode(2.0L), 1.0L);
    EXPECT_EQ(SrgbEncode(-1.0L), 0.0L);
}

TEST(SkyColor, XyYToColorWhitePointAndShaping) {
    // D65 white at Y = 1 gives linear 1, 1, 1: white.
    EXPECT_EQ(XyYToColor(1.0L, 0.3127L, 0.3290L), 0xFFFFFFFFu);
    EXPECT_EQ(XyYToColor(0.0L, 0.3127L, 0.3290L), 0xFF000000u);
    // A mid grey shows the per-channel shaping: red^2, green^1.4, blue^1.
    const TAlphaColor c = XyYToColor(0.2L, 0.3127L, 0.3290L);
    // The encoded value is about 0.4845, so red comes to about 60, green to 92 and blue to 124: a
    // neutral grey turns bluish.
    const double enc = D(SrgbEncode(0.2L));
    EXPECT_NEAR((c >> 16) & 0xFF, std::round(255 * enc * enc), 1);
    EXPECT_NEAR((c >> 8) & 0xFF, std::round(255 * std::pow(enc, 1.4)), 1);
    EXPECT_NEAR(c & 0xFF, std::round(255 * enc), 1);
    // Degenerate chromaticity stays an opaque colour.
    EXPECT_EQ(XyYToColor(1.0L, 0.3L, 0.0L), 0xFF000000u);
    // NaN compares false with everything, so an ordinary range check can let it through to the
    // integer conversion. Here it must end as opaque black.
    EXPECT_EQ(XyYToColor(std::numeric_limits<long double>::quiet_NaN(), 0.3L, 0.3L), 0xFF000000u);
}

TEST(SkyColor, SunBelowLimitIsClampedAtMinusEleven) {
    for (double view : {0.0, 30.0, 90.0})
        for (double az : {0.0, 90.0, 180.0}) {
            EXPECT_EQ(DaylightSkyColor(-30, 0, view, az), DaylightSkyColor(-11, 0, view, az));
            EXPECT_EQ(DaylightSkyColor(-90, 0, view, az), DaylightSkyColor(-11, 0, view, az));
        }
}

TEST(SkyColor, AngleToTheSun) {
    // Looking straight at the Sun.
    for (double es : {5.0, 30.0, 60.0}) EXPECT_NEAR(D(DaylightSkyxyY(es, 135, es, 135).Gamma), 0.0, 1e-6);
    // 120 degrees of azimuth away with the Sun on the horizon: limited to 90 degrees.
    EXPECT_NEAR(D(DaylightSkyxyY(0, 100, 20, 220).Gamma), kPi / 2, 1e-12);
    // The same pair with the azimuths swapped: the limit must hold for -120 degrees as for 120.
    EXPECT_NEAR(D(DaylightSkyxyY(0, 220, 20, 100).Gamma), kPi / 2, 1e-12);
    // Only the difference of the azimuths counts.
    EXPECT_EQ(DaylightSkyColor(25, 10, 40, 70), DaylightSkyColor(25, 70, 40, 10));
    // Both azimuths are turned by 100 degrees, which leaves the difference at 60.
    EXPECT_EQ(DaylightSkyColor(25, 10, 40, 70), DaylightSkyColor(25, 110, 40, 170));
    // 60 degrees from a Sun at 30 degrees, same azimuth, view at the zenith.
    EXPECT_NEAR(D(DaylightSkyxyY(30, 0, 90, 0).Gamma), kPi / 3, 1e-9);
}

TEST(SkyColor, SunAndViewAtTheZenith) {
    const SkyxyY s = DaylightSkyxyY(90, 0, 90, 0);
    // The view direction is the zenith itself, so the brightness relative to the zenith is 1.
    EXPECT_NEAR(D(s.Y), 1.0, 1e-12);
    const double t = 0;  // Sun zenith angle
    // With t = 0 the terms in the Sun's zenith angle drop out, leaving 3 * 0.00394 + 0.25886 =
    // 0.27068.
    const double xz = 3 * 0.00394 + 0.25886 + 9 * 0 * t;
    const double yz = 3 * 0.00516 + 0.26688;
    EXPECT_NEAR(D(s.x), xz, 1e-12);
    EXPECT_NEAR(D(s.y), yz, 1e-12);
}

TEST(SkyColor, LowSunDimsTheZenith) {
    const TAlphaColor noon = DaylightSkyColor(60, 180, 90, 0);
    const TAlphaColor dusk = DaylightSkyColor(-5, 180, 90, 0);
    // A plain sum of the three channels, enough to compare brightness without weights.
    const auto sum = [](TAlphaColor c) { return ((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF); };
    EXPECT_GT(sum(noon), sum(dusk));
    // A clear day sky is blue: blue above red at the zenith.
    EXPECT_GT(noon & 0xFF, (noon >> 16) & 0xFF);
}

TEST(SkyColor, AlwaysOpaqueForAnyInput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    int n = 0;
    for (double es = -100; es <= 190; es += 7.5)
        for (double ev = -100; ev <= 190; ev += 7.5)
            for (double dA = -400; dA <= 400; dA += 45) {
                EXPECT_EQ(DaylightSkyColor(es, 0, ev, dA) >> 24, 0xFFu);
                ++n;
            }
    // The steps give 39 * 39 * 18 = 27378 combinations; this check fails if a changed loop bound
    // skips most of them.
    EXPECT_GT(n, 10000);
    // One argument at a time is made non-finite, so a failure points to the argument that is not
    // handled.
    for (double v : {nan, inf, -inf}) {
        EXPECT_EQ(DaylightSkyColor(v, 0, 45, 0) >> 24, 0xFFu);
        EXPECT_EQ(DaylightSkyColor(30, v, 45, 0) >> 24, 0xFFu);
        EXPECT_EQ(DaylightSkyColor(30, 0, v, 0) >> 24, 0xFFu);
    }
}

TEST(SkyColor, SameResultFromManyThreads) {
    std::vector<TAlphaColor> expected;
    // k / 121 is the row and k % 121 the column, both in steps of 3 degrees: elevation 0 to 90,
    // azimuth 0 to 360. The table is complete before the threads start and is just read by them,
    // so it needs no lock.
    for (int k = 0; k < 31 * 121; ++k) expected.push_back(DaylightSkyColor(20, 150, (k / 121) * 3, (k % 121) * 3));
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread counts in its own element, and t is captured by value because the loop
            // goes on changing it. The counts are checked after all threads have been joined.
            for (int k = 0; k < 31 * 121; ++k)
                if (DaylightSkyColor(20, 150, (k / 121) * 3, (k % 121) * 3) != expected[k]) ++mismatches[t];
        });
    for (auto& th : threads) th.join();
    for (int m : mismatches) EXPECT_EQ(m, 0);
}
