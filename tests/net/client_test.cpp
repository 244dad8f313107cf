/*
 * Runs the data server client against a local HTTP server whose routes can answer, stall, cut a
 * body short or drop the connection, and checks the client's results together with the server's
 * hit counts. FetchNow asks for the index page first and goes on to the file only if that probe
 * succeeds, while Get sends its request directly. CheckReachable and Get report through callbacks,
 * so those tests turn an event loop until the callback has run. Two further tests write and read
 * the host configuration in temporary folders.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QEventLoop>
#include <QFile>
#include <QTcpServer>
#include <QDir>
#include <QTemporaryDir>

#include "net/dataserverclient.h"
#include "net/hostconfig.h"
#include "support/httpserver.h"
#include "support/timeouts.h"

using namespace velmora;
using Outcome = FetchResult::Outcome;

namespace {
const char* kFile = "/Quicklooks/Orbelin/Kp3DsDecimal.txt";
}  // namespace

TEST(DataServerClient, ProbeThenFileWithFaults) {
    struct Case {
        const char* name;
        test::Route probe;
        test::Route file;
        Outcome outcome;
        // Requests expected for the file itself: 0 where the probe already failed, 1 where it
        // passed, even if the file then fails.
        int fileHits;
    };
    const QByteArray body = "14.12.2026 00:00:00\n2.33\n";
    // A route gives status, body, delay, a flag that cuts the body short and a flag that drops the
    // connection. Status 399 passes the probe and 404 does not. The garbage body comes with its
    // length because it starts with a zero byte, where a plain C string would end.
    const Case cases[] = {
        {"ok", {200, "ok"}, {200, body}, Outcome::Ok, 1},
        {"empty body", {200, "ok"}, {200, ""}, Outcome::Ok, 1},
        {"garbage", {200, "ok"}, {200, QByteArray("\x00\xff\xfe garbage\x01", 13)}, Outcome::Ok, 1},
        {"probe 404", {404, "no"}, {200, body}, Outcome::ProbeRejected, 0},
        {"probe 500", {500, "no"}, {200, body}, Outcome::ProbeRejected, 0},
        {"probe 399 counts as up", {399, "odd"}, {200, body}, Outcome::Ok, 1},
        {"probe dropped", {200, "", 0, false, true}, {200, body}, Outcome::NoConnection, 0},
        {"probe slower than the time-out", {200, "ok", 2500}, {200, body}, Outcome::NoConnection, 0},
        {"file 404", {200, "ok"}, {404, "missing"}, Outcome::FileFailed, 1},
        {"file 500", {200, "ok"}, {500, "broken"}, Outcome::FileFailed, 1},
        {"file cut short", {200, "ok"}, {200, body, 0, true}, Outcome::FileFailed, 1},
        {"file slower than the time-out", {200, "ok"}, {200, body, 2500}, Outcome::FileFailed, 1},
    };
    for (const Case& c : cases) {
        // A new server for each case keeps the hit counts of one case out of the next.
        test::HttpServer server;
        server.set("/index.html", c.probe);
        server.set(kFile, c.file);
        DataServerClient client(server.baseUrl(), test::ShortTimeouts());
        // The path has no leading slash here, while the route in kFile has one, so the client has
        // to put it in.
        const FetchResult r = client.FetchNow("Quicklooks/Orbelin/Kp3DsDecimal.txt");
        EXPECT_EQ(static_cast<int>(r.outcome), static_cast<int>(c.outcome)) << c.name << ": " << r.error.toStdString();
        // Qt's client retries once when a connection closes without an answer.
        EXPECT_EQ(server.hits("/index.html"), c.probe.drop ? 2 : 1) << c.name;
        EXPECT_EQ(server.hits(kFile), c.fileHits) << c.name;
        if (c.outcome == Outcome::Ok) {
            EXPECT_EQ(r.body, c.file.body) << c.name;
        } else {
            // A failed fetch hands back no bytes at all, neither the part of a file that was cut
            // short nor the text of a 404 page.
            EXPECT_TRUE(r.body.isEmpty()) << c.name;
        }
    }
}

TEST(DataServerClient, RefusedConnection) {
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    // Port 0 lets the system choose a port. Its number has to be read before close(), since a
    // server that is not listening reports 0.
    const quint16 port = probe.serverPort();
    probe.close();
    DataServerClient client(QString("http://127.0.0.1:%1").arg(port), test::ShortTimeouts());
    const FetchResult r = client.FetchNow("/Quicklooks/Orbelin/Message.txt");
    EXPECT_EQ(r.outcome, Outcome::NoConnection);
    // Status 0 means that no HTTP answer came, unlike a probe that was answered with an error
    // status.
    EXPECT_EQ(r.probeStatus, 0);
}

TEST(DataServerClient, PathsAndSchemes) {
    DataServerClient client("https://example.org/");
    // The base address ends in a slash, yet one slash separates host and path whether or not the
    // path brings its own. Only a path that starts with two keeps both.
    EXPECT_EQ(client.UrlFor("Quicklooks/a.txt").toString(), "https://example.org/Quicklooks/a.txt");
    EXPECT_EQ(client.UrlFor("/Quicklooks/a.txt").toString(), "https://example.org/Quicklooks/a.txt");
    EXPECT_EQ(client.UrlFor("//Quicklooks/TLE/cubesat.txt").toString(),
              "https://example.org//Quicklooks/TLE/cubesat.txt");
    // Anything but http and https is never requested.
    DataServerClient odd("file:///etc");
    // Joined, the two parts would name a local file on Unix systems, and Qt's network layer can
    // open file addresses, so the scheme has to be refused beforehand.
    const FetchResult r = odd.FetchNow("/passwd");
    EXPECT_EQ(r.outcome, Outcome::NoConnection);
    // The built-in placeholder host fails at once, without a name lookup.
    DataServerClient placeholder(HostConfig{}.dataServer);
    EXPECT_EQ(placeholder.FetchNow("/Quicklooks/Orbelin/Kp3DsDecimal.txt").outcome, Outcome::NoConnection);
    // Starts at the opposite of the expected answer, so the test passes only if the callback
    // really writes false.
    bool reachable = true;
    bool done = false;
    placeholder.CheckReachable(QUrl("https://satellite-info.invalid/satellite/?s=25544"), [&](bool ok) {
        reachable = ok;
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(reachable);
}

TEST(DataServerClient, DoubledSlashIsFoldedOnTheWire) {
    // One group is published under "//Quicklooks/...". The network layer
    // sends the path with its segments normalised, so the request names
    // "/Quicklooks/..." - the same file on web servers, which merge slashes.
    test::HttpServer server;
    // FetchNow stops at a failed probe, so without an index page the file would not be requested.
    server.serveIndex();
    server.setBody("/Quicklooks/TLE/cubesat.txt", "sets");
    DataServerClient client(server.baseUrl(), test::ShortTimeouts());
    const FetchResult r = client.FetchNow("//Quicklooks/TLE/cubesat.txt");
    EXPECT_EQ(r.outcome, Outcome::Ok);
    EXPECT_EQ(server.hits("/Quicklooks/TLE/cubesat.txt"), 1) << server.requested().join(" ").toStdString();
}

TEST(DataServerClient, ReachabilityOfPages) {
    test::HttpServer server;
    server.setBody("/wiki/Aurora", "page");
    DataServerClient client(server.baseUrl(), test::ShortTimeouts());
    for (auto [path, expected] : {std::pair{"/wiki/Aurora", true}, std::pair{"/wiki/Missing", false}}) {
        bool got = !expected;
        bool done = false;
        QEventLoop loop;
        client.CheckReachable(QUrl(server.baseUrl() + path), [&](bool ok) {
            got = ok;
            done = true;
            loop.quit();
        });
        // The callback may run inside CheckReachable. Its quit() then comes before exec() and has
        // no effect, so starting the loop anyway would wait for ever.
        if (!done) loop.exec();
        EXPECT_EQ(got, expected) << path;
    }
}

TEST(HostConfig, DefaultsWrittenAndEditsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(kHostConfigFileName);
    ASSERT_TRUE(EnsureHostConfig(path));
    HostConfig c = ReadHostConfig(path);
    EXPECT_EQ(c.dataServer, HostConfig{}.dataServer);
    QFile f(path);
    // Appending leaves what EnsureHostConfig wrote in place, so the data_server line at the end
    // must win over an earlier one.
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("data_server = http://127.0.0.1:9/\nresponse_timeout_ms = abc\nbogus = 1\n");
    f.close();
    c = ReadHostConfig(path);
    // The slash at the end of the address is dropped on reading.
    EXPECT_EQ(c.dataServer, "http://127.0.0.1:9");
    // "abc" is not a number, so the default stays. The unknown key "bogus" does not disturb the
    // other lines.
    EXPECT_EQ(c.responseTimeoutMs, HostConfig{}.responseTimeoutMs);
    // An existing file is never overwritten by the defaults.
    ASSERT_TRUE(EnsureHostConfig(path));
    EXPECT_EQ(ReadHostConfig(path).dataServer, "http://127.0.0.1:9");
}

namespace {
// Turns the asynchronous Get into a blocking call. The reply is copied into out because the
// callback gets only a reference. The callback writes to locals of this function, so the function
// must not return before it has run.
HttpReply GetNow(DataServerClient& client, const QUrl& url, const GetOptions& o = {}) {
    HttpReply out;
    bool done = false;
    QEventLoop loop;
    client.Get(url, o, [&](const HttpReply& r) {
        out = r;
        done = true;
        loop.quit();
    });
    // Skipped when the reply came during Get, as a quit() before exec() would be lost.
    if (!done) loop.exec();
    return out;
}
}  // namespace

TEST(DataServerClient, PlainGetSendsNoProbeAndCarriesHeaders) {
    test::HttpServer server;
    // The query is part of the route's key, so the request has to arrive with "?a=1" intact to be
    // answered.
    server.setBody("/products/x.json?a=1", "[1,2,3]");
    server.setHeaders("/products/x.json?a=1",
                      {{"Expires", "Mon, 14 Dec 2026 21:00:00 GMT"}, {"Last-Modified", "Mon, 14 Dec 2026 20:00:00 GMT"}});
    ClientOptions opts = test::ShortTimeouts();
    opts.contact = "someone@example.org";
    DataServerClient client(server.baseUrl(), opts);
    GetOptions o;
    o.headers = {{"If-Modified-Since", "Mon, 14 Dec 2026 19:00:00 GMT"}};
    const HttpReply r = GetNow(client, QUrl(server.baseUrl() + "/products/x.json?a=1"), o);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "[1,2,3]");
    EXPECT_EQ(r.expires, QDateTime(QDate(2026, 12, 14), QTime(21, 0), Qt::UTC));
    EXPECT_EQ(r.lastModified, QDateTime(QDate(2026, 12, 14), QTime(20, 0), Qt::UTC));
    // ASSERT rather than EXPECT, because front() below must not be called on an empty list.
    ASSERT_EQ(server.requests().size(), 1);  // no index-page probe
    const test::Request& req = server.requests().front();
    // Header names are looked up in lower case, whatever case the request used. The version macro
    // has to be a string literal, since it is joined to its neighbours at compile time.
    EXPECT_EQ(req.headers.value("user-agent"), "Velmora/" VELMORA_TEST_VERSION " (someone@example.org)");
    EXPECT_EQ(req.headers.value("if-modified-since"), "Mon, 14 Dec 2026 19:00:00 GMT");
}

TEST(DataServerClient, PlainGetFaults) {
    test::HttpServer server;
    server.set("/forbidden", {403, "not updated since your last successful download"});
    server.set("/big", {200, QByteArray(5000, 'x')});
    server.set("/cut", {200, QByteArray(4000, 'y'), 0, true});
    server.set("/moved", {301, ""});
    server.setHeaders("/moved", {{"Location", "http://127.0.0.2:9/elsewhere"}});
    DataServerClient client(server.baseUrl(), test::ShortTimeouts());

    HttpReply r = GetNow(client, QUrl(server.baseUrl() + "/forbidden"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 403);
    // Unlike FetchNow, Get keeps the body of an error answer, so a caller can read the server's
    // reason.
    EXPECT_EQ(r.body, "not updated since your last successful download");

    GetOptions small;
    // The 5000-byte body exceeds this limit and is dropped whole, not cut to 1000 bytes. The same
    // route passes below with default options, so the refusal comes from the limit alone.
    small.maxBodyBytes = 1000;
    r = GetNow(client, QUrl(server.baseUrl() + "/big"), small);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.tooLarge);
    EXPECT_TRUE(r.body.isEmpty());
    r = GetNow(client, QUrl(server.baseUrl() + "/big"));
    EXPECT_TRUE(r.ok);

    r = GetNow(client, QUrl(server.baseUrl() + "/cut"));
    EXPECT_FALSE(r.ok);

    GetOptions sameOrigin;
    sameOrigin.sameOriginRedirectsOnly = true;
    // The target has another origin than the server, so the redirect is not followed and the 301
    // itself is reported.
    r = GetNow(client, QUrl(server.baseUrl() + "/moved"), sameOrigin);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 301);

    r = GetNow(client, QUrl("https://services.invalid/products/x.json"));
    EXPECT_FALSE(r.ok);
    // The host was refused before any request, hence no status, and the error text tells this case
    // from a network failure.
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.startsWith("address not configured"));
    // One request each for /forbidden, /cut and /moved and two for /big make 5, so the cut answer
    // was not requested again either.
    EXPECT_EQ(server.totalHits(), 5);  // the placeholder host was never asked
}

TEST(HostConfig, SourceKeysReadAndWrittenAtomically) {
    QTemporaryDir dir;
    const QString path = dir.filePath(kHostConfigFileName);
    ASSERT_TRUE(EnsureHostConfig(path));
    HostConfig c = ReadHostConfig(path);
    EXPECT_TRUE(c.UsesPublicSources());
    EXPECT_EQ(c.swpc, "https://services.swpc.noaa.gov");
    EXPECT_EQ(c.celestrak, "https://celestrak.org");
    EXPECT_EQ(c.metno, "https://api.met.no");

    c.sources = "server";
    // The slash at the end is there on purpose: the value read back below has lost it.
    c.swpc = "http://127.0.0.1:8000/";
    QString error;
    ASSERT_TRUE(WriteHostConfig(path, c, &error)) << error.toStdString();
    HostConfig back = ReadHostConfig(path);
    EXPECT_FALSE(back.UsesPublicSources());
    EXPECT_EQ(back.swpc, "http://127.0.0.1:8000");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind

    // An unknown choice keeps the default.
    QFile f(path);
    // Truncating removes the "server" choice written above, so the result can come only from the
    // unknown value.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("sources = somewhere\n");
    f.close();
    EXPECT_TRUE(ReadHostConfig(path).UsesPublicSources());

    // The parent folder does not exist. The write has to report this and fill in the error, not
    // create the folder.
    EXPECT_FALSE(WriteHostConfig(dir.filePath("missing/folder/VLMRHOST.txt"), c, &error));
    EXPECT_FALSE(error.isEmpty());
}
