#include "app/tickengine.h"

namespace velmora {

TickEngine::TickEngine(Clock clock) : clock_(std::move(clock)) {
    state_.ClockTime = clock_();
    state_.ChosenTime = state_.ClockTime;
}

void TickEngine::Step(TickHooks& h) {
    ClockState& s = state_;
    if (s.StartupState == 0) {
        // The first heavy refresh comes on the third tick, the first
        // forecast refresh on the sixth, the deferred downloads on the
        // eleventh.
        s.RefreshCounter = 13;
        s.ForecastCounter = 3595;
        s.TickCounter = 0;
        h.InitializeViews();
        s.StartupState = 1;
        h.FlyToStation();
    }

    if (s.TimeChosen) {
        s.ClockTime = s.ChosenTime;
        s.ManualOverride = true;
    } else {
        s.ClockTime = clock_();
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

    if (s.TickCounter == 10) h.DeferredDownloads();
    ++s.TickCounter;

    if (s.RefreshCounter > 14) {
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
