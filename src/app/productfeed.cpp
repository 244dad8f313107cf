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

QString PlainFetchError(const HttpReply& r) {
    if (r.tooLarge) return "sent more data than allowed";
    if (r.status == 0) return "not reachable";
    if (r.status >= 400) return QString("answered with an error (HTTP %1)").arg(r.status);
    return "sent an incomplete answer";
}

ProductFeed::ProductFeed(FeedSpec spec, DataServerClient& client, Clock now, Reader read, QObject* parent)
    : QObject(parent), spec_(std::move(spec)), client_(client), now_(std::move(now)), read_(std::move(read)) {}

bool ProductFeed::LoadCopy() {
    if (spec_.copyFile.isEmpty()) return false;
    QFile f(spec_.copyFile);
    if (!f.open(QIODevice::ReadOnly) || f.size() > spec_.maxBytes) return false;
    const QByteArray body = f.readAll();
    const QDateTime written = QFileInfo(f).lastModified().toUTC();
    std::string error;
    std::any v = read_(body, &error);
    if (!v.has_value()) {
        LogLine("feed", spec_.name + ": kept copy no longer reads (" + QString::fromStdString(error) + ")");
        return false;
    }
    value_ = std::move(v);
    fetchedAt_ = ToTDateTime(written);
    emit changed();
    return true;
}

void ProductFeed::Poll() {
    const TDateTime now = now_();
    // A clock set back counts as due, as a request never made does.
    if (running_ || (requestedAt_ != 0 && now >= requestedAt_ && (now - requestedAt_) * 86400.0 < spec_.intervalSeconds))
        return;
    FetchNow();
}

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
    if (f.open(QIODevice::ReadWrite)) f.setFileTime(ToQDateTime(fetchedAt_), QFileDevice::FileModificationTime);
}

void ProductFeed::FetchNow() {
    if (running_ && requestKey_.isEmpty()) return;
    running_ = true;
    requestedAt_ = now_();
    const int generation = ++generation_;
    GetOptions o;
    o.maxBodyBytes = spec_.maxBytes;
    o.key = requestKey_;
    client_.Get(QUrl(spec_.url), o, [this, generation](const HttpReply& r) {
        if (generation != generation_ || r.superseded) return;
        if (!r.ok) {
            LogLine("feed", spec_.name + ": " + (r.error.isEmpty() ? QString::number(r.status) : r.error));
            Fail(r, {}, spec_.name + " " + PlainFetchError(r));
            return;
        }
        HttpReply head = r;  // the answer without its body, for the words of a failure
        head.body.clear();
        const QByteArray body = r.body;
        const Reader read = read_;
        struct Parsed {
            std::any value;
            std::string error;
        };
        auto* watcher = new QFutureWatcher<Parsed>(this);
        connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, body, head, generation] {
            Parsed p = watcher->result();
            watcher->deleteLater();
            if (generation != generation_) return;
            running_ = false;
            if (!p.value.has_value()) {
                LogLine("feed", spec_.name + ": " + QString::fromStdString(p.error));
                Fail(head, p.error, spec_.name + " sent a damaged file");
                return;
            }
            value_ = std::move(p.value);
            fetchedAt_ = now_();
            error_.clear();
            if (!spec_.copyFile.isEmpty()) KeepCopy(body);
            emit changed();
        });
        watcher->setFuture(QtConcurrent::run([read, body] {
            Parsed p;
            p.value = read(body, &p.error);
            return p;
        }));
    });
}

}  // namespace velmora
