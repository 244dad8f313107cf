/*
 * Checks the conversion between dipole and geographic coordinates, and the change of magnetic
 * epoch on which it depends. MagEpochChange sets the poles of a frame and rebuilds its two
 * rotations, and the conversions then work from those rotations alone. The tests therefore compare
 * stored poles with converted points, go there and back, and look at the matrices themselves. The
 * poles it returns are also used to move the pole entries in a station list.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <list>
#include <string>
#include <vector>

#include "ovals/geomagnetic.h"

using namespace velmora;

namespace {

struct EpochCase {
    int index;
    long double nLat, nLon, sLat, sLon;
};

class EpochTable : public ::testing::TestWithParam<EpochCase> {};

TEST_P(EpochTable, SetsPolesAndThePolesMapToThemselves) {
    const EpochCase c = GetParam();
    GeomagneticFrame f;
    // Values that belong to no epoch, so a pole coordinate that is not replaced shows up.
    f.Poles = {1, 2, 3, 4};
    ASSERT_TRUE(MagEpochChange(f, c.index).has_value());
    EXPECT_EQ(f.MagEpoch, c.index);
    EXPECT_DOUBLE_EQ(double(f.Poles.NorthPoleLatitude), double(c.nLat));
    EXPECT_DOUBLE_EQ(double(f.Poles.NorthPoleLongitude), double(c.nLon));
    EXPECT_DOUBLE_EQ(double(f.Poles.SouthPoleLatitude), double(c.sLat));
    EXPECT_DOUBLE_EQ(double(f.Poles.SouthPoleLongitude), double(c.sLon));
    // The dipole axis lands on the poles with the rebuilt rotations.
    const GeoPoint n = DipoleToGeographicNorth(f, 0, 0);
    EXPECT_NEAR(double(n.Latitude), double(c.nLat), 1e-12);
    EXPECT_NEAR(double(n.Longitude), double(c.nLon), 1e-12);
    const GeoPoint s = DipoleToGeographicSouth(f, 0, 0);
    EXPECT_NEAR(double(s.Latitude), double(c.sLat), 1e-12);
    EXPECT_NEAR(double(s.Longitude), double(c.sLon), 1e-12);
}

// The south pole has to be stored on its own. In epoch 0 its longitude is 107.8, while the point
// opposite -72.7 would be 107.3. In the other two epochs the poles are exactly opposite, as in
// -72.4 + 180 = 107.6.
INSTANTIATE_TEST_SUITE_P(Epochs, EpochTable,
                         ::testing::Values(EpochCase{0, 80.7L, -72.7L, -80.7L, 107.8L},
                                           EpochCase{1, 80.2L, -72.4L, -80.2L, 107.6L},
                                           EpochCase{2, 78.6L, -69.9L, -78.6L, 110.1L}));

TEST(Geomagnetic, DefaultsAreThe2020Poles) {
    const GeomagneticFrame f;
    // The first angle is the distance from the pole. At 0 the second has no effect, so 123 gives
    // the same point as 0.
    const GeoPoint n = DipoleToGeographicNorth(f, 0, 123);
    EXPECT_NEAR(double(n.Latitude), 80.7, 1e-12);
    EXPECT_NEAR(double(n.Longitude), -72.7, 1e-12);
    const GeoPoint sm = DipoleToGeographicSouthMirrored(f, 0, 0);
    EXPECT_NEAR(double(sm.Latitude), 80.7, 1e-12);  // mirrored: the caller negates
    EXPECT_NEAR(double(sm.Longitude), 107.8, 1e-12);
}

TEST(Geomagnetic, UnknownEpochChangesNothing) {
    // The values -1 and 3 lie just outside the valid indices 0 to 2. The frame is first moved to
    // epoch 2, so a fall back to the defaults would be noticed too.
    for (int bad : {-1, 3, 99}) {
        GeomagneticFrame f;
        ASSERT_TRUE(MagEpochChange(f, 2));
        const GeomagneticFrame before = f;
        EXPECT_FALSE(MagEpochChange(f, bad).has_value());
        EXPECT_EQ(f.MagEpoch, 2);
        EXPECT_EQ(f.Poles.NorthPoleLatitude, before.Poles.NorthPoleLatitude);
        EXPECT_EQ(f.Rotations.North, before.Rotations.North);
        EXPECT_FALSE(MagneticPolesForEpoch(bad).has_value());
    }
    EXPECT_EQ(MagEpochIndex("1965"), 2);
    // An unknown name gives -1, which MagEpochChange rejects as shown above.
    EXPECT_EQ(MagEpochIndex("2021"), -1);
}

TEST(Geomagnetic, EquatorPointOnThePoleMeridian) {
    const GeomagneticFrame f;
    // Dipole longitude 0 leads from the magnetic pole towards the equator on the pole's own
    // meridian: 80.7 - 90 = -9.3.
    const GeoPoint p = DipoleToGeographicNorth(f, 90, 0);
    EXPECT_NEAR(double(p.Latitude), -9.3, 1e-12);
    EXPECT_NEAR(double(p.Longitude), -72.7, 1e-12);
    // Dipole longitude 180 is the meridian through the geographic pole.
    const GeoPoint q = DipoleToGeographicNorth(f, 9.3L, 180);
    // The step of 9.3 degrees is 90 - 80.7. The longitude is not compared, as it has no meaning at
    // the pole.
    EXPECT_NEAR(double(q.Latitude), 90.0, 1e-9);
}

TEST(Geomagnetic, LongitudeOfPlus180IsReturnedAsMinus180) {
    // A pole on the Greenwich meridian: dipole (90, 180) lies on the
    // antimeridian at the equator's far side.
    const Matrix3 m = PoleRotation(0, 0);
    const GeoPoint p = DipoleToGeographic(m, 90, 180);
    EXPECT_EQ(p.Longitude, -180.0L);
    // 720 steps of half a degree go once round the pole, so the result crosses the antimeridian on
    // the way.
    for (int k = 0; k < 720; ++k) {
        const GeoPoint g = DipoleToGeographic(GeomagneticFrame{}.Rotations.North, 37, k * 0.5L);
        EXPECT_GE(g.Longitude, -180.0L);
        EXPECT_LT(g.Longitude, 180.0L);
    }
}

TEST(Geomagnetic, GeographicToDipoleInvertsTheConversion) {
    const GeomagneticFrame f;
    // Distance 0 is left out because the dipole longitude is lost at the pole and could not come
    // back.
    for (long double th : {0.5L, 12.0L, 33.3L, 89.0L, 120.0L})
        for (long double ph : {-170.0L, -20.0L, 45.0L, 179.0L}) {
            const GeoPoint g = DipoleToGeographicNorth(f, th, ph);
            const GeoPoint d = GeographicToDipole(f.Rotations.North, g.Latitude, g.Longitude);
            // The way in takes a distance from the pole and the way back gives a latitude, so 120
            // returns as -30.
            EXPECT_NEAR(double(d.Latitude), double(90 - th), 1e-9);
            EXPECT_NEAR(double(d.Longitude), double(ph), 1e-9);
        }
}

// RewritePoleStations works on this type through its member names, so their spelling, with a small
// l in latitude, has to stay as it is.
struct FakeStation {
    std::string Name;
    long double latitude, Longitude;
    int Index;
};

TEST(Geomagnetic, PoleStationsAreRewrittenForTheEpoch) {
    std::list<FakeStation> stations = {{"My Location", 71, 24, 1},
                                       {"Magnetic NP", 80.7L, -72.7L, 2},
                                       {"Magnetic SP", -80.7L, 107.8L, 3},
                                       {"Ny-Alesund", 78.9235L, 11.9099L, 4}};
    GeomagneticFrame f;
    const auto poles = MagEpochChange(f, 2);
    ASSERT_TRUE(poles);
    // The result is the number of stations changed. The first and last entries must keep their
    // positions.
    EXPECT_EQ(RewritePoleStations(stations, *poles), 2);
    auto it = stations.begin();
    EXPECT_EQ(it->latitude, 71.0L);
    ++it;
    EXPECT_EQ(it->latitude, 78.6L);
    EXPECT_EQ(it->Longitude, -69.9L);
    ++it;
    EXPECT_EQ(it->latitude, -78.6L);
    EXPECT_EQ(it->Longitude, 110.1L);
    ++it;
    EXPECT_EQ(it->Longitude, 11.9099L);
    EXPECT_FALSE(PoleStationPosition(*poles, 1));
    EXPECT_FALSE(PoleStationPosition(*poles, 4));
}

TEST(Geomagnetic, RotationsAreOrthonormal) {
    for (int e = 0; e < 3; ++e) {
        GeomagneticFrame f;
        MagEpochChange(f, e);
        for (const Matrix3* m : {&f.Rotations.North, &f.Rotations.South})
            for (int a = 0; a < 3; ++a)
                for (int b = 0; b < 3; ++b) {
                    long double dot = 0;
                    // The sum runs over the rows, so it compares columns a and b: 1 for a column
                    // with itself, 0 for two different ones. The transpose is then the inverse
                    // rotation.
                    for (int k = 0; k < 3; ++k) dot += (*m)[k][a] * (*m)[k][b];
                    EXPECT_NEAR(double(dot), a == b ? 1.0 : 0.0, 1e-15);
                }
    }
}

}  // namespace
