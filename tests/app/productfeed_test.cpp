// A product feed against a real HTTP server on 127.0.0.1: a data-server
// file asked for after the server's index page, and the kept copy read off
// the main thread.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/productfeed.h"
#include "app/qtdatetime.h"
#include "net/dataserverclient.h"
#include "support/httpserver.h"
#include "support/timeouts.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::PumpUntil;

namespace {

const char* kPath = "/Quicklooks/Orbelin/list.txt";

// Reads a body that starts with "LIST"; anything else is refused.
std::any ReadList(const QByteArray& body, std::string* error) {
    if (!body.startsWith("LIST")) {
        *error = "not a list";
        return {};
    }
    return QString::fromUtf8(body);
}

struct Fixture {
    QTemporaryDir dir;
    test::HttpServer server;
    TDateTime now = EncodeDateTime(2026, 12, 14, 21, 0, 0);
    DataServerClient client{server.baseUrl(), test::ShortTimeouts()};
};

FeedSpec ServerFile(const QString& copy = {}) {
    FeedSpec product;
    product.name = "List";
    product.serverPath = QString(kPath).mid(1);
    product.copyFile = copy;
    return product;
}

void WaitIdle(const ProductFeed& feed) { PumpUntil([&] { return !feed.Running(); }, 5000); }

}  // namespace

// The file is asked for only after the index page answered below 400; a
// refused index page is an error answer of its status.
TEST(ProductFeedServerFile, TheIndexPageFirstThenTheFile) {
    struct Case {
        const char* name;
        test::Route index, file;
        int fileHits;
        const char* error;  // empty: a value
    };
    const Case cases[] = {
        {"good", {200, "ok"}, {200, "LIST a b"}, 1, ""},
        {"index refused", {404, "no"}, {200, "LIST a b"}, 0, "List answered with an error (HTTP 404)"},
        {"file refused", {200, "ok"}, {500, "oops"}, 1, "List answered with an error (HTTP 500)"},
        {"file damaged", {200, "ok"}, {200, "<html>"}, 1, "List sent a damaged file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.server.set("/index.html", c.index);
        f.server.set(kPath, c.file);
        ProductFeed feed(ServerFile(), f.client, [&f] { return f.now; }, &ReadList);
        QSignalSpy changed(&feed, &ProductFeed::changed), failed(&feed, &ProductFeed::failed);
        feed.FetchNow();
        EXPECT_TRUE(feed.Running());
        feed.FetchNow();  // while one runs: no second request
        WaitIdle(feed);
        EXPECT_EQ(f.server.hits("/index.html"), 1);
        EXPECT_EQ(f.server.hits(kPath), c.fileHits);
        if (*c.error == 0) {
            ASSERT_EQ(changed.count(), 1);
            EXPECT_EQ(*feed.Value<QString>(), "LIST a b");
            EXPECT_EQ(feed.FetchedAt(), f.now);
            EXPECT_TRUE(feed.Error().isEmpty());
        } else {
            EXPECT_EQ(changed.count(), 0);
            ASSERT_EQ(failed.count(), 1);
            EXPECT_EQ(feed.Error(), c.error);
            EXPECT_FALSE(feed.HasValue());
        }
    }
}

// The kept copy read in the background: its value comes a moment later
// with its file time as the fetch time; a damaged copy gives none, and a
// value fetched before the copy is read is never replaced by it.
TEST(ProductFeedCopy, ReadInTheBackgroundNeverOverAFetchedValue) {
    Fixture f;
    const QString copy = f.dir.filePath("VLMRLIST.txt");
    const auto keep = [&](const QByteArray& text) {
        QFile file(copy);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.flush();
        file.setFileTime(ToQDateTime(f.now - 1.0), QFileDevice::FileModificationTime);
    };
    {
        keep("LIST kept");
        ProductFeed feed(ServerFile(copy), f.client, [&f] { return f.now; }, &ReadList);
        QSignalSpy changed(&feed, &ProductFeed::changed);
        feed.LoadCopyInBackground();
        EXPECT_FALSE(feed.HasValue()) << "read on the main thread";
        PumpUntil([&] { return changed.count() > 0; }, 5000);
        ASSERT_EQ(changed.count(), 1);
        EXPECT_EQ(*feed.Value<QString>(), "LIST kept");
        EXPECT_NEAR(double(feed.FetchedAt()), double(f.now - 1.0), 1.0 / 86400);
    }
    {
        keep("damaged");
        ProductFeed feed(ServerFile(copy), f.client, [&f] { return f.now; }, &ReadList);
        QSignalSpy changed(&feed, &ProductFeed::changed);
        feed.LoadCopyInBackground();
        test::Pump(300);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_FALSE(feed.HasValue());
    }
    {
        keep("LIST kept");
        f.server.serveIndex();
        f.server.setBody(kPath, "LIST fetched");
        ProductFeed feed(ServerFile(copy), f.client, [&f] { return f.now; }, &ReadList);
        feed.FetchNow();
        WaitIdle(feed);
        ASSERT_TRUE(feed.HasValue());
        keep("LIST kept");  // the fetch kept its own answer; an older copy stands there again
        QSignalSpy changed(&feed, &ProductFeed::changed);
        feed.LoadCopyInBackground();
        test::Pump(300);
        EXPECT_EQ(changed.count(), 0);
        EXPECT_EQ(*feed.Value<QString>(), "LIST fetched");
        EXPECT_EQ(feed.FetchedAt(), f.now);
    }
}

namespace {

const char* kCondPath = "/weather/compact?lat=69.6622";

FeedSpec Conditional(const Fixture& f, bool conditional = true) {
    FeedSpec product;
    product.name = "Weather";
    product.url = f.server.baseUrl() + kCondPath;
    product.intervalSeconds = 3600;
    product.conditional = conditional;
    return product;
}

QByteArray HttpDateAt(TDateTime t) { return FormatHttpDate(ToQDateTime(t)).toLatin1(); }

}  // namespace

// A conditional feed: a 200 with Last-Modified, then a 304 to the
// If-Modified-Since of that value (kept, with the 304's Expires), an hour
// on no request before that Expires, at it the next request, whose new
// Last-Modified is the one asked with after it.
TEST(ProductFeedConditional, AsksSinceTheValueHeldKeepsItOn304AndWaitsForExpires) {
    Fixture f;
    const TDateTime start = f.now, hour = 1.0 / 24;
    const QByteArray first = "Mon, 14 Dec 2026 11:42:10 GMT", second = "Mon, 14 Dec 2026 23:05:00 GMT";
    struct Step {
        const char* name;
        double hours;  // after the first request
        test::Route route;
        test::Headers headers;
        bool asked;
        QByteArray since;  // the request's If-Modified-Since
        const char* value;
        int changed, unchanged;
        double expiresHours;  // the feed's Expires after the step, 0: none
    };
    const Step steps[] = {
        {"first answer", 0, {200, "LIST one"}, {{"Last-Modified", first}}, true, "", "LIST one", 1, 0, 0},
        {"not modified", 1, {304, ""}, {{"Expires", HttpDateAt(start + 3 * hour)}}, true, first, "LIST one", 1, 1, 3},
        {"before Expires", 2, {200, "LIST two"}, {{"Last-Modified", second}}, false, "", "LIST one", 1, 1, 3},
        {"at Expires", 3, {200, "LIST two"}, {{"Last-Modified", second}}, true, first, "LIST two", 2, 1, 3},
        {"the new Last-Modified", 4, {304, ""}, {}, true, second, "LIST two", 2, 2, 3},
    };
    ProductFeed feed(Conditional(f), f.client, [&f] { return f.now; }, &ReadList);
    QSignalSpy changed(&feed, &ProductFeed::changed), unchanged(&feed, &ProductFeed::unchanged),
        failed(&feed, &ProductFeed::failed);
    int hits = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        f.server.set(kCondPath, s.route);
        f.server.setHeaders(kCondPath, s.headers);
        f.now = start + s.hours * hour;
        feed.Poll();
        EXPECT_EQ(feed.Running(), s.asked);
        WaitIdle(feed);
        if (s.asked) ++hits;
        ASSERT_EQ(f.server.hits(kCondPath), hits);
        if (s.asked) {
            EXPECT_EQ(f.server.requests().back().headers.value("if-modified-since"), s.since);
        }
        ASSERT_TRUE(feed.HasValue());
        EXPECT_EQ(*feed.Value<QString>(), s.value);
        EXPECT_EQ(changed.count(), s.changed);
        EXPECT_EQ(unchanged.count(), s.unchanged);
        EXPECT_NEAR(double(feed.ExpiresAt()), s.expiresHours ? double(start + s.expiresHours * hour) : 0.0, 1e-6);
    }
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(feed.LastModified(), ParseHttpDate(second));
    EXPECT_TRUE(feed.Error().isEmpty());
}

// Expires holds back only a conditional feed; a 304 to a feed without a
// value leaves it without one and is no failure; a value restored from
// elsewhere is asked about with its Last-Modified.
TEST(ProductFeedConditional, ExpiresAnd304OnlyForConditionalFeeds) {
    const QByteArray stamp = "Mon, 14 Dec 2026 11:42:10 GMT";
    struct Case {
        const char* name;
        bool conditional, restored;
        test::Route route;
        int hitsAnHourOn;
        bool value;
        QByteArray since;
    };
    const Case cases[] = {
        {"conditional", true, false, {200, "LIST a"}, 1, true, ""},
        {"plain", false, false, {200, "LIST a"}, 2, true, ""},
        {"304 without a value", true, false, {304, ""}, 1, false, ""},
        {"304 to a restored value", true, true, {304, ""}, 1, true, stamp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        const TDateTime start = f.now;
        f.server.set(kCondPath, c.route);
        f.server.setHeaders(kCondPath, {{"Expires", HttpDateAt(start + 1.0)}});
        ProductFeed feed(Conditional(f, c.conditional), f.client, [&f] { return f.now; }, &ReadList);
        if (c.restored) feed.Restore(QString("LIST kept"), ParseHttpDate(stamp), 0);
        QSignalSpy failed(&feed, &ProductFeed::failed);
        feed.Poll();
        WaitIdle(feed);
        ASSERT_EQ(f.server.hits(kCondPath), 1);
        EXPECT_EQ(f.server.requests().back().headers.value("if-modified-since"), c.since);
        f.now = start + 1.0 / 24;
        feed.Poll();
        WaitIdle(feed);
        EXPECT_EQ(f.server.hits(kCondPath), c.hitsAnHourOn);
        EXPECT_EQ(feed.HasValue(), c.value);
        EXPECT_EQ(failed.count(), 0);
    }
}

// A service's own due rule decides in place of the interval, told the last
// request of the run and the last Expires; a clock set back is what the
// rule says it is.
TEST(ProductFeedConditional, ADueRuleDecidesFromTheLastRequestAndExpires) {
    Fixture f;
    const TDateTime start = f.now, hour = 1.0 / 24;
    f.server.setBody(kCondPath, "LIST a");
    f.server.setHeaders(kCondPath, {{"Expires", HttpDateAt(start + 5 * hour)}});
    struct Asked {
        TDateTime now, last, expires;
    };
    std::vector<Asked> asked;
    bool answer = true;
    FeedSpec product = Conditional(f);
    product.intervalSeconds = 60;  // not the rule in use
    product.due = [&](TDateTime now, TDateTime last, TDateTime expires) {
        asked.push_back({now, last, expires});
        return answer;
    };
    ProductFeed feed(product, f.client, [&f] { return f.now; }, &ReadList);
    struct Step {
        const char* name;
        double hours;
        bool ruleSays;
        double lastHours;     // the last request the rule is told, -1: none
        double expiresHours;  // the Expires it is told, 0: none
        int hits;
    };
    const Step steps[] = {
        {"never asked", 0, true, -1, 0, 1},
        {"the rule says no", 2, false, 0, 5, 1},
        {"clock set back, the rule says no", -1, false, 0, 5, 1},
        {"the rule says yes", 5, true, 0, 5, 2},
        {"told the newer request", 6, false, 5, 5, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        f.now = start + s.hours * hour;
        answer = s.ruleSays;
        asked.clear();
        feed.Poll();
        WaitIdle(feed);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].now, f.now);
        EXPECT_NEAR(double(asked[0].last), s.lastHours < 0 ? 0.0 : double(start + s.lastHours * hour), 1e-9);
        EXPECT_NEAR(double(asked[0].expires), s.expiresHours ? double(start + s.expiresHours * hour) : 0.0, 1e-6);
        EXPECT_EQ(f.server.hits(kCondPath), s.hits);
    }
}
