#pragma once
// The next passes of the selected satellite over the current station, in
// the satellites panel: computed on a worker (QtConcurrent) from copies of
// the element set and the station whenever the selection, the station or
// the element sets change, and again when the first listed pass is over;
// the newest result is applied on the main thread. A click on a pass asks
// the window for its culmination (TCA) as the chosen time. With the
// warning on, a visible pass of the selected satellite is announced once,
// five minutes before it rises, through the window's notifier.
//
// The options "local time" and "warn" are kept in the window-state file
// under the keys passes.localtime and passes.warn.

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "common/datetime.h"
#include "satellites/catalogue.h"
#include "satellites/passes.h"

class QCheckBox;
class QListWidget;
class QWidget;

namespace velmora {

class Notifier;

// How a person reads the instants of a pass: "Mon 17:02" on the clock the
// application shows, and the clock's name ("CET", "UT").
struct PassClock {
    std::function<QString(TDateTime)> dayTime;
    std::function<QString(TDateTime)> time;
    std::function<QString(TDateTime)> zone;
};
// The compass point of an azimuth: "N", "NNE", ... (16 points).
QString CompassPoint(double azimuthDeg);
// One row of the list: "Mon 17:02 NW → 17:05 45° N → 17:08 SE CET · visible"
// (or "· not visible: daylight" / "in the Earth's shadow" / "too low").
QString PassRowText(const sat::SatellitePass& p, const PassClock& clock);
// The order of the list: visible passes first, each group in time order.
std::vector<sat::SatellitePass> VisibleFirst(std::vector<sat::SatellitePass> passes);

class PassController : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<TDateTime()>;  // the real time, UT
    static constexpr int kListedPasses = 10;
    static constexpr double kSearchDays = 10;
    static constexpr double kWarnMinutes = 5;

    // `stateFile`: the window-state file holding the two options.
    PassController(const sat::SatelliteCatalogue& catalogue, Clock nowUtc, QString stateFile,
                   QObject* parent = nullptr);

    // The list and its two options, for the satellites panel.
    QWidget* View() const { return view_; }
    QListWidget* List() const { return list_; }
    QCheckBox* LocalTimeBox() const { return localTime_; }
    QCheckBox* WarnBox() const { return warn_; }

    void SetNotifier(Notifier* n) { notifier_ = n; }
    bool HasNotifier() const { return notifier_ != nullptr; }
    // The clock the rows are written in (the application's local or UT);
    // Refill() writes them again after it changes.
    void SetClock(PassClock clock) { clock_ = std::move(clock); }
    void Refill() { Fill(); }
    void SetStation(double latitude, double longitude, double altitudeM);
    // The selection or the element sets changed: start a new computation.
    void Recompute();
    // Every tick: a new list once the first pass is over; the warnings.
    void OnTick();

    const std::vector<sat::SatellitePass>& Passes() const { return passes_; }
    int NoradOfList() const { return norad_; }
    // One line for the satellite's hint: "Next visible pass: <row>", or
    // that none is visible in the next ten days; empty before a list.
    QString NextPassText() const;
    int ResultsApplied() const { return applied_; }
    bool Busy() const { return running_ > 0; }

signals:
    // A pass was clicked (or its warning): show the satellite at its TCA.
    void passChosen(TDateTime tca, const sat::SatellitePass& pass);
    void listChanged();

private:
    void Apply(unsigned serial, int norad, std::vector<sat::SatellitePass> passes);
    void Fill();
    void SaveOptions();
    PassClock clock_;

    const sat::SatelliteCatalogue& c_;
    Clock now_;
    QString stateFile_;
    Notifier* notifier_ = nullptr;
    QWidget* view_;
    QListWidget* list_;
    QCheckBox* localTime_;
    QCheckBox* warn_;
    bool haveStation_ = false;
    sat::PassObserver station_;
    std::vector<sat::SatellitePass> passes_;
    int norad_ = 0;
    QString name_;
    unsigned serial_ = 0;
    int running_ = 0;
    int applied_ = 0;
    std::set<std::pair<int, long long>> warned_;  // (satellite, AOS second) already announced
};

}  // namespace velmora
