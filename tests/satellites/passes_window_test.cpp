// The pass list in the real window: the next ten passes of the selected
// satellite over the station, a click that shows the satellite at its
// culmination on the globe and in the sky with the pass's track, the list
// moving on when a pass is over, and the warning five minutes before a
// visible pass. The element sets come from a real HTTP server on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>

#include <QToolButton>

#include <QLabel>


#include <QDialog>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/mainwindow.h"
#include "app/notifier.h"
#include "app/passcontroller.h"
#include "app/satellitecontroller.h"
#include "common/keyvaluefile.h"
#include "satellites/passes.h"
#include "sky/skyview.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::ClickAt;
using velmora::test::PumpUntil;

namespace {

const char* kGroup =
    "ISS (ZARYA)\r\n"
    "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994\r\n"
    "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150\r\n"
    "NOAA 19\r\n"
    "1 33591U 09005A   16047.56670897  .00000185  00000-0  12593-3 0  9998\r\n"
    "2 33591  99.0247   3.4457 0013563 197.9520 162.1174 14.12040551361979\r\n";

// Pixels yellow in `a` (the selected satellite's colour, over the dark
// sky) that are not the same in `b`.
int NewYellowPixels(const QImage& a, const QImage& b) {
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QColor c = a.pixelColor(x, y);
            n += c.red() > 150 && c.green() > 150 && c.blue() < 120 && a.pixel(x, y) != b.pixel(x, y);
        }
    return n;
}

}  // namespace

TEST(PassWindow, ListClickToCulminationAndWarning) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("VELMORA_DATA_FOLDER", dir.path().toLocal8Bit());
    test::HttpServer server;
    server.serveIndex();
    server.setBody("/Quicklooks/Orbelin/TLE/stations.txt", kGroup);
    {
        QFile host(dir.filePath("VLMRHOST.txt"));
        ASSERT_TRUE(host.open(QIODevice::WriteOnly));
        host.write(("sources = server\ndata_server = " + server.baseUrl() + "\n").toUtf8());
    }
    TDateTime clock = EncodeDateTime(2016, 2, 17, 0, 0, 0);
    MainWindow w([&clock] { return clock; });
    auto recorder = std::make_unique<RecordingNotifier>();
    RecordingNotifier& notices = *recorder;
    w.SetNotifier(std::move(recorder));
    w.show();
    PumpUntil([&] { return w.Engine().State().StartupState == 0; });
    w.Timer().stop();  // the test steps the clock itself
    SatellitePanel& panel = w.Satellites();
    PassController& passes = panel.Passes();
    for (int i = 0; i < 11; ++i) w.Timer1Timer();  // the eleventh tick fetches the group
    PumpUntil([&] { return panel.Catalogue().SatellitesLoaded && !panel.Controller().Busy(); });
    ASSERT_TRUE(panel.Catalogue().SatellitesLoaded);
    panel.CheckSatellites()->setChecked(true);

    // NOAA 19 picked: its next ten passes over the station, computed off
    // the main thread, each row as the finder gives it.
    const int before = passes.ResultsApplied();
    panel.ComboBoxSatellites()->setCurrentIndex(1);
    PumpUntil([&] { return passes.ResultsApplied() > before && !passes.Busy(); });
    ASSERT_EQ(passes.NoradOfList(), 33591);
    const auto& st = w.Station();
    const sat::PassObserver station{st.StationLatitude, st.StationLongitude, st.StationAltitude};
    const sat::ElSetRec rec = panel.Catalogue().SatelliteList[1].SatRec;
    sat::PassOptions ten;
    ten.MaxPasses = 10;
    const std::vector<sat::SatellitePass> expected = sat::FindPasses(rec, station, clock, 10, ten);
    ASSERT_EQ(expected.size(), 10u);
    // Visible passes first, each row in the application's clock with its
    // compass points, and the reason a pass is not visible.
    QListWidget* list = passes.List();
    ASSERT_EQ(list->count(), 10);
    const std::vector<sat::SatellitePass> ordered = VisibleFirst(expected);
    const PassClock clockOfTheApp{[&w](TDateTime t) { return w.Core().DayClockText(t); },
                                  [&w](TDateTime t) { return w.Core().ClockText(t); },
                                  [&w](TDateTime t) { return w.Core().ZoneText(t); }};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(list->item(i)->text(), PassRowText(ordered[i], clockOfTheApp)) << i;
    EXPECT_TRUE(list->item(0)->text().endsWith(" visible")) << list->item(0)->text().toStdString();
    EXPECT_TRUE(list->item(9)->text().contains("not visible: ")) << list->item(9)->text().toStdString();
    bool seenHidden = false;
    for (const sat::SatellitePass& p : ordered) {
        seenHidden = seenHidden || !p.Visible;
        EXPECT_FALSE(seenHidden && p.Visible) << "a visible pass after a hidden one";
    }

    // The same list from the sky tab's "Passes" button, in a window of its
    // own; closed, it goes back to the settings page.
    w.Tabs()->setCurrentIndex(kTabSky);
    PumpUntil([] { return false; }, 100);
    auto* passesButton = w.findChild<QToolButton*>("PassesButton");
    ASSERT_NE(passesButton, nullptr);
    ClickAt(passesButton, passesButton->rect().center());
    QDialog* passWindow = w.findChild<QDialog*>("PassWindow");
    ASSERT_NE(passWindow, nullptr);
    EXPECT_TRUE(passWindow->isVisible());
    EXPECT_TRUE(passWindow->isAncestorOf(list));
    EXPECT_TRUE(passWindow->findChild<QLabel*>("PassWindowTitle")->text().startsWith("Passes over "));
    passWindow->close();
    EXPECT_FALSE(passWindow->isAncestorOf(list));

    // A click on the third pass: the chosen time becomes its culmination;
    // the next tick shows the satellite there, picked, at the pass's
    // maximum elevation, and the sky draws the pass's track.
    w.Tabs()->setCurrentIndex(kTabSettings);
    if (auto* page = w.findChild<QWidget*>("TabitemSetting2")) {
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) stack->setCurrentWidget(page);
    }
    PumpUntil([] { return false; }, 200);
    panel.grab().toImage().save(QString::fromStdString((test::OutputDir("screenshots") / "pass-list.png").string()));
    const sat::SatellitePass& third = ordered[2];
    QListWidgetItem* item = list->item(2);
    list->scrollToItem(item);
    ClickAt(list->viewport(), list->visualItemRect(item).center());
    EXPECT_NEAR(w.Engine().State().ChosenTime, third.TCA, 1e-9);
    w.Timer1Timer();
    EXPECT_NEAR(w.Engine().State().ClockTime, third.TCA, 1e-9);
    const sat::Satellites_rec& noaa = panel.Catalogue().SatelliteList[1];
    EXPECT_EQ(w.Picked().Kind(), kSelectSatellite);
    EXPECT_TRUE(noaa.Body.Visible);
    EXPECT_EQ(noaa.Body.Color, sat::kSatelliteSelected);
    EXPECT_NEAR(double(noaa.Elevation), double(third.MaxElevation), 0.05);
    ASSERT_GT(w.SkyPassTrack().size(), 10u);
    EXPECT_NEAR(double(w.SkyPassTrack().front().Elevation), 0.0, 0.1);
    EXPECT_NEAR(double(w.SkyPassTrack().front().Azimuth), double(third.AzimuthAOS), 0.1);
    w.Tabs()->setCurrentIndex(kTabSky);
    PumpUntil([] { return false; }, 200);
    w.MakeSkyView();
    const QImage withTrack = w.findChild<SkyView*>()->lastResult().Image;
    withTrack.save(QString::fromStdString((test::OutputDir("screenshots") / "pass-track-sky.png").string()));
    w.Image29Click();  // back to now: the track goes, the instant stays until the next tick
    w.MakeSkyView();
    const QImage withoutTrack = w.findChild<SkyView*>()->lastResult().Image;
    EXPECT_EQ(withTrack.size(), withoutTrack.size());
    EXPECT_GT(NewYellowPixels(withTrack, withoutTrack), 300);  // a line across the sky

    // The warning: off, nothing; on, one notice five minutes before the
    // first visible pass, and only one; its click chooses the pass's TCA.
    const sat::SatellitePass& first = expected[0];
    ASSERT_TRUE(first.Visible);
    ASSERT_DOUBLE_EQ(ordered[0].AOS, first.AOS);
    clock = first.AOS - 4.0 / 1440;
    w.Timer1Timer();
    EXPECT_TRUE(notices.records.empty());
    passes.WarnBox()->setChecked(true);
    EXPECT_EQ(ReadKeyValueFile(dir.filePath(kWindowStateFileName).toStdString()).at("passes.warn"), "1");
    w.Timer1Timer();
    ASSERT_EQ(notices.records.size(), 1u);
    EXPECT_TRUE(notices.records[0].text.contains("NOAA 19")) << notices.records[0].text.toStdString();
    clock += 30.0 / 86400;
    w.Timer1Timer();
    EXPECT_EQ(notices.records.size(), 1u);
    ASSERT_TRUE(notices.Click(0));
    EXPECT_NEAR(w.Engine().State().ChosenTime, first.TCA, 1e-9);

    // Once the first pass is over, the list moves on to the next ten.
    clock = first.LOS + 60.0 / 86400;
    const int applied = passes.ResultsApplied();
    w.Timer1Timer();
    PumpUntil([&] { return passes.ResultsApplied() > applied && !passes.Busy(); });
    ASSERT_EQ(passes.Passes().size(), 10u);
    const auto earliest = std::min_element(passes.Passes().begin(), passes.Passes().end(),
                                           [](const auto& a, const auto& b) { return a.AOS < b.AOS; });
    EXPECT_DOUBLE_EQ(earliest->AOS, expected[1].AOS);
}

// The pass warning goes out through the window's own notifier: a window
// nobody handed a notifier to still warns.
TEST(PassWindow, TheWindowsNotifierReachesThePassWarning) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    qputenv("VELMORA_DATA_FOLDER", dir.path().toLocal8Bit());
    MainWindow w;
    EXPECT_TRUE(w.Satellites().Passes().HasNotifier());
}
