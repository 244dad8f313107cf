/*
 * Tests the Starkov ovals from the bottom up: AL from Kp, colatitude from Kp and local time, then
 * the arrays, bands and point lists that MakeStarkovOvals fills in OvalState. Later tests cover
 * what both models share: MakeOvals with its mesh callbacks, the split of the ring into band and
 * cusp quads, and the narrowing of points to float. The refresh tests read results back from the
 * state, so a refresh has to come before each check.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "oval_checks.h"
#include "ovals/ovals.h"

using namespace velmora;

namespace {

TEST(Starkov, ALFromKp) {
    EXPECT_NEAR(double(StarkovAL(3)), 171.9, 1e-9);
    // The logarithm of the same value: log10(171.9) is 2.23528 to five decimals, hence the
    // tolerance of half a last digit.
    EXPECT_NEAR(double(std::log10(StarkovAL(3))), 2.23528, 5e-6);
    EXPECT_NEAR(double(StarkovAL(0)), 18.0, 1e-12);
    EXPECT_NEAR(double(StarkovAL(9)), 652.5, 1e-9);
    // Within Kp 0..9 AL stays positive (minimum about 16.6 nT near Kp 0.23).
    for (int k = 0; k <= 900; ++k) EXPECT_GT(StarkovAL(k / 100.0L), 16.5L);
}

// Both boundaries for one Kp and local time, as colatitudes in degrees; the poleward value is the
// smaller one.
struct ColatCase {
    double kp, mlt, poleward, equatorward;
};

class StarkovReference : public ::testing::TestWithParam<ColatCase> {};

TEST_P(StarkovReference, Colatitudes) {
    const ColatCase c = GetParam();
    EXPECT_NEAR(double(StarkovColatitude(StarkovBoundary::Poleward, c.kp, c.mlt)), c.poleward, 0.006);
    EXPECT_NEAR(double(StarkovColatitude(StarkovBoundary::Equatorward, c.kp, c.mlt)), c.equatorward, 0.006);
}

// At Kp 3 the oval is 26.23 - 18.11 = 8.12 degrees wide at midnight but only 2.37 at noon, so
// swapped local times or boundaries show up at once.
INSTANTIATE_TEST_SUITE_P(Published, StarkovReference,
                         ::testing::Values(ColatCase{3, 0, 18.11, 26.23}, ColatCase{3, 12, 14.29, 16.66},
                                           ColatCase{0, 0, 18.49, 20.10}));

TEST(Starkov, SampleGridAndWorkingArrays) {
    // The grid runs backwards from noon to noon in steps of 0.1 h, so samples 0 and 240 share a
    // meridian. The 24-hour form adds 24 to negative hours: sample 121 is -0.1 h, which becomes
    // 23.9.
    EXPECT_EQ(OvalSampleMlt(0), 12.0L);
    EXPECT_EQ(OvalSampleMlt(120), 0.0L);
    EXPECT_EQ(OvalSampleMlt(240), -12.0L);
    EXPECT_NEAR(double(OvalSampleMlt24(121)), 23.9, 1e-15);
    EXPECT_EQ(OvalSampleMlt24(240), 12.0L);

    OvalState s;
    const GeomagneticFrame f;
    MakeStarkovOvals(s, {3, 100, 250}, f);
    // The arrays of the refresh at the reference samples.
    EXPECT_NEAR(double(s.OvalColatitudes[1][120]), 18.11, 0.006);
    // The first index differs in meaning between the arrays: in OvalColatitudes 0 is equatorward
    // and 1 poleward, while in OvalMagLongitudes 0 is north and 1 south.
    EXPECT_NEAR(double(s.OvalColatitudes[0][120]), 26.23, 0.006);
    EXPECT_NEAR(double(s.OvalColatitudes[1][0]), 14.29, 0.006);
    EXPECT_NEAR(double(s.OvalColatitudes[0][0]), 16.66, 0.006);
    // MLT 12 h sits at dipole longitude (RA_Sun - GST) - pole longitude.
    EXPECT_NEAR(double(s.OvalMagLongitudes[0][0]), std::fmod(150 + 72.7 + 360, 360.0), 1e-9);
    // Here the sun term is 250 - 100 = 150 degrees. The north gives 150 + 72.7 = 222.7, the south
    // 150 - 107.8 = 42.2.
    EXPECT_NEAR(double(s.OvalMagLongitudes[1][0]), std::fmod(150 - 107.8 + 360, 360.0), 1e-9);
    // Midnight lies half a turn from noon: 222.7 + 180 = 402.7, which wraps to 42.7.
    EXPECT_NEAR(double(s.OvalMagLongitudes[0][120]), std::fmod(150 + 72.7 + 180, 360.0), 1e-9);
    for (const auto& a : s.OvalMagLongitudes)
        for (long double v : a) {
            // Longitudes are kept in the half-open range from 0 to 360, so a full turn has to come
            // out as 0.
            EXPECT_GE(v, 0.0L);
            EXPECT_LT(v, 360.0L);
        }
}

TEST(Starkov, PointListsFollowTheBands) {
    OvalState s;
    const GeomagneticFrame f;
    MakeStarkovOvals(s, {3, 10, 20}, f);
    // Two rings of 241 samples: entries 0 to 240 are equatorward, 241 to 481 poleward. ASSERT
    // stops here because the loop below indexes the lists.
    ASSERT_EQ(s.NorthOvalPoints.size(), 482u);
    ASSERT_EQ(s.SouthOvalPoints.size(), 482u);
    for (int i = 0; i < kOvalSamples; ++i) {
        const auto k = std::size_t(i);
        // The lists store float while the bands hold a wider type, so the band value is narrowed
        // before comparing.
        EXPECT_FLOAT_EQ(s.NorthOvalPoints[k].latitude, float(s.ElectronNorth.Equatorward[k].Latitude));
        EXPECT_FLOAT_EQ(s.NorthOvalPoints[241 + k].Longitude, float(s.ElectronNorth.Poleward[k].Longitude));
        EXPECT_FLOAT_EQ(s.SouthOvalPoints[k].latitude, float(s.ElectronSouth.Equatorward[k].Latitude));
        // The north point at midnight is the dipole conversion of the sample.
    }
    const GeoPoint g = DipoleToGeographicNorth(f, s.OvalColatitudes[0][120], s.OvalMagLongitudes[0][120]);
    EXPECT_FLOAT_EQ(s.NorthOvalPoints[120].latitude, float(g.Latitude));
    EXPECT_FLOAT_EQ(s.NorthOvalPoints[120].Longitude, float(g.Longitude));
    EXPECT_FALSE(s.ProtonOvalsVisible);
}

TEST(Starkov, SouthIsTheMirroredNorthAtTheSouthernPole) {
    OvalState s;
    const GeomagneticFrame f;
    MakeStarkovOvals(s, {4.3L, 33, 200}, f);
    // Starkov has one set of colatitudes for both hemispheres, so the arrays must be identical,
    // not merely close.
    EXPECT_EQ(s.ElectronNorth.EquatorwardColatitude, s.ElectronSouth.EquatorwardColatitude);
    EXPECT_EQ(s.ElectronNorth.PolewardColatitude, s.ElectronSouth.PolewardColatitude);
    for (int i = 0; i < kOvalSamples; i += 10) {
        const auto k = std::size_t(i);
        const GeoPoint m = DipoleToGeographicSouthMirrored(f, s.ElectronSouth.EquatorwardColatitude[k],
                                                           s.ElectronSouth.MagLongitude[k]);
        // The mirrored conversion returns a latitude whose sign still has to be flipped; the
        // longitude is taken as it is. Exact equality holds only while the refresh goes through
        // this same conversion.
        EXPECT_EQ(s.ElectronSouth.Equatorward[k].Latitude, -m.Latitude);
        EXPECT_EQ(s.ElectronSouth.Equatorward[k].Longitude, m.Longitude);
    }
}

TEST(Starkov, EveryKpGivesClosedNonCrossingRings) {
    const GeomagneticFrame f;
    OvalState s;
    for (int k = 0; k <= 90; ++k) {
        const long double kp = k / 10.0L;
        MakeStarkovOvals(s, {kp, 17.0L * k, 3.0L * k}, f);
        const std::string what = "Kp " + std::to_string(double(kp));
        test::ExpectSoundBand(s.ElectronNorth, what + " N");
        test::ExpectSoundBand(s.ElectronSouth, what + " S");
        test::ExpectSoundList(s.NorthOvalPoints, false, what + " N");
        test::ExpectSoundList(s.SouthOvalPoints, true, what + " S");
    }
}

TEST(Starkov, EpochChangeMovesBothLists) {
    GeomagneticFrame f;
    OvalState a, b;
    MakeStarkovOvals(a, {3, 0, 0}, f);
    // The epoch change modifies the frame in place, so the first state must be built before it. Kp
    // and both angles stay the same, which leaves the frame as the only cause of a shift.
    MagEpochChange(f, 2);
    MakeStarkovOvals(b, {3, 0, 0}, f);
    EXPECT_GT(std::fabs(a.NorthOvalPoints[120].latitude - b.NorthOvalPoints[120].latitude), 0.1f);
    EXPECT_GT(std::fabs(a.SouthOvalPoints[120].latitude - b.SouthOvalPoints[120].latitude), 0.1f);
}

// Records what the globe would be asked to do.
struct RecordingMeshes : OvalMeshBuilder {
    std::vector<std::string> calls;
    void SetProtonOvalsVisible(bool v) override { calls.push_back(v ? "proton on" : "proton off"); }
    void BuildOvalBand(const OvalBand& b) override {
        calls.push_back(b.Kind == OvalBandKind::ElectronNorth ? "band N" : "band S");
    }
    void BuildProtonOval(const OvalBand& b) override {
        calls.push_back(b.Kind == OvalBandKind::ProtonNorth ? "proton N" : "proton S");
    }
};

TEST(OvalRefresh, MeshBuilderSeesEachModelsBandsInOrder) {
    const GeomagneticFrame f;
    OvalState s;
    RecordingMeshes m;
    // Visibility is announced before any band is built, and the electron bands come before the
    // proton ones.
    MakeOvals(OvalModel::Soraas, s, {3, 0, 0}, f, &m);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"proton on", "band N", "band S", "proton N", "proton S"}));
    EXPECT_TRUE(s.ProtonOvalsVisible);
    // The recorder only appends, so it is emptied first. The state is kept on purpose: the second
    // refresh has to turn the proton flag off again.
    m.calls.clear();
    // Back to Starkov: the proton meshes are hidden again.
    MakeOvals(OvalModel::Starkov, s, {3, 0, 0}, f, &m);
    EXPECT_EQ(m.calls, (std::vector<std::string>{"proton off", "band N", "band S"}));
    EXPECT_FALSE(s.ProtonOvalsVisible);
    EXPECT_EQ(s.Model, OvalModel::Starkov);
}

TEST(OvalRefresh, BandAndCuspQuadsSplitTheRing) {
    int band = 0, cusp = 0;
    // The 241 samples bound 240 quads. The cusp takes 20 quads of 0.1 h on each side of noon, 40
    // in all, and leaves 200 for the band.
    for (int i = 0; i < kOvalQuads; ++i) (IsCuspQuad(i) ? cusp : band)++;
    EXPECT_EQ(band, 200);
    EXPECT_EQ(cusp, 40);
    // The noon sector is MLT 10 h .. 14 h around sample 0 / 240.
    EXPECT_TRUE(IsCuspQuad(0) && IsCuspQuad(19) && IsCuspQuad(220) && IsCuspQuad(239));
    EXPECT_FALSE(IsCuspQuad(20) || IsCuspQuad(120) || IsCuspQuad(219));
}

TEST(OvalPoints, LongitudeJustBelow180StaysInRange) {
    // Floats near 180 are about 0.000015 apart, so 179.999999999 rounds to 180.0f when narrowed.
    // The wrap to -180 must therefore also catch values that reach 180 only through rounding.
    const TOvalPoint p = ToOvalPoint({10, 179.999999999L});
    EXPECT_EQ(p.Longitude, -180.0f);
    EXPECT_EQ(ToOvalPoint({10, -180}).Longitude, -180.0f);
    EXPECT_FLOAT_EQ(ToOvalPoint({10, 179.9L}).Longitude, 179.9f);
}

}  // namespace
