// Drawing inputs of the globe (track and beam lines) and the rocket track
// painted on an all-sky picture, checked by its pixels.

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "satellites/rocketpicture.h"
#include "support/testdirs.h"

using namespace velmora::sat;
namespace fs = std::filesystem;

namespace {

bool RepositoryResource(const std::string& name, std::string& text) {
    std::ifstream in(velmora::test::SourceDir() / "resources" / "rockets" / (name + ".txt"), std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    text = s.str();
    return true;
}

RocketState Loaded(const std::string& item) {
    const fs::path dir = velmora::test::OutputDir("rockets") / "picture";
    const auto items = RocketItems();
    const int index = static_cast<int>(std::find(items.begin(), items.end(), item) - items.begin());
    RocketState st;
    EXPECT_EQ(LoadRocket(st, index, dir.string(), RepositoryResource).Status, RocketLoadStatus::Loaded);
    return st;
}

// The all-sky projection: zenith at the centre, horizon at radius R, north up, east right.
constexpr double kCx = 320, kCy = 320, kR = 237.04;
QPointF ProjectSky(double az, double el) {
    const double r = kR * (1 - el / 90);
    return {kCx + r * std::sin(az * M_PI / 180), kCy - r * std::cos(az * M_PI / 180)};
}

}  // namespace

TEST(RocketDrawing, GlobeLinesJoinConsecutiveSamples) {
    const RocketState st = Loaded("SS-520-2");
    EXPECT_TRUE(RocketGlobeLines(st, false).empty());
    const auto lines = RocketGlobeLines(st, true);
    ASSERT_EQ(lines.size(), st.RocketTrack.size() - 1);
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].Color, 0xFFFFA500u);
        EXPECT_DOUBLE_EQ(lines[i].Opacity, 0.6);
        EXPECT_EQ(lines[i].From.X, st.RocketTrack[i].X);
        EXPECT_EQ(lines[i].To.Z, st.RocketTrack[i + 1].Z);
    }
    RocketState failed = st;
    failed.RocketLoaded = false;  // a load that stopped part-way is not drawn
    EXPECT_TRUE(RocketGlobeLines(failed, true).empty());
}

TEST(RocketDrawing, BeamLineFollowsTheSelectionKind) {
    TLidar star, body;
    star.X = 1, star.Y = 2, star.Z = 3;
    body.X = -4, body.Y = 5, body.Z = -6;
    auto b = BeamLine(1, star, body);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Color, 0xFFFF0000u);
    EXPECT_EQ(b->To.Z, 3);
    EXPECT_EQ(b->From.X, 0);
    b = BeamLine(2, star, body);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Color, 0xFF00FF00u);
    EXPECT_EQ(b->To.X, -4);
    EXPECT_FALSE(BeamLine(3, star, body));
    EXPECT_FALSE(BeamLine(-1, star, body));
}

TEST(RocketDrawing, SkyTrackFromAndoyaIsOrangeInTheNorth) {
    const RocketState st = Loaded("CAPER-2");
    const double lat = 69.2943, lon = 16.0193;
    QImage img(640, 640, QImage::Format_ARGB32);
    img.fill(Qt::black);
    QImage untouched = img;
    {
        QPainter p(&img);
        DrawRocketSkyTrack(p, st, false, lat, lon, 0.0, ProjectSky);
    }
    EXPECT_EQ(img, untouched);  // "Rocket" unticked: nothing drawn

    {
        QPainter p(&img);
        p.setPen(QColor(90, 90, 90));
        p.drawEllipse(QPointF(kCx, kCy), kR, kR);
        DrawRocketSkyTrack(p, st, true, lat, lon, 0.0, ProjectSky);
    }
    // The apogee sample, seen from the launch site, is high in the sky.
    size_t top = 0;
    for (size_t i = 0; i < st.RocketTrack.size(); ++i)
        if (st.RocketTrack[i].Altitude > st.RocketTrack[top].Altitude) top = i;
    const RocketAzEl apogee = RocketSampleAzEl(lat, lon, 0.0, st.RocketTrack[top]);
    EXPECT_GT(apogee.Elevation, 45.0);
    const QPointF a = ProjectSky(apogee.Azimuth, apogee.Elevation);
    const QColor c = img.pixelColor(qRound(a.x()), qRound(a.y()));
    // Orange at 0.6 over black: (153, 99, 0).
    EXPECT_NEAR(c.red(), 153, 12);
    EXPECT_NEAR(c.green(), 99, 12);
    EXPECT_LE(c.blue(), 10);
    // The launch point is the zenith; the flight goes north-north-west, so
    // the southern half of the picture stays dark.
    EXPECT_GT(img.pixelColor(qRound(kCx), qRound(kCy)).red(), 100);
    for (int y = 400; y < 550; y += 10) EXPECT_EQ(img.pixelColor(320, y), QColor(Qt::black)) << y;
    const auto out = velmora::test::OutputDir("screenshots") / "sky-rocket-track-caper2-andoya.png";
    EXPECT_TRUE(img.save(QString::fromStdString(out.string())));
}
