// The star pick on the globe, the star description and the beam aiming.

#include <gtest/gtest.h>

#include <cmath>

#include "satellites/lidar.h"
#include "satellites/rockets.h"

using namespace velmora;
using namespace velmora::sat;

namespace {

constexpr double kW = 800, kH = 600;

double Longitude(const ScenePosition& p) {
    // Inverse of the scene mapping: x = r cos(lat) cos(lon + 180), z = r cos(lat) sin(lon + 180).
    double lon = std::atan2(static_cast<double>(p.Z), static_cast<double>(p.X)) * 180.0 / M_PI - 180.0;
    while (lon < 0) lon += 360.0;
    return lon;
}

double Radius(float x, float y, float z) { return std::sqrt(double(x) * x + double(y) * y + double(z) * z); }

// A camera looking at the sphere point `aim` from outside: points on the
// near hemisphere have negative depth; the screen is the plane through the
// centre, `scale` pixels per scene unit, `aim` at the viewport centre.
SceneProjector CameraOn(const ScenePosition& aim, double scale) {
    const double r = std::sqrt(double(aim.X * aim.X + aim.Y * aim.Y + aim.Z * aim.Z));
    const double n[3] = {double(aim.X) / r, double(aim.Y) / r, double(aim.Z) / r};
    // Two screen axes perpendicular to the view direction.
    double u[3] = {-n[2], 0, n[0]};
    const double ul = std::sqrt(u[0] * u[0] + u[2] * u[2]);
    u[0] /= ul, u[2] /= ul;
    const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
    return [=](const ScenePosition& p) {
        const double q[3] = {double(p.X), double(p.Y), double(p.Z)};
        ProjectedStar s;
        s.X = kW / 2 + scale * (q[0] * u[0] + q[1] * u[1] + q[2] * u[2]);
        s.Y = kH / 2 + scale * (q[0] * v[0] + q[1] * v[1] + q[2] * v[2]);
        s.Depth = -(q[0] * n[0] + q[1] * n[1] + q[2] * n[2]) / r;
        return s;
    };
}

int FigureIndex(const SkyCatalogue& cat, const std::string& name) {
    for (size_t i = 0; i < cat.FigureList.size(); ++i)
        if (cat.FigureList[i].Name == name) return static_cast<int>(i);
    return -1;
}

}  // namespace

TEST(LaserPick, FirstStarWithin24PixelsInsideViewportInFront) {
    struct Case {
        const char* what;
        std::vector<ProjectedStar> stars;
        double x, y;
        int picked;
    } cases[] = {
        {"two within 24 px: the earlier, though farther", {{110, 100, -1}, {101, 100, -1}}, 100, 100, 0},
        {"first too far", {{125, 100, -1}, {101, 100, -1}}, 100, 100, 1},
        {"exactly 24 px", {{100, 124, -1}}, 100, 100, 0},
        {"24.1 px", {{100, 124.1, -1}}, 100, 100, -1},
        {"diagonal 17+17 px (24.04)", {{117, 117, -1}}, 100, 100, -1},
        {"behind the globe (depth 0)", {{100, 100, 0}, {105, 100, -0.1}}, 100, 100, 1},
        {"behind the globe (depth > 0)", {{100, 100, 0.5}}, 100, 100, -1},
        {"on the left edge", {{0, 10, -1}}, 5, 10, -1},
        {"on the right edge", {{kW, 10, -1}}, kW - 5, 10, -1},
        {"above the viewport", {{50, -3, -1}}, 50, 3, -1},
        {"below the viewport", {{50, kH + 2, -1}}, 50, kH - 2, -1},
        {"just inside", {{0.5, kH - 0.5, -1}}, 5, kH - 5, 0},
        {"no stars", {}, 100, 100, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(PickProjectedStar(c.stars, c.x, c.y, kW, kH), c.picked) << c.what;
}

TEST(LaserPick, StarDescription) {
    BSCrec s;
    s.bayer = " Alp ";
    s.cons = "Ori ";
    s.mv = 50;
    s.ar = 8879292;
    s.de = 740694;
    EXPECT_EQ(StarDescription(s), "Alp Ori  m+0.5 RA 05h55'10\" DEC 7.4\xC2\xB0");
    s.mv = -146;
    s.de = -1671612;
    s.ar = 10128338;
    EXPECT_EQ(StarDescription(s), "Alp Ori  m-1.5 RA 06h45'08\" DEC -16.7\xC2\xB0");
    s.mv = 0;
    EXPECT_EQ(StarDescription(s).substr(0, 12), "Alp Ori  m0.");
}

TEST(LaserPick, ClickOnBetelgeusePicksItAndItsFigure) {
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    ASSERT_TRUE(cat.StarsReady);
    const Stars_rec* betelgeuse = FindStar(cat, 39801);
    ASSERT_NE(betelgeuse, nullptr);
    const long double gst = 123.4L, radius = 250.0L;
    const ScenePosition aim = StarScenePosition(betelgeuse->Info, gst, radius);
    // 40 px per scene unit: 24 px is about 0.14 degrees, no other bright star that close.
    const SceneProjector camera = CameraOn(aim, 40.0);

    const LaserShot shot = ShootWithLaser(cat, gst, radius, camera, kW / 2 + 12, kH / 2 - 15, kW, kH);
    ASSERT_TRUE(shot.Hit);
    EXPECT_EQ(shot.HD, 39801);
    EXPECT_EQ(cat.SelectedStarHD, 39801);
    EXPECT_EQ(shot.Lidar.target, "Alp Ori  m+0.5 RA 05h55'10\" DEC 7.4\xC2\xB0");
    EXPECT_NEAR(Radius(shot.Lidar.X, shot.Lidar.Y, shot.Lidar.Z), 250.0, 1e-3);
    // Sub-stellar point: latitude the declination, longitude RA - GST.
    EXPECT_NEAR(-shot.Lidar.Y / 250.0, std::sin(7.40694 * M_PI / 180), 1e-6);
    EXPECT_NEAR(Longitude({shot.Lidar.X, shot.Lidar.Y, shot.Lidar.Z}), 88.79292 - 123.4 + 360, 1e-3);
    EXPECT_NEAR(shot.HintX, kW / 2, 1e-6);
    EXPECT_NEAR(shot.HintY, kH / 2, 1e-6);
    const int orion = FigureIndex(cat, "Orion");
    ASSERT_GE(orion, 0);
    EXPECT_EQ(shot.FigureIndex, orion);
    EXPECT_EQ(cat.SelectedFigure, orion);
    EXPECT_EQ(shot.HintText, "Orion\r" + cat.FigureList[static_cast<size_t>(orion)].Name_EN);
    EXPECT_EQ(shot.InfoLink, cat.FigureList[static_cast<size_t>(orion)].www);
}

TEST(LaserPick, StarOnTheFarSideOrOffScreenIsNotPicked) {
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    const Stars_rec* betelgeuse = FindStar(cat, 39801);
    ASSERT_NE(betelgeuse, nullptr);
    const ScenePosition aim = StarScenePosition(betelgeuse->Info, 0, 250);
    cat.SelectedStarHD = 424;
    cat.SelectedFigure = 3;

    // The camera looks at the opposite point of the sphere: Betelgeuse
    // projects to the centre of the screen but lies behind.
    const SceneProjector behind = CameraOn({-aim.X, -aim.Y, -aim.Z}, 40.0);
    const ProjectedStar p = behind(aim);
    EXPECT_NEAR(p.X, kW / 2, 1e-6);
    EXPECT_GT(p.Depth, 0);
    LaserShot shot = ShootWithLaser(cat, 0, 250, behind, p.X, p.Y, kW, kH);
    // Whatever else is there must be a front star, never Betelgeuse.
    EXPECT_NE(shot.HD, 39801);

    // Aimed at Betelgeuse but the viewport is too small to hold the centre.
    const SceneProjector front = CameraOn(aim, 40.0);
    shot = ShootWithLaser(cat, 0, 250, front, kW / 2, kH / 2, kW / 2, kH / 2);
    EXPECT_FALSE(shot.Hit);
    EXPECT_EQ(cat.SelectedStarHD, 424);  // a miss changes nothing
    EXPECT_EQ(cat.SelectedFigure, 3);

    // Catalogue not ready: nothing is picked.
    cat.StarsReady = false;
    shot = ShootWithLaser(cat, 0, 250, front, kW / 2, kH / 2, kW, kH);
    EXPECT_FALSE(shot.Hit);
}

TEST(LaserBeam, StarBeamFollowsTheSkyBodyBeamAimsAtTheSubBodyPoint) {
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    TLidar lidar;
    ASSERT_TRUE(AimStarBeam(cat, 39801, 0, 250, lidar));
    const double lon0 = Longitude({lidar.X, lidar.Y, lidar.Z});
    ASSERT_TRUE(AimStarBeam(cat, 39801, 90, 250, lidar));
    const double lon90 = Longitude({lidar.X, lidar.Y, lidar.Z});
    EXPECT_NEAR(std::fmod(lon0 - lon90 + 360, 360), 90.0, 1e-3);
    EXPECT_EQ(lidar.target.substr(0, 9), "Alp Ori  ");

    const TLidar before = lidar;
    EXPECT_FALSE(AimStarBeam(cat, 1, 0, 250, lidar));  // unknown star: unchanged
    EXPECT_EQ(lidar.X, before.X);
    EXPECT_EQ(lidar.target, before.target);

    TOrbital_Elements body;
    body.RA = 100;
    body.DEC = 20;
    body.sR = 30;
    AimBodyBeam(body, 10, "Mars m1.0", lidar);
    const ScenePoint want = GeoToScene(20, 90, 30);
    EXPECT_NEAR(lidar.X, static_cast<double>(want.X), 1e-4);
    EXPECT_NEAR(lidar.Y, static_cast<double>(want.Y), 1e-4);
    EXPECT_NEAR(lidar.Z, static_cast<double>(want.Z), 1e-4);
    EXPECT_EQ(lidar.target, "Mars m1.0");
    body.RA = 5;  // RA - GST negative: wrapped to 355
    AimBodyBeam(body, 10, "", lidar);
    EXPECT_NEAR(Longitude({lidar.X, lidar.Y, lidar.Z}), 355.0, 1e-3);

    const std::pair<int, BeamKind> kinds[] = {
        {1, BeamKind::Star}, {2, BeamKind::Body}, {3, BeamKind::None}, {-1, BeamKind::None}, {0, BeamKind::None}};
    for (const auto& [kind, beam] : kinds) EXPECT_EQ(BeamForSelection(kind), beam) << kind;
}

TEST(LaserBeam, BodyDescriptionText) {
    TOrbital_Elements b;
    b.Name = "Mars";
    b.Mv = 1.234L;
    b.RA = 90.0L;
    b.DEC = -23.456L;
    b.DISTANCE = 1.2344L;
    b.Phase = 45.67L;
    EXPECT_EQ(BodyDescription(b, kMars), "Mars m1.2 RA 06h00'00\" DEC -23.5\xC2\xB0 1.23AU");
    b.Name = "Uranus";
    b.Mv = 5.7L;
    b.DISTANCE = 19.123L;
    EXPECT_EQ(BodyDescription(b, kUranus), "Uranus m+5.7 RA 06h00'00\" DEC -23.5\xC2\xB0 19.12AU");
    b.Name = "Moon";
    b.Mv = -12.7L;
    EXPECT_EQ(BodyDescription(b, kMoon), "Moon m-12.7 RA 06h00'00\" DEC -23.5\xC2\xB0 45.7%");
}
