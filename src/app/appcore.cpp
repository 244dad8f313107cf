/*
 * Keeps the shared state and announces its changes. The setters write their fields first and emit
 * afterwards, so a directly connected listener already reads the new values. Choosing or editing a
 * time, going back to now and switching the oval model also request a heavy refresh, which leaves
 * the expensive work to the tick engine. Instants are held in UT and shifted to local time only
 * when they are turned into text.
 */
#include "app/appcore.h"

#include <QLocale>
#include <cstdlib>

#include "app/qtdatetime.h"
#include "astro/timescales.h"
#include "common/kprange.h"
#include "sites/stations.h"

namespace velmora {

AppCore::AppCore(TickEngine::Clock clock, QObject* parent)
    : QObject(parent), engine_(clock ? std::move(clock) : TickEngine::Clock(&NowUT)), selection_(this) {
    ClockState& cs = engine_.State();
    cs.ClockTime = engine_.Now();
    cs.ChosenTime = cs.ClockTime;
    SetBodyLinks(eph_);
    UpdateBodies(cs.ClockTime);
    // The observer's longitude is not known yet: solar time at 0 deg.
    sky_.AST = ApparentSolarTime(sky_.GST, 0, sky_.RA_Sun);
}

void AppCore::UpdateBodies(TDateTime t) {
    velmora::UpdateBodies(eph_, t);
    sky_.RA_Sun = eph_.Bodies[kSun].RA;
    sky_.DECL_Sun = eph_.Bodies[kSun].DEC;
    sky_.JD = JulianDate(t);
    sky_.GST = GreenwichSiderealTimeDeg(sky_.JD);
    // Uses the observer's longitude as it is at this call; moving the observer does not recompute
    // the solar time by itself.
    sky_.AST = ApparentSolarTime(sky_.GST, observer_.ObserverLongitude, sky_.RA_Sun);
}

void AppCore::ChooseTime(TDateTime t, int slot) {
    ClockState& s = engine_.State();
    // kFindSlot looks the slot up from t, and without a valid forecast it becomes -1. A slot
    // outside 0 to kSlotCount - 1 leaves the Kp and its source alone, but the time below is still
    // chosen.
    if (slot == kFindSlot) slot = kp_.ForecastValid ? Find3DKpIndex(kp_.Forecast, t) : -1;
    if (slot >= 0 && slot < kSlotCount) {
        kp_.CurrentSlot = slot;
        kp_.Kp = kp_.Forecast.KpValues[slot];
        source_ = KpSource::Forecast;
    }
    s.ChosenTime = t;
    s.TimeChosen = true;
    s.TimeMode = TimeMode::Chosen;
    emit timeChanged();
    emit kpChanged();
    engine_.RequestHeavyRefresh();
}

void AppCore::EditTime(TDateTime t, bool chosen) {
    ClockState& s = engine_.State();
    s.TimeMode = TimeMode::Editors;
    s.TimeChosen = chosen;
    s.ChosenTime = t;
    emit timeChanged();
    emit kpChanged();
    engine_.RequestHeavyRefresh();
}

void AppCore::LeaveChosenTime() {
    ClockState& s = engine_.State();
    s.TimeMode = TimeMode::RealTime;
    s.TimeChosen = false;
    s.ManualOverride = false;
    emit timeChanged();
}

// Clears only the chosen flag; the time mode and a hand-set Kp survive, unlike in LeaveChosenTime.
// Calling it with no time chosen emits nothing.
void AppCore::StopChoosingTime() {
    if (!engine_.State().TimeChosen) return;
    engine_.State().TimeChosen = false;
    emit timeChanged();
}

void AppCore::BackToNow() {
    LeaveChosenTime();
    emit kpChanged();
    engine_.RequestHeavyRefresh();
}

bool AppCore::KpKnown() const {
    if (Clock().ManualOverride || kp_.ForecastValid) return true;
    // The lookup works on a copy because it writes its result into the state it is given, and this
    // query must not move the real Kp.
    KpState probe = kp_;
    return GetCurrentKp3Day(probe, Now());
}

void AppCore::SetKp(long double kp, KpSource source) {
    kp_.Kp = kp;
    source_ = source;
    emit kpChanged();
}

void AppCore::SetForecast(const KpState& next) {
    // Compared before the assignment, since afterwards both values would be equal.
    const bool kpMoved = next.Kp != kp_.Kp;
    kp_ = next;
    emit forecastChanged();
    if (kpMoved) emit kpChanged();
}

void AppCore::SetKpByHand(double kp, bool globeGauge) {
    ClockState& s = engine_.State();
    // The override is set before SetKp emits kpChanged, so listeners already see the Kp as set by
    // hand.
    s.ManualOverride = true;
    if (globeGauge) s.TimeMode = TimeMode::Gauge;
    SetKp(ClampKp(kp, kp_.Kp), KpSource::Gauge);
}

void AppCore::FollowForecast(TDateTime t) {
    if (!kp_.ForecastValid) return;
    const int slot = Find3DKpIndex(kp_.Forecast, t);
    if (slot < 0) return;
    kp_.CurrentSlot = slot;
    SetKp(kp_.Forecast.KpValues[slot], KpSource::Forecast);
}

// Emits no signal itself: a caller that needs the views to follow has to announce the change, for
// example through ReleaseKp.
bool AppCore::FollowForecastNow() {
    if (!GetCurrentKp3Day(kp_, engine_.Now())) return false;
    source_ = KpSource::Forecast;
    return true;
}

void AppCore::ReleaseKp() {
    ClockState& s = engine_.State();
    // The heavy refresh lets go every 15 s; only a real change of the way
    // the time is chosen moves the sliders (one being dragged stays put).
    const bool timeWasChosen = s.ManualOverride || s.TimeChosen;
    // The flags are cleared only after timeWasChosen has read them. The time mode is not touched
    // here.
    s.ManualOverride = false;
    s.TimeChosen = false;
    if (timeWasChosen) emit timeChanged();
    emit kpChanged();
}

void AppCore::SetStation(const Station_rec& st) {
    station_.StationName = st.Name;
    station_.StationLatitude = st.latitude;
    station_.StationLongitude = st.Longitude;
    station_.StationAltitude = st.Altitude;
    station_.ViewAltitude = st.ViewAltitude;
    // The station becomes the observer of every sky and time computation.
    observer_.ObserverLatitude = st.latitude;
    observer_.ObserverLongitude = st.Longitude;
    // Both signals wait until station and observer are filled in, so no listener sees the new
    // station with the old observer.
    emit stationChanged();
    emit observerChanged();
}

void AppCore::SetObserver(long double latitude, long double longitude) {
    // An exact comparison: repeating the same position is silent, while the smallest move is
    // announced.
    if (observer_.ObserverLatitude == latitude && observer_.ObserverLongitude == longitude) return;
    observer_.ObserverLatitude = latitude;
    observer_.ObserverLongitude = longitude;
    emit observerChanged();
}

void AppCore::SetOvalModel(OvalModel m) {
    if (m == model_) return;
    model_ = m;
    emit ovalModelChanged();
    engine_.RequestHeavyRefresh();
}

namespace {
// The computer's clock at an instant: its offset and its name.
int LocalOffset(TDateTime t) { return ToQDateTime(t).toLocalTime().offsetFromUtc(); }

QString LocalZone(TDateTime t) {
    const QDateTime local = ToQDateTime(t).toLocalTime();
    const QString zone = local.timeZoneAbbreviation();
    // A zone is called UT only while its offset is zero, so London reads UT in winter but keeps
    // its own abbreviation in summer.
    if (local.offsetFromUtc() == 0 && (zone.isEmpty() || zone.startsWith("UTC") || zone == "GMT")) return "UT";
    return zone.isEmpty() ? QString("UTC%1%2").arg(local.offsetFromUtc() < 0 ? "-" : "+").arg(std::abs(local.offsetFromUtc()) / 3600)
                          : zone;
}
}  // namespace

int AppCore::ClockOffsetSeconds(TDateTime t) const { return localTime_ ? LocalOffset(t) : 0; }

ReadingClock AppCore::ReaderClock() const {
    if (!localTime_) return {};
    ReadingClock c;
    c.Offset = &LocalOffset;
    // The lambda captures nothing, so the returned clock does not depend on this object's lifetime
    // and does not notice a later SetLocalTime.
    c.Zone = [](TDateTime t) { return LocalZone(t).toStdString(); };
    return c;
}

QString AppCore::ClockText(TDateTime t) const {
    // Half a second is added so that an instant just short of a minute is not shown a minute
    // early: 16:59:59.7 gives 17:00, while 16:59:59.4 stays 16:59.
    const DateTimeParts p = DecodeDateTime(t + ClockOffsetSeconds(t) / 86400.0 + 0.5 / 86400.0);
    return QString("%1:%2").arg(p.hour, 2, 10, QChar('0')).arg(p.minute, 2, 10, QChar('0'));
}

QString AppCore::DayClockText(TDateTime t) const {
    const QDateTime shifted = ToQDateTime(t + ClockOffsetSeconds(t) / 86400.0 + 0.5 / 86400.0);
    // The C locale keeps the day names English whatever the computer's language.
    return QLocale::c().toString(shifted, "ddd HH:mm");
}

QString AppCore::ZoneText(TDateTime t) const { return localTime_ ? LocalZone(t) : QString("UT"); }

void AppCore::SetLocalTime(bool on) {
    if (on == localTime_) return;
    localTime_ = on;
    emit localTimeChanged(on);
}

void AppCore::SetKpEstimate(std::optional<KpEstimate> e) {
    // Two empty values also compare equal, so clearing an estimate that is already absent emits
    // nothing.
    if (e == kpEstimate_) return;
    kpEstimate_ = e;
    emit kpEstimateChanged();
}

}  // namespace velmora
