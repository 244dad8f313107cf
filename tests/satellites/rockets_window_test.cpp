// The window's rocket chooser, "Rocket" box and beam refresh, with the
// trajectories compiled into the application.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>

#include "app/mainwindow.h"
#include "app/rocketlayer.h"
#include "astro/timescales.h"
#include "common/datetime.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::PumpUntil;

using RocketWindowTest = velmora::test::DataFolderTest;

// Checks the rocket trajectories compiled into the application and the RocketLayer that loads and
// aims with them. The first test compares each trajectory with its source file. The window test
// follows a choice in the combo box through to the data file, the parsed track and the saved
// settings, in the order before, at and after the first tick. The beam tests build a RocketLayer
// without a window and aim it by star number, by body or by a click, checking the end point left
// in LIDAR or LIDAR2.
TEST(RocketResourcesBuiltIn, EveryRocketHasItsCompiledInTrajectory) {
    for (const auto& e : sat::kRocketTable) {
        std::string text;
        ASSERT_TRUE(RocketLayer::BuiltInTrajectory(e.RocketName, text)) << e.RocketName;
        QFile repo(QString::fromStdString((test::SourceDir() / "resources" / "rockets" /
                                           (std::string(e.RocketName) + ".txt")).string()));
        // Opened without text translation, so the comparison covers line endings as well.
        ASSERT_TRUE(repo.open(QIODevice::ReadOnly));
        EXPECT_EQ(text, repo.readAll().toStdString()) << e.RocketName;
    }
    std::string text;
    // The chooser's label "VISIONS-1" stands for the table name VISIONS2A, so a name formed from
    // the label finds no trajectory and the call reports false.
    EXPECT_FALSE(RocketLayer::BuiltInTrajectory("VISIONS1", text));
}

TEST_F(RocketWindowTest, FirstTickLoadsTheChosenRocketAndTheChooserReloads) {
    MainWindow w;
    auto* combo = w.findChild<QComboBox*>("ComboBoxRockets");
    auto* check = w.findChild<QCheckBox*>("CheckRockets");
    ASSERT_NE(combo, nullptr);
    ASSERT_NE(check, nullptr);
    ASSERT_EQ(combo->count(), 17);
    EXPECT_EQ(combo->itemText(15), "VISIONS-1");

    // While the window is being built a choice loads nothing.
    combo->setCurrentIndex(combo->findText("VISIONS-1"));
    EXPECT_FALSE(w.Rockets().Rockets().RocketLoaded);
    EXPECT_FALSE(QFile::exists(File("VISIONS2A.txt")));

    w.resize(480, 800);
    w.show();
    // The wait can also end by running out of time, so the state is asserted again before anything
    // relies on the first tick.
    PumpUntil([&] { return w.Engine().State().StartupState >= 1; }, 20000);
    ASSERT_GE(w.Engine().State().StartupState, 1);
    // The first tick loads the rocket the chooser shows.
    EXPECT_TRUE(w.Rockets().Rockets().RocketLoaded);
    EXPECT_EQ(w.Rockets().Rockets().RocketName, "VISIONS2A");
    EXPECT_TRUE(QFile::exists(File("VISIONS2A.txt")));
    // RocketsShown needs both a loaded rocket and the ticked box: here the box is missing, and
    // after the faulty CHI file below it is the load that is missing.
    EXPECT_FALSE(w.Rockets().RocketsShown());  // "Rocket" not ticked

    // Once the first tick has passed, a choice loads at once, with no event pumping in between.
    combo->setCurrentIndex(combo->findText("SS-520-2"));
    EXPECT_TRUE(QFile::exists(File("SS520.txt")));
    EXPECT_EQ(w.Rockets().Rockets().RocketName, "SS520");
    EXPECT_TRUE(w.Rockets().Rockets().RocketLoaded);
    check->setChecked(true);
    EXPECT_TRUE(w.Rockets().RocketsShown());
    const Settings s = w.CurrentSettings();
    EXPECT_EQ(s.RocketIndex, 11);
    EXPECT_TRUE(s.Rocket);

    // An edited file is read with its edits at the next choice.
    {
        // The inner scope closes the file, which flushes it before the choice below reads it.
        // Because the file already exists, its contents are used and not the compiled-in
        // trajectory.
        QFile f(File("CHI.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The second row has a word where a number belongs. Reading keeps the row before it, so
        // the track holds 1 point, but the rocket does not count as loaded.
        f.write("0 16.0 69.3 0.1\n30 15.0 70.0 bad\n");
    }
    combo->setCurrentIndex(combo->findText("CHI"));
    EXPECT_FALSE(w.Rockets().Rockets().RocketLoaded);
    EXPECT_EQ(w.Rockets().Rockets().RocketTrack.size(), 1u);
    EXPECT_FALSE(w.Rockets().RocketsShown());
    w.close();
}

TEST(RocketBeams, RefreshAimsTheSelectedKind) {
    QComboBox combo;
    QCheckBox check;
    RocketLayer layer(&combo, &check, [] { return 1; });
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(2026, 12, 14, 12, 0, 0, 0));
    // The planet beam takes its length from this field, so it must be set before the refresh; 40
    // here gives a LIDAR2 vector of length 40 below.
    eph.Bodies[kMars].sR = 40;  // written by the globe's body placement
    const long double gst = 200;

    QString text = layer.RefreshBeams(1, cat, 39801, true, eph, kMars, gst);
    EXPECT_TRUE(text.startsWith("Alp Ori  m+0.5 RA 05h55'")) << text.toStdString();
    EXPECT_NEAR(std::hypot(layer.LIDAR.X, layer.LIDAR.Y, layer.LIDAR.Z), 250.5, 1e-3);
    // Kept to show that later calls leave the star beam alone. The next call passes a sidereal
    // time 30 further on, so a recomputed beam would have a different X.
    const float x = layer.LIDAR.X;
    // Constellation sphere hidden: no star beam refresh.
    EXPECT_TRUE(layer.RefreshBeams(1, cat, 39801, false, eph, kMars, gst + 30).isEmpty());
    EXPECT_EQ(layer.LIDAR.X, x);

    text = layer.RefreshBeams(2, cat, 39801, true, eph, kMars, gst);
    EXPECT_TRUE(text.startsWith("Mars m")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("AU")) << text.toStdString();
    EXPECT_NEAR(std::hypot(layer.LIDAR2.X, layer.LIDAR2.Y, layer.LIDAR2.Z), 40.0, 1e-4);
    // Scene Y runs opposite to declination: a body north of the equator has a negative Y, equal to
    // minus the length times the sine of its declination.
    EXPECT_NEAR(-layer.LIDAR2.Y / 40.0, std::sin(static_cast<double>(eph.Bodies[kMars].DEC) * M_PI / 180), 1e-5);
    EXPECT_EQ(layer.LIDAR.X, x);  // the star beam keeps its last value

    // Kinds other than 1 (star) and 2 (solar system body) refresh nothing and return an empty
    // text.
    EXPECT_TRUE(layer.RefreshBeams(3, cat, 39801, true, eph, kMars, gst).isEmpty());
    EXPECT_TRUE(layer.RefreshBeams(-1, cat, 39801, true, eph, kMars, gst).isEmpty());
}

TEST(RocketBeams, ClickOnTheConstellationSphereAimsTheStarBeam) {
    QComboBox combo;
    QCheckBox check;
    RocketLayer layer(&combo, &check, [] { return 1; });
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    const long double gst = 42;
    const Stars_rec* vega = FindStar(cat, 172167);
    ASSERT_NE(vega, nullptr);
    const sat::ScenePosition at = sat::StarScenePosition(vega->Info, gst, RocketLayer::kAsterRadius);
    // Looking from outside straight down at Vega: Vega at the viewport centre.
    const double r = std::hypot(double(at.X), double(at.Y), double(at.Z));
    // Stands in for the view's camera with a parallel projection along n, the direction from the
    // scene centre to Vega. Vega has no offset along either axis, so it lands on (200, 150), the
    // middle of the 400 by 300 viewport.
    auto project = [&](const sat::ScenePosition& p) {
        const double n[3] = {double(at.X) / r, double(at.Y) / r, double(at.Z) / r};
        const double d = (double(p.X) * n[0] + double(p.Y) * n[1] + double(p.Z) * n[2]) / r;
        // Offsets along two axes perpendicular to n, 50 px per scene unit.
        const double u[3] = {-n[2], 0, n[0]};
        const double ul = std::hypot(u[0], u[2]);
        // The cross product of n and the normalised u, which completes the perpendicular axes.
        const double v[3] = {n[1] * u[2] / ul, (n[2] * u[0] - n[0] * u[2]) / ul, -n[1] * u[0] / ul};
        sat::ProjectedStar s;
        s.X = 200 + 50 * (double(p.X) * u[0] + double(p.Z) * u[2]) / ul;
        s.Y = 150 + 50 * (double(p.X) * v[0] + double(p.Y) * v[1] + double(p.Z) * v[2]);
        // Smaller depth means nearer: Vega gets -1, and a star on the opposite side of the sphere
        // gets a positive value.
        s.Depth = -d;
        return s;
    };
    // With the sphere hidden, even a click exactly on Vega hits nothing.
    EXPECT_FALSE(layer.ShootWithLaser(cat, false, gst, project, 200, 150, 400, 300).Hit);
    // The click is 3 px right of and 2 px above Vega, about 3.6 px away, so a near miss still has
    // to pick the star.
    const sat::LaserShot shot = layer.ShootWithLaser(cat, true, gst, project, 203, 148, 400, 300);
    ASSERT_TRUE(shot.Hit);
    EXPECT_EQ(shot.HD, 172167);
    // A hit also changes the catalogue's selected star, not just the returned record.
    EXPECT_EQ(cat.SelectedStarHD, 172167);
    EXPECT_EQ(layer.LIDAR.target.substr(0, 9), "Alp Lyr  ");
    EXPECT_NEAR(std::hypot(layer.LIDAR.X, layer.LIDAR.Y, layer.LIDAR.Z), 250.5, 1e-3);
    EXPECT_TRUE(shot.HintText.rfind("Lyra\r", 0) == 0) << shot.HintText;
}

