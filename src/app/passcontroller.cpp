/*
 * Lists the coming passes of the selected satellite and announces the visible ones. Recompute
 * copies its input and starts a background search; Apply takes the answer if its serial is still
 * the newest, stores it in passes_ and has Fill rebuild the rows. OnTick drives the rest: it
 * starts a new search when the first stored pass has ended, and it raises the warnings. Rows and
 * passes_ share one index, so the two have to change together.
 */
#include "app/passcontroller.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPointer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>

#include "app/notifier.h"
#include "common/appformat.h"
#include "common/keyvaluefile.h"

namespace velmora {

namespace {

constexpr const char* kLocalTimeKey = "passes.localtime";
constexpr const char* kWarnKey = "passes.warn";

// Rounds to the nearest millisecond, because a time kept as a fraction rarely hits a whole one:
// 12.9996 s becomes 13000 ms, where cutting off would show 12 s.
QDateTime ToQt(TDateTime t) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(ToUnixSeconds(t) * 1000.0), QTimeZone::utc());
}

// Gives the key used in warned_. A new search may return the same rise with a slightly different
// fraction, and rounding lets 100.2 s and 99.9 s both count as 100.
long long WholeSeconds(TDateTime t) { return std::llround(ToUnixSeconds(t)); }

}  // namespace

QString PassRowText(const sat::SatellitePass& p, const QTimeZone* zone) {
    const QDateTime aos = ToQt(p.AOS), los = ToQt(p.LOS);
    QString text = aos.toString("dd.MM hh:mm:ss") + "-" + los.toString("hh:mm:ss") + " UT";
    text += "  max " + QString::fromStdString(AppFormat::Fixed(p.MaxElevation, 1)) + QChar(0x00B0);
    if (p.AlwaysUp()) text += "  always up";
    if (p.Visible) text += "  visible";
    if (zone) {
        text += "  (local " + aos.toTimeZone(*zone).toString("hh:mm") + "-" +
                los.toTimeZone(*zone).toString("hh:mm") + ")";
    }
    return text;
}

PassController::PassController(const sat::SatelliteCatalogue& catalogue, Clock nowUtc, QString stateFile,
                               QObject* parent)
    : QObject(parent), c_(catalogue), now_(std::move(nowUtc)), stateFile_(std::move(stateFile)) {
    view_ = new QWidget;
    view_->setObjectName("PassPanel");
    list_ = new QListWidget;
    list_->setObjectName("PassList");
    list_->setToolTip("Next passes over the station; click one to show the satellite at its highest point");
    list_->setMinimumHeight(list_->fontMetrics().height() * 6);
    localTime_ = new QCheckBox("Local time");
    localTime_->setObjectName("PassLocalTime");
    warn_ = new QCheckBox("Warn 5 min before visible passes");
    warn_->setObjectName("PassWarning");
    auto* box = new QVBoxLayout(view_);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(list_);
    auto* options = new QHBoxLayout;
    options->addWidget(localTime_);
    options->addWidget(warn_);
    options->addStretch(1);
    box->addLayout(options);

    const KeyValues kv = ReadKeyValueFile(stateFile_.toStdString());
    auto flag = [&kv](const char* key) {
        auto it = kv.find(key);
        return it != kv.end() && it->second == "1";
    };
    // Set before the signals are connected, so restoring the options neither rewrites the file nor
    // refills the list.
    localTime_->setChecked(flag(kLocalTimeKey));
    warn_->setChecked(flag(kWarnKey));

    connect(localTime_, &QCheckBox::toggled, this, [this] {
        SaveOptions();
        Fill();
    });
    connect(warn_, &QCheckBox::toggled, this, &PassController::SaveOptions);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        const int row = list_->row(item);
        if (row >= 0 && row < static_cast<int>(passes_.size())) emit passChosen(passes_[row].TCA, passes_[row]);
    });
}

void PassController::SaveOptions() {
    // The file is read again first, so that keys belonging to others are written back along with
    // these two.
    KeyValues kv = ReadKeyValueFile(stateFile_.toStdString());
    kv[kLocalTimeKey] = localTime_->isChecked() ? "1" : "0";
    kv[kWarnKey] = warn_->isChecked() ? "1" : "0";
    WriteKeyValueFile(stateFile_.toStdString(), kv);
}

void PassController::SetStation(double latitude, double longitude, double altitudeM) {
    // An unchanged station starts no search; haveStation_ makes the first call count even when its
    // values equal the stored defaults.
    const bool same = haveStation_ && station_.Latitude == latitude && station_.Longitude == longitude &&
                      station_.AltitudeM == altitudeM;
    station_ = {latitude, longitude, altitudeM};
    haveStation_ = true;
    if (!same) Recompute();
}

void PassController::Recompute() {
    // Raised before the early exit as well, so a search still running for an earlier selection
    // can't fill the list later.
    const unsigned serial = ++serial_;
    const sat::Satellites_rec* s =
        c_.SatellitesLoaded ? sat::FindSatellite(c_.SatelliteList, c_.SelectedSatellite) : nullptr;
    if (!s || !haveStation_) {
        Apply(serial, 0, {});
        return;
    }
    name_ = QString::fromStdString(s->Name).trimmed();
    // The worker gets copies only.
    const sat::ElSetRec rec = s->SatRec;
    const sat::PassObserver obs = station_;
    const TDateTime from = now_();
    const int norad = s->NORADID;
    // Counts overtaken searches too; the finished handler takes its own one off before Apply drops
    // a stale result.
    ++running_;
    auto* watcher = new QFutureWatcher<std::vector<sat::SatellitePass>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, serial, norad] {
        --running_;
        Apply(serial, norad, watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([rec, obs, from] {
        sat::PassOptions o;
        o.MaxPasses = kListedPasses;
        return sat::FindPasses(rec, obs, from, kSearchDays, o);
    }));
}

void PassController::Apply(unsigned serial, int norad, std::vector<sat::SatellitePass> passes) {
    if (serial != serial_) return;  // a newer request is under way
    // Passes already over when the result arrives are left out.
    const TDateTime now = now_();
    std::erase_if(passes, [now](const sat::SatellitePass& p) { return p.LOS < now; });
    passes_ = std::move(passes);
    norad_ = norad;
    ++applied_;
    Fill();
    emit listChanged();
}

void PassController::Fill() {
    const QTimeZone local = QTimeZone::systemTimeZone();
    list_->clear();
    for (const sat::SatellitePass& p : passes_)
        list_->addItem(PassRowText(p, localTime_->isChecked() ? &local : nullptr));
    // A norad_ of 0 means that nothing was searched, and the list then stays blank instead of
    // claiming there is no pass.
    if (passes_.empty() && norad_ != 0) {
        auto* none = new QListWidgetItem("No pass in the next ten days");
        none->setFlags(Qt::NoItemFlags);
        list_->addItem(none);
    }
}

void PassController::OnTick() {
    const TDateTime now = now_();
    // Waiting for running_ to reach 0 keeps the ticks from starting one search after another while
    // the old list is still in place.
    if (running_ == 0 && !passes_.empty() && now > passes_.front().LOS) Recompute();
    if (!warn_->isChecked() || !notifier_) return;
    for (const sat::SatellitePass& p : passes_) {
        if (!p.Visible || p.UpAtStart) continue;
        // Times count in days, so 5 / 1440 is five minutes: for a rise at 12:00:00 the window runs
        // from 11:55:00 up to, but not including, 12:00:00.
        if (now < p.AOS - kWarnMinutes / 1440.0 || now >= p.AOS) continue;
        // insert reports whether the pair is new. The set is kept across searches, so a recomputed
        // list doesn't repeat a warning.
        if (!warned_.insert({norad_, WholeSeconds(p.AOS)}).second) continue;
        const QString text = QString("%1 rises at %2 UT in azimuth %3%4, highest %5%4 at %6 UT")
                                 .arg(name_, ToQt(p.AOS).toString("hh:mm:ss"),
                                      QString::fromStdString(AppFormat::Fixed(p.AzimuthAOS, 0)), QChar(0x00B0),
                                      QString::fromStdString(AppFormat::Fixed(p.MaxElevation, 0)),
                                      ToQt(p.TCA).toString("hh:mm:ss"));
        // The notification can be clicked after the list was replaced or the controller destroyed,
        // hence the guarded pointer and the copied pass.
        QPointer<PassController> self(this);
        const sat::SatellitePass pass = p;
        notifier_->Notify("Visible satellite pass in 5 minutes", text, [self, pass] {
            if (self) emit self->passChosen(pass.TCA, pass);
        });
    }
}

}  // namespace velmora
