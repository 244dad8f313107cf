/*
 * Checks the headline text built from a station's hours and the short form of a space weather
 * notice. Night makes a row of synthetic hours from a fixed noon; the tests copy them into a
 * HeadlineInput with a moment, a notice and a clock function, and compare what MakeHeadline
 * returns. The headline carries the notice in its short form, whose rules the last test checks on
 * their own through ShortNotice.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "spaceweather/headline.h"

using namespace velmora;

namespace {

constexpr double kHour = 1.0 / 24.0;

// Clock handed to MakeHeadline. A time built as noon plus i / 24 can land a hair under the full
// hour; the added 1e-7 day (about 9 ms) keeps 17:00 from decoding as 16:59.
std::string HourMinute(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t + 1e-7);
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
    return buf;
}

// 36 hours from noon UT at longitude 0: dark from `darkFrom` to `darkTo`
// (hours of the day), the chance and Kp given per hour by the callers.
struct Night {
    TDateTime noon = EncodeDateTime(2026, 12, 15, 12, 0, 0);
    // The dark hours cross midnight: 15 to 23 and 0 to 7. A negative darkFrom means no dark hour
    // at all.
    int darkFrom = 15, darkTo = 8;
    std::vector<TonightHour> Hours(double chanceIn, int chanceFrom, int chanceTo, double kp,
                                   int cloudyFrom = -1) const {
        std::vector<TonightHour> hours;
        for (int i = 0; i < 36; ++i) {
            TonightHour h;
            h.Time = noon + i * kHour;
            const int hour = (12 + i) % 24;
            const bool dark = darkFrom < 0 ? false : (hour >= darkFrom || hour < darkTo);
            h.Darkness = dark ? 1 : 0;
            h.HasForecast = true;
            h.Kp = kp;
            // A window whose start is above its end crosses midnight: 17 to 6 takes 17 to 23 and 0
            // to 5. The i < 24 test keeps it from coming back at step 29, which is 17:00 on the
            // second day.
            const bool inWindow = i < 24 && (chanceFrom <= chanceTo ? hour >= chanceFrom && hour < chanceTo
                                                                    : hour >= chanceFrom || hour < chanceTo);
            h.Chance = dark && inWindow ? chanceIn : 3;
            if (cloudyFrom >= 0) {
                h.CloudsKnown = true;
                // With cloudyFrom 20 the sky is clear from 12 to 19, overcast from 20 to the next
                // noon, and clear again after that.
                h.CloudCover = (i < 24 && (hour >= cloudyFrom || hour < 12)) ? 90 : 10;
            }
            hours.push_back(h);
        }
        return hours;
    }
};

}  // namespace

TEST(Headline, AnswersForTheStationsNight) {
    const Night n;
    struct Case {
        const char* what;
        bool known;
        std::vector<TonightHour> hours;
        TDateTime now;
        std::string notice;
        std::string expected;
    };
    Night polar = n;
    polar.darkFrom = -1;
    Night dark = n;  // dark around the clock
    dark.darkFrom = 0;
    dark.darkTo = 24;
    // At noon + 10.5 h it is 22:30, so the window under way is told from 22:00, the hour in
    // progress, and not from its start at 17:00. A quiet night gives its Kp as a whole number:
    // 2.67 and 3.0 both read 3.
    const Case cases[] = {
        {"no forecast yet", false, n.Hours(64, 17, 6, 6), n.noon, "", "Waiting for the first forecast\u2026"},
        {"a good night with a watch", true, n.Hours(64, 17, 6, 6), n.noon,
         "WATCH: Geomagnetic Storm Category G2 Predicted",
         "Tonight at Troms\u00f8: 64 % from 17:00 to 06:00 \u00b7 G2 watch \u00b7 Kp up to 6"},
        {"the window under way", true, n.Hours(64, 17, 6, 5.67), n.noon + 10.5 * kHour, "",
         "Tonight at Troms\u00f8: 64 % from 22:00 to 06:00 CET \u00b7 Kp up to 5.7"},
        {"quiet and clouding over", true, n.Hours(5, 17, 6, 2.67, 20), n.noon, "",
         "No aurora expected tonight at Troms\u00f8 (Kp \u2264 3, cloudy from 20:00)"},
        {"quiet and clear", true, n.Hours(5, 17, 6, 3.0), n.noon, "",
         "No aurora expected tonight at Troms\u00f8 (Kp \u2264 3)"},
        {"midnight sun", true, polar.Hours(64, 17, 6, 6), n.noon, "",
         "No dark sky at Troms\u00f8 in the next 24 h"},
        {"polar night, the best hours tomorrow", true, dark.Hours(64, 9, 11, 6), n.noon, "",
         "Polar night at Troms\u00f8: 64 % from tomorrow 09:00 to 11:00 \u00b7 Kp up to 6"},
        {"polar night, the best hours today", true, dark.Hours(64, 14, 16, 6), n.noon, "",
         "Polar night at Troms\u00f8: 64 % from 14:00 to 16:00 \u00b7 Kp up to 6"},
    };
    for (const Case& c : cases) {
        HeadlineInput in;
        in.Station = "Troms\u00f8";
        in.Now = c.now;
        in.ForecastKnown = c.known;
        in.Hours = c.hours;
        in.Notice = c.notice;
        in.Clock = HourMinute;
        if (std::string(c.what) == "the window under way") in.Zone = "CET";
        EXPECT_EQ(MakeHeadline(in), c.expected) << c.what;
    }
}

TEST(Headline, ForecastWithoutHoursAheadSaysSo) {
    const Night n;
    std::vector<TonightHour> hours = n.Hours(64, 17, 6, 6);
    // ForecastKnown stays true below, so the answer must differ from the one for a forecast that
    // has not arrived.
    for (TonightHour& h : hours) h.HasForecast = false;
    HeadlineInput in;
    in.Station = "Kiruna";
    in.Now = n.noon;
    in.ForecastKnown = true;
    in.Hours = hours;
    in.Clock = HourMinute;
    EXPECT_EQ(MakeHeadline(in), "No Kp forecast for tonight at Kiruna");
}

// The day of the reading clock decides "tomorrow": 23:30 UT is already
// tomorrow at 00:30 CET, and 22:30 UT is still today.
TEST(Headline, TomorrowOnTheReadingClock) {
    Night dark;
    dark.darkFrom = 0;
    dark.darkTo = 24;
    const struct {
        int bestHour;  // UT
        int offsetSeconds;
        bool tomorrow;
    } cases[] = {{23, 0, false}, {23, 3600, true}, {22, 3600, false}, {9, -5 * 3600, true}, {3, -5 * 3600, false}};
    for (const auto& c : cases) {
        HeadlineInput in;
        in.Station = "Longyearbyen";
        in.Now = dark.noon;
        in.ForecastKnown = true;
        in.Hours = dark.Hours(64, c.bestHour, c.bestHour + 1, 6);
        in.Clock = HourMinute;
        in.ClockOffsetSeconds = [&c](TDateTime) { return c.offsetSeconds; };
        const std::string text = MakeHeadline(in);
        // With an offset of -5 h, now is 07:00 on the 15th: 09 UT is 04:00 on the 16th, hence
        // tomorrow, while 03 UT is 22:00 on the 15th, still today.
        EXPECT_EQ(text.find("from tomorrow ") != std::string::npos, c.tomorrow)
            << c.bestHour << " UT, offset " << c.offsetSeconds << ": " << text;
    }
}

TEST(Headline, ShortNoticeNamesTheStormLevel) {
    // EXTENDED is dropped and both spellings of K-index count. A cancelled watch gives nothing
    // although its text holds WATCH and G1, and a level without a colon before it is not enough.
    const std::pair<const char*, const char*> cases[] = {
        {"WATCH: Geomagnetic Storm Category G2 Predicted", "G2 watch"},
        {"ALERT: Geomagnetic Storm Category G3 reached", "G3 alert"},
        {"WARNING: Geomagnetic K-index of 5 expected", "Kp 5 warning"},
        {"EXTENDED WARNING: Geomagnetic K-index of 4 expected", "Kp 4 warning"},
        {"EXTENDED WARNING: Geomagnetic K-Index of 6 expected", "Kp 6 warning"},
        {"CANCEL WATCH: Geomagnetic Storm Category G1 Predicted", ""},
        {"ALERT: Type II Radio Emission", ""},
        {"no colon here G2", ""},
        {"", ""},
    };
    for (const auto& [notice, expected] : cases) EXPECT_EQ(ShortNotice(notice), expected) << notice;
}
