/*
 * Tests the Soraas oval functions first one boundary at a time, then through a full refresh. Fixed
 * latitudes at Kp 3 pin the electron and proton formulas. The refresh tests then look for the same
 * numbers in the bands, working arrays and point lists that MakeSoraasOvals writes into OvalState.
 * A last sweep over Kp 0 to 9 checks ring shape rather than values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "oval_checks.h"
#include "ovals/ovals.h"

using namespace velmora;

namespace {

// One reference row: proton picks which of the two latitude functions is called, and what is
// printed when the row fails.
struct LatCase {
    const char* what;
    bool proton;
    SoraasBoundary boundary;
    double mlt, latitude;
};

class SoraasReference : public ::testing::TestWithParam<LatCase> {};

TEST_P(SoraasReference, LatitudeAtKp3) {
    const LatCase c = GetParam();
    const long double lat = c.proton ? SoraasProtonLatitude(c.boundary, 3, c.mlt)
                                     : SoraasElectronLatitude(c.boundary, 3, c.mlt);
    // The reference values have two decimals, so rounding alone can cost 0.005 degrees; 0.006
    // leaves a little room above that.
    EXPECT_NEAR(double(lat), c.latitude, 0.006) << c.what;
}

using B = SoraasBoundary;
INSTANTIATE_TEST_SUITE_P(
    Published, SoraasReference,
    ::testing::Values(LatCase{"electron N eq 0h", false, B::NorthEquatorward, 0, 62.40},
                      LatCase{"electron N pol 0h", false, B::NorthPoleward, 0, 72.94},
                      LatCase{"electron S eq 0h", false, B::SouthEquatorward, 0, 61.08},
                      LatCase{"electron S pol 0h", false, B::SouthPoleward, 0, 73.51},
                      LatCase{"proton N eq 0h", true, B::NorthEquatorward, 0, 61.74},
                      LatCase{"proton N pol 0h", true, B::NorthPoleward, 0, 64.85},
                      LatCase{"proton S eq 0h", true, B::SouthEquatorward, 0, 62.94},
                      LatCase{"proton S pol 0h", true, B::SouthPoleward, 0, 67.36},
                      LatCase{"electron N eq 12h", false, B::NorthEquatorward, 12, 69.76},
                      LatCase{"electron N pol 12h", false, B::NorthPoleward, 12, 75.94}));

TEST(Soraas, RefreshFillsArraysListsAndProtonBands) {
    const GeomagneticFrame f;
    OvalState s;
    MakeSoraasOvals(s, {3, 40, 300}, f);
    EXPECT_TRUE(s.ProtonOvalsVisible);
    // Sample 120 is magnetic midnight, so these values must match the 0h rows above. The bands
    // store colatitude, hence 90 minus the entry.
    EXPECT_NEAR(double(90 - s.ElectronNorth.EquatorwardColatitude[120]), 62.40, 0.006);
    EXPECT_NEAR(double(90 - s.ElectronSouth.EquatorwardColatitude[120]), 61.08, 0.006);
    EXPECT_NEAR(double(90 - s.ProtonNorth.PolewardColatitude[120]), 64.85, 0.006);
    EXPECT_NEAR(double(90 - s.ProtonSouth.PolewardColatitude[120]), 67.36, 0.006);
    // The working arrays hold the band computed last (southern protons).
    EXPECT_EQ(s.OvalColatitudes[0], s.ProtonSouth.EquatorwardColatitude);
    // The lists carry the electron ovals, not the proton ones.
    const GeoPoint n = DipoleToGeographicNorth(f, s.ElectronNorth.EquatorwardColatitude[120],
                                               s.OvalMagLongitudes[0][120]);
    EXPECT_FLOAT_EQ(s.NorthOvalPoints[120].latitude, float(n.Latitude));
    const GeoPoint sp = DipoleToGeographicSouth(f, s.ElectronSouth.PolewardColatitude[7],
                                                s.OvalMagLongitudes[1][7]);
    // Each list holds 241 equatorward points followed by the poleward ones, so 241 + 7 is poleward
    // sample 7.
    EXPECT_FLOAT_EQ(s.SouthOvalPoints[241 + 7].latitude, float(sp.Latitude));
}

TEST(Soraas, SouthernOvalIsNotTheMirroredNorthernOne) {
    OvalState s;
    MakeSoraasOvals(s, {3, 0, 0}, GeomagneticFrame{});
    // At midnight the two boundaries lie at 62.40 and 61.08 degrees, 1.32 apart, so a southern
    // oval copied from the north would fail.
    EXPECT_GT(std::fabs(double(s.ElectronNorth.EquatorwardColatitude[120] -
                               s.ElectronSouth.EquatorwardColatitude[120])),
              1.0);
}

TEST(Soraas, EveryKpGivesAllEightBoundariesAsClosedRings) {
    const GeomagneticFrame f;
    OvalState s;
    // Counting in whole tenths keeps Kp exact at the end: k = 90 gives 9.0 with no accumulated
    // step error.
    for (int k = 0; k <= 90; ++k) {
        const long double kp = k / 10.0L;
        for (int b = 0; b < 4; ++b)
            for (int i = 0; i < kOvalSamples; ++i)
                ASSERT_GT(SoraasElectronDiscriminant(SoraasBoundary(b), kp, OvalSampleMlt24(i)), 0)
                    << "Kp " << double(kp) << " boundary " << b << " i=" << i;
        // The two angles grow to 990 and 630 degrees, so input beyond a full turn is covered too.
        // The same state is reused, so each refresh must replace the previous rings.
        MakeSoraasOvals(s, {kp, 11.0L * k, 7.0L * k}, f);
        const std::string what = "Kp " + std::to_string(double(kp));
        test::ExpectSoundBand(s.ElectronNorth, what + " electron N");
        test::ExpectSoundBand(s.ElectronSouth, what + " electron S");
        test::ExpectSoundBand(s.ProtonNorth, what + " proton N");
        test::ExpectSoundBand(s.ProtonSouth, what + " proton S");
        test::ExpectSoundList(s.NorthOvalPoints, false, what + " N");
        test::ExpectSoundList(s.SouthOvalPoints, true, what + " S");
    }
}

}  // namespace
