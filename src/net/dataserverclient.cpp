/*
 * Fetches files over HTTP on Qt's event loop and hands each result to a callback. Get is the base:
 * it refuses unusable addresses, applies the time and size limits and turns the network reply into
 * an HttpReply. Fetch chains two such requests, first the server's index page and then the wanted
 * file, so its result can tell an unreachable or refusing server from a failing file. FetchNow
 * wraps that chain in a local event loop for callers that need to wait. Results arrive only while
 * an event loop runs, and a pending Get callback is dropped if the client is destroyed first.
 */
#include "net/dataserverclient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace velmora {

DataServerClient::DataServerClient(QString baseUrl, ClientOptions options, QObject* parent)
    : QObject(parent), options_(options), nam_(new QNetworkAccessManager(this)) {
    setBaseUrl(baseUrl);
    // Redirects to https stay allowed; a redirect from https to http is not.
    nam_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

DataServerClient::~DataServerClient() = default;

// Trailing slashes go so that UrlFor can add exactly one: a base ending in "/data//" is stored
// ending in "/data", and the path "x.txt" then gives "/data/x.txt". A path that starts with "//"
// keeps both slashes.
void DataServerClient::setBaseUrl(const QString& baseUrl) {
    baseUrl_ = baseUrl;
    while (baseUrl_.endsWith('/')) baseUrl_.chop(1);
}

QUrl DataServerClient::UrlFor(const QString& path) const {
    // Keep the path as given (one group is published under a doubled slash).
    return QUrl(baseUrl_ + (path.startsWith('/') ? "" : "/") + path);
}

QDateTime ParseHttpDate(const QByteArray& text) {
    // "Mon, 14 Dec 2026 21:00:00 GMT": the RFC 2822 form with a zone name
    // that Qt's reader does not take.
    QString s = QString::fromLatin1(text).trimmed();
    // Both suffixes are four characters long, space included, so the example becomes "Mon, 14 Dec
    // 2026 21:00:00 +0000". Text that still does not parse gives a null QDateTime.
    if (s.endsWith(" GMT") || s.endsWith(" UTC")) s = s.left(s.size() - 4) + " +0000";
    QDateTime t = QDateTime::fromString(s, Qt::RFC2822Date);
    return t.isValid() ? t.toUTC() : QDateTime();
}

QByteArray UserAgentFor(const QString& contact) {
    QByteArray ua = QByteArray("Velmora/") + VELMORA_VERSION;
    if (!contact.trimmed().isEmpty()) ua += " (" + contact.trimmed().toUtf8() + ")";
    return ua;
}

void DataServerClient::Get(const QUrl& url, const GetOptions& o, std::function<void(const HttpReply&)> done) {
    // Names under ".invalid" never resolve (they are reserved for that): the
    // built-in placeholders fail at once, without asking any name server.
    const bool placeholder = url.host().endsWith(".invalid", Qt::CaseInsensitive) ||
                             url.host().compare("invalid", Qt::CaseInsensitive) == 0;
    // Test runs set VELMORA_LOOPBACK_ONLY: the built-in public addresses
    // then fail at once instead of reaching a real host.
    static const bool loopbackOnly = qEnvironmentVariableIsSet("VELMORA_LOOPBACK_ONLY");
    // QUrl::host() returns an IPv6 address without its brackets, hence the bare "::1".
    const bool forbidden = loopbackOnly && url.host() != "127.0.0.1" && url.host() != "localhost" &&
                           url.host() != "::1";
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http") || placeholder || forbidden) {
        HttpReply r;
        r.error = (placeholder ? "address not configured "
                   : forbidden ? "address not configured (loopback only) "
                               : "invalid address ") +
                  url.toString();
        // Posted instead of called directly, so that done runs after Get has returned, as it does
        // for a real request. The status stays 0, which Fetch reads as no connection.
        QTimer::singleShot(0, this, [done, r] { done(r); });
        return;
    }
    QNetworkRequest req(url);
    // This limit restarts whenever bytes move, so it ends a stalled transfer, not one that is slow
    // but steady.
    req.setTransferTimeout(options_.responseTimeoutMs);
    req.setHeader(QNetworkRequest::UserAgentHeader, UserAgentFor(options_.contact));
    for (const auto& h : o.headers) req.setRawHeader(h.first, h.second);
    // The attribute overrides the manager's redirect policy for this request alone.
    if (o.sameOriginRedirectsOnly)
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply* reply = nam_->get(req);

    // Covers the phase up to the request being sent, name lookup and handshake included;
    // requestSent stops it and the transfer timeout carries on. As a child of the reply it is
    // deleted along with it.
    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connect(connectTimer, &QTimer::timeout, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    connectTimer->start(options_.connectTimeoutMs);

    // Shared by both handlers below, because abort() leads to finished, which otherwise could not
    // tell an oversized answer from any other cancelled one. It must be set before the abort.
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 limit = o.maxBodyBytes >= 0 ? o.maxBodyBytes : options_.maxBodyBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge, limit](qint64 got, qint64 total) {
        // total is -1 while the length is unknown, and then only the received count can trip the
        // limit. With a limit of 1000, a declared length of 5000 stops the transfer at the first
        // progress signal.
        if (got > limit || total > limit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, done, tooLarge] {
        HttpReply r;
        // The attribute is missing when no response arrived, and toInt() then gives 0.
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
        if (reply->hasRawHeader("Expires")) r.expires = ParseHttpDate(reply->rawHeader("Expires"));
        if (*tooLarge) {
            r.tooLarge = true;
            r.error = "answer larger than allowed";
        } else if (reply->error() == QNetworkReply::NoError ||
                   // 4xx/5xx answers still carry a status to judge by.
                   (r.status >= 400 && reply->error() > QNetworkReply::UnknownNetworkError)) {
            // A 404 comes here with ok false but its body and error text filled in. Transport
            // errors have codes up to UnknownNetworkError, so a connection lost during a 404
            // answer takes the last branch and leaves the body empty.
            r.ok = reply->error() == QNetworkReply::NoError;
            r.body = reply->readAll();
            if (!r.ok) r.error = reply->errorString();
        } else {
            r.error = reply->errorString();
        }
        // A body shorter than its declared length is a broken transfer.
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a Content-Length header the check is skipped. If 1000 bytes were declared and
        // 600 came, ok turns false while status and the partial body stay, so callers must test ok
        // before using the body.
        if (r.ok && declared.isValid() && declared.toLongLong() != r.body.size()) {
            r.ok = false;
            r.error = "answer cut short";
        }
        // Deferred because the reply is still emitting finished here.
        reply->deleteLater();
        done(r);
    });
}

void DataServerClient::Fetch(const QString& path, std::function<void(const FetchResult&)> done) {
    const QUrl fileUrl = UrlFor(path);
    // Goes null when the client is destroyed, so the second request is never started on a dead
    // object.
    QPointer<DataServerClient> self(this);
    Get(UrlFor("/index.html"), {}, [self, fileUrl, done](const HttpReply& probe) {
        FetchResult res;
        res.probeStatus = probe.status;
        // The probe is judged by its status alone; its body and ok flag play no part.
        if (probe.status == 0) {
            res.outcome = FetchResult::Outcome::NoConnection;
            res.error = probe.error;
            done(res);
            return;
        }
        if (probe.status > 399) {
            res.outcome = FetchResult::Outcome::ProbeRejected;
            res.error = QString("index page answered %1").arg(probe.status);
            done(res);
            return;
        }
        if (!self) {
            res.outcome = FetchResult::Outcome::NoConnection;
            res.error = "client closed";
            done(res);
            return;
        }
        // The lambda is mutable because it completes its own copy of res, which already carries
        // the probe status.
        self->Get(fileUrl, {}, [res, done](const HttpReply& file) mutable {
            res.status = file.status;
            if (file.ok && file.status > 0 && file.status < 400) {
                res.outcome = FetchResult::Outcome::Ok;
                res.body = file.body;
            } else {
                res.outcome = FetchResult::Outcome::FileFailed;
                res.error = file.error.isEmpty() ? QString("file answered %1").arg(file.status) : file.error;
            }
            done(res);
        });
    });
}

// Other events are handled while this waits, so the caller can be re-entered. The client must
// outlive the call, since only the callback ends the loop.
FetchResult DataServerClient::FetchNow(const QString& path) {
    FetchResult out;
    QEventLoop loop;
    bool finished = false;
    Fetch(path, [&](const FetchResult& r) {
        out = r;
        finished = true;
        loop.quit();
    });
    // A quit() issued before exec() would have no effect, so the flag covers a callback that has
    // already run.
    if (!finished) loop.exec();
    return out;
}

// Sends a full GET and looks only at the final status: 200 gives true, while 404 or no answer (0)
// gives false.
void DataServerClient::CheckReachable(const QUrl& url, std::function<void(bool)> done) {
    Get(url, {}, [done](const HttpReply& r) { done(r.status > 0 && r.status < 400); });
}

}  // namespace velmora
