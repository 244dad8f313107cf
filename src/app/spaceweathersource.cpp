#include "app/spaceweathersource.h"

#include <QUrl>
#include <memory>

#include "app/forecastcontroller.h"
#include "net/dataserverclient.h"

namespace velmora {

const char* const kAlertPath = "Quicklooks/Orbelin/Message.txt";

namespace {
// Largest answers taken from the public service; a bigger body is refused
// as not the product.
constexpr qint64 kTextLimit = 256 * 1024;
constexpr qint64 kJsonLimit = 1024 * 1024;

std::string_view Body(const HttpReply& r) {
    return std::string_view(r.body.constData(), static_cast<size_t>(r.body.size()));
}

GetOptions Limit(qint64 bytes) {
    GetOptions o;
    o.maxBodyBytes = bytes;
    return o;
}

// No answer at all or an error status: the service cannot be reached. (An
// answer refused for its size still has its status.)
bool Unreachable(const HttpReply& r) {
    return r.status == 0 || r.status >= 400;
}
}  // namespace

SpaceWeatherSource::SpaceWeatherSource(const HostConfig& hosts, DataServerClient& client,
                                       ForecastController& forecast, Clock now, QObject* parent)
    : QObject(parent), hosts_(hosts), client_(client), now_(std::move(now)) {
    forecast.SetDownloader([this](ForecastController::Result done) { return DownloadThreeDay(std::move(done)); });
}

QUrl SpaceWeatherSource::Url(const char* path) const {
    return QUrl(hosts_.swpc + path);
}

bool SpaceWeatherSource::DownloadThreeDay(std::function<void(int, const KpForecast&)> done) {
    if (!Public()) return false;
    client_.Get(Url(swpc::kThreeDayPath), Limit(kTextLimit), [this, done](const HttpReply& r) {
        int code = kForecastInvalid;
        KpForecast f;
        if (Unreachable(r)) {
            code = kForecastNoInternet;
        } else if (!r.ok) {
            code = kForecastInvalid;  // cut short or too large
            emit status("3-day forecast: " + r.error);
        } else {
            swpc::ThreeDayForecast p = swpc::ParseThreeDayForecast(Body(r));
            code = p.code;
            if (p.code == kForecastOk) {
                f = p.forecast;
                threeDay_ = std::move(p);
                haveThreeDay_ = true;
            } else {
                emit status(QString::fromStdString("3-day forecast: " + p.error));
            }
        }
        done(code, f);
    });
    // The measured Kp rides along; its failures stay its own.
    FetchKIndex();
    return true;
}

void SpaceWeatherSource::FetchKIndex() {
    GetOptions o = Limit(kJsonLimit);
    o.key = "k-index";
    client_.Get(Url(swpc::kKpIndexPath), o, [this](const HttpReply& r) {
        if (r.superseded) return;
        if (!r.ok) {
            emit status("K-index: " + (r.error.isEmpty() ? QString("answer %1").arg(r.status) : r.error));
            return;
        }
        swpc::KpIndexForecast k = swpc::ParseKpIndexForecast(Body(r));
        if (!k.ok) {
            emit status(QString::fromStdString("K-index: " + k.error));
            return;
        }
        kIndex_ = std::move(k);
        emit kIndexChanged();
    });
}

std::vector<ObservedKp> SpaceWeatherSource::ObservedFor(const KpForecast& f, TDateTime now) const {
    std::vector<ObservedKp> out;
    if (!Public()) return out;
    for (const swpc::KpRow& r : kIndex_.rows) {
        if (r.kind == swpc::KpKind::Predicted || r.time < f.KpTimes[0] - 1.0 - 1e-6 || r.time > now) continue;
        out.push_back({r.time, r.kp, r.kind == swpc::KpKind::Estimated});
    }
    return out;
}

bool SpaceWeatherSource::KpEstimateAt(TDateTime now, long double& kp) const {
    if (!Public()) return false;
    const swpc::KpRow* r = swpc::KpRowAt(kIndex_, now);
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
            failed.code = Unreachable(r) ? kAlertNoInternet : kAlertFailed;
            done(failed);
            return;
        }
        auto list = std::make_shared<swpc::AlertList>(swpc::ParseAlerts(Body(r)));
        if (!list->ok) {
            emit status(QString::fromStdString("Alerts: " + list->error));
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
            if (t.ok) {
                swpc::ThreeDayForecast p = swpc::ParseThreeDayForecast(Body(t));
                if (p.code == kForecastOk) {
                    threeDay_ = std::move(p);
                    haveThreeDay_ = true;
                }
            }
            done(swpc::ToAlertMessage(*list, haveThreeDay_ ? &threeDay_ : nullptr, now_()));
        });
    });
}

void SpaceWeatherSource::FetchServerAlert(std::function<void(const AlertMessage&)> done) {
    client_.Fetch(kAlertPath, [done](const FetchResult& r) {
        AlertMessage m;
        switch (r.outcome) {
            case FetchResult::Outcome::ProbeRejected: m.code = kAlertNoInternet; break;
            case FetchResult::Outcome::Ok:
                m = ParseAlertMessage(std::string_view(r.body.constData(), r.body.size()));
                break;
            default: m.code = kAlertFailed; break;
        }
        done(m);
    });
}

}  // namespace velmora
