// Element sets from the public element-set service against a real HTTP
// server on 127.0.0.1: the OMM table replaces the cache only when it holds
// sets; the two-hour rule across restarts; the 403 answers; any other
// answer stops requests for the run.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <fstream>
#include <memory>

#include "app/satellitecontroller.h"
#include "net/dataserverclient.h"
#include "satellites/elementage.h"
#include "satellites/tlegroups.h"
#include "sources/celestrak.h"
#include "sources/omm.h"
#include "support/httpserver.h"
#include "support/timeouts.h"

using namespace velmora;

namespace {

// Tests how the satellite controller fetches, checks and caches element sets, using a loopback
// server that plays the public service. A Folder holds one old built-in set, an AppRun puts a
// controller with its own settable clock on that folder, and Choose starts a load and waits for
// it. The tests then compare the server's request count, the messages, the saved CSV and the
// catalogue. Since only the folder outlives an AppRun, building a second one on the same folder
// acts as a restart.
const char* kL1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
const char* kL2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";
// The query string is part of the key under which the server stores the route and counts hits, so
// a change in the order of the parameters shows up as zero hits.
const QString kStations = "/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv";

// An empty argument gives a table with a valid header and no sets, which is one of the fault
// cases.
QByteArray Table(const std::string& rows) {
    return QByteArray::fromStdString(std::string(sources::OmmCsvHeader()) + "\r\n" + rows);
}
// Two current sets, one with a six-digit catalogue number.
const std::string kRows =
    "ISS (ZARYA),1998-067A,2026-12-13T21:07:37.872384,15.50230369,.0006703,51.6416,247.4627,130.5360,"
    "325.0288,0,U,25544,999,45678,.1845686e-3,.00016717,0\r\n"
    "NEW OBJECT,2026-101C,2026-12-14T01:00:00.000000,15.2,.0011,97.4,10,20,30,0,U,123456,12,345,-.2e-4,.0001,0\r\n";

// One controller on a data folder (kept across "restarts" by the caller).
struct AppRun {
    // The order of these members matters: the controller is built from the catalogue, the client
    // and the clock, so they must be declared before it, and they are destroyed after it.
    sat::SatelliteCatalogue catalogue;
    TDateTime now;
    DataServerClient client;
    SatelliteController ctl;
    std::vector<QString> messages, stops;
    int loaded = 0;

    // The controller's clock reads the member now through this, so a test moves time by changing
    // run.now, and an AppRun must not be copied or moved. A negative maxBodyBytes keeps the
    // client's own limit.
    AppRun(const QString& folder, const test::HttpServer& server, TDateTime t, qint64 maxBodyBytes = -1)
        : now(t),
          client("http://data-server.invalid", Options(maxBodyBytes)),
          ctl(catalogue, client, folder, [this] { return now; }) {
        ctl.UsePublicSource(server.baseUrl());
        QObject::connect(&ctl, &SatelliteController::message, [this](const QString& m) { messages.push_back(m); });
        QObject::connect(&ctl, &SatelliteController::serviceStopped, [this](const QString& m) { stops.push_back(m); });
        QObject::connect(&ctl, &SatelliteController::loaded, [this](bool, bool) { ++loaded; });
    }
    // Static because it runs in the initialiser list, before the object is complete.
    static ClientOptions Options(qint64 maxBodyBytes) {
        ClientOptions o = test::ShortTimeouts(1000, 800);
        if (maxBodyBytes >= 0) o.maxBodyBytes = maxBodyBytes;
        return o;
    }
    // Chooses a group as the group list does after the first tick.
    void Choose(int group) {
        // The count is taken before the group changes, so that a load signalled during the call
        // itself is also seen as new.
        const int before = loaded;
        ctl.ComboBoxTLEChange(group, true);
        QElapsedTimer t;
        t.start();
        // Events are handled at least once, then for as long as the controller is busy or nothing
        // has loaded. After 8 seconds the wait ends without a failure of its own; the caller's
        // checks have to notice.
        do QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        while ((ctl.Busy() || loaded == before) && t.elapsed() < 8000);
        QCoreApplication::processEvents();
    }
    bool Said(const QString& part) const {
        for (const QString& m : messages)
            if (m.contains(part)) return true;
        return false;
    }
};

struct Folder {
    QTemporaryDir dir;
    Folder() {
        // The built-in group: one set of February 2016.
        const std::string path = dir.path().toStdString() + "/stations.txt";
        // The stream is a temporary, closed at the end of this statement. The file date must be
        // set after that, because a later write would replace it with the present time.
        std::ofstream(path, std::ios::binary) << "OLD ISS\r\n" << kL1 << "\r\n" << kL2 << "\r\n";
        sat::SetFileModifiedUtc(path, sat::BuiltInGroupFileDate());
    }
    QString Csv() const { return dir.path() + "/stations.csv"; }
};

const TDateTime kNow = EncodeDateTime(2026, 12, 14, 10, 0, 0);

}  // namespace

TEST(CelestrakDownload, AnswersAndFaults) {
    // KeptCache means the answer is rejected but the source stays in use; Stopped also ends its
    // use for the run. UpToDate counts as a success although no file is written.
    enum Expect { Loaded, KeptCache, UpToDate, Stopped };
    struct Case {
        const char* name;
        test::Route route;
        Expect expect;
        const char* message;
    };
    test::Route cut{200, Table(kRows + kRows + kRows)};
    cut.cutShort = true;
    // The delay is longer than both values given to ShortTimeouts, 1000 and 800 ms, so the client
    // gives up before the answer comes.
    test::Route slow{200, Table(kRows)};
    slow.delayMs = 2500;
    const std::vector<Case> cases = {
        {"OMM table", {200, Table(kRows)}, Loaded, "2 Satellites updated."},
        {"HTML page with 200", {200, "<!DOCTYPE html><html><body>Down for maintenance</body></html>"}, KeptCache,
         "a web page, not element sets"},
        {"empty body", {200, ""}, KeptCache, "Failed loading Satellites!"},
        {"header only", {200, Table("")}, KeptCache, "no element sets in the answer"},
        {"a row with a non-number", {200, Table(kRows + "BAD,2026-1A,2026-12-14T01:00:00,fast,.1,1,2,3,4,0,U,1,1,1,0,0,0\r\n")},
         KeptCache, "row 3 (line 4): MEAN_MOTION 'fast' is not a number"},
        {"body cut short", cut, KeptCache, "Failed loading Satellites!"},
        {"slow server", slow, KeptCache, "Failed loading Satellites!"},
        {"403 not updated",
         {403, "GP data has not updated since your last successful download of GROUP=stations at 2026-12-14 09:00:00 UTC."},
         UpToDate, "Satellites up to date"},
        {"403 of another kind", {403, "Forbidden: you have been blocked"}, Stopped, "Failed loading Satellites!"},
        {"404 no data", {404, "No GP data found"}, Stopped, "Failed loading Satellites!"},
        {"500", {500, "Internal error"}, Stopped, "Failed loading Satellites!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder, server and controller are new for each case, so a stop or a saved table cannot
        // carry over to the next one.
        Folder folder;
        test::HttpServer server;
        server.set(kStations, c.route);
        AppRun run(folder.dir.path(), server, kNow);
        run.Choose(1);
        EXPECT_EQ(server.hits(kStations), 1);
        ASSERT_TRUE(run.catalogue.SatellitesLoaded) << "the clock keeps a group to show";
        EXPECT_TRUE(run.Said(c.message)) << run.messages.back().toStdString();
        const bool success = c.expect == Loaded || c.expect == UpToDate;
        // The clock stands still during a run, so the time of success equals kNow exactly; 0.0
        // means that no success is recorded.
        EXPECT_EQ(run.ctl.LastPublicSuccess(1), success ? kNow : 0.0);
        EXPECT_EQ(run.ctl.PublicSourceStopped(), c.expect == Stopped);
        EXPECT_EQ(run.stops.size(), c.expect == Stopped ? 1u : 0u);
        EXPECT_EQ(QFileInfo::exists(folder.Csv()), c.expect == Loaded) << "the cache is replaced only by sets";
        if (c.expect == Loaded) {
            ASSERT_EQ(run.catalogue.SatelliteList.size(), 2u);
            // Six digits do not fit the five-digit number field of the classic two-line format, so
            // this shows that the number came whole through the CSV.
            EXPECT_EQ(run.catalogue.SatelliteList[1].NORADID, 123456);
        } else {
            ASSERT_EQ(run.catalogue.SatelliteList.size(), 1u);
            EXPECT_EQ(run.catalogue.SatelliteList[0].Name, "OLD ISS");
        }
        // Every request carried the service's User-Agent.
        ASSERT_FALSE(server.requests().isEmpty());
        EXPECT_TRUE(server.requests().front().headers.value("user-agent").startsWith("Velmora/"));
    }
}

TEST(CelestrakDownload, TheReceivedPartOfABrokenAnswerIsNeverSaved) {
    // Both answers carry a complete table of two sets in the bytes that do
    // arrive; the rest never comes (cut short) or is too much.
    const QByteArray table = Table(kRows);
    // The tail is as long as the table, so half of the body is exactly the table. With another
    // length the break would fall inside a row or the tail, and the parser could reject the data
    // for that reason instead.
    const QByteArray tail(table.size(), 'z');
    test::Route cut{200, table + tail};
    cut.cutShort = true;  // the first half: exactly the table
    test::Route large{200, table + tail};
    large.trickleParts = 2;  // the table, then the tail that passes the limit
    large.trickleMs = 100;
    const struct {
        const char* name;
        test::Route route;
        // With -1 the client keeps its own limit. One byte more than the table lets the first part
        // through and is passed only when the tail arrives.
        qint64 limit;
    } cases[] = {
        {"cut short", cut, -1},
        {"larger than allowed", large, table.size() + 1},
    };
    // Checks the premise: the part that arrives is valid by itself, so only the broken transfer
    // can be the reason for rejecting it.
    ASSERT_EQ(sources::ReadOmmCsv(table.toStdString()).records.size(), 2u);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        test::HttpServer server;
        server.set(kStations, c.route);
        AppRun run(folder.dir.path(), server, kNow, c.limit);
        run.Choose(1);
        EXPECT_EQ(server.hits(kStations), 1);
        EXPECT_TRUE(run.Said("Failed loading Satellites!"));
        EXPECT_FALSE(QFileInfo::exists(folder.Csv())) << "the saved table is kept";
        EXPECT_EQ(run.ctl.LastPublicSuccess(1), 0.0);
        ASSERT_EQ(run.catalogue.SatelliteList.size(), 1u);
        EXPECT_EQ(run.catalogue.SatelliteList[0].Name, "OLD ISS");
    }
}

TEST(CelestrakDownload, RedirectToAnotherHostStops) {
    Folder folder;
    test::HttpServer server;
    server.set(kStations, test::Route{301, ""});
    // Names under .invalid never resolve, so following the redirect could not bring a table. The
    // controller treats the redirect as a refusal.
    server.setHeaders(kStations, {{"Location", "http://elsewhere.invalid/gp.csv"}});
    AppRun run(folder.dir.path(), server, kNow);
    run.Choose(1);
    EXPECT_TRUE(run.ctl.PublicSourceStopped());
    EXPECT_FALSE(QFileInfo::exists(folder.Csv()));
    EXPECT_EQ(run.catalogue.SatelliteList.size(), 1u);
}

TEST(CelestrakDownload, AfterARefusalNoRequestForTheRestOfTheRun) {
    Folder folder;
    test::HttpServer server;
    server.set(kStations, test::Route{404, "No GP data found"});
    // This route would answer with two good sets, so a request sent by mistake would show both in
    // the hit count and in the size of the catalogue.
    server.set("/NORAD/elements/gp.php?GROUP=visual&FORMAT=csv", test::Route{200, Table(kRows)});
    AppRun run(folder.dir.path(), server, kNow);
    run.Choose(1);
    ASSERT_TRUE(run.ctl.PublicSourceStopped());
    ASSERT_EQ(run.stops.size(), 1u);
    EXPECT_NE(run.stops[0].indexOf("404"), -1) << run.stops[0].toStdString();
    // Another group and the refresh button: the cache, no request.
    { std::ofstream(folder.dir.path().toStdString() + "/visual.txt") << "V\n" << kL1 << "\n" << kL2 << "\n"; }
    sat::SetFileModifiedUtc(folder.dir.path().toStdString() + "/visual.txt", sat::BuiltInGroupFileDate());
    // One day later the two-hour rule no longer holds anything back, so only the earlier refusal
    // can explain that no request is sent.
    run.now += 1;
    run.Choose(2);
    run.ctl.GetSatelliteDataNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(server.totalHits(), 1);
    EXPECT_EQ(run.stops.size(), 1u) << "one message";
    EXPECT_EQ(run.catalogue.SatelliteList.size(), 1u);
}

TEST(CelestrakDownload, TwoHoursBetweenRequestsAcrossRestarts) {
    Folder folder;
    test::HttpServer server;
    server.set(kStations, test::Route{200, Table(kRows)});
    {
        // Each block destroys its controller before the next begins, so the time of the last
        // success can only reach the next run through the folder.
        AppRun first(folder.dir.path(), server, kNow);
        first.Choose(1);
        ASSERT_EQ(server.hits(kStations), 1);
        // The refresh button within two hours: no request.
        first.now += 0.5 / 24;
        first.ctl.GetSatelliteDataNow();
        QCoreApplication::processEvents();
        EXPECT_EQ(server.hits(kStations), 1);
        EXPECT_TRUE(first.Said("two hours"));
    }
    {
        // A restart an hour later loads the downloaded table and asks nothing.
        AppRun second(folder.dir.path(), server, kNow + 1.0 / 24);
        second.Choose(1);
        EXPECT_EQ(server.hits(kStations), 1);
        ASSERT_EQ(second.catalogue.SatelliteList.size(), 2u);
        EXPECT_EQ(second.catalogue.SatelliteList[1].NORADID, 123456);
    }
    {
        // Two hours after the success the group may be asked for again.
        AppRun third(folder.dir.path(), server, kNow + 2.0 / 24 + 1.0 / 86400);
        third.Choose(1);
        // The server counts over all three runs: one request from the first, none from the second,
        // one from the third.
        EXPECT_EQ(server.hits(kStations), 2);
    }
}

TEST(CelestrakDownload, PanelShowsAgeNumberAndWarning) {
    // The built-in set has epoch 16048.17, day 48 of 2016, which is 17 February. From there to 14
    // December 2026 are 3653 + 300 = 3953 whole days. The older current set is about 13 hours old
    // and so counts as 0 days. The index is the set's place in the loaded list.
    const struct {
        const char* name;
        test::Route route;
        const char* age;
        bool unreliable;
        int index;
        const char* number;
    } rows[] = {
        {"current sets", {200, Table(kRows)}, "elements from 13.12.2026 to 14.12.2026, 0 days old", false, 1,
         "No. 123456"},
        {"built-in sets after a refusal", {404, "No GP data found"}, "elements from 17.02.2016, 3953 days old", true,
         0, "No. 25544"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        Folder folder;
        test::HttpServer server;
        server.set(kStations, r.route);
        DataServerClient client("http://data-server.invalid", test::ShortTimeouts(1000, 800));
        TDateTime now = kNow;
        // The panel's clock reads now by reference, so now is declared first and outlives the
        // panel.
        SatellitePanel panel(client, folder.dir.path(), [&now] { return now; });
        panel.Controller().UsePublicSource(server.baseUrl());
        int loaded = 0;
        QObject::connect(&panel.Controller(), &SatelliteController::loaded, [&loaded](bool, bool) { ++loaded; });
        panel.Controller().ComboBoxTLEChange(1, true);
        QElapsedTimer t;
        t.start();
        while ((panel.Controller().Busy() || loaded == 0) && t.elapsed() < 8000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_EQ(loaded, 1);
        auto* age = panel.findChild<QLabel*>("SatelliteAge");
        ASSERT_NE(age, nullptr);
        EXPECT_TRUE(age->text().startsWith(r.age)) << age->text().toStdString();
        EXPECT_EQ(age->text().contains(sat::kUnreliableText), r.unreliable) << age->text().toStdString();
        const QString hint = panel.SatelliteMouseDown(r.index, now);
        const QStringList lines = hint.split('\n');
        // Must stay an assertion, since the next check reads lines[1] and a shorter hint would be
        // read out of range.
        ASSERT_GE(lines.size(), 4) << hint.toStdString();
        EXPECT_EQ(lines[1], r.number);
        EXPECT_EQ(hint.contains(sat::kUnreliableText), r.unreliable) << hint.toStdString();
        // Holds for both rows, so the warning, when there is one, stands before the speed and
        // never after it.
        EXPECT_TRUE(hint.endsWith(" km/s"));
    }
}
