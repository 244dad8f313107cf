#include "net/dataserverclient.h"

#include <QEventLoop>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

namespace velmora {

DataServerClient::DataServerClient(QString baseUrl, ClientOptions options, QObject* parent)
    : QObject(parent), options_(options), nam_(new QNetworkAccessManager(this)) {
    setBaseUrl(baseUrl);
    // Redirects stay on the server asked (see RedirectAllowed).
    nam_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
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

QString FormatHttpDate(const QDateTime& t) {
    return QLocale::c().toString(t.toUTC(), "ddd, dd MMM yyyy hh:mm:ss 'GMT'");
}

bool RedirectAllowed(const QUrl& from, const QUrl& to, bool sameOriginOnly) {
    const auto port = [](const QUrl& u) { return u.port(u.scheme() == "https" ? 443 : 80); };
    const bool sameHost = from.host().compare(to.host(), Qt::CaseInsensitive) == 0;
    if (from.scheme() == to.scheme()) return sameHost && port(from) == port(to);
    // From http to https on the same host: the default ports of each.
    return !sameOriginOnly && sameHost && from.scheme() == "http" && to.scheme() == "https" &&
           port(from) == 80 && port(to) == 443;
}

QByteArray UserAgentFor(const QString& contact) {
    QByteArray ua = QByteArray("Velmora/") + VELMORA_VERSION;
    if (!contact.trimmed().isEmpty()) ua += " (" + contact.trimmed().toUtf8() + ")";
    return ua;
}

void DataServerClient::Get(const QUrl& url, const GetOptions& o, std::function<void(const HttpReply&)> done) {
    // Numbered before anything can fail, so a newer request of the same key
    // always overrules an older one still on its way.
    const quint64 number = ++requestCount_;
    if (!o.key.isEmpty()) newestOfKey_[o.key] = number;
    QPointer<DataServerClient> self(this);
    const QString key = o.key;
    auto deliver = [self, key, number, done](HttpReply r) {
        if (!key.isEmpty() && (!self || self->newestOfKey_.value(key) != number)) {
            HttpReply old;
            old.status = r.status;
            old.superseded = true;
            old.error = "replaced by a newer request";
            r = old;
        }
        done(r);
    };

    // Names under ".invalid" never resolve (they are reserved for that): the
    // built-in placeholders fail at once, without asking any name server.
    const bool placeholder = url.host().endsWith(".invalid", Qt::CaseInsensitive) ||
                             url.host().compare("invalid", Qt::CaseInsensitive) == 0;
    // Test runs set VELMORA_LOOPBACK_ONLY: the built-in public addresses
    // then fail at once instead of reaching a real host.
    static const bool loopbackOnly = qEnvironmentVariableIsSet("VELMORA_LOOPBACK_ONLY");
    const bool forbidden = loopbackOnly && url.host() != "127.0.0.1" && url.host() != "localhost" &&
                           url.host() != "::1";
    if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http") || placeholder || forbidden) {
        HttpReply r;
        r.error = (placeholder ? "address not configured "
                   : forbidden ? "address not configured (loopback only) "
                               : "invalid address ") +
                  url.toString();
        QTimer::singleShot(0, this, [deliver, r] { deliver(r); });
        return;
    }
    QNetworkRequest req(url);
    req.setTransferTimeout(options_.responseTimeoutMs);
    req.setHeader(QNetworkRequest::UserAgentHeader, UserAgentFor(options_.contact));
    for (const auto& h : o.headers) req.setRawHeader(h.first, h.second);
    // Every redirect is looked at before it is followed.
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    QNetworkReply* reply = nam_->get(req);

    auto redirectRefused = std::make_shared<bool>(false);
    const bool sameOrigin = o.sameOriginRedirectsOnly;
    connect(reply, &QNetworkReply::redirected, reply, [reply, url, sameOrigin, redirectRefused](const QUrl& to) {
        if (RedirectAllowed(url, to, sameOrigin)) {
            emit reply->redirectAllowed();
            return;
        }
        *redirectRefused = true;
        reply->abort();
    });

    auto* connectTimer = new QTimer(reply);
    connectTimer->setSingleShot(true);
    connect(connectTimer, &QTimer::timeout, reply, [reply] { reply->abort(); });
    connect(reply, &QNetworkReply::requestSent, connectTimer, &QTimer::stop);
    connectTimer->start(options_.connectTimeoutMs);

    // The silence time-out restarts with every byte; a body that trickles
    // in slowly ends here.
    auto pastDeadline = std::make_shared<bool>(false);
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, [reply, pastDeadline] {
        *pastDeadline = true;
        reply->abort();
    });
    deadline->start(options_.requestDeadlineMs);

    // Counts the bytes as they arrive, so an answer without a declared
    // length (chunked, or ended by closing) is stopped as well.
    auto tooLarge = std::make_shared<bool>(false);
    const qint64 limit = o.maxBodyBytes >= 0 ? o.maxBodyBytes : options_.maxBodyBytes;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooLarge, limit](qint64 got, qint64 total) {
        if (got > limit || total > limit) {
            *tooLarge = true;
            reply->abort();
        }
    });
    const int deadlineMs = options_.requestDeadlineMs;
    connect(reply, &QNetworkReply::finished, this,
            [reply, deliver, tooLarge, redirectRefused, pastDeadline, deadlineMs] {
        HttpReply r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.lastModified = reply->header(QNetworkRequest::LastModifiedHeader).toDateTime();
        if (reply->hasRawHeader("Expires")) r.expires = ParseHttpDate(reply->rawHeader("Expires"));
        if (*tooLarge) {
            r.tooLarge = true;
            r.error = "answer larger than allowed";
        } else if (*redirectRefused) {
            r.error = "redirect to another server refused";
        } else if (*pastDeadline) {
            r.error = QString("no complete answer within %1 s").arg(deadlineMs / 1000.0);
        } else if (reply->error() == QNetworkReply::NoError ||
                   // 4xx/5xx answers still carry a status to judge by.
                   (r.status >= 400 && reply->error() > QNetworkReply::UnknownNetworkError)) {
            r.ok = reply->error() == QNetworkReply::NoError;
            r.body = reply->readAll();
            if (!r.ok) r.error = reply->errorString();
        } else {
            r.error = reply->errorString();
        }
        // A body shorter than its declared length is Qt's own error
        // (RemoteHostClosedError): it never arrives here as a success.
        reply->deleteLater();
        deliver(r);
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
