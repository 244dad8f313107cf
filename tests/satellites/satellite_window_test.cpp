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

#include "app/mainwindow.h"
#include "app/satellitecontroller.h"
#include "satellites/tlegroups.h"
#include "support/httpserver.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

const char* kL1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
const char* kL2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";

void PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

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
        host.write(("data_server = " + server.baseUrl() + "\n").toUtf8());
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
    EXPECT_EQ(panel.SelectedObjectKind, 3);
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
    panel.SelectedObjectKind = 1;
    panel.Catalogue().SelectedSatellite = -1;
    panel.GotoSat()->click();
    EXPECT_EQ(panel.SelectedObjectKind, 3);
    EXPECT_FALSE(panel.FollowSatellite);
}
