// The window on a fresh data folder with the public sources pointed at a
// loopback server that serves the real products, moved to now.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "app/alertbanner.h"
#include "app/forecastcontroller.h"
#include "app/mainwindow.h"
#include "app/qtdatetime.h"
#include "app/spaceweathersource.h"
#include "app/tabs.h"
#include "common/appformat.h"
#include "sources/swpc_fixtures.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using test::Pump;
using test::PumpUntil;

namespace {

// Adds nothing to the base fixture but the suite's name. The tests write their configuration
// through File(), which gives a path in the test's data folder, before they build a window.
class SwpcWindow : public test::DataFolderTest {};

// Runs the timer handler by hand n times, so a test decides how many ticks have passed. The timer
// is stopped after each call and before events are pumped, otherwise a tick of its own could slip
// in during the pumping and the number of ticks would no longer be n.
void Ticks(MainWindow& w, int n) {
    for (int k = 0; k < n; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
        Pump(30);
    }
}

// Counts the opaque pixels whose red, green and blue equal the measured Kp colour exactly. The
// mask drops the alpha byte from the comparison, and alpha is tested separately, so half
// transparent edge pixels don't count. The rectangle isn't clipped to the image: the caller must
// pass one that lies inside it.
int MeasuredPixels(const QImage& img, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (kObservedKpColor & 0xFFFFFF) && qAlpha(img.pixel(x, y)) == 255;
    return n;
}

}  // namespace

// Follows one window from an empty data folder to live data: forecast, Kp, measured bars, alert
// banner, and last the switch to the other source. The steps build on each other, since the hit
// and download counts checked late include what the early steps caused.
TEST_F(SwpcWindow, FreshStartShowsLiveForecastMeasuredKpAndAlerts) {
    // This window is built without a clock of its own, so the products are shifted to the real
    // time. With day 1 set to today, the current time falls into a slot of the forecast.
    const TDateTime now = NowUT();
    const TDateTime day1 = DateOf(now);
    test::HttpServer server;
    const std::string threeDay = test::ShiftedThreeDay(day1);
    server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(threeDay));
    server.setBody(swpc::kKpIndexPath, QByteArray::fromStdString(test::ShiftedKpIndex(now)));
    server.setBody(swpc::kAlertsPath, QByteArray::fromStdString(test::CurrentAlerts(now)));
    {
        // The inner block closes the file, and so flushes it, before the window is built further
        // down and reads it.
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = public\nswpc = " + server.baseUrl() + "\nconnect_timeout_ms = 1000\n"
                 "response_timeout_ms = 800\n").toUtf8());
    }
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    // Without a forecast the tab can't be opened. It is checked before the first tick, while
    // nothing can be valid yet in a fresh folder.
    EXPECT_FALSE(tabs->isTabEnabled(kTabForecast));
    Ticks(w, 6);  // the first forecast refresh
    PumpUntil([&] { return w.Kp().ForecastValid; });
    // PumpUntil's outcome isn't looked at, so this assertion is what reports a wait that ended
    // without a forecast, with the status text as the reason.
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    EXPECT_EQ(w.Kp().ForecastStatus, "Data valid #1");
    EXPECT_EQ(w.findChild<QLabel*>("Label11")->text(), "Data valid #1");
    EXPECT_TRUE(tabs->isTabEnabled(kTabForecast));
    // The public source is asked for its product straight away: one request for the forecast and
    // none for the index page.
    EXPECT_EQ(server.hits("/index.html"), 0);
    EXPECT_EQ(server.hits(swpc::kThreeDayPath), 1);
    EXPECT_TRUE(QFile::exists(File("VLMRFCST.txt")));

    // Kp follows the forecast's slot of now.
    Ticks(w, 1);
    // The expected numbers come from parsing the served text once more. The slot is looked up with
    // the engine's clock rather than with now, because time has moved on since the start and a
    // slot boundary may lie between the two.
    const swpc::ThreeDayForecast expected = swpc::ParseThreeDayForecast(threeDay);
    const int slot = Find3DKpIndex(expected.forecast, w.Engine().State().ClockTime);
    // A negative slot means that the time is outside the forecast, and the next lines use it as an
    // index.
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(double(w.Kp().Kp), double(expected.forecast.KpValues[slot]), 1e-9);
    EXPECT_EQ(w.findChild<QLabel*>("Text5")->text(),
              "Kp = " + QString::fromStdString(AppFormat::Fixed(expected.forecast.KpValues[slot], 2)));

    // Measured Kp: bars in the strip left of the forecast and "Kp now" from the estimate.
    PumpUntil([&] { return w.SpaceWeather().KIndex().ok; });
    ASSERT_TRUE(w.SpaceWeather().KIndex().ok);
    long double estimate = 0;
    EXPECT_TRUE(w.SpaceWeather().KpEstimateAt(now, estimate));
    // The plot is measured on its own tab, after events have run, so that it has been drawn at the
    // size the view really has.
    tabs->setCurrentIndex(kTabForecast);
    Pump(100);
    const QImage plot = w.findChild<PictureView*>("Image58")->picture();
    ASSERT_FALSE(plot.isNull());
    // The strip left of the frame, in the picture drawn at the view's size.
    const KpPlotLayout layout = KpPlotLayoutFor(plot.deviceIndependentSize());
    // The layout works in logical pixels, but QImage::pixel takes device pixels, so every corner
    // is multiplied by k as well. toAlignedRect then rounds outwards, which keeps bars on a
    // fractional edge inside the strip.
    const double k = plot.devicePixelRatio();
    const QRectF design(KpPlotGeometry::kObservedLeft, 80, KpPlotGeometry::kObservedSlotWidth * 8, 229);
    const QRect strip(QRectF(layout.ToPicture(design.topLeft()) * k, layout.ToPicture(design.bottomRight()) * k)
                          .toAlignedRect());
    // The limit is an area of 100 design units, so it grows with the square of both factors: at
    // Scale 2 and a pixel ratio of 1 more than 400 pixels must have the colour.
    EXPECT_GT(MeasuredPixels(plot, strip), 100 * layout.Scale * layout.Scale * k * k);
    w.grab().toImage().save(
        QString::fromStdString((test::OutputDir("screenshots") / "window-forecast-public.png").string()));

    // The alert button shows the warning in force and the forecast's summary.
    tabs->setCurrentIndex(kTabGlobe);
    Pump(50);
    w.findChild<QToolButton*>("Image45")->click();
    PumpUntil([&] { return w.Alerts().AlertNumber == 576; });
    EXPECT_EQ(w.Alerts().AlertNumber, 576);
    auto* banner = w.findChild<AlertBanner*>("Rectangle3");
    EXPECT_TRUE(banner->isVisible());
    // The summary is taken from the parsed forecast, while the warning's wording is fixed. The
    // spaces at both ends and between the two parts belong to the expected text.
    EXPECT_EQ(banner->text().toStdString(), "   EXTENDED WARNING: Geomagnetic K-Index of 6 expected   NOAA 3-day FCST: " +
                                                expected.summary + "   ");

    // The settings control switches to the data server at once and saves the choice.
    auto* choice = w.findChild<QComboBox*>("SourcesChoice");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentData().toString(), "public");
    // The entry is found by its stored value, not by its label or position. Changing the index is
    // enough to start the second download: no tick is run here.
    choice->setCurrentIndex(choice->findData("server"));
    // A failed attempt counts as a download too, which is why the count reaches 2 although the
    // status below reports no connection.
    PumpUntil([&] { return w.Kp().DownloadCount == 2; });
    EXPECT_EQ(w.Hosts().sources, "server");
    // Reading the file again shows that the choice reached the disk and not just the window's own
    // copy.
    EXPECT_EQ(ReadHostConfig(File("VLMRHOST.txt")).sources, "server");
    EXPECT_EQ(w.Kp().ForecastStatus, "No connection to forecast server");  // the placeholder data server
    // Still one hit: the switch did not ask the public server again.
    EXPECT_EQ(server.hits(swpc::kThreeDayPath), 1);
    EXPECT_EQ(w.Kp().Forecast.KpValues, expected.forecast.KpValues);  // the slots stay
}

// Runs the window on a clock that the test moves, first with a forecast just fetched and then with
// one that could not be renewed for four hours.
TEST_F(SwpcWindow, TheViewsShowHowOldTheForecastIs) {
    TDateTime now = EncodeDateTime(2026, 12, 14, 15, 10);
    test::HttpServer server;
    server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(test::ShiftedThreeDay(DateOf(now))));
    {
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = public\nswpc = " + server.baseUrl() + "\nconnect_timeout_ms = 1000\n"
                 "response_timeout_ms = 800\n").toUtf8());
    }
    // The lambda holds a reference, so a later change of now moves the window's time too. The
    // variable is declared before the window and therefore outlives it.
    MainWindow w([&now] { return now; });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 6);
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    // Finds the age label of one tab's page. Both pages use the same object name, so the search
    // has to start at the page, and it gives null if the label is missing.
    auto age = [&](int tab) { return tabs->widget(tab)->findChild<QLabel*>("KpAge"); };
    // Amber text: the warning colour of an outdated forecast.
    auto amberPixels = [&](QLabel* l) {
        const QImage img = l->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                // The ranges leave room for smoothed glyph edges. White fails on green and blue,
                // and a grey fails because its blue equals its red.
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 180 && c.green() > 110 && c.green() < 200 && c.blue() < 110;
            }
        return n;
    };

    Ticks(w, 1);
    for (int tab : {kTabGlobe, kTabSky}) {
        ASSERT_NE(age(tab), nullptr);
        // At most one of the two tabs is current, and a label on the other page is not visible
        // even when it is meant to be shown. isHidden asks just whether the label itself was
        // hidden.
        EXPECT_FALSE(age(tab)->isHidden());
        EXPECT_EQ(age(tab)->text(), "Forecast < 1 min old");
    }
    EXPECT_EQ(amberPixels(age(kTabGlobe)), 0);

    // The service fails from now on: four hours later the views say how old
    // the forecast is, in the warning colour, and no layout puts it on top of
    // another overlay.
    server.set(swpc::kThreeDayPath, test::Route{500, "down", 0, false, false});
    // Times are counted in days, so this is four hours: 15:10 becomes 19:10.
    now += 4.0 / 24;
    Ticks(w, 1);
    // Waits for the failed attempt to be counted. The tick after it refreshes the labels, whose
    // age must still run from the last good forecast and not from the attempt.
    PumpUntil([&] { return w.Kp().DownloadCount >= 2; });
    Ticks(w, 1);
    for (int tab : {kTabGlobe, kTabSky}) EXPECT_EQ(age(tab)->text(), "Forecast 4 h old");
    EXPECT_GT(amberPixels(age(kTabGlobe)), 10);
    const QRect r = age(kTabGlobe)->geometry();
    for (QLabel* other : tabs->widget(kTabGlobe)->findChildren<QLabel*>()) {
        // geometry() is relative to the parent widget, so rectangles can be compared just among
        // direct children of the same page.
        if (other != age(kTabGlobe) && other->isVisible() && other->parentWidget() == tabs->widget(kTabGlobe)) {
            EXPECT_FALSE(r.intersects(other->geometry())) << other->objectName().toStdString();
        }
    }
}

#include "app/tonightcontroller.h"
#include "common/fileio.h"

// One window fetches and stores both products, and later windows on the same folder must show them
// while the server gives nothing usable. The bytes served first are kept, so that the stored
// copies can be compared exactly.
TEST_F(SwpcWindow, MeasuredKpAndNowcastOutliveARestartAndDamagedAnswers) {
    TDateTime now = EncodeDateTime(2026, 12, 14, 15, 10);
    std::string nowcastText;
    ASSERT_TRUE(ReadSmallFile((test::SourceDir() / "tests/sources/data/ovation-aurora.2026_08_01.json").string(),
                              nowcastText, 8 << 20));
    const QByteArray nowcast = QByteArray::fromStdString(nowcastText);
    const QByteArray kIndex = QByteArray::fromStdString(test::ShiftedKpIndex(now));
    test::HttpServer server;
    server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(test::ShiftedThreeDay(DateOf(now))));
    server.setBody(swpc::kKpIndexPath, kIndex);
    server.setBody(kNowcastPath, nowcast);
    {
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = public\nswpc = " + server.baseUrl() + "\nmetno = " + server.baseUrl() +
                 "\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 800\n").toUtf8());
    }
    // Gives the stored bytes, or an empty array if the file can't be read. As the products are not
    // empty, a missing copy fails the comparisons below.
    auto kept = [&](const char* name) {
        std::string text;
        return ReadSmallFile(File(name).toStdString(), text, 8 << 20) ? QByteArray::fromStdString(text) : QByteArray();
    };
    // Taken before the clock moves on, for comparison with the fetch time that the later windows
    // report.
    const TDateTime fetchedAt = now;
    {
        // The window lives in this block alone. Its end is the end of the first run, and the
        // copies are examined after that.
        MainWindow w([&now] { return now; });
        w.show();
        Pump(100);
        w.Timer().stop();
        Ticks(w, 6);
        w.Engine().RequestHeavyRefresh();
        Ticks(w, 1);
        PumpUntil([&] { return w.Kp().ForecastValid && w.SpaceWeather().KIndex().ok && w.Tonight().HasNowcast(); },
                  20000);
        ASSERT_TRUE(w.SpaceWeather().KIndex().ok);
        ASSERT_TRUE(w.Tonight().HasNowcast());
    }
    EXPECT_EQ(kept(kKIndexCopyFileName), kIndex);
    EXPECT_EQ(kept(kNowcastCopyFileName), nowcast);

    // The next run, two hours on: the service sends damaged products or
    // fails. What the first run fetched is there from the start, and stays.
    now += 2.0 / 24;
    struct Answer { const char* name; test::Route kIndex, nowcast; };
    // The damaged case answers with status 200, so the content itself has to be refused. The K
    // index is cut in half and is no longer complete, while the nowcast stays well formed and has
    // a single value changed from 4 to 104. The replacement relies on the sample containing
    // exactly that entry.
    const Answer answers[] = {
        {"server error", {500, "oops", 0, false, false}, {500, "oops", 0, false, false}},
        {"damaged", {200, kIndex.left(kIndex.size() / 2), 0, false, false},
         {200, QByteArray(nowcast).replace("[0, -90, 4]", "[0, -90, 104]"), 0, false, false}},
    };
    for (const Answer& a : answers) {
        SCOPED_TRACE(a.name);
        server.set(swpc::kKpIndexPath, a.kIndex);
        server.set(kNowcastPath, a.nowcast);
        // The server counts over the whole test, so the counts are noted before each window starts
        // and compared afterwards.
        const int kIndexHits = server.hits(swpc::kKpIndexPath), nowcastHits = server.hits(kNowcastPath);
        MainWindow w([&now] { return now; });
        w.show();
        Pump(100);
        w.Timer().stop();
        // No tick has been run by hand and the server has nothing good to offer, so what appears
        // here comes from the stored copies.
        PumpUntil([&] { return w.Tonight().HasNowcast(); }, 20000);
        EXPECT_TRUE(w.Tonight().HasNowcast());
        EXPECT_TRUE(w.SpaceWeather().KIndex().ok);
        // The fetch time must be that of the first run, to within two seconds, and not the start
        // of this window two hours later.
        EXPECT_NEAR(w.SpaceWeather().KIndexFetched(), fetchedAt, 2.0 / 86400);
        EXPECT_FALSE(w.SpaceWeather().ObservedFor(w.Kp().Forecast, now).empty());
        // The downloads of this run fail; nothing they got replaces the copies.
        Ticks(w, 6);
        w.Engine().RequestHeavyRefresh();
        Ticks(w, 1);
        PumpUntil([&] {
            return server.hits(swpc::kKpIndexPath) > kIndexHits && server.hits(kNowcastPath) > nowcastHits;
        }, 20000);
        // A hit shows that a request arrived, not that its answer was handled. The extra pumping
        // gives the bad answers time to do their harm before the checks.
        Pump(500);
        EXPECT_GT(server.hits(swpc::kKpIndexPath), kIndexHits);
        EXPECT_GT(server.hits(kNowcastPath), nowcastHits);
        EXPECT_TRUE(w.Tonight().HasNowcast());
        EXPECT_TRUE(w.SpaceWeather().KIndex().ok);
        long double estimate = 0;
        EXPECT_TRUE(w.SpaceWeather().KpEstimateAt(now, estimate));
        EXPECT_EQ(kept(kKIndexCopyFileName), kIndex);
        EXPECT_EQ(kept(kNowcastCopyFileName), nowcast);
    }
}

#include <QTcpServer>

// Starts a window for each kind of failure and compares the status and its label with the exact
// message. Afterwards all labels are searched for technical wording.
TEST_F(SwpcWindow, FailedDownloadsSayWhatHappenedInPlainWords) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 15, 10);
    test::HttpServer server;
    // A port on which nobody listens.
    quint16 closedPort = 0;
    {
        // Listening without a port number lets the system pick a free one. The server closes at
        // the end of the block, so a later connection to that port is refused.
        QTcpServer s;
        ASSERT_TRUE(s.listen(QHostAddress::LocalHost));
        closedPort = s.serverPort();
    }
    // Every seventh byte is overwritten with i * 31 cut to eight bits, for instance 0 at index 0
    // and 217 at index 7, so the body isn't even plain text.
    QByteArray garbage(3000, 'x');
    for (int i = 0; i < garbage.size(); i += 7) garbage[i] = char(i * 31);
    struct Case { const char* name; QString swpc; test::Route route; const char* message; };
    const Case cases[] = {
        {"connection refused", QString("http://127.0.0.1:%1").arg(closedPort), {}, "NOAA not reachable"},
        {"server error", server.baseUrl(), {500, "Internal Server Error", 0, false, false},
         "NOAA answered with an error (HTTP 500)"},
        {"garbage", server.baseUrl(), {200, garbage, 0, false, false}, "The file NOAA sent was damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.set(swpc::kThreeDayPath, c.route);
        server.set(swpc::kKpIndexPath, c.route);
        // A saved forecast could make the window valid without any download, so each case starts
        // without one.
        QFile::remove(File("VLMRFCST.txt"));
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("sources = public\nswpc = " + c.swpc + "\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 800\n")
                    .toUtf8());
        // The file object lives until the end of the loop body, so it is closed by hand to get its
        // text to disk before the window reads it.
        f.close();
        MainWindow w([now] { return now; });
        w.show();
        Pump(100);
        w.Timer().stop();
        Ticks(w, 6);
        // Both conditions are needed: the count shows that an attempt was finished, and the second
        // that none is still under way to change the status.
        PumpUntil([&] { return w.Kp().DownloadCount >= 1 && !w.Forecast().DownloadsRunning(); }, 10000);
        Pump(300);
        ASSERT_GE(w.Kp().DownloadCount, 1);
        EXPECT_FALSE(w.Kp().ForecastValid);
        EXPECT_EQ(w.Kp().ForecastStatus, c.message);
        EXPECT_EQ(w.findChild<QLabel*>("Label11")->text(), c.message);
        // No Qt error text on any label of the window.
        for (QLabel* l : w.findChildren<QLabel*>()) {
            EXPECT_FALSE(l->text().contains("Error transferring")) << l->objectName().toStdString();
            EXPECT_FALSE(l->text().contains("Connection refused")) << l->objectName().toStdString();
            EXPECT_FALSE(l->text().contains("http://127.0.0.1")) << l->objectName().toStdString();
        }
    }
}
