#pragma once
// Tonight at the current station: keeps the hourly chance (computed off the
// main thread whenever the forecast, the station, the oval model or a Kp set
// by hand changes), fetches the public nowcast every 30 minutes and the
// station's cloud forecast within the service's rules, keeps the last good
// values of both, and sends the one notification a night.
//
// The window feeds it (SetInputs from the refresh cycle) and shows what it
// signals; the tick engine calls it on every heavy refresh, after the
// window's own refresh, to fetch what is due.

#include <QImage>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

#include "app/tickengine.h"
#include "net/hostconfig.h"
#include "ovals/geomagnetic.h"
#include "ovals/ovals.h"
#include "sources/metno.h"
#include "sources/nowcast.h"
#include "spaceweather/solarwind.h"
#include "spaceweather/tonight.h"

namespace velmora {

class DataServerClient;
class Notifier;
class ProductFeed;

extern const char* const kNowcastPath;           // "/json/ovation_aurora_latest.json"
// Kept in the data folder (the folder of the state file) between runs.
extern const char* const kNowcastCopyFileName;   // "VLMRNOWC.json": the last good nowcast as fetched
extern const char* const kCloudCopyFileName;     // "VLMRCLDS.txt": the last cloud answer of each station
inline constexpr double kNowcastInterval = 30.0 / 1440;  // days

struct TonightInputs {
    std::string Station;
    double Latitude = 0, Longitude = 0, Altitude = 0;
    KpForecast Forecast;
    std::optional<double> KpOverride;
    OvalModel Model = OvalModel::Starkov;
    GeomagneticFrame Frame;
    // The newest one-minute Kp estimate, fresh or not: while fresh, the
    // current and the next hour use it when it is above the forecast.
    std::optional<KpEstimate> Estimate;

    // Alike in everything the timeline is computed from: of the estimate
    // only its value counts, a newer minute of the same value changes no hour.
    bool SameAs(const TonightInputs& o) const;
};

class TonightController : public QObject, public TickParticipant {
    Q_OBJECT
public:
    using Clock = std::function<TDateTime()>;
    // `stateFile`: the window-state file, where the threshold and the last
    // notification are kept under "tonight.*" keys. The copies of the
    // nowcast and of the clouds lie beside it and are read here.
    TonightController(DataServerClient& client, const HostConfig& hosts, Notifier& notifier, QString stateFile,
                      Clock now, QObject* parent = nullptr);

    // Recomputes (in the background) when anything differs from the last inputs.
    void SetInputs(const TonightInputs& in);
    // Fetches what is due (by the real clock, not the shown instant).
    void OnHeavyRefresh(TDateTime shown) override;
    void FetchNowcast();
    void FetchClouds();

    void SetNotifier(Notifier& n) { notifier_ = &n; }
    // The clock the notification's hours are read on, asked at each
    // decision (the core's); none: UT.
    void SetReadingClock(std::function<ReadingClock()> clock) { readingClock_ = std::move(clock); }

    // Notification threshold in percent; none: off.
    void SetThreshold(std::optional<double> percent);
    std::optional<double> Threshold() const { return threshold_; }

    const std::vector<TonightHour>& Hours() const { return hours_; }
    const TonightWindow& Best() const { return best_; }
    // "Tonight 22–01 UT: 60 % at Tromsø", plus the nowcast's value when there is one.
    QString SummaryLine() const;
    // "Kp now (estimate) 5.33" (with its age past 15 minutes) while this
    // hour is computed with the one-minute estimate; empty otherwise.
    QString EstimateLine() const;
    bool HasNowcast() const { return !LastNowcast().Empty(); }
    const Nowcast& LastNowcast() const;
    // The nowcast as a map for the globe's intensity sphere (360 x 180).
    const QImage& NowcastMap() const;
    // The nowcast as a product feed (request, reader, copy, last good value).
    ProductFeed& NowcastFeed() { return *nowcast_; }
    bool CloudsKnown() const { return !clouds_.Samples.empty(); }
    // The estimate the timeline was last computed with, when fresh then.
    std::optional<double> EstimateUsed() const { return estimateUsed_; }
    // When the last notification of a good night went out in this run.
    std::optional<TDateTime> LastNotificationTime() const { return notifiedAt_; }
    int Computations() const { return computations_; }

signals:
    void timelineChanged();
    void nowcastChanged();
    void message(const QString& text);
    // The user clicked the notification.
    void showForecastRequested();

private:
    void Recompute();
    // The estimate's value while it is fresh and no Kp is set by hand.
    std::optional<double> FreshEstimate() const;
    void ApplyTimeline(int generation, std::vector<TonightHour> hours);
    void DecideNotification();
    void SaveState();
    // Whether the public service is in use (the nowcast's address set for it).
    bool NowcastUsable();
    // The clouds kept for the current station, while any of their hours is ahead.
    void UseKeptClouds();
    void KeepClouds(const std::string& key, const CloudSeries& series);
    ProductFeed& CloudFeed(const std::string& key);
    void CloudsFetched(const std::string& key);
    void CloudsStillLatest(const std::string& key);
    void SaveKeptClouds();
    QString CopyPath(const char* fileName) const;

    DataServerClient& client_;
    const HostConfig& hosts_;
    Notifier* notifier_;
    QString stateFile_;
    Clock now_;
    std::function<ReadingClock()> readingClock_;
    std::optional<TonightInputs> in_;
    std::vector<TonightHour> hours_;
    TonightWindow best_;
    int generation_ = 0;
    int computations_ = 0;

    // Read off the main thread, with its map; the copy beside the state file.
    ProductFeed* nowcast_;

    CloudSeries clouds_;
    std::string cloudsKey_;  // station the clouds belong to
    // A feed a station (its schedule, Last-Modified and Expires), made when
    // the station is first asked for.
    std::map<std::string, ProductFeed*> cloudFeeds_;
    std::map<std::string, KeptClouds> keptClouds_;  // by station key

    std::optional<double> threshold_;
    std::optional<TonightNotified> notified_;
    std::optional<TDateTime> notifiedAt_;
    std::optional<double> estimateUsed_;
};

}  // namespace velmora
