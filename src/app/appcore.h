#pragma once
// The application core: the one owner of the facts every view and feature
// shares. Each fact has one way to be changed and one signal that says it
// changed; views and features read it here and listen, they never keep
// their own copy.
//
//   clock      which instant the views show and how it was chosen
//   Kp         the Kp every model uses and where it came from
//   station    the current station, and the observer of the sky pictures
//   selection  the picked star, body or satellite
//   options    the oval model and whether times are shown in local time
//   estimate   the newest one-minute Kp estimate (written by the solar wind)
//
// No widgets live here: a test drives the core without a window.

#include <QObject>
#include <optional>
#include <string>

#include "app/appstate.h"
#include "app/selection.h"
#include "app/tickengine.h"
#include "astro/bodies.h"
#include "common/readingclock.h"
#include "ovals/geomagnetic.h"
#include "ovals/ovals.h"
#include "spaceweather/forecast.h"
#include "spaceweather/solarwind.h"

namespace velmora {

struct Station_rec;

// Where the Kp of the views came from.
enum class KpSource {
    Saved,     // the value kept from the last run
    Forecast,  // the forecast's slot of the shown instant
    Gauge,     // set by hand on a gauge
};

// The current station (set when a station is applied).
struct CurrentStation {
    std::string StationName;
    long double StationLatitude = 0, StationLongitude = 0, StationAltitude = 0;
    long double ViewAltitude = -6.0L;
};

class AppCore : public QObject {
    Q_OBJECT
public:
    // `clock` gives the real time in UT; tests pass their own.
    explicit AppCore(TickEngine::Clock clock, QObject* parent = nullptr);

    // --- clock -------------------------------------------------------------
    TickEngine& Engine() { return engine_; }
    const ClockState& Clock() const { return engine_.State(); }
    TDateTime Now() const { return engine_.Now(); }
    TDateTime ClockTime() const { return engine_.State().ClockTime; }
    TimeMode Mode() const { return engine_.State().TimeMode; }
    // True while the views show a chosen instant instead of the real time.
    bool TimeChosen() const { return engine_.State().TimeChosen; }
    // The one way to choose an instant (slider, sun plot, pass, Kp plot,
    // night strip): the views show `t` from now on and the Kp follows the
    // forecast slot of `t` (`slot` when given, as the Kp plot knows it).
    void ChooseTime(TDateTime t, int slot = kFindSlot);
    // The instant typed into the date and time editors (`chosen`: their
    // box is ticked, so the views show it); the Kp stays.
    void EditTime(TDateTime t, bool chosen);
    // Back to the real time: the Kp follows the forecast again.
    void BackToNow();
    // The editors' box was cleared: real time, the Kp follows the forecast.
    void LeaveChosenTime();
    // A forecast refresh began: the views show the clock again; the Kp
    // stays as it is until the forecast is in.
    void StopChoosingTime();
    static constexpr int kFindSlot = -2;

    // The sky of the shown instant (bodies, sidereal and solar time), as
    // the tick recomputes it.
    const Ephemeris& Bodies() const { return eph_; }
    // The pictures that place labels keep their screen positions in the table.
    Ephemeris& Bodies() { return eph_; }
    const SkyNow& Sky() const { return sky_; }
    void UpdateBodies(TDateTime t);

    // The geomagnetic frame (poles of the chosen epoch) and the ovals of
    // both hemispheres for the shown instant and Kp, as the ovals feature
    // last computed them.
    GeomagneticFrame& Frame() { return frame_; }
    const GeomagneticFrame& Frame() const { return frame_; }
    OvalState& Ovals() { return ovals_; }
    const OvalState& Ovals() const { return ovals_; }

    // --- Kp ----------------------------------------------------------------
    const KpState& Kp() const { return kp_; }
    KpSource Source() const { return source_; }
    // True when the Kp is set by hand or a live or saved forecast covers
    // now; false while only the built-in forecast stands behind it, whose
    // values are never shown as current.
    bool KpKnown() const;
    void SetKp(long double kp, KpSource source);
    // A gauge moved by hand (`globeGauge`: the globe's, which also marks
    // the time as chosen by the gauge).
    void SetKpByHand(double kp, bool globeGauge);
    // The Kp of the forecast slot of `t` (no change without a slot).
    void FollowForecast(TDateTime t);
    // The heavy refresh's look at the forecast for now (KpNow, +3, +6).
    bool FollowForecastNow();
    // A forecast was applied or the hand-set Kp let go: the Kp follows the
    // forecast from now on.
    void ReleaseKp();
    // The forecast part of the Kp state as the forecast's controller or the
    // saved settings leave it: the slots and their statistics, the slot of
    // now (KpNow, +3, +6), validity, time, status and the count of
    // downloads. The Kp comes along only as such a step moved it (a new
    // forecast takes the slot of now); where it came from stays as it is.
    // Says forecastChanged, and kpChanged when the Kp moved.
    void SetForecast(const KpState& next);

    // --- station and observer ----------------------------------------------
    const CurrentStation& Station() const { return station_; }
    const ObserverState& Observer() const { return observer_; }
    void SetStation(const Station_rec& st);
    // The view location (a flight, a followed satellite, a drag of the globe).
    void SetObserver(long double latitude, long double longitude);
    void SetViewAltitude(long double altitude) { station_.ViewAltitude = altitude; }

    // --- selection ---------------------------------------------------------
    Selection& Picked() { return selection_; }
    const Selection& Picked() const { return selection_; }

    // --- options -----------------------------------------------------------
    OvalModel Model() const { return model_; }
    void SetOvalModel(OvalModel m);
    // Times a person reads are in the computer's local time unless UT is
    // chosen (LocalTime() false).
    bool LocalTime() const { return localTime_; }
    void SetLocalTime(bool on);
    // An instant as a person reads it: "17:00" on the chosen clock.
    QString ClockText(TDateTime t) const;
    // The clock's name for that instant: "CET", "CEST" ..., or "UT" (also
    // when the computer's zone is UT itself).
    QString ZoneText(TDateTime t) const;
    // "17:00 CET" / "17:00 UT".
    QString ClockWithZone(TDateTime t) const { return ClockText(t) + " " + ZoneText(t); }
    // "Wed 21:00" on the chosen clock, without the zone.
    QString DayClockText(TDateTime t) const;
    // Seconds the chosen clock is ahead of UT at that instant (0 for UT).
    int ClockOffsetSeconds(TDateTime t) const;
    // The same clock for model and picture inputs: a copy that keeps
    // reading the clock chosen now (UT when local time is off), to be
    // fetched again after localTimeChanged.
    ReadingClock ReaderClock() const;

    // --- the one-minute Kp estimate -----------------------------------------
    // The newest row of the service's one-minute Kp product, as the solar
    // wind feature last read it; none before the first. Whether it is fresh
    // enough to count is for the reader to decide (KpEstimateFresh).
    const std::optional<KpEstimate>& KpEstimateNow() const { return kpEstimate_; }
    void SetKpEstimate(std::optional<KpEstimate> e);

    // Handlers anywhere ask for a heavy refresh on the next tick this way.
    void RequestHeavyRefresh() { engine_.RequestHeavyRefresh(); }

signals:
    // The shown instant or the way it is chosen changed (not on every tick).
    void timeChanged();
    void kpChanged();
    // The forecast part of the Kp state changed (SetForecast).
    void forecastChanged();
    void stationChanged();
    void observerChanged();
    void ovalModelChanged();
    void localTimeChanged(bool on);
    void kpEstimateChanged();

private:
    TickEngine engine_;
    Ephemeris eph_;
    SkyNow sky_;
    GeomagneticFrame frame_;
    OvalState ovals_;
    KpState kp_;
    KpSource source_ = KpSource::Saved;
    CurrentStation station_;
    ObserverState observer_;
    Selection selection_;
    OvalModel model_ = OvalModel::Starkov;
    bool localTime_ = true;
    std::optional<KpEstimate> kpEstimate_;
};

}  // namespace velmora
