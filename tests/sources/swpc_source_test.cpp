// The forecast, measured Kp and alerts from the public forecasting service
// against a real HTTP server on 127.0.0.1, through the forecast controller.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include "app/forecastcontroller.h"
#include "app/spaceweathersource.h"
#include "common/fileio.h"
#include "net/dataserverclient.h"
#include "sources/swpc_fixtures.h"
#include "spaceweather/fixtures.h"
#include "support/httpserver.h"
#include "support/timeouts.h"

using namespace velmora;

namespace {

// Drives the forecast controller and the space weather source against a local HTTP server and
// checks what they keep, report and request. Fixture wires both to that server, and its signal
// handlers collect the state, the status messages and the counts that the tests read. A test sets
// a route, starts a request through Download or Alert, and pumps the Qt event loop until the
// result has arrived. K-index rows come in separately from the forecast, so tests that need them
// wait for kIndexChanges or a status message as well.
const QString kThreeDay = swpc::kThreeDayPath;
const QString kKpIndex = swpc::kKpIndexPath;
const QString kAlerts = swpc::kAlertsPath;

// Requests and signals advance only while events are processed, so waiting has to run the loop. It
// gives up after ms without reporting it; callers check the condition themselves afterwards.
void PumpUntil(const std::function<bool()>& done, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The order of the members matters: client needs the address of server, ctl needs state, client
// and copy, and source needs client and ctl. Destruction runs the other way, so source and ctl go
// before the things they were built on.
struct Fixture {
    QTemporaryDir dir;
    test::HttpServer server;
    KpState state;
    // 04:30 is 4.5 hours into day one, and 4.5 / 3 = 1.5 puts it in slot 1. The lambdas below read
    // this field at each call, so it acts as the clock of both objects.
    TDateTime now = EncodeDateTime(2026, 12, 14, 4, 30, 0);
    HostConfig hosts;
    DataServerClient client{server.baseUrl(), test::ShortTimeouts()};
    QString copy = dir.filePath("VLMRFCST.txt");
    ForecastController ctl{state, client, copy, [this] { return now; }};
    SpaceWeatherSource source{hosts, client, ctl, [this] { return now; }, nullptr, dir.path()};
    int applied = 0;
    QStringList statuses;
    int kIndexChanges = 0;

    Fixture() {
        // Set after source has been built, as some tests also do with hosts.sources, so source has
        // to see later changes to hosts. Both services share one server and are told apart by
        // path.
        hosts.swpc = server.baseUrl();
        hosts.dataServer = server.baseUrl();
        server.setBody(kThreeDay, QByteArray::fromStdString(test::ShiftedThreeDay(EncodeDateTime(2026, 12, 14))));
        server.setBody(kKpIndex, QByteArray::fromStdString(test::ShiftedKpIndex(now)));
        // The new state arrives by signal and is stored here; the tests read the forecast, its
        // status and its validity from this copy.
        QObject::connect(&ctl, &ForecastController::forecastChanged, [this](const KpState& next) { state = next; });
        // The flag is ignored because failed downloads have to count too, or Download would wait
        // in vain in the fault tests.
        QObject::connect(&ctl, &ForecastController::applied, [this](bool) { ++applied; });
        QObject::connect(&source, &SpaceWeatherSource::status, [this](const QString& s) { statuses << s; });
        QObject::connect(&source, &SpaceWeatherSource::kIndexChanged, [this] { ++kIndexChanges; });
    }
    // Compares with the count from before the click, so a second download is not satisfied by the
    // first. It waits for the forecast only; the K-index request may still be open on return. A
    // failed ASSERT leaves this method, not the calling test.
    void Download() {
        const int before = applied;
        ctl.ForceGetKp3DayButtonClick();
        PumpUntil([&] { return applied > before; });
        ASSERT_GT(applied, before);
    }
    std::string CopyText() const {
        std::string s;
        ReadSmallFile(copy.toStdString(), s);
        return s;
    }
    // Turns the callback into a return value by pumping events until it has run. A timeout marks
    // the test as failed but lets it go on.
    AlertMessage Alert() {
        AlertMessage got;
        bool done = false;
        source.FetchAlert([&](const AlertMessage& m) {
            got = m;
            done = true;
        });
        PumpUntil([&] { return done; });
        EXPECT_TRUE(done);
        return got;
    }
};

}  // namespace

TEST(SwpcSource, ForecastFromThePublicService) {
    Fixture f;
    f.Download();
    EXPECT_TRUE(f.state.ForecastValid);
    EXPECT_EQ(f.state.ForecastStatus, "Data valid #1");
    EXPECT_EQ(f.state.Forecast.KpTimes[0], EncodeDateTime(2026, 12, 14));
    EXPECT_EQ(f.state.CurrentSlot, 1);  // 03-06 UT
    EXPECT_NEAR(double(f.state.Kp), 2.33, 1e-12);
    KpForecast copy;
    // Reads back the file the controller wrote: 24 is the full set of slots, and the values must
    // match those held in memory.
    EXPECT_EQ(ReadForecastFile(f.copy.toStdString(), copy), 24);
    EXPECT_EQ(copy.KpValues, f.state.Forecast.KpValues);
    // One plain GET per product, no index-page probe.
    EXPECT_EQ(f.server.hits("/index.html"), 0);
    EXPECT_EQ(f.server.hits(kThreeDay), 1);
    // The K-index has its own request and may finish after the forecast was applied.
    PumpUntil([&] { return f.kIndexChanges > 0; });
    EXPECT_EQ(f.server.hits(kKpIndex), 1);
    // Measured Kp for the plot: from the day before day one up to now, no predictions.
    const auto observed = f.source.ObservedFor(f.state.Forecast, f.now);
    ASSERT_FALSE(observed.empty());
    // Times are fractions of a day in floating point and went through text, so the bound allows
    // 1e-9 day, about 0.1 ms.
    EXPECT_GE(observed.front().time, EncodeDateTime(2026, 12, 13) - 1e-9);
    EXPECT_LE(observed.back().time, f.now);
    // ShiftedKpIndex puts the first estimated row on the slot holding now, here 03:00. Later rows
    // lie beyond 04:30, so this one comes last, and KpEstimateAt must return its Kp.
    EXPECT_TRUE(observed.back().estimated);
    long double kp = 0;
    ASSERT_TRUE(f.source.KpEstimateAt(f.now, kp));
    EXPECT_NEAR(double(kp), double(observed.back().kp), 1e-12);
}

TEST(SwpcSource, FaultsKeepThePreviousForecast) {
    const std::string good = test::ShiftedThreeDay(EncodeDateTime(2026, 12, 14));
    QByteArray garbage(2 * 1024 * 1024, 'x');
    // Every seventh byte is varied by a fixed formula, so the body is not plain text yet is the
    // same on each run.
    for (int i = 0; i < garbage.size(); i += 7) garbage[i] = char(i * 31);
    struct Case {
        const char* name;
        test::Route route;
        const char* status;
    };
    // After code and body, a route can carry a delay, then a flag that cuts the body short, then
    // one that drops the connection. The expected texts keep three kinds of failure apart: an HTTP
    // error, no usable connection, and a body that arrived but cannot be used. A table that merely
    // ends before its last row has its own text.
    const Case cases[] = {
        {"404", {404, "Not Found"}, "NOAA answered with an error (HTTP 404)"},
        {"500", {500, "oops"}, "NOAA answered with an error (HTTP 500)"},
        {"dropped", {200, "", 0, false, true}, "NOAA not reachable"},
        {"slow", {200, QByteArray::fromStdString(good), 2500}, "NOAA not reachable"},
        {"cut short", {200, QByteArray::fromStdString(good), 0, true}, "The file NOAA sent was damaged"},
        {"HTML with 200", {200, "<html><body>Service unavailable</body></html>"}, "The file NOAA sent was damaged"},
        {"2 MB garbage", {200, garbage}, "The file NOAA sent was damaged"},
        {"leftover bytes", {200, QByteArray::fromStdString(good + good.substr(good.size() - 120))},
         "The file NOAA sent was damaged"},
        {"table lacks a row", {200, QByteArray::fromStdString(good.substr(0, good.find("21-00UT")))},
         "3-day not complete"},
        {"empty", {200, ""}, "The file NOAA sent was damaged"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Download();  // an earlier success
        ASSERT_TRUE(f.state.ForecastValid) << c.name;
        // Taken before the faulty download, because the signal handler overwrites f.state.
        const KpForecast before = f.state.Forecast;
        const std::string copyBefore = f.CopyText();
        f.server.set(kThreeDay, c.route);
        f.Download();
        EXPECT_EQ(f.state.ForecastStatus, c.status) << c.name;
        // A failure clears only the valid flag; times, values and the copy on disk stay as the
        // earlier success left them.
        EXPECT_FALSE(f.state.ForecastValid) << c.name;
        EXPECT_EQ(f.state.Forecast.KpTimes, before.KpTimes) << c.name;
        EXPECT_EQ(f.state.Forecast.KpValues, before.KpValues) << c.name;
        EXPECT_EQ(f.CopyText(), copyBefore) << c.name;
    }
}

TEST(SwpcSource, KIndexFailuresLeaveTheForecastAlone) {
    struct Case {
        const char* name;
        test::Route route;
        const char* status;
    };
    const Case cases[] = {
        {"500", {500, "oops"}, "K-index: NOAA answered with an error (HTTP 500)"},
        {"other shape", {200, QByteArray::fromStdString(test::SwpcSample("alerts.2026_08_01.json"))},
         "K-index: The file NOAA sent was damaged"},
        {"empty array", {200, "[]"}, "K-index: The file NOAA sent was damaged"},
        {"dropped", {200, "", 0, false, true}, "K-index: NOAA not reachable"},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.Download();  // measured Kp from an earlier success
        // The good rows must be in before the route changes, otherwise the first request could
        // meet the fault and there would be nothing to preserve.
        PumpUntil([&] { return f.kIndexChanges > 0; });
        const size_t rows = f.source.KIndex().rows.size();
        ASSERT_GT(rows, 0u);
        f.server.set(kKpIndex, c.route);
        // Drops earlier messages so that the wait below ends on one from the second download.
        f.statuses.clear();
        f.Download();
        PumpUntil([&] { return !f.statuses.isEmpty(); });
        // The number counts successful forecasts, so #2 shows that the failed K-index did not hold
        // up the second one.
        EXPECT_EQ(f.state.ForecastStatus, "Data valid #2") << c.name;
        EXPECT_TRUE(f.state.ForecastValid) << c.name;
        ASSERT_FALSE(f.statuses.isEmpty()) << c.name;
        EXPECT_EQ(f.statuses.back(), c.status) << c.name;
        EXPECT_EQ(f.source.KIndex().rows.size(), rows) << c.name;  // the previous rows stay
    }
}

TEST(SwpcSource, AlertsFromThePublicService) {
    const double hour = 1.0 / 24;
    const std::string summary = "The greatest expected 3 hr Kp for Dec 14-Dec 16 2026 is 5.67 (NOAA Scale G2).";
    // Covers both ways to the summary: from a forecast already held, or from one that FetchAlert
    // has to get itself. Either way the product is requested once.
    for (bool forecastFirst : {true, false}) {
        Fixture f;
        f.server.setBody(kAlerts, QByteArray::fromStdString(test::CurrentAlerts(f.now)));
        if (forecastFirst) f.Download();
        const AlertMessage m = f.Alert();
        EXPECT_EQ(m.code, kAlertOk);
        EXPECT_EQ(m.number, 576);
        EXPECT_EQ(m.notice, "EXTENDED WARNING: Geomagnetic K-Index of 6 expected");
        // The message gives its end in whole minutes, so one minute (1/1440 day) of tolerance is
        // allowed.
        EXPECT_NEAR(m.expiry, f.now + 3 * hour, 1.0 / 1440);
        EXPECT_EQ(m.summary, summary) << forecastFirst;
        // This is the 00:30 issue time of the 3-day forecast, not that of the alert, which
        // CurrentAlerts sets an hour before now, at 03:30.
        EXPECT_EQ(m.issue, EncodeDateTime(2026, 12, 14, 0, 30));
        // The forecast is fetched for its summary only when none is held.
        EXPECT_EQ(f.server.hits(kThreeDay), 1);
        EXPECT_EQ(f.server.hits("/index.html"), 0);
        AlertState s;
        ASSERT_TRUE(ApplyAlert(s, m, f.now));
        EXPECT_EQ(AlertBannerText(s), "   EXTENDED WARNING: Geomagnetic K-Index of 6 expected   NOAA 3-day FCST: " +
                                          summary + "   ");
    }
}

TEST(SwpcSource, AlertFaults) {
    struct Case {
        const char* name;
        test::Route route;
        int code;
    };
    // An HTTP error, a dropped connection or a timeout gives kAlertNoInternet; an answer with code
    // 200 whose body cannot be used gives kAlertFailed.
    const Case cases[] = {
        {"404", {404, "Not Found"}, kAlertNoInternet},
        {"dropped", {200, "", 0, false, true}, kAlertNoInternet},
        {"slow", {200, "[]", 2500}, kAlertNoInternet},
        {"cut short", {200, QByteArray::fromStdString(test::CurrentAlerts(0)), 0, true}, kAlertFailed},
        {"HTML with 200", {200, "<html><body>Maintenance</body></html>"}, kAlertFailed},
        {"empty array", {200, "[]"}, kAlertFailed},
        {"K-index JSON", {200, QByteArray::fromStdString(test::SwpcSample("noaa-planetary-k-index-forecast.2026_08_01.json"))},
         kAlertFailed},
    };
    for (const Case& c : cases) {
        Fixture f;
        f.server.set(kAlerts, c.route);
        EXPECT_EQ(f.Alert().code, c.code) << c.name;
    }
}

TEST(SwpcSource, ServerChoiceTakesTheDataServerRoad) {
    Fixture f;
    f.hosts.sources = "server";
    f.server.serveIndex();
    f.server.setBody("/Quicklooks/Orbelin/Kp3DsDecimal.txt",
                     QByteArray::fromStdString(test::ServerForecastText(EncodeDateTime(2026, 12, 14), test::SampleKp())));
    f.server.setBody("/Quicklooks/Orbelin/Message.txt", "642\n14.12.2026 01:00:00\nG1 watch\n15.12.2026 00:00:00\nNotice\n");
    // Served although it must not be asked for: its number is 576 against 642 in Message.txt, so
    // the result shows which source answered.
    f.server.setBody(kAlerts, QByteArray::fromStdString(test::CurrentAlerts(f.now)));
    f.Download();
    EXPECT_EQ(f.state.ForecastStatus, "Data valid #1");
    const AlertMessage m = f.Alert();
    EXPECT_EQ(m.number, 642);
    EXPECT_EQ(m.notice, "Notice");
    EXPECT_EQ(f.server.hits(kThreeDay), 0);
    EXPECT_EQ(f.server.hits(kKpIndex), 0);
    EXPECT_EQ(f.server.hits(kAlerts), 0);
    // One index page request for the forecast and one for the alert; the public road makes none.
    EXPECT_EQ(f.server.hits("/index.html"), 2);
    // No K-index was fetched on this road, so there is nothing measured to plot.
    EXPECT_TRUE(f.source.ObservedFor(f.state.Forecast, f.now).empty());
    // Back to the public service without a restart.
    f.hosts.sources = "public";
    f.Download();
    EXPECT_EQ(f.server.hits(kThreeDay), 1);
    // The count of successes runs on across the change of source.
    EXPECT_EQ(f.state.ForecastStatus, "Data valid #2");
}

// The limit is 256 * 1024 = 262144 bytes. One byte more is refused for its size, while 250 KB
// passes that check and fails only as unreadable content. Both end in the same forecast status, so
// only the separate status message tells them apart.
TEST(SwpcSource, TextProductsLargerThan256KBAreRefused) {
    const struct {
        const char* name;
        int bytes;
        bool refused;
    } rows[] = {
        {"300 KB", 300 * 1024, true},
        {"just over 256 KB", 256 * 1024 + 1, true},
        {"250 KB", 250 * 1024, false},
    };
    for (const auto& r : rows) {
        Fixture f;
        f.server.set(kThreeDay, {200, QByteArray(r.bytes, 'x')});
        f.statuses.clear();
        f.Download();
        PumpUntil([&] { return !f.statuses.isEmpty(); });
        // Refused for its size, not taken for a missing connection.
        EXPECT_EQ(f.state.ForecastStatus, "The file NOAA sent was damaged") << r.name;
        // Compared with r.refused, so the message must also be absent for the body within the
        // limit. The whole list is searched because other messages may stand beside it.
        EXPECT_EQ(f.statuses.contains("3-day forecast: the file NOAA sent was too large"), r.refused)
            << r.name << ": " << f.statuses.join(" | ").toStdString();
    }
}

TEST(SwpcSource, AnOlderKIndexAnswerNeverReplacesANewerOne) {
    Fixture f;
    // Moved by a full day, so its rows carry different times from those of the newer product.
    const QByteArray older = QByteArray::fromStdString(test::ShiftedKpIndex(f.now - 1.0));
    const QByteArray newer = QByteArray::fromStdString(test::ShiftedKpIndex(f.now));
    // The first request is answered slowly, the second at once.
    f.server.set(kKpIndex, {200, older, 400});
    // Returns once the forecast is applied, leaving the delayed K-index request open while the
    // next download starts.
    f.Download();
    f.server.set(kKpIndex, {200, newer});
    f.Download();
    PumpUntil([&] { return f.kIndexChanges > 0; });
    // This wait is meant to run out: a second change would be the older answer taking over. 1500
    // ms leaves the answer delayed by 400 ms time to arrive and be dropped.
    PumpUntil([&] { return f.server.hits(kKpIndex) == 2 && f.kIndexChanges > 1; }, 1500);
    EXPECT_EQ(f.kIndexChanges, 1) << f.statuses.join(" | ").toStdString();
    const swpc::KpIndexForecast expected = swpc::ParseKpIndexForecast(newer.toStdString());
    const swpc::KpIndexForecast old = swpc::ParseKpIndexForecast(older.toStdString());
    ASSERT_TRUE(expected.ok && old.ok);
    // Without differing first rows, the final comparison could not show which product was kept.
    ASSERT_NE(old.rows.front().time, expected.rows.front().time);
    ASSERT_FALSE(f.source.KIndex().rows.empty());
    EXPECT_EQ(f.source.KIndex().rows.front().time, expected.rows.front().time);
}
