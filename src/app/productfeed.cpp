/*
 * Keeps the last good value of one remote product and decides when to ask for a newer one. Poll
 * checks whether a request is due, FetchNow sends it, and Answer sorts the reply; a good body then
 * goes through the caller's reader on a pool thread, and the outcome comes back to the feed's own
 * thread, where the value is replaced and `changed` is sent. A failure leaves the value as it was.
 * The generation number ties an answer to its request, so late ones can be dropped.
 */
#include "app/productfeed.h"

#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrent>

#include "app/qtdatetime.h"
#include "app/statuslog.h"
#include "common/fileio.h"
#include "net/dataserverclient.h"

namespace velmora {

// The order of the tests matters: a reply cut off for its size says so whatever its status. A
// failed reply with status 200 passes all three tests and counts as incomplete.
QString PlainFetchError(const HttpReply& r) {
    if (r.tooLarge) return "sent more data than allowed";
    if (r.status == 0) return "not reachable";
    if (r.status >= 400) return QString("answered with an error (HTTP %1)").arg(r.status);
    return "sent an incomplete answer";
}

ProductFeed::ProductFeed(FeedSpec spec, DataServerClient& client, Clock now, Reader read, QObject* parent)
    : QObject(parent), spec_(std::move(spec)), client_(client), now_(std::move(now)), read_(std::move(read)) {}

namespace {
// A reader's outcome: the value, or why there is none.
struct Parsed {
    std::any value;
    std::string error;
};

// Runs `read` on the thread pool and `done` with its outcome on the thread
// of `context`.
void ReadInBackground(QObject* context, const ProductFeed::Reader& read, const QByteArray& body,
                      std::function<void(Parsed)> done) {
    auto* watcher = new QFutureWatcher<Parsed>(context);
    // The feed is both parent and context of the watcher, so when the feed goes, `done` is not
    // called and may capture it. Connected before setFuture so that a quick reader's end is not
    // missed.
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        done(watcher->result());
        watcher->deleteLater();
    });
    // The task holds its own copies of the reader and the body, as it may still run after the
    // caller has returned.
    watcher->setFuture(QtConcurrent::run([read, body] {
        Parsed p;
        p.value = read(body, &p.error);
        return p;
    }));
}

// The kept copy and its file time, when there is one within the limit.
bool ReadCopy(const FeedSpec& product, QByteArray& body, TDateTime& written) {
    if (product.copyFile.isEmpty()) return false;
    QFile f(product.copyFile);
    if (!f.open(QIODevice::ReadOnly) || f.size() > product.maxBytes) return false;
    body = f.readAll();
    written = ToTDateTime(QFileInfo(f).lastModified().toUTC());
    return true;
}
}  // namespace

bool ProductFeed::LoadCopy() {
    QByteArray body;
    TDateTime written = 0;
    if (!ReadCopy(spec_, body, written)) return false;
    std::string error;
    std::any v = read_(body, &error);
    if (!v.has_value()) {
        LogLine("feed", spec_.name + ": kept copy no longer reads (" + QString::fromStdString(error) + ")");
        return false;
    }
    value_ = std::move(v);
    fetchedAt_ = written;
    emit changed();
    return true;
}

void ProductFeed::LoadCopyInBackground() {
    QByteArray body;
    TDateTime written = 0;
    if (!ReadCopy(spec_, body, written)) return;
    ReadInBackground(this, read_, body, [this, written](Parsed p) {
        if (!p.value.has_value()) {
            LogLine("feed", spec_.name + ": kept copy no longer reads (" + QString::fromStdString(p.error) + ")");
            return;
        }
        if (value_.has_value()) return;  // a fetched value came first
        value_ = std::move(p.value);
        fetchedAt_ = written;
        emit changed();
    });
}

// Sends no `changed`. The date given here goes into the next If-Modified-Since, and the expiry
// holds Poll back.
void ProductFeed::Restore(std::any value, const QDateTime& lastModified, TDateTime expires) {
    value_ = std::move(value);
    fetchedAt_ = 0;
    lastModified_ = lastModified;
    expiresAt_ = expires;
}

// The margin of 1e-9 days is about 0.09 ms: with an interval of 300 s, a tick that rounding puts a
// hair under 300 s after the last request still fetches, instead of waiting for the tick after it.
void ProductFeed::Poll() {
    const TDateTime now = now_();
    if (spec_.due) {
        if (!running_ && spec_.due(now, requestedAt_, expiresAt_)) FetchNow();
        return;
    }
    // A clock set back counts as due, as a request never made does; a whole
    // interval later is due however the days round.
    if (running_ ||
        (requestedAt_ != 0 && now >= requestedAt_ && now - requestedAt_ < spec_.intervalSeconds / 86400.0 - 1e-9))
        return;
    if (spec_.conditional && expiresAt_ != 0 && now < expiresAt_) return;
    FetchNow();
}

// The state is settled before the signal, so a slot may read Error() or start another fetch.
void ProductFeed::Fail(const HttpReply& r, const std::string& readError, const QString& plain) {
    running_ = false;
    error_ = failureWords_ ? failureWords_(r, readError) : plain;
    emit failed(error_);
}

void ProductFeed::KeepCopy(const QByteArray& body) {
    std::string error;
    if (!WriteFileAtomically(spec_.copyFile.toStdString(), std::string_view(body.constData(), body.size()), &error)) {
        LogLine("feed", spec_.name + ": copy not saved (" + QString::fromStdString(error) + ")");
        emit copyNotSaved(QString::fromStdString(error));
        return;
    }
    // The file time tells the next run when this was fetched, on the clock
    // in use (LoadCopy reads it back as the fetch time).
    QFile f(spec_.copyFile);
    // setFileTime needs an open file, and ReadWrite opens it without emptying it.
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(ToQDateTime(fetchedAt_), QFileDevice::FileModificationTime);
}

void ProductFeed::FetchNow() {
    if (running_ && requestKey_.isEmpty()) return;
    running_ = true;
    requestedAt_ = now_();
    // From here on, answers to earlier requests no longer match and are dropped.
    const int generation = ++generation_;
    if (!spec_.serverPath.isEmpty()) {
        client_.Fetch(spec_.serverPath, [this, generation](const FetchResult& f) {
            // The index page's refusal is the answer's status.
            HttpReply r;
            r.ok = f.outcome == FetchResult::Outcome::Ok;
            r.status = f.outcome == FetchResult::Outcome::ProbeRejected ? f.probeStatus : f.status;
            r.body = f.body;
            r.error = f.error;
            Answer(generation, r);
        });
        return;
    }
    GetOptions o;
    o.maxBodyBytes = spec_.maxBytes;
    o.key = requestKey_;
    // A 304 brings no body, so the condition is sent only when there is a value to fall back on.
    if (spec_.conditional && value_.has_value() && lastModified_.isValid())
        o.headers.append({"If-Modified-Since", FormatHttpDate(lastModified_).toLatin1()});
    client_.Get(QUrl(spec_.url), o, [this, generation](const HttpReply& r) { Answer(generation, r); });
}

void ProductFeed::Answer(int generation, const HttpReply& r) {
    // A stale answer leaves running_ alone, since that flag now belongs to the newer request.
    if (generation != generation_ || r.superseded) return;
    if (spec_.conditional) {
        if (r.expires.isValid()) expiresAt_ = ToTDateTime(r.expires);
        if (r.status == 304) {  // the value held is still the latest
            running_ = false;
            if (!value_.has_value()) return;
            error_.clear();
            emit unchanged();
            return;
        }
    }
    if (!r.ok) {
        LogLine("feed", spec_.name + ": " + (r.error.isEmpty() ? QString::number(r.status) : r.error));
        Fail(r, {}, spec_.name + " " + PlainFetchError(r));
        return;
    }
    HttpReply head = r;  // the answer without its body, for the words of a failure
    head.body.clear();
    const QByteArray body = r.body;
    ReadInBackground(this, read_, body, [this, body, head, generation](Parsed p) {
        // Checked again because a keyed request may have started while the reader ran.
        if (generation != generation_) return;
        running_ = false;
        if (!p.value.has_value()) {
            LogLine("feed", spec_.name + ": " + QString::fromStdString(p.error));
            Fail(head, p.error, spec_.name + " sent a damaged file");
            return;
        }
        value_ = std::move(p.value);
        // Set before KeepCopy, which stamps the file with this time.
        fetchedAt_ = now_();
        if (spec_.conditional) lastModified_ = head.lastModified;
        error_.clear();
        if (!spec_.copyFile.isEmpty()) KeepCopy(body);
        emit changed();
    });
}

}  // namespace velmora
