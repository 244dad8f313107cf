// The globe drawn without a window (Xvfb with Mesa's software renderer in
// CI): the same picture as the globe view, and the globe pictures of
// `velmora-cli snapshot`, checked by their pixels; without OpenGL the
// command skips the globe and still writes the other pictures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <filesystem>

#include "astro/bodies.h"
#include "astro/stars.h"
#include "astro/timescales.h"
#include "common/datetime.h"
#include "globe/globepicture.h"
#include "globe/globeview.h"
#include "ovals/ovals.h"
#include "sites/stations.h"
#include "support/cli.h"
#include "support/pixels.h"
#include "support/testdirs.h"

using namespace velmora;
using velmora::test::MeanColor;

namespace {

// Warm, bright pixels: the city lights of the night side.
int LightPixels(const QImage& img, QRect area) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (qRed(p) > 90 && qRed(p) >= qGreen(p) && qGreen(p) > qBlue(p) + 20) ++n;
        }
    return n;
}

Station_rec BuiltInStation(const std::string& name) {
    for (const Station_rec& s : DefaultStations())
        if (s.Name == name) return s;
    ADD_FAILURE() << "no built-in station " << name;
    return {};
}

const QSize kPictureSize(kGlobePictureWidth, kGlobePictureHeight);

}  // namespace

// The off-screen picture and the globe view, given the same state and the
// camera where the fly-to ends, draw the same pixels.
TEST(GlobePicture, DrawsWhatTheGlobeViewShows) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    const TDateTime t = EncodeDateTime(2024, 3, 10, 22, 0, 0);
    Ephemeris eph;
    SetBodyLinks(eph);
    UpdateBodies(eph, t);
    const long double gst = GreenwichSiderealTimeDeg(JulianDate(t));
    const long double ra = eph.Bodies[kSun].RA, dec = eph.Bodies[kSun].DEC;
    const Station_rec st = BuiltInStation("Tromso");
    GeomagneticFrame frame;
    OvalState ovals;

    GlobeView view;
    view.resize(kPictureSize);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.InstallTextures(dir.path(), &cat);
    Ephemeris viewEph = eph;
    view.SetSky(viewEph, t, gst, ra, dec);
    view.PlaceSolarSystem(viewEph, gst, ra, dec, t);
    view.SetStation(QString::fromStdString(st.Name), st.latitude, st.Longitude, double(st.ViewAltitude));
    view.SetMagneticPoles(frame.Poles);
    MakeOvals(OvalModel::Starkov, ovals, {5, gst, ra}, frame, view.OvalMeshes());
    view.SetStartupDone(true);
    view.GotoButtonClick();
    QTRY_VERIFY_WITH_TIMEOUT(!view.FlyToRunning(), 5000);
    // The view as it stands once its textures' compressed copies are in.
    for (int i = 0; i < 250 && view.Scene().compressionPending(); ++i) {
        QTest::qWait(20);
        view.grabFramebuffer();
    }
    ASSERT_FALSE(view.Scene().compressionPending());
    const QImage shown = view.grabFramebuffer().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), kPictureSize);

    GlobePicture picture;
    QString why;
    ASSERT_TRUE(picture.Initialize(&why)) << why.toStdString();
    picture.InstallTextures(cat);
    Ephemeris pictureEph = eph;
    picture.SetSky(pictureEph, t, gst, ra, dec);
    picture.SetMagneticPoles(frame.Poles);
    MakeOvals(OvalModel::Starkov, ovals, {5, gst, ra}, frame, picture.OvalMeshes());
    const QImage drawn = picture.Render(st);
    ASSERT_EQ(drawn.size(), kPictureSize);
    const auto out = test::OutputDir("globe-picture");
    shown.save(QString::fromStdString((out / "view.png").string()));
    drawn.save(QString::fromStdString((out / "picture.png").string()));

    long differing = 0;
    double sum = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb a = shown.pixel(x, y), b = drawn.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            sum += d;
            if (d > 6) ++differing;
        }
    const long total = long(shown.width()) * shown.height();
    EXPECT_LT(differing, total / 500) << differing << " of " << total << " pixels differ";
    EXPECT_LT(sum / double(total), 0.5);
    // Not two empty pictures: the view shows the globe.
    EXPECT_GT(qGray(MeanColor(shown, QPoint(160, 120), 20)), 30);
}

TEST(GlobePicture, RenderBeforeInitializeGivesNoPicture) {
    GlobePicture picture;
    EXPECT_FALSE(picture.Ready());
    EXPECT_TRUE(picture.Render(BuiltInStation("Tromso")).isNull());
}

// ---- velmora-cli snapshot ----------------------------------------------------

namespace {

struct SnapshotRun {
    test::CliResult result;
    std::filesystem::path dir;
    QImage Picture(const std::string& file) const {
        return QImage(QString::fromStdString((dir / file).string()), "JPG");
    }
};

SnapshotRun Snapshot(const std::string& station, const std::string& kp, const std::string& sub) {
    SnapshotRun run;
    run.dir = test::OutputDir("globe-snapshot") / sub;
    std::filesystem::remove_all(run.dir);
    run.result = test::RunCliCapture(
        {"snapshot", "--out", run.dir.string(), "--station", station, "--utc", "2024-03-10T22:00:00", "--kp", kp});
    return run;
}

bool Greenish(QRgb c) { return qGreen(c) > qRed(c) + 30 && qGreen(c) > qBlue(c) + 30; }

}  // namespace

// Troms\u00f8 at 22 UT in March with Kp 5: the camera hangs over the station,
// the station lies under the oval, Europe south of it shows its lights.
// The same place with Kp 0 lies south of the oval.
TEST(GlobeSnapshot, TromsoUnderTheOvalAtNight) {
    const SnapshotRun kp5 = Snapshot("Tromso", "5", "kp5");
    ASSERT_EQ(kp5.result.code, 0) << kp5.result.err;
    EXPECT_EQ(kp5.result.out.find("skipped"), std::string::npos) << kp5.result.out;
    EXPECT_NE(kp5.result.out.find("3 pictures written"), std::string::npos) << kp5.result.out;
    QFile file(QString::fromStdString((kp5.dir / "Tromso.jpg").string()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(3) == QByteArray("\xFF\xD8\xFF", 3));  // a JPEG stream
    const QImage globe = kp5.Picture("Tromso.jpg");
    ASSERT_FALSE(globe.isNull());
    EXPECT_EQ(globe.size(), kPictureSize);
    for (const char* other : {"Tromsoasc.jpg", "Tromsosun.jpg"}) EXPECT_FALSE(kp5.Picture(other).isNull()) << other;

    // The station marker (red ball under the orange view marker) in the middle.
    const QPoint centre(kPictureSize.width() / 2, kPictureSize.height() / 2);
    const QRgb mark = MeanColor(globe, centre, 2);
    EXPECT_GT(qRed(mark), 180);
    EXPECT_GT(qRed(mark), qBlue(mark) + 100);
    // Oval green east and west of the station, beyond the halo.
    for (const QPoint p : {centre + QPoint(90, 0), centre - QPoint(90, 0)})
        EXPECT_TRUE(Greenish(MeanColor(globe, p, 4))) << p.x() << "," << p.y() << " "
                                                      << std::hex << MeanColor(globe, p, 4);
    // The night side: Europe's lights in the lower part of the picture.
    EXPECT_GT(LightPixels(globe, QRect(0, centre.y() + 80, globe.width(), globe.height() - centre.y() - 80)), 300);

    const SnapshotRun kp0 = Snapshot("Tromso", "0", "kp0");
    ASSERT_EQ(kp0.result.code, 0) << kp0.result.err;
    const QImage quiet = kp0.Picture("Tromso.jpg");
    ASSERT_EQ(quiet.size(), kPictureSize);
    for (const QPoint p : {centre + QPoint(90, 0), centre - QPoint(90, 0)})
        EXPECT_FALSE(Greenish(MeanColor(quiet, p, 4))) << p.x() << "," << p.y();
}

// Over the magnetic north pole the camera stands farther out: the whole
// globe in the middle, space with its stars around it.
TEST(GlobeSnapshot, MagneticPoleShowsTheWholeGlobeInSpace) {
    const SnapshotRun run = Snapshot("Magnetic NP", "5", "pole");
    ASSERT_EQ(run.result.code, 0) << run.result.err;
    const QImage globe = run.Picture("Magnetic NP.jpg");
    ASSERT_EQ(globe.size(), kPictureSize);
    const QPoint centre(kPictureSize.width() / 2, kPictureSize.height() / 2);
    // Corners: dark space (a star here and there).
    for (const QPoint corner : {QPoint(12, 12), QPoint(globe.width() - 13, 12), QPoint(12, globe.height() - 13),
                                QPoint(globe.width() - 13, globe.height() - 13)})
        EXPECT_LT(qGray(MeanColor(globe, corner, 10)), 25) << corner.x() << "," << corner.y();
    // Around the pole marker, inside the oval: the polar cap, not space.
    EXPECT_GT(qGray(MeanColor(globe, centre, 30)), 30);
    // The oval ring around the pole, right of it and above it.
    for (const QPoint p : {centre + QPoint(95, 0), centre + QPoint(0, -87)})
        EXPECT_TRUE(Greenish(MeanColor(globe, p, 3))) << p.x() << "," << p.y() << " " << std::hex
                                                      << MeanColor(globe, p, 3);
}

// Without OpenGL (the off-screen platform with no display, or a display
// that cannot be reached): one line says the globe is skipped, the other
// pictures are written, the exit code is 0.
TEST(GlobeSnapshot, WithoutOpenGLTheGlobeIsSkipped) {
    struct Case {
        const char* name;
        const char* display;   // nullptr: no DISPLAY
        const char* platform;  // nullptr: QT_QPA_PLATFORM not set
    };
    for (const Case& c : {Case{"offscreen", nullptr, "offscreen"}, Case{"nodisplay", nullptr, nullptr},
                          Case{"deaddisplay", ":4711", nullptr}}) {
        SCOPED_TRACE(c.name);
        const auto dir = test::OutputDir("globe-snapshot") / c.name;
        std::filesystem::remove_all(dir);
        QProcess cli;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove("DISPLAY");
        env.remove("WAYLAND_DISPLAY");
        env.remove("QT_QPA_PLATFORM");
        if (c.display) env.insert("DISPLAY", c.display);
        if (c.platform) env.insert("QT_QPA_PLATFORM", c.platform);
        cli.setProcessEnvironment(env);
        cli.start(VELMORA_CLI_EXE, {"snapshot", "--out", QString::fromStdString(dir.string()), "--station",
                                    "Tromso", "--utc", "2024-03-10T22:00:00", "--kp", "5"});
        ASSERT_TRUE(cli.waitForFinished(60000));
        EXPECT_EQ(cli.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(cli.exitCode(), 0) << cli.readAllStandardError().toStdString();
        const QString out = QString::fromLocal8Bit(cli.readAllStandardOutput());
        const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 2) << out.toStdString();
        EXPECT_TRUE(lines[0].startsWith("globe pictures skipped: ")) << lines[0].toStdString();
        EXPECT_TRUE(lines[1].startsWith("2 pictures written")) << lines[1].toStdString();
        EXPECT_FALSE(std::filesystem::exists(dir / "Tromso.jpg"));
        for (const char* f : {"Tromsoasc.jpg", "Tromsosun.jpg"})
            EXPECT_FALSE(QImage(QString::fromStdString((dir / f).string()), "JPG").isNull()) << f;
    }
}
