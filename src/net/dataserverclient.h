#pragma once
// The one HTTP client of the application. Every download from the data
// server first asks for "/index.html"; an answer of 400 or more there means
// "no connection" and the data file is not requested. Transfers run in Qt's
// network threads; results arrive on the thread that started them (the
// main thread) through a callback.

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace velmora {

struct FetchResult {
    enum class Outcome {
        Ok,            // probe and file answered below 400
        NoConnection,  // the server could not be reached at all (probe failed or timed out)
        ProbeRejected, // the probe answered 400 or more
        FileFailed,    // the file request failed, timed out or answered 400 or more
    };
    Outcome outcome = Outcome::NoConnection;
    int probeStatus = 0;  // HTTP status of the probe (0 without an answer)
    int status = 0;       // HTTP status of the file request (0 without an answer)
    QByteArray body;      // the file, when outcome is Ok
    QString error;        // what went wrong, for logs and tests
};

// One plain request (no index-page probe), for the public services.
struct GetOptions {
    QList<QPair<QByteArray, QByteArray>> headers;  // extra request headers
    qint64 maxBodyBytes = -1;                      // -1: the client's limit
    bool sameOriginRedirectsOnly = false;          // not even http to https is followed
    // Requests of one product share a key: only the newest one's answer
    // counts. An older one that ends after a newer one was started is
    // delivered as `superseded`, without its body. Empty: no such rule.
    QString key;
};

struct HttpReply {
    int status = 0;    // HTTP status (0 without an answer)
    QByteArray body;   // also the body of an error answer
    bool ok = false;   // status below 400, no network fault, time-out, cut or size limit
    bool tooLarge = false;
    bool superseded = false;  // a newer request of the same key took over: ignore this answer
    QString error;     // what went wrong, for logs and tests
    QDateTime lastModified;  // the answer's Last-Modified, when given
    QDateTime expires;       // the answer's Expires, when given
};

// An HTTP date ("Mon, 14 Dec 2026 21:00:00 GMT") in UT; invalid when it
// does not read as one.
QDateTime ParseHttpDate(const QByteArray& text);
// `t` as an HTTP date, the form ParseHttpDate reads.
QString FormatHttpDate(const QDateTime& t);

// Whether a request to `from` follows a redirect to `to`: only to the same
// host and port, or from http to https on the same host (default ports),
// the latter not with `sameOriginOnly`. A redirect to another server is
// refused, whatever it serves.
bool RedirectAllowed(const QUrl& from, const QUrl& to, bool sameOriginOnly);

// The User-Agent of every request: "Velmora/<version>", plus " (<contact>)"
// when a contact address is configured.
QByteArray UserAgentFor(const QString& contact);

struct ClientOptions {
    int connectTimeoutMs = 5000;    // until the request is on the wire
    int responseTimeoutMs = 15000;  // longest silence while waiting for data
    int requestDeadlineMs = 60000;  // longest a whole request may take, the answer's last byte included
    qint64 maxBodyBytes = 32 * 1024 * 1024;  // larger answers are refused
    QString contact;  // added to the User-Agent when not empty
};

class DataServerClient : public QObject {
    Q_OBJECT
public:
    // `baseUrl` is the server's address without a trailing slash, for
    // example "https://example.org" or "http://127.0.0.1:8080" in tests.
    explicit DataServerClient(QString baseUrl, ClientOptions options = {}, QObject* parent = nullptr);
    ~DataServerClient() override;

    void setBaseUrl(const QString& baseUrl);
    QString baseUrl() const { return baseUrl_; }
    const ClientOptions& options() const { return options_; }

    // Probe, then the file at `path` (relative to the base address; a
    // leading slash is allowed). `done` runs exactly once, on this object's
    // thread.
    void Fetch(const QString& path, std::function<void(const FetchResult&)> done);
    // The same, waiting in a local event loop (the window stays alive).
    FetchResult FetchNow(const QString& path);

    // One GET of `url` without the probe. `done` runs exactly once, on this
    // object's thread.
    void Get(const QUrl& url, const GetOptions& o, std::function<void(const HttpReply&)> done);

    // A plain GET of any address: reachable when it answers below 400.
    void CheckReachable(const QUrl& url, std::function<void(bool reachable)> done);

    // The full address of a path on the server.
    QUrl UrlFor(const QString& path) const;

private:
    QString baseUrl_;
    ClientOptions options_;
    QNetworkAccessManager* nam_;
    quint64 requestCount_ = 0;
    QHash<QString, quint64> newestOfKey_;  // key -> number of its newest request
};

}  // namespace velmora
