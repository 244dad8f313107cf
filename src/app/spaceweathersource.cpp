/*
 * Fetches the three-day Kp forecast, the K-index and the alerts from the public service; when that
 * is not in use, alerts come from the data server and a forecast request is declined. The
 * constructor installs DownloadThreeDay as the forecast controller's downloader, and each public
 * forecast request also starts a K-index fetch. The last good forecast stays in threeDay_, with
 * haveThreeDay_ as its flag, and FetchAlert takes its summary from there or fetches one first.
 * Results come back through the done callbacks and the kIndexChanged and status signals.
 */
#include "app/spaceweathersource.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <memory>

#include "app/datafolder.h"
#include "app/forecastcontroller.h"
#include "app/productfeed.h"
#include "app/qtdatetime.h"
#include "app/statuslog.h"
#include "common/fileio.h"
#include "net/dataserverclient.h"

namespace velmora {

const char* const kAlertPath = "Quicklooks/Orbelin/Message.txt";
const char* const kKIndexCopyFileName = "VLMRKIDX.json";

namespace {
// Largest answers taken from the public service; a bigger body is refused
// as not the product.
constexpr qint64 kTextLimit = 256 * 1024;
constexpr qint64 kJsonLimit = 1024 * 1024;

// The view borrows the bytes, so it may be used only while the array or reply lives. The explicit
// size means that no terminating zero is needed.
std::string_view Body(const QByteArray& b) {
    return std::string_view(b.constData(), static_cast<size_t>(b.size()));
}
std::string_view Body(const HttpReply& r) { return Body(r.body); }

GetOptions Limit(qint64 bytes) {
    GetOptions o;
    o.maxBodyBytes = bytes;
    return o;
}

// What went wrong with an answer, in plain words; the technical text goes
// to the log.
std::string Failure(const char* product, const HttpReply& r, const std::string& detail = {}) {
    // Status 0 means no answer came at all, and 503 is an error answer. A reply with status 200
    // that was too large or could not be read stays Damaged.
    DownloadFailure kind = DownloadFailure::Damaged;  // cut short, too large, not the product
    if (r.status == 0) kind = DownloadFailure::NotReachable;
    else if (r.status >= 400) kind = DownloadFailure::ErrorAnswer;
    // The detail carries a parser's complaint about an answer that arrived whole; without one, the
    // transport's own error is used.
    const std::string why = detail.empty() ? r.error.toStdString() : detail;
    LogLine("download", QString::fromStdString(std::string(product) + ": " + why));
    return DownloadFailureText("NOAA", kind, r.status);
}
}  // namespace

SpaceWeatherSource::SpaceWeatherSource(const HostConfig& hosts, DataServerClient& client,
                                       ForecastController& forecast, Clock now, QObject* parent, QString folder)
    : QObject(parent), hosts_(hosts), client_(client), now_(std::move(now)) {
    // The lambda holds this object, so the object must be alive whenever the controller starts a
    // download. The returned bool tells the controller whether one was started.
    forecast.SetDownloader([this](ForecastController::Result done) { return DownloadThreeDay(std::move(done)); });
    // The measured Kp rides along with every forecast download (no schedule
    // of its own); a newer request replaces one still running.
    FeedSpec spec;
    spec.name = "K-index";
    spec.url = Url(swpc::kKpIndexPath).toString();
    spec.maxBytes = kJsonLimit;
    spec.copyFile = (folder.isEmpty() ? DataFolder() : folder) + "/" + kKIndexCopyFileName;
    kIndex_ = new ProductFeed(std::move(spec), client_, now_,
                              [](const QByteArray& body, std::string* error) -> std::any {
                                  swpc::KpIndexForecast k = swpc::ParseKpIndexForecast(Body(body));
                                  if (!k.ok) {
                                      *error = k.error;
                                      return {};
                                  }
                                  return k;
                              },
                              this);
    kIndex_->SetRequestKey("k-index");
    // Serves transport and parsing failures alike: with an empty readError, Failure falls back on
    // the reply's own error.
    kIndex_->SetFailureWords([](const HttpReply& r, const std::string& readError) {
        return QString::fromStdString("K-index: " + Failure("K-index", r, readError));
    });
    // Loading happens before the signals below are connected, so whatever the copy reports stays
    // silent here, while KIndex() can already return its rows.
    kIndex_->LoadCopy();  // a damaged copy is as good as none
    connect(kIndex_, &ProductFeed::changed, this, &SpaceWeatherSource::kIndexChanged);
    connect(kIndex_, &ProductFeed::failed, this, &SpaceWeatherSource::status);
    connect(kIndex_, &ProductFeed::copyNotSaved, this,
            [this](const QString& error) { emit status("K-index copy not saved: " + error); });
}

// Returns a reference, so the empty case needs an object that outlives the call, hence the static.
// Read it at once and do not keep it, since a later fetch can replace the value behind it.
const swpc::KpIndexForecast& SpaceWeatherSource::KIndex() const {
    static const swpc::KpIndexForecast none;
    const auto* k = kIndex_->Value<swpc::KpIndexForecast>();
    return k ? *k : none;
}

TDateTime SpaceWeatherSource::KIndexFetched() const { return kIndex_->FetchedAt(); }

QUrl SpaceWeatherSource::Url(const char* path) const {
    return QUrl(hosts_.swpc + path);
}

// False means that nothing was started and done will not be called. On true, done gets the code,
// the forecast and a failure text, which is empty on success and for an incomplete forecast.
bool SpaceWeatherSource::DownloadThreeDay(std::function<void(int, const KpForecast&, const std::string&)> done) {
    if (!Public()) return false;
    client_.Get(Url(swpc::kThreeDayPath), Limit(kTextLimit), [this, done](const HttpReply& r) {
        KpForecast f;
        if (!r.ok) {
            // No answer or an error status: the service cannot be used now;
            // an answer cut short or too large is a damaged file.
            const int code = r.status == 0 || r.status >= 400 ? kForecastNoInternet : kForecastInvalid;
            if (r.tooLarge) emit status("3-day forecast: the file NOAA sent was too large");
            done(code, f, Failure("3-day forecast", r));
            return;
        }
        swpc::ThreeDayForecast p = swpc::ParseThreeDayForecast(Body(r));
        std::string failure;
        if (p.code == kForecastOk) {
            // The forecast is copied out for the caller before p is moved into threeDay_. A failed
            // parse skips this step, so the last good forecast remains available to the alerts.
            f = p.forecast;
            threeDay_ = std::move(p);
            haveThreeDay_ = true;
        } else if (p.code != kForecastIncomplete) {  // "3-day not complete" says it already
            failure = Failure("3-day forecast", r, p.error);
        }
        done(p.code, f, failure);
    });
    // The measured Kp rides along; its failures stay its own.
    FetchKIndex();
    return true;
}

void SpaceWeatherSource::FetchKIndex() {
    kIndex_->SetUrl(Url(swpc::kKpIndexPath).toString());  // the host configuration may have changed
    kIndex_->FetchNow();
}

// Collects the measured and estimated rows from one day before the forecast's first time up to
// now. If that first time is Wednesday 00:00, rows count from Tuesday 00:00 on; the margin of 1e-6
// day, about 0.09 seconds, keeps a row on the boundary despite rounding. Predicted rows are left
// out.
std::vector<ObservedKp> SpaceWeatherSource::ObservedFor(const KpForecast& f, TDateTime now) const {
    std::vector<ObservedKp> out;
    if (!Public()) return out;
    for (const swpc::KpRow& r : KIndex().rows) {
        if (r.kind == swpc::KpKind::Predicted || r.time < f.KpTimes[0] - 1.0 - 1e-6 || r.time > now) continue;
        out.push_back({r.time, r.kp, r.kind == swpc::KpKind::Estimated});
    }
    return out;
}

// On false kp is left untouched, so the caller must look at the result before using it.
bool SpaceWeatherSource::KpEstimateAt(TDateTime now, long double& kp) const {
    if (!Public()) return false;
    const swpc::KpRow* r = swpc::KpRowAt(KIndex(), now);
    if (!r) return false;
    kp = r->kp;
    return true;
}

void SpaceWeatherSource::FetchAlert(std::function<void(const AlertMessage&)> done) {
    if (!Public()) {
        FetchServerAlert(std::move(done));
        return;
    }
    client_.Get(Url(swpc::kAlertsPath), Limit(kJsonLimit), [this, done](const HttpReply& r) {
        AlertMessage failed;
        if (!r.ok) {
            // The same split as for the forecast: no answer or an error status counts as no
            // connection, a spoiled body as failed.
            failed.code = r.status == 0 || r.status >= 400 ? kAlertNoInternet : kAlertFailed;
            failed.failure = Failure("Alerts", r);
            emit status(QString::fromStdString("Alerts: " + failed.failure));
            done(failed);
            return;
        }
        // The parsed list has to survive this callback when a second request follows, so it is
        // shared with that request's lambda.
        auto list = std::make_shared<swpc::AlertList>(swpc::ParseAlerts(Body(r)));
        if (!list->ok) {
            failed.failure = Failure("Alerts", r, list->error);
            emit status(QString::fromStdString("Alerts: " + failed.failure));
            done(failed);
            return;
        }
        if (haveThreeDay_) {
            done(swpc::ToAlertMessage(*list, &threeDay_, now_()));
            return;
        }
        // No forecast fetched in this run yet (the stored one was fresh):
        // fetch it for its summary only; without it the summary stays as is.
        client_.Get(Url(swpc::kThreeDayPath), Limit(kTextLimit), [this, list, done](const HttpReply& t) {
            // A failure here is not reported, because the alerts themselves have arrived and are
            // still delivered.
            if (t.ok) {
                swpc::ThreeDayForecast p = swpc::ParseThreeDayForecast(Body(t));
                if (p.code == kForecastOk) {
                    threeDay_ = std::move(p);
                    haveThreeDay_ = true;
                }
            }
            // Asks the flag and not this reply's result, since a forecast download finishing in
            // the meantime may have filled threeDay_ too. With neither, a null pointer says there
            // is no summary to take.
            done(swpc::ToAlertMessage(*list, haveThreeDay_ ? &threeDay_ : nullptr, now_()));
        });
    });
}

void SpaceWeatherSource::FetchServerAlert(std::function<void(const AlertMessage&)> done) {
    // The callback captures only done and uses no member of this object.
    client_.Fetch(kAlertPath, [done](const FetchResult& r) {
        AlertMessage m;
        switch (r.outcome) {
            case FetchResult::Outcome::ProbeRejected:
                m.code = kAlertNoInternet;
                m.failure = DownloadFailureText("the data server", DownloadFailure::ErrorAnswer, r.probeStatus);
                break;
            case FetchResult::Outcome::Ok:
                m = ParseAlertMessage(std::string_view(r.body.constData(), r.body.size()));
                // The transfer succeeded but the text did not parse: the code stays the parser's,
                // and only the plain words are added.
                if (m.code != kAlertOk) m.failure = DownloadFailureText("the data server", DownloadFailure::Damaged);
                break;
            case FetchResult::Outcome::NoConnection:
                m.code = kAlertFailed;
                m.failure = DownloadFailureText("the data server", DownloadFailure::NotReachable);
                break;
            // The remaining outcomes are told apart by status: 0 is not reachable, 404 an error
            // answer, and 200 a damaged body.
            default:
                m.code = kAlertFailed;
                if (r.status == 0) m.failure = DownloadFailureText("the data server", DownloadFailure::NotReachable);
                else if (r.status >= 400)
                    m.failure = DownloadFailureText("the data server", DownloadFailure::ErrorAnswer, r.status);
                else m.failure = DownloadFailureText("the data server", DownloadFailure::Damaged);
                break;
        }
        if (!m.failure.empty()) LogLine("download", "Alerts: " + r.error);
        done(m);
    });
}

}  // namespace velmora
