// Element-set downloads and group loads against a real HTTP server on
// 127.0.0.1, with the worker-thread load and the newest-request-wins rule.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QToolButton>
#include <fstream>
#include <sstream>

#include "app/satellitecontroller.h"
#include "net/dataserverclient.h"
#include "satellites/tlegroups.h"
#include "support/httpserver.h"
#include "support/timeouts.h"

using namespace velmora;

namespace {

// Drives a satellite controller, and later the panel around it, against a local HTTP server, a
// temporary cache folder and a clock fixed by the test. Choosing a group either loads its cache
// file or first probes /index.html, fetches the group's file and then loads the result. Both paths
// end in the shared catalogue, while the signals are recorded for the assertions. Work finishes
// through the Qt event loop, so a test must prepare the cache, server routes and last-download
// time before its request and pump events before checking results.
const char* kL1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
const char* kL2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";

// Each set is a name line and two element lines, all ended by CRLF. Only the name differs: Sets(2,
// "NEW") gives NEW0 and NEW1 with identical orbits, so names and counts tell which source was
// loaded.
std::string Sets(int n, const char* prefix = "SAT") {
    std::string s;
    for (int i = 0; i < n; ++i) s += std::string(prefix) + std::to_string(i) + "\r\n" + kL1 + "\r\n" + kL2 + "\r\n";
    return s;
}

// Member order matters: the client takes its address from server, and ctl is built from catalogue,
// client and dir, so those must be declared before it. The clock callback reads now at the time of
// the call, so a test may change the time after construction.
struct Fixture {
    QTemporaryDir dir;
    test::HttpServer server;
    sat::SatelliteCatalogue catalogue;
    TDateTime now = EncodeDateTime(2026, 12, 14, 10, 0, 0);
    DataServerClient client{server.baseUrl(), test::ShortTimeouts(1000, 800)};
    SatelliteController ctl{catalogue, client, dir.path(), [this] { return now; }};
    std::vector<QString> messages, statuses;
    int loadedCount = 0;

    Fixture() {
        server.serveIndex();
        QObject::connect(&ctl, &SatelliteController::message, [this](const QString& m) { messages.push_back(m); });
        QObject::connect(&ctl, &SatelliteController::status, [this](const QString& m) { statuses.push_back(m); });
        QObject::connect(&ctl, &SatelliteController::loaded, [this](bool, bool) { ++loadedCount; });
    }
    // The name is derived from the group's download address, the same way the controller finds its
    // cache, so files written here are the ones it loads.
    std::string Path(int group) const {
        return sat::CacheFileFor(dir.path().toStdString(), sat::TleUrlFor(group));
    }
    // The inner block closes the stream before the date is set. A write flushed afterwards would
    // replace the chosen modification time with the current one and change whether the group
    // counts as old.
    void WriteCache(int group, const std::string& text, TDateTime modified) {
        { std::ofstream(Path(group), std::ios::binary) << text; }
        sat::SetFileModifiedUtc(Path(group), modified);
    }
    // Binary mode keeps the CRLF line ends, so the text can be compared byte for byte with Sets. A
    // file that cannot be opened reads as an empty string.
    std::string Cache(int group) const {
        std::ifstream in(Path(group), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    void WaitIdle() {
        QElapsedTimer t;
        t.start();
        do {
            // Events are pumped at least once before the state is tested. Requiring loadedCount to
            // leave zero stops an early exit when the controller is not busy but has delivered
            // nothing yet. After 8 seconds the loop gives up without failing, and the caller's
            // assertions have to notice.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        } while ((ctl.Busy() || loadedCount == 0) && t.elapsed() < 8000);
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST(SatelliteDownload, OldCacheDownloadsAndReplacesIt) {
    Fixture f;
    // The last download is one day back, well inside the week, so it is the old file date on the
    // next line that makes the group due.
    f.catalogue.LastTleDownloadUtc = f.now - 1;
    f.WriteCache(1, Sets(1), sat::BuiltInGroupFileDate());
    f.server.setBody("/Quicklooks/Orbelin/TLE/stations.txt", QByteArray::fromStdString(Sets(2, "NEW")));
    f.ctl.ComboBoxTLEChange(1, true);
    f.WaitIdle();
    EXPECT_EQ(f.server.hits("/index.html"), 1);
    ASSERT_TRUE(f.catalogue.SatellitesLoaded);
    ASSERT_EQ(f.catalogue.SatelliteList.size(), 2u);
    EXPECT_EQ(f.catalogue.SatelliteList[0].Name, "NEW0");
    EXPECT_EQ(f.messages.front(), "Load Satellites...");
    EXPECT_EQ(f.messages.back(), "2 Satellites updated.");
    EXPECT_TRUE(f.statuses.empty());
    EXPECT_EQ(f.Cache(1), Sets(2, "NEW"));
    // A successful download moves the stamp to the current time, which starts the next seven-day
    // period.
    EXPECT_EQ(f.catalogue.LastTleDownloadUtc, f.now);
}

TEST(SatelliteDownload, FreshCacheLoadsWithoutTraffic) {
    Fixture f;
    // Both ages are below their limits: 6.9 days since the last download and a file two days old.
    // The cache is therefore loaded without even the probe.
    f.catalogue.LastTleDownloadUtc = f.now - 6.9;
    f.WriteCache(1, Sets(3), f.now - 2);
    f.ctl.ComboBoxTLEChange(1, true);
    f.WaitIdle();
    EXPECT_EQ(f.server.totalHits(), 0);
    EXPECT_EQ(f.catalogue.SatelliteList.size(), 3u);
    EXPECT_EQ(f.messages.back(), "3 Satellites loaded.");

    // A week after the last download the same group downloads.
    Fixture g;
    // Exactly 7 days already counts as due. The file is two days old as before, so the stamp alone
    // decides. No group file is set on the server, hence only the probe is checked.
    g.catalogue.LastTleDownloadUtc = g.now - 7;
    g.WriteCache(1, Sets(3), g.now - 2);
    g.ctl.ComboBoxTLEChange(1, true);
    g.WaitIdle();
    EXPECT_EQ(g.server.hits("/index.html"), 1);
}

TEST(SatelliteDownload, BeforeTheFirstTickOnlyTheAddressChanges) {
    Fixture f;
    // This file is old enough to cause a download if the second argument were true. With false,
    // the address is stored and neither a load nor a download starts.
    f.WriteCache(5, Sets(1), sat::BuiltInGroupFileDate());
    f.ctl.ComboBoxTLEChange(5, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.catalogue.TleUrl, "/Quicklooks/Orbelin/TLE/noaa.txt");
    EXPECT_EQ(f.ctl.LoadsRunning() + f.ctl.DownloadsRunning(), 0);
    EXPECT_TRUE(f.messages.empty());
}

TEST(SatelliteDownload, FaultsKeepTheCachedFileAndLoadIt) {
    const QByteArray good = QByteArray::fromStdString(Sets(4, "NEW"));
    // The probe answers /index.html and the file answers the group's address, so either stage can
    // fail separately.
    struct Case {
        const char* name;
        test::Route probe;
        test::Route file;
    };
    const Case cases[] = {
        {"probe 404", {404, "no"}, {200, good}},
        {"probe dropped", {200, "", 0, false, true}, {200, good}},
        {"file 404 page", {200, "ok"}, {404, "<html>not found</html>"}},
        {"file 500", {200, "ok"}, {500, "<html>oops</html>"}},
        {"file cut short", {200, "ok"}, {200, good, 0, true}},
        {"error page with status 200", {200, "ok"}, {200, "<html><body>maintenance</body></html>"}},
        {"text ending inside a set", {200, "ok"}, {200, good.left(good.size() - 80)}},
        {"file slow", {200, "ok"}, {200, good, 2000}},
    };
    for (const Case& c : cases) {
        // A new fixture for each case keeps routes, cache and recorded messages from carrying
        // over.
        Fixture f;
        const std::string cached = Sets(1);
        f.WriteCache(1, cached, sat::BuiltInGroupFileDate());
        const TDateTime lastDownload = f.now - 30;
        f.catalogue.LastTleDownloadUtc = lastDownload;
        f.server.set("/index.html", c.probe);
        f.server.set("/Quicklooks/Orbelin/TLE/stations.txt", c.file);
        f.ctl.ComboBoxTLEChange(1, true);
        f.WaitIdle();
        EXPECT_EQ(f.Cache(1), cached) << c.name;
        ASSERT_FALSE(f.statuses.empty()) << c.name;
        // The status keeps the failure although the cached group then loads. In messages the
        // failure is followed by the load result, so it is searched for rather than expected last.
        EXPECT_EQ(f.statuses.back(), "Failed loading Satellites!") << c.name;
        EXPECT_NE(std::find(f.messages.begin(), f.messages.end(), "Failed loading Satellites!"), f.messages.end())
            << c.name;
        EXPECT_EQ(f.messages.back(), "1 Satellites loaded.") << c.name;
        EXPECT_TRUE(f.catalogue.SatellitesLoaded) << c.name;
        EXPECT_EQ(f.catalogue.SatelliteList.size(), 1u) << c.name;
        // A failed attempt must not move the stamp, or it would count as a recent download.
        EXPECT_EQ(f.catalogue.LastTleDownloadUtc, lastDownload) << c.name;
    }
}

TEST(SatelliteDownload, CubeSatsAndAnEmptyGroupLoads) {
    Fixture f;
    f.WriteCache(3, Sets(2), sat::BuiltInGroupFileDate());
    // The group's address carries a doubled slash; the network layer sends
    // the path with the empty segment folded, so the file is served at the
    // single-slash path.
    f.server.setBody("/Quicklooks/Orbelin/TLE/cubesat.txt", "");
    // An empty body is a valid group, unlike the HTML page with status 200 in the fault cases: it
    // replaces the two cached sets and loads as zero satellites.
    f.ctl.ComboBoxTLEChange(3, true);
    EXPECT_EQ(f.catalogue.TleUrl, "//Quicklooks/Orbelin/TLE/cubesat.txt");
    f.WaitIdle();
    EXPECT_EQ(f.server.hits("/Quicklooks/Orbelin/TLE/cubesat.txt"), 1) << f.server.requested().join(" ").toStdString();
    EXPECT_TRUE(f.catalogue.SatellitesLoaded);
    EXPECT_TRUE(f.catalogue.SatelliteList.empty());
    EXPECT_EQ(f.messages.back(), "0 Satellites updated.");
    EXPECT_EQ(f.Cache(3), "");
}

TEST(SatelliteDownload, RefreshButtonDownloadsOnlyWithACacheFile) {
    Fixture f;
    f.ctl.ComboBoxTLEChange(2, false);
    // Without a cache file the request is announced, but no download starts.
    f.ctl.GetSatelliteDataNow();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.ctl.DownloadsRunning(), 0);
    EXPECT_EQ(f.messages.back(), "Load Satellites...");
    // File and stamp are both current, so an ordinary group change would load from the cache. The
    // explicit refresh downloads regardless of age.
    f.WriteCache(2, Sets(1), f.now);
    f.catalogue.LastTleDownloadUtc = f.now;
    f.server.setBody("/Quicklooks/Orbelin/TLE/visual.txt", QByteArray::fromStdString(Sets(5)));
    f.ctl.GetSatelliteDataNow();
    f.WaitIdle();
    EXPECT_EQ(f.catalogue.SatelliteList.size(), 5u);
    EXPECT_EQ(f.messages.back(), "5 Satellites updated.");
}

TEST(SatelliteLoad, NewestRequestWinsAndLoadsAreAppliedWhole) {
    Fixture f;
    f.catalogue.LastTleDownloadUtc = f.now;
    f.WriteCache(47, Sets(20000, "BIG"), f.now);
    f.WriteCache(1, Sets(2, "SMALL"), f.now);
    // A slow download of another group, overtaken by two group changes.
    f.WriteCache(4, Sets(1), sat::BuiltInGroupFileDate());
    // The delay of 300 stays below the client's limits, so this download succeeds, only too late
    // to be the newest request.
    f.server.set("/Quicklooks/Orbelin/TLE/weather.txt", {200, QByteArray::fromStdString(Sets(7, "LATE")), 300});
    f.ctl.ComboBoxTLEChange(4, true);
    f.ctl.ComboBoxTLEChange(47, true);
    f.ctl.ComboBoxTLEChange(1, true);
    QElapsedTimer t;
    t.start();
    // WaitIdle would be satisfied by the small group's load. This loop also waits until the server
    // has seen the request for the overtaken group.
    while ((f.ctl.Busy() || f.server.hits("/Quicklooks/Orbelin/TLE/weather.txt") == 0) && t.elapsed() < 8000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::processEvents();
    // One applied load means that neither the 20000 sets nor the late download ever reached the
    // catalogue.
    EXPECT_EQ(f.ctl.LoadsApplied(), 1);
    ASSERT_EQ(f.catalogue.SatelliteList.size(), 2u);
    EXPECT_EQ(f.catalogue.SatelliteList[0].Name, "SMALL0");
    EXPECT_EQ(f.messages.back(), "2 Satellites loaded.");
    // The overtaken download still refreshed its own cache file.
    EXPECT_EQ(f.Cache(4), Sets(7, "LATE"));
}

TEST(SatelliteLoad, LargeGroupReportsProgressAndFailedFileSaysSo) {
    Fixture f;
    f.catalogue.LastTleDownloadUtc = f.now;
    f.WriteCache(47, Sets(3000), f.now);
    std::vector<std::pair<int, int>> steps;
    QObject::connect(&f.ctl, &SatelliteController::progress, [&](int d, int t) { steps.emplace_back(d, t); });
    f.ctl.ComboBoxTLEChange(47, true);
    f.WaitIdle();
    EXPECT_EQ(f.catalogue.SatelliteList.size(), 3000u);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_EQ(steps.back(), std::make_pair(3000, 3000));

    Fixture g;
    g.catalogue.LastTleDownloadUtc = g.now;
    g.WriteCache(1, Sets(2) + "PARTIAL\r\n" + kL1 + "\r\n", g.now);
    g.ctl.ComboBoxTLEChange(1, true);
    g.WaitIdle();
    EXPECT_FALSE(g.catalogue.SatellitesLoaded);
    EXPECT_EQ(g.catalogue.SatelliteList.size(), 2u);
    EXPECT_EQ(g.messages.back(), "Failed to load Satellite resource");
    EXPECT_EQ(g.statuses.back(), "Failed to load Satellite resource");
}

TEST(SatelliteResources, BuiltInGroupsInstallDated) {
    Fixture f;
    EXPECT_EQ(f.ctl.InstallSatelliteResources(), 48);
    TDateTime mtime = 0;
    ASSERT_TRUE(sat::FileModifiedUtc(f.Path(1), mtime));
    EXPECT_NEAR(mtime, EncodeDateTime(2023, 6, 21), 1e-9);
    const sat::SatelliteLoad stations = sat::ReadSatelliteFile(f.Path(1));
    ASSERT_TRUE(stations.ok);
    EXPECT_EQ(stations.list.size(), 28u);
    EXPECT_EQ(stations.list[0].Name, "ISS (ZARYA)             ");
    EXPECT_EQ(f.Cache(45), "");  // Starlink ships empty
    // A second call installs nothing, because the files are already there.
    EXPECT_EQ(f.ctl.InstallSatelliteResources(), 0);
}

TEST(SatelliteTracking, UpdateAndTrackThroughTheController) {
    Fixture f;
    f.catalogue.LastTleDownloadUtc = f.now;
    f.WriteCache(1, Sets(3), f.now);
    f.ctl.ComboBoxTLEChange(1, true);
    f.WaitIdle();
    // The elements' epoch 16048.17 is 17 February 2016, about 04:07, so this time lies some eight
    // hours after it. The fixture's 2026 clock would be ten years away.
    const TDateTime t = EncodeDateTime(2016, 2, 17, 12, 0, 0);
    f.catalogue.SelectedSatellite = 2;
    const sat::UpdateOutcome o = f.ctl.UpdateSatellites(t, 60, 10, sat::TrackSettings{false, 3});
    EXPECT_TRUE(o.selectedFound);
    ASSERT_TRUE(f.ctl.ComputeOrbitTrack(t));
    EXPECT_EQ(f.ctl.OrbitTrack().size(), 93u);
}

TEST(SatellitePanelControls, SelectionPastTheEndAndAnEmptyGroup) {
    QTemporaryDir dir;
    test::HttpServer server;
    server.serveIndex();
    DataServerClient client{server.baseUrl(), test::ShortTimeouts(1000, 800)};
    const TDateTime now = EncodeDateTime(2026, 12, 14, 10, 0, 0);
    SatellitePanel panel(client, dir.path(), [now] { return now; });
    // The restored selection 5 does not exist in the three-set group served below, so the panel
    // must fall back to entry 0.
    panel.RestoreSettings(1, 5, now, true, false);
    panel.InitializeSatellites();  // the built-in files, dated 2023: the groups download
    const auto wait = [&] {
        QElapsedTimer t;
        t.start();
        // The count is read after the request was made, so no events may be pumped in between. A
        // load applied earlier would leave this loop running to its 5-second limit.
        const int before = panel.Controller().LoadsApplied();
        while ((panel.Controller().Busy() || panel.Controller().LoadsApplied() == before) && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    };
    server.setBody("/Quicklooks/Orbelin/TLE/stations.txt", QByteArray::fromStdString(Sets(3)));
    panel.Controller().GetSatelliteData();
    wait();
    EXPECT_EQ(panel.ComboBoxSatellites()->count(), 3);
    EXPECT_EQ(panel.ComboBoxSatellites()->currentIndex(), 0);
    EXPECT_EQ(panel.Catalogue().SelectedSatellite, 0);
    EXPECT_TRUE(panel.ComboBoxSatellites()->isEnabled());
    EXPECT_TRUE(panel.CheckSatellites()->isEnabled());

    server.setBody("/Quicklooks/Orbelin/TLE/noaa.txt", "");
    panel.ComboBoxTLE()->setCurrentIndex(5);  // after the first tick: fetches at once
    wait();
    EXPECT_EQ(panel.ComboBoxSatellites()->count(), 0);
    EXPECT_FALSE(panel.ComboBoxSatellites()->isEnabled());
    // An empty group still counts as loaded; only the satellite list is disabled.
    EXPECT_TRUE(panel.Catalogue().SatellitesLoaded);
    // Another group can still be chosen and refreshed.
    EXPECT_TRUE(panel.ComboBoxTLE()->isEnabled());
    EXPECT_TRUE(panel.TLEButton()->isEnabled());
    server.setBody("/Quicklooks/Orbelin/TLE/visual.txt", QByteArray::fromStdString(Sets(2)));
    panel.ComboBoxTLE()->setCurrentIndex(2);
    wait();
    EXPECT_EQ(panel.ComboBoxSatellites()->count(), 2);
    EXPECT_TRUE(panel.ComboBoxSatellites()->isEnabled());
}
