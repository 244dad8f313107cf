#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "ovals/geomagnetic.h"
#include "ovals/paxton.h"

using namespace velmora;

namespace {

TEST(ZhangPaxton, Normalisation) {
    const struct {
        double kp, value;
    } cases[] = {{0, 1.65}, {3, 4.338}, {9, 18.105}, {9.5, 20.25}, {-0.5, 1.65}};
    for (const auto& c : cases) EXPECT_NEAR(MaxEnergyFlux(c.kp), c.value, 1e-9) << "Kp " << c.kp;
    // Both branches meet roughly at Kp 7.
    EXPECT_NEAR(MaxEnergyFlux(7.0), MaxEnergyFlux(7.0001), 0.2);
}

TEST(ZhangPaxton, BinChoice) {
    const struct {
        double kp;
        int lower;
    } cases[] = {{0, 0},    {0.5, 0},  {2.24, 0}, {2.25, 1}, {3.74, 1}, {3.75, 2}, {5.24, 2},
                 {5.25, 3}, {6.99, 3}, {7.0, 4},  {9.0, 4},  {12, 4},   {-1, 0}};
    for (const auto& c : cases) EXPECT_EQ(ZhangPaxtonLowerBin(c.kp), c.lower) << "Kp " << c.kp;
}

TEST(ZhangPaxton, IntensityColor) {
    const struct {
        int intensity;
        double mlt;
        std::uint32_t argb;
    } cases[] = {
        {255, 0, 0xFF00FF00u},   // magnetic midnight: pure green
        {255, 24, 0xFF00FF00u},
        {128, 12, 0x807F8000u},  // noon: c = 127.5 rounds to even 128
        {10, 6, 0x0A40BF00u},    // m = 18: c = 191.25 -> 191
        {0, 18, 0x0040BF00u},
        {300, 3, 0xFF20DF00u},   // m = 21: c = 223.125 -> 223; intensity limited
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntensityColor(c.intensity, c.mlt), c.argb) << c.intensity << " " << c.mlt;
}

// The modified Epstein function of one bin, evaluated here from the table.
double BinEpstein(int bin, double lat, double mlt) {
    const auto& t = ZhangPaxtonCoefficients()[std::size_t(bin)];
    const double x = 90 - std::fabs(lat);
    double p[4];
    for (int q = 0; q < 4; ++q) {
        p[q] = t[0][std::size_t(q)];
        for (int k = 1; k <= 6; ++k) {
            const double th = k * mlt * M_PI / 12;
            p[q] += t[std::size_t(k)][std::size_t(q)] * std::cos(th) + t[std::size_t(k + 6)][std::size_t(q)] * std::sin(th);
        }
    }
    return p[0] * std::exp((x - p[1]) / p[2]) / std::pow(1 + std::exp((x - p[1]) / p[3]), 2);
}

// At a bin's representative Kp the interpolation reduces to that bin alone.
TEST(ZhangPaxton, FluxAtRepresentativeKpIsTheBinsEpstein) {
    const double mlt = 22.5, lat = 67.0;
    for (int bin : {1, 2, 3, 4}) {
        const double kp = ZhangPaxtonBinKp()[std::size_t(bin)];
        ASSERT_EQ(ZhangPaxtonLowerBin(kp), bin);
        const double e = BinEpstein(bin, lat, mlt);
        EXPECT_NEAR(EnergyFlux(lat, mlt, kp), std::max(e, 0.0), 1e-9 * std::max(1.0, e)) << "bin " << bin;
        EXPECT_EQ(EnergyFlux(-lat, mlt, kp), EnergyFlux(lat, mlt, kp));
    }
}

// Between bins the flux is weighted by the hemispheric power; below Kp 0.75
// the first pair is extrapolated; above Kp 5 the other power branch holds.
TEST(ZhangPaxton, FluxInterpolatesByHemisphericPower) {
    const auto hpLow = [](double v) { return -33.99 + 38.66 * std::exp(0.1967 * v); };
    const auto hpHigh = [](double v) { return 20.47 + 4.592 * std::exp(0.4731 * v); };
    const struct {
        double kp;
        int lo;
        bool high;
    } cases[] = {{0.0, 0, false}, {1.2, 0, false}, {3.0, 1, false}, {4.9, 2, false}, {5.1, 2, true}, {8.0, 4, true}};
    for (const auto& c : cases) {
        const auto hp = [&](double v) { return c.high ? hpHigh(v) : hpLow(v); };
        const double kLo = ZhangPaxtonBinKp()[std::size_t(c.lo)], kHi = ZhangPaxtonBinKp()[std::size_t(c.lo + 1)];
        for (double mlt : {0.5, 6.0, 13.0, 21.0})
            for (double lat : {62.0, 66.5, 71.0, 76.0}) {
                const double wLo = (hp(kHi) - hp(c.kp)) / (hp(kHi) - hp(kLo));
                const double f = wLo * BinEpstein(c.lo, lat, mlt) + (1 - wLo) * BinEpstein(c.lo + 1, lat, mlt);
                EXPECT_NEAR(EnergyFlux(lat, mlt, c.kp), std::max(f, 0.0), 1e-9) << "Kp " << c.kp;
            }
    }
    // Kp 0 lies below the first representative Kp: the weight of the upper
    // bin is negative.
    EXPECT_LT(hpLow(0.0), hpLow(0.75));
}

// The normalisation is close to the largest flux of the model.
TEST(ZhangPaxton, NormalisationFollowsTheLargestFlux) {
    for (double kp : {0.0, 1.0, 3.0, 3.8, 5.3, 7.0, 9.0}) {
        double best = 0;
        for (int m = 0; m < 240; ++m)
            for (int l = 0; l <= 600; ++l) best = std::max(best, EnergyFlux(30 + l * 0.1, m * 0.1, kp));
        const double ratio = best / MaxEnergyFlux(kp);
        EXPECT_GT(ratio, 0.75) << "Kp " << kp;
        EXPECT_LT(ratio, 1.02) << "Kp " << kp;
    }
}

// Pixels outside L - 2 < magnetic latitude < 85 stay transparent; the
// magnetic latitude is recomputed here through the geomagnetic frame's own
// conversion of the map's fixed dipole.
TEST(ZhangPaxton, LatitudeWindow) {
    const Matrix3 north = PoleRotation(9.9L, -72.2L), south = PoleRotation(9.9L, 107.8L);
    for (double kp : {0.0, 3.0, 9.0}) {
        const PaxtonInputs in{kp, 123.0, 250.0, -23.0};
        const auto map = FillPaxtonMap(in);
        const double lower = PaxtonLowerLatitude(kp) - 2;
        int inside = 0, lit = 0;
        for (int row = 0; row < kPaxtonHeight; ++row)
            for (int col = 0; col < kPaxtonWidth; ++col) {
                const bool s = row >= 90;
                const int j = s ? 179 - row : row;
                const long double mlat =
                    GeographicToDipole(s ? south : north, 90 - j, col - 180).Latitude;
                const std::uint32_t px = map[std::size_t(row) * kPaxtonWidth + std::size_t(col)];
                if (mlat >= 85 + 1e-9 || mlat <= lower - 1e-9) {
                    ASSERT_EQ(px, 0u) << "Kp " << kp << " row " << row << " col " << col << " mlat " << double(mlat);
                } else if (mlat > lower + 1e-9 && mlat < 85 - 1e-9) {
                    ++inside;
                    if (px >> 24) ++lit;
                }
            }
        EXPECT_GT(inside, 2000) << "Kp " << kp;
        EXPECT_GT(lit, inside / 4) << "Kp " << kp;
    }
}

TEST(ZhangPaxton, WholeMapMatchesPixelByPixel) {
    const PaxtonInputs in{4.4, 300.0, 10.0, 12.0};
    const auto map = FillPaxtonMap(in);
    const PaxtonSetup s = PreparePaxton(in);
    for (int row = 0; row < kPaxtonHeight; ++row)
        for (int col = 0; col < kPaxtonWidth; ++col)
            ASSERT_EQ(map[std::size_t(row) * kPaxtonWidth + std::size_t(col)], PaxtonPixel(s, col, row));
    // One pixel by hand: flux, scaling and colour.
    const PaxtonPixelFrame f = PaxtonPixelMagnetic(s, 200, 20);
    ASSERT_GT(f.MagLatitude, PaxtonLowerLatitude(4.4) - 2);
    ASSERT_LT(f.MagLatitude, 85);
    const int level = int(std::min(std::nearbyint(EnergyFlux(f.MagLatitude, f.Mlt, 4.4) / MaxEnergyFlux(4.4) * 255), 255.0));
    EXPECT_EQ(PaxtonPixel(s, 200, 20), IntensityColor(level, f.Mlt));
}

TEST(ZhangPaxton, MltFollowsTheSun) {
    // The pixel under the Sun's dipole meridian is at magnetic noon, the one
    // opposite at midnight.
    const PaxtonInputs in{3, 0, 0, 0};  // Sun over longitude 0
    const PaxtonSetup s = PreparePaxton(in);
    const auto hoursFrom = [](double mlt, double h) {
        const double d = std::fabs(mlt - h);
        return std::min(d, 24 - d);
    };
    EXPECT_LT(hoursFrom(PaxtonPixelMagnetic(s, 180, 60).Mlt, 12), 0.6);   // latitude 30 N, longitude 0
    EXPECT_LT(hoursFrom(PaxtonPixelMagnetic(s, 0, 60).Mlt, 0), 0.6);      // longitude -180
    EXPECT_LT(hoursFrom(PaxtonPixelMagnetic(s, 180, 119).Mlt, 12), 0.6);  // latitude 30 S, longitude 0
    EXPECT_LT(hoursFrom(PaxtonPixelMagnetic(s, 0, 119).Mlt, 0), 0.6);
}

TEST(ZhangPaxton, FluxAboveTheNormalisationIsFullyOpaque) {
    for (double kp : {3.8, 5.3}) {
        const auto map = FillPaxtonMap({kp, 0, 0, 0});
        const bool opaque = std::any_of(map.begin(), map.end(), [](std::uint32_t p) { return (p >> 24) == 255; });
        EXPECT_TRUE(opaque) << "Kp " << kp;
    }
}

TEST(PaxtonFade, FadesOnceAfterEachCheck) {
    PaxtonFade fade;
    EXPECT_TRUE(fade.TakeFade());
    EXPECT_FALSE(fade.TakeFade());
    fade.ShowPaxtonChange(false);
    EXPECT_FALSE(fade.TakeFade());
    fade.ShowPaxtonChange(true);
    EXPECT_TRUE(fade.TakeFade());
    EXPECT_FALSE(fade.TakeFade());
    fade.Reset();
    EXPECT_TRUE(fade.TakeFade());
}

}  // namespace
