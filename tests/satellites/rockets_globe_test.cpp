// The star beam and the rocket track in the real window on a display: a
// click on the globe's figure sphere, the pictures of the globe and of the
// sky from Andøya.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cmath>
#include <optional>

#include "app/mainwindow.h"
#include "app/rocketlayer.h"
#include "app/stationeditor.h"
#include "globe/globebutton.h"
#include "globe/globeview.h"
#include "globe/satellitelayer.h"
#include "satellites/lidar.h"
#include "satellites/scenepoint.h"
#include "sky/skyview.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::PumpUntil;
using velmora::test::ClickAt;

using RocketWindowTest = velmora::test::DataFolderTest;

namespace {

// Where a star of the figure sphere shows in the globe view, and whether
// the Earth hides it.
struct StarOnScreen {
    std::optional<QPointF> px;
    bool hidden = false;
};

StarOnScreen Place(GlobeView* gv, const BSCrec& star, long double gst) {
    scene::SceneNode* earth = gv->Scene().find("SphereEarth");
    const QMatrix4x4 m = earth->worldMatrix();
    const QVector3D centre = m.map(QVector3D());
    const sat::ScenePosition p = sat::StarScenePosition(star, gst, RocketLayer::kAsterRadius);
    const QVector3D world = (m.map(QVector3D(float(p.X), float(p.Y), float(p.Z))) - centre).normalized() *
                            float(RocketLayer::kAsterRadius);
    StarOnScreen s;
    s.px = gv->ProjectToPixels(world);
    s.hidden = HiddenBehindSphere(gv->CurrentCamera().eye, world, centre,
                                  (m.map(QVector3D(0.5f, 0, 0)) - centre).length());
    return s;
}

bool Inside(const QWidget* w, QPointF p, int margin) {
    return p.x() > margin && p.y() > margin && p.x() < w->width() - margin && p.y() < w->height() - margin;
}

bool Red(QColor c) { return c.red() > 180 && c.green() < 90 && c.blue() < 90; }
// The figure's yellow (at 0.7 opacity) over the blue figure texture.
bool Yellow(QColor c) { return c.red() > 150 && c.green() > 150 && c.blue() < c.red() - 30; }
// An orange line's edge pixels on a multisampled surface: the line's hue mixed
// with what lies under it.
bool Orangish(QColor c) { return c.red() > 110 && c.red() - c.blue() > 60 && c.red() >= c.green(); }

int CountNear(const QImage& img, QPointF at, int radius, bool (*match)(QColor)) {
    int n = 0;
    for (int y = int(at.y()) - radius; y <= int(at.y()) + radius; ++y)
        for (int x = int(at.x()) - radius; x <= int(at.x()) + radius; ++x)
            if (img.valid(x, y) && match(img.pixelColor(x, y))) ++n;
    return n;
}

}  // namespace

// Andøya added to the stations, "TRICE-2" (launched there) shown, the figure sphere on:
// a click on a star aims the red beam and draws its figure, a click on a
// star hidden by the Earth picks nothing; the track shows on the globe and
// in the sky from Andøya. Screenshots are kept.
TEST_F(RocketWindowTest, StarBeamAndRocketTrackOnTheGlobeAndInTheSkyFromAndoya) {
    {
        QFile defaults(QString::fromStdString((test::SourceDir() / "resources/defaults/VLMRLOCA.txt").string()));
        ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
        QFile f(File("VLMRLOCA.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(defaults.readAll() + "Andoya\r\n69.294300 \r\n16.019300 \r\n10.0 \r\n-6.0 \r\n");
    }
    const TDateTime clock = EncodeDateTime(2026, 1, 15, 20, 0, 0);
    MainWindow w([clock] { return clock; });
    w.resize(1000, 760);
    w.show();
    // The first tick comes a second after the window shows; a sanitizer
    // build on a loaded machine may take several.
    PumpUntil([&] { return w.Engine().State().StartupState >= 1; }, 20000);
    ASSERT_GE(w.Engine().State().StartupState, 1);
    int andoya = -1;
    for (std::size_t i = 0; i < w.Stations().size(); ++i)
        if (w.Stations()[i].Name == "Andoya") andoya = static_cast<int>(i);
    ASSERT_GE(andoya, 0);
    w.Editor().SelectItem(andoya);
    w.Editor().ComboSiteBoxChange(nullptr);
    auto* combo = w.findChild<QComboBox*>("ComboBoxRockets");
    auto* check = w.findChild<QCheckBox*>("CheckRockets");
    combo->setCurrentIndex(combo->findText("TRICE-2"));
    check->setChecked(true);
    ASSERT_EQ(w.Rockets().Rockets().RocketName, "TRICE2");
    ASSERT_TRUE(w.Rockets().Rockets().RocketLoaded);
    auto* gv = w.findChild<GlobeView*>();
    ASSERT_NE(gv, nullptr);
    auto* sphereButton = gv->findChild<GlobeButton*>("Image34");
    ASSERT_NE(sphereButton, nullptr);
    emit sphereButton->clicked();  // constellation figures instead of stars
    ASSERT_TRUE(gv->Scene().find("Aster")->visible);
    PumpUntil([] { return false; }, 1400);  // the flight to the station
    gv->Image4Click();
    gv->Image4Click();
    w.Timer1Timer();
    PumpUntil([] { return false; }, 200);

    // A star in a figure, on screen, in front of the Earth, with no earlier
    // star of the list within the pick radius.
    const SkyCatalogue& cat = w.Catalogue();
    ASSERT_TRUE(cat.StarsReady);
    const long double gst = w.Sky().GST;
    std::vector<StarOnScreen> placed;
    for (const Stars_rec& s : cat.StarList) placed.push_back(Place(gv, s.Info, gst));
    auto firstWithin = [&](QPointF at) {
        for (std::size_t j = 0; j < placed.size(); ++j)
            if (placed[j].px && !placed[j].hidden && Inside(gv, *placed[j].px, 0) &&
                std::hypot(placed[j].px->x() - at.x(), placed[j].px->y() - at.y()) <= sat::kLaserPickRadius)
                return static_cast<int>(j);
        return -1;
    };
    int target = -1;
    for (std::size_t i = 0; i < placed.size() && target < 0; ++i) {
        if (!placed[i].px || placed[i].hidden || !Inside(gv, *placed[i].px, 60)) continue;
        bool inFigure = false;
        for (const AST_REC& f : cat.FigureList) inFigure = inFigure || FigureHasStar(cat.StarList[i].Info.hd, f.Data);
        if (inFigure && firstWithin(*placed[i].px) == static_cast<int>(i)) target = static_cast<int>(i);
    }
    ASSERT_GE(target, 0) << "no pickable figure star in view";
    const BSCrec& star = cat.StarList[static_cast<std::size_t>(target)].Info;
    const QPointF starPx = *placed[static_cast<std::size_t>(target)].px;
    ClickAt(gv, starPx);
    EXPECT_EQ(cat.SelectedStarHD, star.hd);
    EXPECT_EQ(w.Rockets().LIDAR.target, sat::StarDescription(star));
    ASSERT_GE(cat.SelectedFigure, 0);
    const AST_REC& figure = cat.FigureList[static_cast<std::size_t>(cat.SelectedFigure)];
    ASSERT_TRUE(gv->HintVisible());
    EXPECT_EQ(gv->findChild<QLabel*>("HintText")->text().toStdString(), figure.Name + "\n" + figure.Name_EN);
    EXPECT_TRUE(w.InfoLink().endsWith(QString::fromStdString(figure.www))) << w.InfoLink().toStdString();

    PumpUntil([] { return false; }, 200);
    const QImage globe = gv->grabFramebuffer();
    EXPECT_TRUE(globe.save(QString::fromStdString((test::OutputDir("screenshots") / "globe-rocket-and-beam.png").string())));
    // The red beam from the Earth's centre ends at the star.
    const auto centrePx = gv->ProjectToPixels(gv->Scene().find("SphereEarth")->worldPosition());
    ASSERT_TRUE(centrePx.has_value());
    int beamSamples = 0;
    for (double t : {0.7, 0.8, 0.9, 0.97}) {
        const QPointF at = *centrePx + t * (starPx - *centrePx);
        if (CountNear(globe, at, 2, Red) > 0) ++beamSamples;
    }
    EXPECT_GE(beamSamples, 3);
    // The figure's yellow lines run through the star.
    EXPECT_GT(CountNear(globe, starPx, 30, Yellow), 8);
    // The track rises from Andøya: orange next to the launch site.
    scene::SceneNode* earth = gv->Scene().find("SphereEarth");
    const auto launch = gv->ProjectToPixels(earth->worldMatrix().map(QVector3D(
        [] {
            const sat::ScenePoint p = sat::GeoToScene(69.2943L, 16.0193L, 0.5L);
            return QVector3D(float(p.X), float(p.Y), float(p.Z));
        }())));
    ASSERT_TRUE(launch.has_value());
    // (The view marker is orange too, so only what goes with "Rocket" counts.)
    check->setChecked(false);
    w.Timer1Timer();
    PumpUntil([] { return false; }, 200);
    const QImage noTrack = gv->grabFramebuffer();
    int trackPixels = 0;
    for (int y = int(launch->y()) - 120; y <= int(launch->y()) + 120; ++y)
        for (int x = int(launch->x()) - 120; x <= int(launch->x()) + 120; ++x)
            if (globe.valid(x, y) && Orangish(globe.pixelColor(x, y)) && !Orangish(noTrack.pixelColor(x, y)))
                ++trackPixels;
    EXPECT_GT(trackPixels, 20);
    check->setChecked(true);

    // A click on a star the Earth hides changes nothing.
    int hiddenStar = -1;
    for (std::size_t i = 0; i < placed.size() && hiddenStar < 0; ++i)
        if (placed[i].px && placed[i].hidden && Inside(gv, *placed[i].px, 60) && firstWithin(*placed[i].px) < 0)
            hiddenStar = static_cast<int>(i);
    ASSERT_GE(hiddenStar, 0) << "no star behind the Earth in view";
    ClickAt(gv, *placed[static_cast<std::size_t>(hiddenStar)].px);
    EXPECT_EQ(cat.SelectedStarHD, star.hd);
    EXPECT_EQ(w.Rockets().LIDAR.target, sat::StarDescription(star));

    // The sky from Andøya: the orange track (drawn over the aurora) goes
    // with "Rocket" off.
    w.Tabs()->setCurrentIndex(kTabSky);
    w.Timer1Timer();
    PumpUntil([] { return false; }, 300);
    const QImage skyShot = w.grab().toImage();
    EXPECT_TRUE(skyShot.save(QString::fromStdString((test::OutputDir("screenshots") / "sky-rocket-andoya.png").string())));
    auto* sky = w.findChild<SkyView*>();
    ASSERT_NE(sky, nullptr);
    const QImage withTrack = sky->grab().toImage();
    check->setChecked(false);
    w.Timer1Timer();
    PumpUntil([] { return false; }, 300);
    const QImage without = sky->grab().toImage();
    ASSERT_EQ(without.size(), withTrack.size());
    int gone = 0;
    for (int y = 0; y < withTrack.height(); ++y)
        for (int x = 0; x < withTrack.width(); ++x)
            if (withTrack.pixelColor(x, y).red() - without.pixelColor(x, y).red() > 60) ++gone;
    // A 4 px stroke from the zenith to the northern horizon: well over 400 px.
    EXPECT_GT(gone, 400);
    w.close();
}
