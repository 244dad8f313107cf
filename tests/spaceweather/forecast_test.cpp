/*
 * Checks how a 3-day Kp forecast of 24 three-hour slots is parsed, searched by time, aged, put
 * into words and stored. Server text built by the fixtures goes through ParseServerForecast; the
 * resulting KpForecast is then searched directly or placed in a KpState, which GetCurrentKp3Day
 * and ApplyForecastResult change in place. The saved forecast file is a separate format with its
 * own, more lenient parser. The tests share no state beyond a constant start time, and those that
 * write files name an output folder each.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>
#include <fstream>

#include "common/fileio.h"
#include "spaceweather/forecast.h"
#include "spaceweather/fixtures.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {
// Midnight matters here: a date without a time must parse to this same value, and slot 1 must
// carry the label 03 UT.
const TDateTime kStart = EncodeDateTime(2026, 12, 14, 0, 0, 0);
}

TEST(KpScale, ColoursAndStormTexts) {
    struct Case { long double kp; std::uint32_t colour; const char* storm; };
    const Case cases[] = {
        {0, 0x8000FF00, "Quiet to low geomagnetic conditions"},
        {2.5L, 0x8000FF00, "Quiet to low geomagnetic conditions"},  // ties to even: 2
        {3, 0x80FFFF00, "Quiet to low geomagnetic conditions"},
        {4.5L, 0x80FFA500, "Normal geomagnetic conditions"},
        {5, 0x80FF4500, "(G1) Minor geomagnetic storm "},
        {5.5L, 0x80FF0000, "(G2) Moderate geomagnetic storm "},
        {7, 0x80FF0000, "(G3) Strong geomagnetic storm "},
        {8, 0x80FF0000, "(G4) Severe geomagnetic storm "},
        {9, 0x80FF0000, "(G5) Extreme geomagnetic storm "},
        {9.6L, 0xFF00FF00, ""},
        {-1, 0xFF00FF00, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KPColor(0x80, c.kp), c.colour) << static_cast<double>(c.kp);
        EXPECT_EQ(StormLevelText(c.kp), c.storm) << static_cast<double>(c.kp);
    }
    EXPECT_EQ(RoundHalfEven(HemisphericalPower(5)), 69);
    EXPECT_EQ(RoundHalfEven(HemisphericalPower(6)), 99);
    EXPECT_NEAR(static_cast<double>(HemisphericalPower(5)), 69.379, 0.001);
}

TEST(ServerForecast, ParsesAndRejects) {
    const std::string good = test::ServerForecastText(kStart, test::SampleKp());
    ServerForecast f = ParseServerForecast(good);
    ASSERT_EQ(f.code, kForecastOk);
    EXPECT_EQ(f.forecast.KpTimes[0], kStart);
    EXPECT_NEAR(f.forecast.KpTimes[23], kStart + 23 * 0.125, 1e-9);
    EXPECT_NEAR(static_cast<double>(f.forecast.KpValues[1]), 2.33, 1e-12);
    // CR LF line ends read the same.
    EXPECT_EQ(ParseServerForecast(test::ServerForecastText(kStart, test::SampleKp(), "\r\n")).code, kForecastOk);

    // The lines are views into good, so good has to outlive them; the damaged texts below are made
    // from copies.
    auto lines = SplitLines(good);
    auto join = [](const std::vector<std::string_view>& ls) {
        std::string s;
        for (auto l : ls) s += std::string(l) + "\n";
        return s;
    };
    struct Case { const char* name; std::string text; int code; };
    std::vector<std::string_view> l48(lines.begin(), lines.end() - 1);
    std::vector<std::string_view> l50 = lines;
    l50.push_back("extra");
    std::string noTime = good;
    // The first 19 characters are the first slot's whole stamp, "14.12.2026 00:00:00".
    noTime.replace(0, 19, "14.12.2026");
    std::string yearFirst = good;
    yearFirst.replace(0, 19, "2026-12-14 03:00");
    std::string badKp = good;
    // The first Kp is the four characters "2.00" after the first line end. Replacing just those
    // keeps 49 lines, so the result is "invalid" and not "incomplete".
    badKp.replace(good.find('\n') + 1, 4, "high");
    std::string hugeKp = good;
    hugeKp.replace(good.find('\n') + 1, 4, "42.0");
    // A wrong number of lines gives kForecastIncomplete, an unreadable or out-of-range field in a
    // full file kForecastInvalid. The length 11 of the garbage text takes in ten written bytes and
    // the closing NUL, so the parser also meets a zero byte.
    const Case cases[] = {
        {"48 lines", join(l48), kForecastIncomplete},
        {"50 lines", join(l50), kForecastIncomplete},
        {"empty", "", kForecastIncomplete},
        {"garbage", std::string("\x01\x02garbage\xff", 11), kForecastIncomplete},
        {"year first", yearFirst, kForecastInvalid},
        {"Kp not a number", badKp, kForecastInvalid},
        {"Kp out of range", hugeKp, kForecastInvalid},
        {"date without time", noTime, kForecastOk},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseServerForecast(c.text).code, c.code) << c.name;
    EXPECT_EQ(ParseServerForecast(noTime).forecast.KpTimes[0], kStart);
    EXPECT_EQ(ForecastStatusText(kForecastIncomplete), "3-day not complete");
    EXPECT_EQ(ForecastStatusText(kForecastInvalid), "Invalid 3-day");
    EXPECT_EQ(ForecastStatusText(kForecastNoServer), "No connection to forecast server");
    EXPECT_EQ(ForecastStatusText(kForecastNoInternet), "No Internet 3-day forecast");
}

TEST(ForecastLookup, SlotsAndCurrentKp) {
    KpState s;
    s.Forecast = ParseServerForecast(test::ServerForecastText(kStart, test::SampleKp())).forecast;
    const TDateTime h = 1.0 / 24;
    struct Case { TDateTime now; int index; int indexNow; bool current; };
    const Case cases[] = {
        {kStart - h, -1, -1, false},
        {kStart, 0, 0, true},
        {kStart + 2.99 * h, 0, 0, true},
        {kStart + 4 * h, 1, 1, true},
        {kStart + 21 * 0.125 + h, 21, 21, true},
        {kStart + 22 * 0.125 + h, 22, 22, false},  // two following slots are needed
        {kStart + 23 * 0.125 + h, -1, -1, false},  // the last slot is never "now"
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find3DKpIndex(s.Forecast, c.now), c.index);
        EXPECT_EQ(Find3DKpIndexNow(s.Forecast, c.now), c.indexNow);
        // GetCurrentKp3Day writes into the state, so each case starts from a fresh copy.
        KpState t = s;
        EXPECT_EQ(GetCurrentKp3Day(t, c.now), c.current) << c.index;
        if (c.current) {
            EXPECT_EQ(t.CurrentSlot, c.index);
            EXPECT_EQ(t.Kp, s.Forecast.KpValues[c.index]);
            // Six hours ahead is two slots on. From slot 22 that would be index 24, past the last
            // one, which is why slot 22 is found but not accepted as current.
            EXPECT_EQ(t.KpPlus6, s.Forecast.KpValues[c.index + 2]);
        }
        // These cover the whole forecast and are filled in even when the call returns false. Storm
        // slots are counted on the unrounded Kp: 4.67 would round to 5 but is not among the three.
        EXPECT_EQ(t.StormSlots, 3);  // 5.33, 6 and 9
        EXPECT_EQ(t.KpMax, 9);
        EXPECT_EQ(t.KpMin, 0);
    }
    KpState t = s;
    ASSERT_TRUE(GetCurrentKp3Day(t, kStart + 4 * h));
    EXPECT_EQ(t.SlotLabel, "03 UT");
    EXPECT_NEAR(static_cast<double>(Find3DKp(s.Forecast, kStart + 4 * h)), 2.33, 1e-12);
    // Outside the forecast the result is 0, the same as a real Kp of 0; only the index tells the
    // two apart.
    EXPECT_EQ(Find3DKp(s.Forecast, kStart - h), 0);
}

TEST(ForecastLookup, ApplyingDownloadResults) {
    const KpForecast fresh = ParseServerForecast(test::ServerForecastText(kStart, test::SampleKp())).forecast;
    KpState s;
    const KpForecast before = s.Forecast;
    // Failures keep the slots and say why.
    for (int code : {1, 2, 3, 4}) {
        // The new forecast is handed over along with the failure code, so unchanged slots show
        // that it is ignored.
        const ForecastApplied a = ApplyForecastResult(s, code, fresh, kStart + 0.01);
        EXPECT_FALSE(a.success);
        EXPECT_EQ(s.ForecastStatus, ForecastStatusText(code));
        EXPECT_EQ(s.Forecast.KpTimes, before.KpTimes);
        EXPECT_FALSE(s.ForecastValid);
    }
    // Failed attempts count too.
    EXPECT_EQ(s.DownloadCount, 4);
    // A good file whose current slot is 22 is "down" but replaces the slots.
    ForecastApplied a = ApplyForecastResult(s, 0, fresh, kStart + 22 * 0.125 + 0.01);
    // The download itself reported 0; the code is replaced because slot 22 cannot be current. The
    // status differs from the usual text for this code.
    EXPECT_EQ(a.code, kForecastNoInternet);
    EXPECT_EQ(s.ForecastStatus, "3-day forecast down");
    EXPECT_FALSE(s.ForecastValid);
    EXPECT_EQ(s.Forecast.KpTimes, fresh.KpTimes);
    // Two successes count two attempts.
    s = KpState{};
    // The state was reset, so the count restarts and the second success reads "#2".
    ApplyForecastResult(s, 0, fresh, kStart + 0.01);
    a = ApplyForecastResult(s, 0, fresh, kStart + 0.02);
    EXPECT_TRUE(a.success);
    EXPECT_TRUE(s.ForecastValid);
    EXPECT_EQ(s.ForecastStatus, "Data valid #2");
    EXPECT_EQ(s.ForecastTime, kStart + 0.02);
}

TEST(ForecastAge, ClockSetBackCountsAsOld) {
    const TDateTime now = kStart;
    EXPECT_EQ(ForecastAgeSeconds(now, now - 59.0 / 1440), 59 * 60);
    EXPECT_GT(ForecastAgeSeconds(now, now - 61.0 / 1440), 3599);
    EXPECT_GT(ForecastAgeSeconds(now, now + 1.0), 3599);
}

TEST(ForecastAge, TextForTheViews) {
    const TDateTime now = kStart;
    const double minute = 1.0 / 1440;
    const struct {
        TDateTime stamped;
        const char* text;
    } cases[] = {
        {now, "Forecast < 1 min old"},
        {now - 59.0 / 86400, "Forecast < 1 min old"},
        {now - minute, "Forecast 1 min old"},
        {now - 59.9 * minute, "Forecast 59 min old"},
        {now - 60 * minute, "Forecast 1 h old"},
        {now - 47.9 * 60 * minute, "Forecast 47 h old"},
        {now - 2.0, "Forecast 2 days old"},
        {now - 2240.3, "Forecast 2240 days old"},
        {now + 0.5 * minute, "Forecast < 1 min old"},  // clocks a few seconds apart
        {now + 1.0, "Forecast age unknown"},           // the clock set back
        {kNeverDownloaded, "No forecast downloaded"},
    };
    // Ages are cut down, not rounded: 59.9 minutes read as 59 min and 47.9 hours as 47 h. Hours
    // run up to 48, then days take over.
    for (const auto& c : cases) EXPECT_EQ(ForecastAgeText(now, c.stamped), c.text) << c.stamped - now;
}

TEST(ForecastFile, ExactFormatAndRoundTrip) {
    KpForecast f;
    const double values[24] = {2, 2, 4, 2, 4, 2, 3, 2, 3, 3, 3, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < 24; ++i) {
        // Multiples of 0.125 are exact in binary and fit in the file's six decimals, so the times
        // can be compared for equality after the round trip.
        f.KpTimes[i] = 44131.0 + 0.125 * i;
        f.KpValues[i] = values[i];
    }
    const std::string text = FormatForecastFile(f);
    EXPECT_EQ(text.substr(0, 36), "44131.000000\n 2.00000000000000E+0000");
    // Two lines per slot, without the closing line of the server's text.
    EXPECT_EQ(SplitLines(text).size(), 48u);
    // The first column is kept for the sign, blank when the number is not negative.
    EXPECT_EQ(FormatDefaultReal(2.33L), " 2.33000000000000E+0000");
    EXPECT_EQ(FormatDefaultReal(-0.5L), "-5.00000000000000E-0001");
    EXPECT_EQ(FormatDefaultReal(0), " 0.00000000000000E+0000");

    const auto dir = test::OutputDir("forecast-file");
    const std::string path = (dir / "VLMRFCST.txt").string();
    ASSERT_TRUE(WriteForecastFile(path, f));
    KpForecast back;
    EXPECT_EQ(ReadForecastFile(path, back), 24);
    EXPECT_EQ(back.KpTimes, f.KpTimes);
    EXPECT_EQ(back.KpValues, f.KpValues);
}

TEST(ForecastFile, ReadErrorKeepsWhatWasRead) {
    KpForecast f;
    // The filler 7 shows which slots the parser did not touch.
    f.KpValues.fill(7);
    const int n = ParseForecastFile("44131.0\n2\n44131.125\nbroken\n44131.25\n3\n", f);
    // Only complete pairs count, and reading stops at the first bad line: the valid third pair is
    // not taken.
    EXPECT_EQ(n, 1);
    EXPECT_EQ(f.KpValues[0], 2);
    EXPECT_EQ(f.KpTimes[1], 44131.125);  // the time was read before the bad value
    EXPECT_EQ(f.KpValues[1], 7);
    EXPECT_EQ(f.KpValues[2], 7);
    KpForecast missing;
    EXPECT_EQ(ReadForecastFile("/nonexistent/VLMRFCST.txt", missing), 0);
}

TEST(ForecastFile, KpOutsideZeroToNineIsHeldAtTheEnds) {
    KpForecast f;
    const int n = ParseForecastFile("44131.0\n50\n44131.125\n1e400\n44131.25\n-1\n44131.375\n4.33\n", f);
    // Out-of-range values are clamped and still counted as read, whereas the server parser rejects
    // a Kp of 42.0.
    EXPECT_EQ(n, 4);
    EXPECT_EQ(f.KpValues[0], 9);
    EXPECT_EQ(f.KpValues[1], 9);
    EXPECT_EQ(f.KpValues[2], 0);
    // Where long double is wider than double, a plain 4.33 would not compare equal.
    EXPECT_EQ(f.KpValues[3], 4.33L);
}

TEST(ForecastFile, FailedWriteLeavesTheOldFile) {
    const auto dir = test::OutputDir("forecast-write-fail");
    const std::string path = (dir / "VLMRFCST.txt").string();
    ASSERT_TRUE(WriteFileAtomically(path, "old content\n"));
    // A disk that fills up half-way: files may not grow beyond 100 bytes.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Passing the size limit raises SIGXFSZ, which by default ends the process; ignored, it lets
    // the write fail with an error instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered, since an unprivileged process could not raise the hard one
    // again. The 24 Kp lines alone need 576 bytes, so the write cannot fit.
    small.rlim_cur = 100;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string error;
    const bool wrote = WriteForecastFile(path, KpForecast{}, &error);
    // The limit holds for the whole process, so it is lifted before the checks, which may
    // themselves write output.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(error.empty());
    // No temporary file is left behind either.
    for (const auto& e : std::filesystem::directory_iterator(dir))
        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    std::string text;
    ASSERT_TRUE(ReadSmallFile(path, text));
    EXPECT_EQ(text, "old content\n");
}
