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

// Engines hold a lambda that captures this object by reference, so a change to now takes effect at
// the next Step.
struct FakeClock {
    TDateTime now = EncodeDateTime(2026, 12, 13, 8, 15, 0);
};

// Runs `ticks` ticks and returns, per event, the 1-based ticks it ran on.
std::vector<int> TicksOf(const std::string& event, Recorder& r, TickEngine& e, int ticks,
                         FakeClock& clock) {
    std::vector<int> at;
    for (int k = 1; k <= ticks; ++k) {
        // The log keeps growing across ticks; the size before Step separates the entries of this
        // tick from older ones.
        const size_t before = r.log.size();
        e.Step(r);
        // Moves one second on after the step, so tick k sees the start time plus k - 1 seconds.
        clock.now += 1.0 / 86400;
        for (size_t i = before; i < r.log.size(); ++i)
            if (r.log[i] == event) at.push_back(k);
    }
    return at;
}

}  // namespace

TEST(TickEngine, ScheduleOfTheFirstTicks) {
    struct Case { const char* event; int ticks; std::vector<int> expected; };
    // After the first heavy refresh on tick 3 the next ones come 15 ticks apart: 3, 18, 33. The
    // forecast starts on tick 6 and repeats after 3600 ticks, hence the 3610 ticks of that row.
    const Case cases[] = {
        {"init", 40, {1}},
        {"fly", 40, {1}},
        {"heavy", 40, {3, 18, 33}},
        {"place", 40, {3, 18, 33}},
        {"forecast", 3610, {6, 3606}},
        {"downloads", 40, {11}},
    };
    for (const Case& c : cases) {
        // Each row needs a fresh engine, because the schedule counts from the engine's first tick.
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
        // A reference to the Recorder's log, so both kinds of entries land in one sequence.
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
        // Cleared each time so that the positions below refer to this tick alone.
        r.log.clear();
        engine.Step(r);
        std::vector<std::string> heavy(r.log.begin(), r.log.end());
        // Gives the index of the first match, or the log's size when the entry is absent, so "less
        // than size" means "present".
        auto pos = [&](const std::string& e) { return std::find(heavy.begin(), heavy.end(), e) - heavy.begin(); };
        const bool heavyTick = k == 3 || k == 18;
        EXPECT_EQ(pos("a.heavy") < static_cast<long>(heavy.size()), heavyTick) << "tick " << k;
        if (heavyTick) {
            EXPECT_LT(pos("heavy"), pos("a.heavy")) << "tick " << k;
            EXPECT_LT(pos("a.heavy"), pos("b.heavy")) << "tick " << k;
        }
        EXPECT_LT(pos("a.tick"), pos("b.tick")) << "tick " << k;
        // Together with the line above this also proves that a.tick is in the log.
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
    // The step leaves the start-up state at its initial -1, so initialisation is still to come.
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
    // Tick 7 lies between the scheduled refreshes on 3 and 18, so a heavy step here could only
    // come from a request that was not used up.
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

// When the timer fires next: a few milliseconds past the whole second that
// follows the last tick's second, at once when that moment has passed, and
// never later than the whole second after now.
TEST(TickEngine, NextTickFallsOnTheWholeSecond) {
    const long long s = 1'800'000'000LL;  // a whole second of the clock
    struct Case { const char* what; long long nowMs; long long lastSecond; bool ticked; int expected; };
    const Case cases[] = {
        {"before the first tick: the next whole second", s * 1000 + 300, 0, false, 700 + kTickOffsetMs},
        {"right after an on-time tick", s * 1000 + 5, s, true, 1000},
        {"after a tick that worked 180 ms", s * 1000 + 185, s, true, 820},
        {"a tick that ran 0.4 s late is not pushed later", s * 1000 + 1400, s, true, 0},
        {"the moment of the next tick itself", (s + 1) * 1000 + kTickOffsetMs, s, true, 0},
        {"the timer woke 2 ms early for second s+1", (s + 1) * 1000 + 3, s, true, 2},
        {"a tick that took 3 s: catch up at once", (s + 3) * 1000 + 600, s, true, 0},
        {"the clock was set back an hour", (s - 3600) * 1000 + 250, s, true, 750 + kTickOffsetMs},
        {"right at the whole second, first tick", s * 1000, 0, false, 1000 + kTickOffsetMs},
    };
    for (const Case& c : cases) EXPECT_EQ(MsUntilNextTick(c.nowMs, c.lastSecond, c.ticked), c.expected) << c.what;
}

TEST(TickEngine, SecondsATickCounts) {
    struct Case { const char* what; long long last; long long now; bool first; int expected; };
    const Case cases[] = {
        {"first tick", 0, 1'800'000'000LL, true, 1},
        {"on time", 100, 101, false, 1},
        {"one second skipped", 100, 102, false, 2},
        {"two ticks in one second", 100, 100, false, 1},
        {"clock set back", 100, 40, false, 1},
        {"after a suspend of a week: a day at most", 100, 100 + 7 * 86400, false, 86400},
    };
    for (const Case& c : cases) EXPECT_EQ(TickSecondsElapsed(c.last, c.now, c.first), c.expected) << c.what;
}

TEST(TickEngine, WholeSecondOfAnInstant) {
    const TDateTime t = EncodeDateTime(2026, 12, 13, 8, 15, 0);
    const long long s = WholeSecond(t);
    struct Case { double offsetSeconds; long long expected; };
    const Case cases[] = {{0, s}, {0.004, s}, {0.99, s}, {1.0, s + 1}, {1.4, s + 1}, {-0.0002, s}, {-0.01, s - 1}};
    for (const Case& c : cases)
        EXPECT_EQ(WholeSecond(t + c.offsetSeconds / 86400), c.expected) << c.offsetSeconds;
    EXPECT_EQ(WholeSecond(t + 60.0 / 86400) - s, 60);
}

// The heavy refresh and the downloads count the clock's seconds: ticks
// that come late or skip a second do not delay them.
TEST(TickEngine, LateTicksDoNotSlowTheCounters) {
    // Seconds after the first tick at which each tick comes.
    struct Case {
        const char* what;
        std::vector<double> at;
        const char* event;
        std::vector<int> expected;  // 1-based ticks the event ran on
    };
    std::vector<double> onTime, every1p4, skipping;
    for (int k = 0; k < 40; ++k) onTime.push_back(k);
    for (int k = 0; k < 30; ++k) every1p4.push_back(k * 1.4);
    for (int k = 0; k < 20; ++k) skipping.push_back(k * 2 + (k > 0 ? 0.01 : 0));
    const Case cases[] = {
        {"on time: heavy on seconds 2, 17, 32", onTime, "heavy", {3, 18, 33}},
        {"on time: downloads on second 10", onTime, "downloads", {11}},
        // Ticks 1.4 s apart: second 2 is tick 3 (2.8 s); second 17 has no tick, so
        // tick 14 (18.2 s) runs it; the next one 15 s later, tick 25 (33.6 s).
        {"1.4 s apart: heavy by seconds", every1p4, "heavy", {3, 14, 25}},
        {"1.4 s apart: downloads once second 10 has come", every1p4, "downloads", {9}},
        {"every other second: heavy by seconds", skipping, "heavy", {2, 10, 18}},
        {"every other second: downloads once", skipping, "downloads", {6}},
    };
    for (const Case& c : cases) {
        FakeClock clock;
        const TDateTime start = clock.now;
        TickEngine engine([&] { return clock.now; });
        engine.State().StartupState = 0;
        Recorder r;
        std::vector<int> ran;
        for (std::size_t k = 0; k < c.at.size(); ++k) {
            clock.now = start + c.at[k] / 86400;
            const std::size_t before = r.log.size();
            engine.Step(r);
            for (std::size_t i = before; i < r.log.size(); ++i)
                if (r.log[i] == c.event) ran.push_back(static_cast<int>(k) + 1);
        }
        EXPECT_EQ(ran, c.expected) << c.what;
    }
}

TEST(TickEngine, HeavyRefreshAtOnceAfterASuspend) {
    FakeClock clock;
    TickEngine engine([&] { return clock.now; });
    engine.State().StartupState = 0;
    Recorder r;
    engine.Step(r);
    for (int k = 0; k < 10; ++k) {
        clock.now += 1.0 / 86400;
        engine.Step(r);
    }
    r.log.clear();
    // A machine asleep for 70 minutes: the heavy refresh (last on tick 3,
    // next due on tick 18) runs on the first tick after.
    clock.now += 70.0 / 1440;
    engine.Step(r);
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "heavy"), r.log.end());
    EXPECT_EQ(engine.LastTickSeconds(), 70 * 60);
}
