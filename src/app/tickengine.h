#pragma once
// The one-second clock tick: which instant the views show, and when the
// first-tick initialisation, the heavy refresh (every fifteenth second),
// the hourly forecast refresh and the deferred downloads run. The engine
// owns the counters and calls the views through TickHooks, so the whole
// cycle can be stepped in a test with an injected clock and no window.
//
// Ticks fall on the clock's whole seconds (MsUntilNextTick tells the timer
// when), and the heavy-refresh and download counters count the clock's
// seconds, not ticks: a late or skipped tick does not slow them. The
// hourly forecast refresh and TickCounter count ticks.

#include <functional>
#include <vector>

#include "common/datetime.h"

namespace velmora {

// How the instant of the views was chosen.
enum class TimeMode {
    RealTime = 0,  // the clock
    Editors = 1,   // the date and time editors of the settings page
    Gauge = 2,     // the globe's Kp gauge moved by hand
    Chosen = 3,    // a slider, a plot, a pass or an hour of the night strip
};

struct ClockState {
    TDateTime ClockTime = 0;   // the instant every view shows (UT)
    TDateTime ChosenTime = 0;  // the instant the user chose
    bool ManualOverride = false;  // the Kp does not follow the forecast
    bool TimeChosen = false;      // the views show ChosenTime, not the clock
    velmora::TimeMode TimeMode = velmora::TimeMode::RealTime;
    int RefreshCounter = 0;    // a heavy refresh runs when it exceeds 14
    int ForecastCounter = 0;   // a forecast refresh runs when it exceeds 3599
    int TickCounter = 0;       // ticks since the first one
    int SecondsCounter = 0;    // clock seconds since the first tick; downloads at 10
    int SiteCounter = 0, TabCounter = 0;  // position of the snapshot cycle
    int StartupState = -1;     // -1 created, 0 shown, 1 first tick done
};

// What a tick asks of the application, in the order it asks.
class TickHooks {
public:
    virtual ~TickHooks() = default;
    // First tick only, before anything else.
    virtual void InitializeViews() = 0;
    virtual void FlyToStation() = 0;
    // Kp from the forecast slot of the instant (only without manual override).
    virtual void FollowForecastKp(TDateTime t) = 0;
    virtual void UpdateWarningIcons() = 0;
    virtual void UpdateBodies(TDateTime t) = 0;
    // Heavy-refresh tick, before the texts: re-place Sun, Moon, planets.
    virtual void PlaceBodies() = 0;
    virtual void UpdateTexts() = 0;
    virtual void ForecastRefresh() = 0;
    virtual void DeferredDownloads() = 0;
    virtual void HeavyRefresh() = 0;
    virtual void EveryTickViews() = 0;   // satellites and the visible sky picture
    virtual void ExpireMessages() = 0;   // settings messages, globe hint
    virtual void SnapshotStep() = 0;
};

// A capability that runs with the clock (a data source, the night
// timeline, ...): registered with the engine once, then called on every
// tick and every heavy refresh after the window's own steps, in the order
// of registration. The window does not call into it.
class TickParticipant {
public:
    virtual ~TickParticipant() = default;
    virtual void OnTick(TDateTime clockTime) { (void)clockTime; }
    virtual void OnHeavyRefresh(TDateTime clockTime) { (void)clockTime; }
};

// Whole seconds of the clock passed from the tick of second `last` to the
// tick of second `now`, as the counters take them: a first tick, a second
// tick in the same second or a clock set back count as one; a jump forward
// (a busy machine, a suspend) counts every second, at most a day.
int TickSecondsElapsed(long long lastSecond, long long nowSecond, bool first);

// Milliseconds from `nowMs` (clock milliseconds) until the next tick: a few
// milliseconds past the whole second after the last tick's second
// `lastSecond`, at once when that moment has already passed, and never
// later than the whole second after `nowMs` (a clock set back).
int MsUntilNextTick(long long nowMs, long long lastSecond, bool ticked);

// The whole second (since the TDateTime epoch) of an instant of the clock.
long long WholeSecond(TDateTime t);

// How far past its whole second a tick is aimed, in milliseconds.
constexpr int kTickOffsetMs = 5;

class TickEngine {
public:
    using Clock = std::function<TDateTime()>;  // the real clock in UT

    explicit TickEngine(Clock clock);

    ClockState& State() { return state_; }
    const ClockState& State() const { return state_; }
    TDateTime Now() const { return clock_(); }

    // One tick, in the fixed order of the cycle.
    void Step(TickHooks& hooks);

    // Milliseconds the timer waits for the next tick, from the clock now.
    int MsUntilNextTick() const;
    // Seconds of the clock the last tick counted (1 on time).
    int LastTickSeconds() const { return lastElapsed_; }
    // Whether the last tick ran the heavy refresh.
    bool LastTickHeavy() const { return lastHeavy_; }

    // Handlers anywhere in the application ask for a heavy refresh on the
    // next tick this way.
    void RequestHeavyRefresh() { state_.RefreshCounter = 15; }

    // Adds a participant (not owned; it must outlive the engine's ticks).
    void Register(TickParticipant* p) { participants_.push_back(p); }

private:
    Clock clock_;
    ClockState state_;
    std::vector<TickParticipant*> participants_;
    long long lastSecond_ = 0;
    bool ticked_ = false;
    int lastElapsed_ = 1;
    bool lastHeavy_ = false;
};

}  // namespace velmora
