#include "app/tickengine.h"

#include <algorithm>
#include <cmath>

namespace velmora {

long long WholeSecond(TDateTime t) {
    // A millisecond of slack: a tick a hair before its second (clock
    // rounding) still belongs to it.
    return static_cast<long long>(std::floor(static_cast<double>(t) * 86400.0 + 1e-3));
}

int TickSecondsElapsed(long long lastSecond, long long nowSecond, bool first) {
    if (first || nowSecond <= lastSecond) return 1;
    return static_cast<int>(std::min<long long>(nowSecond - lastSecond, 86400));
}

int MsUntilNextTick(long long nowMs, long long lastSecond, bool ticked) {
    const long long nowSecond = nowMs >= 0 ? nowMs / 1000 : (nowMs - 999) / 1000;
    const long long afterNow = (nowSecond + 1) * 1000 + kTickOffsetMs;
    if (!ticked) return static_cast<int>(afterNow - nowMs);
    const long long target = (lastSecond + 1) * 1000 + kTickOffsetMs;
    return static_cast<int>(std::clamp<long long>(target - nowMs, 0, afterNow - nowMs));
}

int TickEngine::MsUntilNextTick() const {
    const auto nowMs = static_cast<long long>(std::floor(static_cast<double>(clock_()) * 86400000.0));
    return velmora::MsUntilNextTick(nowMs, lastSecond_, ticked_);
}

TickEngine::TickEngine(Clock clock) : clock_(std::move(clock)) {
    state_.ClockTime = clock_();
    state_.ChosenTime = state_.ClockTime;
}

void TickEngine::Step(TickHooks& h) {
    ClockState& s = state_;
    const TDateTime now = clock_();
    const long long second = WholeSecond(now);
    const int elapsed = TickSecondsElapsed(lastSecond_, second, !ticked_);
    lastSecond_ = second;
    ticked_ = true;
    lastElapsed_ = elapsed;
    // The seconds a late tick skipped count as if each had ticked (for the
    // heavy refresh and the downloads).
    s.RefreshCounter += elapsed - 1;
    s.SecondsCounter += elapsed - 1;
    if (s.StartupState == 0) {
        // The first heavy refresh comes on the third tick, the first
        // forecast refresh on the sixth, the deferred downloads on the
        // eleventh.
        s.RefreshCounter = 13;
        s.ForecastCounter = 3595;
        s.TickCounter = 0;
        s.SecondsCounter = 0;
        h.InitializeViews();
        s.StartupState = 1;
        h.FlyToStation();
    }

    if (s.TimeChosen) {
        s.ClockTime = s.ChosenTime;
        s.ManualOverride = true;
    } else {
        s.ClockTime = now;
    }
    if (!s.ManualOverride) h.FollowForecastKp(s.ClockTime);
    h.UpdateWarningIcons();

    h.UpdateBodies(s.ClockTime);
    if (s.RefreshCounter > 14) h.PlaceBodies();
    h.UpdateTexts();

    if (s.ForecastCounter > 3599) {
        h.ForecastRefresh();
        s.ForecastCounter = 0;
    }
    ++s.ForecastCounter;

    if (s.SecondsCounter >= 10 && s.SecondsCounter - (elapsed - 1) <= 10) h.DeferredDownloads();
    ++s.TickCounter;
    ++s.SecondsCounter;

    lastHeavy_ = s.RefreshCounter > 14;
    if (lastHeavy_) {
        h.HeavyRefresh();
        for (TickParticipant* p : participants_) p->OnHeavyRefresh(s.ClockTime);
        s.RefreshCounter = 0;
    }
    h.EveryTickViews();
    for (TickParticipant* p : participants_) p->OnTick(s.ClockTime);
    ++s.RefreshCounter;

    h.ExpireMessages();
    h.SnapshotStep();
}

}  // namespace velmora
