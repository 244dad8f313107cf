// The globe inside the running application (Xvfb with Mesa in CI): after
// the first heavy refresh the globe tab shows the Earth, the night lights,
// the oval meshes and the markers; a click on the Moon describes it.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainwindow.h"
#include "app/tabs.h"
#include "astro/timescales.h"
#include "common/datetime.h"
#include "globe/globeview.h"
#include "support/pixels.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::MeanColor;
using velmora::test::Pump;

namespace {

int LightPixels(const QImage& img, QPointF c, int r) {
    int n = 0;
    for (int y = int(c.y()) - r; y <= int(c.y()) + r; ++y)
        for (int x = int(c.x()) - r; x <= int(c.x()) + r; ++x) {
            if (!img.rect().contains(x, y)) continue;
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 90 && qRed(p) >= qGreen(p) && qGreen(p) > qBlue(p) + 20) ++n;
        }
    return n;
}

class AppGlobeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        qputenv("VELMORA_DATA_FOLDER", dataDir.path().toLocal8Bit());
    }
    QTemporaryDir dataDir;
};

QPointF Pixel(GlobeView& v, double lat, double lon, double r) {
    const Vec3 p = GeoToScene(lat, lon, r * kEarthScale);
    return v.ProjectToPixels(QVector3D(float(p.x), float(p.y), float(p.z))).value_or(QPointF(-1, -1));
}

QPointF QuadCentre(GlobeView& v, const OvalBand& band, int i) {
    const GeoPoint& a = band.Equatorward[std::size_t(i)];
    const GeoPoint& b = band.Poleward[std::size_t(i)];
    // Midway between the boundaries (the band is narrow enough).
    const Vec3 pa = GeoToScene(a.Latitude, a.Longitude, OvalRadius * kEarthScale);
    const Vec3 pb = GeoToScene(b.Latitude, b.Longitude, OvalRadius * kEarthScale);
    return v.ProjectToPixels(QVector3D(float(pa.x + pb.x) / 2, float(pa.y + pb.y) / 2, float(pa.z + pb.z) / 2))
        .value_or(QPointF(-1, -1));
}

TEST_F(AppGlobeTest, FirstHeavyRefreshShowsTheGlobeAndTheMoonAnswersAClick) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 14, 0, 0);
    MainWindow w([now] { return now; });
    w.resize(1280, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* tab = w.findChild<GlobeTab*>("TabItem1");
    ASSERT_NE(tab, nullptr);
    GlobeView* gv = tab->globeView();
    ASSERT_NE(gv, nullptr);
    EXPECT_EQ(w.Tabs()->currentIndex(), int(kTabGlobe));

    // The first tick completes start-up, builds the ovals into the meshes
    // and flies to the station.
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 20000 && (w.Engine().State().StartupState < 1 ||
                                   gv->Scene().find("OvalN")->meshVertices().size() != 800 * 3))
        Pump(100);
    ASSERT_GE(w.Engine().State().StartupState, 1);
    ASSERT_EQ(gv->Scene().find("OvalN")->meshVertices().size(), 800u * 3);
    EXPECT_EQ(gv->Scene().find("CuspS")->meshIndices().size(), 240u);
    Pump(1500);  // the fly-to animation (1 s)
    EXPECT_FALSE(gv->FlyToRunning());
    EXPECT_NEAR(double(gv->ObserverLatitude()), double(w.Station().StationLatitude), 1e-9);
    EXPECT_NEAR(gv->Rig().Z, double(w.Station().ViewAltitude), 1e-9);
    std::printf("GL: %s\n", qPrintable(gv->GlInfo()));

    // Textures were written into the data folder at the first show.
    for (const char* f : {kEarthMapFile, kEarthMapNightFile, kStarMapFile, kAsterismFile})
        EXPECT_TRUE(QFileInfo::exists(dataDir.filePath(f))) << f;

    // Zoom out with the button until the whole globe shows.
    for (int i = 0; i < 10; ++i) gv->Image4Click();
    EXPECT_NEAR(gv->Rig().Z, double(w.Station().ViewAltitude) - 10, 1e-9);
    Pump(300);
    const QImage shot = tab->grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(QString::fromStdString((test::OutputDir("screenshots") / "app-globe-tab.png").string())));
    const QImage img = gv->grabFramebuffer().convertToFormat(QImage::Format_RGB32);

    // Day over the Sahara, city lights over the Volga at 14 UT.
    EXPECT_GT(qGray(MeanColor(img, Pixel(*gv, 25, -5, 0.5), 6)), 60);
    EXPECT_GT(LightPixels(img, Pixel(*gv, 56, 52, 0.5), 60), 40);
    // The green band with the red noon sector.
    const OvalBand& north = w.Ovals().ElectronNorth;
    const QRgb band = MeanColor(img, QuadCentre(*gv, north, 120), 1);
    EXPECT_GT(qGreen(band), qRed(band) + 30);
    const QRgb cusp = MeanColor(img, QuadCentre(*gv, north, 0), 1);
    EXPECT_GT(qRed(cusp), qGreen(cusp) + 30);
    // Station, poles and the sub-solar point are pinned.
    const auto lines = gv->Scene().lastLines().at("SphereEarth");
    EXPECT_GE(lines.size(), 4u);

    // Look from beside the Moon and click it: Text1 describes it with "%".
    const TOrbital_Elements& moon = w.Bodies().Bodies[kMoon];
    long double lon = WrapAngle(moon.RA - w.Sky().GST, 360.0L);
    if (lon > 180) lon -= 360;
    const long double lat = moon.DEC > 0 ? moon.DEC - 30 : moon.DEC + 30;
    const FlyToStops s = FlyToStopValues(lat, lon, -20);
    gv->Rig() = CameraRig{s.RotationX, s.RotationY, -20};
    gv->SetObserver(lat, lon);
    gv->grabFramebuffer();
    const auto px = gv->BodyPixel(kMoon);
    ASSERT_TRUE(px.has_value());
    QTest::mouseClick(gv, Qt::LeftButton, {}, px->toPoint());
    QLabel* text1 = w.findChild<QLabel*>("Text1");
    ASSERT_NE(text1, nullptr);
    std::printf("Text1: %s\n", qPrintable(text1->text()));
    EXPECT_TRUE(text1->text().startsWith("Moon m")) << text1->text().toStdString();
    EXPECT_TRUE(text1->text().endsWith("%")) << text1->text().toStdString();
}

}  // namespace
