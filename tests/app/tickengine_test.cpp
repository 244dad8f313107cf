#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/tickengine.h"

using namespace velmora;

namespace {

// Records which steps each tick ran.
struct Recorder : TickHooks {
    std::vector<std::string> log;
    std::vector<TDateTime> bodyTimes;
    std::vector<TDateTime> kpTimes;
    void InitializeViews() override { log.push_back("init"); }
    void FlyToStation() override { log.push_back("fly"); }
    void FollowForecastKp(TDateTime t) override { kpTimes.push_back(t); }
    void UpdateWarningIcons() override {}
    void UpdateBodies(TDateTime t) override { bodyTimes.push_back(t); }
    void PlaceBodies() override { log.push_back("place"); }
    void UpdateTexts() override {}
    void ForecastRefresh() override { log.push_back("forecast"); }
    void DeferredDownloads() override { log.push_back("downloads"); }
    void HeavyRefresh() override { log.push_back("heavy"); }
    void EveryTickViews() override {}
    void ExpireMessages() override {}
    void SnapshotStep() override {}
};

struct FakeClock {
    TDateTime now = EncodeDateTime(2026, 12, 13, 8, 15, 0);
};

// Runs `ticks` ticks and returns, per event, the 1-based ticks it ran on.
std::vector<int> TicksOf(const std::string& event, Recorder& r, TickEngine& e, int ticks,
                         FakeClock& clock) {
    std::vector<int> at;
    for (int k = 1; k <= ticks; ++k) {
        const size_t before = r.log.size();
        e.Step(r);
        clock.now += 1.0 / 86400;
        for (size_t i = before; i < r.log.size(); ++i)
            if (r.log[i] == event) at.push_back(k);
    }
    return at;
}

}  // namespace

TEST(TickEngine, ScheduleOfTheFirstTicks) {
    struct Case { const char* event; int ticks; std::vector<int> expected; };
    const Case cases[] = {
        {"init", 40, {1}},
        {"fly", 40, {1}},
        {"heavy", 40, {3, 18, 33}},
        {"place", 40, {3, 18, 33}},
        {"forecast", 3610, {6, 3606}},
        {"downloads", 40, {11}},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        TickEngine engine([&] { return clock.now; });
        engine.State().StartupState = 0;
        Recorder r;
        EXPECT_EQ(TicksOf(c.event, r, engine, c.ticks, clock), c.expected) << c.event;
    }
}

// Registered participants run on every tick and, right after the window's
// own heavy refresh, on every heavy refresh, in the order of registration,
// with the instant the views show.
TEST(TickEngine, ParticipantsFollowTheWindowsSteps) {
    struct Participant : TickParticipant {
        Participant(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(l) {}
        void OnTick(TDateTime t) override { log.push_back(name + ".tick"); times.push_back(t); }
        void OnHeavyRefresh(TDateTime) override { log.push_back(name + ".heavy"); }
        std::string name;
        std::vector<std::string>& log;
        std::vector<TDateTime> times;
    };
    FakeClock clock;
    TickEngine engine([&] { return clock.now; });
    engine.State().StartupState = 0;
    Recorder r;
    Participant a("a", r.log), b("b", r.log);
    engine.Register(&a);
    engine.Register(&b);
    for (int k = 1; k <= 18; ++k) {
        r.log.clear();
        engine.Step(r);
        std::vector<std::string> heavy(r.log.begin(), r.log.end());
        auto pos = [&](const std::string& e) { return std::find(heavy.begin(), heavy.end(), e) - heavy.begin(); };
        const bool heavyTick = k == 3 || k == 18;
        EXPECT_EQ(pos("a.heavy") < static_cast<long>(heavy.size()), heavyTick) << "tick " << k;
        if (heavyTick) {
            EXPECT_LT(pos("heavy"), pos("a.heavy")) << "tick " << k;
            EXPECT_LT(pos("a.heavy"), pos("b.heavy")) << "tick " << k;
        }
        EXPECT_LT(pos("a.tick"), pos("b.tick")) << "tick " << k;
        EXPECT_LT(pos("b.tick"), static_cast<long>(heavy.size())) << "tick " << k;
        EXPECT_EQ(a.times.back(), engine.State().ClockTime);
        clock.now += 1.0 / 86400;
    }
    EXPECT_EQ(a.times.size(), 18u);
}

TEST(TickEngine, NoInitialisationBeforeTheFirstShow) {
    FakeClock clock;
    TickEngine engine([&] { return clock.now; });
    Recorder r;
    engine.Step(r);
    EXPECT_TRUE(r.log.empty() || r.log[0] != "init");
    EXPECT_EQ(engine.State().StartupState, -1);
}

TEST(TickEngine, HeavyRefreshOnRequest) {
    FakeClock clock;
    TickEngine engine([&] { return clock.now; });
    engine.State().StartupState = 0;
    Recorder r;
    for (int k = 0; k < 5; ++k) engine.Step(r);  // past the first heavy refresh on tick 3
    r.log.clear();
    engine.RequestHeavyRefresh();
    engine.Step(r);
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "heavy"), r.log.end());
    r.log.clear();
    engine.Step(r);
    EXPECT_EQ(std::find(r.log.begin(), r.log.end(), "heavy"), r.log.end());
}

TEST(TickEngine, RealVersusChosenTime) {
    FakeClock clock;
    TickEngine engine([&] { return clock.now; });
    engine.State().StartupState = 1;
    Recorder r;

    engine.Step(r);
    EXPECT_EQ(engine.State().ClockTime, clock.now);
    EXPECT_EQ(r.bodyTimes.back(), clock.now);
    EXPECT_EQ(r.kpTimes.size(), 1u);  // Kp follows the forecast in real time

    const TDateTime chosen = EncodeDateTime(2025, 3, 1, 22, 0, 0);
    engine.State().ChosenTime = chosen;
    engine.State().TimeChosen = true;
    engine.Step(r);
    EXPECT_EQ(engine.State().ClockTime, chosen);
    EXPECT_TRUE(engine.State().ManualOverride);
    EXPECT_EQ(r.bodyTimes.back(), chosen);
    EXPECT_EQ(r.kpTimes.size(), 1u);  // no forecast Kp while overridden

    // Leaving the chosen time: the handler clears the override.
    engine.State().TimeChosen = false;
    engine.State().ManualOverride = false;
    clock.now += 0.5;
    engine.Step(r);
    EXPECT_EQ(engine.State().ClockTime, clock.now);
    EXPECT_EQ(r.kpTimes.size(), 2u);
}
