/*
 * Lists the coming passes of the selected satellite over the station and warns before visible
 * ones. A request takes a new serial number and copies its inputs for a worker; the result returns
 * to the main thread, where it is dropped if a newer request exists, and otherwise sorted, stored
 * and written as rows. The tick asks for a new list when a stored pass has ended and sends the
 * warnings. Clicks on a row and on a warning both end in passChosen.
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
#include <algorithm>
#include <cmath>

#include "app/notifier.h"
#include "common/appformat.h"
#include "app/windowstate.h"

namespace velmora {

namespace {

constexpr const char* kLocalTimeKey = "passes.localtime";
constexpr const char* kWarnKey = "passes.warn";

QDateTime ToQt(TDateTime t) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(ToUnixSeconds(t) * 1000.0), QTimeZone::utc());
}

long long WholeSeconds(TDateTime t) { return std::llround(ToUnixSeconds(t)); }

}  // namespace

// Each point covers 22.5 degrees centred on its direction, so half a step is added before rounding
// down. For 350 degrees, 350 / 22.5 + 0.5 is 16.06, giving 16, and the modulo wraps it to 0, "N".
// Negative azimuths are first brought into 0 to 360: -90 becomes 270, "W".
QString CompassPoint(double azimuthDeg) {
    static const char* const kPoints[16] = {"N", "NNE", "NE", "ENE", "E", "ESE", "SE", "SSE",
                                            "S", "SSW", "SW", "WSW", "W", "WNW", "NW", "NNW"};
    double a = std::fmod(azimuthDeg, 360.0);
    if (a < 0) a += 360.0;
    return kPoints[static_cast<int>(std::floor(a / 22.5 + 0.5)) % 16];
}

// Any function missing from the clock falls back to UT. The zone is asked for once, at AOS, and
// stands for all three times in the row.
QString PassRowText(const sat::SatellitePass& p, const PassClock& clock) {
    const auto dayTime = [&clock](TDateTime t) {
        return clock.dayTime ? clock.dayTime(t) : ToQt(t).toString("ddd HH:mm");
    };
    const auto time = [&clock](TDateTime t) { return clock.time ? clock.time(t) : ToQt(t).toString("HH:mm"); };
    const QString zone = clock.zone ? clock.zone(p.AOS) : QString("UT");
    const QString peak = QString::fromStdString(AppFormat::Fixed(p.MaxElevation, 0)) + QChar(0x00B0);
    QString text = dayTime(p.AOS) + " " + CompassPoint(static_cast<double>(p.AzimuthAOS)) + " \u2192 " +
                   time(p.TCA) + " " + peak + " " + CompassPoint(static_cast<double>(p.AzimuthTCA)) + " \u2192 " +
                   time(p.LOS) + " " + CompassPoint(static_cast<double>(p.AzimuthLOS)) + " " + zone;
    if (p.AlwaysUp()) text += " \u00b7 always up";
    if (p.Visible) {
        text += " \u00b7 visible";
    } else {
        switch (p.WhyNotVisible) {
            case sat::SatellitePass::Unseen::TooLow: text += " \u00b7 not visible: too low"; break;
            case sat::SatellitePass::Unseen::Daylight: text += " \u00b7 not visible: daylight"; break;
            case sat::SatellitePass::Unseen::Shadow: text += " \u00b7 not visible: in the Earth's shadow"; break;
            case sat::SatellitePass::Unseen::No: text += " \u00b7 not visible"; break;
        }
    }
    return text;
}

// Callers rely on this order: NextPassText looks only at the first entry to learn whether any pass
// is visible.
std::vector<sat::SatellitePass> VisibleFirst(std::vector<sat::SatellitePass> passes) {
    std::stable_sort(passes.begin(), passes.end(), [](const sat::SatellitePass& a, const sat::SatellitePass& b) {
        if (a.Visible != b.Visible) return a.Visible;
        return a.AOS < b.AOS;
    });
    return passes;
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
    // The rows follow the application's clock (local or UT); the old
    // option of this list stays stored but is no longer offered.
    localTime_ = new QCheckBox("Local time");
    localTime_->setObjectName("PassLocalTime");
    localTime_->hide();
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

    const WindowStateKeys stored(WindowState(stateFile_.toStdString()), "passes.");
    // The stored options are set before the signals are connected, so loading them does not write
    // the file again.
    localTime_->setChecked(stored.GetBool(kLocalTimeKey, false));
    warn_->setChecked(stored.GetBool(kWarnKey, false));

    connect(localTime_, &QCheckBox::toggled, this, [this] {
        SaveOptions();
        Fill();
    });
    connect(warn_, &QCheckBox::toggled, this, &PassController::SaveOptions);
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // A note in the first row ("No visible pass ...") shifts the passes by one.
        const bool note = list_->count() > static_cast<int>(passes_.size());
        const int row = list_->row(item) - (note ? 1 : 0);
        if (row >= 0 && row < static_cast<int>(passes_.size())) emit passChosen(passes_[row].TCA, passes_[row]);
    });
}

void PassController::SaveOptions() {
    WindowStateKeys options(WindowState(stateFile_.toStdString()), "passes.");
    options.SetBool(kLocalTimeKey, localTime_->isChecked());
    options.SetBool(kWarnKey, warn_->isChecked());
    options.Save();
}

void PassController::SetStation(double latitude, double longitude, double altitudeM) {
    // Setting the same station again costs no new search. The first call always computes, because
    // haveStation_ is still false.
    const bool same = haveStation_ && station_.Latitude == latitude && station_.Longitude == longitude &&
                      station_.AltitudeM == altitudeM;
    station_ = {latitude, longitude, altitudeM};
    haveStation_ = true;
    if (!same) Recompute();
}

// Raising the serial first makes results still under way stale, even when this request ends at
// once with an empty list. That case is stored with number 0, which Fill and NextPassText read as
// "no list" and so show no note.
void PassController::Recompute() {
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
    // Counts the searches under way, including outdated ones, so that OnTick does not start
    // another on every tick while one is running.
    ++running_;
    auto* watcher = new QFutureWatcher<std::vector<sat::SatellitePass>>(this);
    // Connected before the future is set, so that a quick search cannot finish unnoticed. The
    // watcher is a child of the controller and goes with it, while the worker holds only its own
    // copies.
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
    // Also keeps OnTick from asking again at once: it looks for passes whose LOS is behind the
    // clock, and none of those enter the list.
    std::erase_if(passes, [now](const sat::SatellitePass& p) { return p.LOS < now; });
    passes_ = VisibleFirst(std::move(passes));
    norad_ = norad;
    ++applied_;
    // The rows are rewritten before listChanged, so listeners find the list and passes_ in
    // agreement.
    Fill();
    emit listChanged();
}

void PassController::Fill() {
    list_->clear();
    for (const sat::SatellitePass& p : passes_) {
        auto* item = new QListWidgetItem(PassRowText(p, clock_), list_);
        if (!p.Visible) item->setForeground(QColor(150, 150, 150));
    }
    const bool anyVisible = std::any_of(passes_.begin(), passes_.end(), [](const auto& p) { return p.Visible; });
    // The note is the one row without a pass behind it. The click handler detects it by the list
    // having more rows than passes_, so any further extra row would break its shift by one.
    if (norad_ != 0 && !anyVisible) {
        auto* none = new QListWidgetItem(passes_.empty() ? "No pass in the next ten days"
                                                         : "No visible pass in the next ten days");
        none->setFlags(Qt::NoItemFlags);
        list_->insertItem(0, none);
    }
}

QString PassController::NextPassText() const {
    if (norad_ == 0) return {};
    // The list stands visible first: its first row is the next visible pass.
    if (!passes_.empty() && passes_.front().Visible) return "Next visible pass: " + PassRowText(passes_.front(), clock_);
    return passes_.empty() ? "No pass in the next ten days" : "No visible pass in the next ten days";
}

// Meant for every tick. The search runs in the background, so the warnings below normally still
// work from the present list.
void PassController::OnTick() {
    const TDateTime now = now_();
    // The list is in visible-first order: any pass over asks for a new one.
    const bool passOver =
        std::any_of(passes_.begin(), passes_.end(), [now](const sat::SatellitePass& p) { return now > p.LOS; });
    if (running_ == 0 && passOver) Recompute();
    if (!warn_->isChecked() || !notifier_) return;
    // The first pass to come is warned of first.
    for (const sat::SatellitePass& p : passes_) {
        if (!p.Visible || p.UpAtStart) continue;
        // TDateTime counts days, so five minutes is 5 / 1440. A pass with AOS 17:02 is announced
        // from 16:57 until just before 17:02; if the warning is switched on at 17:00, the message
        // still goes out.
        if (now < p.AOS - kWarnMinutes / 1440.0 || now >= p.AOS) continue;
        // The insert both tests and records: it fails when this satellite and AOS second were
        // announced before. The set outlives the list, so a recomputed list with the same AOS
        // second does not repeat the message.
        if (!warned_.insert({norad_, WholeSeconds(p.AOS)}).second) continue;
        const auto clock = [this](TDateTime t) {
            return clock_.time ? clock_.time(t) + " " + (clock_.zone ? clock_.zone(t) : QString("UT"))
                               : ToQt(t).toString("hh:mm:ss") + " UT";
        };
        const QString text = QString("%1 rises at %2 in the %3, highest %4%5 at %6")
                                 .arg(name_, clock(p.AOS), CompassPoint(static_cast<double>(p.AzimuthAOS)),
                                      QString::fromStdString(AppFormat::Fixed(p.MaxElevation, 0)), QChar(0x00B0),
                                      clock(p.TCA));
        // The user may click long after this tick. The guarded pointer covers a controller that is
        // gone by then, and the copied pass a list that has been replaced.
        QPointer<PassController> self(this);
        const sat::SatellitePass pass = p;
        notifier_->Notify("Visible satellite pass in 5 minutes", text, [self, pass] {
            if (self) emit self->passChosen(pass.TCA, pass);
        });
    }
}

}  // namespace velmora
