// The per-tick satellite update, the orbit track, camera aim, hint texts,
// icon shapes, the sky layer and the track command.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "satellites/catalogue.h"
#include "satellites/tracking.h"
#include "support/cli.h"
#include "support/testdirs.h"

using namespace velmora;
using namespace velmora::sat;

namespace {

// The epoch is day 48.1717 of 2016, which is 17 February at about 04:07, so kT lies almost eight
// hours after it.
const char* kIss1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
const char* kIss2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";
// A circular orbit in the equator plane (inclination 0).
const char* kEq1 = "1 90001U 16001A   16048.00000000  .00000000  00000-0  00000-0 0  9990";
// The eccentricity field has an implied decimal point: 0001000 means 0.0001.
const char* kEq2 = "2 90001   0.0000   0.0000 0001000   0.0000   0.0000 14.00000000    10";

// Times count in days, so the tests add seconds as n / 86400 and minutes as n / 1440.
const TDateTime kT = EncodeDateTime(2016, 2, 17, 12, 0, 0);

// Parses the text and applies it to an empty catalogue, as the first half of most tests here. The
// check is an EXPECT because ASSERT cannot be used in a function that returns a value.
SatelliteCatalogue Load(const std::string& text) {
    SatelliteCatalogue c;
    ApplySatelliteLoad(c, ReadSatellites(text), false);
    EXPECT_TRUE(c.SatellitesLoaded);
    return c;
}

std::string Iss(const char* name = "ISS") { return std::string(name) + "\n" + kIss1 + "\n" + kIss2 + "\n"; }

constexpr double kD = 3.14159265358979323846 / 180.0;

// Initial great-circle course from the first point to the second, in degrees clockwise from north.
// The arc tangent gives -180 to 180, so a course due west comes out as -90 and is returned as 270.
double Course(double lat1, double lon1, double lat2, double lon2) {
    const double dl = (lon2 - lon1) * kD;
    double b = std::atan2(std::sin(dl) * std::cos(lat2 * kD),
                          std::cos(lat1 * kD) * std::sin(lat2 * kD) -
                              std::sin(lat1 * kD) * std::cos(lat2 * kD) * std::cos(dl)) /
               kD;
    return b < 0 ? b + 360 : b;
}

}  // namespace

TEST(UpdateSatellites, AgreesWithAnIndependentTopocentricComputation) {
    SatelliteCatalogue c = Load(Iss());
    const double lat = 69.65, lon = 18.96;
    // The extra 0.4 s must be dropped by rounding to whole seconds. In that time the satellite
    // moves about 3 km, far more than the tolerances below allow.
    UpdateSatellites(c, kT + 0.4 / 86400, lat, lon, 0, {});
    const Satellites_rec& s = c.SatelliteList[0];
    // The same instant in whole seconds, through PropagateAt.
    const SatelliteFix f = PropagateAt(s.SatRec, kT);
    EXPECT_NEAR(double(s.Latitude), double(f.Latitude), 1e-12);
    EXPECT_NEAR(double(s.Longitude), double(f.Longitude), 1e-12);
    EXPECT_NEAR(double(s.Altitude), double(f.Altitude), 1e-9);
    EXPECT_GT(s.Altitude, 300);
    EXPECT_LT(s.Altitude, 450);
    EXPECT_NEAR(double(s.Velocity), 7.67, 0.05);
    // Azimuth and elevation from ECEF vectors in plain double.
    const double g = double(f.gmst);
    // Turns the inertial position about the polar axis by the sidereal angle, which gives
    // coordinates fixed to the Earth. The z component is not affected.
    const double rx = double(f.r.x) * std::cos(g) + double(f.r.y) * std::sin(g);
    const double ry = double(f.r.y) * std::cos(g) - double(f.r.x) * std::sin(g);
    const double rz = double(f.r.z);
    const double e2 = 0.006694379990141317, R = 6378.137;
    // C and S adjust the Earth's radius for its flattening, C in the equator plane and S along the
    // axis. With a plain sphere the observer would be kilometres off and the angles would miss
    // their tolerance.
    const double C = 1 / std::sqrt(1 - e2 * std::sin(lat * kD) * std::sin(lat * kD));
    const double S = (1 - 0.0033528106647474807) * (1 - 0.0033528106647474807) * C;
    const double ox = R * C * std::cos(lat * kD) * std::cos(lon * kD), oy = R * C * std::cos(lat * kD) * std::sin(lon * kD),
                 oz = R * S * std::sin(lat * kD);
    const double dx = rx - ox, dy = ry - oy, dz = rz - oz;
    // The line from observer to satellite is projected onto the local east, north and up
    // directions.
    const double e = -std::sin(lon * kD) * dx + std::cos(lon * kD) * dy;
    const double n = -std::sin(lat * kD) * std::cos(lon * kD) * dx - std::sin(lat * kD) * std::sin(lon * kD) * dy +
                     std::cos(lat * kD) * dz;
    const double u = std::cos(lat * kD) * std::cos(lon * kD) * dx + std::cos(lat * kD) * std::sin(lon * kD) * dy +
                     std::sin(lat * kD) * dz;
    // East before north makes the angle run clockwise from north. Negative results are in the
    // western half and get a full turn added.
    double az = std::atan2(e, n) / kD;
    if (az < 0) az += 360;
    const double el = std::asin(u / std::sqrt(dx * dx + dy * dy + dz * dz)) / kD;
    EXPECT_NEAR(double(s.Azimuth), az, 1e-7);
    EXPECT_NEAR(double(s.Elevation), el, 1e-7);
}

TEST(UpdateSatellites, BearingStartsFromZeroZeroThenFollowsTheMotion) {
    SatelliteCatalogue c = Load(Iss());
    UpdateSatellites(c, kT, 60, 10, 0, {});
    const Satellites_rec& s = c.SatelliteList[0];
    // A new record has no earlier position, so its first bearing is the course from latitude 0,
    // longitude 0.
    EXPECT_NEAR(double(s.Bearing), Course(0, 0, double(s.Latitude), double(s.Longitude)), 1e-9);
    // s refers to the live record, so the old position must be copied before the next update
    // overwrites it.
    const double lat1 = double(s.Latitude), lon1 = double(s.Longitude);
    UpdateSatellites(c, kT + 1.0 / 86400, 60, 10, 0, {});
    // One second of motion is only about 7 km over the ground. Rounding weighs more on such a
    // short course, hence the looser tolerance.
    EXPECT_NEAR(double(s.Bearing), Course(lat1, lon1, double(s.Latitude), double(s.Longitude)), 1e-6);
    // The icon turns with it.
    EXPECT_FLOAT_EQ(s.Body.RotationZ, float(180 - s.Bearing));
    EXPECT_FLOAT_EQ(s.Body.RotationX, float(s.Latitude));
    EXPECT_FLOAT_EQ(s.Body.RotationY, float(270 - s.Longitude));
}

TEST(UpdateSatellites, DueEastWestOrOverheadKeepsThePreviousAzimuth) {
    // On the equator looking at an equatorial orbit the south component is exactly 0.
    SatelliteCatalogue c = Load(std::string("EQ\n") + kEq1 + "\n" + kEq2 + "\n");
    Satellites_rec& s = c.SatelliteList[0];
    // Recognisable values are planted here, so that keeping them can be told from computing them.
    s.Azimuth = 123;
    s.Elevation = 45;
    UpdateSatellites(c, kT, 0, 20, 0, {});
    // The azimuth and the elevation are skipped together when the south component is zero.
    EXPECT_EQ(s.Azimuth, 123);
    EXPECT_EQ(s.Elevation, 45);
    EXPECT_GT(s.Altitude, 0);  // the rest of the update ran
    // One degree north of the equator the south component is no longer zero, so the azimuth is
    // computed again.
    UpdateSatellites(c, kT, 1, 20, 0, {});
    EXPECT_NE(s.Azimuth, 123);
}

TEST(UpdateSatellites, IconPlacementOpacityAndSelection) {
    SatelliteCatalogue c = Load(Iss("A") + Iss("B"));
    UpdateSatellites(c, kT, 60, 10, 0, {});
    for (const Satellites_rec& s : c.SatelliteList) {
        EXPECT_FALSE(s.Body.Visible);  // "Show all" off, nothing selected
        // Scene lengths are in units of 12742 km, about the Earth's diameter, so the surface lies
        // near radius 0.5 and an altitude of 421 km near 0.534.
        const ScenePoint p = GeoToScene(s.Latitude, s.Longitude, (s.Altitude + 6378.137L) / 12742);
        EXPECT_FLOAT_EQ(s.Body.X, float(p.X));
        EXPECT_FLOAT_EQ(s.Body.Z, float(p.Z));
        EXPECT_EQ(s.Body.Color, kSatelliteSilver);
        EXPECT_FLOAT_EQ(s.Body.Opacity, SatelliteOpacity(s.Altitude));
    }
    c.SelectedSatellite = 1;
    // The first setting is "Show all" and the second the kind of object selected, where 3 means a
    // satellite. With "Show all" off, the selected one alone is drawn.
    const UpdateOutcome o = UpdateSatellites(c, kT, 60, 10, 0, TrackSettings{false, 3});
    EXPECT_TRUE(o.selectedFound);
    EXPECT_EQ(o.selectedLatitude, c.SatelliteList[1].Latitude);
    EXPECT_FALSE(c.SatelliteList[0].Body.Visible);
    EXPECT_TRUE(c.SatelliteList[1].Body.Visible);
    EXPECT_TRUE(c.SatelliteList[1].Body.Pickable);
    EXPECT_EQ(c.SatelliteList[1].Body.Color, kSatelliteSelected);
    // Selection replaces the opacity derived from altitude with a fixed 0.8.
    EXPECT_FLOAT_EQ(c.SatelliteList[1].Body.Opacity, 0.8f);
    // A selection of another kind of object does not highlight.
    EXPECT_FALSE(UpdateSatellites(c, kT, 60, 10, 0, TrackSettings{true, 1}).selectedFound);
    // With kind 1 the index in SelectedSatellite no longer applies to satellites, so both are
    // drawn alike through "Show all".
    EXPECT_TRUE(c.SatelliteList[0].Body.Visible && c.SatelliteList[0].Body.Pickable);
    EXPECT_EQ(c.SatelliteList[1].Body.Color, kSatelliteSilver);
}

TEST(UpdateSatellites, SatelliteBelowTheSurfaceIsNeverDrawn) {
    SatelliteCatalogue c = Load(Iss());
    // Two years after epoch the drag term has brought the orbit down.
    UpdateSatellites(c, kT + 3650, 60, 10, 0, TrackSettings{true, 3});
    const Satellites_rec& s = c.SatelliteList[0];
    // The checks below are about a satellite under the surface, so the test stops here if the
    // decay did not bring it there.
    ASSERT_LE(s.Altitude, 0);
    EXPECT_EQ(s.Body.X, 0);
    EXPECT_EQ(s.Body.Y, 0);
    EXPECT_EQ(s.Body.Z, 0);
    EXPECT_FALSE(CanTrackSatellite(s));
    // The second update adds selection to "Show all", so both reasons to draw are present and the
    // altitude must still win.
    c.SelectedSatellite = 0;
    UpdateSatellites(c, kT + 3650, 60, 10, 0, TrackSettings{true, 3});
    // Not even when selected: a satellite under the ground is not shown.
    EXPECT_FALSE(s.Body.Visible);
    EXPECT_FALSE(s.Body.Pickable);
}

TEST(UpdateSatellites, SatelliteWhosePropagationFailsHasNoPlace) {
    SatelliteCatalogue c = Load(Iss());
    // A mean motion the model rejects (mean elements out of range).
    c.SatelliteList[0].SatRec.No = -c.SatelliteList[0].SatRec.No;
    // Selected and with "Show all" on, the satellite would normally be drawn, so its absence can
    // be put down to the failed propagation.
    c.SelectedSatellite = 0;
    UpdateSatellites(c, kT, 60, 10, 0, TrackSettings{true, 3});
    const Satellites_rec& s = c.SatelliteList[0];
    EXPECT_TRUE(s.PropagationFailed);
    EXPECT_FALSE(HasPlace(s));
    EXPECT_FALSE(s.Body.Visible);
    EXPECT_FALSE(s.Body.Pickable);
    EXPECT_FALSE(CanTrackSatellite(s));
}

TEST(UpdateSatellites, NothingMovesBeforeALoad) {
    SatelliteCatalogue c = Load(Iss());
    // The list is filled but the flag says otherwise. The update must go by the flag, which leaves
    // the altitude at its initial 0.
    c.SatellitesLoaded = false;
    UpdateSatellites(c, kT, 60, 10, 0, {});
    EXPECT_EQ(c.SatelliteList[0].Altitude, 0);
}

TEST(UpdateSatellites, PrimedAndKeptIntegratorsGiveTheSamePositions) {
    // Two resonant sets (12-hour and geosynchronous) and one near-Earth set,
    // ten years after epoch: a catalogue primed by the loader and updated
    // tick after tick must agree exactly with one built fresh for each tick.
    const std::string text =
        "MOLNIYA\n1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814\n"
        "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380\n"
        "GEO\n1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190\n"
        "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891\n" +
        Iss();
    const TDateTime start = EncodeDateTime(2016, 6, 25, 0, 0, 0);
    SatelliteCatalogue kept = Load(text);
    PrimeResonance(kept.SatelliteList, start);
    // Ten years are about 3650 days, so a primed record must have passed 3000 days, expressed here
    // in minutes.
    EXPECT_GT(kept.SatelliteList[0].SatRec.Atime, 3000.0L * 1440.0L);
    EXPECT_EQ(kept.SatelliteList[2].SatRec.Atime, 0.0L);  // not resonant, untouched
    // Offsets are in seconds. Half a day is 43200 s or 720 minutes, one full integration step, so
    // the kept catalogue has to move on from the step it was primed to. The small offsets test
    // repeated use of the same step.
    for (double dt : {0.0, 1.0, 2.0, 0.5 * 86400.0, 0.5 * 86400.0 + 1.0}) {
        const TDateTime t = start + dt / 86400.0;
        // Loading again inside the loop gives records that integrate all the way from epoch.
        // Equality is exact, because resuming must take the same steps and not merely come close.
        SatelliteCatalogue fresh = Load(text);
        UpdateSatellites(kept, t, 69.65, 18.96, 0, TrackSettings{});
        UpdateSatellites(fresh, t, 69.65, 18.96, 0, TrackSettings{});
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(kept.SatelliteList[i].Latitude, fresh.SatelliteList[i].Latitude) << i << " " << dt;
            EXPECT_EQ(kept.SatelliteList[i].Longitude, fresh.SatelliteList[i].Longitude);
            EXPECT_EQ(kept.SatelliteList[i].Azimuth, fresh.SatelliteList[i].Azimuth);
            EXPECT_EQ(kept.SatelliteList[i].Altitude, fresh.SatelliteList[i].Altitude);
        }
    }
}

TEST(SatelliteOpacity, RisesWithAltitudeAndSaturates) {
    // The values fit 0.3 + altitude / 6378.137, limited to the range 0 to 1. The upper limit is
    // reached at 0.7 * 6378.137 = 4464.7 km; at -3000 km the sum is about -0.17 and becomes 0.
    EXPECT_FLOAT_EQ(SatelliteOpacity(0), 0.3f);
    EXPECT_FLOAT_EQ(SatelliteOpacity(4464.7L), 1.0f);
    EXPECT_FLOAT_EQ(SatelliteOpacity(35786), 1.0f);
    EXPECT_LT(SatelliteOpacity(4400), 0.999f);
    EXPECT_FLOAT_EQ(SatelliteOpacity(-3000), 0.0f);
}

TEST(OrbitTrack, SampleCountsOpacitiesAndExpiry) {
    struct Case {
        double period;
        int half;
    };
    // Half the period in minutes is rounded to a whole number, with ties going to the even one:
    // 93.0 gives 46.5 and so 46, while 95.0 gives 47.5 and so 48.
    for (const Case k : {Case{92.9, 46}, Case{93.0, 46}, Case{95.0, 48}, Case{94.0, 47}, Case{1436.1, 718}}) {
        EXPECT_EQ(OrbitHalfSamples(k.period), k.half) << k.period;
    }
    SatelliteCatalogue c = Load(Iss("A") + Iss("B"));
    TSatelliteOrbit track;
    EXPECT_FALSE(ComputeOrbitTrack(c, kT, track));  // nothing selected
    c.SelectedSatellite = 1;
    // Both periods give 46 samples on either side of now, one minute apart, so with the middle one
    // there are 2 * 46 + 1 = 93. Opacity rises from 0.2 at the oldest to 1 at the latest.
    for (const double period : {92.9, 93.0}) {
        c.SatelliteList[1].Period = period;
        ASSERT_TRUE(ComputeOrbitTrack(c, kT, track));
        ASSERT_EQ(track.size(), 93u) << period;
        EXPECT_DOUBLE_EQ(double(track.front().Opacity), 0.2);
        EXPECT_DOUBLE_EQ(double(track.back().Opacity), 1.0);
        EXPECT_NEAR(track.front().Time, kT - 46 / 1440.0, 1e-9);
        EXPECT_NEAR(track.back().Time, kT + 46 / 1440.0, 1e-9);
        // The samples carry one common expiry time, so looking at the first is enough.
        EXPECT_EQ(track[10].ETA, track.front().ETA);
    }
    const SatelliteFix mid = PropagateAt(c.SatelliteList[1].SatRec, track[46].Time);
    // Index 46 is the middle sample, taken at the time of the call.
    EXPECT_EQ(track[46].Latitude, mid.Latitude);
    EXPECT_FALSE(OrbitTrackExpired(track, kT + 45 / 1440.0));
    // The track counts as expired at the expiry time itself, not just after it.
    EXPECT_TRUE(OrbitTrackExpired(track, track.front().ETA));
    // Computing into the same track replaces the old samples; index 46 is the middle again, now
    // one day later.
    ASSERT_TRUE(ComputeOrbitTrack(c, kT + 1, track));
    EXPECT_NEAR(track[46].Time, kT + 1, 1e-9);
}

TEST(CameraAim, PitchAndYawPutThePointInTheCentre) {
    struct Case {
        double lat, lon, pitch, yaw;
    };
    // GeoToScene(0, 0) is on -X: atan2(0, -1) = 180, + 90 = 270, yaw 90.
    for (const Case k : {Case{0, 0, 0, 90}, Case{60, 0, 300, 90}, Case{-30, 90, 30, 0}, Case{10, -90, 350, 180}}) {
        const CameraAim a = Flywithme(k.lat, k.lon);
        EXPECT_NEAR(double(a.pitch), k.pitch, 1e-9) << k.lat << " " << k.lon;
        // The yaw may come back negative, so it is brought into 0 to 360 before comparing. In
        // these cases pitch is the negated latitude and yaw is 90 minus the longitude, both modulo
        // 360: latitude 60 gives 300, longitude -90 gives 180.
        EXPECT_NEAR(std::fmod(double(a.yaw) + 360, 360), k.yaw, 1e-9) << k.lat << " " << k.lon;
    }
}

TEST(SatelliteTexts, HintAndInfoAddress) {
    Satellites_rec s;
    s.Name = "ISS (ZARYA)";
    s.Altitude = 421.3L;
    s.Velocity = 7.66L;
    // The parts are separated by carriage returns. Altitude is rounded to whole kilometres and
    // speed to one decimal, so 7.66 shows as 7.7.
    EXPECT_EQ(SatelliteHintText(s), "ISS (ZARYA)\r421 km\r7.7 km/s");
    // Heights past 9,999 km in plain digits.
    const std::pair<long double, const char*> heights[] = {
        {9999.4L, "9999 km"}, {9999.6L, "10000 km"}, {20180.2L, "20180 km"}, {35786.4L, "35786 km"}};
    for (const auto& [km, text] : heights) {
        s.Altitude = km;
        EXPECT_EQ(SatelliteHintText(s), std::string("ISS (ZARYA)\r") + text + "\r7.7 km/s") << text;
    }
    EXPECT_EQ(SatelliteInfoUrl("https://info.example/", 25544), "https://info.example/satellite/?s=25544");
}

TEST(SatelliteIcons, MeshAndSkyTemplate) {
    const SatelliteMesh& m = SatelliteBodyMesh();
    // Vertices are stored as three floats in a row, so this is the y value of vertex 6.
    EXPECT_FLOAT_EQ(m.vertices[6 * 3 + 1], -12 * 0.002f);  // antenna tip
    EXPECT_EQ(m.indices[20], 12);
    const SkyIcon& t = SatelliteSkyIconTemplate();
    // The outline is closed by repeating its first point at the end.
    EXPECT_EQ(t.front().x, t.back().x);
    // Screen y grows downwards, so -24 puts the antenna tip above the centre.
    EXPECT_EQ(t[11].y, -24);
    // Turned by 90 degrees clockwise on the screen the antenna points right.
    const SkyIcon r = SatelliteSkyIcon(90, 100, 200);
    // A quarter turn takes the tip from (0, -24) to (24, 0), and adding the centre (100, 200)
    // gives (124, 200).
    EXPECT_NEAR(r[11].x, 124, 1e-9);
    EXPECT_NEAR(r[11].y, 200, 1e-9);
}

TEST(SkyLayer, HeadingFollowsScreenMotionAndPicking) {
    SatelliteCatalogue c = Load(Iss("A") + Iss("B"));
    UpdateSatellites(c, kT, 60, 10, 0, {});
    // The real elevation depends on the orbit and the time, so a fixed one makes sure that the
    // satellites can be shown.
    for (Satellites_rec& s : c.SatelliteList) s.Elevation = 30;  // shown above the horizon
    double shift = 0;
    // This projector ignores the direction and puts both satellites on one point. It captures
    // shift by reference, so changing shift moves them between calls.
    const SkyProjector project = [&](Real, Real, double& x, double& y) {
        x = 300 + shift;
        y = 320 + shift;
        return true;
    };
    TrackSettings settings{true, 3};
    c.SelectedSatellite = 1;
    std::vector<SkySatelliteMark> marks = UpdateSkySatellites(c, project, settings);
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks[0].lineColor, 0xFFFFFFFFu);
    EXPECT_EQ(marks[1].lineColor, kSatelliteSelected);
    // There is no earlier screen point on the first call, so the heading stays 0.
    EXPECT_EQ(c.SatelliteList[0].Heading, 0);
    shift = 10;  // moved right and down
    marks = UpdateSkySatellites(c, project, settings);
    // The move is 10 pixels on both axes, which gives 45 degrees.
    EXPECT_NEAR(double(c.SatelliteList[0].Heading), 45, 1e-9);
    EXPECT_EQ(c.SatelliteList[0].X, 310);
    settings.ShowAllSatellites = false;
    marks = UpdateSkySatellites(c, project, settings);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0].index, 1);
    EXPECT_FALSE(marks[0].filled);

    // Both satellites now stand at (310, 330). The click is 10 pixels away, within the reach of
    // 16, and the first in the list is returned.
    EXPECT_EQ(SatelliteAtSkyPoint(c.SatelliteList, 320, 330, 16, false), 0);
    // Here the distance is 20 pixels with a reach of 8, and -1 means nothing was hit.
    EXPECT_EQ(SatelliteAtSkyPoint(c.SatelliteList, 330, 330, 8, true), -1);
    c.SatelliteList[0].Elevation = -5;
    // A satellite below the horizon cannot be picked, so the click falls through to the other one
    // at the same point.
    EXPECT_EQ(SatelliteAtSkyPoint(c.SatelliteList, 310, 325, 8, true), 1);
}

TEST(TrackCli, OneLinePerSatelliteAsTheTickComputesIt) {
    const auto file = test::OutputDir("satellites") / "track_cli.txt";
    { std::ofstream(file) << Iss("A") << "B\n" << kEq1 << "\n" << kEq2 << "\n"; }
    // The stream above is a temporary that closes at the end of its statement, so the file is
    // complete before the command reads it.
    const test::CliResult r = test::RunCliCapture(
        {"track", "--tle", file.string(), "--utc", "2016-02-17T12:00:00", "--lat", "69.65", "--lon", "18.96"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The same text in the same order gives the expected values, so output lines and list entries
    // can be matched one by one.
    SatelliteCatalogue c = Load(Iss("A") + "B\n" + kEq1 + "\n" + kEq2 + "\n");
    UpdateSatellites(c, kT, 69.65, 18.96, 0, {});
    std::istringstream lines(r.out);
    std::string line;
    for (const Satellites_rec& s : c.SatelliteList) {
        ASSERT_TRUE(std::getline(lines, line));
        int id = 0;
        double az, el, lat, lon, alt, vel;
        // sscanf returns the number of fields it converted; fewer than 7 means that the line has
        // another layout, and the values would be unset.
        ASSERT_EQ(std::sscanf(line.c_str(), "%d AZ=%lf EL=%lf LAT=%lf LON=%lf ALT=%lf VEL=%lf", &id, &az, &el, &lat,
                              &lon, &alt, &vel),
                  7)
            << line;
        EXPECT_EQ(id, s.NORADID);
        EXPECT_NEAR(az, double(s.Azimuth), 1e-4);
        EXPECT_NEAR(el, double(s.Elevation), 1e-4);
        EXPECT_NEAR(lat, double(s.Latitude), 1e-4);
        EXPECT_NEAR(lon, double(s.Longitude), 1e-4);
        EXPECT_NEAR(alt, double(s.Altitude), 1e-3);
        EXPECT_NEAR(vel, double(s.Velocity), 1e-4);
    }
    // A further line would mean output for something that is not in the catalogue.
    EXPECT_FALSE(std::getline(lines, line));
    // A missing observer position and an unreadable file both end with exit code 2.
    EXPECT_EQ(test::RunCliCapture({"track", "--tle", file.string(), "--utc", "2016-02-17T12:00:00"}).code, 2);
    EXPECT_EQ(test::RunCliCapture({"track", "--tle", "/nonexistent.txt", "--utc", "2016-02-17T12:00:00", "--lat",
                                   "0", "--lon", "0"})
                  .code,
              2);
}

// The orbit track of a resonant set ten years after its epoch, its record
// primed to now: sampled in one pass, the track is the same as sampling
// every instant on its own from the stored record.
TEST(OrbitTrack, ResonantOldSetInOnePass) {
    SatelliteCatalogue c;
    ApplySatelliteLoad(c, ReadSatelliteFile((test::SourceDir() / "resources/satgroups/molniya.txt").string()), false);
    const TDateTime now = EncodeDateTime(2026, 2, 20, 12, 0, 0);
    PrimeResonance(c.SatelliteList, now);
    int checked = 0;
    for (const Satellites_rec& s : c.SatelliteList) {
        // Sets without resonance have no integrator state to resume, so they are passed over, and
        // three resonant ones are enough.
        if (s.SatRec.IRez == 0 || checked >= 3) continue;
        ++checked;
        c.SelectedSatellite = s.index;
        TSatelliteOrbit track;
        ASSERT_TRUE(ComputeOrbitTrack(c, now, track));
        ASSERT_GT(track.size(), 10u);
        for (const SatelliteOrbit_rec& o : track) {
            // This starts from the stored record for every sample, whereas the track carries its
            // state from one sample to the next.
            const SatelliteFix alone = PropagateAt(s.SatRec, o.Time);
            EXPECT_NEAR(double(o.Latitude), double(alone.Latitude), 1e-9) << s.Name;
            EXPECT_NEAR(double(o.Longitude), double(alone.Longitude), 1e-9) << s.Name;
            EXPECT_NEAR(double(o.Altitude), double(alone.Altitude), 1e-6) << s.Name;
        }
    }
    // Without this count the test would also pass if the file held no resonant set and the loop
    // checked nothing.
    EXPECT_EQ(checked, 3);
}

TEST(SatelliteInfo, NineDigitCatalogueNumbersInTheLink) {
    // The number is written without padding, so 5 stays a single digit, and nine digits still fit
    // the 32-bit type.
    for (const std::int32_t n : {5, 25544, 123456, 999999999})
        EXPECT_EQ(SatelliteInfoUrl("https://info.example/", n), "https://info.example/satellite/?s=" + std::to_string(n));
}
