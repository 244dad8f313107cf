// The solar wind model: merging, the 7-day store and its text, the south
// run, the substorm watch and the coming hour's Kp.

#include <gtest/gtest.h>

#include <cmath>

#include "spaceweather/solarwind.h"
#include "spaceweather/tonight.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

const TDateTime kT0 = EncodeDateTime(2026, 12, 14, 20, 0);
// Times count in days, so a minute is 1/1440.
const double kMin = 1.0 / 1440;
// NaN, the mark of a missing value in a sample.
const double N = kNoValue;

// One minute with the magnetic half alone. HasMag is set even when bz is N, so a test can have a
// magnetometer row that carries no Bz.
SolarWindSample Mag(double minute, double bz, double bt = 6, const char* source = "ACE") {
    SolarWindSample s;
    s.Time = kT0 + minute * kMin;
    s.HasMag = true;
    s.Bz = bz;
    s.Bt = bt;
    s.MagSource = source;
    return s;
}

// The plasma counterpart of Mag; its different default source shows after a merge which product a
// name came from.
SolarWindSample Plasma(double minute, double speed, double density = 5, const char* source = "SOLAR1") {
    SolarWindSample s;
    s.Time = kT0 + minute * kMin;
    s.HasPlasma = true;
    s.Speed = speed;
    s.Density = density;
    s.PlasmaSource = source;
    return s;
}

// A Bz series from (minute, Bz) pairs.
SolarWindSeries BzSeries(const std::vector<std::pair<int, double>>& points) {
    SolarWindSeries s;
    for (auto [m, bz] : points) s.push_back(Mag(m, bz));
    return s;
}

// NaN compares unequal to itself, so a plain equality check would fail on two missing values.
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

}  // namespace

TEST(SolarWindModel, MergeBothProducts) {
    // The inputs cover minutes 0, 1, 3 and -1, 1, 3. The merge is their union in time order, four
    // rows, and the half that a minute lacks stays missing.
    const SolarWindSeries mag = {Mag(0, -1), Mag(1, -2), Mag(3, -4)};
    const SolarWindSeries plasma = {Plasma(-1, 390), Plasma(1, 410), Plasma(3, 430)};
    const SolarWindSeries m = MergeSolarWind(mag, plasma);
    struct Row {
        int minute;
        bool mag, plasma;
        double bz, speed;
    };
    const Row want[] = {{-1, false, true, N, 390}, {0, true, false, -1, N}, {1, true, true, -2, 410}, {3, true, true, -4, 430}};
    ASSERT_EQ(m.size(), std::size(want));
    for (size_t i = 0; i < m.size(); ++i) {
        // Compared as whole minutes, because sums of 1/1440 need not be equal to the last bit.
        EXPECT_EQ(MinuteNumber(m[i].Time), MinuteNumber(kT0) + want[i].minute) << i;
        EXPECT_EQ(m[i].HasMag, want[i].mag) << i;
        EXPECT_EQ(m[i].HasPlasma, want[i].plasma) << i;
        EXPECT_TRUE(Same(m[i].Bz, want[i].bz)) << i;
        EXPECT_TRUE(Same(m[i].Speed, want[i].speed)) << i;
    }
    EXPECT_EQ(m[2].MagSource, "ACE");
    EXPECT_EQ(m[2].PlasmaSource, "SOLAR1");
    // A later magnetometer row replaces only the magnetic values of its minute.
    const SolarWindSeries again = MergeSolarWind(m, {Mag(1, -9, 10, "IMAP")});
    ASSERT_EQ(again.size(), m.size());
    EXPECT_EQ(again[2].Bz, -9);
    EXPECT_EQ(again[2].MagSource, "IMAP");
    // The speed of minute 1 came with the earlier merge and has to survive the new magnetometer
    // row.
    EXPECT_EQ(again[2].Speed, 410);
    // Seconds in a time fold into their minute.
    const SolarWindSeries folded = MergeSolarWind({Mag(0, -1)}, {Plasma(0.5, 500)});
    ASSERT_EQ(folded.size(), 1u);
    EXPECT_EQ(folded[0].Speed, 500);
    // The plasma row came at 20:00:30; the joint row keeps the full minute as its time.
    EXPECT_EQ(folded[0].Time, kT0);
}

TEST(SolarWindModel, StoreKeepsSevenDays) {
    SolarWindSeries store = {Mag(0, -1), Mag(1, -2), Mag(2, -3)};
    // An empty or failed download changes nothing.
    UpdateSolarWindStore(store, {});
    // ASSERT, because the lines further down index into the store.
    ASSERT_EQ(store.size(), 3u);
    // New rows replace the same minute, add new ones.
    UpdateSolarWindStore(store, {Mag(2, -7), Mag(3, -8)});
    ASSERT_EQ(store.size(), 4u);
    EXPECT_EQ(store[2].Bz, -7);
    EXPECT_EQ(store[3].Bz, -8);
    // Seven days after the newest minute, minute 0 goes; minute 1 stays exactly 7 days back.
    const int week = 7 * 1440;
    // The newest minute becomes week + 1, so the oldest one kept is minute 1. Minutes 1, 2 and 3
    // plus the new row make four.
    UpdateSolarWindStore(store, {Mag(week + 1, 2)});
    ASSERT_EQ(store.size(), 4u);
    EXPECT_EQ(MinuteNumber(store.front().Time), MinuteNumber(kT0) + 1);
    EXPECT_EQ(store.back().Bz, 2);
    // An old download merges in without dropping newer minutes.
    UpdateSolarWindStore(store, {Mag(-5, 1)});
    EXPECT_EQ(MinuteNumber(store.front().Time), MinuteNumber(kT0) + 1);
    EXPECT_EQ(store.size(), 4u);
}

TEST(SolarWindModel, StoreTextRoundTrips) {
    // Gives four rows that cover the shapes a row can take: minutes 0 and 2 with the field alone,
    // minute 1 with both halves but no Bz and no density, minute 5 with plasma alone.
    SolarWindSeries s = MergeSolarWind({Mag(0, -1.23, 4.56), Mag(1, N, 0.1), Mag(2, 1e-3, 7)},
                                       {Plasma(1, 333.3, N), Plasma(5, 701.25, 12.5)});
    // The values are compared exactly after reading, so the text must hold enough digits to
    // restore this double.
    s[0].Bx = 1.0 / 3;  // not a short decimal
    s[2].MagSource.clear();  // the header-row shape names no spacecraft
    const std::string text = FormatSolarWindStore(s);
    SolarWindSeries back;
    std::string error;
    ASSERT_TRUE(ParseSolarWindStore(text, back, &error)) << error;
    ASSERT_EQ(back.size(), s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        // Compared as doubles, not as minute numbers: the minute in the text must turn back into
        // the very value the merge produced.
        EXPECT_EQ(back[i].Time, s[i].Time);
        EXPECT_EQ(back[i].HasMag, s[i].HasMag);
        EXPECT_EQ(back[i].HasPlasma, s[i].HasPlasma);
        EXPECT_EQ(back[i].MagSource, s[i].MagSource);
        EXPECT_EQ(back[i].PlasmaSource, s[i].PlasmaSource);
        // Pointers to members let one loop compare all seven values, with Same accepting a missing
        // value on both sides.
        for (auto f : {&SolarWindSample::Bt, &SolarWindSample::Bx, &SolarWindSample::By, &SolarWindSample::Bz,
                       &SolarWindSample::Speed, &SolarWindSample::Density, &SolarWindSample::Temperature})
            EXPECT_TRUE(Same(back[i].*f, s[i].*f)) << i;
    }
    // Formatting what was read gives the same text again, so reading and writing a store
    // repeatedly does not change it.
    EXPECT_EQ(FormatSolarWindStore(back), text);

    // Through a file written atomically.
    const std::string path = (test::OutputDir("solarwind") / "store.txt").string();
    ASSERT_TRUE(WriteSolarWindStore(path, s, &error)) << error;
    SolarWindSeries read;
    ASSERT_TRUE(ReadSolarWindStore(path, read, &error)) << error;
    EXPECT_EQ(FormatSolarWindStore(read), text);

    // Put before the faulty rows so that they are refused for their own fault and not for a
    // missing heading.
    const std::string head = "# Velmora solar wind store 1\n";
    struct Case {
        const char* name;
        std::string text;
    };
    // A row has ten fields. The "bad minute" row has a space in place of the T, which splits the
    // time in two, and drops its last field; the count is still ten, so the time itself must be
    // refused.
    const Case cases[] = {
        {"no heading", "2026-12-14T20:00 1 1 1 1 - - - ACE -\n"},
        {"nine fields", head + "2026-12-14T20:00 1 1 1 1 - - - ACE\n"},
        {"word for a number", head + "2026-12-14T20:00 1 x 1 1 - - - ACE -\n"},
        {"bad minute", head + "2026-12-14 20:00 1 1 1 1 - - - ACE\n"},
        {"out of order", head + "2026-12-14T20:01 1 1 1 1 - - - ACE -\n2026-12-14T20:00 1 1 1 1 - - - ACE -\n"},
        {"HTML", "<html></html>"},
    };
    for (const Case& c : cases) {
        // Starts as a filled series, so a parser that emptied or replaced its output before
        // failing would show in the size below.
        SolarWindSeries kept = s;
        EXPECT_FALSE(ParseSolarWindStore(c.text, kept, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
        EXPECT_EQ(kept.size(), s.size()) << c.name;  // untouched
    }
}

TEST(SolarWindModel, SouthRun) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, double>> bz;
        int minutes;
    };
    // A run is counted in minutes from its first to its last south value, both included. South at
    // 0, 3 and 4 gives 5, with the absent minutes 1 and 2 counted; south at 0, 4 and 5 lacks three
    // minutes in between, so just 4 and 5 count. A null inside the run counts as well, but nulls
    // after the last south value do not.
    const Case cases[] = {
        {"empty", {}, 0},
        {"newest north", {{0, -5}, {1, -5}, {2, 0.1}}, 0},
        {"newest exactly zero", {{0, -5}, {1, 0}}, 0},
        {"one south minute", {{0, 3}, {1, -0.1}}, 1},
        {"whole series south", {{0, -1}, {1, -2}, {2, -3}}, 3},
        {"north minute ends the run", {{0, -1}, {1, 2}, {2, -3}, {3, -3}}, 2},
        {"gap of two minutes bridged", {{0, -1}, {3, -2}, {4, -3}}, 5},
        {"gap of three minutes ends it", {{0, -1}, {4, -2}, {5, -3}}, 2},
        {"newest minutes without Bz", {{0, -1}, {1, -1}, {2, N}, {3, N}}, 2},
        {"null in the run", {{0, 1}, {1, -1}, {2, N}, {3, -1}}, 3},
    };
    for (const Case& c : cases) EXPECT_EQ(SouthRunMinutes(BzSeries(c.bz)), c.minutes) << c.name;
    // The strong-south run counts Bz at or below the limit.
    EXPECT_EQ(BzRunMinutes(BzSeries({{0, -4.9}, {1, -5}, {2, -6}}), kSubstormBz, true), 2);
    // With false the limit itself is left out: -5 no longer counts and -6 alone remains.
    EXPECT_EQ(BzRunMinutes(BzSeries({{0, -4.9}, {1, -5}, {2, -6}}), kSubstormBz, false), 1);
}

TEST(SolarWindModel, SubstormWatch) {
    // Everything in favour: 23:00 UT, dark, clear, 60 % against 50 %.
    SubstormWatchInput base;
    // Ten minutes past the hour, so that a storm announced 9 minutes ago falls in this hour and
    // one announced 11 minutes ago in the hour before.
    base.Now = EncodeDateTime(2026, 12, 14, 23, 10);
    base.SunElevation = -20;
    base.CloudCover = 10;
    base.OvalChance = 60;
    base.Threshold = 50;
    base.StrongSouthMinutes = 25;
    base.Speed = 450;
    base.NewestWind = base.Now - 2 * kMin;
    struct Case {
        const char* name;
        // A plain function pointer is enough, since the lambdas capture nothing.
        void (*change)(SubstormWatchInput&);
        SubstormVeto veto;
    };
    // The cases sit on both sides of each limit. The limit itself still passes for the chance
    // (50), the south run (20 min), the speed (400 km/s) and the pause since the last watch (60
    // min), but it already vetoes for clouds (70 %), the Sun (-6 degrees) and the age of the wind
    // (20 min). Unknown clouds do not veto, an unknown speed does.
    const Case cases[] = {
        {"all met", [](SubstormWatchInput&) {}, SubstormVeto::None},
        {"clouds unknown", [](SubstormWatchInput& i) { i.CloudCover.reset(); }, SubstormVeto::None},
        {"69 % clouds", [](SubstormWatchInput& i) { i.CloudCover = 69.9; }, SubstormVeto::None},
        {"70 % clouds", [](SubstormWatchInput& i) { i.CloudCover = 70; }, SubstormVeto::Overcast},
        {"Sun at -6", [](SubstormWatchInput& i) { i.SunElevation = -6; }, SubstormVeto::Daylight},
        {"Sun at -6.1", [](SubstormWatchInput& i) { i.SunElevation = -6.1; }, SubstormVeto::None},
        {"chance equal to threshold", [](SubstormWatchInput& i) { i.OvalChance = 50; }, SubstormVeto::None},
        {"chance below threshold", [](SubstormWatchInput& i) { i.OvalChance = 49.9; }, SubstormVeto::OvalChance},
        {"20 minutes south", [](SubstormWatchInput& i) { i.StrongSouthMinutes = 20; }, SubstormVeto::None},
        {"19 minutes south", [](SubstormWatchInput& i) { i.StrongSouthMinutes = 19; }, SubstormVeto::Field},
        {"400 km/s", [](SubstormWatchInput& i) { i.Speed = 400; }, SubstormVeto::None},
        {"399 km/s", [](SubstormWatchInput& i) { i.Speed = 399; }, SubstormVeto::Speed},
        {"speed unknown", [](SubstormWatchInput& i) { i.Speed = kNoValue; }, SubstormVeto::Speed},
        {"no solar wind", [](SubstormWatchInput& i) { i.NewestWind.reset(); }, SubstormVeto::Stale},
        {"wind 20 minutes old", [](SubstormWatchInput& i) { i.NewestWind = i.Now - 20 * kMin; }, SubstormVeto::Stale},
        {"quiet 22-07, local 23:10", [](SubstormWatchInput& i) { i.Quiet = QuietHours{22, 7}; }, SubstormVeto::QuietTime},
        {"quiet 22-07, local 07:10",
         [](SubstormWatchInput& i) {
             i.Quiet = QuietHours{22, 7};
             // 23:10 UT plus 8 h is 07:10 local time. The closing hour 7 is not part of the quiet
             // hours, so the watch may go out.
             i.LocalOffsetSeconds = 8 * 3600;
         },
         SubstormVeto::None},
        {"quiet 22-07, local 06:10",
         [](SubstormWatchInput& i) {
             i.Quiet = QuietHours{22, 7};
             // Plus 7 h it is 06:10, past midnight but still inside 22-07.
             i.LocalOffsetSeconds = 7 * 3600;
         },
         SubstormVeto::QuietTime},
        {"quiet 1-5, local 23:10", [](SubstormWatchInput& i) { i.Quiet = QuietHours{1, 5}; }, SubstormVeto::None},
        {"quiet 23-23 is none", [](SubstormWatchInput& i) { i.Quiet = QuietHours{23, 23}; }, SubstormVeto::None},
        {"watch 59 min ago", [](SubstormWatchInput& i) { i.LastWatch = i.Now - 59 * kMin; }, SubstormVeto::RecentWatch},
        {"watch 60 min ago", [](SubstormWatchInput& i) { i.LastWatch = i.Now - 60 * kMin; }, SubstormVeto::None},
        {"storm announced 23:01", [](SubstormWatchInput& i) { i.LastStorm = i.Now - 9 * kMin; }, SubstormVeto::StormThisHour},
        {"storm announced 22:59", [](SubstormWatchInput& i) { i.LastStorm = i.Now - 11 * kMin; }, SubstormVeto::None},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that one changed condition alone decides the veto.
        SubstormWatchInput in = base;
        c.change(in);
        const SubstormWatchDecision d = DecideSubstormWatch(in);
        EXPECT_EQ(d.Veto, c.veto) << c.name << ": " << SubstormVetoName(d.Veto);
        EXPECT_EQ(d.Notify, c.veto == SubstormVeto::None) << c.name;
        // Text and Notify go together: a vetoed watch has no text.
        EXPECT_EQ(d.Text.empty(), !d.Notify) << c.name;
    }
    EXPECT_EQ(DecideSubstormWatch(base).Text,
              "Bz at or below -5 nT for 25 min, solar wind 450 km/s; oval chance 60 % this hour");

    // The wind part from a series: Bz <= -5 for 21 minutes at 420 km/s, the newest minute with a Bz 2 minutes ago.
    SolarWindSeries s;
    // Minutes 0 to 8 have -2 and minutes 9 to 29 have -6, which makes 21 strong-south minutes.
    for (int m = 0; m < 30; ++m) s.push_back(Mag(m, m < 9 ? -2 : -6));
    // Minute 31 holds a plasma row without a speed. It must neither hide the 420 km/s of minute 29
    // nor count as the newest wind.
    s = MergeSolarWind(s, {Plasma(25, 380), Plasma(29, 420), Plasma(31, N)});
    SubstormWatchInput in = base;
    // The other conditions stay as in base; FillSubstormWind sets the run, the speed and the
    // newest time from the series.
    in.Now = kT0 + 31 * kMin;
    FillSubstormWind(in, s);
    EXPECT_EQ(in.StrongSouthMinutes, 21);
    EXPECT_EQ(in.Speed, 420);
    ASSERT_TRUE(in.NewestWind.has_value());
    EXPECT_EQ(MinuteNumber(*in.NewestWind), MinuteNumber(kT0) + 29);
    EXPECT_TRUE(DecideSubstormWatch(in).Notify);

    // The plasma feed down for an hour while the field is fresh: the last
    // speed (500 km/s, 60 minutes before the newest Bz) no longer counts.
    SolarWindSeries old;
    // The field runs to minute 89, one minute before now, so neither its age nor the length of the
    // run can cause the veto.
    for (int m = 0; m < 90; ++m) old.push_back(Mag(m, -8));
    old = MergeSolarWind(old, {Plasma(29, 500)});
    SubstormWatchInput stale = base;
    stale.Now = kT0 + 90 * kMin;
    FillSubstormWind(stale, old);
    // The copy of base came in with 450 km/s, so this also shows that the old value is overwritten
    // when no recent speed is found.
    EXPECT_FALSE(std::isfinite(stale.Speed));
    EXPECT_EQ(DecideSubstormWatch(stale).Veto, SubstormVeto::Speed);
}

TEST(SolarWind, SpeedNearTheNewestField) {
    // Minutes 0 and 40 have no plasma, minute 20 has plasma without a speed, and speeds stand at
    // 10 and 50 alone.
    SolarWindSeries s = MergeSolarWind({Mag(0, -1), Mag(40, -1)}, {Plasma(10, 450), Plasma(20, N), Plasma(50, 600)});
    // The search goes back from the given minute, and its limit is inclusive: from 40 to 10 is 30
    // minutes, accepted at 30 and refused at 29. From 45 the speed at 50 is nearer, but it lies
    // ahead, so the one at 10 is taken.
    const struct {
        double at, maxMinutes;
        double want;  // NaN: none
    } cases[] = {
        {40, 30, 450},  // the speed 30 min before, the null at 20 skipped
        {40, 29, N},    // 30 min is too old for a 29-minute limit
        {10, 0, 450},   // at the very minute
        {45, 100, 450},  // a later speed (minute 50) is not taken
        {60, 15, 600},
        {5, 60, N},     // nothing at or before
    };
    for (const auto& c : cases) {
        const SolarWindSample* w = SpeedNear(s, kT0 + c.at * kMin, c.maxMinutes);
        // NaN in the table means that a null pointer is expected; it could not be checked with an
        // equality anyway.
        if (std::isnan(c.want)) {
            EXPECT_EQ(w, nullptr) << c.at << " " << c.maxMinutes;
        } else {
            EXPECT_NE(w, nullptr) << c.at << " " << c.maxMinutes;
            // EXPECT_NE lets the test go on after a failure, so the pointer needs its own check
            // before it is read.
            if (w) {
                EXPECT_EQ(w->Speed, c.want) << c.at << " " << c.maxMinutes;
            }
        }
    }
}

TEST(SolarWindModel, NextHourKp) {
    KpForecast f;
    const TDateTime day = EncodeDateTime(2026, 12, 14);
    for (int j = 0; j < kSlotCount; ++j) {
        // A slot is three hours, 0.125 of a day.
        f.KpTimes[j] = day + j * 0.125;
        f.KpValues[j] = 2 + (j % 3);  // 21-24 UT: slot 7, Kp 3; 00-03 UT: slot 8, Kp 4
    }
    // At 22:40 the hours from 22 and 23 UT are the ones the estimate may raise; 21 and 24 lie just
    // outside on either side.
    const TDateTime now = EncodeDateTime(2026, 12, 14, 22, 40);
    const double h = 1.0 / 24;
    struct Case {
        const char* name;
        TDateTime hour;
        std::optional<double> estimate;
        std::optional<double> kp;
        double later = 0;  // days added to both the hour and now
    };
    // Within those two hours the larger of estimate and forecast wins: 5.33 beats the 3 of slot 7,
    // while 1.0 leaves it standing. At 24 h slot 8 answers with its 4, whatever the estimate.
    const Case cases[] = {
        {"this hour, estimate higher", day + 22 * h, 5.33, 5.33},
        {"this hour, forecast higher", day + 22 * h, 1.0, 3.0},
        {"this hour, any minute of it", now, 5.33, 5.33},
        {"next hour, estimate higher", day + 23 * h, 5.33, 5.33},
        {"the hour after next keeps the forecast", day + 24 * h, 5.33, 4.0},
        {"the hour before keeps the forecast", day + 21 * h, 5.33, 3.0},
        {"no estimate", day + 23 * h, std::nullopt, 3.0},
        {"equal", day + 22 * h, 3.0, 3.0},
        {"outside the forecast, this hour", day + 22 * h, std::nullopt, std::nullopt, 10},
    };
    for (const Case& c : cases) {
        // Moving the hour and now together keeps "this hour" true while both leave the forecast,
        // so the empty result comes from the lack of any value and not from a distant hour.
        const auto kp = NextHourKp(f, c.hour + c.later, now + c.later, c.estimate);
        ASSERT_EQ(kp.has_value(), c.kp.has_value()) << c.name;
        if (kp) {
            EXPECT_DOUBLE_EQ(*kp, *c.kp) << c.name;
        }
    }
    // Without a forecast the estimate alone counts for the coming hour.
    EXPECT_EQ(NextHourKp(f, now + 10, now + 10, 2.67), std::optional<double>(2.67));
}

TEST(SolarWindModel, KpEstimateFreshnessAndText) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 22, 40);
    struct Case {
        const char* name;
        double kp;
        // Negative when the estimate's time lies ahead of the clock.
        double minutesOld;
        const char* text;  // "" when not fresh
    };
    // An estimate counts from one minute ahead of the clock up to 60 minutes old, and its age is
    // added once it is over 15 minutes. The Kp is rounded to one decimal: 5.33 gives 5.3 and 4.67
    // gives 4.7.
    const Case cases[] = {
        {"a minute old", 5.33, 1, "Kp now (estimate) 5.3"},
        {"15 minutes old: no age yet", 5.33, 15, "Kp now (estimate) 5.3"},
        {"16 minutes old: with its age", 5.33, 16, "Kp now (estimate) 5.3 (16 min old)"},
        {"an hour old: still counts", 4.67, 60, "Kp now (estimate) 4.7 (1 h old)"},
        {"61 minutes old: stale", 4.67, 61, ""},
        {"a minute ahead of the clock", 2.0, -1, "Kp now (estimate) 2.0"},
        {"two minutes ahead of the clock", 2.0, -2, ""},
        {"not a number", N, 1, ""},
    };
    for (const Case& c : cases) {
        const KpEstimate e{c.kp, now - c.minutesOld * kMin};
        // An empty expected text stands for an estimate that is not fresh, so one column serves
        // both checks.
        EXPECT_EQ(KpEstimateFresh(e, now), *c.text != 0) << c.name;
        EXPECT_EQ(KpEstimateText(e, now), c.text) << c.name;
    }
}

TEST(SolarWindModel, TimelineTakesTheLargerOfForecastAndEstimateForTwoHours) {
    KpForecast f;
    const TDateTime day = EncodeDateTime(2026, 12, 14);
    for (int j = 0; j < kSlotCount; ++j) {
        f.KpTimes[j] = day + j * 0.125;
        // A flat forecast of 3, so a different Kp in the result must come from the estimate or the
        // override.
        f.KpValues[j] = 3;
    }
    TonightInput in;
    in.Latitude = 69.65;
    in.Longitude = 18.96;
    in.Start = EncodeDateTime(2026, 12, 14, 22, 0);
    // The six hours run from 22 to 03 UT and cross midnight; the estimate reaches 22 and 23.
    in.Hours = 6;
    in.Forecast = f;
    // The chance grows with the Kp the hour is computed with.
    in.OvalChance = [](const OvalChanceQuery& q) { return static_cast<int>(std::lround(q.Kp * 10)); };
    struct Case {
        const char* name;
        std::optional<double> estimate;
        std::optional<double> override_;
        std::vector<double> kp;  // the six hours from 22 UT
        std::vector<bool> estimated;
    };
    // An hour is marked as estimated just where the estimate is above the forecast; an equal value
    // leaves the mark off. A Kp set by hand goes before both, even when it is lower, and reaches
    // all six hours.
    const Case cases[] = {
        {"no estimate", std::nullopt, std::nullopt, {3, 3, 3, 3, 3, 3}, {0, 0, 0, 0, 0, 0}},
        {"estimate above the forecast", 5.33, std::nullopt, {5.33, 5.33, 3, 3, 3, 3}, {1, 1, 0, 0, 0, 0}},
        {"estimate below the forecast", 1.67, std::nullopt, {3, 3, 3, 3, 3, 3}, {0, 0, 0, 0, 0, 0}},
        {"estimate equal to the forecast", 3, std::nullopt, {3, 3, 3, 3, 3, 3}, {0, 0, 0, 0, 0, 0}},
        {"a Kp set by hand holds", 5.33, 2, {2, 2, 2, 2, 2, 2}, {0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        // The input is shared by the cases, so both fields are written each time; an empty
        // optional clears the value of the case before.
        in.KpEstimate = c.estimate;
        in.KpOverride = c.override_;
        const std::vector<TonightHour> hours = TonightTimeline(in);
        // The loop below reads six entries from the expected lists, so a different count must stop
        // the test here.
        ASSERT_EQ(hours.size(), 6u) << c.name;
        for (std::size_t i = 0; i < hours.size(); ++i) {
            EXPECT_TRUE(hours[i].HasForecast) << c.name << " hour " << i;
            EXPECT_DOUBLE_EQ(hours[i].Kp, c.kp[i]) << c.name << " hour " << i;
            EXPECT_EQ(hours[i].KpEstimated, c.estimated[i]) << c.name << " hour " << i;
            // Dark at Tromsø in December: the oval chance is that of the hour's Kp.
            EXPECT_EQ(hours[i].OvalChance, std::lround(c.kp[i] * 10)) << c.name << " hour " << i;
        }
    }
    // Past the forecast's end, the estimate alone gives the first two hours a Kp.
    in.Start = EncodeDateTime(2026, 12, 20, 22, 0);
    in.KpEstimate = 4;
    // The last case left the override at 2. It would go before the estimate, so it has to be
    // cleared.
    in.KpOverride.reset();
    const std::vector<TonightHour> late = TonightTimeline(in);
    EXPECT_TRUE(late[0].HasForecast && late[0].KpEstimated && late[1].KpEstimated);
    // The third hour lies past the reach of the estimate and has no forecast slot either, so it
    // has no Kp.
    EXPECT_FALSE(late[2].HasForecast);
}
