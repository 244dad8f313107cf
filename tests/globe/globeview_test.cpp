// The globe view on a real display (Xvfb with Mesa's software renderer in
// CI): what it draws, checked by pixels, and how it reacts to input.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEnterEvent>
#include <QFileInfo>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>

#include "astro/bodies.h"
#include "astro/skytextures.h"
#include "astro/stars.h"
#include "astro/timescales.h"
#include "common/datetime.h"
#include "globe/globebutton.h"
#include "globe/globeview.h"
#include "ovals/ovals.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

// Degrees, north and east positive. The same pair is given to SetStation and used again to work
// out where the marker and the end of a flight must be.
constexpr double kTromsoLat = 69.65, kTromsoLon = 18.96;

// A body's geographic longitude is its right ascension minus gst, so the bodies and the sidereal
// time have to belong to the same moment t. Keeping the three together stops a test from mixing
// two moments.
struct SkyAt {
    Ephemeris eph;
    TDateTime t = 0;
    long double gst = 0;
};

SkyAt Sky(TDateTime t) {
    SkyAt s;
    s.t = t;
    UpdateBodies(s.eph, t);
    SetBodyLinks(s.eph);
    s.gst = GreenwichSiderealTimeDeg(JulianDate(t));
    return s;
}

// Each test gets a fresh fixture: its own temporary texture folder, a shown 1280 x 800 view, one
// fixed sky, the Tromso station and the ovals. The tests then move the camera through Rig() or
// FlyHome() and judge either the grabbed picture or the state of the scene objects.
class GlobeViewTest : public ::testing::Test {
protected:
    // May run twice on one fixture: the compressed backdrop test resets the view and calls it
    // again. It therefore makes a new view each time, while the folder, already filled by the
    // first run, is used again.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        SkyCatalogue cat;
        LoadSkyCatalogue(cat);
        view = std::make_unique<GlobeView>();
        view->resize(1280, 800);
        view->show();
        // The window has to be exposed before anything is uploaded or grabbed, since the widget
        // has its GL context only once it is shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        view->InstallTextures(dir.path(), &cat);
        // A fixed moment makes the pixel checks repeatable: the day and night points and the place
        // of the Moon all follow from 14:00 on 14 December 2026.
        sky = Sky(EncodeDateTime(2026, 12, 14, 14, 0, 0));
        const TOrbital_Elements& sun = sky.eph.Bodies[kSun];
        view->SetSky(sky.eph, sky.t, sky.gst, sun.RA, sun.DEC);
        view->PlaceSolarSystem(sky.eph, sky.gst, sun.RA, sun.DEC, sky.t);
        view->SetStation("Tromso", kTromsoLat, kTromsoLon, -14);
        GeomagneticFrame frame;
        // The meshes go straight into the view, while the band points stay in ovals, where
        // QuadCentre later reads them to find out which pixel to check.
        MakeStarkovOvals(ovals, OvalInputs{4, sky.gst, sun.RA}, frame, view->OvalMeshes());
        // Last, because the view pins no marker lines to the globe until start-up counts as done.
        view->SetStartupDone(true);
    }

    // Goes home by the button's own handler and runs the event loop until the flight is over, for
    // at most 5 seconds. Afterwards the camera stands over the station at Z = -14, which the fixed
    // pixel thresholds of the callers count on.
    void FlyHome() {
        view->GotoButtonClick();
        QTRY_VERIFY_WITH_TIMEOUT(!view->FlyToRunning(), 5000);
    }

    // Grabbing draws a new frame, so this also brings the visible flags, the view text and
    // lastLines() up to date. Several tests call it for that alone and drop the image.
    QImage Frame() { return view->grabFramebuffer().convertToFormat(QImage::Format_RGB32); }

    // Turns a place into the pixel where it appears with the camera as it stands now, so call it
    // after the last camera move. r is a radius before kEarthScale: 0.5 is the ground, OvalRadius
    // the height of the bands and pins. A point that cannot be projected fails the test and gives
    // (0, 0).
    QPointF EarthPixel(double lat, double lon, double r = 0.5) {
        const Vec3 p = GeoToScene(lat, lon, r * kEarthScale);
        auto px = view->ProjectToPixels(QVector3D(float(p.x), float(p.y), float(p.z)));
        EXPECT_TRUE(px.has_value());
        return px.value_or(QPointF());
    }

    // Declared before the view and so destroyed after it: the folder outlasts the view that was
    // given its path.
    QTemporaryDir dir;
    std::unique_ptr<GlobeView> view;
    SkyAt sky;
    OvalState ovals;
};

// Averages a square of 2r + 1 pixels a side, so r = 6 takes 169 pixels. Pixels outside the image
// are left out of both the sum and the count, and a square wholly outside gives 0.
double MeanLuminance(const QImage& img, QPointF c, int r) {
    double sum = 0;
    int n = 0;
    for (int y = int(c.y()) - r; y <= int(c.y()) + r; ++y)
        for (int x = int(c.x()) - r; x <= int(c.x()) + r; ++x) {
            if (!img.rect().contains(x, y)) continue;
            sum += qGray(img.pixel(x, y));
            ++n;
        }
    return n ? sum / n : 0;
}

// Averages each channel on its own over 2r + 1 pixels a side, rounding down. Unlike MeanLuminance
// it does not clip, so the whole square must lie inside the image, and r must not be negative or
// the count would be zero.
QRgb MeanColor(const QImage& img, QPointF c, int r) {
    long sr = 0, sg = 0, sb = 0, n = 0;
    for (int y = int(c.y()) - r; y <= int(c.y()) + r; ++y)
        for (int x = int(c.x()) - r; x <= int(c.x()) + r; ++x) {
            const QRgb p = img.pixel(x, y);
            sr += qRed(p);
            sg += qGreen(p);
            sb += qBlue(p);
            ++n;
        }
    return qRgb(int(sr / n), int(sg / n), int(sb / n));
}

// Warm, bright pixels: the city lights.
int LightPixels(const QImage& img, QPointF c, int r) {
    int n = 0;
    for (int y = int(c.y()) - r; y <= int(c.y()) + r; ++y)
        for (int x = int(c.x()) - r; x <= int(c.x()) + r; ++x) {
            const QRgb p = img.pixel(x, y);
            // Warm means red >= green and green more than 20 above blue. (200, 170, 120) counts,
            // as 170 > 140; white does not, as 255 is not above 275, so clouds or stars of neutral
            // colour add nothing.
            if (qRed(p) > 90 && qRed(p) >= qGreen(p) && qGreen(p) > qBlue(p) + 20) ++n;
        }
    return n;
}

// Centre of the i-th quad of a band, between points i and i + 1 of both edges, so i + 1 must still
// be a valid index. The four corners are averaged as scene points and projected once; averaging
// longitudes would go wrong for a quad lying across 180 degrees.
QPointF QuadCentre(GlobeView& v, const OvalBand& band, int i) {
    Vec3 s;
    for (const GeoPoint* g : {&band.Equatorward[std::size_t(i)], &band.Poleward[std::size_t(i)],
                              &band.Equatorward[std::size_t(i + 1)], &band.Poleward[std::size_t(i + 1)]}) {
        const Vec3 p = GeoToScene(g->Latitude, g->Longitude, OvalRadius * kEarthScale);
        s.x += p.x / 4;
        s.y += p.y / 4;
        s.z += p.z / 4;
    }
    return v.ProjectToPixels(QVector3D(float(s.x), float(s.y), float(s.z))).value_or(QPointF());
}

// Textures are made only where a file is missing. One file is removed and the second call must
// name just that one, which shows that the other four were left alone.
TEST_F(GlobeViewTest, TexturesAreWrittenIntoTheDataFolderAndRestored) {
    for (const char* f : {kEarthMapFile, kEarthMapNightFile, kStarMapFile, kAsterismFile, kIconFile})
        EXPECT_TRUE(QFileInfo::exists(QDir(dir.path()).filePath(f))) << f;
    EXPECT_EQ(QImage(QDir(dir.path()).filePath(kEarthMapFile)).size(), QSize(2048, 1024));
    ASSERT_TRUE(QFile::remove(QDir(dir.path()).filePath(kEarthMapFile)));
    // The null catalogue is enough here because only the Earth map is missing, and that is drawn
    // without any stars.
    const QStringList again = WriteMissingTextures(dir.path(), nullptr);
    EXPECT_EQ(again, QStringList{kEarthMapFile});
    EXPECT_EQ(QImage(QDir(dir.path()).filePath(kEarthMapFile)).size(), QSize(2048, 1024));
}

// One picture from above the station serves most checks: brightness by day and night, city lights,
// the colours of two oval sectors and the marker pins. Every pixel position is computed from
// coordinates, so the camera must stay put after FlyHome.
TEST_F(GlobeViewTest, DrawsDayNightOvalsAndMarkers) {
    FlyHome();
    ASSERT_TRUE(view->GlReady()) << view->GlInfo().toStdString();
    std::printf("GL: %s\n", qPrintable(view->GlInfo()));
    EXPECT_NEAR(view->Rig().Z, -14, 1e-9);
    EXPECT_NEAR(double(view->ObserverLatitude()), kTromsoLat, 1e-9);

    const QImage img = Frame();
    img.save(QString::fromStdString((test::OutputDir("screenshots") / "globe_view.png").string()));

    // At 14 UT the Sun stands near 23 S, 31 W: day over the Sahara, night
    // over the Volga and the Urals.
    const QPointF day = EarthPixel(25, -5), night = EarthPixel(56, 52);
    // Averages over 13 x 13 pixels, so that a single bright city or a dark patch of ground does
    // not decide the comparison.
    const double dayLum = MeanLuminance(img, day, 6), nightLum = MeanLuminance(img, night, 6);
    EXPECT_GT(dayLum, 60) << dayLum;
    EXPECT_LT(nightLum, dayLum / 2) << nightLum;
    // City lights over Europe: present with the night layer, gone without.
    const int lights = LightPixels(img, night, 60);
    // The same square is counted again with only the night layer switched off, so the drop can be
    // put down to that layer. It is switched back on for what follows.
    view->Scene().find("Night")->visible = false;
    const int without = LightPixels(Frame(), night, 60);
    view->Scene().find("Night")->visible = true;
    EXPECT_GT(lights, 40);
    // Integer division: with 41 lights the bound is 41 / 10 + 1 = 5, so at most 4 warm pixels may
    // remain.
    EXPECT_LT(without, lights / 10 + 1) << lights;

    // Midnight sample of the north band: green; noon sector: red.
    const QRgb band = MeanColor(img, QuadCentre(*view, ovals.ElectronNorth, 120), 1);
    EXPECT_GT(qGreen(band), qRed(band) + 30) << qRed(band) << " " << qGreen(band) << " " << qBlue(band);
    EXPECT_GT(qGreen(band), qBlue(band) + 30);
    const QRgb cusp = MeanColor(img, QuadCentre(*view, ovals.ElectronNorth, 0), 1);
    EXPECT_GT(qRed(cusp), qGreen(cusp) + 30) << qRed(cusp) << " " << qGreen(cusp) << " " << qBlue(cusp);

    // Markers: station, both poles and the sub-solar point with their pins.
    const auto lines = view->Scene().lastLines().at("SphereEarth");
    // These are the lines of the last frame drawn, the one without the night layer; the pins do
    // not depend on it. The order matters below: index 0 is a red pin and index 3 the yellow one.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0].color, QColor(Qt::red));
    EXPECT_EQ(lines[3].color, QColor(Qt::yellow));
    // Looks for one clearly red pixel within 5 x 5. A pin is only a thin line, so a mean would
    // drown it in the ground colour, and rounding may shift it by a pixel.
    auto reddish = [&](QPointF c) {
        for (int y = int(c.y()) - 2; y <= int(c.y()) + 2; ++y)
            for (int x = int(c.x()) - 2; x <= int(c.x()) + 2; ++x) {
                const QRgb p = img.pixel(x, y);
                if (qRed(p) > 150 && qGreen(p) < 90 && qBlue(p) < 90) return true;
            }
        return false;
    };
    // The station's pin sits under the orange view-location marker.
    const QRgb station = MeanColor(img, EarthPixel(kTromsoLat, kTromsoLon, OvalRadius), 1);
    EXPECT_GT(qRed(station), 120);
    EXPECT_GT(qRed(station), qBlue(station) + 50);
    const MagneticPoles poles;
    EXPECT_TRUE(reddish(EarthPixel(double(poles.NorthPoleLatitude), double(poles.NorthPoleLongitude), OvalRadius)));
}

// The entry for the Earth sphere must exist even when nothing is pinned, as at() demands the key;
// it is the list of lines that has to be empty.
TEST_F(GlobeViewTest, NothingIsPinnedBeforeStartUpCompletes) {
    view->SetStartupDone(false);
    Frame();
    EXPECT_TRUE(view->Scene().lastLines().at("SphereEarth").empty());
}

TEST_F(GlobeViewTest, ClickOnTheMoonDescribesIt) {
    const TOrbital_Elements& moon = sky.eph.Bodies[kMoon];
    // Brings the sub-Moon longitude into -180 to 180. With right ascension 10 and sidereal time
    // 100 the difference is -90, wrapped to 270 and then turned back to -90.
    long double lon = WrapAngle(moon.RA - sky.gst, 360.0L);
    if (lon > 180) lon -= 360;
    // Look from 30 degrees beside the sub-Moon point: the Moon is in view.
    const long double lat = moon.DEC > 0 ? moon.DEC - 30 : moon.DEC + 30;
    const FlyToStops s = FlyToStopValues(lat, lon, -20);
    // No flight runs here, so the camera and the observer's place are set by hand, both to the
    // same point; the view judges the Moon's visibility by the observer's place.
    view->Rig() = CameraRig{s.RotationX, s.RotationY, -20};
    view->SetObserver(lat, lon);
    // The Moon's visible flag is settled while drawing, so a frame is needed before it is read and
    // before the Moon is clicked.
    Frame();
    ASSERT_TRUE(view->Scene().find("Moon")->visible);
    const auto px = view->BodyPixel(kMoon);
    ASSERT_TRUE(px.has_value());
    ASSERT_TRUE(view->rect().contains(px->toPoint()));
    const QImage img = Frame();
    EXPECT_GT(MeanLuminance(img, *px, 2), 8);

    // Attached before the click, so the first recorded signal is the one the click caused.
    QSignalSpy status(view.get(), &GlobeView::statusTextChanged);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, px->toPoint());
    ASSERT_GE(status.count(), 1);
    const QString text = status.first().first().toString();
    std::printf("Moon click: %s\n", qPrintable(text));
    EXPECT_TRUE(text.startsWith("Moon m")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("%")) << text.toStdString();
    EXPECT_EQ(view->SelectedObjectKind(), 2);
    EXPECT_EQ(view->SelectedBody(), int(kMoon));
    EXPECT_TRUE(view->InfoLink().endsWith(QString::fromStdString(moon.www)));
    EXPECT_TRUE(view->findChild<GlobeButton*>("Image2")->Highlighted());
    // The green body beam is drawn to the Moon.
    Frame();
    const auto lines = view->Scene().lastLines().at("SphereEarth");
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const scene::SceneLine& l) {
        return l.color == QColor(Qt::green);
    }));
}

// Straight above the sub-Moon point the Moon would stand between the camera and the Earth, so it
// is hidden. From beyond it, at -20, the text speaks of its dark side; from -8, inside its
// distance, the text gives the ordinary place again.
TEST_F(GlobeViewTest, MoonOverheadIsHiddenAndTheDarkSideShows) {
    const TOrbital_Elements& moon = sky.eph.Bodies[kMoon];
    long double lon = WrapAngle(moon.RA - sky.gst, 360.0L);
    if (lon > 180) lon -= 360;
    const FlyToStops s = FlyToStopValues(moon.DEC, lon, -20);
    view->Rig() = CameraRig{s.RotationX, s.RotationY, -20};
    view->SetObserver(moon.DEC, lon);
    QSignalSpy text(view.get(), &GlobeView::viewLocationChanged);
    Frame();
    EXPECT_FALSE(view->Scene().find("Moon")->visible);
    EXPECT_EQ(view->ViewText(), "Dark side of the Moon");
    view->Rig().Z = -8;  // nearer than the Moon
    Frame();
    EXPECT_FALSE(view->Scene().find("Moon")->visible);
    EXPECT_EQ(view->ViewText(), QString::fromStdString(ViewLocationText(moon.DEC, lon)));
    // Far from the sub-Moon point the Moon shows again.
    view->SetObserver(moon.DEC > 0 ? moon.DEC - 40 : moon.DEC + 40, lon);
    Frame();
    EXPECT_TRUE(view->Scene().find("Moon")->visible);
}

// Follows Qt's convention: a move has no button of its own and only reports those held, while a
// release reports the buttons still down afterwards, here none. sendEvent is synchronous, so the
// widget has handled the event on return.
void SendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButtons buttons) {
    QMouseEvent e(type, pos, w->mapToGlobal(pos), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                  buttons, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

// Covers the two meanings of a left press, dragging and picking a star, and then the zoom limits.
// Ten pixels right and ten up bring the view to 3 S, 3 W.
TEST_F(GlobeViewTest, DraggingMovesTheViewLocationAndWheelZoomKeepsLimits) {
    view->Rig() = CameraRig{0, 90, -20};
    QSignalSpy text(view.get(), &GlobeView::viewLocationChanged);
    QSignalSpy shoot(view.get(), &GlobeView::shootWithLaser);
    SendMouse(view.get(), QEvent::MouseButtonPress, QPointF(300, 300), Qt::LeftButton);
    SendMouse(view.get(), QEvent::MouseMove, QPointF(310, 290), Qt::LeftButton);
    SendMouse(view.get(), QEvent::MouseButtonRelease, QPointF(310, 290), Qt::NoButton);
    EXPECT_NEAR(double(view->ObserverLatitude()), -3, 1e-6);
    EXPECT_NEAR(double(view->ObserverLongitude()), -3, 1e-6);
    ASSERT_GE(text.count(), 1);
    EXPECT_EQ(text.last().first().toString(), QString::fromStdString(ViewLocationText(-3, -3)));
    EXPECT_EQ(shoot.count(), 0);  // moved: no star pick
    // A click without movement picks a star at that point.
    SendMouse(view.get(), QEvent::MouseButtonPress, QPointF(40, 40), Qt::LeftButton);
    SendMouse(view.get(), QEvent::MouseButtonRelease, QPointF(40, 40), Qt::NoButton);
    EXPECT_EQ(shoot.count(), 1);

    // One wheel notch, an angle delta of 120, moves Z by 1. From -5.5 it would lead to -4.5, too
    // near, so the step is refused and Z stays exactly as it was instead of being moved to the
    // limit.
    view->Rig().Z = -5.5;
    QWheelEvent in(QPointF(300, 300), view->mapToGlobal(QPointF(300, 300)), {}, QPoint(0, 120), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.get(), &in);
    EXPECT_EQ(view->Rig().Z, -5.5);
    view->Rig().Z = -20;
    QApplication::sendEvent(view.get(), &in);
    EXPECT_EQ(view->Rig().Z, -19);
    // The far end works alike: a step out to -100.5 is refused, while the step in to -98.5 is
    // taken.
    view->Rig().Z = -99.5;
    view->Image4Click();
    EXPECT_EQ(view->Rig().Z, -99.5);
    view->Image3Click();
    EXPECT_EQ(view->Rig().Z, -98.5);
}

TEST_F(GlobeViewTest, MarkingNeedsACloseCamera) {
    // Chosen off the round values on purpose of the check: the link gives the place rounded to two
    // decimals, 69.65 and 18.96, padded to five.
    view->SetObserver(69.6492, 18.9553);
    view->Rig().Z = -20;
    view->Ball2Click();
    EXPECT_TRUE(view->InfoLink().isEmpty());
    Frame();
    EXPECT_FALSE(view->Scene().find("Ball5")->visible);
    view->Rig().Z = -6;
    view->Ball2Click();
    EXPECT_EQ(view->InfoLink(),
              "https://nominatim.openstreetmap.org/ui/reverse.html?format=html&lat=69.65000&lon=18.96000&zoom=10");
    Frame();
    EXPECT_TRUE(view->Scene().find("Ball5")->visible);
    // Zooming out hides the mark; zooming in shows it at the same place.
    view->Rig().Z = -20;
    Frame();
    EXPECT_FALSE(view->Scene().find("Ball5")->visible);
    view->Rig().Z = -6;
    Frame();
    EXPECT_TRUE(view->Scene().find("Ball5")->visible);
    // The mark keeps the exact place, not the rounded one of the link. Its position is held before
    // kEarthScale, so unlike in EarthPixel the radius is not multiplied by it.
    const Vec3 want = GeoToScene(69.6492, 18.9553, OvalRadius);
    EXPECT_NEAR(view->Scene().find("Ball5")->position.x(), want.x, 1e-6);
}

// A pinch is a start, some moves and an end, told apart by the two flags. The start hides the
// large click spheres and the end must bring them back, even when it comes with distance 0.
TEST_F(GlobeViewTest, PinchWithoutDistanceStillRestoresTheClickSpheres) {
    view->Rig().Z = -20;
    view->ZoomGesture(100, true, false);
    EXPECT_FALSE(view->Scene().find("atmMars")->visible);
    EXPECT_FALSE(view->Scene().find("Sun")->visible);
    view->ZoomGesture(120, false, false);  // spread: closer by |Z/5|/10
    // From -20 the step is 20 / 5 = 4, and a tenth of it, 0.4, is added. The end with distance 0
    // must not count as a further move, or Z would jump.
    EXPECT_NEAR(view->Rig().Z, -19.6, 1e-9);
    view->ZoomGesture(0, false, true);
    EXPECT_NEAR(view->Rig().Z, -19.6, 1e-9);
    EXPECT_TRUE(view->Scene().find("atmMars")->visible);
    EXPECT_TRUE(view->Scene().find("Sun")->visible);
    EXPECT_NEAR(view->ZoomStep(), 19.6 / 5, 1e-9);
}

// The opacity is animated, so both changes are waited for with the event loop running; read
// straight after the event it would still be near its old value.
TEST_F(GlobeViewTest, ButtonsBrightenOnHover) {
    auto* zoomIn = view->findChild<GlobeButton*>("Image3");
    ASSERT_NE(zoomIn, nullptr);
    EXPECT_DOUBLE_EQ(zoomIn->Opacity(), 0.5);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), zoomIn->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(zoomIn, &enter);
    QTRY_COMPARE_WITH_TIMEOUT(zoomIn->Opacity(), 1.0, 1000);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(zoomIn, &leave);
    QTRY_COMPARE_WITH_TIMEOUT(zoomIn->Opacity(), 0.5, 1000);
}

}  // namespace

namespace {

TEST_F(GlobeViewTest, StarSphereKeepsTheStarsInTheirDirections) {
    // A star map with one bright spot at RA 100, Dec 20: after turning the
    // sphere by the sidereal time it must stand in the direction
    // GeoToScene(20, 100 - GST).
    const double ra = 100, dec = 20;
    QImage map(2048, 1024, QImage::Format_ARGB32);
    map.fill(Qt::transparent);
    const QPointF spot = SkyTexturePoint(ra, dec);
    for (int y = int(spot.y()) - 4; y <= int(spot.y()) + 4; ++y)
        for (int x = int(spot.x()) - 4; x <= int(spot.x()) + 4; ++x) map.setPixel(x, y, qRgba(255, 255, 255, 255));
    // Swaps the image in the material directly; the map file in the folder stays as it is.
    view->Scene().find("Starmap")->material.setImage(map);
    view->SetShowStars(true);

    long double lon = WrapAngle(ra - sky.gst, 360.0L);
    if (lon > 180) lon -= 360;
    // The camera stands on the far side, 25 degrees off the line.
    long double camLon = lon + 180 > 180 ? lon - 180 : lon + 180;
    // The point exactly opposite is at latitude -20, and 25 is added to give 5. On the exact line
    // the Earth would stand in front of the spot.
    const FlyToStops s = FlyToStopValues(-dec + 25, camLon, -20);
    view->Rig() = CameraRig{s.RotationX, s.RotationY, -20};
    // A point at a distance, not a bare direction: the camera stands 20 units off the centre, so
    // the pixel depends on how far away the star is taken to be.
    const Vec3 d = GeoToScene(dec, lon, 249);
    const auto px = view->ProjectToPixels(QVector3D(float(d.x), float(d.y), float(d.z)));
    ASSERT_TRUE(px.has_value());
    ASSERT_TRUE(view->rect().contains(px->toPoint()));
    const QImage img = Frame();
    EXPECT_GT(qGray(MeanColor(img, *px, 1)), 200);
    // And not mirrored: 10 degrees of right ascension away it is dark.
    const Vec3 e = GeoToScene(dec, lon + 10, 249);
    // The spot is 9 of the map's 2048 columns wide, about 1.6 degrees, so this point is well clear
    // of it. The dark reading also shows that the bright one was not just a bright frame.
    const auto off = view->ProjectToPixels(QVector3D(float(e.x), float(e.y), float(e.z)));
    ASSERT_TRUE(off.has_value());
    EXPECT_LT(qGray(MeanColor(img, *off, 1)), 40);
}

}  // namespace

namespace {

TEST_F(GlobeViewTest, FlyToStartsFromUnwrappedAnglesAndEndsOnTheStops) {
    // Both angles lie two full turns out: -725 is -5 less 720 and 1000 is 280 plus 720. Wrapping
    // them at take-off would make the globe jump.
    view->Rig() = CameraRig{-725, 1000, -30};
    QSignalSpy text(view.get(), &GlobeView::viewLocationChanged);
    view->GotoButtonClick();
    EXPECT_TRUE(view->FlyToRunning());
    EXPECT_FALSE(view->Scene().find("Ball4")->visible);
    // The station's name is announced at take-off, before any frame of the flight.
    ASSERT_GE(text.count(), 1);
    EXPECT_EQ(text.first().first().toString(), "Tromso");
    // The flight starts from the unwrapped angles as they are.
    EXPECT_NEAR(view->Rig().RotationY, 1000, 1e-9);
    EXPECT_NEAR(view->Rig().RotationX, -725, 1e-9);
    QTRY_VERIFY_WITH_TIMEOUT(!view->FlyToRunning(), 5000);
    const FlyToStops s = FlyToStopValues(kTromsoLat, kTromsoLon, -14);
    EXPECT_NEAR(view->Rig().RotationX, s.RotationX, 1e-9);
    EXPECT_NEAR(view->Rig().RotationY, s.RotationY, 1e-9);
    EXPECT_NEAR(view->Rig().Z, -14, 1e-9);
    EXPECT_TRUE(view->Scene().find("Ball4")->visible);
    // Checks the way back too: the camera's final position, turned into a place again, must give
    // the station.
    const GeoLocation g = ViewLocationFromCamera(CameraPosition(view->Rig()));
    EXPECT_NEAR(double(g.Latitude), kTromsoLat, 1e-6);
    EXPECT_NEAR(double(g.Longitude), kTromsoLon, 1e-6);
}

}  // namespace

namespace {

TEST_F(GlobeViewTest, IntensityMapCoversTheGlobeAndFadesIn) {
    FlyHome();
    QImage map(360, 180, QImage::Format_ARGB32);
    // Plain magenta, full red and blue with no green, so the layer is easily told from the ground
    // and from the green bands.
    map.fill(qRgba(255, 0, 255, 255));
    view->SetPaxtonImage(map, true);
    EXPECT_TRUE(view->Scene().find("Paxton")->visible);
    // Read before the event loop runs again, while the fade has hardly begun; the pixel check has
    // to wait for full opacity.
    EXPECT_LT(view->Scene().find("Paxton")->opacity, 0.5f);  // the fade starts at 0
    QTRY_COMPARE_WITH_TIMEOUT(view->Scene().find("Paxton")->opacity, 1.0f, 3000);
    const QPointF centre = EarthPixel(50, 10);
    QRgb c = MeanColor(Frame(), centre, 2);
    EXPECT_GT(qRed(c), 200);
    EXPECT_GT(qBlue(c), 200);
    EXPECT_LT(qGreen(c), 60);
    view->SetPaxtonVisible(false);
    c = MeanColor(Frame(), centre, 2);
    EXPECT_LT(qRed(c), 150);
}

}  // namespace

TEST_F(GlobeViewTest, TheStarsLookTheSameFromTheCompressedBackdrop) {
    // Far out, where the star map fills most of the frame around the Earth.
    FlyHome();
    view->Rig().Z = -60;
    Frame();
    // The maps are compressed off the GL thread; a frame puts them in place.
    for (int i = 0; i < 200 && view->Scene().compressionPending(); ++i) {
        // Waiting lets the compression work finish and the frame after it takes up the result.
        // With 200 rounds of 20 ms it gives up after some 4 seconds, and the assertion below then
        // reports it.
        QTest::qWait(20);
        Frame();
    }
    ASSERT_FALSE(view->Scene().compressionPending());
    const QImage compressed = Frame();
    // The first view goes before the second is built, and the variable is set only while SetUp
    // runs. It is cleared again so that later tests in the same process use compression as usual.
    view.reset();
    qputenv("VELMORA_NO_TEXTURE_COMPRESSION", "1");
    SetUp();
    qunsetenv("VELMORA_NO_TEXTURE_COMPRESSION");
    FlyHome();
    view->Rig().Z = -60;
    const QImage plain = Frame();
    ASSERT_EQ(compressed.size(), plain.size());
    compressed.save(QString::fromStdString((test::OutputDir("screenshots") / "globe_backdrop_compressed.png").string()));
    plain.save(QString::fromStdString((test::OutputDir("screenshots") / "globe_backdrop_plain.png").string()));
    double diff = 0, lightPlain = 0, lightCompressed = 0;
    int worst = 0;
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x) {
            const QRgb a = plain.pixel(x, y), b = compressed.pixel(x, y);
            // Sum over the three channels, 0 to 765, so a mean below 1 is less than a third of a
            // level per channel.
            const int d = std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            diff += d;
            worst = std::max(worst, d);
            lightPlain += qGray(a);
            lightCompressed += qGray(b);
        }
    const double mean = diff / (plain.width() * plain.height());
    std::printf("compressed backdrop: mean difference %.3f, worst %d, light %.0f vs %.0f\n", mean, worst,
                lightCompressed, lightPlain);
    // The same picture to the eye: a fraction of a level of difference on
    // average, and about as much light in the stars. (The compressed map
    // holds premultiplied colour, whose filtering lights the outermost ring
    // of each star a little more than the straight colour does: about a
    // tenth more light in all.)
    EXPECT_LT(mean, 1.0);
    EXPECT_NEAR(lightCompressed, lightPlain, 0.15 * lightPlain);
    // And the blocks were really used where the driver takes them.
    view->makeCurrent();
    // The extension can only be asked for while the context is current. Where it is there, a mean
    // of exactly 0 would say that both pictures came from the same uncompressed map.
    const bool s3tc = view->context()->hasExtension("GL_EXT_texture_compression_s3tc");
    view->doneCurrent();
    if (s3tc) EXPECT_GT(mean, 0.0);
}

// Draws the same camera once into a full-size buffer and once band by band into a buffer of 96
// rows, puts the bands together and compares. Both go to off-screen buffers, so the size of the
// window plays no part.
TEST_F(GlobeViewTest, AFrameDrawnInBandsIsTheWholeFrame) {
    FlyHome();
    Frame();  // textures and meshes on the GPU
    const int w = 640, h = 400;
    view->makeCurrent();
    auto* gl = view->context()->extraFunctions();
    QOpenGLFramebufferObjectFormat ff;
    // A framebuffer object has no depth buffer unless asked for one, and without it near and far
    // surfaces would be mixed up.
    ff.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject whole(w, h, ff);
    ASSERT_TRUE(whole.bind());
    const scene::Camera cam = view->CurrentCamera();
    view->Scene().render(cam, w, h);
    const QImage expected = whole.toImage().convertToFormat(QImage::Format_RGB32);
    // Bands of 96 rows (the last one shorter), each read into its rows.
    const int bandRows = 96;
    QOpenGLFramebufferObject band(w, bandRows, ff);
    QImage banded(w, h, QImage::Format_RGB32);
    // Magenta marks rows that no band has filled; they would show up as differences.
    banded.fill(Qt::magenta);
    std::vector<int> firsts;
    ASSERT_TRUE(band.bind());
    view->Scene().render(cam, w, h, bandRows, [&](int first, int rows) {
        firsts.push_back(first);
        const QImage part = band.toImage().convertToFormat(QImage::Format_RGB32);
        // GL counts rows from the bottom, QImage from the top. For the last band first is 384 and
        // rows is 16: r = 0 goes to image row 400 - 1 - 384 = 15 and r = 15 to row 0.
        for (int r = 0; r < rows; ++r) {
            // toImage() is top-down: band row r (from the bottom) is image row bandRows - 1 - r.
            std::memcpy(banded.scanLine(h - 1 - (first + r)), part.constScanLine(bandRows - 1 - r), size_t(w) * 4);
        }
        // Bound again so that the next band is drawn into this buffer, whatever reading it back
        // left bound.
        band.bind();
    });
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    view->doneCurrent();
    EXPECT_EQ(firsts, (std::vector<int>{0, 96, 192, 288, 384}));
    int differing = 0, worst = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const QRgb a = expected.pixel(x, y), b = banded.pixel(x, y);
            const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                    std::abs(qBlue(a) - qBlue(b))});
            worst = std::max(worst, d);
            if (d > 2) ++differing;
        }
    // The same picture, up to a pixel's rounding here and there along an edge.
    EXPECT_LT(differing, w * h / 1000) << "worst " << worst;
    EXPECT_GT(MeanLuminance(banded, QPointF(w / 2, h / 2), 40), 5);  // not an empty frame
}
