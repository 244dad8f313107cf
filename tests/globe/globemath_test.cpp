/*
 * Checks the arithmetic behind the globe view with literal numbers and no window: latitude and
 * longitude to scene coordinates, oval meshes, the camera, label texts, the placement of Sun, Moon
 * and planets, and the test for a visible change. GeoToScene is pinned to hand-worked axis values
 * first, because later tests use it to compute their own expected points. The oval tests run from
 * a Kp value to band points, then to meshes, and compare the vertices with quads rebuilt from
 * those points. The camera tests go from station to rotation and back again, so a sign error in
 * one direction shows up in the other.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>

#include "astro/bodies.h"
#include "common/datetime.h"
#include "globe/globemath.h"
#include "globe/globeview.h"
#include "ovals/ovals.h"

using namespace velmora;

namespace {

// The tolerance is absolute and applies to x, y and z separately, so a failure names the axis that
// is off; the text passed in tells which table row it was.
void ExpectVec(const Vec3& v, double x, double y, double z, double tol, const std::string& what) {
    EXPECT_NEAR(v.x, x, tol) << what;
    EXPECT_NEAR(v.y, y, tol) << what;
    EXPECT_NEAR(v.z, z, tol) << what;
}

// The rows fix x = -r cos(lat) cos(lon), y = -r sin(lat), z = -r cos(lat) sin(lon). For lat 45,
// lon 0, r 1 that gives -0.7071, -0.7071, 0. The tolerance of 1e-12 absorbs the tiny remainder
// that the cosine of 90 degrees leaves in floating point.
TEST(GeoToScene, AxesOfTheEarthFrame) {
    struct Case {
        double lat, lon, r, x, y, z;
    } cases[] = {
        {0, 0, 0.5, -0.5, 0, 0},    // Greenwich on -X
        {90, 0, 0.5, 0, -0.5, 0},   // north on -Y
        {90, 123, 0.5, 0, -0.5, 0}, // any longitude at the pole
        {-90, 0, 1, 0, 1, 0},
        {0, 90, 1, 0, 0, -1},       // 90 E on -Z
        {0, -90, 1, 0, 0, 1},
        {0, 180, 2, 2, 0, 0},
        {45, 0, 1, -std::sqrt(0.5), -std::sqrt(0.5), 0},
    };
    for (const Case& c : cases)
        ExpectVec(GeoToScene(c.lat, c.lon, c.r), c.x, c.y, c.z, 1e-12,
                  "lat " + std::to_string(c.lat) + " lon " + std::to_string(c.lon));
}

// No mesh builder is passed here, so the callers get the band points in the returned state and
// build the meshes themselves.
OvalState StarkovState(long double kp) {
    OvalState st;
    GeomagneticFrame frame;
    MakeStarkovOvals(st, OvalInputs{kp, 100, 250}, frame);
    return st;
}

// Quad q of a mesh as its four vertices.
std::array<Vec3, 4> QuadOf(const OvalMeshData& m, int q) {
    std::array<Vec3, 4> r;
    for (int k = 0; k < 4; ++k) {
        // Vertices is a flat list of x, y, z with four vertices to a quad. Vertex 1 of quad 2 is
        // vertex 9 and starts at element 27.
        const auto b = std::size_t((4 * q + k) * 3);
        r[std::size_t(k)] = Vec3{m.Vertices[b], m.Vertices[b + 1], m.Vertices[b + 2]};
    }
    return r;
}

// The comparison is strict, so a NaN coordinate matches nothing. The default tolerance leaves room
// for rounding in the stored vertices.
bool Same(const Vec3& a, const Vec3& b, double tol = 1e-6) {
    return std::abs(a.x - b.x) < tol && std::abs(a.y - b.y) < tol && std::abs(a.z - b.z) < tol;
}

// Corner order is part of the contract: equatorward i, poleward i, poleward i+1, equatorward i+1.
// Corners 2 and 3 of one quad are therefore corners 1 and 0 of the next. Reading i+1 means a band
// must hold one sample more than it has quads.
std::array<Vec3, 4> ExpectedQuad(const OvalBand& b, int i) {
    auto g = [](const GeoPoint& p) { return GeoToScene(p.Latitude, p.Longitude, OvalRadius); };
    return {g(b.Equatorward[std::size_t(i)]), g(b.Poleward[std::size_t(i)]),
            g(b.Poleward[std::size_t(i + 1)]), g(b.Equatorward[std::size_t(i + 1)])};
}

TEST(OvalMeshes, BufferSizesAndQuadLayout) {
    const OvalState st = StarkovState(3);
    for (const OvalBand* band : {&st.ElectronNorth, &st.ElectronSouth}) {
        const OvalBandMeshes m = BuildOvalBandMeshes(*band);
        // The ring has 240 quads: 200 in the band and 40 in the cusp. With 4 vertices and 6
        // indices per quad that makes 800 and 1200 for the band, 160 and 240 for the cusp.
        EXPECT_EQ(m.Band.vertexCount(), 800);
        EXPECT_EQ(m.Band.Indices.size(), 1200u);
        EXPECT_EQ(m.Cusp.vertexCount(), 160);
        EXPECT_EQ(m.Cusp.Indices.size(), 240u);
        for (const OvalMeshData* mesh : {&m.Band, &m.Cusp}) {
            for (std::size_t q = 0; q < mesh->Indices.size() / 6; ++q) {
                const std::uint16_t v = std::uint16_t(4 * q);
                // Two triangles, 1-2-3 and 3-0-1, share the diagonal between corners 1 and 3.
                // Quads do not share vertices, so quad q starts at 4q; quad 2 gives 9, 10, 11, 11,
                // 8, 9.
                const std::uint16_t want[6] = {std::uint16_t(v + 1), std::uint16_t(v + 2), std::uint16_t(v + 3),
                                               std::uint16_t(v + 3), v, std::uint16_t(v + 1)};
                for (int k = 0; k < 6; ++k) ASSERT_EQ(mesh->Indices[6 * q + std::size_t(k)], want[k]) << q;
            }
            for (std::size_t k = 0; k < mesh->Vertices.size(); k += 3) {
                const double r = std::sqrt(double(mesh->Vertices[k]) * mesh->Vertices[k] +
                                           double(mesh->Vertices[k + 1]) * mesh->Vertices[k + 1] +
                                           double(mesh->Vertices[k + 2]) * mesh->Vertices[k + 2]);
                // The vertices must lie on one sphere of radius 0.515. ASSERT ends the test at the
                // first bad vertex instead of printing hundreds of failures.
                ASSERT_NEAR(r, 0.515, 1e-5);
            }
        }
        // The north band lies in the north (-Y), the south band in the south.
        const bool north = band->hemisphere() == Hemisphere::North;
        // Element 1 is the y of the first vertex, which stands for the whole band here.
        EXPECT_EQ(m.Band.Vertices[1] < 0, north);
    }
    const OvalMeshData p = BuildProtonOvalMesh(st.ElectronNorth);
    // The proton oval is not split at the cusp, so one mesh carries the full 240 quads: 960
    // vertices and 1440 indices.
    EXPECT_EQ(p.vertexCount(), 960);
    EXPECT_EQ(p.Indices.size(), 1440u);
}

// Searches the sample quads for each mesh quad instead of assuming an order. One match per mesh
// quad rules out strays and ambiguous positions; a count of one per sample quad rules out gaps and
// duplicates.
TEST(OvalMeshes, EveryQuadExactlyOnceAndTheRingCloses) {
    const OvalState st = StarkovState(5);
    const OvalBand& band = st.ElectronNorth;
    const OvalBandMeshes m = BuildOvalBandMeshes(band);
    std::vector<int> seen(kOvalQuads, 0);
    for (const OvalMeshData* mesh : {&m.Band, &m.Cusp})
        for (int q = 0; q < mesh->vertexCount() / 4; ++q) {
            const auto got = QuadOf(*mesh, q);
            int matches = 0;
            for (int i = 0; i < kOvalQuads; ++i) {
                const auto want = ExpectedQuad(band, i);
                if (Same(got[0], want[0]) && Same(got[1], want[1]) && Same(got[2], want[2]) &&
                    Same(got[3], want[3])) {
                    ++seen[std::size_t(i)];
                    ++matches;
                    // The mesh a quad was found in must agree with IsCuspQuad, so the split and
                    // the predicate cannot drift apart unnoticed.
                    EXPECT_EQ(mesh == &m.Cusp, IsCuspQuad(i)) << "quad " << i;
                }
            }
            EXPECT_EQ(matches, 1);
        }
    for (int i = 0; i < kOvalQuads; ++i) EXPECT_EQ(seen[std::size_t(i)], 1) << "quad " << i;
    // Cusp quads in sample order: 0..19, then 220..239. The last quad ends
    // where the first begins (sample 240 = sample 0).
    const auto first = QuadOf(m.Cusp, 0), last = QuadOf(m.Cusp, 39);
    // Corner 2 of the last quad is its poleward end and corner 1 of the first quad its poleward
    // start; the next line does the same for the equatorward edge.
    EXPECT_TRUE(Same(last[2], first[1], 1e-5));
    EXPECT_TRUE(Same(last[3], first[0], 1e-5));
    // Band and cusp meet at samples 20 and 220.
    EXPECT_TRUE(Same(QuadOf(m.Band, 0)[0], QuadOf(m.Cusp, 19)[3], 1e-6));
    // Band quad 199 is sample quad 219, since the band starts at 20, and it ends at sample 220.
    // Cusp quad 20 is the first of the second cusp run and starts there.
    EXPECT_TRUE(Same(QuadOf(m.Band, 199)[3], QuadOf(m.Cusp, 20)[0], 1e-6));
}

TEST(OvalMeshes, BuilderFillsTheSceneAndStarkovHidesProtonOvals) {
    scene::Scene s;
    auto* earth = s.root().addChild("SphereEarth");
    for (const char* h : {"N", "S"}) {
        auto* oval = earth->addChild(QString("Oval") + h);
        // The proton nodes start hidden, so finding them visible after the Soraas call shows that
        // the builder switched them on.
        oval->addChild(QString("ProtonOval") + h)->visible = false;
        oval->addChild(QString("Cusp") + h);
    }
    GlobeOvalMeshBuilder builder(s);
    GeomagneticFrame frame;
    OvalState st;
    MakeSoraasOvals(st, OvalInputs{4, 30, 260}, frame, &builder);
    EXPECT_TRUE(s.find("ProtonOvalN")->visible);
    EXPECT_TRUE(s.find("ProtonOvalS")->visible);
    EXPECT_EQ(s.find("ProtonOvalS")->meshIndices().size(), 1440u);
    EXPECT_EQ(s.find("OvalS")->meshVertices().size(), 800u * 3);
    EXPECT_EQ(s.find("CuspN")->meshIndices().size(), 240u);
    // Starkov afterwards: the proton meshes keep their data but are hidden.
    MakeStarkovOvals(st, OvalInputs{4, 30, 260}, frame, &builder);
    EXPECT_FALSE(s.find("ProtonOvalN")->visible);
    EXPECT_FALSE(s.find("ProtonOvalS")->visible);
    EXPECT_EQ(s.find("ProtonOvalN")->meshIndices().size(), 1440u);
    // The north band mesh holds the Starkov band now.
    const OvalBandMeshes m = BuildOvalBandMeshes(st.ElectronNorth);
    // Exact equality is meant: both sides come from the same band points, and data left over from
    // the Soraas call would differ.
    EXPECT_EQ(s.find("OvalN")->meshVertices(), m.Band.Vertices);
}

// The expected angles are RotationX = -lat and RotationY = 90 - lon, each brought into 0 to 360.
// Longitude 151.2 gives -61.2 and so 298.8; latitude 69.65 gives 290.35.
TEST(Camera, FlyToStopsPutTheCameraOverTheStation) {
    struct Case {
        double lat, lon, rotX, rotY;
    } cases[] = {
        {69.65, 18.96, 290.35, 71.04}, {0, 0, 0, 90},       {-33.9, 151.2, 33.9, 298.8},
        {78.15, 16.04, 281.85, 73.96}, {40, -150, 320, 240}, {-89, 179.5, 89, 270.5},
    };
    for (const Case& c : cases) {
        const FlyToStops s = FlyToStopValues(c.lat, c.lon, -12);
        EXPECT_NEAR(s.RotationX, c.rotX, 1e-9) << c.lat << " " << c.lon;
        EXPECT_NEAR(s.RotationY, c.rotY, 1e-9) << c.lat << " " << c.lon;
        EXPECT_GE(s.RotationY, 0);
        EXPECT_LT(s.RotationY, 360);
        EXPECT_EQ(s.Z, -12);
        // The round trip through CameraPosition and ViewLocationFromCamera must return the
        // station, which ties the three functions to one sign convention.
        const GeoLocation g = ViewLocationFromCamera(CameraPosition(CameraRig{s.RotationX, s.RotationY, s.Z}));
        EXPECT_NEAR(double(g.Latitude), c.lat, 1e-9);
        EXPECT_NEAR(double(g.Longitude), c.lon, 1e-9);
    }
    // After dragging through several turns the angles are unwrapped; the
    // stop values are not, and they still give the station.
    CameraRig rig{0, 90, -20};
    // At Z = -20 a pixel is 0.3 degrees, so 3000 pixels add 900 to the starting 90 and leave
    // RotationY near 990.
    DragStep(rig, 0, 0, 3000, 0);
    EXPECT_GT(rig.RotationY, 900);
    const FlyToStops s = FlyToStopValues(60, 10, -20);
    EXPECT_NEAR(s.RotationY, 80, 1e-9);
}

// Dragging right moves the view west and dragging down moves it north: 10 pixels at 0.3 give
// longitude -3 or latitude 3.
TEST(Camera, DragStepMovesTheViewLocation) {
    // Start over (0, 0); Z = -20 gives 0.3 deg per pixel, Z = -8 gives 0.2.
    struct Case {
        double z, dx, dy, lat, lon;
    } cases[] = {
        {-20, 10, 0, 0, -3},  {-20, 0, 10, 3, 0}, {-20, -20, -10, -3, 6},
        {-8, 10, 0, 0, -2},   {-8, 0, -25, -5, 0}, {-10, 10, 0, 0, -3},
    };
    for (const Case& c : cases) {
        CameraRig rig{0, 90, c.z};
        const GeoLocation g = DragStep(rig, 100, 100, 100 + c.dx, 100 + c.dy);
        EXPECT_NEAR(double(g.Latitude), c.lat, 1e-9) << c.z << " " << c.dx << " " << c.dy;
        EXPECT_NEAR(double(g.Longitude), c.lon, 1e-9) << c.z << " " << c.dx << " " << c.dy;
    }
    // Nearer than 10 units the sensitivity is the distance divided by 40; from -10 outward it is
    // 0.3. It jumps there, from 0.2475 at -9.9.
    EXPECT_DOUBLE_EQ(DragSensitivity(-9.9), 9.9 / 40);
    EXPECT_DOUBLE_EQ(DragSensitivity(-10), 0.3);
    // Longitudes stay in (-180, 180].
    CameraRig rig{0, 90, -20};
    const GeoLocation g = DragStep(rig, 0, 0, 610, 0);  // 183 deg west
    EXPECT_NEAR(double(g.Longitude), 177, 1e-9);
}

// A step that would reach -5 or -100 is refused with no value, not clamped to the limit: -6 + 1
// gives nothing, while -6 + 0.9 gives -5.1.
TEST(Camera, ZoomLimits) {
    struct Case {
        double z, delta;
        std::optional<double> result;
    } cases[] = {
        {-5.5, 1, std::nullopt}, {-99.5, -1, std::nullopt}, {-20, 1, -19}, {-20, -1, -21},
        {-6, 1, std::nullopt},   {-6, 0.9, -5.1},           {-99, -1, std::nullopt}, {-98.5, -1, -99.5},
    };
    for (const Case& c : cases) {
        const auto r = ZoomWithinLimits(c.z, c.delta);
        ASSERT_EQ(r.has_value(), c.result.has_value()) << c.z << " " << c.delta;
        if (r) {
            EXPECT_NEAR(*r, *c.result, 1e-12);
        }
    }
    // With a second argument of 1, -7 itself no longer counts as close. Raising that argument to 8
    // makes even -20 close.
    EXPECT_TRUE(CameraIsClose(-6.9, 1));
    EXPECT_FALSE(CameraIsClose(-7, 1));
    EXPECT_FALSE(CameraIsClose(-20, 1));
    EXPECT_TRUE(CameraIsClose(-20, 8));
}

TEST(Texts, ViewLocationAndReverseGeocoding) {
    EXPECT_EQ(ViewLocationText(69.65, -18.5), "N69\u00b039'00\" W18\u00b030'00\" ");
    // Coordinates are rounded to four significant digits, not to a fixed number of decimals, and
    // then printed with five: 69.6492 becomes 69.65, -3.14159 becomes -3.142.
    EXPECT_EQ(ReverseGeocodePath(69.6492, 18.9553),
              "/ui/reverse.html?format=html&lat=69.65000&lon=18.96000&zoom=10");
    EXPECT_EQ(ReverseGeocodePath(-3.14159, -120.5), "/ui/reverse.html?format=html&lat=-3.14200&lon=-120.50000&zoom=10");
}

Ephemeris TestBodies() {
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(2026, 12, 14, 12, 0, 0));
    SetBodyLinks(eph);
    return eph;
}

TEST(Bodies, SunOverGreenwichAtAbout82Units) {
    Ephemeris eph = TestBodies();
    eph.Bodies[kSun].DISTANCE = 1;
    // Sidereal time equals the Sun's right ascension and the declination is 0, so the Sun stands
    // over latitude 0, longitude 0, which is -X in the scene.
    const SolarSystemPlacement p = PlaceSolarSystem(eph, 123.4, 123.4, 0, EncodeDateTime(2026, 1, 2));
    const double d = 149597870.7 * 0.001 * 7 / 12742;  // 82.18
    ExpectVec(p.Bodies[kSun].Position, -d, 0, 0, 1e-9, "Sun");
    ExpectVec(p.SunLight, -d, 0, 0, 1e-9, "SunLight");
    EXPECT_NEAR(p.Bodies[kSun].Distance, 82.18, 0.01);
    EXPECT_EQ(p.Bodies[kSun].Scale, 10);
    EXPECT_NEAR(p.Bodies[kSun].RotationY, 13.7195, 1e-9);  // one day into the year
    // PlaceSolarSystem also writes distance and position back into the ephemeris, so it changes
    // the object passed in.
    EXPECT_NEAR(double(eph.Bodies[kSun].sR), d, 1e-9);
    EXPECT_NEAR(double(eph.Bodies[kSun].X1), -d, 1e-9);
    EXPECT_NEAR(p.StarmapRotationY, 123.4, 1e-9);
    ExpectVec(p.Aries, GeoToScene(0, 360 - 123.4, 240).x, 0, GeoToScene(0, 360 - 123.4, 240).z, 1e-9, "Aries");
}

TEST(Bodies, PlacementTable) {
    Ephemeris eph = TestBodies();
    const long double gst = 47.5;
    const SolarSystemPlacement p = PlaceSolarSystem(eph, gst, eph.Bodies[kSun].RA, eph.Bodies[kSun].DEC, 46000);
    const double k = 7.0 / 12742;
    auto len = [](const Vec3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); };
    // Moon: 10 units, true size, face turned to the Earth.
    EXPECT_NEAR(len(p.Bodies[kMoon].Position), 10, 1e-9);
    EXPECT_NEAR(p.Bodies[kMoon].Scale, double(eph.Bodies[kMoon].DIAMETER) * k, 1e-12);
    const Vec3 m = p.Bodies[kMoon].Position;
    // Subtracting 90 from atan2 gives -270 to 90, so adding 360 once is enough. A Moon at (-10, 0,
    // 0) gives -90, then -180, then 180.
    double rot = std::atan2(m.x, m.z) * 180 / M_PI - 90;
    if (rot < 0) rot += 360;
    EXPECT_NEAR(p.Bodies[kMoon].RotationY, rot, 1e-9);
    const Vec3 dir = GeoToScene(eph.Bodies[kMoon].DEC, eph.Bodies[kMoon].RA - gst + 360, 10);
    ExpectVec(m, dir.x, dir.y, dir.z, 1e-9, "Moon direction");

    const double sMars = double(eph.Bodies[kMars].DIAMETER) * k;
    struct Row {
        int index;
        double scale, click;  // factors of s (inner) or sMars (outer)
        bool outer;
    } rows[] = {
        {kMercury, 0.8, 1.2, false}, {kVenus, 0.5, 0.4, false}, {kMars, 1.3, 1.2, false},
        {kJupiter, 3.0, 1.1, true},  {kSaturn, 2.0, 1.1, true}, {kUranus, 2.0, 1.1, true},
        {kNeptune, 2.0, 1.1, true},  {kPluto, 1.5, 1.1, true},
    };
    for (const Row& r : rows) {
        const BodyPlacement& b = p.Bodies[std::size_t(r.index)];
        // Outer planets are sized from the diameter of Mars and set at a fixed 240 units; inner
        // ones keep their own diameter and a scaled true distance.
        const double s = r.outer ? sMars : double(eph.Bodies[std::size_t(r.index)].DIAMETER) * k;
        const double dist = r.outer ? 240 : double(eph.Bodies[std::size_t(r.index)].DISTANCE) * 149597870.7 * 0.001 * k;
        EXPECT_NEAR(len(b.Position), dist, 1e-9) << r.index;
        EXPECT_NEAR(b.Distance, dist, 1e-9) << r.index;
        EXPECT_NEAR(b.Scale, r.scale * s, 1e-12) << r.index;
        EXPECT_NEAR(b.ClickScale, r.click * s, 1e-12) << r.index;
        EXPECT_NEAR(double(eph.Bodies[std::size_t(r.index)].sR), dist, 1e-9);
        EXPECT_NEAR(double(eph.Bodies[std::size_t(r.index)].Z1), b.Position.z, 1e-9);
    }
}

TEST(Bodies, MoonOcclusionAndClickTexts) {
    // These values only bracket the switch, somewhere from 80 to 85.
    EXPECT_TRUE(MoonOccludes(85));
    EXPECT_FALSE(MoonOccludes(80));
    const Vec3 moon = GeoToScene(10, 20, 10);
    // The Moon is 10 units out here; the dark side shows at -20 and not at -8.
    EXPECT_TRUE(ShowDarkSide(-20, moon));
    EXPECT_FALSE(ShowDarkSide(-8, moon));

    TOrbital_Elements b;
    b.Name = "Moon";
    b.Mv = -12.74;
    b.RA = 97.5;
    b.DEC = 23.44;
    b.Phase = 87.26;
    b.DISTANCE = 0.0026;
    const std::string moonText = BodyClickText(b, kMoon);
    // rfind with start 0 is a starts-with test. What follows RA is left open, while the ending is
    // checked below: the Moon shows its phase in percent.
    EXPECT_EQ(moonText.rfind("Moon m-12.7 RA ", 0), 0u) << moonText;
    EXPECT_NE(moonText.find(" DEC 23.4\u00b0 87.3%"), std::string::npos) << moonText;
    b.Name = "Uranus";
    b.Mv = 5.7;
    b.DISTANCE = 19.234;
    const std::string u = BodyClickText(b, kUranus);
    // Uranus gets a plus sign before its magnitude and ends in a distance with two decimals; Mars,
    // with the same 5.7, has no plus.
    EXPECT_EQ(u.rfind("Uranus m+5.7 ", 0), 0u) << u;
    EXPECT_EQ(u.substr(u.size() - 7), "19.23AU") << u;
    b.Name = "Mars";
    EXPECT_EQ(BodyClickText(b, kMars).rfind("Mars m5.7 ", 0), 0u);
}

}  // namespace

// A new globe frame is drawn only when something the clock moves would
// show: a point by half a pixel, an icon turned by a degree, another count
// or flag.
TEST(GlobePicture, MovedOnlyByWhatTheEyeCanSee) {
    const double nan = std::nan("");
    // The first list holds x, y pairs in pixels, the second icon angles in degrees, the third
    // counts, colours and flags, where any difference counts as a change.
    const GlobePictureMarks drawn{{100, 200, 310.2, 40}, {12, 359.8}, {3, 0xFFC0C0C0u, 1}};
    struct Case {
        const char* what;
        GlobePictureMarks now;
        bool moved;
    };
    // Angles are compared around the circle: 359.8 to 0.3 is a turn of 0.5 degrees, not 359.5. A
    // list of another length counts as moved.
    const Case cases[] = {
        {"the same marks", drawn, false},
        {"a point moved by 0.3 px", {{100.3, 200, 310.2, 40}, {12, 359.8}, {3, 0xFFC0C0C0u, 1}}, false},
        {"a point moved by 0.49 px in y", {{100, 200, 310.2, 40.49}, {12, 359.8}, {3, 0xFFC0C0C0u, 1}}, false},
        {"a point moved by 0.5 px", {{100, 200, 310.7, 40}, {12, 359.8}, {3, 0xFFC0C0C0u, 1}}, true},
        {"a point moved by 3 px back", {{97, 200, 310.2, 40}, {12, 359.8}, {3, 0xFFC0C0C0u, 1}}, true},
        {"a point went behind the camera", {{100, 200, nan, nan}, {12, 359.8}, {3, 0xFFC0C0C0u, 1}}, true},
        {"an icon turned by 0.6 degree", {{100, 200, 310.2, 40}, {12.6, 359.8}, {3, 0xFFC0C0C0u, 1}}, false},
        {"an icon turned by 1.5 degrees", {{100, 200, 310.2, 40}, {13.5, 359.8}, {3, 0xFFC0C0C0u, 1}}, true},
        {"a turn across 360 degrees", {{100, 200, 310.2, 40}, {12, 0.3}, {3, 0xFFC0C0C0u, 1}}, false},
        {"another colour", {{100, 200, 310.2, 40}, {12, 359.8}, {3, 0xFFFFFF00u, 1}}, true},
        {"the Moon hidden", {{100, 200, 310.2, 40}, {12, 359.8}, {3, 0xFFC0C0C0u, 0}}, true},
        {"one point more", {{100, 200, 310.2, 40, 5, 5}, {12, 359.8}, {3, 0xFFC0C0C0u, 1}}, true},
        {"one icon less", {{100, 200, 310.2, 40}, {12}, {3, 0xFFC0C0C0u, 1}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(GlobePictureMoved(drawn, c.now), c.moved) << c.what;
    // A point behind the camera in both stays unmoved.
    const GlobePictureMarks hidden{{nan, nan}, {}, {}};
    // NaN is unequal even to itself, so two hidden points need their own handling; a plain
    // comparison could report a change on each frame.
    EXPECT_FALSE(GlobePictureMoved(hidden, hidden));
}
