// The satellite controls in the real window: the built-in groups installed
// on the first tick, the download on the eleventh, "Track" and the
// per-tick update, against a real HTTP server on 127.0.0.1.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <QMouseEvent>

#include <cmath>
#include <optional>

#include "app/mainwindow.h"
#include "app/passcontroller.h"
#include "globe/globeview.h"
#include "sky/skyview.h"
#include "app/satellitecontroller.h"
#include "app/stationeditor.h"
#include "satellites/tlegroups.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::PumpUntil;
using velmora::test::ClickAt;

namespace {

const char* kL1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
const char* kL2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";


}  // namespace

TEST(SatelliteWindow, InstallDownloadTrackAndFollow) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("VELMORA_DATA_FOLDER", dir.path().toLocal8Bit());
    test::HttpServer server;
    server.serveIndex();
    QByteArray group;
    for (const char* name : {"ONE", "TWO", "THREE"}) group += QByteArray(name) + "\r\n" + kL1 + "\r\n" + kL2 + "\r\n";
    server.setBody("/Quicklooks/Orbelin/TLE/stations.txt", group);
    {
        QFile host(dir.filePath("VLMRHOST.txt"));
        ASSERT_TRUE(host.open(QIODevice::WriteOnly));
        host.write(("sources = server\ndata_server = " + server.baseUrl() + "\n").toUtf8());
    }
    const TDateTime now = EncodeDateTime(2016, 2, 18, 6, 0, 0);
    TDateTime clock = now;
    MainWindow w([&clock] { return clock; });
    w.show();
    PumpUntil([&] { return w.Engine().State().StartupState == 0; });
    w.Timer().stop();  // the test steps the clock itself
    ASSERT_EQ(w.Engine().State().StartupState, 0);
    SatellitePanel& panel = w.Satellites();
    EXPECT_EQ(panel.ComboBoxTLE()->count(), 48);
    EXPECT_EQ(panel.ComboBoxTLE()->currentIndex(), 1);  // from the default settings
    EXPECT_FALSE(panel.CheckSatellites()->isEnabled());

    w.Timer1Timer();  // first tick: the built-in groups are installed
    EXPECT_TRUE(QFile::exists(dir.filePath("stations.txt")));
    EXPECT_TRUE(QFile::exists(dir.filePath("Active.txt")));
    for (int i = 0; i < 10; ++i) w.Timer1Timer();
    EXPECT_EQ(server.hits("/Quicklooks/Orbelin/TLE/stations.txt"), 0);
    w.Timer1Timer();  // the eleventh tick fetches the group
    PumpUntil([&] { return panel.Catalogue().SatellitesLoaded && !panel.Controller().Busy(); });
    ASSERT_TRUE(panel.Catalogue().SatellitesLoaded);
    EXPECT_EQ(server.hits("/Quicklooks/Orbelin/TLE/stations.txt"), 1);
    ASSERT_EQ(panel.ComboBoxSatellites()->count(), 3);
    EXPECT_EQ(panel.ComboBoxSatellites()->itemText(1), "TWO");
    EXPECT_TRUE(panel.ComboBoxSatellites()->isEnabled());
    EXPECT_TRUE(panel.CheckSatellites()->isEnabled());
    auto* label16 = w.findChild<QLabel*>("Label16");
    ASSERT_NE(label16, nullptr);
    EXPECT_EQ(label16->text(), "3 Satellites updated.");
    EXPECT_EQ(w.CurrentSettings().ElementSetTime, now);

    // The advanced settings page with the loaded group, kept as a picture.
    w.Tabs()->setCurrentIndex(0);
    if (auto* page = w.findChild<QWidget*>("TabitemSetting2")) {
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) stack->setCurrentWidget(page);
    }
    PumpUntil([] { return false; }, 300);
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((test::OutputDir("screenshots") / "satellites-advanced-page.png").string())));
    const QImage panelShot = panel.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < panelShot.height(); y += 3)
        for (int x = 0; x < panelShot.width(); x += 3) colours.insert(panelShot.pixel(x, y));
    EXPECT_GT(colours.size(), 4);

    // "Track" on, the second satellite picked and flown to.
    panel.CheckSatellites()->setChecked(true);
    EXPECT_TRUE(panel.ShowAllSatellites()->isEnabled());
    panel.ComboBoxSatellites()->setCurrentIndex(1);
    w.Timer1Timer();
    const sat::Satellites_rec& two = panel.Catalogue().SatelliteList[1];
    EXPECT_GT(two.Altitude, 300);
    panel.GotoSat()->click();
    EXPECT_EQ(w.Picked().Kind(), kSelectSatellite);
    EXPECT_TRUE(panel.FollowSatellite);
    EXPECT_EQ(panel.OrbitTrack().size(), 93u);
    w.Timer1Timer();
    EXPECT_TRUE(two.Body.Visible);
    EXPECT_EQ(two.Body.Color, sat::kSatelliteSelected);
    EXPECT_NEAR(double(w.Observer().ObserverLatitude), double(two.Latitude), 1e-9);
    EXPECT_NEAR(double(w.Observer().ObserverLongitude), double(two.Longitude), 1e-9);
    EXPECT_FALSE(panel.Catalogue().SatelliteList[0].Body.Visible);  // "Show all" is off

    const Settings saved = w.CurrentSettings();
    EXPECT_TRUE(saved.Track);
    EXPECT_EQ(saved.SelectedSatellite, 1);
    EXPECT_EQ(saved.SelectedObjectKind, 3);
    EXPECT_EQ(saved.TLEGroupIndex, 1);

    // Past the end of the track the next tick rebuilds it around the new time.
    clock = now + 2.0 / 24;
    w.Timer1Timer();
    ASSERT_EQ(panel.OrbitTrack().size(), 93u);
    EXPECT_NEAR(panel.OrbitTrack()[46].Time, clock, 1e-9);

    // A click on an icon stops following and gives the hint.
    const QString hint = panel.SatelliteMouseDown(0, now);
    EXPECT_TRUE(hint.startsWith("ONE\n")) << hint.toStdString();
    EXPECT_TRUE(hint.endsWith(" km/s"));
    EXPECT_FALSE(panel.FollowSatellite);

    // The fly-to button without a selection only makes a satellite the picked kind.
    w.Picked().SelectStar(w.Picked().State().StarHD);
    panel.Catalogue().SelectedSatellite = -1;
    panel.GotoSat()->click();
    EXPECT_EQ(w.Picked().Kind(), kSelectSatellite);
    EXPECT_FALSE(panel.FollowSatellite);
}

namespace {

int CountPixels(const QImage& img, const std::function<bool(QColor)>& match, QPoint centre = {}, int outside = -1) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (outside >= 0 && std::hypot(x - centre.x(), y - centre.y()) < outside) continue;
            if (match(img.pixelColor(x, y))) ++n;
        }
    return n;
}

bool Yellow(QColor c) { return c.red() > 200 && c.green() > 200 && c.blue() < 90; }
// The orbit track (FFA500), also where it is blended into the ground.
bool Orange(QColor c) { return c.red() > 150 && c.red() - c.green() > 40 && c.green() > 70 && c.blue() < 100; }


}  // namespace

// The built-in "Space Stations" group tracked with the ISS selected: its
// yellow icon and orange orbit track on the globe, a click on another icon,
// following, and the sky view from Churchill with the ISS 18 degrees up.
// The data server answers nothing, so the cached group is what loads.
TEST(SatelliteWindow, SpaceStationsOnTheGlobeAndInTheSky) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("VELMORA_DATA_FOLDER", dir.path().toLocal8Bit());
    test::HttpServer server;  // no index page: every download fails at once
    {
        QFile host(dir.filePath("VLMRHOST.txt"));
        ASSERT_TRUE(host.open(QIODevice::WriteOnly));
        host.write(("sources = server\ndata_server = " + server.baseUrl() + "\n").toUtf8());
    }
    TDateTime clock = EncodeDateTime(2016, 2, 18, 21, 27, 0);
    MainWindow w([&clock] { return clock; });
    w.resize(1000, 760);
    w.show();
    PumpUntil([&] { return w.Engine().State().StartupState == 0; });
    w.Timer().stop();
    w.Timer1Timer();  // first tick: the groups are installed
    SatellitePanel& panel = w.Satellites();
    const int group = panel.ComboBoxTLE()->findText("Space Stations");
    ASSERT_EQ(panel.ComboBoxTLE()->currentIndex(), group);  // the default choice
    panel.GetSatelliteData();  // as the eleventh tick does
    PumpUntil([&] { return panel.Catalogue().SatellitesLoaded && !panel.Controller().Busy(); });
    ASSERT_TRUE(panel.Catalogue().SatellitesLoaded)
        << w.findChild<QLabel*>("Label16")->text().toStdString() << " busy " << panel.Controller().Busy()
        << " hits " << server.hits("/index.html");
    ASSERT_EQ(panel.Catalogue().SatelliteList.size(), 28u);
    ASSERT_TRUE(panel.Catalogue().SatelliteList[0].Name.rfind("ISS (ZARYA)", 0) == 0);

    int churchill = -1;
    for (std::size_t i = 0; i < w.Stations().size(); ++i)
        if (w.Stations()[i].Name == "Churchill") churchill = static_cast<int>(i);
    ASSERT_GE(churchill, 0);
    w.Editor().SelectItem(churchill);
    w.Editor().ComboSiteBoxChange(nullptr);

    panel.CheckSatellites()->setChecked(true);
    panel.ShowAllSatellites()->setChecked(true);
    panel.ComboBoxSatellites()->setCurrentIndex(0);
    w.Timer1Timer();
    panel.GotoSat()->click();
    ASSERT_EQ(w.Tabs()->currentIndex(), kTabGlobe);
    EXPECT_TRUE(panel.FollowSatellite);
    PumpUntil([] { return false; }, 1500);  // the flight
    w.Timer1Timer();

    auto* gv = w.findChild<GlobeView*>();
    ASSERT_NE(gv, nullptr);
    // The list is replaced when the eleventh tick reloads the group, so the
    // record is looked up afresh each time.
    auto iss = [&panel]() -> const sat::Satellites_rec& { return panel.Catalogue().SatelliteList[0]; };
    // Following: the camera looks straight down at the ISS.
    EXPECT_NEAR(gv->Rig().RotationX, std::fmod(360.0 - double(iss().Latitude), 360.0), 1e-6);
    EXPECT_NEAR(double(w.Observer().ObserverLatitude), double(iss().Latitude), 1e-9);
    ASSERT_GT(gv->SatelliteIcons().size(), 20u);  // "Show all": every satellite above ground

    PumpUntil([] { return false; }, 200);
    const QImage globe = gv->grabFramebuffer();
    EXPECT_TRUE(globe.save(QString::fromStdString((test::OutputDir("screenshots") / "globe-space-stations.png").string())));
    const QPoint centre(globe.width() / 2, globe.height() / 2);
    // The selected icon is yellow, in the middle; the track is an orange arc
    // reaching far from it; ordinary icons are silver.
    EXPECT_GT(CountPixels(globe.copy(centre.x() - 40, centre.y() - 40, 80, 80), Yellow), 3);
    EXPECT_GT(CountPixels(globe, Orange, centre, 120), 40);
    EXPECT_EQ(panel.OrbitTrack().size(), 93u);

    // A click on another icon selects that satellite, shows its hint and
    // ends following.
    scene::SceneNode* earth = gv->Scene().find("SphereEarth");
    std::optional<QPointF> target;
    int picked = -1;
    for (const GlobeSatelliteIcon& icon : gv->SatelliteIcons()) {
        if (icon.index == 0) continue;
        const auto px = gv->ProjectToPixels(earth->worldMatrix().map(icon.position));
        if (!px || px->x() < 0 || px->y() < 0 || px->x() >= gv->width() || px->y() >= gv->height()) continue;
        const std::optional<int> at = gv->SatelliteAt(*px);
        if (at && *at != 0) {
            target = px;
            picked = *at;
            break;
        }
    }
    ASSERT_TRUE(target.has_value()) << "no other satellite icon in view";
    ClickAt(gv, *target);
    EXPECT_EQ(panel.Catalogue().SelectedSatellite, picked);
    EXPECT_FALSE(panel.FollowSatellite);
    ASSERT_TRUE(gv->HintVisible());
    auto* hint = gv->findChild<QLabel*>("HintText");
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->text().contains(" km/s")) << hint->text().toStdString();
    // The hint says when that satellite passes next, once its list is there.
    PumpUntil([&] { return hint->text().contains("(all passes: Passes on the sky tab)"); }, 5000);
    EXPECT_TRUE(hint->text().contains("(all passes: Passes on the sky tab)")) << hint->text().toStdString();
    EXPECT_TRUE(hint->text().contains("Next visible pass: ") || hint->text().contains("pass in the next ten days"))
        << hint->text().toStdString();
    const sat::Satellites_rec& pickedSat = panel.Catalogue().SatelliteList[static_cast<std::size_t>(picked)];
    EXPECT_EQ(panel.Passes().NoradOfList(), pickedSat.NORADID);
    EXPECT_TRUE(w.InfoLink().endsWith("/satellite/?s=" + QString::number(
                    panel.Catalogue().SatelliteList[static_cast<std::size_t>(picked)].NORADID)))
        << w.InfoLink().toStdString();
    for (int i = 0; i < 7; ++i) w.Timer1Timer();
    EXPECT_FALSE(gv->HintVisible());
    // An empty spot far out in space picks nothing.
    EXPECT_FALSE(gv->SatelliteAt(QPointF(2, 2)).has_value());

    // Back to the ISS and home to Churchill: the sky view shows it 18 degrees up.
    panel.ComboBoxSatellites()->setCurrentIndex(0);
    gv->GoHome1();
    PumpUntil([] { return false; }, 1300);
    w.Tabs()->setCurrentIndex(kTabSky);
    w.Timer1Timer();
    PumpUntil([] { return false; }, 300);
    EXPECT_NEAR(double(iss().Elevation), 17.9, 0.5) << double(w.Observer().ObserverLatitude) << " "
        << double(w.Observer().ObserverLongitude) << " " << w.Station().StationName;
    auto* sky = w.findChild<SkyView*>();
    ASSERT_NE(sky, nullptr);
    const QImage skyShot = w.grab().toImage();
    EXPECT_TRUE(skyShot.save(QString::fromStdString((test::OutputDir("screenshots") / "sky-space-stations.png").string())));
    const QImage skyPic = sky->grab().toImage();
    // The ISS outline is yellow; it goes with "Track" switched off.
    panel.CheckSatellites()->setChecked(false);
    w.Timer1Timer();
    PumpUntil([] { return false; }, 300);
    const QImage withoutSats = sky->grab().toImage();
    ASSERT_EQ(withoutSats.size(), skyPic.size());
    int gone = 0;
    for (int y = 0; y < skyPic.height(); ++y)
        for (int x = 0; x < skyPic.width(); ++x)
            if (Yellow(skyPic.pixelColor(x, y)) && !Yellow(withoutSats.pixelColor(x, y))) ++gone;
    EXPECT_GT(gone, 20);
}
