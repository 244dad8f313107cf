/*
 * Checks how the aurora nowcast is read from JSON into a grid of one value per whole degree, and
 * how a value for a place is taken from that grid. ParseNowcast accepts only a complete grid in
 * fixed order with two valid times; any fault gives an error text and an empty nowcast.
 * NowcastValueAt then interpolates between the four surrounding points, wrapping in longitude and
 * clamping in latitude. Grid builds complete input from a function, so a test can change a single
 * point.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/fileio.h"
#include "sources/nowcast.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

std::string Sample() {
    std::string text;
    // The size limit is raised to 8 MiB for this file; the Met.no sample is read with the default
    // limit.
    EXPECT_TRUE(ReadSmallFile((test::SourceDir() / "tests/sources/data/ovation-aurora.2026_08_01.json").string(), text,
                              8 << 20));
    return text;
}

// A complete grid in the documented order; `value` gives each point's value text.
template <class F>
std::string Grid(F value, const std::string& head = R"("Observation Time": "2026-12-14T19:05:00Z", "Forecast Time": "2026-12-14T19:40:00Z", )") {
    // The head is pasted directly before "coordinates", so a caller's head has to end with a
    // comma.
    std::string s = "{" + head + R"("coordinates": [)";
    // Longitude is the outer loop and latitude the inner one, which is the order the parser
    // insists on. 360 longitudes times 181 latitudes give the 65160 triples named in the error
    // messages.
    for (int l = 0; l < kNowcastLongitudes; ++l)
        for (int b = -90; b <= 90; ++b) {
            if (l || b != -90) s += ",";
            s += "[" + std::to_string(l) + "," + std::to_string(b) + "," + value(l, b) + "]";
        }
    return s + "]}";
}

std::string Zero(int, int) { return "0"; }

}  // namespace

TEST(Nowcast, ReadsThePublishedFile) {
    const NowcastParse n = ParseNowcast(Sample());
    ASSERT_TRUE(n.ok) << n.error;
    EXPECT_EQ(FormatIsoUtc(n.nowcast.ObservationTime), "2026-08-01T18:16:00Z");
    EXPECT_EQ(FormatIsoUtc(n.nowcast.ForecastTime), "2026-08-01T19:52:00Z");
    // Grid points of the file: [0,-90,4], [18,69,8], [18,70,9].
    EXPECT_EQ(n.nowcast.At(0, -90), 4);
    // The argument order differs: At() takes longitude first, like the triples in the file, but
    // NowcastValueAt() takes latitude first. The point [18,69,8] is therefore asked for as 69, 18.
    EXPECT_DOUBLE_EQ(NowcastValueAt(n.nowcast, 69, 18), 8);
    EXPECT_DOUBLE_EQ(NowcastValueAt(n.nowcast, 69.5, 18.5), 8.5);
}

TEST(Nowcast, BilinearBetweenPointsAndAcrossTheDateLine) {
    // One bump of 100 at (359, 60) and 40 at (0, 60); zero elsewhere.
    const NowcastParse n = ParseNowcast(Grid([](int l, int b) {
        return b == 60 && l == 359 ? std::string("100") : b == 60 && l == 0 ? std::string("40.0") : std::string("0");
    }));
    ASSERT_TRUE(n.ok) << n.error;
    struct Case { double lat, lon, value; };
    // Longitude -0.25 is 359.75, a quarter of 100 plus three quarters of 40, which is 55. At 60.5,
    // 359.5 the four corners 100, 40, 0 and 0 average to 35. Longitude 720 wraps round to 0, while
    // latitude 95 is held at 90.
    const Case cases[] = {
        {60, -1, 100},     // 359 E
        {60, 359, 100},
        {60, 359.5, 70},   // half way to 0 E through the wrap
        {60, -0.25, 55},
        {60.5, 0, 20},     // half way to the zero row above
        {60.5, 359.5, 35}, // the centre of the four
        {59, 0, 0},
        {90, 0, 0},
        {95, 10, 0},       // clamped to the pole row
        {-90, 720, 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(NowcastValueAt(n.nowcast, c.lat, c.lon), c.value, 1e-9) << c.lat << " " << c.lon;
}

TEST(Nowcast, NoValueAtAPlaceThatIsNoPlace) {
    // Aurora everywhere: any grid point a broken coordinate reached would give 100.
    const NowcastParse n = ParseNowcast(Grid([](int, int) { return std::string("100"); }));
    ASSERT_TRUE(n.ok) << n.error;
    // Shows that the grid does answer 100 for a real place, so the zeros expected below cannot
    // have come from a grid point.
    ASSERT_DOUBLE_EQ(NowcastValueAt(n.nowcast, 69.65, 18.95), 100);
    const double nan = std::nan(""), inf = INFINITY;
    struct Case { double lat, lon; };
    // An infinite latitude must not be clamped to the pole row as 95 is, because that row holds
    // 100 here. One bad coordinate is enough for the result 0.
    const Case cases[] = {{nan, 18.95}, {69.65, nan}, {nan, nan}, {inf, 18.95},
                          {69.65, inf}, {-inf, 18.95}, {69.65, -inf}, {inf, nan}};
    for (const Case& c : cases) EXPECT_EQ(NowcastValueAt(n.nowcast, c.lat, c.lon), 0) << c.lat << " " << c.lon;
}

TEST(Nowcast, RejectsAnythingButAWholeGrid) {
    const std::string whole = Grid(Zero);
    // The unaltered grid must pass first; otherwise the cases derived from it could fail for a
    // reason other than their own fault.
    ASSERT_TRUE(ParseNowcast(whole).ok);
    const std::string head = R"({"Observation Time": "2026-12-14T19:05:00Z", "Forecast Time": "2026-12-14T19:40:00Z", )";
    struct Case { std::string name, body, message; };
    // The extra triple is added by cutting the final "]}" and closing the text again. Positions in
    // messages are longitude, then latitude, and triples are counted from 1.
    const Case cases[] = {
        {"empty", "", "not complete JSON"},
        {"truncated", whole.substr(0, whole.size() / 2), "not complete JSON"},
        {"not an object", "[[0,-90,1]]", "not a JSON object"},
        {"no coordinates", head + R"("x": 1})", "no \"coordinates\""},
        {"missing triple", head + R"("coordinates": [[0,-90,1],[0,-89,2]]})", "2 triples, expected 65160"},
        {"extra triple", whole.substr(0, whole.size() - 2) + ",[0,0,0]]}", "more than 65160 triples"},
        {"value above 100", Grid([](int l, int b) { return l == 7 && b == 3 ? std::string("100.5") : std::string("0"); }),
         "value 100.5 at (7, 3) is outside 0..100"},
        {"negative value", Grid([](int l, int b) { return l == 0 && b == 0 ? std::string("-1") : std::string("0"); }),
         "outside 0..100"},
        {"string value", Grid([](int l, int b) { return l == 1 && b == 1 ? std::string("\"5\"") : std::string("0"); }),
         "holds a string"},
        {"null value", Grid([](int l, int b) { return l == 1 && b == 1 ? std::string("null") : std::string("0"); }),
         "holds null"},
        {"two numbers", head + R"("coordinates": [[0,-90]]})", "holds 2 numbers"},
        {"four numbers", head + R"("coordinates": [[0,-90,1,2]]})", "more than three numbers"},
        {"nested", head + R"("coordinates": [[0,-90,[1]]]})", "nested array"},
        {"bare number", head + R"("coordinates": [5]})", "a bare number"},
        {"out of order", head + R"("coordinates": [[0,-89,1]]})", "triple 1 is at (0, -89), expected (0, -90)"},
        {"no observation time", Grid(Zero, R"("Forecast Time": "2026-12-14T19:40:00Z", )"), "no \"Observation Time\""},
        {"bad forecast time", Grid(Zero, R"("Observation Time": "2026-12-14T19:05:00Z", "Forecast Time": "14.12.2026", )"),
         "\"Forecast Time\" is not a UT time"},
    };
    for (const Case& c : cases) {
        const NowcastParse n = ParseNowcast(c.body);
        EXPECT_FALSE(n.ok) << c.name;
        EXPECT_NE(n.error.find(c.message), std::string::npos) << c.name << ": " << n.error;
        // rfind with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(n.error.rfind("nowcast rejected: ", 0), 0u) << c.name;
        // The value above 100 at (7, 3) comes after 1360 good triples (7 x 181 + 93), and none of
        // them may remain in the result.
        EXPECT_TRUE(n.nowcast.Empty()) << c.name;
    }
}

TEST(Nowcast, IsoTimes) {
    struct Case { const char* text; bool ok; const char* back; };
    // Only UT is accepted: with Z, with +00:00 or with no zone at all. An offset of +01:00 is
    // refused, not converted. Seconds are required, a decimal point needs digits after it, and 29
    // February depends on the year.
    const Case cases[] = {
        {"2026-12-14T19:05:00Z", true, "2026-12-14T19:05:00Z"},
        {"2026-12-14T19:05:00", true, "2026-12-14T19:05:00Z"},
        {"2026-12-14T19:05:00+00:00", true, "2026-12-14T19:05:00Z"},
        {"2026-12-14T19:05:00.25Z", true, "2026-12-14T19:05:00Z"},
        {"2024-02-29T00:00:00Z", true, "2024-02-29T00:00:00Z"},
        {"2026-02-29T00:00:00Z", false, ""},
        {"2026-12-14 19:05:00Z", false, ""},
        {"2026-12-14T19:05:00+01:00", false, ""},
        {"2026-12-14T19:05Z", false, ""},
        {"2026-12-14T19:05:00.Z", false, ""},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        TDateTime t = 0;
        EXPECT_EQ(ParseIsoUtc(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(FormatIsoUtc(t), c.back) << c.text;
        }
    }
}
