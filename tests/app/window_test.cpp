// The real window on a real display (Xvfb in CI).

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/mainwindow.h"
#include "app/qtdatetime.h"
#include "app/tabs.h"
#include "spaceweather/kpplot.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;

namespace {

// Gives each test its own empty data folder. The environment variable is set before the test body
// creates its window, and dataDir belongs to the fixture, so the folder outlives a window that is
// local to the body. A failed ASSERT in SetUp skips the body.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        qputenv("VELMORA_DATA_FOLDER", dataDir.path().toLocal8Bit());
    }
    QTemporaryDir dataDir;
};

}  // namespace

TEST_F(WindowTest, StartsWithSixTabsAndTicks) {
    MainWindow w;
    w.resize(480, 800);
    w.show();
    Pump(300);

    EXPECT_EQ(w.windowTitle(), "Velmora");
    QTabWidget* tabs = w.findChild<QTabWidget*>("TabControl1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 6);
    const QStringList captions = {"", "GLOBE", "SKY", "SUN", "FCST", "?"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tabs->tabText(i), captions[i]) << i;
    EXPECT_FALSE(tabs->tabIcon(0).isNull());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(tabs->isTabEnabled(4));  // no valid forecast yet

    // The data folder is created at the first show.
    EXPECT_TRUE(QDir(dataDir.path()).exists());

    QLabel* text3 = w.findChild<QLabel*>("Text3");
    QLabel* text5 = w.findChild<QLabel*>("Text5");
    ASSERT_NE(text3, nullptr);
    ASSERT_NE(text5, nullptr);
    // The real timer drives the ticks here; start-up work (textures) may
    // delay the first one, so wait for it rather than for a fixed time.
    QElapsedTimer waited;
    waited.start();
    while (!text3->text().endsWith(" apparent solar time") && waited.elapsed() < 8000) Pump(50);
    const QString first = text3->text();
    EXPECT_TRUE(first.endsWith(" apparent solar time")) << first.toStdString();
    EXPECT_TRUE(first.contains(" UT\n")) << first.toStdString();  // the test display's zone is UT
    // The built-in forecast is years old: no Kp is shown as the current one.
    EXPECT_EQ(text5->text(), "Kp: no forecast yet");
    waited.restart();
    while (text3->text() == first && waited.elapsed() < 3000) Pump(50);
    EXPECT_NE(text3->text(), first) << "the date-time text did not change in three seconds";
    EXPECT_GE(w.Engine().State().StartupState, 1);

    // A real screenshot of the display, kept in the build folder.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    const auto out = test::OutputDir("screenshots") / "window-globe-tab.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(out.string())));
    // The window's pixels are not one flat colour: tab bar, texts and view differ.
    const QImage win = w.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < win.height(); y += 7)
        for (int x = 0; x < win.width(); x += 7) colours.insert(win.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
}

TEST_F(WindowTest, SnapsBackToTheMinimumSize) {
    MainWindow w;
    w.show();
    Pump(200);
    // 300x400 is below the minimum in both directions; the size rule corrects it to 320x529. The
    // window may end up larger, so the checks below are lower bounds.
    w.resize(300, 400);
    Pump(300);
    EXPECT_GE(w.width(), 320);
    EXPECT_GE(w.height(), 529);
}

TEST_F(WindowTest, ChosenTimeDrivesTheClock) {
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    w.Timer1Timer();  // the first tick, without waiting for the timer
    w.Timer().stop();
    ASSERT_GE(w.Engine().State().StartupState, 1);
    // The globe slider at 23:59:59 shows 23:59 and becomes the instant shown.
    w.TimeOfDay1Click(86399);
    w.Timer1Timer();
    const ClockState& s = w.Engine().State();
    EXPECT_EQ(s.TimeMode, TimeMode::Chosen);
    EXPECT_TRUE(s.ManualOverride);
    EXPECT_EQ(SecondsOfDay(s.ClockTime), 86399);
    EXPECT_EQ(w.findChild<QLabel*>("Text15")->text(), "23:59");
    // "Now" returns to real time.
    w.Image29Click();
    w.Timer1Timer();
    EXPECT_FALSE(w.Engine().State().ManualOverride);
    EXPECT_EQ(w.Engine().State().TimeMode, TimeMode::RealTime);
}

// A click on the time bar's groove chooses a time; "Now" must bring both
// sliders back to the clock, not only the time texts.
TEST_F(WindowTest, NowBringsBothSlidersBackToTheClock) {
    const TDateTime now = EncodeDateTime(2026, 12, 15, 7, 10, 0);
    MainWindow w([now] { return now; });
    w.resize(1280, 800);
    w.show();
    Pump(100);
    w.Timer().stop();
    w.Timer1Timer();
    w.Timer().stop();
    auto* globeSlider = w.findChild<QSlider*>("TimeOfDay1");
    auto* skySlider = w.findChild<QSlider*>("TimeOfDay2");
    ASSERT_TRUE(globeSlider && skySlider);
    ASSERT_EQ(globeSlider->value(), SecondsOfDay(now));
    // A real click near the right end of the groove: the shown time moves on.
    QTest::mouseClick(globeSlider, Qt::LeftButton, {}, QPoint(globeSlider->width() - 8, globeSlider->height() / 2));
    Pump(50);
    ASSERT_EQ(w.Engine().State().TimeMode, TimeMode::Chosen);
    const int chosen = globeSlider->value();
    ASSERT_GT(chosen, SecondsOfDay(now));
    EXPECT_EQ(skySlider->value(), chosen);
    w.Timer1Timer();
    w.Timer().stop();
    QTest::mouseClick(w.findChild<QToolButton*>("Image29"), Qt::LeftButton);
    w.Timer1Timer();
    w.Timer().stop();
    EXPECT_EQ(w.Engine().State().TimeMode, TimeMode::RealTime);
    EXPECT_EQ(globeSlider->value(), SecondsOfDay(now));
    EXPECT_EQ(skySlider->value(), SecondsOfDay(now));
    EXPECT_EQ(w.findChild<QLabel*>("Text15")->text(), "07:10");
}

// --- the forecast in the running window ------------------------------------

#include <QFile>
#include <QTcpServer>
#include <QToolButton>

#include "app/alertbanner.h"
#include "app/forecastcontroller.h"
#include "common/appformat.h"
#include "app/kpgaugewidget.h"
#include "common/fileio.h"
#include "spaceweather/fixtures.h"
#include "support/httpserver.h"

namespace {

// Points the window at a test server with short timeouts, so a failing request ends within a
// test's waiting time. Callers write the file before they create the window. The function returns
// void because ASSERT_TRUE needs that, and the file is flushed and closed when f goes out of
// scope.
void WriteHosts(const QString& folder, const QString& server) {
    QFile f(folder + "/VLMRHOST.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("sources = server\ndata_server = " + server + "\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 800\n")
                .toUtf8());
}

// Ticks by hand: the window's own timer is stopped after each tick.
void Ticks(MainWindow& w, int n) {
    for (int k = 0; k < n; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
        // Network replies and queued signals are handled in the event loop, so each tick is
        // followed by a short run of it.
        Pump(30);
    }
}

// Returns an address at which nothing listens. Port 0 lets the system pick a free port; closing
// the probe releases it, so a connection is refused at once instead of running into the timeout.
QString RefusedServer() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QString("http://127.0.0.1:%1").arg(port);
}

}  // namespace

TEST_F(WindowTest, DownloadButtonFillsTheForecastTab) {
    test::HttpServer server;
    server.serveIndex();
    const TDateTime now = NowUT();
    const TDateTime start = DateOf(now) + std::floor((now - DateOf(now)) * 8) / 8 - 0.125;  // slot 1 holds now
    server.setBody("/Quicklooks/Orbelin/Kp3DsDecimal.txt",
                   QByteArray::fromStdString(test::ServerForecastText(start, test::SampleKp())));
    WriteHosts(dataDir.path(), server.baseUrl());

    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 2);
    QTabWidget* tabs = w.findChild<QTabWidget*>("TabControl1");
    EXPECT_FALSE(tabs->isTabEnabled(4));
    w.findChild<QToolButton*>("GetKpButton")->click();
    QElapsedTimer t;
    t.start();
    while (!w.Kp().ForecastValid && t.elapsed() < 5000) Pump(20);
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    EXPECT_TRUE(tabs->isTabEnabled(4));
    EXPECT_EQ(w.Kp().ForecastStatus, "Data valid #1");
    EXPECT_EQ(w.findChild<QLabel*>("Label11")->text(), "Data valid #1");
    EXPECT_TRUE(QFile::exists(dataDir.path() + "/VLMRFCST.txt"));
    // Kp follows the slot of now: 2.33 in slot 1.
    Ticks(w, 1);
    EXPECT_NEAR(static_cast<double>(w.Kp().Kp), 2.33, 1e-9);
    EXPECT_EQ(w.findChild<QLabel*>("Text5")->text(), "Kp = 2.33");

    // The forecast tab shows the plot; a click on slot 20 (Kp 9) picks it.
    tabs->setCurrentIndex(4);
    Pump(100);
    auto* plot = w.findChild<PictureView*>("Image58");
    ASSERT_FALSE(plot->picture().isNull());
    const QImage shot = w.grab().toImage();
    shot.save(QString::fromStdString((test::OutputDir("screenshots") / "window-forecast-tab.png").string()));
    const QRectF r = plot->pictureRect();
    // In the arrangement the plot was drawn in for its view (portrait: 450 x 675).
    const QSizeF design = KpPlotLayoutFor(plot->picture().deviceIndependentSize()).Design();
    const double bx = 70 + 320.0 / 24 * 20.5, by = 200;
    w.Image58MouseDown(bx / design.width() * (r.width() - 1), by / design.height() * (r.height() - 1), r.width(),
                       r.height());
    EXPECT_EQ(w.Kp().CurrentSlot, 20);
    EXPECT_EQ(w.Kp().Kp, 9);
    EXPECT_EQ(w.Engine().State().TimeMode, TimeMode::Chosen);
    Ticks(w, 1);
    EXPECT_EQ(w.Engine().State().ClockTime, start + 20 * 0.125);
    EXPECT_EQ(w.findChild<QLabel*>("Text10")->text().toStdString(), "(G5) Extreme geomagnetic storm");
}

TEST_F(WindowTest, OfflineStartFollowsTheSavedForecast) {
    const TDateTime now = NowUT();
    KpForecast saved = ParseServerForecast(test::ServerForecastText(now - 0.2, {4.33})).forecast;
    ASSERT_TRUE(WriteForecastFile((dataDir.path() + "/VLMRFCST.txt").toStdString(), saved));
    WriteHosts(dataDir.path(), RefusedServer());

    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 3);  // the heavy refresh on the third tick takes Kp from the saved copy
    EXPECT_NEAR(static_cast<double>(w.Kp().Kp), 4.33, 1e-9);
    EXPECT_FALSE(w.findChild<QLabel*>("Image43")->isVisible());  // no download tried yet
    Ticks(w, 3);  // the forecast refresh on the sixth tick fails
    QElapsedTimer t;
    t.start();
    while (w.Kp().DownloadCount < 1 && t.elapsed() < 5000) Pump(20);
    EXPECT_EQ(w.Kp().ForecastStatus, "No connection to forecast server");
    Ticks(w, 1);
    EXPECT_TRUE(w.findChild<QLabel*>("Image43")->isVisible());
    EXPECT_NEAR(static_cast<double>(w.Kp().Kp), 4.33, 1e-9);
    EXPECT_FALSE(w.findChild<QTabWidget*>("TabControl1")->isTabEnabled(4));

    // Dragging the globe gauge straight up sets Kp 4.5 by hand.
    auto* gauge = w.findChild<KpGaugeWidget*>("Image7");
    ASSERT_NE(gauge, nullptr);
    emit gauge->kpChosen(4.5, true);
    EXPECT_TRUE(w.Engine().State().ManualOverride);
    EXPECT_EQ(w.Engine().State().TimeMode, TimeMode::Gauge);
    EXPECT_EQ(w.findChild<QLabel*>("Text5")->text(), "Kp = 4.50");
}

TEST_F(WindowTest, AlertBannerAndReplay) {
    test::HttpServer server;
    server.serveIndex();
    const TDateTime now = NowUT();
    const std::string message = "642\n" + AppFormat::LongDateTime(now - 0.1) + "\nG1 storm watch tonight\n" +
                                AppFormat::LongDateTime(now + 1) + "\nNew camera at Skibotn\n";
    server.setBody("/Quicklooks/Orbelin/Message.txt", QByteArray::fromStdString(message));
    WriteHosts(dataDir.path(), server.baseUrl());
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 1);
    auto* button = w.findChild<QToolButton*>("Image45");
    ASSERT_NE(button, nullptr);
    button->click();
    QElapsedTimer t;
    t.start();
    while (w.Alerts().AlertNumber != 642 && t.elapsed() < 5000) Pump(20);
    EXPECT_EQ(w.Alerts().AlertNumber, 642);
    auto* banner = w.findChild<AlertBanner*>("Rectangle3");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isVisible());
    EXPECT_TRUE(banner->Running());
    EXPECT_EQ(banner->text().toStdString(),
              "   New camera at Skibotn   NOAA 3-day FCST: G1 storm watch tonight   ");
    EXPECT_FALSE(button->isVisible());
    Pump(700);  // the slide-in is over; the text stands inside the strip
    EXPECT_GT(banner->textX(), -5.0);
    // Upright across the view, not along an edge: a wide, low strip whose
    // text begins near its left end.
    EXPECT_GT(banner->width(), 4 * banner->height());
    EXPECT_GE(banner->textY(), 0.0);
    EXPECT_LE(banner->textY() + banner->fontMetrics().height(), banner->height() + 1);
    QImage strip = banner->grab().toImage();
    int textLeft = strip.width();
    for (int y = 0; y < strip.height(); ++y)
        for (int x = 0; x < strip.width(); ++x)
            if (qGray(strip.pixel(x, y)) > 200) textLeft = std::min(textLeft, x);
    EXPECT_LT(textLeft, 60) << "the alert text starts at its left end";
    strip.save(QString::fromStdString((test::OutputDir("screenshots") / "alert-banner.png").string()));
    // Within five minutes the banner replays without asking the server.
    const int hits = server.hits("/Quicklooks/Orbelin/Message.txt");
    w.ForecastFeat().CheckAlert();
    Pump(100);
    EXPECT_EQ(server.hits("/Quicklooks/Orbelin/Message.txt"), hits);
    EXPECT_TRUE(banner->Running());
}

// A failed alert download says what happened in plain words (never a bare
// "No Internet" when the server answered) and takes the button away.
TEST_F(WindowTest, AlertFailureSaysWhatHappenedAndDisablesTheButton) {
    struct Case {
        const char* name;
        bool serveFile;
        QString expected;
    };
    const Case cases[] = {
        {"damaged file", true, "Alerts: The file the data server sent was damaged"},
        {"no such file", false, "Alerts: The data server answered with an error (HTTP 404)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        qputenv("VELMORA_DATA_FOLDER", dir.path().toLocal8Bit());
        test::HttpServer server;
        server.serveIndex();
        if (c.serveFile)
            server.setBody("/Quicklooks/Orbelin/Message.txt", "642\n14.12.2026 10:00:00\nsummary\n14.12.2026 12:00:00\n");
        WriteHosts(dir.path(), server.baseUrl());
        MainWindow w;
        w.show();
        Pump(100);
        w.Timer().stop();
        Ticks(w, 1);
        QTest::mouseClick(w.findChild<QToolButton*>("Image45"), Qt::LeftButton);
        QElapsedTimer t;
        t.start();
        while (w.findChild<QLabel*>("Text1")->text() != c.expected && t.elapsed() < 5000) Pump(20);
        EXPECT_EQ(w.findChild<QLabel*>("Text1")->text().toStdString(), c.expected.toStdString());
        EXPECT_FALSE(w.findChild<QToolButton*>("Image45")->isVisible());
        EXPECT_TRUE(w.findChild<QLabel*>("Image43")->isVisible());
    }
}

// --- settings folder, stations and ovals in the window ----------------------

#include <QComboBox>

#include "app/stationeditor.h"

TEST_F(WindowTest, FreshFolderGetsTheBuiltInFiles) {
    // Removes the folder that the fixture created, so the window has to create it as well as the
    // files. The window is constructed but not shown here, so all this must happen in its
    // constructor.
    QDir(dataDir.path()).removeRecursively();
    MainWindow w;
    for (const char* name : {"VLMRINID", "VLMRLOCA", "VLMRFCST", "VLMRCAM"}) {
        QFile res(QString(":/defaults/") + name);
        ASSERT_TRUE(res.open(QIODevice::ReadOnly)) << name;
        QFile file(dataDir.path() + "/" + name + ".txt");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        // Both files are opened without the Text flag, so line ends are compared as stored.
        EXPECT_EQ(file.readAll(), res.readAll()) << name;  // byte for byte
    }
    EXPECT_TRUE(QFile::exists(dataDir.path() + "/VLMRHOST.txt"));
    // The default settings select Longyearbyen.
    EXPECT_EQ(w.Station().StationName, "Longyearbyen");
    EXPECT_NEAR(static_cast<double>(w.Observer().ObserverLatitude), 78.15, 1e-9);
    EXPECT_EQ(w.Stations().size(), 20u);
}

TEST_F(WindowTest, SettingsSurviveARestart) {
    WriteHosts(dataDir.path(), RefusedServer());
    {
        MainWindow w;
        w.show();
        Pump(100);
        w.Timer().stop();
        w.Editor().SelectItem(8);  // Tromso
        w.findChild<QComboBox*>("ComboBoxOvals")->setCurrentIndex(1);
        emit w.findChild<KpGaugeWidget*>("Image7")->kpChosen(6.0, true);
        w.close();
    }
    MainWindow again;
    EXPECT_EQ(again.Station().StationName, "Tromso");
    EXPECT_EQ(again.findChild<QComboBox*>("ComboBoxOvals")->currentIndex(), 1);
    // The Kp set by hand belonged to its moment: with no forecast reaching
    // now, the next start takes the quiet default and says it has no forecast.
    EXPECT_NEAR(static_cast<double>(again.Kp().Kp), 3.0, 1e-9);
    EXPECT_EQ(again.findChild<QLabel*>("Text5")->text(), "Kp: no forecast yet");
}

TEST_F(WindowTest, HeavyRefreshBuildsTheOvalsAndEpochsMoveThePoles) {
    WriteHosts(dataDir.path(), RefusedServer());
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    // The third tick is the first one with a heavy refresh, and the oval points are built there.
    Ticks(w, 3);
    ASSERT_EQ(w.Ovals().NorthOvalPoints.size(), 482u);
    ASSERT_EQ(w.Ovals().SouthOvalPoints.size(), 482u);
    // The sign of the latitude tells the hemispheres apart; a swap of the two lists would fail
    // here.
    EXPECT_GT(w.Ovals().NorthOvalPoints[0].latitude, 40.0f);
    EXPECT_LT(w.Ovals().SouthOvalPoints[0].latitude, -40.0f);
    const double before = w.Stations()[1].latitude;
    // Changing the index emits the combo box's signal, so the new epoch reaches the stations and
    // the frame without another tick.
    w.findChild<QComboBox*>("MagEpoch")->setCurrentIndex(2);  // 1965
    EXPECT_NE(w.Stations()[1].latitude, before);
    EXPECT_EQ(w.Frame().MagEpoch, 2);
    // The star catalogue is built when the sky tab is first shown.
    EXPECT_FALSE(w.Catalogue().StarsReady);
    w.findChild<QTabWidget*>("TabControl1")->setCurrentIndex(2);
    // Checked without running the event loop, so the catalogue must be complete when the tab
    // change returns.
    EXPECT_TRUE(w.Catalogue().StarsReady);
    EXPECT_EQ(w.findChild<QLabel*>("RecText5")->text().toStdString(), "89 Constellations with 705 Stars");
}

// --- all-sky cameras ------------------------------------------------------------

namespace {
// Each camera takes five lines: name, latitude, longitude, the operational flag and the page
// address. The first camera gets the given flag and page; Kevo is fixed at 0, not operational.
std::string CameraFile(const QString& page, int operational) {
    return "Longyearbyen\n78.150000 \n16.040000 \n" + std::to_string(operational) + " \n" + page.toStdString() +
           "\nKevo\n69.760000 \n27.010000 \n0 \nhttps://example.org/kev.html\n";
}
}  // namespace

TEST_F(WindowTest, CameraListRefreshAndButton) {
    test::HttpServer server;
    server.serveIndex();
    // The page lives on the test server too, so the window's check of the address can succeed.
    server.setBody("/cams/lyr.html", "<html>live</html>");
    const QString page = server.baseUrl() + "/cams/lyr.html";
    server.setBody("/Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt", QByteArray::fromStdString(CameraFile(page, 1)));
    WriteHosts(dataDir.path(), server.baseUrl());
    MainWindow w;
    std::vector<QUrl> opened;
    // Replaces the opener, so addresses are collected in a list and no browser is started.
    w.SetUrlOpener([&](const QUrl& u) { opened.push_back(u); });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 11);  // the camera list is fetched on the eleventh tick
    QElapsedTimer t;
    t.start();
    while (w.Cameras().size() != 2 && t.elapsed() < 5000) Pump(20);
    ASSERT_EQ(w.Cameras().size(), 2u);
    std::string saved;
    ReadSmallFile((dataDir.path() + "/VLMRCAM.txt").toStdString(), saved);
    // The downloaded list must also have reached the file on disk, not just the list in memory.
    EXPECT_NE(saved.find("/cams/lyr.html"), std::string::npos);

    // At Longyearbyen on the sky tab the operational camera's button shows.
    w.findChild<QTabWidget*>("TabControl1")->setCurrentIndex(2);
    Ticks(w, 1);
    auto* button = w.findChild<QToolButton*>("Image60");
    ASSERT_TRUE(button->isVisible());
    // The button is disabled while the page is being checked. Waiting until it is enabled again
    // ends the first check before the second click, so the second click is really handled.
    for (int click = 0; click < 2; ++click) {
        w.Image60Click();
        t.restart();
        while (!button->isEnabled() && t.elapsed() < 5000) Pump(20);
        EXPECT_TRUE(button->isEnabled());
    }
    ASSERT_EQ(opened.size(), 1u);  // the page opens once per run
    EXPECT_EQ(opened[0].toString(), page);

    // An unreachable page says so and leaves the button disabled.
    server.set("/cams/lyr.html", test::Route{404, "gone"});
    // The same page now answers 404. The earlier success must not be reused, so every click has to
    // check again.
    w.Image60Click();
    t.restart();
    while (w.findChild<QLabel*>("RecText5")->text() != "No camera connection" && t.elapsed() < 5000) Pump(20);
    EXPECT_EQ(w.findChild<QLabel*>("RecText5")->text(), "No camera connection");
    EXPECT_FALSE(button->isEnabled());
}

TEST_F(WindowTest, BadCameraDownloadsChangeNothing) {
    test::HttpServer server;
    server.serveIndex();
    WriteHosts(dataDir.path(), server.baseUrl());
    const std::vector<test::Route> faults = {
        {404, "missing"},
        {200, "Longyearbyen\n78.15\n"},                                            // incomplete
        {200, QByteArray::fromStdString(CameraFile("file:///etc/passwd", 1))},     // not a web page
        {200, QByteArray::fromStdString(CameraFile("https://x.org/a.html", 1)), 0, true},  // cut short
    };
    for (const test::Route& fault : faults) {
        MainWindow w;
        std::string before;
        ReadSmallFile((dataDir.path() + "/VLMRCAM.txt").toStdString(), before);
        const size_t count = w.Cameras().size();
        server.set("/Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt", fault);
        w.Links().Download3CamerasAnonymeous();
        Pump(400);
        EXPECT_EQ(w.Cameras().size(), count);
        std::string after;
        ReadSmallFile((dataDir.path() + "/VLMRCAM.txt").toStdString(), after);
        EXPECT_EQ(after, before);
    }
}

#include "app/locationsensor.h"

TEST_F(WindowTest, LocationSensorIsInactiveUntilAPlatformTurnsItOn) {
    WriteHosts(dataDir.path(), RefusedServer());
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 1);
    // The position from the sensor belongs to entry 0. Selecting it makes the observer follow that
    // entry, which the last check relies on.
    w.Editor().SelectItem(0);  // "My Location"
    const double before = w.Stations()[0].latitude;
    ASSERT_FALSE(w.Sensor().Active());
    w.Sensor().ReportFix(60.39, 5.32, 12);
    // Compared exactly, since the value must be untouched and not just close.
    EXPECT_EQ(w.Stations()[0].latitude, before);  // an inactive sensor reports nothing
    w.Sensor().SetActive(true);
    // The same fix as before is now accepted and reaches both the station list and the observer.
    w.Sensor().ReportFix(60.39, 5.32, 12);
    EXPECT_NEAR(w.Stations()[0].latitude, 60.39, 1e-9);
    EXPECT_NEAR(static_cast<double>(w.Observer().ObserverLatitude), 60.39, 1e-9);
}

// --- info tab and outside addresses ---------------------------------------------

#include <QFileInfo>
#include <QTextBrowser>

TEST_F(WindowTest, HelpIsInstalledOnceAndShown) {
    WriteHosts(dataDir.path(), RefusedServer());
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 1);
    const QString page = dataDir.path() + "/web86com.html";
    // Start-up and the first tick leave the help files out; opening the info tab installs them.
    EXPECT_FALSE(QFile::exists(page));
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    tabs->setCurrentIndex(5);
    ASSERT_TRUE(w.HelpLoaded());
    ASSERT_TRUE(QFile::exists(page));
    // The page comes with nineteen pictures, Figure1j.png to Figure19j.png.
    for (int n = 1; n <= 19; ++n)
        EXPECT_TRUE(QFile::exists(dataDir.path() + QString("/Figure%1j.png").arg(n))) << n;
    auto* browser = w.findChild<QTextBrowser*>("WebBrowser1");
    EXPECT_TRUE(browser->isVisible());
    // The label and the browser take turns: once the help is loaded the label is hidden.
    EXPECT_FALSE(w.findChild<QLabel*>("Label56")->isVisible());
    EXPECT_TRUE(browser->toPlainText().contains("approximations"));
    // A second visit does not rewrite the files.
    const QDateTime written = QFileInfo(page).lastModified();
    // Deleting one picture makes a second installation visible even if the file times were too
    // coarse to show it: the picture would come back.
    QFile::remove(dataDir.path() + "/Figure3j.png");
    // The tab has to be left first, as setting the index it already has would emit no change
    // signal.
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(5);
    EXPECT_EQ(QFileInfo(page).lastModified(), written);
    EXPECT_FALSE(QFile::exists(dataDir.path() + "/Figure3j.png"));
    const QImage shot = w.grab().toImage();
    shot.save(QString::fromStdString((test::OutputDir("screenshots") / "window-info-tab.png").string()));
}

TEST_F(WindowTest, InfoButtonOpensEachAddressOnceAndOnlyWebPages) {
    test::HttpServer server;
    server.serveIndex();
    server.setBody("/wiki/Aurora", "aurora");
    QFile f(dataDir.path() + "/VLMRHOST.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("sources = server\ndata_server = " + server.baseUrl() + "\nencyclopedia = " + server.baseUrl() + "\n")
                .toUtf8());
    // Closed explicitly because f stays in scope: the text could otherwise still sit in its buffer
    // when the window reads the file.
    f.close();
    MainWindow w;
    std::vector<QUrl> opened;
    w.SetUrlOpener([&](const QUrl& u) { opened.push_back(u); });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 1);
    // The link at the start is built from the encyclopedia address in the hosts file.
    EXPECT_EQ(w.InfoLink(), server.baseUrl() + "/wiki/Aurora");
    w.Image2Click(nullptr);
    // The address is checked through the event loop, so each click gets time to finish before the
    // next one.
    Pump(300);
    w.Image2Click(nullptr);
    Pump(300);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(server.hits("/wiki/Aurora"), 2);  // reachability is checked both times
    // Other schemes never reach the opener.
    for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "ftp://example.org/x"}) w.OpenInBrowser(bad);
    // The count still stands at the one page opened before, so none of the three addresses got
    // through.
    EXPECT_EQ(opened.size(), 1u);
    // The weather map of the observer position.
    EXPECT_EQ(WeatherAddress("https://weather.example", 78.15L, 16.04L),
              "https://weather.example/en/map/weather/78.150,16.040");
    // An address that cannot be reached: "No Internet" and the buttons go off.
    w.SetInfoLink(server.baseUrl() + "/wiki/Nowhere");
    // The server has no content for this path, so the check fails although the server itself can
    // be reached.
    w.Image2Click(nullptr);
    QElapsedTimer t;
    t.start();
    while (w.findChild<QLabel*>("Text1")->text() != "No Internet" && t.elapsed() < 5000) Pump(20);
    EXPECT_EQ(w.findChild<QLabel*>("Text1")->text(), "No Internet");
    EXPECT_EQ(w.findChild<QLabel*>("Text14")->text(), "No Internet");
    // Checked before use, since a failed lookup would otherwise crash the test instead of
    // reporting it.
    ASSERT_NE(w.findChild<QWidget*>("Image2"), nullptr);
    ASSERT_NE(w.findChild<QWidget*>("Image22"), nullptr);
    EXPECT_FALSE(w.findChild<QWidget*>("Image2")->isEnabled());
    EXPECT_FALSE(w.findChild<QWidget*>("Image22")->isEnabled());
    EXPECT_FALSE(w.findChild<QToolButton*>("Image61")->isEnabled());
}

// --- the snapshot cycle -----------------------------------------------------------

#include <QFileInfo>

namespace {

// The data server with a forecast around noon of today and a station file;
// the clock `at` moves 15 s per tick from a multiple of 15 s.
void ServeSnapshotDay(test::HttpServer& server, const QString& folder, TDateTime& at, const char* stations) {
    server.serveIndex();
    at = DateOf(NowUT()) + 12.0 / 24;
    const TDateTime start = DateOf(at) + std::floor((at - DateOf(at)) * 8) / 8 - 0.125;
    server.setBody("/Quicklooks/Orbelin/Kp3DsDecimal.txt",
                   QByteArray::fromStdString(test::ServerForecastText(start, test::SampleKp())));
    WriteHosts(folder, server.baseUrl());
    QFile st(folder + "/VLMRLOCA.txt");
    ASSERT_TRUE(st.open(QIODevice::WriteOnly));
    st.write(stations);
}

// Shown, stepped by hand from here on, with the forecast downloaded.
void StartWithForecast(MainWindow& w) {
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 1);
    w.findChild<QToolButton*>("GetKpButton")->click();
    test::PumpUntil([&] { return w.Kp().ForecastValid; }, 5000);
    ASSERT_TRUE(w.Kp().ForecastValid);
}

}  // namespace

TEST_F(WindowTest, SnapshotCycleOnePass) {
    test::HttpServer server;
    TDateTime clock = 0;
    // Three stations; the last one's name must not escape the folder.
    ServeSnapshotDay(server, dataDir.path(), clock,
                     "My Location\n71.0 \n24.0 \n0.0 \n-6.0 \nMagnetic NP\n80.7 \n-72.7 \n0.0 \n-10.0 \n"
                     "../../evil\n69.6 \n18.9 \n0.0 \n-6.0 \n");
    QDir().mkpath(dataDir.path() + "/Snapshots");
    const QString marker = dataDir.path() + "/Snapshots/transfer-ran.txt";
    QFile script(dataDir.path() + "/Snapshots/Transfer.sh");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(("#!/bin/sh\necho ran >> '" + marker + "'\n").toUtf8());
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    MainWindow w([&] { return clock; });
    StartWithForecast(w);
    const std::string stationBefore = w.Station().StationName;
    const int tabBefore = w.Tabs()->currentIndex();
    w.Image24DblClick();
    ASSERT_TRUE(w.SnapshotCycleOn());
    EXPECT_EQ(w.findChild<QToolButton*>("Image24")->text(), "Stop snapshots");
    // One pass: 3 stations on GLOBE, SKY and SUN, then the forecast once.
    for (int k = 0; k < 12; ++k) {
        clock += 15.0 / 86400;
        Ticks(w, 1);
    }
    const QString dir = dataDir.path() + "/Snapshots/";
    for (const char* name : {"My Location", "Magnetic NP", "______evil"}) {
        for (const char* suffix : {".jpg", "asc.jpg", "sun.jpg"}) {
            const QString f = dir + name + suffix;
            EXPECT_TRUE(QFile::exists(f)) << f.toStdString();
            QImage img(f);
            EXPECT_FALSE(img.isNull()) << f.toStdString();
        }
    }
    EXPECT_TRUE(QFile::exists(dir + "NOAAfcst.jpg"));
    EXPECT_FALSE(QFile::exists(dataDir.path() + "/evil.jpg"));
    test::PumpUntil([&] { return QFile::exists(marker); }, 3000);
    QFile m(marker);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll(), "ran\n");  // once per pass

    // Stopped with a click: back on the user's own station and tab.
    w.Tabs()->setCurrentIndex(kTabGlobe);
    Pump(50);
    QTest::mouseClick(w.findChild<QToolButton*>("Image24"), Qt::LeftButton);
    EXPECT_FALSE(w.SnapshotCycleOn());
    EXPECT_EQ(w.findChild<QToolButton*>("Image24")->text(), "Snapshots");
    EXPECT_EQ(w.Station().StationName, stationBefore);
    EXPECT_EQ(w.Tabs()->currentIndex(), tabBefore);
}

TEST_F(WindowTest, ClosingDuringTheSnapshotCycleKeepsTheUsersStation) {
    test::HttpServer server;
    TDateTime clock = 0;
    ServeSnapshotDay(server, dataDir.path(), clock,
                     "My Location\n71.0 \n24.0 \n0.0 \n-6.0 \nMagnetic NP\n80.7 \n-72.7 \n0.0 \n-10.0 \n"
                     "Tromso\n69.6 \n18.9 \n0.0 \n-6.0 \n");
    std::string stationBefore;
    {
        MainWindow w([&] { return clock; });
        StartWithForecast(w);
        stationBefore = w.Station().StationName;
        w.Tabs()->setCurrentIndex(kTabSky);
        Pump(50);
        QTest::mouseClick(w.findChild<QToolButton*>("Image24"), Qt::LeftButton);
        ASSERT_TRUE(w.SnapshotCycleOn());
        // The cycle moves on to the next station.
        for (int k = 0; k < 2; ++k) {
            clock += 15.0 / 86400;
            Ticks(w, 1);
        }
        ASSERT_NE(w.Station().StationName, stationBefore);
        w.close();
    }
    MainWindow again([&] { return clock; });
    again.show();
    Pump(100);
    again.Timer().stop();
    Ticks(again, 1);
    EXPECT_EQ(again.Station().StationName, stationBefore);
    EXPECT_EQ(again.Tabs()->currentIndex(), kTabSky);
}
