#pragma once
// Where the Kp forecast, the measured Kp and the alert texts come from:
// the public forecasting service (NOAA SWPC: one plain GET per product) or
// the data server (index-page probe, then the file). Follows the host
// configuration's "sources" choice at every request, so a change applies
// without a restart. The window only wires it.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "net/hostconfig.h"
#include "sources/swpc.h"
#include "spaceweather/alerts.h"
#include "spaceweather/kpplot.h"

namespace velmora {

class DataServerClient;
class ForecastController;
class ProductFeed;

extern const char* const kAlertPath;  // "Quicklooks/Orbelin/Message.txt"
// The last good K-index product as fetched, in the data folder; its file
// time is the time it was fetched.
extern const char* const kKIndexCopyFileName;  // "VLMRKIDX.json"

class SpaceWeatherSource : public QObject {
    Q_OBJECT
public:
    // When the public 3-day forecast in use was issued (UT; 0: not known,
    // e.g. the data server's file carries no issue time).
    TDateTime ForecastIssued() const { return haveThreeDay_ ? threeDay_.issued : 0; }
    using Clock = std::function<TDateTime()>;
    // Takes over the forecast controller's downloads while the public
    // sources are chosen. Keeps the K-index copy in `folder` (empty: the
    // data folder) and reads it here.
    SpaceWeatherSource(const HostConfig& hosts, DataServerClient& client, ForecastController& forecast, Clock now,
                       QObject* parent = nullptr, QString folder = {});

    bool Public() const { return hosts_.UsesPublicSources(); }

    // The alert state's input by the chosen road; `done` gets a message
    // whose code is not kAlertOk when the fetch or the file failed.
    void FetchAlert(std::function<void(const AlertMessage&)> done);

    // Measured Kp for the forecast plot: observed and estimated rows from
    // the day before day one up to now (public sources only).
    std::vector<ObservedKp> ObservedFor(const KpForecast& f, TDateTime now) const;
    // The estimated (or observed) Kp whose 3 hours cover now, if any.
    bool KpEstimateAt(TDateTime now, long double& kp) const;
    const swpc::KpIndexForecast& KIndex() const;
    // When the K-index in use was fetched (0: none yet), read from the
    // copy's file time after a restart.
    TDateTime KIndexFetched() const;
    // The K-index as a product feed (request, reader, copy, last good value).
    ProductFeed& KIndexFeed() { return *kIndex_; }

signals:
    // New measured Kp arrived.
    void kIndexChanged();
    // A failure that leaves everything as it was (for the status line).
    void status(const QString& text);

private:
    bool DownloadThreeDay(std::function<void(int, const KpForecast&, const std::string&)> done);
    void FetchKIndex();
    void FetchServerAlert(std::function<void(const AlertMessage&)> done);
    QUrl Url(const char* path) const;

    const HostConfig& hosts_;
    DataServerClient& client_;
    Clock now_;
    swpc::ThreeDayForecast threeDay_;  // the last good 3-day forecast (its summary feeds the alerts)
    bool haveThreeDay_ = false;
    ProductFeed* kIndex_;  // the measured and estimated Kp (VLMRKIDX.json)
};

}  // namespace velmora
