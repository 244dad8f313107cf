// Readers of the public forecasting service's products, on the real
// samples in tests/sources/data/swpc and on faults made from them.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "common/fileio.h"
#include "sources/swpc.h"
#include "support/testdirs.h"

using namespace velmora;
using namespace velmora::swpc;

namespace {

// A sample that cannot be read is reported by name, so the parser failure that follows is not
// mistaken for the cause.
std::string Sample(const std::string& name) {
    std::string text;
    EXPECT_TRUE(ReadSmallFile((test::SourceDir() / "tests/sources/data/swpc" / name).string(), text)) << name;
    return text;
}

// Changes the first occurrence only. A pattern that is not found fails the test, since the variant
// would otherwise be the good text under another name.
std::string Replace(std::string s, const std::string& from, const std::string& to) {
    const size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) s.replace(at, from.size(), to);
    return s;
}

// Continues after the inserted text, so replacing "\n" by "\r\n" does not find its own output
// again. Unlike Replace it says nothing when the pattern is absent.
std::string ReplaceAll(std::string s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

// Returns the text from `start` through its line break, so replacing it by "" removes the line
// completely. On a last line without a break, npos + 1 wraps to 0 and the length becomes huge,
// which substr cuts at the end of the text.
std::string LineOf(const std::string& s, const std::string& start) {
    const size_t a = s.find(start);
    EXPECT_NE(a, std::string::npos) << start;
    return s.substr(a, s.find('\n', a) + 1 - a);
}

// A linear congruential generator with a fixed seed, so a failure can be repeated. Unsigned
// overflow wraps by definition, and the bytes are taken from the higher bits because the low bits
// of such a generator repeat quickly.
std::string Garbage(size_t n) {
    std::string g(n, ' ');
    unsigned x = 12345;
    for (char& c : g) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return g;
}

// Instants are counted in days, so an hour is a fraction of one.
const double kHour = 1.0 / 24;

}  // namespace

// ---- 3-day forecast ----

TEST(SwpcThreeDay, RealSamples) {
    struct Case {
        const char* file;
        TDateTime day1, issued;
        std::vector<std::pair<int, double>> slots;  // slot index, Kp
        const char* summary;
    };
    // Dates are those in the text, not in the file name: the third file carries February 2025. The
    // scale in the summary follows Kp rounded to a whole number, so 4.67 and 5.00 are both G1 and
    // 5.67 is G2.
    const Case cases[] = {
        {"3-day-forecast.2026_08_01.txt", EncodeDateTime(2026, 8, 1), EncodeDateTime(2026, 8, 1, 0, 30),
         {{0, 3.00}, {7, 4.00}, {8, 4.00}, {10, 5.67}, {12, 5.00}, {23, 0.67}},
         "The greatest expected 3 hr Kp for Aug 01-Aug 03 2026 is 5.67 (NOAA Scale G2)."},
        {"3-day-forecast.2025_04_02.txt", EncodeDateTime(2025, 4, 3), EncodeDateTime(2025, 4, 3, 0, 30),
         {{0, 3.67}, {15, 5.00}, {16, 5.00}, {17, 4.00}},
         "The greatest expected 3 hr Kp for Apr 03-Apr 05 2025 is 5.00 (NOAA Scale G1)."},
        {"3-day-forecast.2002_01_12.txt", EncodeDateTime(2025, 2, 1), EncodeDateTime(2025, 2, 1, 12, 30),
         {{0, 4.00}, {5, 4.67}, {6, 3.33}, {23, 2.00}},
         "The greatest expected 3 hr Kp for Feb 01-Feb 03 2025 is 4.67 (NOAA Scale G1)."},
    };
    for (const Case& c : cases) {
        const ThreeDayForecast f = ParseThreeDayForecast(Sample(c.file));
        ASSERT_EQ(f.code, kForecastOk) << c.file << ": " << f.error;
        EXPECT_DOUBLE_EQ(f.issued, c.issued) << c.file;
        // Slots are 0.125 day apart, a power of two that adds no rounding. Slot 10 is day1 + 1.25,
        // 06:00 on the second day.
        for (int i = 0; i < kSlotCount; ++i) EXPECT_DOUBLE_EQ(f.forecast.KpTimes[i], c.day1 + 0.125 * i) << c.file;
        // Kp values are spot checks: day edges, peaks and slots next to them, where a mix-up of
        // rows and columns would show.
        for (auto [slot, kp] : c.slots) EXPECT_NEAR(double(f.forecast.KpValues[slot]), kp, 1e-12) << c.file << slot;
        EXPECT_EQ(f.summary, c.summary) << c.file;
    }
}

// Each variant is the good August 2026 text with a small change, so the result can be put down to
// that change.
TEST(SwpcThreeDay, VariantsAndFaults) {
    const std::string good = Sample("3-day-forecast.2026_08_01.txt");
    // Whole lines with their line breaks, taken from the sample so that the replacements below
    // match its exact spacing.
    const std::string columns = LineOf(good, "             Aug 01");
    const std::string row0 = LineOf(good, "00-03UT");
    const std::string row1 = LineOf(good, "03-06UT");
    const std::string table = good.substr(0, good.find("Rationale: G1-G2"));
    std::string noTrailing;
    // Rebuilds the text line by line without blanks at the ends. It relies on the sample ending in
    // a line break, as each step moves to just after the break it found.
    for (size_t a = 0; a < good.size();) {
        size_t e = good.find('\n', a);
        std::string line = good.substr(a, e - a);
        while (!line.empty() && line.back() == ' ') line.pop_back();
        noTrailing += line + "\n";
        a = e + 1;
    }
    // The heading has one year, which belongs to its last day. With Dec 31 to Jan 02 2025, day one
    // must therefore come out as 2024-12-31.
    const std::string rollover = Replace(
        Replace(good, "breakdown Aug 01-Aug 03 2026", "breakdown Dec 31-Jan 02 2025"), columns,
        "             Dec 31       Jan 01       Jan 02\n");
    // day1 is read for accepted texts only and stays 0 for the faults.
    struct Case {
        const char* name;
        std::string text;
        int code;
        TDateTime day1 = 0;
    };
    // Keep the order, as entries 1 and 6 are looked up by index after the loop.
    // kForecastIncomplete is for a table that lacks a column or stops early. A row missing from
    // the middle is kForecastInvalid, because the next row is then out of turn, and so is damage
    // outside the table.
    const Case cases[] = {
        {"year of the last day", rollover, kForecastOk, EncodeDateTime(2024, 12, 31)},
        {"whole numbers", Replace(good, row0, "00-03UT       3            4            3\n"), kForecastOk,
         EncodeDateTime(2026, 8, 1)},
        {"13-blank indent", Replace(good, columns, " " + columns), kForecastOk, EncodeDateTime(2026, 8, 1)},
        {"no trailing blanks", noTrailing, kForecastOk, EncodeDateTime(2026, 8, 1)},
        {"archive form", Replace(Replace(good, ":Product:", "Product:"), ":Issued:", "Issued:"), kForecastOk,
         EncodeDateTime(2026, 8, 1)},
        {"CR LF", ReplaceAll(good, "\n", "\r\n"), kForecastOk, EncodeDateTime(2026, 8, 1)},
        {"scale on every value", Replace(good, row0, "00-03UT       5.00 (G1)    6.00 (G2)    9.00 (G5)\n"),
         kForecastOk, EncodeDateTime(2026, 8, 1)},
        {"Kp above 9", Replace(good, row0, "00-03UT       9.33         4.00         3.33\n"), kForecastInvalid},
        {"negative Kp", Replace(good, row0, "00-03UT       -1.00        4.00         3.33\n"), kForecastInvalid},
        {"scale without value", Replace(good, row0, "00-03UT       (G1) 3.00    4.00         3.33\n"),
         kForecastInvalid},
        {"unknown scale", Replace(good, row0, "00-03UT       3.00 (G6)    4.00         3.33\n"), kForecastInvalid},
        {"four values", Replace(good, row0, "00-03UT       3.00  4.00   3.33   1.00\n"), kForecastInvalid},
        {"missing row", Replace(good, row1, ""), kForecastInvalid},
        {"duplicated row", Replace(good, row1, row1 + row1), kForecastInvalid},
        {"duplicated day", Replace(good, columns, "             Aug 01       Aug 01       Aug 03\n"),
         kForecastInvalid},
        {"days not consecutive",
         Replace(Replace(good, "breakdown Aug 01-Aug 03", "breakdown Aug 01-Aug 04"), columns,
                 "             Aug 01       Aug 02       Aug 04\n"),
         kForecastInvalid},
        {"heading without year", Replace(good, "breakdown Aug 01-Aug 03 2026", "breakdown Aug 01-Aug 03"),
         kForecastInvalid},
        {"two columns", Replace(good, columns, "             Aug 01       Aug 02\n"), kForecastIncomplete},
        {"row lacks a column", Replace(good, row0, "00-03UT       3.00         4.00\n"), kForecastIncomplete},
        {"table cut after 3 rows", good.substr(0, good.find("09-12UT")), kForecastIncomplete},
        {"cut after the heading", good.substr(0, good.find("             Aug 01")), kForecastIncomplete},
        {"cut in section B", good.substr(0, good.find("Solar Radiation Storm Forecast")), kForecastInvalid},
        {"leftover bytes",
         good + "\nRationale: R1-R2 (Minor-Moderate) radio blackouts are likely over 03-05\nApr, primarily.\n",
         kForecastInvalid},
        {"two products", good + good, kForecastInvalid},
        {"no issue time", Replace(good, ":Issued: 2026 Aug 01 0030 UTC\n", ""), kForecastInvalid},
        {"HTML page", "<html><body><h1>Service unavailable</h1></body></html>\n", kForecastInvalid},
        {"empty", "", kForecastInvalid},
        {"2 MB garbage", Garbage(2 * 1024 * 1024), kForecastInvalid},
        {"K-index JSON", Sample("noaa-planetary-k-index-forecast.2026_08_01.json"), kForecastInvalid},
    };
    for (const Case& c : cases) {
        const ThreeDayForecast f = ParseThreeDayForecast(c.text);
        // The exact code matters, not just failure, because an invalid and an incomplete forecast
        // are told apart.
        EXPECT_EQ(f.code, c.code) << c.name << ": " << f.error;
        if (c.code == kForecastOk) {
            // The first and last slots are enough to catch a wrong year or a wrong day.
            EXPECT_DOUBLE_EQ(f.forecast.KpTimes[0], c.day1) << c.name;
            EXPECT_DOUBLE_EQ(f.forecast.KpTimes[23], c.day1 + 23 * 0.125) << c.name;
        } else {
            // Every refusal has to give a reason.
            EXPECT_FALSE(f.error.empty()) << c.name;
        }
    }
    // The values the variants put in.
    const ThreeDayForecast whole = ParseThreeDayForecast(cases[1].text);
    // A table row holds one 3-hour slot for each of the three days, so the values of the first row
    // go to slots 0, 8 and 16. The row 3, 4, 3 puts 4 in slot 8.
    EXPECT_EQ(whole.forecast.KpValues[0], 3);
    EXPECT_EQ(whole.forecast.KpValues[8], 4);
    // With a scale after every value, the third column of the first row is 9.00 (G5), which is
    // slot 16. The scale must not be taken for a further value.
    const ThreeDayForecast scaled = ParseThreeDayForecast(cases[6].text);
    EXPECT_EQ(scaled.forecast.KpValues[16], 9);
}

// ---- K-index forecast ----

TEST(SwpcKpIndex, BothShapes) {
    // The three counts add up to the rows, for example 59 + 5 + 17 = 81, so each row has exactly
    // one kind.
    struct Case {
        const char* file;
        size_t rows, observed, estimated, predicted;
        TDateTime first, last;
        double firstKp, lastKp;
    };
    const Case cases[] = {
        {"noaa-planetary-k-index-forecast.2025_04_10.json", 81, 59, 5, 17, EncodeDateTime(2025, 4, 3),
         EncodeDateTime(2025, 4, 13), 3.67, 3.67},
        {"noaa-planetary-k-index-forecast.2026_08_01.json", 81, 58, 6, 17, EncodeDateTime(2026, 7, 25),
         EncodeDateTime(2026, 8, 4), 1.00, 1.67},
    };
    for (const Case& c : cases) {
        const KpIndexForecast f = ParseKpIndexForecast(Sample(c.file));
        ASSERT_TRUE(f.ok) << c.file << ": " << f.error;
        ASSERT_EQ(f.rows.size(), c.rows) << c.file;
        // Indexed by the value of KpKind, so its order must stay observed, estimated, predicted.
        size_t n[3] = {0, 0, 0};
        for (const KpRow& r : f.rows) ++n[static_cast<int>(r.kind)];
        EXPECT_EQ(n[0], c.observed) << c.file;
        EXPECT_EQ(n[1], c.estimated) << c.file;
        EXPECT_EQ(n[2], c.predicted) << c.file;
        EXPECT_DOUBLE_EQ(f.rows.front().time, c.first) << c.file;
        EXPECT_DOUBLE_EQ(f.rows.back().time, c.last) << c.file;
        EXPECT_DOUBLE_EQ(f.rows.front().kp, c.firstKp) << c.file;
        EXPECT_DOUBLE_EQ(f.rows.back().kp, c.lastKp) << c.file;
        // "Kp now" comes from the estimated rows, never from a prediction.
        const KpRow* firstEstimated = nullptr;
        // Points into f.rows, which is not changed afterwards, so the address stays good for the
        // comparisons below.
        for (const KpRow& r : f.rows)
            if (r.kind == KpKind::Estimated && !firstEstimated) firstEstimated = &r;
        ASSERT_NE(firstEstimated, nullptr);
        // Compares addresses: KpRowAt returns the row inside f and not a copy. An hour after its
        // start is still within its 3-hour slot.
        EXPECT_EQ(KpRowAt(f, firstEstimated->time + kHour), firstEstimated) << c.file;
        // The last row does cover this time, but it is a prediction, so nothing is returned.
        EXPECT_EQ(KpRowAt(f, c.last + kHour), nullptr) << c.file;
        // Ten days later no row covers the time at all.
        EXPECT_EQ(KpRowAt(f, c.last + 10), nullptr) << c.file;
    }
}

// Damaged real samples are mixed with single rows made by hand, where one wrong field is the whole
// difference.
TEST(SwpcKpIndex, BadInput) {
    const std::string objects = Sample("noaa-planetary-k-index-forecast.2026_08_01.json");
    const std::string rows = Sample("noaa-planetary-k-index-forecast.2025_04_10.json");
    // A good row in the object shape. The faults below are edits of it, and the end of the test
    // shows that it is accepted when unedited.
    const std::string row = R"({"time_tag":"2026-07-25T00:00:00","kp":1.00,"observed":"observed","noaa_scale":null})";
    // The slot that follows `row`; swapping the two gives the out-of-order case.
    const std::string next = R"({"time_tag":"2026-07-25T03:00:00","kp":1.00,"observed":"observed","noaa_scale":null})";
    struct Case {
        const char* name;
        std::string text;
    };
    // The kind is matched together with the field after it, because "observed" is also a key.
    // ReplaceAll does not report a missing pattern, but an unedited row would parse and so fail
    // its case.
    const Case cases[] = {
        {"empty body", ""},
        {"empty array", "[]"},
        {"header row only", R"([["time_tag","kp","observed","noaa_scale"]])"},
        {"truncated", objects.substr(0, objects.size() / 2)},
        {"HTML page", "<!DOCTYPE html><html><body>Not Found</body></html>"},
        {"leftover bytes", objects + objects.substr(objects.size() - 100)},
        {"alerts JSON", Sample("alerts.2026_08_01.json")},
        {"an object", R"({"time_tag":"2026-07-25T00:00:00","kp":1.0,"observed":"observed"})"},
        {"unknown kind", "[" + ReplaceAll(row, "\"observed\",\"noaa", "\"measured\",\"noaa") + "]"},
        {"kind null", "[" + ReplaceAll(row, "\"observed\",\"noaa", "null,\"noaa") + "]"},
        {"time without seconds", "[" + ReplaceAll(row, "T00:00:00", "T00:00") + "]"},
        {"time with zone", "[" + ReplaceAll(row, "T00:00:00", "T00:00:00+02:00") + "]"},
        {"duplicated row", "[" + row + "," + row + "]"},
        {"rows out of order", "[" + next + "," + row + "]"},
        {"Kp above 9", "[" + ReplaceAll(row, "1.00", "9.33") + "]"},
        {"Kp text", "[" + ReplaceAll(row, "1.00", "\"high\"") + "]"},
        {"header without kp", ReplaceAll(rows, "\"kp\"", "\"k\"")},
        {"short row", R"([["time_tag","kp","observed"],["2025-04-03 00:00:00","3.67"]])"},
        {"mixed shapes", "[[\"time_tag\",\"kp\",\"observed\"]," + row + "]"},
        {"2 MB garbage", Garbage(2 * 1024 * 1024)},
    };
    for (const Case& c : cases) {
        const KpIndexForecast f = ParseKpIndexForecast(c.text);
        EXPECT_FALSE(f.ok) << c.name;
        EXPECT_FALSE(f.error.empty()) << c.name;
        EXPECT_TRUE(f.rows.empty() || !f.ok) << c.name;
    }
    // The two good rows are accepted, as objects and as header rows.
    EXPECT_TRUE(ParseKpIndexForecast("[" + row + "," + next + "]").ok);
    const KpIndexForecast strings = ParseKpIndexForecast(
        R"([["time_tag","kp","observed","noaa_scale"],["2025-04-03 00:00:00","3.67","estimated",null]])");
    // In the header-row shape Kp is a text and the date and time are parted by a blank, not a T.
    // Both must be read like the object shape.
    ASSERT_TRUE(strings.ok) << strings.error;
    EXPECT_DOUBLE_EQ(strings.rows[0].kp, 3.67);
    EXPECT_EQ(strings.rows[0].kind, KpKind::Estimated);
}

// ---- alerts ----

namespace {
// Items keep the order given, so a test can also hand over a list that is not sorted. Every item
// has the same product_id, even the proton warning, so telling the kinds apart has to rest on the
// message text.
std::string AlertJson(const std::vector<std::pair<std::string, std::string>>& items) {
    nlohmann::json j = nlohmann::json::array();
    for (const auto& [issued, message] : items)
        j.push_back({{"product_id", "K05W"}, {"issue_datetime", issued}, {"message", message}});
    return j.dump();
}

// `until` brings its own line breaks, while `eol` sets those around it, so one message can be
// built with either ending. The issue time in the text is fixed; the one that differs between
// cases is passed to AlertJson.
std::string Warning(const std::string& code, int serial, const std::string& headline, const std::string& until,
                    const std::string& eol = "\r\n") {
    return "Space Weather Message Code: " + code + eol + "Serial Number: " + std::to_string(serial) + eol +
           "Issue Time: 2026 Aug 01 0100 UTC" + eol + eol + headline + eol + until + eol + eol +
           "NOAA Space Weather Scale descriptions can be found at" + eol;
}
}  // namespace

TEST(SwpcAlerts, RealSamples) {
    const AlertList a = ParseAlerts(Sample("alerts.2025_04_17.json"));
    ASSERT_TRUE(a.ok) << a.error;
    EXPECT_EQ(a.alerts.size(), 200u);
    // The list is sorted newest first, so the front is the message whose serial becomes the alert
    // number.
    const Alert& newest = a.alerts.front();
    EXPECT_EQ(newest.code, "WARK06");
    EXPECT_EQ(newest.serial, 576);
    // The kind is the part of the headline before the colon.
    EXPECT_EQ(newest.kind, "EXTENDED WARNING");
    EXPECT_EQ(newest.headline, "EXTENDED WARNING: Geomagnetic K-Index of 6 expected");
    ASSERT_TRUE(newest.hasUntil);
    EXPECT_DOUBLE_EQ(newest.until, EncodeDateTime(2025, 4, 17, 6, 0));
    // Equal times are allowed, since several messages can be issued in the same minute.
    for (size_t i = 1; i < a.alerts.size(); ++i) EXPECT_GE(a.alerts[i - 1].issued, a.alerts[i].issued);

    const AlertList b = ParseAlerts(Sample("alerts.2026_08_01.json"));
    ASSERT_TRUE(b.ok) << b.error;
    EXPECT_EQ(b.alerts.size(), 118u);
    EXPECT_EQ(b.alerts.front().code, "WARPX1");
    // The newest message here is a proton warning, so the alert number and the notice can come
    // from different messages.
    EXPECT_FALSE(b.alerts.front().Geomagnetic());

    // What the banner shows over the night of 16/17 April 2025.
    struct Case {
        TDateTime now;
        const char* notice;
        TDateTime until;
    };
    // At 23:30 the K-index 6 warning is in force until 06:00. At 07:00 it has run out, and the
    // K-index 5 warning takes over until 09:00.
    const Case cases[] = {
        {EncodeDateTime(2025, 4, 16, 23, 30), "EXTENDED WARNING: Geomagnetic K-Index of 6 expected",
         EncodeDateTime(2025, 4, 17, 6, 0)},
        {EncodeDateTime(2025, 4, 17, 7, 0), "EXTENDED WARNING: Geomagnetic K-index of 5 expected",
         EncodeDateTime(2025, 4, 17, 9, 0)},
    };
    for (const Case& c : cases) {
        // Without a forecast the message has no summary. The number is 576 at both times, because
        // it follows the newest message and not the one shown.
        const AlertMessage m = ToAlertMessage(a, nullptr, c.now);
        EXPECT_EQ(m.code, kAlertOk);
        EXPECT_EQ(m.number, 576);
        EXPECT_EQ(m.notice, c.notice);
        EXPECT_DOUBLE_EQ(m.expiry, c.until);
        EXPECT_TRUE(m.summary.empty());
    }
}

// Three linked warnings (10, extended by 11, cancelled by 12) and messages of other kinds are
// combined, and one instant is asked for each time.
TEST(SwpcAlerts, WhichNoticeIsInForce) {
    const std::string w10 = Warning("WARK05", 10, "WARNING: Geomagnetic K-index of 5 expected",
                                    "Valid From: 2026 Aug 01 0100 UTC\r\nValid To: 2026 Aug 01 0900 UTC");
    // Names serial 10 as the warning it extends, and gives its end in another wording than the
    // original does.
    const std::string x11 = Warning("WARK05", 11, "EXTENDED WARNING: Geomagnetic K-index of 5 expected",
                                    "Extension to Serial Number: 10\r\nNow Valid Until: 2026 Aug 01 1500 UTC");
    // A cancellation has no validity time and never becomes the notice itself; it takes serial 11
    // out of force.
    const std::string c12 = Warning("WARK05", 12, "CANCEL WARNING: Geomagnetic K-index of 5 expected",
                                    "Cancel Serial Number: 11\r\nOriginal Issue Time: 2026 Aug 01 0500 UTC");
    // Still valid at the time asked for, so its kind is the only reason for not showing it.
    const std::string p20 = Warning("WARPX1", 20, "WARNING: Proton 10MeV Integral Flux above 10pfu expected",
                                    "Valid To: 2026 Aug 02 1200 UTC", "\n");
    // An alert gives no end, so the end of its synoptic period is used. 2400 UTC on August 1 is
    // midnight of August 2, aug1 + 1.
    const std::string a30 = Warning("ALTK05", 30, "ALERT: Geomagnetic K-index of 5",
                                    "Threshold Reached: 2026 Aug 01 2136 UTC\nSynoptic Period: 2100-2400 UTC", "\n");
    // A watch runs to the end of the last day it lists, even if that day is "None": Aug 02 gives
    // aug1 + 2, midnight of August 3.
    const std::string watch = Warning(
        "WATA20", 40, "WATCH: Geomagnetic Storm Category G1 Predicted",
        "Highest Storm Level Predicted by Day:\nJul 31:  None (Below G1)   Aug 01:  G1 (Minor)   Aug 02:  None\n",
        "\n");
    // The days have no year. Issued on 2026-12-30, the January days belong to 2027, so the watch
    // ends at midnight of 2027-01-03.
    const std::string yearEnd = Warning(
        "WATA20", 41, "WATCH: Geomagnetic Storm Category G1 Predicted",
        "Highest Storm Level Predicted by Day:\nDec 31:  G1 (Minor)   Jan 01:  G1 (Minor)   Jan 02:  None\n",
        "\n");
    const TDateTime aug1 = EncodeDateTime(2026, 8, 1);
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> items;  // newest first
        TDateTime now;
        int number;
        const char* notice;  // "" for none
        TDateTime until;
    };
    // At 02:00 the original warning would still be valid, yet the extension is shown: the message
    // it extends is dropped. The number is the newest serial even when nothing is shown, as with
    // the cancellation, 12.
    const Case cases[] = {
        {"warning in force", {{"2026-08-01 01:00:00.000", w10}}, aug1 + 2 * kHour, 10,
         "WARNING: Geomagnetic K-index of 5 expected", aug1 + 9 * kHour},
        {"warning expired", {{"2026-08-01 01:00:00.000", w10}}, aug1 + 10 * kHour, 10, "", 0},
        {"extension replaces the warning",
         {{"2026-08-01 08:00:00.000", x11}, {"2026-08-01 01:00:00.000", w10}}, aug1 + 2 * kHour, 11,
         "EXTENDED WARNING: Geomagnetic K-index of 5 expected", aug1 + 15 * kHour},
        {"extension outlives the warning",
         {{"2026-08-01 08:00:00.000", x11}, {"2026-08-01 01:00:00.000", w10}}, aug1 + 12 * kHour, 11,
         "EXTENDED WARNING: Geomagnetic K-index of 5 expected", aug1 + 15 * kHour},
        {"cancelled",
         {{"2026-08-01 09:00:00.000", c12}, {"2026-08-01 08:00:00.000", x11}, {"2026-08-01 01:00:00.000", w10}},
         aug1 + 10 * kHour, 12, "", 0},
        {"order of the file does not matter",
         {{"2026-08-01 01:00:00.000", w10}, {"2026-08-01 08:00:00.000", x11}}, aug1 + 2 * kHour, 11,
         "EXTENDED WARNING: Geomagnetic K-index of 5 expected", aug1 + 15 * kHour},
        {"proton warning is not geomagnetic", {{"2026-08-01 02:00:00.000", p20}}, aug1 + 3 * kHour, 20, "", 0},
        {"alert until the end of its synoptic period", {{"2026-08-01 21:40:00.000", a30}}, aug1 + 22 * kHour, 30,
         "ALERT: Geomagnetic K-index of 5", aug1 + 1},
        {"watch until the end of its last day", {{"2026-07-31 11:05:00.000", watch}}, aug1 + 30 * kHour, 40,
         "WATCH: Geomagnetic Storm Category G1 Predicted", aug1 + 2},
        {"watch over the year end", {{"2026-12-30 11:05:00.000", yearEnd}}, EncodeDateTime(2027, 1, 2, 12), 41,
         "WATCH: Geomagnetic Storm Category G1 Predicted", EncodeDateTime(2027, 1, 3)},
        {"newest in force wins",
         {{"2026-08-01 21:40:00.000", a30}, {"2026-08-01 08:00:00.000", x11}}, aug1 + 22 * kHour, 30,
         "ALERT: Geomagnetic K-index of 5", aug1 + 1},
    };
    for (const Case& c : cases) {
        const AlertList list = ParseAlerts(AlertJson(c.items));
        ASSERT_TRUE(list.ok) << c.name << ": " << list.error;
        // No forecast is passed, so only the choice of notice is under test.
        const AlertMessage m = ToAlertMessage(list, nullptr, c.now);
        EXPECT_EQ(m.number, c.number) << c.name;
        EXPECT_EQ(m.notice, c.notice) << c.name;
        // The end time is compared only where a notice is expected; the `until` of 0 in the other
        // cases is a filler.
        if (*c.notice) {
            EXPECT_NEAR(m.expiry, c.until, 1e-9) << c.name;
        }
        // Through the banner rules: an expired notice never shows.
        AlertState s;
        // Starts from an empty AlertState, so any text found in it comes from this message.
        ApplyAlert(s, m, c.now);
        EXPECT_EQ(s.NoticeText, c.notice) << c.name;
        EXPECT_EQ(s.AlertNumber, c.number) << c.name;
    }
}

TEST(SwpcAlerts, SummaryFromTheForecast) {
    const ThreeDayForecast f = ParseThreeDayForecast(Sample("3-day-forecast.2026_08_01.txt"));
    const AlertList a = ParseAlerts(Sample("alerts.2026_08_01.json"));
    ASSERT_TRUE(a.ok);
    struct Case { double hoursAfterIssue; bool shown; };
    // The two ages lie either side of the limit after which a summary is no longer shown.
    for (const Case c : {Case{23, true}, Case{25, false}}) {
        const TDateTime now = f.issued + c.hoursAfterIssue * kHour;
        const AlertMessage m = ToAlertMessage(a, &f, now);
        EXPECT_DOUBLE_EQ(m.issue, EncodeDateTime(2026, 8, 1, 0, 30));
        // ToAlertMessage passes the summary on whatever its age; dropping an old one is left to
        // ApplyAlert.
        EXPECT_EQ(m.summary, f.summary);
        AlertState s;
        ApplyAlert(s, m, now);
        // At 23 hours the text is there, at 25 hours it is empty, although both messages carry it.
        EXPECT_EQ(s.SummaryText.empty(), !c.shown) << c.hoursAfterIssue;
        if (c.shown) {
            // The prefix is added when the message is applied and is not part of the forecast's
            // summary.
            EXPECT_EQ(s.SummaryText, "NOAA 3-day FCST: " + f.summary);
        }
    }
}

TEST(SwpcAlerts, BadInput) {
    const std::string good = Sample("alerts.2026_08_01.json");
    // A well-formed warning, so that in the case with the short issue time the date is the only
    // thing wrong.
    const std::string w = Warning("WARK05", 10, "WARNING: Geomagnetic K-index of 5 expected",
                                  "Valid To: 2026 Aug 01 0900 UTC");
    struct Case {
        const char* name;
        std::string text;
    };
    // Both K-index shapes are valid JSON arrays, so the reader has to look at the fields. The two
    // single-message cases show that a bad issue time or a missing serial number is refused.
    const Case cases[] = {
        {"empty body", ""},
        {"empty array", "[]"},
        {"truncated", good.substr(0, good.size() / 3)},
        {"HTML page", "<html><head><title>502 Bad Gateway</title></head></html>"},
        {"leftover bytes", good + good.substr(good.size() - 200)},
        {"K-index JSON", Sample("noaa-planetary-k-index-forecast.2026_08_01.json")},
        {"header-row K-index JSON", Sample("noaa-planetary-k-index-forecast.2025_04_10.json")},
        {"issue time without seconds", AlertJson({{"2026-08-01 01:00", w}})},
        {"message without serial", AlertJson({{"2026-08-01 01:00:00.000", "ALERT: something\r\n"}})},
        {"2 MB garbage", Garbage(2 * 1024 * 1024)},
    };
    for (const Case& c : cases) {
        const AlertList a = ParseAlerts(c.text);
        EXPECT_FALSE(a.ok) << c.name;
        EXPECT_FALSE(a.error.empty()) << c.name;
        // A list that failed to parse becomes kAlertFailed and not an empty but good message. The
        // instant is 0 because it plays no part here.
        EXPECT_EQ(ToAlertMessage(a, nullptr, 0).code, kAlertFailed) << c.name;
    }
}
