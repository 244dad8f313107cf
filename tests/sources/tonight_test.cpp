/*
 * Checks how a Kp forecast, the Sun, the Moon and the clouds become an hourly aurora chance, and
 * what is made of the hours afterwards. TonightTimeline produces the list of TonightHour that the
 * rest reads: BestWindow picks a run of hours from it, the summary and the notification put that
 * into words, and the strip draws the hours and finds them again under a click. Many tests skip
 * the timeline and build the hours by hand, so that the expected window or colour follows from a
 * few plain numbers. The command line tests run the whole chain on sample files and compare its
 * text. Hours are half open, from Time to one hour later, and count as ahead until they end.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <regex>
#include <sstream>

#include "astro/bodies.h"
#include "astro/timescales.h"
#include "common/fileio.h"
#include "ovals/ovals.h"
#include "sky/ovalicon.h"
#include "sources/nowcast.h"
#include "spaceweather/tonight.h"
#include "spaceweather/tonightstrip.h"
#include "support/cli.h"
#include "support/clocks.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

// Times are counted in days, so one hour is 1/24.
constexpr double kHour = 1.0 / 24;
// Degrees, with north and east positive.
constexpr double kTromsoLat = 69.6496, kTromsoLon = 18.956;

// A string that can't be parsed fails the test but doesn't stop it, and the text is named in the
// message.
TDateTime Utc(const char* iso) {
    TDateTime t = 0;
    EXPECT_TRUE(ParseIsoUtc(iso, t)) << iso;
    return t;
}

const std::string kForecastFile = (test::SourceDir() / "tests/spaceweather/data/Kp3DsDecimal.txt").string();

// Parses the file anew on each call, so a test may change its copy, as the one with the gap
// between slots does.
KpForecast FixtureForecast() {
    std::string text;
    EXPECT_TRUE(ReadSmallFile(kForecastFile, text));
    const ServerForecast f = ParseServerForecast(text);
    EXPECT_EQ(f.code, kForecastOk);
    return f.forecast;
}

// Hours with given chances (percent, a negative one has no forecast), dark
// throughout, from `start`.
std::vector<TonightHour> Hours(TDateTime start, std::initializer_list<double> chances) {
    std::vector<TonightHour> v;
    for (double c : chances) {
        TonightHour h;
        // The size before the push is the hour's index: the third chance gets start plus two
        // hours.
        h.Time = start + static_cast<double>(v.size()) * kHour;
        h.HasForecast = c >= 0;
        // A missing forecast gets chance 0, so HasForecast alone tells it apart from a real zero.
        h.Chance = c >= 0 ? c : 0;
        h.Darkness = 1;
        v.push_back(h);
    }
    return v;
}

}  // namespace

// Fixes the two factors at their limits and in between.
TEST(Tonight, Factors) {
    // Darkness rises evenly from 0 with the Sun at -6° to 1 at -12° and is held at both ends: -9°
    // is half way and gives 0.5, -7.5° is a quarter of the way and gives 0.25.
    struct Case { double sun, darkness; };
    for (const Case& c : {Case{-30, 1}, Case{-12, 1}, Case{-15, 1}, Case{-9, 0.5}, Case{-7.5, 0.25}, Case{-6, 0}, Case{10, 0}})
        EXPECT_NEAR(DarknessFactor(c.sun), c.darkness, 1e-12) << c.sun;
    // The Moon takes away half of its illuminated share, but just while it is up: 50 % lit at 10°
    // gives 1 - 0.25 = 0.75, and a full Moon at -0.1° leaves the factor at 1.
    struct MoonCase { double elevation, illuminated, factor; };
    for (const MoonCase& c : {MoonCase{10, 100, 0.5}, MoonCase{10, 50, 0.75}, MoonCase{0.1, 0, 1}, MoonCase{-0.1, 100, 1},
                              MoonCase{-30, 100, 1}})
        EXPECT_NEAR(MoonlightFactor(c.elevation, c.illuminated), c.factor, 1e-12) << c.elevation;
}

// Looks up hours inside, at the edges of and outside the three-hour slots. No forecast and a
// forecast of Kp 0 are different answers.
TEST(Tonight, KpOfAnHourFromTheSlots) {
    KpForecast f = FixtureForecast();
    struct Case { const char* at; std::optional<double> kp; };
    // 04:00 lies in the slot from 03 to 06 and gets its 2.33. 23:00 on the last day is still
    // inside the final slot and gives a real 0.0, while midnight after it and the hour before the
    // first slot give nothing.
    const Case cases[] = {
        {"2026-12-14T00:00:00Z", 2.0},   {"2026-12-14T04:00:00Z", 2.33}, {"2026-12-15T12:00:00Z", 5.33},
        {"2026-12-16T23:00:00Z", 0.0},   // the last slot counts for its three hours
        {"2026-12-17T00:00:00Z", std::nullopt}, {"2026-12-13T23:00:00Z", std::nullopt},
    };
    for (const Case& c : cases) {
        const auto kp = ForecastKpAt(f, Utc(c.at));
        // Asserted first, because the comparison below reads both optionals.
        ASSERT_EQ(kp.has_value(), c.kp.has_value()) << c.at;
        if (kp) {
            EXPECT_NEAR(*kp, *c.kp, 1e-9) << c.at;
        }
    }
    // A gap between two slots (a slot missing) has no Kp, not zero.
    for (int j = 5; j < kSlotCount; ++j) f.KpTimes[j] += 0.5;
    // The slots from index 5 on now start 12 hours later. Slot 4 still covers three hours from its
    // own start, so two hours in there is a Kp, and four hours in falls into the gap.
    EXPECT_FALSE(ForecastKpAt(f, f.KpTimes[4] + 4 * kHour));
    EXPECT_TRUE(ForecastKpAt(f, f.KpTimes[4] + 2 * kHour));
}

// Feeds the timeline a constant oval chance and three stages of cloud cover, so that each hour's
// chance can be worked out again from its own factors.
TEST(Tonight, ChanceIsTheProductOfOvalDarknessMoonAndClouds) {
    TonightInput in;
    in.Latitude = kTromsoLat;
    in.Longitude = kTromsoLon;
    in.Start = Utc("2026-12-14T00:00:00Z");
    in.Forecast = FixtureForecast();
    // Records the Kp of each query, which shows that the timeline really called the function.
    std::vector<long double> kps;
    in.OvalChance = [&](const OvalChanceQuery& q) {
        kps.push_back(q.Kp);
        return 80;
    };
    in.CloudCover = [&](TDateTime t) -> std::optional<double> {
        // Unknown before 20 UT, a quarter covered until midnight, then overcast. The three stages
        // reach the three kinds of hour checked below.
        if (t < Utc("2026-12-14T20:00:00Z")) return std::nullopt;
        return t < Utc("2026-12-15T00:00:00Z") ? 25.0 : 100.0;
    };
    const std::vector<TonightHour> hours = TonightTimeline(in);
    ASSERT_EQ(hours.size(), 72u);
    EXPECT_FALSE(kps.empty());
    for (const TonightHour& h : hours) {
        ASSERT_TRUE(h.HasForecast);
        // With full darkness, no moonlight and a quarter of cloud this is 80 * 1 * 1 * 0.75 = 60.
        const double expected = (h.Darkness > 0 ? 80 : 0) * h.Darkness * h.Moonlight * h.Clear;
        EXPECT_NEAR(h.Chance, expected, 1e-9);
    }
    // 11 UT in the polar night: the Sun a few degrees below the horizon, no chance.
    const TonightHour& noon = hours[11];
    // The Sun is down but above -6°, so the darkness factor is 0 and takes the whole chance with
    // it.
    EXPECT_GT(noon.SunElevation, -6);
    EXPECT_LT(noon.SunElevation, 0);
    EXPECT_EQ(noon.Chance, 0);
    // 18 UT: deep night, clouds unknown (clear sky assumed), the Moon's factor alone.
    const TonightHour& evening = hours[18];
    // Clouds that are unknown must leave the chance as it is, not lower it: with darkness 1 just
    // the Moon's factor remains.
    EXPECT_EQ(evening.Darkness, 1);
    EXPECT_FALSE(evening.CloudsKnown);
    EXPECT_NEAR(evening.Chance, 80 * evening.Moonlight, 1e-9);
    // 22 UT: a quarter clouded; after midnight overcast.
    EXPECT_TRUE(hours[22].CloudsKnown);
    EXPECT_NEAR(hours[22].Clear, 0.75, 1e-12);
    // Index 25 is 01 UT on the next day, under full cloud cover, so the clear share and with it
    // the product are 0.
    EXPECT_EQ(hours[25].Chance, 0);
    EXPECT_NEAR(hours[4].Kp, 2.33, 1e-9);
    // The Moon's numbers are those of the ephemeris.
    Ephemeris eph;
    // The Moon's position is computed for the evening hour before its phase is read from the same
    // ephemeris, so both numbers belong to that time.
    const AzEl moon = BodyAzEl(eph, kMoon, evening.Time, kTromsoLat, kTromsoLon);
    EXPECT_NEAR(evening.MoonElevation, static_cast<double>(moon.Elevation), 1e-9);
    EXPECT_NEAR(evening.MoonIlluminated, static_cast<double>(eph.Bodies[kMoon].Phase), 1e-9);
}

// Starts one day before the forecast ends, so most of the 72 hours have no Kp. No cloud source is
// set either, and the timeline has to do without it.
TEST(Tonight, HoursOutsideTheForecastHaveNoChance) {
    TonightInput in;
    in.Latitude = kTromsoLat;
    in.Longitude = kTromsoLon;
    in.Start = Utc("2026-12-16T00:00:00Z");  // 24 h of forecast left
    in.Forecast = FixtureForecast();
    in.OvalChance = [](const OvalChanceQuery&) { return 90; };
    const auto hours = TonightTimeline(in);
    ASSERT_EQ(hours.size(), 72u);
    // Index 23 is the last hour of 16 December and the last one covered. Index 24 is midnight,
    // where the forecast has ended.
    EXPECT_TRUE(hours[23].HasForecast);
    EXPECT_FALSE(hours[24].HasForecast);
    EXPECT_EQ(hours[40].Chance, 0);
    // A Kp set by hand holds for every hour.
    in.KpOverride = 6.5;
    for (const TonightHour& h : TonightTimeline(in)) {
        EXPECT_TRUE(h.HasForecast);
        EXPECT_EQ(h.Kp, 6.5);
    }
}

// Searches hand-made hours for the run that holds the highest chance. A run is a stretch of
// neighbouring hours that all reach the threshold.
TEST(Tonight, BestWindow) {
    const TDateTime t0 = Utc("2026-12-14T20:00:00Z");
    // first and last are hour indexes, both inside the window. An empty hours list is not among
    // the cases.
    struct Case { const char* name; std::vector<TonightHour> hours; TDateTime from; bool found; int first, last; double chance; };
    // In "one run" the hours 1 to 3 with 20, 60 and 30 % reach the limit, so the window starts one
    // hour after t0, ends four hours after it and has chance 60. 20 is enough and 19.9 is not. A
    // start of -1e9 lies far before all hours and excludes none. With a start half an hour after
    // t0, hour 0 still counts because it isn't over.
    const Case cases[] = {
        {"none above 20", Hours(t0, {0, 19.9, 10, 5}), -1e9, false, 0, 0, 0},
        {"one run", Hours(t0, {5, 20, 60, 30, 10}), -1e9, true, 1, 3, 60},
        {"higher of two runs", Hours(t0, {40, 45, 0, 70, 21, 0, 50}), -1e9, true, 3, 4, 70},
        {"earlier of equal runs", Hours(t0, {50, 0, 50}), -1e9, true, 0, 0, 50},
        {"a missing forecast hour breaks a run", Hours(t0, {30, -1, 60}), -1e9, true, 2, 2, 60},
        {"past hours do not count", Hours(t0, {90, 90, 30, 0}), t0 + 2 * kHour, true, 2, 2, 30},
        {"the hour under way counts", Hours(t0, {90, 10}), t0 + 0.5 * kHour, true, 0, 0, 90},
    };
    for (const Case& c : cases) {
        const TonightWindow w = BestWindow(c.hours, kTonightWindowChance, c.from);
        ASSERT_EQ(w.Found, c.found) << c.name;
        // Start, End and Chance are checked just for a window that was found.
        if (!w.Found) continue;
        EXPECT_NEAR(w.Start, t0 + c.first * kHour, 1e-9) << c.name;
        // The end is the end of the last hour, hence last + 1.
        EXPECT_NEAR(w.End, t0 + (c.last + 1) * kHour, 1e-9) << c.name;
        EXPECT_EQ(w.Chance, c.chance) << c.name;
    }
}

// Checks the one-line summary for a window today, a window on a later day and no window at all.
TEST(Tonight, SummaryLine) {
    const TDateTime t0 = Utc("2026-12-14T22:00:00Z");
    // The window runs from 22 to 01 UT, and its chance of 59.6 is shown rounded as 60.
    const TonightWindow tonight{true, t0, t0 + 3 * kHour, 59.6};
    EXPECT_EQ(TonightSummary(tonight, "Tromsø", kTromsoLon, Utc("2026-12-14T15:00:00Z")),
              "Tonight 22\u201301 UT: 60 % at Tromsø");
    // The same hours a day later: the window starts on 15 December while the clock still shows the
    // 14th, so the date takes the place of "Tonight".
    EXPECT_EQ(TonightSummary({true, t0 + 1, t0 + 1 + 3 * kHour, 30}, "Tromsø", kTromsoLon, Utc("2026-12-14T15:00:00Z")),
              "15.12. 22\u201301 UT: 30 % at Tromsø");
    EXPECT_EQ(TonightSummary({}, "Tromsø", kTromsoLon, t0), "No aurora expected in the next 72 h at Tromsø");
    // An outdated saved forecast covers none of the hours to come: nothing is
    // promised either way.
    EXPECT_EQ(TonightSummary({}, "Tromsø", kTromsoLon, t0, kTonightHours, false),
              "No Kp forecast for the next 72 h at Tromsø");
}

// An hour counts as ahead until its end, which is what separates the last two cases.
TEST(Tonight, ForecastAheadLooksOnlyAtHoursNotOver) {
    const TDateTime t0 = Utc("2026-12-14T22:00:00Z");
    // Builds hours that differ in time and in whether they have a forecast. The chance plays no
    // part in this question.
    auto hours = [&](std::initializer_list<bool> known) {
        std::vector<TonightHour> v;
        for (bool k : known) {
            TonightHour h;
            h.Time = t0 + static_cast<double>(v.size()) * kHour;
            h.HasForecast = k;
            v.push_back(h);
        }
        return v;
    };
    // The first hour ends at t0 plus one hour. Asked exactly then it is over, and asked half an
    // hour earlier it still counts.
    const struct {
        const char* name;
        std::vector<TonightHour> hours;
        TDateTime from;
        bool ahead;
    } cases[] = {
        {"empty", {}, t0, false},
        {"none known", hours({false, false, false}), t0, false},
        {"the last hour known", hours({false, false, true}), t0, true},
        {"only the first hour, which is over", hours({true, false, false}), t0 + kHour, false},
        {"the first hour, half over", hours({true, false, false}), t0 + 0.5 * kHour, true},
    };
    for (const auto& c : cases) EXPECT_EQ(HasForecastAhead(c.hours, c.from), c.ahead) << c.name;
}

// Goes through the reasons to send or hold back a notification: the threshold, the chance of the
// best hour, the hours still to come, and what was already sent for this station and night.
TEST(Tonight, NotificationPolicy) {
    // From 12 UT at Tromsø's longitude: hours 0..5 daylight, then a night.
    const TDateTime t0 = Utc("2026-12-14T12:00:00Z");
    // Clears the darkness of indexes 0 to 4, from 12 to 16 UT, and leaves the hours after them
    // dark. The size check lets the helper take shorter lists.
    auto night = [&](std::initializer_list<double> chances) {
        std::vector<TonightHour> v = Hours(t0, chances);
        for (std::size_t i = 0; i < v.size() && i < 5; ++i) v[i].Darkness = 0;
        return v;
    };
    // The hours 6 to 8 with 25, 45 and 35 % form the window from 18 to 21 UT, with 45 % as its
    // best. The cases below vary the threshold and the time around these numbers.
    const auto rising = night({0, 0, 0, 0, 0, 10, 25, 45, 35, 10});
    // Taken from an hour inside the night, so that it names the night of the window whatever time
    // a case uses as now.
    const long tonight = NightOf(t0 + 6 * kHour, kTromsoLon);
    const TonightNotified sentTonight{"Tromsø", tonight};
    struct Case {
        const char* name;
        std::optional<double> threshold;
        std::vector<TonightHour> hours;
        TDateTime now;
        std::optional<TonightNotified> last;
        bool notify;
    };
    // The threshold is compared with the best hour and reached by equality: 45 notifies and 45.001
    // doesn't. One message is sent per station and night, so a later rise to 95 % stays silent,
    // while another station or the night before doesn't block it. A threshold of 15 must also
    // lower the usual 20 % limit of the window, or the 18 % hour would never be found. At 21 UT
    // just the 10 % hour is left.
    const Case cases[] = {
        {"off", std::nullopt, rising, t0, std::nullopt, false},
        {"crosses 30 %", 30, rising, t0, std::nullopt, true},
        {"below the threshold", 50, rising, t0, std::nullopt, false},
        {"exactly at the threshold", 45, rising, t0, std::nullopt, true},
        {"just above the best hour", 45.001, rising, t0, std::nullopt, false},
        {"already sent for this station tonight", 30, rising, t0, sentTonight, false},
        {"a later rise the same night", 30, night({0, 0, 0, 0, 0, 10, 25, 95, 35, 10}), t0 + 3 * kHour, sentTonight, false},
        {"sent for another station", 30, rising, t0, TonightNotified{"Kiruna", tonight}, true},
        {"sent last night", 30, rising, t0, TonightNotified{"Tromsø", tonight - 1}, true},
        {"the window is over", 30, rising, t0 + 9 * kHour, std::nullopt, false},
        {"during the window", 30, rising, t0 + 7.5 * kHour, std::nullopt, true},
        {"a low threshold takes in weaker hours", 15, night({0, 0, 0, 0, 0, 0, 18, 0}), t0, std::nullopt, true},
        {"no dark hour ahead", 30, Hours(t0, {}), t0, std::nullopt, false},
    };
    for (const Case& c : cases) {
        TonightNotifyInput in;
        in.Threshold = c.threshold;
        in.Station = "Tromsø";
        in.Longitude = kTromsoLon;
        in.Now = c.now;
        // The input holds a pointer, so the list has to live until the decision has been made.
        in.Hours = &c.hours;
        in.Last = c.last;
        const TonightNotifyDecision d = DecideTonightNotification(in);
        EXPECT_EQ(d.Notify, c.notify) << c.name;
        // What is to be remembered names the station and the night of the window, the pair that
        // later decisions need to recognise a repeat.
        if (d.Notify) {
            EXPECT_EQ(d.Remember.Station, "Tromsø") << c.name;
            EXPECT_EQ(d.Remember.Night, tonight) << c.name;
            EXPECT_EQ(d.Title, "Aurora tonight at Tromsø") << c.name;
        }
    }
    TonightNotifyInput in;
    in.Threshold = 30;
    in.Station = "Tromsø";
    in.Longitude = kTromsoLon;
    in.Now = t0;
    in.Hours = &rising;
    // The text gives the end of the last hour, not its start: index 8 begins at 20 UT, so the
    // window ends at 21.
    EXPECT_EQ(DecideTonightNotification(in).Text, "18\u201321 UT: 45 % chance");
}

// The notification's hours are read on the clock of its input, each end at
// its own offset.
TEST(Tonight, NotificationHoursReadTheChosenClock) {
    // The same rising evening as in the policy test, written out here because only its reading on
    // different clocks matters.
    const TDateTime t0 = Utc("2026-12-14T12:00:00Z");
    std::vector<TonightHour> rising = Hours(t0, {0, 0, 0, 0, 0, 10, 25, 45, 35, 10});
    for (std::size_t i = 0; i < 5; ++i) rising[i].Darkness = 0;  // the window: 18-21 UT
    // Offsets are in seconds: 19800 is five and a half hours, which turns 18 and 21 UT into 23:30
    // and 02:30. In the summer time case the clock changes at 19 UT, so the start is read at two
    // hours ahead, 20 CEST, and the end at one hour ahead, 22 CET. The zone is then written at
    // both ends.
    const struct {
        const char* name;
        ReadingClock clock;
        const char* text;
    } cases[] = {
        {"UT", {}, "18\u201321 UT: 45 % chance"},
        {"CET", FixedReadingClock(3600, "CET"), "19\u201322 CET: 45 % chance"},
        {"CEST", FixedReadingClock(7200, "CEST"), "20\u201323 CEST: 45 % chance"},
        {"summer time ends inside the window", test::SummerTimeEndsAt(t0 + 7 * kHour),
         "20 CEST\u201322 CET: 45 % chance"},
        {"a half-hour zone, past midnight", FixedReadingClock(19800, "IST"), "23:30\u201302:30 IST: 45 % chance"},
    };
    for (const auto& c : cases) {
        TonightNotifyInput in;
        in.Threshold = 30;
        in.Station = "Tromsø";
        in.Longitude = kTromsoLon;
        in.Now = t0;
        in.Hours = &rising;
        in.Clock = c.clock;
        const TonightNotifyDecision d = DecideTonightNotification(in);
        ASSERT_TRUE(d.Notify) << c.name;
        EXPECT_EQ(d.Text, c.text) << c.name;
        // The window's own text must agree with the notification, so the two can't drift apart in
        // how they write hours.
        EXPECT_EQ(WindowHoursText(d.Window, c.clock) + ": 45 % chance", c.text) << c.name;
    }
}

// The hourly oval chance is the icon's own: where neither the Sun nor the
// Moon symbol is drawn over the sky, the icon and the hour agree exactly.
// (With the Moon up, its symbol may hide a few oval pixels in the icon.)
TEST(Tonight, OvalChanceIsTheIconsChance) {
    // Shared by both calculations, so a difference can't come from the geomagnetic frame.
    const GeomagneticFrame frame;
    struct Case { double lat, lon, kp; const char* at; OvalModel model; };
    const Case cases[] = {
        {kTromsoLat, kTromsoLon, 3, "2026-12-14T22:00:00Z", OvalModel::Starkov},
        {kTromsoLat, kTromsoLon, 6, "2026-12-14T20:00:00Z", OvalModel::Soraas},
        {64.84, -147.72, 5, "2026-12-15T09:00:00Z", OvalModel::Starkov},   // Fairbanks, local night
        {-43.0, 147.3, 7, "2026-06-20T12:00:00Z", OvalModel::Starkov},     // Tasmania, southern winter
    };
    // Two zeros would agree as well. The count makes sure that the comparison was also made where
    // there is something to see.
    int nonZero = 0;
    for (const Case& c : cases) {
        // The first hour from `at` with the Sun and the Moon down.
        TDateTime t = Utc(c.at);
        Ephemeris eph;
        AzEl sun, moon;
        // Steps hour by hour for up to a day. The break leaves t, sun, moon and the ephemeris at
        // the same hour. If no hour fits, the values of the last one tried remain and the
        // assertions after the loop fail.
        for (int i = 0; i < 24; ++i, t += kHour) {
            sun = BodyAzEl(eph, kSun, t, c.lat, c.lon);
            moon = BodyAzEl(eph, kMoon, t, c.lat, c.lon);
            if (sun.Elevation < -1 && moon.Elevation < -1) break;
        }
        ASSERT_LT(moon.Elevation, -1) << c.at;
        ASSERT_LT(sun.Elevation, -1) << c.at;
        // Read after the search, so it is the Sun's right ascension at the hour found. Both the
        // ovals and the hourly chance are given this value.
        const long double sunRA = eph.Bodies[kSun].RA;
        OvalState ovals;
        MakeOvals(c.model, ovals, {c.kp, GreenwichSiderealTimeDeg(JulianDate(t)), sunRA}, frame);
        OvalIconInput icon;
        icon.ObserverLatitude = c.lat;
        icon.ObserverLongitude = c.lon;
        icon.ClockTime = t;
        icon.Kp = c.kp;
        // The icon input points into ovals, which therefore has to stay alive and unchanged until
        // the icon is made.
        icon.NorthOvalPoints = &ovals.NorthOvalPoints;
        icon.SouthOvalPoints = &ovals.SouthOvalPoints;
        // A separate ephemeris, so that making the icon leaves the one from the search as it was.
        Ephemeris iconEph;
        const OvalIconResult r = MakeOvalIcon(icon, iconEph);
        // This call gets no oval points. It has to reach the icon's result from the model, Kp,
        // time and Sun alone, and the results must be equal as whole numbers.
        const int hourly = IconOvalChance(c.model, frame, c.lat, c.lon, c.kp, t, sunRA, sun.Elevation);
        EXPECT_EQ(hourly, r.AuroraChance) << c.at;
        if (hourly > 0) ++nonZero;
    }
    EXPECT_GE(nonZero, 2);
}

// Runs the command on sample files with a station name and then with coordinates, and checks the
// layout of its lines as well as some values.
TEST(CliTonight, PrintsEveryHourAndTheBestWindow) {
    const std::string clouds = (test::SourceDir() / "tests/sources/data/locationforecast-compact.tromso.sample.json").string();
    const test::CliResult r = test::RunCliCapture({"tonight", "--station", "tromsø", "--utc", "2026-12-14T12:34:00",
                                                   "--forecast", kForecastFile, "--clouds", clouds});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::string line;
    std::vector<std::string> all;
    while (std::getline(lines, line)) all.push_back(line);
    // One line for each of the 72 hours and a last one for the best window.
    ASSERT_EQ(all.size(), 73u);
    // Fixes order and format of the fields. Kp, oval and chance may read "none" and clouds
    // "unknown", so a missing value is never printed as a number.
    const std::regex hour(R"(\d{4}-\d\d-\d\dT\d\d:00:00 kp=(\d+\.\d\d|none) sun=-?\d+\.\d moon=-?\d+\.\d/\d+ )"
                          R"(clouds=(\d+|unknown) oval=(\d+|none) chance=(\d+|none))");
    for (int i = 0; i < 72; ++i) EXPECT_TRUE(std::regex_match(all[i], hour)) << all[i];
    // 12:34 is taken back to the whole hour, so the list starts with the hour under way.
    EXPECT_EQ(all[0].rfind("2026-12-14T12:00:00 kp=4.67 ", 0), 0u) << all[0];
    EXPECT_NE(all[0].find(" clouds=50 "), std::string::npos) << all[0];
    EXPECT_NE(all[11].find(" clouds=100 "), std::string::npos) << all[11];  // 23 UT
    // The forecast ends with 16 December, 60 hours after the first line, so the last 12 lines have
    // no Kp.
    EXPECT_NE(all[71].find(" kp=none "), std::string::npos) << all[71];     // past the forecast
    // Which window is best isn't fixed here, just that the line has one of its two forms.
    EXPECT_TRUE(std::regex_match(all[72], std::regex(R"(best=none|best=\S+\.\.\S+ chance=\d+)"))) << all[72];

    // No cloud file is given this time, so the output must say that the clouds are unknown rather
    // than clear.
    const test::CliResult soraas = test::RunCliCapture({"tonight", "--lat", "69.65", "--lon", "18.96", "--utc",
                                                        "2026-12-15T12:00:00", "--forecast", kForecastFile, "--model",
                                                        "soraas"});
    ASSERT_EQ(soraas.code, 0) << soraas.err;
    EXPECT_NE(soraas.out.find(" clouds=unknown "), std::string::npos);
    // 15.12. evening, Kp above 5: a window in the dark hours.
    EXPECT_NE(soraas.out.find("best=2026-12-15T"), std::string::npos) << soraas.out.substr(soraas.out.rfind("best"));
}

// Reads the public table instead of the decimal file. The station is written without its special
// letter and is still found.
TEST(CliTonight, ReadsThePublicServicesForecast) {
    const std::string swpc = (test::SourceDir() / "tests/sources/data/swpc/3-day-forecast.2026_08_01.txt").string();
    const test::CliResult r = test::RunCliCapture({"tonight", "--station", "Tromso", "--utc", "2026-08-01T00:00:00",
                                                   "--swpc", swpc});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream lines(r.out);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    ASSERT_EQ(all.size(), 73u);
    // Day 1 00-03 UT is 3.00, day 2 03-06 UT 4.33, day 3 00-03 UT 3.33: the breakdown table's columns.
    EXPECT_EQ(all[0].rfind("2026-08-01T00:00:00 kp=3.00 ", 0), 0u) << all[0];
    // Index 27 is 24 + 3, so it is 03 UT on the second day. A table read along its rows instead of
    // its columns would show another day's value here.
    EXPECT_EQ(all[27].rfind("2026-08-02T03:00:00 kp=4.33 ", 0), 0u) << all[27];
    EXPECT_EQ(all[48].rfind("2026-08-03T00:00:00 kp=3.33 ", 0), 0u) << all[48];
    // Just the presence of the field is checked for the last hour, with no particular value.
    EXPECT_NE(all[71].find(" kp="), std::string::npos);
}

// Each wrong call must end with code 2 and a message that names the problem.
TEST(CliTonight, BadInput) {
    const auto dir = test::OutputDir("cli-tonight");
    const std::string badClouds = (dir / "clouds.json").string();
    // This is valid JSON with the list of hours missing, so the message has to come from the check
    // of the content and not from the parser.
    WriteFileAtomically(badClouds, R"({"properties":{"meta":{}}})");
    struct Case { std::vector<std::string> words; const char* message; };
    // One forecast source is needed: giving neither and giving both lead to the same message. In
    // the last case the file is readable but has the other format, so it fails on its content.
    // Some entries look for a short fragment, enough to name the option at fault.
    const Case cases[] = {
        {{"tonight", "--forecast", kForecastFile}, "give --station NAME or --lat DEG --lon DEG"},
        {{"tonight", "--station", "Atlantis", "--forecast", kForecastFile}, "no built-in station"},
        {{"tonight", "--lat", "95", "--lon", "0", "--forecast", kForecastFile}, "lat"},
        {{"tonight", "--lat", "60", "--lon", "0", "--forecast", kForecastFile, "--model", "x"}, "--model"},
        {{"tonight", "--lat", "60", "--lon", "0", "--forecast", (dir / "missing").string()}, "cannot read"},
        {{"tonight", "--lat", "60", "--lon", "0", "--forecast", kForecastFile, "--clouds", badClouds}, "no \"timeseries\""},
        {{"tonight", "--lat", "60", "--lon", "0", "--forecast", kForecastFile, "--utc", "yesterday"}, "time must be"},
        {{"tonight", "--lat", "60", "--lon", "0"}, "give --forecast FILE or --swpc FILE"},
        {{"tonight", "--lat", "60", "--lon", "0", "--forecast", kForecastFile, "--swpc", kForecastFile},
         "give --forecast FILE or --swpc FILE"},
        {{"tonight", "--lat", "60", "--lon", "0", "--swpc", kForecastFile}, "Invalid 3-day"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCliCapture(c.words);
        EXPECT_EQ(r.code, 2) << c.message;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        // One line break means one line of output: no usage text and no second message follow the
        // first.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// Checks the value printed for a place, and that a file cut short is refused.
TEST(CliNowcast, ValueAtAPlace) {
    const std::string file = (test::SourceDir() / "tests/sources/data/ovation-aurora.2026_08_01.json").string();
    const test::CliResult r = test::RunCliCapture({"nowcast", file, "--lat", "69.5", "--lon", "18.5"});
    ASSERT_EQ(r.code, 0) << r.err;
    // Compared as a whole, so the order of the fields, the form of both times and the single
    // closing line break are fixed too.
    EXPECT_EQ(r.out, "observed=2026-08-01T18:16:00Z forecast=2026-08-01T19:52:00Z value=8.5\n");
    const auto dir = test::OutputDir("cli-nowcast");
    const std::string cut = (dir / "cut.json").string();
    std::string text;
    ASSERT_TRUE(ReadSmallFile(file, text, 8 << 20));
    // A third of the file is the start of valid JSON that never closes, as a broken transfer would
    // leave it.
    WriteFileAtomically(cut, text.substr(0, text.size() / 3));
    const test::CliResult bad = test::RunCliCapture({"nowcast", cut, "--lat", "69.5", "--lon", "18.5"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("nowcast rejected: not complete JSON"), std::string::npos) << bad.err;
}

// Draws 30 hours at design size and looks at single pixels of cells, marks and outline. Then it
// asks the hit test for the same places, since drawing and clicking have to agree.
TEST(TonightStrip, CellsMarksAndHits) {
    const TDateTime t0 = Utc("2026-12-14T12:00:00Z");
    TonightStripInput in;
    in.Hours = Hours(t0, {0, 10, 50, 100, -1});
    in.Hours[1].SunElevation = -20;  // dark
    in.Hours[2].MoonElevation = 15;  // Moon up
    // Fills the list up with copies of the hour without forecast. Thirty hours need a second row,
    // so the layout is tested beyond the first one.
    in.Hours.resize(30, in.Hours[4]);
    // The copies carry the time of hour 4, so those from index 5 on get their own times.
    for (std::size_t i = 5; i < in.Hours.size(); ++i) in.Hours[i].Time = t0 + static_cast<double>(i) * kHour;
    in.ChosenHour = 3;
    const QImage img = MakeTonightStrip(in);
    ASSERT_EQ(img.size(), TonightStripSize(30));
    ASSERT_GE(img.width(), kTonightDateWidth + kTonightRowHours * kTonightCellWidth);  // the dates left of the cells
    ASSERT_EQ(img.height(), 2 * kTonightRowHeight + kTonightCreditHeight);  // 30 hours: two rows
    // Reads a pixel at an offset from the cell's corner, which keeps the checks independent of the
    // row the hour is in.
    auto at = [&](int hour, int dx, int dy) { return img.pixel(TonightCellOrigin(hour) + QPoint(dx, dy)); };
    // Hour 29 is in the second row, and hour 3 is left for the outline check below.
    for (int i : {0, 1, 2, 4, 29}) EXPECT_EQ(at(i, 6, 10), TonightCellColor(in.Hours[i])) << i;
    EXPECT_EQ(qRgb(70, 70, 70), TonightCellColor(in.Hours[4]));  // no forecast: grey
    // Hour 1 has 10 % and hour 2 has 50 %, so the colour has to get greener with the chance.
    EXPECT_LT(qGreen(TonightCellColor(in.Hours[1])), qGreen(TonightCellColor(in.Hours[2])));
    // The Sun-down bar under the dark hour only.
    const int bar = kTonightCellHeight + 2;
    EXPECT_EQ(at(1, 6, bar), qRgb(60, 90, 200));
    EXPECT_NE(at(0, 6, bar), qRgb(60, 90, 200));
    // The Moon's dot under hour 2 only.
    EXPECT_GT(qRed(at(2, kTonightCellWidth / 2, bar + 5)), 150);
    EXPECT_LT(qRed(at(0, kTonightCellWidth / 2, bar + 5)), 100);
    // The chosen hour is outlined in white.
    EXPECT_EQ(at(3, 0, 5), qRgb(255, 255, 255));
    // Hits: every cell's centre gives its hour; outside none.
    for (int i = 0; i < 30; ++i) {
        const QPoint c = TonightCellOrigin(i) + QPoint(6, 10);
        // Goes through both rows, so the hour must come from x and y together.
        EXPECT_EQ(TonightStripHourAt(c.x(), c.y(), 30), i);
    }
    // Just below the second row there is no cell, so the answer is -1. The same holds for a
    // negative x, which must not be rounded into the first column.
    EXPECT_EQ(TonightStripHourAt(5, kTonightRowHeight * 2 + 3, 30), -1);
    EXPECT_EQ(TonightStripHourAt(-1, 5, 30), -1);
}

// Compares a strip drawn at 1.5 with the plain one, pixel for pixel at matching places, and then
// checks how the scale is chosen.
TEST(TonightStrip, DrawnLargerForARoomyStrip) {
    const TDateTime t0 = Utc("2026-12-14T12:00:00Z");
    TonightStripInput in;
    in.Hours = Hours(t0, {0, 10, 50, 100, -1});
    in.Hours[1].SunElevation = -20;
    in.ChosenHour = 3;
    const QImage small = MakeTonightStrip(in);
    in.Scale = 1.5;
    const QImage large = MakeTonightStrip(in);
    const QSize plain = TonightStripSize(5);
    ASSERT_EQ(small.size(), plain);
    // Both sides are rounded up, so no part of the scaled design is cut off.
    ASSERT_EQ(large.size(), QSize(int(std::ceil(plain.width() * 1.5)), int(std::ceil(plain.height() * 1.5))));
    // The same cells, marks and outline at the scaled places.
    for (int i : {0, 1, 2, 3, 4}) {
        for (const QPoint d : {QPoint(6, 10), QPoint(6, kTonightCellHeight + 2), QPoint(0, 5)}) {
            // The three offsets touch the cell's fill, the place of the Sun-down bar and the left
            // edge, where the outline of the chosen hour is.
            const QPoint p = TonightCellOrigin(i) + d;
            // At 1.5 the plain pixel p covers the range from 1.5 p to 1.5 p + 1.5. Half a pixel is
            // added before cutting to a whole number so that the pixel read is entirely inside it:
            // for p = 1 the range is 1.5 to 3 and pixel 2 is read.
            EXPECT_EQ(large.pixel(QPoint(int(p.x() * 1.5 + 0.5), int(p.y() * 1.5 + 0.5))), small.pixel(p))
                << "hour " << i << " at " << d.x() << "," << d.y();
        }
    }
    // The scale that fits a strip area: quarter steps, never below 1.
    const QSize b = TonightStripSize(72);  // three rows and the legend
    // The tighter side decides, and the result goes down to a quarter step. A height of 1.6 times
    // gives 1.5, a width of 1.3 times gives 1.25, and a room one pixel short of double width gives
    // 1.75. A room lower than the strip itself still gives 1.
    const struct {
        QSize room;
        double scale;
    } cases[] = {
        {b, 1},
        {{100, 100}, 1},
        {{1900, int(b.height() * 1.6)}, 1.5},
        {b * 2, 2},
        {{b.width() * 2 - 1, b.height() * 2}, 1.75},
        {{2000, b.height() - 1}, 1},
        {{int(b.width() * 1.3), 1000}, 1.25},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TonightStripScale(c.room, 72), c.scale) << c.room.width() << "x" << c.room.height();
}

namespace {
// Pixels of exactly `colour` in a rectangle of device pixels.
int CountExactly(const QImage& img, QRect r, QRgb colour) {
    int n = 0;
    // Clipped to the image, so a rectangle reaching over the edge doesn't read pixels that aren't
    // there.
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) n += (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return n;
}
// Rows of a rectangle (device pixels) holding light text pixels.
int InkRows(const QImage& img, QRect r) {
    // -1 means that no row with light pixels was found yet.
    int top = -1, bottom = -1;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            if (qRed(img.pixel(x, y)) > 130) {
                // The first light pixel settles a row, so the scan goes on with the next one. top
                // stays at the first such row while bottom moves along.
                if (top < 0) top = y;
                bottom = y;
                break;
            }
    // The height from the first to the last lit row, with any blank rows between them included, or
    // 0 if there was no light pixel.
    return top < 0 ? 0 : bottom - top + 1;
}
// Near-white pixels (the dates) in a rectangle of device pixels.
int White(const QImage& img, QRect r) {
    int n = 0;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb p = img.pixel(x, y);
            // All three channels must be above 230, which leaves out the coloured cells and the
            // grey marks.
            n += qRed(p) > 230 && qGreen(p) > 230 && qBlue(p) > 230;
        }
    return n;
}
}  // namespace

// Draws 72 hours for rooms of different sizes and pixel ratios. Positions are computed from the
// geometry's design coordinates, and both the picture and the hit test are checked there.
TEST(TonightStrip, DrawnForItsRoomWithDatesLegendAndHits) {
    const TDateTime t0 = Utc("2026-12-14T15:00:00Z");
    TonightStripInput in;
    std::vector<double> chances;
    // Every fifth hour, beginning with index 4, has no forecast. The others get i * 7 modulo 101,
    // which stays between 0 and 100 and gives neighbours different colours.
    for (int i = 0; i < 72; ++i) chances.push_back(i % 5 == 4 ? -1 : (i * 7) % 101);
    in.Hours = Hours(t0, {});
    for (int i = 0; i < 72; ++i) {
        // Each call makes a list of one hour, whose time is the start passed in, so i has to be
        // added here.
        in.Hours.push_back(Hours(t0 + i * kHour, {chances[i]}).front());
        in.Hours.back().SunElevation = i % 24 < 12 ? -20 : 5;
        in.Hours.back().MoonElevation = i % 3 == 0 ? 10 : -10;
        // Hours with an odd index are unknown, those divisible by four are known and covered, and
        // the remaining even ones are known and clear. A cloud mark is therefore expected under
        // every fourth hour.
        in.Hours.back().CloudsKnown = i % 2 == 0;
        in.Hours.back().CloudCover = i % 4 == 0 ? 100 : 0;
    }
    in.Clock = FixedReadingClock(3600, "CET");  // local midnight at 23 UT: the ninth hour of each row
    in.CloudsShown = true;
    // The empty size asks for the fixed design. The two entries of 1900 x 384 differ just in pixel
    // ratio, and the last room is too small for the design.
    const struct {
        QSize size;
        double ratio;
    } cases[] = {{{}, 1}, {TonightStripSize(72), 1}, {{800, 230}, 1}, {{1900, 384}, 1}, {{1900, 384}, 2},
                 {{1280, 300}, 1.25}, {{300, 150}, 1}};
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + " @" +
                                  std::to_string(c.ratio);
        in.Size = c.size;
        in.PixelRatio = c.ratio;
        const QImage img = MakeTonightStrip(in);
        const TonightStripGeometry g =
            c.size.isEmpty() ? TonightStripFixedGeometry(72) : TonightStripGeometryFor(c.size, 72);
        // A design position passes through two factors: with Scale 1.5 and a pixel ratio of 2 one
        // design unit is three device pixels wide.
        const double k = g.Scale * c.ratio;  // design to device pixels
        if (!c.size.isEmpty()) {
            // The picture is as large as the room in device pixels, rounded to the nearest whole
            // number and not up.
            EXPECT_EQ(img.size(), QSize(int(std::lround(c.size.width() * c.ratio)),
                                        int(std::lround(c.size.height() * c.ratio))))
                << where;
            // The design fills the width and fits the height.
            EXPECT_LE(g.Design().height() * g.Scale, c.size.height() + 0.5) << where;
            EXPECT_NEAR(g.Design().width() * g.Scale, std::max(c.size.width(), 0), 13 * g.Scale) << where;
        }
        auto device = [&](QPointF design) { return QPoint(int(design.x() * k), int(design.y() * k)); };
        for (int i = 0; i < 72; ++i) {
            const QRectF cell = g.Cell(i);
            // The cell shows its hour's colour where a click finds that hour,
            // as do its labels and marks above and below.
            EXPECT_EQ(img.pixel(device(cell.center())), TonightCellColor(in.Hours[i])) << where << " hour " << i;
            EXPECT_EQ(g.HourAt(cell.center()), i) << where;
            // The label above a cell and the marks under it belong to the same hour, so a click a
            // little beside the colour still finds it.
            EXPECT_EQ(g.HourAt(cell.center() - QPointF(0, kTonightCellTop - 2)), i) << where;
            EXPECT_EQ(g.HourAt(cell.center() + QPointF(0, kTonightRowHeight - kTonightCellTop - 12)), i) << where;
            if (g.Scale < 1) continue;  // a room too small: the marks are under a pixel high
            // The cloud mark: bright grey under a covered hour, nothing under a clear one.
            const QPointF mark(cell.center().x(), cell.bottom() + 11.5);  // the middle of the bar
            // An hour with unknown clouds must not be marked either, even if a cover is stored
            // with it, so both conditions are needed.
            const bool covered = in.Hours[i].CloudsKnown && in.Hours[i].CloudCover >= 100;
            // 0xBEBEC8 is the same colour as the qRgb(190, 190, 200) looked for in the legend
            // below.
            EXPECT_EQ((img.pixel(device(mark)) & 0xFFFFFF) == 0xBEBEC8u, covered) << where << " hour " << i;
        }
        // One unit left of the first cell is still the date column and belongs to no hour.
        EXPECT_EQ(g.HourAt(QPointF(kTonightDateWidth - 1, 30)), -1) << "the date column";
        if (g.Scale < 1) {
            EXPECT_EQ(img.size(), c.size) << "drawn smaller rather than cut";
            continue;
        }
        // Each row's local date in the date column; the new local day under its midnight.
        for (int row = 0; row < 3; ++row) {
            // Drawn in a little from the left edge and from the cells, so that pixels of the first
            // cell can't be taken for the date.
            const QRectF dates(2, row * kTonightRowHeight + kTonightCellTop, kTonightDateWidth - 6, kTonightCellHeight);
            EXPECT_GT(White(img, QRect(device(dates.topLeft()), device(dates.bottomRight()))), 15) << where << row;
            // The row begins at 15 UT, which is 16 CET, so local midnight is eight hours on:
            // indexes 8, 32 and 56.
            const QRectF midnight = g.Cell(row * 24 + 8);
            const QRectF under(midnight.x() - 12, midnight.bottom() + 14, 24, 12);
            EXPECT_GT(White(img, QRect(device(under.topLeft()), device(under.bottomRight()))), 3) << where << row;
        }
        // The legend below the rows shows the marks' colours.
        const QRect legend(device(QPointF(0, 3 * kTonightRowHeight)), device(QPointF(g.Design().width() - 1, g.Design().height() - 1)));
        EXPECT_GT(CountExactly(img, legend, qRgb(60, 90, 200)), 10) << where;   // dark
        EXPECT_GT(CountExactly(img, legend, qRgb(190, 190, 200)), 10) << where;  // clouds
        // Labels grow with the picture: the UT hours over the first row.
        const int ink = InkRows(img, QRect(device(QPointF(kTonightDateWidth, 0)),
                                           device(QPointF(g.Design().width() - 1, kTonightCellTop - 1))));
        // Divided by the pixel ratio, because a picture for a dense screen has more rows for the
        // same visible height. Below scale 1 the demand shrinks with the picture.
        EXPECT_GE(ink / c.ratio, 7 * std::min(1.0, g.Scale)) << where;
        if (c.size == QSize(1900, 384)) {
            EXPECT_GE(g.Scale, 1.5) << "the strip area at 1920 x 1080";
            EXPECT_GE(ink / c.ratio, 11) << where;
        }
        img.save(QString::fromStdString(
            (test::OutputDir("pictures") / ("tonight-strip-" + std::to_string(c.size.width()) + ".png")).string()));
    }
}

// The lower hour line reads the chosen clock hour by hour, named by its
// zone (both names across a change of summer time), and is hidden on the
// UT clock; the dates follow that clock.
TEST(TonightStrip, HourLineReadsTheChosenClock) {
    // Central Europe leaves summer time at this moment: 03:00 CEST becomes 02:00 CET.
    const TDateTime change = Utc("2026-10-25T01:00:00Z");
    struct Case {
        const char* name;
        TDateTime start;
        ReadingClock clock;
        std::vector<std::string> rowZones;  // empty: the line is hidden
        const char* firstDate;
    };
    // The first date is that of the chosen clock. 22 UT on 20 June is midnight CEST on the 21st,
    // and 20 UT on 14 December is 01:30 IST on the 15th. In the case with the change the first row
    // runs from 15 UT to 15 UT and contains it, so that row alone carries both zone names.
    const Case cases[] = {
        {"UT", Utc("2026-12-14T15:00:00Z"), {}, {}, "Mon 14.12."},
        {"CET in winter", Utc("2026-12-14T15:00:00Z"), FixedReadingClock(3600, "CET"), {"CET", "CET", "CET"}, "Mon 14.12."},
        {"CEST in summer", Utc("2026-06-20T22:00:00Z"), FixedReadingClock(7200, "CEST"), {"CEST", "CEST", "CEST"},
         "Sun 21.06."},
        {"summer time ends in the first row", Utc("2026-10-24T15:00:00Z"), test::SummerTimeEndsAt(change),
         {"CEST/CET", "CET", "CET"}, "Sat 24.10."},
        {"a half-hour zone", Utc("2026-12-14T20:00:00Z"), FixedReadingClock(19800, "IST"), {"IST", "IST", "IST"},
         "Tue 15.12."},
    };
    // Filled by the UT case, which therefore has to stay first in the list: the later pictures are
    // compared with it.
    QImage utPicture;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TonightStripInput in;
        for (int i = 0; i < kTonightHours; ++i) in.Hours.push_back(Hours(c.start + i * kHour, {10}).front());
        in.Clock = c.clock;
        const TonightStripLabels l = TonightStripLabelsFor(in);
        EXPECT_EQ(l.ClockLine, !c.rowZones.empty());
        ASSERT_EQ(l.RowZones.size(), 3u);
        ASSERT_EQ(l.ClockHours.size(), std::size_t(kTonightHours));
        for (std::size_t row = 0; row < 3; ++row)
            EXPECT_EQ(l.RowZones[row].toStdString(), c.rowZones.empty() ? "" : c.rowZones[row]) << "row " << row;
        EXPECT_EQ(l.RowDates[0].toStdString(), c.firstDate);
        for (int i = 0; i < kTonightHours; ++i) {
            const TDateTime t = in.Hours[static_cast<std::size_t>(i)].Time;
            const int utSeconds = DecodeDateTime(t).hour * 3600;
            // The offset is asked for each hour, so a change inside the strip is followed. Minutes
            // are dropped by the whole division: 20 UT plus five and a half hours is 25.5, cut to
            // 25, and (25 + 24) % 24 gives 1.
            const int expected = ((utSeconds + c.clock.OffsetAt(t)) / 3600 + 24) % 24;
            EXPECT_EQ(l.ClockHours[static_cast<std::size_t>(i)], expected) << "hour " << i;
        }
        // The lower line's name in the date column is drawn, or nothing there.
        const QImage img = MakeTonightStrip(in);
        // Counts lit pixels in the date column at the height of the lower hour line of the first
        // row, where the zone's name goes.
        int ink = 0;
        for (int y = kTonightCellTop + kTonightCellHeight + 14; y < kTonightCellTop + kTonightCellHeight + 27; ++y)
            for (int x = 2; x < kTonightDateWidth - 6; ++x) ink += qGreen(img.pixel(x, y)) > 100;
        EXPECT_EQ(ink > 0, l.ClockLine) << ink;
        if (!l.ClockLine) utPicture = img;
        else EXPECT_NE(img, utPicture);
    }
    // The hours on both sides of the change: the same clock hour twice, once in each zone.
    TonightStripInput around;
    // These hours start at 23, 00, 01 and 02 UT. The first two are read two hours ahead as 1 and
    // 2, the others one hour ahead as 2 and 3.
    around.Hours = Hours(change - 2 * kHour, {10, 10, 10, 10});
    around.Clock = test::SummerTimeEndsAt(change);
    EXPECT_EQ(TonightStripLabelsFor(around).ClockHours, (std::vector<int>{1, 2, 2, 3}));

    // The tooltip's first line, on each clock.
    const struct {
        // On a clock other than UT the UT hours follow in brackets, so the two hours that both
        // read 02:00–03:00 on 25 October can be told apart. The end is one hour after the start on
        // the start's own offset: the hour before the change ends at 03:00 CEST, not at 02:00 CET.
        // The weekday and date are the local ones.
        const char* at;
        ReadingClock clock;
        const char* line;
    } tips[] = {
        {"2026-12-14T21:00:00Z", {}, "Mon 14.12. 21:00–22:00 UT"},
        {"2026-12-14T21:00:00Z", FixedReadingClock(3600, "CET"), "Mon 14.12. 22:00–23:00 CET (21:00–22:00 UT)"},
        {"2026-06-20T21:00:00Z", FixedReadingClock(7200, "CEST"), "Sat 20.06. 23:00–00:00 CEST (21:00–22:00 UT)"},
        {"2026-10-25T00:00:00Z", test::SummerTimeEndsAt(change), "Sun 25.10. 02:00–03:00 CEST (00:00–01:00 UT)"},
        {"2026-10-25T01:00:00Z", test::SummerTimeEndsAt(change), "Sun 25.10. 02:00–03:00 CET (01:00–02:00 UT)"},
        {"2026-12-14T21:00:00Z", FixedReadingClock(19800, "IST"), "Tue 15.12. 02:30–03:30 IST (21:00–22:00 UT)"},
    };
    for (const auto& c : tips) {
        TonightHour h;
        h.Time = Utc(c.at);
        const QString text = TonightHourText(h, c.clock);
        // Takes the text up to the first line break, as the lines about the chance are covered by
        // the next test.
        EXPECT_EQ(text.section('\n', 0, 0).toStdString(), c.line) << c.at;
    }
}

// Sets an hour's values by hand and looks for each of them in the tooltip, then turns Moon, clouds
// and forecast off and looks for the other wording.
TEST(TonightStrip, AnHoursTooltipSaysWhatItsChanceIsMadeOf) {
    TonightHour h;
    h.Time = Utc("2026-12-14T21:00:00Z");
    h.HasForecast = true;
    h.Kp = 5.67;
    h.OvalChance = 40;
    h.SunElevation = -14.2;
    h.Darkness = 1;
    h.MoonElevation = 12;
    h.MoonIlluminated = 34;
    h.Moonlight = 0.83;
    h.CloudsKnown = true;
    h.CloudCover = 20;
    h.Clear = 0.8;
    // Matches the factors above: 40 * 1 * 0.83 * 0.8 is 26.56, rounded to 27.
    h.Chance = 27;
    const std::string text = TonightHourText(h, FixedReadingClock(3600, "CET")).toStdString();
    for (const char* part : {"Mon 14.12. 22:00–23:00 CET (21:00–22:00 UT)", "Kp 5.67", "Oval chance 40 %",
                             "Darkness 100 % (Sun at -14.2°)", "Moon up, 34 % lit", "Clouds 20 %", "Chance 27 %"})
        EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
    // Just these three are changed. The old Kp, cloud cover and chance are still stored, so the
    // text has to follow the flags and not the numbers.
    h.MoonElevation = -3;
    h.CloudsKnown = false;
    h.HasForecast = false;
    // On the UT clock the UT hour alone.
    const std::string none = TonightHourText(h, {}).toStdString();
    EXPECT_EQ(none.substr(0, none.find('\n')), "Mon 14.12. 21:00–22:00 UT");
    for (const char* part : {"21:00–22:00 UT", "No Kp forecast", "Moon down", "Clouds unknown"})
        EXPECT_NE(none.find(part), std::string::npos) << part << " in\n" << none;
    // The search is case sensitive, so it finds the line with the total chance and not a mention
    // of "Oval chance".
    EXPECT_EQ(none.find("Chance"), std::string::npos) << none;
}

namespace {
// The coming 48 hours at a place, darkness from the Sun (no forecast needed).
std::vector<TonightHour> DarknessAhead(double lat, double lon, TDateTime now) {
    TonightInput in;
    in.Latitude = lat;
    in.Longitude = lon;
    // Begins with the hour under way, so that a night already in progress is in the list from its
    // current hour.
    in.Start = WholeHour(now);
    // Two days, so that the whole coming night is included even when the present one is skipped.
    in.Hours = 48;
    // The callers need just the darkness. They fill in a forecast and a chance themselves if they
    // want them.
    in.OvalChance = [](const OvalChanceQuery&) { return 0; };
    return TonightTimeline(in);
}
}  // namespace

// Checks which night is meant at a given place and time: the one under way, the coming one, or
// none because the Sun doesn't go low enough.
TEST(Tonight, TheNightANotificationSpeaksOf) {
    using Kind = NotificationNight::Kind;
    struct Case {
        const char* name;
        double lat, lon;
        const char* now;  // UT
        Kind kind;
        int nightAfterNow;  // the night meant: NightOf(now) + this
    };
    // Nights are counted from local solar noon to noon. At Tromsø's longitude, 18.956 / 360 of a
    // day is about 76 minutes, so 10:30 UT is 11:46 local and the coming night has the next
    // number, while at 11:30 UT noon is past and NightOf(now) already names it. In morning
    // twilight the old number still holds although its dark hours are over, which is why the
    // offset is 1 there as well.
    const Case cases[] = {
        {"mid latitude, evening", 48.1, 11.6, "2026-12-14T19:00:00Z", Kind::Night, 0},
        {"mid latitude, after midnight", 48.1, 11.6, "2026-12-15T02:30:00Z", Kind::Night, 0},
        {"mid latitude, morning twilight", 48.1, 11.6, "2026-12-15T06:30:00Z", Kind::Night, 1},
        {"mid latitude, afternoon", 48.1, 11.6, "2026-12-15T13:30:00Z", Kind::Night, 0},
        {"mid latitude summer, dawn already", 48.1, 11.6, "2026-06-21T03:30:00Z", Kind::Night, 1},
        {"Tromsø in December, before local noon", kTromsoLat, kTromsoLon, "2026-12-14T10:30:00Z", Kind::Night, 1},
        {"Tromsø in December, after local noon", kTromsoLat, kTromsoLon, "2026-12-14T11:30:00Z", Kind::Night, 0},
        {"polar night, before local noon", 78.22, 15.65, "2026-12-14T10:40:00Z", Kind::PolarNight, 1},
        {"polar night, late evening", 78.22, 15.65, "2026-12-14T22:00:00Z", Kind::PolarNight, 0},
        {"midnight sun", kTromsoLat, kTromsoLon, "2026-06-21T22:00:00Z", Kind::NoNight, 0},
        {"light summer night", 63.0, 24.9, "2026-06-21T21:00:00Z", Kind::NoNight, 0},
        {"southern winter, evening", -42.9, 147.3, "2026-06-21T09:00:00Z", Kind::Night, 0},
        {"southern winter, morning", -42.9, 147.3, "2026-06-21T22:00:00Z", Kind::Night, 1},
        {"southern polar night", -77.8, 166.7, "2026-06-21T23:30:00Z", Kind::PolarNight, 1},
        {"southern midnight sun", -72.0, 2.5, "2026-12-21T00:00:00Z", Kind::NoNight, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TDateTime now = Utc(c.now);
        const std::vector<TonightHour> hours = DarknessAhead(c.lat, c.lon, now);
        const NotificationNight n = NightToNotify(c.lon, now, hours);
        // Compared as int so that a failure prints numbers the test framework can show.
        EXPECT_EQ(static_cast<int>(n.kind), static_cast<int>(c.kind));
        // Without a night there are no dark hours to examine.
        if (c.kind == Kind::NoNight) continue;
        EXPECT_EQ(n.Night, NightOf(now, c.lon) + c.nightAfterNow);
        // Its dark hours are not over, lie in that night and are dark; so
        // is every hour between them.
        EXPECT_GT(n.Start + kHour, now);
        EXPECT_GT(n.End, n.Start);
        for (const TonightHour& h : hours) {
            // The window is half open, and 1e-9 of a day, less than a tenth of a millisecond,
            // absorbs the rounding of hours stored as fractions of a day.
            if (h.Time < n.Start - 1e-9 || h.Time >= n.End - 1e-9) continue;
            EXPECT_EQ(NightOf(h.Time, c.lon), n.Night);
            EXPECT_GT(h.Darkness, 0) << h.Time;
        }
        // In the polar night darkness doesn't end the night, so noon has to. Night + 1.5 is noon
        // of the following day in local time, and the longitude takes it to UT: 15.65° is about 63
        // minutes, which gives 10:57 UT. The hours are whole, so an hour of difference is allowed.
        if (c.kind == Kind::PolarNight) {
            // Up to the local solar noon that ends it.
            EXPECT_NEAR(n.End, n.Night + 1.5 - c.lon / 360.0, kHour);
        }
    }
}

TEST(Tonight, PolarNightNotifiesOfTheComingNightJustBeforeNoon) {
    // A few minutes before local solar noon in the polar night the dark
    // hours go on; the night meant is the coming one, whose best is 64 %.
    const double lat = 78.22, lon = 15.65;
    const TDateTime now = Utc("2026-12-14T10:50:00Z");
    std::vector<TonightHour> hours = DarknessAhead(lat, lon, now);
    // At 10:50 UT local noon is still about seven minutes away, so NightOf(now) names the night
    // that is ending and the coming one is one higher.
    const long coming = NightOf(now, lon) + 1;
    for (TonightHour& h : hours) {
        h.HasForecast = true;
        // Shifts the time to local solar time, whose fraction of a day gives the local hour.
        const double local = h.Time + lon / 360.0;
        const double hour = (local - std::floor(local)) * 24;
        // The hours from 20 local time to midnight of the coming night get 64 % and the rest 5 %.
        // The threshold of 50 can therefore be passed just if the decision looks at the right
        // night.
        h.Chance = NightOf(h.Time, lon) == coming && hour >= 20 ? 64 : 5;
    }
    TonightNotifyInput in;
    in.Threshold = 50;
    in.Station = "Longyearbyen";
    in.Longitude = lon;
    in.Now = now;
    in.Hours = &hours;
    const TonightNotifyDecision d = DecideTonightNotification(in);
    EXPECT_TRUE(d.Notify);
    EXPECT_EQ(d.Remember.Night, coming);
    EXPECT_EQ(std::lround(d.Window.Chance), 64);

    // Under the midnight sun nothing is sent, and the decision says why.
    const TDateTime summer = Utc("2026-06-21T22:00:00Z");
    // Every hour gets a forecast and 80 %, far above the threshold, so the missing night is the
    // one thing left that can hold the message back.
    std::vector<TonightHour> light = DarknessAhead(kTromsoLat, kTromsoLon, summer);
    for (TonightHour& h : light) {
        h.HasForecast = true;
        h.Chance = 80;
    }
    in.Now = summer;
    in.Hours = &light;
    const TonightNotifyDecision none = DecideTonightNotification(in);
    EXPECT_FALSE(none.Notify);
    EXPECT_EQ(static_cast<int>(none.Night.kind), static_cast<int>(NotificationNight::Kind::NoNight));
    // The text is filled in although nothing is sent, so a caller can show the reason.
    EXPECT_EQ(none.Text, "No night at Longyearbyen: the Sun stays too high");
}
