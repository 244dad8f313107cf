/*
 * Runs the download client against small HTTP servers on this machine and checks what it reports
 * for good, broken, slow, oversized and redirected answers, and how the host configuration file is
 * read and written. There are two roads through the client: FetchNow first probes the index page
 * and then asks for the file, while Get sends a single request and answers through a callback.
 * GetNow and GetAll turn those callbacks into plain return values by running an event loop. The
 * servers count their hits, so the tests can also prove that a request was not sent. Each test
 * makes its own servers and clients and shares no state with the others.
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
// The path as the server sees it, with its leading slash. The first test asks the client for it
// without one, so a hit under this name shows that the slash was added.
const char* kFile = "/Quicklooks/Orbelin/Kp3DsDecimal.txt";
}  // namespace

// One row per fault, at the probe or at the file. A failed probe must end the fetch with the file
// never asked for, which is why fileHits is 0 in those rows; any status below 400 counts as up, as
// the 399 row shows.
TEST(DataServerClient, ProbeThenFileWithFaults) {
    struct Case {
        const char* name;
        test::Route probe;
        test::Route file;
        Outcome outcome;
        int fileHits;
    };
    const QByteArray body = "14.12.2026 00:00:00\n2.33\n";
    // After status and body a route takes a delay in milliseconds, then whether the answer is cut
    // short, then whether the connection is dropped unanswered. The garbage body has an explicit
    // length because it starts with a zero byte, which would end a C string at once.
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
        // A new server for each row, so that the hit counts start from zero.
        test::HttpServer server;
        server.set("/index.html", c.probe);
        server.set(kFile, c.file);
        DataServerClient client(server.baseUrl(), test::ShortTimeouts());
        const FetchResult r = client.FetchNow("Quicklooks/Orbelin/Kp3DsDecimal.txt");
        EXPECT_EQ(static_cast<int>(r.outcome), static_cast<int>(c.outcome)) << c.name << ": " << r.error.toStdString();
        // Qt's client retries once when a connection closes without an answer.
        EXPECT_EQ(server.hits("/index.html"), c.probe.drop ? 2 : 1) << c.name;
        EXPECT_EQ(server.hits(kFile), c.fileHits) << c.name;
        if (c.outcome == Outcome::Ok) {
            EXPECT_EQ(r.body, c.file.body) << c.name;
        } else {
            // A failed fetch hands over no partial body, not even for the file cut short, where
            // some bytes did arrive.
            EXPECT_TRUE(r.body.isEmpty()) << c.name;
        }
    }
}

TEST(DataServerClient, RefusedConnection) {
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    // Closed before the client is made, so the connection is refused at once instead of running
    // into a time-out.
    probe.close();
    DataServerClient client(QString("http://127.0.0.1:%1").arg(port), test::ShortTimeouts());
    const FetchResult r = client.FetchNow("/Quicklooks/Orbelin/Message.txt");
    EXPECT_EQ(r.outcome, Outcome::NoConnection);
    // No HTTP answer came at all, so there is no status to report.
    EXPECT_EQ(r.probeStatus, 0);
}

TEST(DataServerClient, PathsAndSchemes) {
    // The slash at the end of the base address is dropped and one is put before a path that lacks
    // it, so the first two spellings give the same address. A doubled slash at the start of a path
    // is kept here.
    DataServerClient client("https://example.org/");
    EXPECT_EQ(client.UrlFor("Quicklooks/a.txt").toString(), "https://example.org/Quicklooks/a.txt");
    EXPECT_EQ(client.UrlFor("/Quicklooks/a.txt").toString(), "https://example.org/Quicklooks/a.txt");
    EXPECT_EQ(client.UrlFor("//Quicklooks/TLE/cubesat.txt").toString(),
              "https://example.org//Quicklooks/TLE/cubesat.txt");
    // Anything but http and https is never requested.
    DataServerClient odd("file:///etc");
    const FetchResult r = odd.FetchNow("/passwd");
    EXPECT_EQ(r.outcome, Outcome::NoConnection);
    // The built-in placeholder host fails at once, without a name lookup.
    DataServerClient placeholder(HostConfig{}.dataServer);
    EXPECT_EQ(placeholder.FetchNow("/Quicklooks/Orbelin/Kp3DsDecimal.txt").outcome, Outcome::NoConnection);
    // Starts as the opposite of what is expected, so only a callback that really reports false can
    // pass. The loop below runs until that callback has come.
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
    // FetchNow probes the index page first; without it the file would never be asked for.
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
        // Starts as the opposite of the expected value, so a callback that never sets it cannot
        // pass unnoticed.
        bool got = !expected;
        bool done = false;
        QEventLoop loop;
        client.CheckReachable(QUrl(server.baseUrl() + path), [&](bool ok) {
            got = ok;
            done = true;
            loop.quit();
        });
        // The callback may already have run inside CheckReachable. A quit() before exec() has no
        // effect, so entering the loop then would wait for ever.
        if (!done) loop.exec();
        EXPECT_EQ(got, expected) << path;
    }
}

// Missing files are created with defaults, and whatever a user has edited is kept. Reading is
// lenient: one bad line costs only its own setting.
TEST(HostConfig, DefaultsWrittenAndEditsRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath(kHostConfigFileName);
    ASSERT_TRUE(EnsureHostConfig(path));
    HostConfig c = ReadHostConfig(path);
    EXPECT_EQ(c.dataServer, HostConfig{}.dataServer);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    // Three edits at once: a key given a second time replaces the earlier value and loses its
    // final slash, a time-out that is not a number falls back to the default, and an unknown key
    // is passed over.
    f.write("data_server = http://127.0.0.1:9/\nresponse_timeout_ms = abc\nbogus = 1\n");
    f.close();
    c = ReadHostConfig(path);
    EXPECT_EQ(c.dataServer, "http://127.0.0.1:9");
    EXPECT_EQ(c.responseTimeoutMs, HostConfig{}.responseTimeoutMs);
    // An existing file is never overwritten by the defaults.
    ASSERT_TRUE(EnsureHostConfig(path));
    EXPECT_EQ(ReadHostConfig(path).dataServer, "http://127.0.0.1:9");
}

namespace {
// Sends one Get and waits for its reply. The callback writes to locals by reference, which holds
// because the function does not return before the callback has run; done covers a reply that comes
// before the loop is entered.
HttpReply GetNow(DataServerClient& client, const QUrl& url, const GetOptions& o = {}) {
    HttpReply out;
    bool done = false;
    QEventLoop loop;
    client.Get(url, o, [&](const HttpReply& r) {
        out = r;
        done = true;
        loop.quit();
    });
    if (!done) loop.exec();
    return out;
}
}  // namespace

TEST(DataServerClient, PlainGetSendsNoProbeAndCarriesHeaders) {
    test::HttpServer server;
    // The server files its routes under path and query together, so "?a=1" is part of the name.
    server.setBody("/products/x.json?a=1", "[1,2,3]");
    server.setHeaders("/products/x.json?a=1",
                      {{"Expires", "Mon, 14 Dec 2026 21:00:00 GMT"}, {"Last-Modified", "Mon, 14 Dec 2026 20:00:00 GMT"}});
    ClientOptions opts = test::ShortTimeouts();
    // The contact shows up in brackets at the end of the User-Agent, which is checked below.
    opts.contact = "someone@example.org";
    DataServerClient client(server.baseUrl(), opts);
    GetOptions o;
    o.headers = {{"If-Modified-Since", "Mon, 14 Dec 2026 19:00:00 GMT"}};
    const HttpReply r = GetNow(client, QUrl(server.baseUrl() + "/products/x.json?a=1"), o);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "[1,2,3]");
    // The header dates are handed over as UTC times, so the result does not depend on the time
    // zone of the machine.
    EXPECT_EQ(r.expires, QDateTime(QDate(2026, 12, 14), QTime(21, 0), Qt::UTC));
    EXPECT_EQ(r.lastModified, QDateTime(QDate(2026, 12, 14), QTime(20, 0), Qt::UTC));
    ASSERT_EQ(server.requests().size(), 1);  // no index-page probe
    const test::Request& req = server.requests().front();
    EXPECT_EQ(req.headers.value("user-agent"), "Velmora/" VELMORA_TEST_VERSION " (someone@example.org)");
    EXPECT_EQ(req.headers.value("if-modified-since"), "Mon, 14 Dec 2026 19:00:00 GMT");
}

// Each fault has to leave its own trace in the reply: a status, tooLarge or an error text. That
// lets a caller tell a refusal from an answer that was too big or never came.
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
    // The body of a refusal is kept, since it may say why the server refused; only ok is false.
    EXPECT_EQ(r.body, "not updated since your last successful download");

    GetOptions small;
    small.maxBodyBytes = 1000;
    r = GetNow(client, QUrl(server.baseUrl() + "/big"), small);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.tooLarge);
    EXPECT_TRUE(r.body.isEmpty());
    // The same 5000 bytes pass under the default limit, so it was the limit of 1000 that stopped
    // them before.
    r = GetNow(client, QUrl(server.baseUrl() + "/big"));
    EXPECT_TRUE(r.ok);

    r = GetNow(client, QUrl(server.baseUrl() + "/cut"));
    EXPECT_FALSE(r.ok);

    GetOptions sameOrigin;
    sameOrigin.sameOriginRedirectsOnly = true;
    r = GetNow(client, QUrl(server.baseUrl() + "/moved"), sameOrigin);
    EXPECT_FALSE(r.ok);
    // The redirect is not followed, and its own status is what the caller gets to see.
    EXPECT_EQ(r.status, 301);

    r = GetNow(client, QUrl("https://services.invalid/products/x.json"));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.error.startsWith("address not configured"));
    // One for /forbidden, two for /big, one each for /cut and /moved.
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
    // Written with a final slash and read back without it, as the stored addresses are joined with
    // paths that begin with one.
    c.swpc = "http://127.0.0.1:8000/";
    QString error;
    ASSERT_TRUE(WriteHostConfig(path, c, &error)) << error.toStdString();
    HostConfig back = ReadHostConfig(path);
    EXPECT_FALSE(back.UsesPublicSources());
    EXPECT_EQ(back.swpc, "http://127.0.0.1:8000");
    // Just the configuration itself may be left in the folder once writing is done.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);  // no temporary left behind

    // An unknown choice keeps the default.
    QFile f(path);
    // Truncated, so the file holds this one line and every other setting has to come from the
    // defaults.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("sources = somewhere\n");
    f.close();
    EXPECT_TRUE(ReadHostConfig(path).UsesPublicSources());

    // The folder does not exist and is not created; the call fails and says why in error.
    EXPECT_FALSE(WriteHostConfig(dir.filePath("missing/folder/VLMRHOST.txt"), c, &error));
    EXPECT_FALSE(error.isEmpty());
}

namespace {
// Several requests started together; the answers in the order they came.
struct Collected {
    QString name;
    HttpReply reply;
};
// Starts all requests before waiting, so they run side by side, and the list is in order of
// arrival, not of asking. The name is copied into the callback because the loop variable is gone
// by the time the reply comes; the rest is captured by reference, as the function outlives every
// callback.
QList<Collected> GetAll(DataServerClient& client, const QList<QPair<QString, QPair<QUrl, GetOptions>>>& requests) {
    QList<Collected> out;
    QEventLoop loop;
    for (const auto& q : requests) {
        const QString name = q.first;
        client.Get(q.second.first, q.second.second, [&, name](const HttpReply& r) {
            out << Collected{name, r};
            if (out.size() == requests.size()) loop.quit();
        });
    }
    // Skipped when all replies are in already, and for an empty request list, where no callback
    // would ever end the loop.
    if (out.size() < requests.size()) loop.exec();
    return out;
}
}  // namespace

TEST(DataServerClient, BodyTricklingInEndsAtTheRequestDeadline) {
    // Ten pieces a quarter second apart: never silent for the 600 ms
    // time-out, yet the whole answer takes more than two seconds.
    test::HttpServer server;
    // 2000 bytes in 10 pieces are 200 bytes every 250 ms, about 2.5 seconds in all. With a
    // deadline of 1000 ms the answer is cut off after roughly four pieces.
    test::Route slow{200, QByteArray(2000, 's')};
    slow.trickleParts = 10;
    slow.trickleMs = 250;
    server.set("/slow.txt", slow);
    const QUrl url(server.baseUrl() + "/slow.txt");

    ClientOptions opts = test::ShortTimeouts();
    opts.requestDeadlineMs = 1000;
    DataServerClient strict(server.baseUrl(), opts);
    HttpReply r = GetNow(strict, url);
    EXPECT_FALSE(r.ok);
    // Running out of time and being too large are reported apart, and the pieces that did arrive
    // are dropped.
    EXPECT_FALSE(r.tooLarge);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_EQ(r.error, "no complete answer within 1 s");

    // The same answer within a longer deadline is taken whole.
    opts.requestDeadlineMs = 10000;
    DataServerClient patient(server.baseUrl(), opts);
    r = GetNow(patient, url);
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.body, slow.body);

    // The probe-then-file road has the same deadline.
    server.serveIndex();
    // The strict client must still go by its 1000 ms, though opts has been changed since it was
    // made. The probe is answered in time, so it is the file that fails.
    EXPECT_EQ(strict.FetchNow("/slow.txt").outcome, Outcome::FileFailed);
    EXPECT_EQ(ClientOptions{}.requestDeadlineMs, 60000);
}

// The delays of 800, 0 and 400 ms fix the order of arrival: second, alerts, first. Requests with
// the same key compete and only the latest one started may deliver, while a request under another
// key is left alone.
TEST(DataServerClient, OnlyTheNewestRequestOfAKeyCounts) {
    test::HttpServer server;
    server.set("/kp.json?first", {200, "older", 800});
    server.set("/kp.json?second", {200, "newer"});
    server.set("/alerts.json", {200, "alerts", 400});
    // Longer time-outs than the other tests use, or the answer held back for 800 ms would fail by
    // time-out and not by being superseded.
    DataServerClient client(server.baseUrl(), test::ShortTimeouts(1000, 2000));
    GetOptions kp;
    kp.key = "kp";
    GetOptions alerts;
    alerts.key = "alerts";
    const QList<Collected> got = GetAll(client, {{"first", {QUrl(server.baseUrl() + "/kp.json?first"), kp}},
                                                 {"second", {QUrl(server.baseUrl() + "/kp.json?second"), kp}},
                                                 {"alerts", {QUrl(server.baseUrl() + "/alerts.json"), alerts}}});
    ASSERT_EQ(got.size(), 3);
    // The newer request answered first; the older answer, arriving last,
    // must not pass for the product.
    EXPECT_EQ(got[0].name, "second");
    EXPECT_TRUE(got[0].reply.ok);
    EXPECT_EQ(got[0].reply.body, "newer");
    EXPECT_EQ(got[1].name, "alerts");  // another key is not touched
    EXPECT_TRUE(got[1].reply.ok);
    EXPECT_EQ(got[1].reply.body, "alerts");
    EXPECT_EQ(got[2].name, "first");
    // The overtaken request still gets its callback, marked superseded and without a body, so a
    // caller waiting for every reply is not left hanging.
    EXPECT_TRUE(got[2].reply.superseded);
    EXPECT_FALSE(got[2].reply.ok);
    EXPECT_TRUE(got[2].reply.body.isEmpty());
    // The older request did reach the server; its answer was set aside, not spared.
    EXPECT_EQ(server.hits("/kp.json?first"), 1);

    // Without a key both answers are delivered as they are.
    const QList<Collected> plain = GetAll(client, {{"first", {QUrl(server.baseUrl() + "/kp.json?first"), {}}},
                                                   {"second", {QUrl(server.baseUrl() + "/kp.json?second"), {}}}});
    ASSERT_EQ(plain.size(), 2);
    EXPECT_EQ(plain[1].name, "first");
    EXPECT_TRUE(plain[1].reply.ok);
    EXPECT_FALSE(plain[1].reply.superseded);
    EXPECT_EQ(plain[1].reply.body, "older");
}

// Every framing is tried with an endless, a complete or a permitted answer, since the limit has to
// hold whether the length is declared, chunked or known only when the connection closes.
TEST(DataServerClient, SizeLimitHoldsWithoutADeclaredLength) {
    // The size is checked as the bytes arrive: an answer that goes on and
    // on without a declared length is stopped once it passes the limit,
    // not left to the time-outs.
    using Framing = test::Route::Framing;
    const struct {
        const char* name;
        Framing framing;
        bool neverEnds;
        qint64 limit;
        bool tooLarge;
    } cases[] = {
        {"chunked, never ending", Framing::Chunked, true, 3000, true},
        {"ended by closing, never ending", Framing::Close, true, 3000, true},
        {"declared length, never ending", Framing::Length, true, 3000, true},
        {"chunked, complete", Framing::Chunked, false, 3000, true},
        {"ended by closing, complete", Framing::Close, false, 3000, true},
        {"declared length", Framing::Length, false, 3000, true},
        {"chunked within the limit", Framing::Chunked, false, 20000, false},
        {"ended by closing within the limit", Framing::Close, false, 20000, false},
    };
    for (const auto& c : cases) {
        test::HttpServer server;
        test::Route big{200, QByteArray(20000, 'b')};
        big.framing = c.framing;
        // 20 pieces of 1000 bytes at 60 ms each. The limit of 3000 is passed by the fourth piece,
        // so a client that checks on arrival stops well before the tenth.
        big.trickleParts = 20;
        big.trickleMs = 60;
        big.neverEnds = c.neverEnds;
        server.set("/big", big);
        ClientOptions opts = test::ShortTimeouts();
        // Far above the 1.2 seconds a complete answer takes, so that the size limit and not the
        // deadline decides the outcome.
        opts.requestDeadlineMs = 20000;
        DataServerClient client(server.baseUrl(), opts);
        GetOptions o;
        o.maxBodyBytes = c.limit;
        const HttpReply r = GetNow(client, QUrl(server.baseUrl() + "/big"), o);
        EXPECT_EQ(r.tooLarge, c.tooLarge) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.ok, !c.tooLarge) << c.name << ": " << r.error.toStdString();
        EXPECT_EQ(r.body, c.tooLarge ? QByteArray() : big.body) << c.name;
        // A refused answer still tells its status: it was the size, not the
        // network, that failed.
        EXPECT_EQ(r.status, 200) << c.name;
        if (c.tooLarge) {
            EXPECT_EQ(r.error, "answer larger than allowed") << c.name;
        }
        if (c.neverEnds) {
            // Stopped a few pieces past the limit, long before the server ran out.
            EXPECT_LT(server.piecesSent("/big"), 10) << c.name;
        }
    }
}

// Two servers on one machine differ only in their port, and that is enough to make them different
// servers. Both kinds of Get and the probe-then-file road must refuse to go on to the second one.
TEST(DataServerClient, RedirectToAnotherServerIsNotFollowed) {
    test::HttpServer first;
    test::HttpServer second;
    second.serveIndex();
    second.setBody("/data.txt", "from elsewhere");
    first.serveIndex();
    first.set("/data.txt", {302, ""});
    first.setHeaders("/data.txt", {{"Location", (second.baseUrl() + "/data.txt").toLatin1()}});
    DataServerClient client(first.baseUrl(), test::ShortTimeouts());
    GetOptions sameOrigin;
    sameOrigin.sameOriginRedirectsOnly = true;
    for (const auto& [name, o] : {std::pair{"plain get", GetOptions{}}, std::pair{"same origin only", sameOrigin}}) {
        const HttpReply r = GetNow(client, QUrl(first.baseUrl() + "/data.txt"), o);
        EXPECT_FALSE(r.ok) << name;
        EXPECT_NE(r.body, "from elsewhere") << name;
        EXPECT_FALSE(r.error.isEmpty()) << name;
    }
    const FetchResult f = client.FetchNow("/data.txt");
    EXPECT_EQ(f.outcome, Outcome::FileFailed);
    EXPECT_TRUE(f.body.isEmpty());
    // The proof that matters: the second server was not even contacted, not merely that its text
    // was dropped.
    EXPECT_EQ(second.totalHits(), 0) << second.requested().join(" ").toStdString();
    // Two plain requests and one by FetchNow, each of which reached the redirect itself.
    EXPECT_EQ(first.hits("/data.txt"), 3);
}

TEST(DataServerClient, CompressedAndCutShortAnswers) {
    // Qt unpacks a compressed answer, whose declared length is that of the
    // packed bytes; an answer cut short is Qt's own error.
    const QByteArray text = QByteArray("14.12.2026 00:00:00\n2.33\n").repeated(200);
    test::HttpServer server;
    // qCompress puts four bytes with the unpacked length in front of the zlib stream. They are
    // Qt's own and have to go, because "deflate" in HTTP means the bare zlib stream.
    server.setBody("/packed.txt", qCompress(text).mid(4));  // a zlib stream
    server.setHeaders("/packed.txt", {{"Content-Encoding", "deflate"}});
    server.set("/cut.txt", {200, text, 0, true});
    DataServerClient client(server.baseUrl(), test::ShortTimeouts());
    HttpReply r = GetNow(client, QUrl(server.baseUrl() + "/packed.txt"));
    EXPECT_TRUE(r.ok) << r.error.toStdString();
    // 5000 bytes come out of a much shorter declared length, so comparing that length with the
    // unpacked body would wrongly call the answer incomplete.
    EXPECT_EQ(r.body, text);
    r = GetNow(client, QUrl(server.baseUrl() + "/cut.txt"));
    EXPECT_FALSE(r.ok);
    // The headers came through before the cut, so the status is known although the answer failed.
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.isEmpty());
    EXPECT_FALSE(r.error.isEmpty());
}

// The rule as a table, without any network. Host names are compared regardless of case and a
// default port equals none given. The step up from http to https passes only between default
// ports, and not at all when the same origin is demanded.
TEST(DataServerClient, RedirectsStayOnTheServerAsked) {
    const struct {
        const char* from;
        const char* to;
        bool allowed, allowedSameOrigin;
    } rows[] = {
        {"http://127.0.0.1:8000/a", "http://127.0.0.1:8000/b", true, true},
        {"http://127.0.0.1:8000/a", "http://127.0.0.1:8001/b", false, false},  // another server on the host
        {"http://127.0.0.1:8000/a", "http://127.0.0.2:8000/b", false, false},
        {"https://celestrak.org/x", "https://CelesTrak.org/y", true, true},
        {"https://celestrak.org/x", "https://celestrak.org:443/y", true, true},
        {"https://celestrak.org/x", "https://mirror.example.org/x", false, false},
        {"http://celestrak.org/x", "https://celestrak.org/x", true, false},     // upgraded to https
        {"https://celestrak.org/x", "http://celestrak.org/x", false, false},    // never down to http
        {"http://127.0.0.1:8000/a", "https://127.0.0.1:8000/a", false, false},  // not the default ports
    };
    for (const auto& r : rows) {
        // Each pair is asked twice, first under the general rule and then with the same origin
        // required. The second is never the more generous: no row is refused by the first and
        // allowed by the second.
        EXPECT_EQ(RedirectAllowed(QUrl(r.from), QUrl(r.to), false), r.allowed) << r.from << " -> " << r.to;
        EXPECT_EQ(RedirectAllowed(QUrl(r.from), QUrl(r.to), true), r.allowedSameOrigin) << r.from << " -> " << r.to;
    }
}
