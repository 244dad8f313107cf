// The forecast refresh against a real HTTP server on 127.0.0.1.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/appcore.h"
#include "app/forecastcontroller.h"
#include "common/fileio.h"
#include "net/dataserverclient.h"
#include "spaceweather/fixtures.h"
#include "support/httpserver.h"
#include "support/timeouts.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;
using velmora::test::PumpUntil;

namespace {

// The tests serve the forecast body and count requests under this same path, so it has to match
// what the refresh asks for.
const char* kFile = "/Quicklooks/Orbelin/Kp3DsDecimal.txt";

struct Fixture {
    QTemporaryDir dir;
    test::HttpServer server;
    KpState state;
    TDateTime now = EncodeDateTime(2026, 12, 14, 4, 30, 0);
    ClientOptions options = test::ShortTimeouts();
    DataServerClient client{server.baseUrl(), options};
    QString copy = dir.filePath("VLMRFCST.txt");
    // The clock reads now through this on each call, so a Fixture must stay where it was built; a
    // copy's controller would still read the original's time.
    ForecastController ctl{state, client, copy, [this] { return now; }};
    std::vector<QString> messages;
    int applied = 0;
    bool lastSuccess = false;

    Fixture() {
        server.serveIndex();
        // The controller only reads the state; its owner takes each step's result.
        QObject::connect(&ctl, &ForecastController::forecastChanged, [this](const KpState& next) { state = next; });
        QObject::connect(&ctl, &ForecastController::message, [this](const QString& m) { messages.push_back(m); });
        QObject::connect(&ctl, &ForecastController::applied, [this](bool ok) {
            ++applied;
            lastSuccess = ok;
        });
    }
    void WaitApplied(int count) {
        QElapsedTimer t;
        t.start();
        while (applied < count && t.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::string CopyText() const {
        std::string s;
        ReadSmallFile(copy.toStdString(), s);
        return s;
    }
};

// The Kp values come from SampleKp() whatever the start, so two forecasts made here are told apart
// by their KpTimes, which the tests compare.
std::string Good(TDateTime start) {
    return test::ServerForecastText(start, test::SampleKp());
}

}  // namespace

TEST(ForecastRefresh, GoodFileReplacesSlotsAndWritesTheCopy) {
    Fixture f;
    f.server.setBody(kFile, QByteArray::fromStdString(Good(EncodeDateTime(2026, 12, 14))));
    f.ctl.ForceGetKp3DayButtonClick();
    f.WaitApplied(1);
    ASSERT_EQ(f.applied, 1);
    EXPECT_TRUE(f.lastSuccess);
    EXPECT_TRUE(f.state.ForecastValid);
    EXPECT_EQ(f.state.ForecastStatus, "Data valid #1");
    EXPECT_EQ(f.state.ForecastTime, f.now);
    // The forecast starts at midnight and now is 04:30, which is 1.5 three-hour slots in; slots
    // count from 0, so this is slot 1.
    EXPECT_EQ(f.state.CurrentSlot, 1);  // 03:00-06:00
    EXPECT_NEAR(static_cast<double>(f.state.Kp), 2.33, 1e-12);
    KpForecast copy;
    // Three days of eight slots make 24. The times read back must equal those in memory exactly,
    // so the copy may not round them.
    EXPECT_EQ(ReadForecastFile(f.copy.toStdString(), copy), 24);
    EXPECT_EQ(copy.KpTimes, f.state.Forecast.KpTimes);
    EXPECT_EQ(f.server.hits("/index.html"), 1);
}

TEST(ForecastRefresh, FaultsChangeNeitherSlotsNorCopy) {
    const std::string good = Good(EncodeDateTime(2026, 12, 14));
    std::string fortyEight = good.substr(0, good.rfind("End of forecast"));
    fortyEight = fortyEight.substr(0, fortyEight.size() - 1);
    fortyEight = fortyEight.substr(0, fortyEight.rfind('\n') + 1);  // 47 lines
    struct Case {
        const char* name;
        test::Route probe;
        test::Route file;
        const char* status;
    };
    const Case cases[] = {
        {"probe 404", {404, "no"}, {200, ""}, "The data server answered with an error (HTTP 404)"},
        {"probe 500", {500, "no"}, {200, ""}, "The data server answered with an error (HTTP 500)"},
        {"probe slow", {200, "ok", 2500}, {200, ""}, "No connection to forecast server"},
        {"file 404", {200, "ok"}, {404, "missing"}, "The data server answered with an error (HTTP 404)"},
        {"file 500", {200, "ok"}, {500, "oops"}, "The data server answered with an error (HTTP 500)"},
        {"file cut short", {200, "ok"}, {200, QByteArray::fromStdString(good), 0, true}, "Invalid 3-day"},
        {"file slow", {200, "ok"}, {200, QByteArray::fromStdString(good), 2500}, "Invalid 3-day"},
        {"garbage", {200, "ok"}, {200, QByteArray(300, '\x07')}, "3-day not complete"},
        {"empty", {200, "ok"}, {200, ""}, "3-day not complete"},
        {"too few lines", {200, "ok"}, {200, QByteArray::fromStdString(fortyEight)}, "3-day not complete"},
    };
    for (const Case& c : cases) {
        Fixture f;
        // A saved copy and slots from an earlier success.
        KpForecast saved = ParseServerForecast(Good(EncodeDateTime(2026, 12, 13))).forecast;
        f.state.Forecast = saved;
        ASSERT_TRUE(WriteForecastFile(f.copy.toStdString(), saved));
        const std::string before = f.CopyText();
        f.server.set("/index.html", c.probe);
        f.server.set(kFile, c.file);
        f.ctl.ForceGetKp3DayButtonClick();
        f.WaitApplied(1);
        ASSERT_EQ(f.applied, 1) << c.name;
        EXPECT_FALSE(f.lastSuccess) << c.name;
        EXPECT_EQ(f.state.ForecastStatus, c.status) << c.name;
        ASSERT_FALSE(f.messages.empty()) << c.name;
        EXPECT_EQ(f.messages.back().toStdString(), c.status) << c.name;
        EXPECT_EQ(f.state.Forecast.KpTimes, saved.KpTimes) << c.name;
        EXPECT_EQ(f.CopyText(), before) << c.name;
        EXPECT_FALSE(f.state.ForecastValid) << c.name;
    }
}

TEST(ForecastRefresh, RefusedConnection) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Listening on port 0 lets the system pick a free port. Once the listener is closed nothing
    // answers there, so connecting is refused at once instead of timing out.
    const quint16 port = probe.serverPort();
    probe.close();
    Fixture f;
    f.client.setBaseUrl(QString("http://127.0.0.1:%1").arg(port));
    f.ctl.ForceGetKp3DayButtonClick();
    f.WaitApplied(1);
    EXPECT_EQ(f.state.ForecastStatus, "No connection to forecast server");
}

// Both requests count as attempts; only the newest one's answer is applied
// (an older answer landing late never overwrites a newer one).
TEST(ForecastRefresh, TwoQuickDownloadsCountTwoAttempts) {
    Fixture f;
    f.server.setBody(kFile, QByteArray::fromStdString(Good(EncodeDateTime(2026, 12, 14))));
    f.ctl.ForceGetKp3DayButtonClick();
    f.ctl.ForceGetKp3DayButtonClick();
    f.WaitApplied(1);
    ASSERT_EQ(f.applied, 1);
    PumpUntil([&] { return f.ctl.DownloadsRunning() == 0; }, 5000);
    EXPECT_EQ(f.applied, 1);
    EXPECT_EQ(f.state.DownloadCount, 2);
    EXPECT_EQ(f.state.ForecastStatus, "Data valid #2");
    EXPECT_EQ(f.server.hits(kFile), 2);
}

// A slow answer to an older request lands after the newer one failed: the
// newer one's outcome stands.
TEST(ForecastRefresh, ALateOlderAnswerNeverOvertakesANewerOne) {
    Fixture f;
    const std::string old = Good(EncodeDateTime(2026, 12, 14));
    // Held back less than the client's 600 ms silence limit: a good answer, late.
    f.server.set(kFile, test::Route{200, QByteArray::fromStdString(old), 450});
    f.ctl.ForceGetKp3DayButtonClick();
    PumpUntil([&] { return f.server.hits(kFile) == 1; }, 2000);  // under way, its answer held back
    f.server.set(kFile, test::Route{404, "gone"});
    f.ctl.ForceGetKp3DayButtonClick();
    f.WaitApplied(1);
    ASSERT_EQ(f.applied, 1);
    const std::string status = f.state.ForecastStatus;
    EXPECT_FALSE(f.state.ForecastValid);
    PumpUntil([&] { return f.ctl.DownloadsRunning() == 0; }, 5000);
    EXPECT_EQ(f.ctl.DownloadsRunning(), 0);
    EXPECT_EQ(f.state.DownloadCount, 2);  // the late good answer did arrive
    EXPECT_EQ(f.applied, 1);
    EXPECT_EQ(f.state.ForecastStatus, status);
    EXPECT_FALSE(f.state.ForecastValid);
}

TEST(ForecastRefresh, HourlyCheckSkipsAFreshForecast) {
    Fixture f;
    // Times are counted in days, so 59.0 / 1440 is 59 minutes, just under the hour.
    f.state.ForecastTime = f.now - 59.0 / 1440;
    QSignalSpy upToDate(&f.ctl, &ForecastController::upToDate);
    f.ctl.GetKp3DayButtonClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(upToDate.count(), 1);
    EXPECT_TRUE(f.state.ForecastValid);
    // A fresh forecast causes no traffic at all, not even the probe.
    EXPECT_EQ(f.server.totalHits(), 0);
    ASSERT_FALSE(f.messages.empty());
    EXPECT_EQ(f.messages.back(), "3-day forecast is up to date");

    // An hour old, or stamped in the future by a clock set back: download.
    for (TDateTime stamp : {f.now - 61.0 / 1440, f.now + 1.0}) {
        Fixture g;
        g.server.setBody(kFile, QByteArray::fromStdString(Good(EncodeDateTime(2026, 12, 14))));
        // The second stamp lies a day ahead, which makes the age negative; a check for "less than
        // an hour" alone would take it as fresh.
        g.state.ForecastTime = stamp;
        g.ctl.GetKp3DayButtonClick();
        EXPECT_FALSE(g.state.ForecastValid);  // invalid while the download runs
        g.WaitApplied(1);
        EXPECT_EQ(g.server.hits(kFile), 1);
        EXPECT_TRUE(g.state.ForecastValid);
    }
}

TEST(ForecastRefresh, InlineDownloadDuringSnapshots) {
    Fixture f;
    f.server.setBody(kFile, QByteArray::fromStdString(Good(EncodeDateTime(2026, 12, 14))));
    // With true the whole download runs inside the call, so the checks follow without WaitApplied.
    f.ctl.GetKp3DayButtonClick(true);
    // Done before the call returns.
    EXPECT_EQ(f.applied, 1);
    EXPECT_TRUE(f.state.ForecastValid);
}

// The hourly check downloads once the saved forecast is a full hour old,
// to the second.
TEST(ForecastRefresh, HourBoundaryOfTheAgeCheck) {
    // 3600 s is 1/24 of a day, which has no exact binary form, so the age check must not lose the
    // boundary to rounding.
    const std::pair<int, bool> ages[] = {{3599, false}, {3600, true}};
    for (const auto& [seconds, downloads] : ages) {
        Fixture f;
        f.server.setBody(kFile, QByteArray::fromStdString(Good(EncodeDateTime(2026, 12, 14))));
        f.state.ForecastTime = f.now - seconds / 86400.0;
        QSignalSpy upToDate(&f.ctl, &ForecastController::upToDate);
        f.ctl.GetKp3DayButtonClick();
        // WaitApplied(0) returns at once, so the processEvents call below is what gives a skipped
        // check its turn of the event loop.
        f.WaitApplied(downloads ? 1 : 0);
        QCoreApplication::processEvents();
        EXPECT_EQ(f.server.hits(kFile), downloads ? 1 : 0) << seconds << " s";
        EXPECT_EQ(upToDate.count(), downloads ? 0 : 1) << seconds << " s";
        EXPECT_TRUE(f.state.ForecastValid) << seconds << " s";
    }
}

// Answers are limited to 32 MiB. A forecast padded with blanks to just past
// the limit would parse; it is refused while it arrives (on its declared
// length), and neither the slots nor the saved copy change. At the limit
// itself it is taken.
TEST(ForecastRefresh, AnswerPastTheSizeLimitIsRefused) {
    constexpr qint64 kLimit = 32 * 1024 * 1024;
    // This checks the default options. The fixture takes its options from ShortTimeouts(), whose
    // limit is tested by the two sizes below.
    EXPECT_EQ(ClientOptions{}.maxBodyBytes, kLimit);
    const std::string good = Good(EncodeDateTime(2026, 12, 14));
    // The position is that of the newline before the closing text, so the blanks lengthen the last
    // data line and add no line of their own.
    const std::size_t padAt = good.rfind("\nEnd of forecast");
    for (const qint64 size : {kLimit + 1, kLimit}) {
        SCOPED_TRACE(size);
        Fixture f;
        const KpForecast saved = ParseServerForecast(Good(EncodeDateTime(2026, 12, 13))).forecast;
        f.state.Forecast = saved;
        ASSERT_TRUE(WriteForecastFile(f.copy.toStdString(), saved));
        const std::string before = f.CopyText();
        std::string body = good;
        body.insert(padAt, static_cast<std::size_t>(size) - good.size(), ' ');
        ASSERT_EQ(static_cast<qint64>(body.size()), size);
        ASSERT_EQ(ParseServerForecast(body).code, kForecastOk);  // the padding alone does not spoil it
        f.server.setBody(kFile, QByteArray::fromStdString(body));
        body.clear();
        f.ctl.ForceGetKp3DayButtonClick();
        f.WaitApplied(1);
        ASSERT_EQ(f.applied, 1);
        if (size > kLimit) {
            EXPECT_FALSE(f.lastSuccess);
            EXPECT_EQ(f.state.ForecastStatus, "Invalid 3-day");
            EXPECT_EQ(f.state.Forecast.KpTimes, saved.KpTimes);
            EXPECT_EQ(f.CopyText(), before);
            // The client itself names the refusal.
            const FetchResult r = f.client.FetchNow(kFile);
            // The controller shows "Invalid 3-day" for other failed fetches too, so only the
            // client's own result proves that size was the reason.
            EXPECT_EQ(r.outcome, FetchResult::Outcome::FileFailed);
            EXPECT_EQ(r.error.toStdString(), "answer larger than allowed");
        } else {
            EXPECT_TRUE(f.lastSuccess);
            EXPECT_NE(f.CopyText(), before);
        }
    }
}

// With the core as the owner of the Kp, as the window has it: each step
// reaches the core through SetForecast, which says forecastChanged, and
// kpChanged only when the step moved the Kp (a good forecast takes the
// slot of now; a failed one leaves the Kp and where it came from).
TEST(ForecastRefresh, TheCoreTakesEachStepAndSaysWhenTheKpMoved) {
    struct Case {
        const char* name;
        test::Route file;
        bool success;
        double kp;
        int kpSignals;
    };
    const Case cases[] = {
        {"good", {200, QByteArray::fromStdString(Good(EncodeDateTime(2026, 12, 14)))}, true, 2.33, 1},
        {"file 404", {404, "missing"}, false, 3.0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        AppCore core([&f] { return f.now; });
        ForecastController owned{core.Kp(), f.client, f.copy, [&f] { return f.now; }};
        QObject::connect(&owned, &ForecastController::forecastChanged, &core, &AppCore::SetForecast);
        QSignalSpy kp(&core, &AppCore::kpChanged), forecast(&core, &AppCore::forecastChanged);
        QSignalSpy applied(&owned, &ForecastController::applied);
        f.server.set(kFile, c.file);
        owned.GetKp3DayButtonClick();  // never downloaded: the hourly check downloads
        EXPECT_FALSE(core.Kp().ForecastValid) << "invalid while the download runs";
        PumpUntil([&] { return applied.count() > 0; }, 5000);
        ASSERT_EQ(applied.count(), 1);
        EXPECT_EQ(applied.at(0).at(0).toBool(), c.success);
        EXPECT_EQ(core.Kp().ForecastValid, c.success);
        EXPECT_EQ(core.Kp().DownloadCount, 1);
        EXPECT_NEAR(double(core.Kp().Kp), c.kp, 1e-12);
        EXPECT_EQ(core.Source(), KpSource::Saved);
        EXPECT_EQ(kp.count(), c.kpSignals);
        EXPECT_EQ(forecast.count(), 2);  // the refresh's start and its result
    }
}
