// Readers of the real-time solar wind products, on the real samples in
// tests/sources/data/swpc and on small bodies that show one fault each.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "common/fileio.h"
#include "sources/solarwind.h"
#include "sources/swpc.h"
#include "support/testdirs.h"

using namespace velmora;
using namespace velmora::swpc;

namespace {

// Reads one sample file of at most 8 MiB (8 << 20 bytes). A failed read is reported with EXPECT
// because ASSERT issues a bare return, which does not compile in a function that returns a string.
// The calling test therefore runs on with whatever text holds.
std::string Sample(const std::string& name) {
    std::string text;
    EXPECT_TRUE(ReadSmallFile((test::SourceDir() / "tests/sources/data/swpc" / name).string(), text, 8 << 20)) << name;
    return text;
}

// One row of the magnetometer file; "null" is written as given.
std::string Mag(const std::string& time, bool active, const std::string& source, const std::string& bt,
                const std::string& bz, int quality = 0) {
    // bt and bz are pasted without quotes, so "-4.25" becomes a JSON number and "null" a JSON
    // null. The other two components are fixed, so a row with a null Bz still carries some field
    // values.
    return R"({"time_tag":")" + time + R"(","active":)" + (active ? "true" : "false") + R"(,"source":")" + source +
           R"(","bt":)" + bt + R"(,"bx_gsm":1.5,"by_gsm":-0.5,"bz_gsm":)" + bz +
           R"(,"max_telemetry_flag":-9999,"max_data_flag":-9999,"overall_quality":)" + std::to_string(quality) + "}";
}

// The plasma counterpart of Mag. Speed and density are pasted unquoted in the same way, while
// temperature and quality are fixed. The hand-written bodies of BothShapesGiveTheSameMinutes
// repeat the 24034, so that one check fits them too.
std::string Wind(const std::string& time, bool active, const std::string& source, const std::string& speed,
                 const std::string& density) {
    return R"({"time_tag":")" + time + R"(","active":)" + (active ? "true" : "false") + R"(,"source":")" + source +
           R"(","proton_speed":)" + speed + R"(,"proton_density":)" + density +
           R"(,"proton_temperature":24034,"max_range_flag":-9999,"overall_quality":0})";
}

std::string List(const std::vector<std::string>& rows) {
    std::string s = "[";
    // The comma goes before a row rather than after it, and i == 0 gets none, because JSON allows
    // no trailing comma. Without rows the result is "[]".
    for (size_t i = 0; i < rows.size(); ++i) s += (i ? "," : "") + rows[i];
    return s + "]";
}

// A minute in August 2026, the month of the constructed rows: T(7, 1, 24) is 2026-08-07 01:24.
TDateTime T(int d, int h, int m) { return EncodeDateTime(2026, 8, d, h, m); }

// What a test expects of one sample: minute, source, and one value (NaN: missing).
struct Expect {
    TDateTime time;
    // Empty for the header-row shape, which has no source column.
    const char* source;
    // Bz or speed, as the mag argument of CheckSamples chooses.
    double value;
};

// Compares a series with the expected samples position by position, so want has to be in the order
// the reader returns, oldest first. The mag flag picks which half of a sample is checked, and the
// other half must be marked absent.
void CheckSamples(const SolarWindSeries& s, const std::vector<Expect>& want, bool mag, const std::string& name) {
    // The sizes must agree before the loop, which indexes s by positions of want. A failure here
    // returns from this helper and not from the test that called it.
    ASSERT_EQ(s.size(), want.size()) << name;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_DOUBLE_EQ(s[i].Time, want[i].time) << name << " #" << i;
        EXPECT_EQ(mag ? s[i].MagSource : s[i].PlasmaSource, want[i].source) << name << " #" << i;
        const double v = mag ? s[i].Bz : s[i].Speed;
        // NaN is unequal even to itself, so an equality check would fail on a value that is
        // rightly missing.
        if (std::isnan(want[i].value)) EXPECT_TRUE(std::isnan(v)) << name << " #" << i << ": " << v;
        else EXPECT_DOUBLE_EQ(v, want[i].value) << name << " #" << i;
        // The flag is expected even where the values are null, as at 01:11 of the header-row case.
        // It tells that the minute was reported, not that Bz is a number.
        EXPECT_EQ(mag ? s[i].HasMag : s[i].HasPlasma, true) << name;
        EXPECT_EQ(mag ? s[i].HasPlasma : s[i].HasMag, false) << name;
    }
}

const double NaN = std::nan("");

}  // namespace

// ---- one-minute magnetometer file ----

TEST(SolarWindMag, RealDay) {
    const SolarWindRead r = ReadSolarWindMag(Sample("rtsw_mag_1m.2024_04_24.json"));
    ASSERT_TRUE(r.ok) << r.error;
    // Inactive rows beside active ones do not raise this flag. It is for a file in which no row is
    // of an active spacecraft.
    EXPECT_FALSE(r.noActiveSpacecraft);
    // 2850 rows: 1412 active ACE minutes; the inactive DSCOVR rows do not count.
    ASSERT_EQ(r.samples.size(), 1412u);
    // The file runs from newest to oldest, so the reader has to turn the order round. The strict
    // comparison also rules out two samples of the same minute.
    for (size_t i = 1; i < r.samples.size(); ++i) ASSERT_LT(r.samples[i - 1].Time, r.samples[i].Time) << i;
    struct Minute {
        TDateTime time;
        double bt, bz;
    };
    // Kept in order of time, because the checks at the end take entry 0 as the oldest sample and
    // entry 4 as the newest.
    const Minute minutes[] = {
        {EncodeDateTime(2024, 4, 23, 23, 38), 5.21, 3.92},  // the oldest row of the file (last in it)
        {EncodeDateTime(2024, 4, 24, 2, 9), 5.12, 0.38},
        {EncodeDateTime(2024, 4, 24, 2, 11), 5.07, 0.24},   // DSCOVR comes first in this minute
        {EncodeDateTime(2024, 4, 24, 12, 0), 4.04, 2.40},
        {EncodeDateTime(2024, 4, 24, 23, 35), 3.50, 1.83},  // the newest
    };
    for (const Minute& m : minutes) {
        // Times are in days, so 1e-9 is less than a tenth of a millisecond. That absorbs rounding
        // and cannot reach the next minute, which is about 7e-4 away.
        const auto it = std::find_if(r.samples.begin(), r.samples.end(),
                                     [&](const SolarWindSample& s) { return std::abs(s.Time - m.time) < 1e-9; });
        // Stops the test before the end iterator would be dereferenced.
        ASSERT_NE(it, r.samples.end()) << FormatIso(m.time);
        EXPECT_DOUBLE_EQ(it->Bt, m.bt);
        EXPECT_DOUBLE_EQ(it->Bz, m.bz);
        EXPECT_EQ(it->MagSource, "ACE");
    }
    // 02:10 has only an inactive DSCOVR row.
    for (const SolarWindSample& s : r.samples) EXPECT_NE(MinuteNumber(s.Time), MinuteNumber(EncodeDateTime(2024, 4, 24, 2, 10)));
    EXPECT_DOUBLE_EQ(r.samples.front().Time, minutes[0].time);
    EXPECT_DOUBLE_EQ(r.samples.back().Time, minutes[4].time);
}

TEST(SolarWindMag, OtherRealShapes) {
    struct Case {
        const char* file;
        bool mag;
        size_t samples;
        // Tells a valid answer without an active spacecraft from a failed read: ok stays true and
        // samples is empty.
        bool noActive;
        // Not looked at when samples is 0, so the first case fills this and the value with zeros.
        TDateTime time;
        double value;  // Bz or speed of the one sample
    };
    const Case cases[] = {
        // The newest 2026 magnetometer row is of an inactive spacecraft.
        {"rtsw_mag_1m.2026_08_07.row.json", true, 0, true, 0, 0},
        {"rtsw_wind_1m.2026_08_07.row.json", false, 1, false, T(7, 1, 24), 276.9},
        {"solar-wind-mag-field.2026_08_01.json", true, 1, false, T(1, 7, 42), -2},
        {"solar-wind-mag-field.2026_11_23.json", true, 1, false, EncodeDateTime(2026, 11, 23, 14, 37), -1},
        {"solar-wind-speed.2026_08_01.json", false, 1, false, T(1, 7, 42), 287},
        {"solar-wind-speed.2026_11_23.json", false, 1, false, EncodeDateTime(2026, 11, 23, 14, 37), 323},
    };
    for (const Case& c : cases) {
        // Object rows and the small solar-wind-* products go through the same two readers, with no
        // hint from the test about the shape.
        const SolarWindRead r = c.mag ? ReadSolarWindMag(Sample(c.file)) : ReadSolarWindPlasma(Sample(c.file));
        ASSERT_TRUE(r.ok) << c.file << ": " << r.error;
        EXPECT_EQ(r.noActiveSpacecraft, c.noActive) << c.file;
        ASSERT_EQ(r.samples.size(), c.samples) << c.file;
        // Without samples there is no element 0 to check.
        if (!c.samples) continue;
        EXPECT_DOUBLE_EQ(r.samples[0].Time, c.time) << c.file;
        EXPECT_DOUBLE_EQ(c.mag ? r.samples[0].Bz : r.samples[0].Speed, c.value) << c.file;
    }
    // Read again for the fields that the table has no column for.
    const SolarWindRead wind = ReadSolarWindPlasma(Sample("rtsw_wind_1m.2026_08_07.row.json"));
    ASSERT_EQ(wind.samples.size(), 1u);
    EXPECT_DOUBLE_EQ(wind.samples[0].Density, 3.09);
    EXPECT_DOUBLE_EQ(wind.samples[0].Temperature, 24034);
    EXPECT_EQ(wind.samples[0].PlasmaSource, "SOLAR1");
}

TEST(SolarWindMag, ConstructedRows) {
    struct Case {
        const char* name;
        std::string body;
        // Oldest first, although most bodies list the newest row first. Seconds are cut off and
        // not rounded: 01:03:59 belongs to 01:03. Of the three rows for 01:24, the first has a
        // null Bz and loses to -0.78. The later -0.80 is just as full and does not replace it.
        std::vector<Expect> want;
        // Stays false for active rows of quality 1 or 2. These give no samples either, but a
        // spacecraft is active.
        bool noActive = false;
    };
    // The checks after the loop take the null case as cases[2], so it has to stay third. In the
    // spacecraft switch, active and inactive rows of a minute come in either order, so neither the
    // first nor the last row can simply be taken: 12:00 must give -5 and not 9.
    const Case cases[] = {
        {"all rows inactive",
         List({Mag("2026-08-07T01:01:00", false, "ACE", "3", "-2"), Mag("2026-08-07T01:00:00", false, "IMAP", "3", "-2")}),
         {}, true},
        {"active rows of bad quality",
         List({Mag("2026-08-07T01:01:00", true, "ACE", "3", "-2", 1), Mag("2026-08-07T01:00:00", true, "ACE", "3", "-2", 2)}),
         {}, false},
        {"nulls are missing, not 0",
         List({Mag("2026-08-07T01:01:00", true, "ACE", "3.1", "null"), Mag("2026-08-07T01:00:00", true, "ACE", "null", "-4.25")}),
         {{T(7, 1, 0), "ACE", -4.25}, {T(7, 1, 1), "ACE", NaN}}},
        {"spacecraft switch at 12:00",
         List({Mag("2026-08-07T12:01:00", true, "SOLAR1", "5", "-6"), Mag("2026-08-07T12:01:00", false, "ACE", "5", "9"),
               Mag("2026-08-07T12:00:00", false, "ACE", "5", "9"), Mag("2026-08-07T12:00:00", true, "SOLAR1", "5", "-5"),
               Mag("2026-08-07T11:59:00", true, "ACE", "5", "-4"), Mag("2026-08-07T11:59:00", false, "SOLAR1", "5", "8")}),
         {{T(7, 11, 59), "ACE", -4}, {T(7, 12, 0), "SOLAR1", -5}, {T(7, 12, 1), "SOLAR1", -6}}},
        {"duplicated minute keeps the fuller row",
         List({Mag("2026-08-07T01:24:02", true, "IMAP", "2.72", "null"), Mag("2026-08-07T01:24:00", true, "IMAP", "2.72", "-0.78"),
               Mag("2026-08-07T01:24:00", true, "IMAP", "2.72", "-0.80")}),
         {{T(7, 1, 24), "IMAP", -0.78}}},
        {"rows out of order",
         List({Mag("2026-08-07T01:02:00", true, "ACE", "3", "-2"), Mag("2026-08-07T01:00:00", true, "ACE", "3", "-1"),
               Mag("2026-08-07T01:03:59", true, "ACE", "3", "-3"), Mag("2026-08-07T01:01:00", true, "ACE", "3", "0")}),
         {{T(7, 1, 0), "ACE", -1}, {T(7, 1, 1), "ACE", 0}, {T(7, 1, 2), "ACE", -2}, {T(7, 1, 3), "ACE", -3}}},
        {"header-row shape, numbers as strings, nulls",
         R"([["time_tag","bx_gsm","by_gsm","bz_gsm","lon_gsm","lat_gsm","bt"],)"
         R"(["2026-08-07 01:10:00.000","1.2","-3.4","-5.6","290.1","-50.3","6.7"],)"
         R"(["2026-08-07 01:11:00.000",null,null,null,null,null,null],)"
         R"(["2026-08-07 01:12:00.000","0.5","0.5","7.25","10.0","20.0","7.3"]])",
         {{T(7, 1, 10), "", -5.6}, {T(7, 1, 11), "", NaN}, {T(7, 1, 12), "", 7.25}}},
        {"header row only", R"([["time_tag","bx_gsm","by_gsm","bz_gsm","lon_gsm","lat_gsm","bt"]])", {}},
    };
    for (const Case& c : cases) {
        const SolarWindRead r = ReadSolarWindMag(c.body);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        EXPECT_EQ(r.noActiveSpacecraft, c.noActive) << c.name;
        CheckSamples(r.samples, c.want, true, c.name);
    }
    // A null Bz keeps its Bt, a null Bt its Bz.
    const SolarWindRead nulls = ReadSolarWindMag(cases[2].body);
    // Samples are sorted by time, so index 0 is the 01:00 row with the null Bt, though it stands
    // second in the body. Index 1 is 01:01 with the null Bz.
    EXPECT_TRUE(std::isnan(nulls.samples[0].Bt));
    EXPECT_DOUBLE_EQ(nulls.samples[1].Bt, 3.1);
}

// Three bodies describe the same two minutes, 01:01 and 01:02, and must read alike. Their sources
// differ (SOLAR1, none, ACE), so the loop leaves the source unchecked.
TEST(SolarWindPlasma, BothShapesGiveTheSameMinutes) {
    // Newest first, with 01:01:30 to be cut to 01:01. The inactive ACE row falls in that same
    // minute, and its speed of 300 must not replace or join the 410.
    const std::string objects = List({Wind("2026-08-07T01:02:00", true, "SOLAR1", "420.5", "null"),
                                      Wind("2026-08-07T01:01:30", true, "SOLAR1", "410", "5.5"),
                                      Wind("2026-08-07T01:01:00", false, "ACE", "300", "1")});
    // Density stands before speed here, so columns have to be found by their names in the header
    // row. The numbers are strings, and there is no active flag to filter by.
    const std::string rows = R"([["time_tag","density","speed","temperature"],)"
                             R"(["2026-08-07 01:01:00.000","5.5","410","24034"],)"
                             R"(["2026-08-07 01:02:00.000",null,"420.5","24034"]])";
    // Object rows with the keys speed, density and temperature in place of the proton_ names that
    // Wind writes.
    const std::string oldNames = R"([{"time_tag":"2026-08-07T01:01:00","active":true,"source":"ACE","speed":410,"density":5.5,"temperature":24034,"overall_quality":0},)"
                                 R"({"time_tag":"2026-08-07T01:02:00","active":true,"source":"ACE","speed":420.5,"density":null,"temperature":24034,"overall_quality":0}])";
    for (const std::string* body : {&objects, &rows, &oldNames}) {
        const SolarWindRead r = ReadSolarWindPlasma(*body);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.samples.size(), 2u);
        EXPECT_DOUBLE_EQ(r.samples[0].Time, T(7, 1, 1));
        EXPECT_DOUBLE_EQ(r.samples[0].Speed, 410);
        EXPECT_DOUBLE_EQ(r.samples[0].Density, 5.5);
        EXPECT_DOUBLE_EQ(r.samples[1].Speed, 420.5);
        // A null density leaves the minute in place with its speed and temperature.
        EXPECT_TRUE(std::isnan(r.samples[1].Density));
        EXPECT_DOUBLE_EQ(r.samples[1].Temperature, 24034);
    }
}

TEST(SolarWindReaders, Faults) {
    // Serves twice: cut in half as a truncated download, and whole as the wrong product for the
    // plasma reader.
    const std::string day = Sample("rtsw_mag_1m.2024_04_24.json");
    const std::string wind = List({Wind("2026-08-07T01:01:00", true, "SOLAR1", "410", "5.5")});
    // Well formed in itself, so the plasma reader can object to nothing but the quantity.
    const std::string magRows = R"([["time_tag","bx_gsm","by_gsm","bz_gsm","lon_gsm","lat_gsm","bt"],["2024-05-01 18:10:00.000","1.2","-3.4","-5.6","290.1","-50.3","6.7"]])";
    struct Case {
        const char* name;
        bool mag;
        std::string body;
        // A part of the expected message, enough to show that the intended fault was found and not
        // another one.
        const char* error;
    };
    // An empty list is a fault, while a header row alone is a good read without samples in
    // ConstructedRows. A file of the other quantity must fail too, or it could pass as minutes
    // with missing values. A word such as n/a is refused where a null is accepted as missing.
    const Case cases[] = {
        {"truncated day", true, day.substr(0, day.size() / 2), "cut short"},
        {"truncated in a number", true, R"([{"time_tag":"2026-08-07T01:00:00","active":true,"bt":3.)", "cut short"},
        {"HTML with status 200", true, "<!DOCTYPE html>\n<html><body>Service unavailable</body></html>", "HTML"},
        {"HTML to the plasma reader", false, "  <html></html>", "HTML"},
        {"empty body", true, "", "empty"},
        {"empty list", true, "[]", "no rows"},
        {"an object", true, R"({"bt":3})", "not a list of rows"},
        {"a bare number", false, "42", "not a list of rows"},
        {"garbage", true, "[{\"time_tag\" 12}]", "not JSON"},
        {"plasma file to the magnetometer reader", true, wind, "not magnetometer data"},
        {"magnetometer file to the plasma reader", false, day, "not plasma data"},
        {"header rows of the other quantity", false, magRows, "not plasma data"},
        {"mixed shapes", true, "[" + Mag("2026-08-07T01:00:00", true, "ACE", "3", "-2") + R"(,["time_tag","bt"]])", "an array among object rows"},
        {"header of numbers", true, R"([[1,2,3],[4,5,6]])", "first row does not name"},
        {"short data row", true, R"([["time_tag","bz_gsm","bt"],["2024-05-01 18:10:00.000","1"]])", "fewer values"},
        {"long data row", true, R"([["time_tag","bz_gsm","bt"],["2024-05-01 18:10:00.000","1","2","3"]])", "more values"},
        {"word for a number", true, R"([["time_tag","bz_gsm","bt"],["2024-05-01 18:10:00.000","n/a","2"]])", "bz_gsm is not a number"},
        {"bad time", true, List({Mag("2026-13-07T01:00:00", true, "ACE", "3", "-2")}), "unreadable time_tag"},
        {"nested value", true, R"([{"time_tag":"2026-08-07T01:00:00","bt":[3],"bz_gsm":1}])", "nested value"},
    };
    for (const Case& c : cases) {
        const SolarWindRead r = c.mag ? ReadSolarWindMag(c.body) : ReadSolarWindPlasma(c.body);
        EXPECT_FALSE(r.ok) << c.name;
        // A failed read returns nothing in part. The truncated day holds many whole rows before
        // the cut, and none of them may come through.
        EXPECT_TRUE(r.samples.empty()) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
        // The first HTML body has a line break in it, which must not be carried into the message.
        EXPECT_EQ(r.error.find('\n'), std::string::npos) << c.name;
    }
}

// ---- propagated solar wind ----

TEST(PropagatedWind, RealSampleAndArrival) {
    const PropagatedWindRead p = ReadPropagatedWind(Sample("propagated-solar-wind-1-hour.2026_11_23.json"));
    ASSERT_TRUE(p.ok) << p.error;
    ASSERT_EQ(p.rows.size(), 57u);
    // The sample lies within one day, so hour and minute are enough.
    const auto at = [](int h, int m) { return EncodeDateTime(2026, 11, 23, h, m); };
    EXPECT_DOUBLE_EQ(p.rows[0].Time, at(13, 42));
    // Cut to the minute like the measurement times. The wind of 13:42 thus takes 64 minutes to
    // arrive.
    EXPECT_DOUBLE_EQ(p.rows[0].Arrival, at(14, 46));  // 14:46:04
    EXPECT_DOUBLE_EQ(p.rows[0].Speed, 318.9);
    EXPECT_DOUBLE_EQ(p.rows[0].Density, 1.36);
    EXPECT_DOUBLE_EQ(p.rows[0].Bz, -2.99);
    EXPECT_DOUBLE_EQ(p.rows[0].Bt, 3.3);
    EXPECT_DOUBLE_EQ(p.rows.back().Time, at(14, 38));
    EXPECT_DOUBLE_EQ(p.rows.back().Arrival, at(15, 41));
    struct Case {
        TDateTime now;
        // The time at which the wind now arriving was measured, not its arrival time. It is empty
        // when no row can answer.
        std::optional<TDateTime> l1;
    };
    // The first entry is 15:00:30, half a minute after the hour. At 14:46 the first row already
    // counts, since its arrival is kept as 14:46 without the 4 seconds. The last row arrives at
    // 15:41, so 15:51 is exactly on the ten-minute limit and still answers, while 15:52 does not.
    const Case cases[] = {
        {at(15, 0) + 30 / 86400.0, at(13, 55)},  // "15:00:14" is the newest arrival by then
        {at(14, 59), at(13, 54)},
        {at(14, 46), at(13, 42)},
        {at(14, 45), std::nullopt},             // nothing has arrived yet
        {at(15, 51), at(14, 38)},               // the last row, 10 minutes on
        {at(15, 52), std::nullopt},             // older than that says nothing about now
    };
    for (const Case& c : cases) {
        const auto l1 = ArrivingNow(p, c.now);
        // Once both sides agree, a set l1 means that c.l1 may be dereferenced as well.
        ASSERT_EQ(l1.has_value(), c.l1.has_value()) << c.now;
        if (l1) {
            EXPECT_DOUBLE_EQ(*l1, *c.l1);
        }
    }
    // Two valid products of another kind, an HTML page, and a header row that names two columns
    // and has no data under it.
    for (const std::string& bad : {Sample("rtsw_mag_1m.2024_04_24.json"), std::string("<html>"),
                                   Sample("planetary_k_index_1m.2026_11_23.json"), std::string(R"([["time_tag","speed"]])")}) {
        const PropagatedWindRead r = ReadPropagatedWind(bad);
        // The first 40 characters are enough to tell the bodies apart. Some of them are whole
        // files.
        EXPECT_FALSE(r.ok) << bad.substr(0, 40);
        EXPECT_FALSE(r.error.empty());
    }
}

// ---- one-minute Kp ----

TEST(KpMinutes, RealSampleAndFaults) {
    const KpMinuteRead k = ReadKpMinutes(Sample("planetary_k_index_1m.2026_11_23.json"));
    ASSERT_TRUE(k.ok) << k.error;
    // From 13:59 to 14:38 inclusive is 40 minutes, so no minute of the sample is lost.
    ASSERT_EQ(k.rows.size(), 40u);
    EXPECT_DOUBLE_EQ(k.rows[0].Time, EncodeDateTime(2026, 11, 23, 13, 59));
    // The same estimate in three forms, each checked by itself: 0.67 is a third below 1, which the
    // label writes as 1M, and the index is 1.
    EXPECT_DOUBLE_EQ(k.rows[0].EstimatedKp, 0.67);
    EXPECT_EQ(k.rows[0].KpIndex, 1);
    EXPECT_EQ(k.rows[0].Kp, "1M");
    EXPECT_DOUBLE_EQ(k.rows[1].EstimatedKp, 0.33);
    EXPECT_DOUBLE_EQ(k.rows.back().Time, EncodeDateTime(2026, 11, 23, 14, 38));
    EXPECT_EQ(k.rows.back().Kp, "0Z");
    struct Case {
        const char* name;
        std::string body;
        const char* error;
    };
    // The case without an estimate still has kp_index and kp, which must not stand in for it. A
    // repeated minute is a fault here even when both rows agree, whereas the magnetometer reader
    // keeps one of them.
    const Case cases[] = {
        {"Kp above 9", R"([{"time_tag":"2026-11-23T13:59:00","kp_index":1,"estimated_kp":9.5,"kp":"9P"}])", "outside 0..9"},
        {"no estimate", R"([{"time_tag":"2026-11-23T13:59:00","kp_index":1,"kp":"1M"}])", "estimated_kp"},
        {"repeated minute",
         R"([{"time_tag":"2026-11-23T13:59:00","estimated_kp":1},{"time_tag":"2026-11-23T13:59:00","estimated_kp":1}])",
         "repeated"},
        {"HTML", "<html/>", "HTML"},
        {"truncated", R"([{"time_tag":"2026-11-23T13:59:00","estimated_kp":1},{"time_)", "cut short"},
        {"magnetometer file", Sample("rtsw_mag_1m.2026_08_07.row.json"), "estimated_kp"},
    };
    for (const Case& c : cases) {
        const KpMinuteRead r = ReadKpMinutes(c.body);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}

// ---- hemispheric power ----

TEST(HemiPower, RealSampleAndFaults) {
    const HemiPowerRead h = ReadHemiPower(Sample("aurora-nowcast-hemi-power.2026_09.excerpt.txt"));
    ASSERT_TRUE(h.ok) << h.error;
    ASSERT_EQ(h.rows.size(), 16u);
    EXPECT_DOUBLE_EQ(h.rows[0].Observation, EncodeDateTime(2026, 9, 11, 12, 20));
    // The lead is 61 minutes here and 66 in row 12, so the forecast time has to be read from its
    // own column and cannot be derived from the observation.
    EXPECT_DOUBLE_EQ(h.rows[0].Forecast, EncodeDateTime(2026, 9, 11, 13, 21));
    EXPECT_EQ(h.rows[0].North, 36);
    EXPECT_EQ(h.rows[0].South, 38);
    // The first minute of a day, where the date and a time of 00:00 have to be read together.
    EXPECT_DOUBLE_EQ(h.rows[12].Observation, EncodeDateTime(2026, 9, 13, 0, 0));
    EXPECT_DOUBLE_EQ(h.rows[12].Forecast, EncodeDateTime(2026, 9, 13, 1, 6));
    EXPECT_EQ(h.rows[15].North, 25);
    EXPECT_EQ(h.rows[15].South, 26);

    // An n/a makes one hemisphere missing and keeps the row, so South still reads 38. The line
    // starting with # is not counted as data.
    const HemiPowerRead missing = ReadHemiPower("# head\n2026-09-11_12:20    2026-09-11_13:21      n/a      38\n");
    ASSERT_TRUE(missing.ok) << missing.error;
    EXPECT_TRUE(std::isnan(missing.rows[0].North));
    EXPECT_EQ(missing.rows[0].South, 38);

    struct Case {
        const char* name;
        std::string body;
        const char* error;
    };
    // In the bad time case a space replaces the underscore. The line then splits into five fields,
    // so the field count is reported and not the time. A power of -3 is refused rather than read
    // as missing.
    const Case cases[] = {
        {"three fields", "2026-09-11_12:20    2026-09-11_13:21      36\n", "not 4 fields"},
        {"bad time", "2026-09-11 12:20    2026-09-11_13:21      36    38\n", "not 4 fields"},
        {"bad month", "2026-19-11_12:20    2026-09-11_13:21      36    38\n", "unreadable time"},
        {"negative power", "2026-09-11_12:20    2026-09-11_13:21      -3    38\n", "not a power"},
        {"header only", "# Product: hemispheric power\n#\n", "no rows"},
        {"HTML", "<html><body>Not found</body></html>", "HTML"},
        {"JSON product", Sample("planetary_k_index_1m.2026_11_23.json"), "not 4 fields"},
    };
    for (const Case& c : cases) {
        const HemiPowerRead r = ReadHemiPower(c.body);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << c.name << ": " << r.error;
    }
}
