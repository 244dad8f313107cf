/*
 * Computes the hours ahead for one station from the Kp forecast, the clouds and the oval model,
 * and derives from them the best window, the summary text and the notification. New inputs, a
 * cloud answer or a heavy refresh lead to Recompute, which hands copies of the inputs to the
 * thread pool; ApplyTimeline takes the result back on the controller's thread and accepts only the
 * newest run. The nowcast runs beside this and feeds the map and a line of the summary, not the
 * hours. Clouds have one feed for each station key, and their answers are kept on disk next to the
 * state file, so that a restart can begin with them.
 */
#include "app/tonightcontroller.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QtConcurrent>
#include <algorithm>
#include <cmath>

#include "app/notifier.h"
#include "app/productfeed.h"
#include "app/qtdatetime.h"
#include "app/statuslog.h"
#include "app/windowstate.h"
#include "astro/bodies.h"
#include "astro/timescales.h"
#include "common/fileio.h"
#include "common/keyvaluefile.h"
#include "net/dataserverclient.h"
#include "ovals/paxtonpicture.h"
#include "sky/ovalicon.h"

namespace velmora {

const char* const kNowcastPath = "/json/ovation_aurora_latest.json";
const char* const kNowcastCopyFileName = "VLMRNOWC.json";
const char* const kCloudCopyFileName = "VLMRCLDS.txt";

namespace {

constexpr qint64 kNowcastMaxBytes = 4 * 1024 * 1024;
// Stations whose last cloud answer is kept on disk.
constexpr std::size_t kKeptCloudStations = 16;

// Runs `job` on the thread pool and `done` with its result on the thread of
// `context`; dropped when `context` goes first.
template <class T>
void RunInBackground(QObject* context, std::function<T()> job, std::function<void(T)> done) {
    // The watcher is a child of `context`, which also receives the signal, so `done` may use the
    // context. The job itself is not stopped when the context goes, so it must own everything it
    // reads.
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        done(watcher->result());
        // Deleted later, not here, because this code runs inside the watcher's own signal.
        watcher->deleteLater();
    });
    // Set after the connection, so that a job that ends at once is still heard.
    watcher->setFuture(QtConcurrent::run(std::move(job)));
}

// The nowcast feed's value: the grid and its map for the globe.
struct NowcastValue {
    // Grid and map travel as one value, so the number at a place and the picture belong to the
    // same nowcast.
    Nowcast nowcast;
    QImage map;
};

// An empty result with `error` filled means the body did not read. The function works from its
// arguments alone and touches nothing of the controller.
std::any ReadNowcast(const QByteArray& body, std::string* error) {
    NowcastParse parse = ParseNowcast(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!parse.ok) {
        *error = parse.error;
        return {};
    }
    // Colours by magnetic local time at the nowcast's own instant.
    const TDateTime t = parse.nowcast.ForecastTime;
    Ephemeris eph;
    UpdateBodies(eph, t);
    const PaxtonInputs in{3, static_cast<double>(GreenwichSiderealTimeDeg(JulianDate(t))),
                          static_cast<double>(eph.Bodies[kSun].RA), static_cast<double>(eph.Bodies[kSun].DEC)};
    NowcastValue v;
    // Drawn before the move below, which takes the grid out of `parse`.
    v.map = RenderNowcastImage(parse.nowcast.Values.data(), in);
    v.nowcast = std::move(parse.nowcast);
    return v;
}

// The result must hold exactly a CloudSeries, the type CloudsFetched asks the feed for.
std::any ReadClouds(const QByteArray& body, std::string* error) {
    CloudParse c = ParseLocationForecast(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    if (!c.ok) {
        *error = c.error;
        return {};
    }
    return std::move(c.series);
}

}  // namespace

// Equal here means that the hours need no new computation. Of the estimate only its presence and
// Kp count, not its time, and the frame is compared by its epoch alone.
bool TonightInputs::SameAs(const TonightInputs& o) const {
    return Station == o.Station && Latitude == o.Latitude && Longitude == o.Longitude && Altitude == o.Altitude &&
           Forecast.KpTimes == o.Forecast.KpTimes && Forecast.KpValues == o.Forecast.KpValues &&
           KpOverride == o.KpOverride && Model == o.Model && Frame.MagEpoch == o.Frame.MagEpoch &&
           Estimate.has_value() == o.Estimate.has_value() && (!Estimate || Estimate->Kp == o.Estimate->Kp);
}

TonightController::TonightController(DataServerClient& client, const HostConfig& hosts, Notifier& notifier,
                                     QString stateFile, Clock now, QObject* parent)
    : QObject(parent), client_(client), hosts_(hosts), notifier_(&notifier), stateFile_(std::move(stateFile)),
      now_(std::move(now)) {
    const WindowStateKeys state(WindowState(stateFile_.toStdString()), "tonight.");
    if (const std::string t = state.Get("tonight.threshold"); !t.empty()) {
        char* end = nullptr;
        // Text that is no number, or a value outside 0 to 100, leaves the threshold as it was:
        // "25" is taken, while "0", "150" and "abc" are not.
        const double v = std::strtod(t.c_str(), &end);
        if (end != t.c_str() && v > 0 && v <= 100) threshold_ = v;
    }
    // Station and night are only useful as a pair, so one without the other is ignored.
    if (state.Has("tonight.notified.station") && state.Has("tonight.notified.night"))
        notified_ = TonightNotified{state.Get("tonight.notified.station"),
                                    std::strtol(state.Get("tonight.notified.night").c_str(), nullptr, 10)};
    std::string text;
    // Read before any cloud feed exists, since CloudFeed hands the kept answer to a feed only when
    // it creates it. The limit is 1 MiB.
    if (ReadSmallFile(CopyPath(kCloudCopyFileName).toStdString(), text, 1 << 20)) {
        for (KeptClouds& k : ParseKeptClouds(text)) keptClouds_[k.Station] = std::move(k);
    }
    FeedSpec product;
    product.name = "Nowcast";
    product.url = hosts_.swpc + kNowcastPath;
    // The interval is in days: half an hour, 1/48, becomes 1800 seconds. Rounding keeps a product
    // a hair too small from being cut to 1799.
    product.intervalSeconds = static_cast<int>(std::lround(kNowcastInterval * 86400));
    product.maxBytes = kNowcastMaxBytes;
    product.copyFile = CopyPath(kNowcastCopyFileName);
    nowcast_ = new ProductFeed(std::move(product), client_, now_, &ReadNowcast, this);
    // Plain words on screen, the technical text in the log; an answer that
    // does not read says why in the reader's words.
    nowcast_->SetFailureWords([this](const HttpReply& r, const std::string& readError) {
        const QString why = r.ok ? QString::fromStdString(readError) : "Nowcast not fetched: NOAA " + PlainFetchError(r);
        return why + (HasNowcast() ? ", keeping the previous one" : "");
    });
    // The signals are connected before the copy is loaded, so nothing the load reports is missed.
    connect(nowcast_, &ProductFeed::failed, this, &TonightController::message);
    connect(nowcast_, &ProductFeed::copyNotSaved, this,
            [this](const QString& error) { emit message("Nowcast copy not saved: " + error); });
    connect(nowcast_, &ProductFeed::changed, this, &TonightController::nowcastChanged);
    // The copy read at start never replaces a nowcast fetched meanwhile.
    nowcast_->LoadCopyInBackground();
}

// Before the first nowcast the caller gets an empty one. Otherwise the reference leads into the
// feed's value, so use it at once and do not hold it across a change of the nowcast.
const Nowcast& TonightController::LastNowcast() const {
    static const Nowcast none;
    const auto* v = nowcast_->Value<NowcastValue>();
    return v ? v->nowcast : none;
}

const QImage& TonightController::NowcastMap() const {
    static const QImage none;
    const auto* v = nowcast_->Value<NowcastValue>();
    return v ? v->map : none;
}

QString TonightController::CopyPath(const char* fileName) const {
    return QFileInfo(stateFile_).absolutePath() + "/" + fileName;
}

void TonightController::SetInputs(const TonightInputs& in) {
    // Compared by cloud key, not by coordinates: a move that leaves the key the same needs no
    // other clouds, though the hours are still computed anew below.
    const bool stationMoved =
        !in_ || CloudStationKey(in.Latitude, in.Longitude) != CloudStationKey(in_->Latitude, in_->Longitude);
    if (in_ && in_->SameAs(in)) {
        // A newer minute of the same estimate: the hours stay, its age moves;
        // one that has become fresh again (or stale) changes them.
        in_->Estimate = in.Estimate;
        if (FreshEstimate() != estimateUsed_) Recompute();
        return;
    }
    // Stored first, because UseKeptClouds, FetchClouds and Recompute all read the station from
    // `in_`.
    in_ = in;
    if (stationMoved && cloudsKey_ != CloudStationKey(in.Latitude, in.Longitude)) {
        // Emptied first, because UseKeptClouds changes nothing when it has no series for the new
        // station, and the old station's clouds would stay. Kept clouds bridge the time until the
        // answer comes, when CloudsFetched computes again.
        clouds_ = {};
        cloudsKey_.clear();
        UseKeptClouds();
        FetchClouds();
    }
    Recompute();
}

void TonightController::Recompute() {
    if (!in_) return;
    // ApplyTimeline accepts only the latest number. If runs 4 and 5 overlap and 5 ends first, the
    // late result of 4 is dropped.
    const int generation = ++generation_;
    TonightInput job;
    job.Latitude = in_->Latitude;
    job.Longitude = in_->Longitude;
    job.Start = WholeHour(now_());
    job.Forecast = in_->Forecast;
    job.KpOverride = in_->KpOverride;
    // Remembered so that SetInputs and OnHeavyRefresh can tell when the estimate has turned fresh
    // or stale since this run. Two empty values compare equal and start nothing.
    estimateUsed_ = FreshEstimate();
    job.KpEstimate = estimateUsed_;
    // The job gets its own copy, since `clouds_` may be replaced while it runs. Without samples
    // CloudCover stays unset, which keeps unknown clouds apart from a clear sky.
    const CloudSeries clouds = clouds_;
    if (!clouds.Samples.empty()) job.CloudCover = [clouds](TDateTime t) { return CloudCoverAt(clouds, t); };
    // Copied out of `in_` for the same reason: the function below is called on a pool thread and
    // must not reach into the controller.
    const OvalModel model = in_->Model;
    const GeomagneticFrame frame = in_->Frame;
    const double lat = in_->Latitude, lon = in_->Longitude;
    job.OvalChance = [model, frame, lat, lon](const OvalChanceQuery& q) {
        return IconOvalChance(model, frame, lat, lon, q.Kp, q.Time, q.SunRA, q.SunElevation);
    };
    RunInBackground<std::vector<TonightHour>>(
        this, [job] { return TonightTimeline(job); },
        [this, generation](std::vector<TonightHour> hours) { ApplyTimeline(generation, std::move(hours)); });
}

std::optional<double> TonightController::FreshEstimate() const {
    // A Kp set by hand shuts the estimate out. The answer also depends on the clock, so it can
    // change while the inputs stay the same.
    if (!in_ || !in_->Estimate || in_->KpOverride || !KpEstimateFresh(*in_->Estimate, now_())) return std::nullopt;
    return in_->Estimate->Kp;
}

void TonightController::ApplyTimeline(int generation, std::vector<TonightHour> hours) {
    if (generation != generation_) return;  // a newer computation is under way
    hours_ = std::move(hours);
    best_ = BestWindow(hours_, kTonightWindowChance, now_());
    ++computations_;
    // The night's notification first: the substorm watch, which listens to
    // the timeline, then knows a storm was announced in this hour.
    DecideNotification();
    emit timelineChanged();
}

// Runs after each accepted timeline and each change of the threshold. What was last announced goes
// in as Last and comes back as Remember, so that repeated calls can tell a night already
// announced.
void TonightController::DecideNotification() {
    if (!in_) return;
    TonightNotifyInput n;
    n.Threshold = threshold_;
    n.Station = in_->Station;
    n.Longitude = in_->Longitude;
    n.Now = now_();
    // Only lent for the call below, so the hours are not copied.
    n.Hours = &hours_;
    n.Last = notified_;
    if (readingClock_) n.Clock = readingClock_();
    const TonightNotifyDecision d = DecideTonightNotification(n);
    if (!d.Notify) return;
    // Remembered and saved before the notice is shown, so the night counts as announced even if
    // the program ends while the notice is still up.
    notified_ = d.Remember;
    notifiedAt_ = n.Now;
    SaveState();
    notifier_->Notify(QString::fromStdString(d.Title), QString::fromStdString(d.Text),
                     [this] { emit showForecastRequested(); });
}

// An empty value removes the threshold. The hours do not depend on it, so the decision is made at
// once on those in hand, without a new computation.
void TonightController::SetThreshold(std::optional<double> percent) {
    threshold_ = percent;
    SaveState();
    DecideNotification();
}

void TonightController::SaveState() {
    WindowStateKeys kv(WindowState(stateFile_.toStdString()), "tonight.");
    // Written as a whole percent: 12.6 is stored as 13, and 13 is what the next start reads.
    if (threshold_) kv.Set("tonight.threshold", std::to_string(std::lround(*threshold_)));
    else kv.Remove("tonight.threshold");
    if (notified_) {
        kv.Set("tonight.notified.station", notified_->Station);
        kv.Set("tonight.notified.night", std::to_string(notified_->Night));
    }
    std::string error;
    if (!kv.Save(&error))
        emit message("Cannot save the tonight options: " + QString::fromStdString(error));
}

// The shown instant is ignored because the user may have chosen it; fetches and the strip follow
// the controller's own clock.
void TonightController::OnHeavyRefresh(TDateTime /*shown*/) {
    const TDateTime now = now_();
    if (NowcastUsable()) nowcast_->Poll();  // every 30 minutes
    FetchClouds();  // when due
    // Clouds whose times are all past are dropped; the hours then say "clouds unknown".
    const CloudSeries ahead = CloudsStillAhead(clouds_, now);
    // True only when there were samples and none are left. A series that was already empty has
    // equal sizes, 0 and 0, and does not start a computation at every heavy refresh.
    bool again = ahead.Samples.size() != clouds_.Samples.size() && ahead.Samples.empty();
    clouds_ = ahead;
    // The strip starts at the current hour.
    if (!hours_.empty() && WholeHour(now) != hours_.front().Time) again = true;
    // The one-minute estimate counts while it is fresh.
    if (FreshEstimate() != estimateUsed_) again = true;
    // However many of the reasons hold, one computation is enough.
    if (again) Recompute();
}

// Besides answering, this gives the feed its address, so it goes before each Poll or FetchNow.
bool TonightController::NowcastUsable() {
    if (!hosts_.UsesPublicSources()) return false;
    nowcast_->SetUrl(hosts_.swpc + kNowcastPath);  // the service's address as configured now
    return true;
}

void TonightController::FetchNowcast() {
    if (NowcastUsable()) nowcast_->FetchNow();  // not while one runs
}

// Changes `clouds_` and `cloudsKey_` together or not at all; without a kept series that still has
// hours ahead, both stay as they were.
void TonightController::UseKeptClouds() {
    if (!in_) return;
    const std::string key = CloudStationKey(in_->Latitude, in_->Longitude);
    const auto it = keptClouds_.find(key);
    if (it == keptClouds_.end()) return;
    CloudSeries ahead = CloudsStillAhead(it->second.Series, now_());
    if (ahead.Samples.empty()) return;
    clouds_ = std::move(ahead);
    cloudsKey_ = key;
}

// CloudsStillLatest passes the entry's own series, so there the series is assigned to itself and
// only the expiry and the modification date are renewed.
void TonightController::KeepClouds(const std::string& key, const CloudSeries& series) {
    KeptClouds& k = keptClouds_[key];
    k.Station = key;
    k.Series = series;
    const ProductFeed& feed = CloudFeed(key);
    k.Expires = feed.ExpiresAt();
    // An answer without a valid date is kept with an empty text instead.
    k.LastModified = feed.LastModified().isValid() ? FormatHttpDate(feed.LastModified()).toStdString() : std::string();
    SaveKeptClouds();
}

void TonightController::SaveKeptClouds() {
    // Only answers with hours still ahead, the newest few stations.
    const TDateTime now = now_();
    // The choice limits what goes to the file; `keptClouds_` itself keeps its entries.
    std::vector<KeptClouds> keep;
    for (const auto& [key, k] : keptClouds_)
        if (!CloudsStillAhead(k.Series, now).Samples.empty()) keep.push_back(k);
    // Newest first, so that the cut below drops the oldest: of 20 stations, 16 are written.
    std::sort(keep.begin(), keep.end(),
              [](const KeptClouds& a, const KeptClouds& b) { return a.Series.Updated > b.Series.Updated; });
    if (keep.size() > kKeptCloudStations) keep.resize(kKeptCloudStations);
    std::string error;
    if (!WriteFileAtomically(CopyPath(kCloudCopyFileName).toStdString(), FormatKeptClouds(keep), &error))
        emit message("Cloud copy not saved: " + QString::fromStdString(error));
}

ProductFeed& TonightController::CloudFeed(const std::string& key) {
    // A reference to the map's slot: a new key starts with null, and the assignment below stores
    // the feed in the map. Feeds are children of the controller and stay for later visits to the
    // station.
    ProductFeed*& feed = cloudFeeds_[key];
    if (feed) return *feed;
    FeedSpec product;
    product.name = "Clouds";
    product.due = &CloudFetchDue;  // once an hour at most, and not before the last answer's Expires
    product.maxBytes = -1;           // the client's limit
    product.conditional = true;
    feed = new ProductFeed(std::move(product), client_, now_, &ReadClouds, this);
    // The copy kept from an earlier answer is the value asked about with If-Modified-Since.
    if (const auto it = keptClouds_.find(key); it != keptClouds_.end())
        feed->Restore(it->second.Series, ParseHttpDate(QByteArray::fromStdString(it->second.LastModified)),
                      it->second.Expires);
    feed->SetFailureWords([](const HttpReply& r, const std::string& readError) {
        return r.ok ? QString::fromStdString(readError) : "Clouds not fetched: MET Norway " + PlainFetchError(r);
    });
    connect(feed, &ProductFeed::failed, this, &TonightController::message);
    // The key is captured by value, because the answer may come after the station has changed.
    // Connecting after Restore keeps the restored copy from being handled as a fetched answer.
    connect(feed, &ProductFeed::changed, this, [this, key] { CloudsFetched(key); });
    connect(feed, &ProductFeed::unchanged, this, [this, key] { CloudsStillLatest(key); });
    return *feed;
}

void TonightController::CloudsFetched(const std::string& key) {
    // Called on the feed's changed signal, and relies on the feed holding a value at that moment.
    const CloudSeries& series = *CloudFeed(key).Value<CloudSeries>();
    // Kept before the station is checked, so an answer for a station just left is there when the
    // user returns to it.
    KeepClouds(key, series);
    if (!in_ || CloudStationKey(in_->Latitude, in_->Longitude) != key) return;  // the station changed meanwhile
    clouds_ = series;
    cloudsKey_ = key;
    Recompute();
}

void TonightController::CloudsStillLatest(const std::string& key) {
    const auto it = keptClouds_.find(key);
    if (it == keptClouds_.end()) return;
    KeepClouds(key, it->second.Series);  // with the new Expires
    // Clouds already in use are the same answer, so the hours are computed again only when there
    // were none.
    if (in_ && CloudStationKey(in_->Latitude, in_->Longitude) == key && clouds_.Samples.empty()) {
        UseKeptClouds();
        if (!clouds_.Samples.empty()) Recompute();
    }
}

void TonightController::FetchClouds() {
    if (!hosts_.UsesPublicSources() || !in_) return;
    // One station's request at a time.
    for (const auto& [station, feed] : cloudFeeds_)
        if (feed->Running()) return;
    // Reached only when no feed is running. After a quick move, the new station's request
    // therefore waits until a later heavy refresh finds the earlier one finished.
    ProductFeed& feed = CloudFeed(CloudStationKey(in_->Latitude, in_->Longitude));
    // Set each time, since the path also contains the altitude, which is not part of the key and
    // can change under the same feed.
    feed.SetUrl(hosts_.metno + QString::fromStdString(LocationForecastPath(in_->Latitude, in_->Longitude, in_->Altitude)));
    feed.Poll();
}

QString TonightController::EstimateLine() const {
    // The hour of now computed with the one-minute estimate says so, and how old it is.
    if (!in_ || !in_->Estimate || !estimateUsed_) return {};
    const TDateTime now = now_();
    // The hour includes its start but not its end: at 21:59 the 21:00 entry is current, at 22:00
    // the next one.
    const auto current = std::find_if(hours_.begin(), hours_.end(), [now](const TonightHour& h) {
        return h.Time <= now && now < h.Time + 1.0 / 24;
    });
    // An estimate in use need not have entered the current hour, so the hour's own mark decides.
    if (current == hours_.end() || !current->KpEstimated) return {};
    return QString::fromStdString(KpEstimateText(*in_->Estimate, now));
}

QString TonightController::SummaryLine() const {
    if (!in_) return {};
    QString line;
    if (!hours_.empty()) {
        const TDateTime now = now_();
        line = QString::fromStdString(TonightSummary(best_, in_->Station, in_->Longitude, now, kTonightHours,
                                                     HasForecastAhead(hours_, now)));
        const QString estimate = EstimateLine();
        if (!estimate.isEmpty()) line += QString::fromUtf8(" \u00b7 ") + estimate;
    }
    // Independent of the hours: with none computed yet the nowcast stands alone, and the line
    // break before it is left out.
    if (HasNowcast()) {
        const Nowcast& nowcast = LastNowcast();
        const double v = NowcastValueAt(nowcast, in_->Latitude, in_->Longitude);
        // The time shown is that of the observation, whereas the map is coloured for the nowcast's
        // ForecastTime.
        const DateTimeParts p = DecodeDateTime(nowcast.ObservationTime);
        // A nowcast kept through failed fetches says how old it has become.
        const std::string age = AgeWords(now_(), nowcast.ObservationTime);
        // The value is rounded to a whole percent and the time padded to two digits: 23.4 at 4:05
        // reads "23 % (04:05 UT".
        line += QString("%1Nowcast at %2: %3 % (%4:%5 UT%6)")
                    .arg(line.isEmpty() ? "" : "\n", QString::fromStdString(in_->Station))
                    .arg(std::lround(v))
                    .arg(p.hour, 2, 10, QChar('0'))
                    .arg(p.minute, 2, 10, QChar('0'))
                    .arg(age.empty() ? QString() : QString::fromStdString(", " + age + " old"));
    }
    return line;
}

}  // namespace velmora
