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
