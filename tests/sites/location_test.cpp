#include <gtest/gtest.h>

#include "sites/location.h"

using namespace velmora;

namespace {
// Positions stepping 100 m along a bearing, near 69.65 N 18.95 E.
TRealLaLoPoint Step(int i, long double dNorth, long double dEast) {
    return {69.65L + i * dNorth / 111320.0L, 18.95L + i * dEast / (111320.0L * 0.3469L)};
}
}  // namespace

TEST(Location, FixesMoveMyLocationAndDriveTheNeedle) {
    TStation stations = DefaultStations();
    LocationTracker t;
    LocationFixResult r{};
    for (int i = 0; i < 2; ++i) {
        const TRealLaLoPoint p = Step(i, 100, 0);
        r = t.LocationSensor1LocationChanged(stations, p.Latitude, p.Longitude, -1, true);
        EXPECT_TRUE(r.StationMoved);
        EXPECT_EQ(r.Needle, NeedleAction::Unchanged);  // fewer than three fixes
    }
    const TRealLaLoPoint p = Step(2, 100, 0);
    r = t.LocationSensor1LocationChanged(stations, p.Latitude, p.Longitude, 25.0L, true);
    EXPECT_EQ(t.SensorFixCount, 3);
    EXPECT_EQ(stations[0].latitude, p.Latitude);
    EXPECT_EQ(stations[0].Longitude, p.Longitude);
    EXPECT_EQ(stations[0].Altitude, 25.0L);
    EXPECT_EQ(t.Zone, 34);
    EXPECT_EQ(t.ZoneLetter, u'W');
    EXPECT_EQ(r.Needle, NeedleAction::Show);
    // Heading true north west of the central meridian (21 E) the grid
    // bearing is the convergence (21 - 18.95) * sin(69.65) = 1.92 degrees.
    EXPECT_NEAR(static_cast<double>(r.Course), 1.92, 0.05);
    EXPECT_EQ(t.SensorCourse, r.Course);
}

TEST(Location, NeedleRules) {
    struct Case { long double n2, e2; bool firstTick; NeedleAction needle; };
    // Third fix after two fixes 100 m apart heading east.
    const Case cases[] = {
        {0, 200, true, NeedleAction::Show},
        {0, 200, false, NeedleAction::Hide},    // before the first tick
        {0, 100, true, NeedleAction::Hide},     // repeated position: atan2(0, 0)
        {200, 100, true, NeedleAction::Hide},   // sharp turn
    };
    for (const Case& c : cases) {
        TStation stations = DefaultStations();
        LocationTracker t;
        const TRealLaLoPoint a = Step(0, 0, 0), b = Step(1, 0, 100);
        const TRealLaLoPoint p{69.65L + c.n2 / 111320.0L, 18.95L + c.e2 / (111320.0L * 0.3469L)};
        t.LocationSensor1LocationChanged(stations, a.Latitude, a.Longitude, -1, c.firstTick);
        t.LocationSensor1LocationChanged(stations, b.Latitude, b.Longitude, -1, c.firstTick);
        const LocationFixResult r = t.LocationSensor1LocationChanged(stations, p.Latitude, p.Longitude, -1, c.firstTick);
        EXPECT_EQ(r.Needle, c.needle) << static_cast<double>(c.n2) << " " << static_cast<double>(c.e2);
        EXPECT_EQ(stations[0].Altitude, 0.0L);  // no sensor altitude
    }
}

TEST(Location, CourseNearDueSouthIsNotSplitByTheSeam) {
    // Heading due grid south: one step may give +179.x, the other -179.x.
    TStation stations = DefaultStations();
    LocationTracker t;
    const long double lat0 = 69.65L, lon0 = 21.0L;  // on the central meridian
    const long double lons[] = {lon0, lon0 + 0.00001L, lon0 - 0.00001L};
    LocationFixResult r{};
    for (int i = 0; i < 3; ++i)
        r = t.LocationSensor1LocationChanged(stations, lat0 - i * 0.001L, lons[i], -1, true);
    EXPECT_EQ(r.Needle, NeedleAction::Show);
    EXPECT_NEAR(static_cast<double>(r.Course), 180.0, 1.0);
}
