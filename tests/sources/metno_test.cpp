/*
 * Checks the path of a cloud forecast from the service's JSON to a cover value at a given time,
 * and from there to the text form in which forecasts are kept. ParseLocationForecast yields a
 * time-ordered series or an error with an empty series; CloudCoverAt interpolates in that series,
 * and CloudsStillAhead trims it without breaking the interpolation. Request paths, station keys
 * and the timing of fetches are checked on their own. Whole-file behaviour uses a stored sample,
 * while single faults are built from small JSON pieces.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/fileio.h"
#include "sources/metno.h"
#include "sources/nowcast.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

// gtest's ASSERT macros need a function returning void, so a failed read is only recorded here and
// the caller carries on with whatever text holds.
std::string Sample() {
    std::string text;
    EXPECT_TRUE(ReadSmallFile(
        (test::SourceDir() / "tests/sources/data/locationforecast-compact.tromso.sample.json").string(), text));
    return text;
}

TDateTime Utc(const char* iso) {
    TDateTime t = 0;
    EXPECT_TRUE(ParseIsoUtc(iso, t)) << iso;
    return t;
}

std::string Body(const std::string& steps) {
    return R"({"type":"Feature","properties":{"meta":{"updated_at":"2026-12-14T11:42:10Z"},"timeseries":[)" + steps +
           "]}}";
}
// The cloud argument is pasted in as raw JSON, so a case can pass a quoted string where a number
// belongs. The four closing braces end details, instant, data and the step itself; Body closes the
// list and the two outer objects.
std::string Step(const char* time, const std::string& cloud) {
    return std::string(R"({"time":")") + time + R"(","data":{"instant":{"details":{"cloud_area_fraction":)" + cloud +
           "}}}}";
}

}  // namespace

TEST(Metno, ReadsTheSampleAndInterpolatesBetweenSteps) {
    const CloudParse c = ParseLocationForecast(Sample());
    ASSERT_TRUE(c.ok) << c.error;
    EXPECT_EQ(c.series.Samples.size(), 90u);
    EXPECT_EQ(FormatIsoUtc(c.series.Updated), "2026-12-14T11:42:10Z");
    struct Case { const char* at; std::optional<double> cover; };
    const Case cases[] = {
        {"2026-12-14T12:00:00Z", 50.0},
        {"2026-12-14T12:30:00Z", 53.55},                 // half way to 57.1
        {"2026-12-14T23:00:00Z", 100.0},
        {"2026-12-14T11:59:00Z", std::nullopt},          // before the first step
        {"2026-12-24T06:00:00Z", c.series.Samples.back().Cover},
        {"2026-12-24T06:01:00Z", std::nullopt},          // after the last
    };
    for (const Case& k : cases) {
        const auto v = CloudCoverAt(c.series, Utc(k.at));
        // Comparing has_value() first, and stopping on a mismatch, makes both dereferences below
        // valid. Outside the first and last step there is no value at all: the series is not
        // extended, not even by a minute.
        ASSERT_EQ(v.has_value(), k.cover.has_value()) << k.at;
        if (v) {
            EXPECT_NEAR(*v, *k.cover, 1e-9) << k.at;
        }
    }
    // In the 6-hourly part: a quarter of the way from 17.12. 00:00 to 06:00.
    const auto& s = c.series.Samples;
    // The scan has no end check; it relies on the sample holding a step at or after this time. The
    // assertion after it confirms that the steps here are 0.25 day apart, so 1.5 hours is a
    // quarter of the interval.
    std::size_t i = 0;
    while (s[i].Time < Utc("2026-12-17T00:00:00Z")) ++i;
    ASSERT_NEAR(s[i + 1].Time - s[i].Time, 0.25, 1e-9);
    EXPECT_NEAR(*CloudCoverAt(c.series, s[i].Time + 1.5 / 24), s[i].Cover + (s[i + 1].Cover - s[i].Cover) / 4, 1e-9);
}

TEST(Metno, RejectsBrokenForecasts) {
    const std::string whole = Sample();
    struct Case { std::string name, body, message; };
    // Each message is a fragment looked for in the error text. Steps are counted from 1, so "step
    // 2" is the second entry, and an equal time is refused just like an earlier one.
    const Case cases[] = {
        {"truncated", whole.substr(0, whole.size() - 40), "not complete JSON"},
        {"no timeseries", R"({"properties":{"meta":{}}})", "no \"timeseries\""},
        {"no properties", R"({"type":"Feature"})", "no \"properties\""},
        {"not an object", "[1,2]", "not a JSON object"},
        {"out of order", Body(Step("2026-12-14T13:00:00Z", "1") + "," + Step("2026-12-14T12:00:00Z", "2")),
         "step 2 is not later"},
        {"repeated time", Body(Step("2026-12-14T13:00:00Z", "1") + "," + Step("2026-12-14T13:00:00Z", "2")),
         "step 2 is not later"},
        {"above 100", Body(Step("2026-12-14T13:00:00Z", "100.1")), "outside 0..100"},
        {"negative", Body(Step("2026-12-14T13:00:00Z", "-3")), "outside 0..100"},
        {"string value", Body(Step("2026-12-14T13:00:00Z", "\"50\"")), "not a number"},
        {"bad time", Body(Step("14.12.2026 13:00", "5")), "step 1 has no UT \"time\""},
        {"no values", Body(R"({"time":"2026-12-14T13:00:00Z","data":{}})"), "no cloud values"},
    };
    for (const Case& c : cases) {
        const CloudParse r = ParseLocationForecast(c.body);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_NE(r.error.find(c.message), std::string::npos) << c.name << ": " << r.error;
        // Steps read before the fault must not survive. In "out of order" the first step is good,
        // but the series still has to come back empty.
        EXPECT_TRUE(r.series.Samples.empty()) << c.name;
    }
    // A step without a cloud value is left out, not an error.
    const CloudParse gap = ParseLocationForecast(Body(Step("2026-12-14T12:00:00Z", "10") + "," +
                                                      R"({"time":"2026-12-14T13:00:00Z","data":{}},)" +
                                                      Step("2026-12-14T14:00:00Z", "30")));
    ASSERT_TRUE(gap.ok) << gap.error;
    // With 13:00 left out, its neighbours 12:00 (10) and 14:00 (30) become adjacent samples, and
    // the middle between them is 20.
    EXPECT_NEAR(*CloudCoverAt(gap.series, Utc("2026-12-14T13:00:00Z")), 20, 1e-9);
}

TEST(Metno, KeepsOnlyValuesStillAhead) {
    const CloudParse c = ParseLocationForecast(Body(Step("2026-12-14T12:00:00Z", "10") + "," +
                                                    Step("2026-12-14T13:00:00Z", "20") + "," +
                                                    Step("2026-12-14T14:00:00Z", "30")));
    ASSERT_TRUE(c.ok);
    EXPECT_EQ(CloudsStillAhead(c.series, Utc("2026-12-14T11:00:00Z")).Samples.size(), 3u);
    // Trimming keeps the last sample at or before now, because CloudCoverAt needs a sample on each
    // side. At 13:30 the 12:00 sample goes, and 13:00 (20) with 14:00 (30) gives 25.
    const CloudSeries mid = CloudsStillAhead(c.series, Utc("2026-12-14T13:30:00Z"));
    ASSERT_EQ(mid.Samples.size(), 2u);  // 13:00 stays for the interpolation
    EXPECT_NEAR(*CloudCoverAt(mid, Utc("2026-12-14T13:30:00Z")), 25, 1e-9);
    // One second after the final sample nothing can be interpolated any more, so the result is
    // empty and does not keep the 14:00 value.
    EXPECT_TRUE(CloudsStillAhead(c.series, Utc("2026-12-14T14:00:01Z")).Samples.empty());
}

TEST(Metno, RequestPathAndRules) {
    // Coordinates are rounded to four decimals and the altitude to whole metres: 18.94187 becomes
    // 18.9419 and 99.6 becomes 100. In the second call -0.00001 rounds to zero and must lose its
    // minus sign, since plain formatting would write -0.0000.
    EXPECT_EQ(LocationForecastPath(69.66223456, 18.94187, 99.6),
              "/weatherapi/locationforecast/2.0/compact?lat=69.6622&lon=18.9419&altitude=100");
    EXPECT_EQ(LocationForecastPath(-0.00001, -147.7161234, 0),
              "/weatherapi/locationforecast/2.0/compact?lat=0.0000&lon=-147.7161&altitude=0");
    // Keys agree when the coordinates round to the same four decimals, as 69.66223 and 69.66224
    // do, and differ from one step of the fourth decimal on.
    EXPECT_EQ(CloudStationKey(69.66223, 18.94187), CloudStationKey(69.66224, 18.94186));
    EXPECT_NE(CloudStationKey(69.6622, 18.9419), CloudStationKey(69.6623, 18.9419));

    const TDateTime t = Utc("2026-12-14T20:00:00Z"), minute = 1.0 / 1440;
    struct Case { const char* name; TDateTime now, last, expires; bool due; };
    // Both conditions must hold: an hour since the last request, and Expires reached. Zero in last
    // means never asked, and zero in expires sets no limit. At 30 minutes an Expires of 10 minutes
    // has passed, but the hour still forbids a fetch.
    const Case cases[] = {
        {"never asked", t, 0, 0, true},
        {"59 min after the last", t + 59 * minute, t, 0, false},
        {"an hour after the last", t + 60 * minute, t, 0, true},
        {"before Expires", t + 90 * minute, t, t + 120 * minute, false},
        {"at Expires", t + 120 * minute, t, t + 120 * minute, true},
        {"Expires passed within the hour", t + 30 * minute, t, t + 10 * minute, false},
        {"clock set back", t - 60 * minute, t, 0, false},
    };
    for (const Case& c : cases) EXPECT_EQ(CloudFetchDue(c.now, c.last, c.expires), c.due) << c.name;
}

TEST(Metno, KeptAnswersReadBackAndDamagedBlocksAreLeftOut) {
    const CloudParse sample = ParseLocationForecast(Sample());
    ASSERT_TRUE(sample.ok) << sample.error;
    std::vector<KeptClouds> kept(2);
    kept[0] = {CloudStationKey(69.6489, 18.9551), Utc("2026-12-14T17:40:00Z"), "Mon, 14 Dec 2026 11:42:10 GMT",
               sample.series};
    // The second entry has no Expires, no Last-Modified text and only three samples, so empty
    // fields and series of unequal length go through the round trip as well.
    kept[1] = {CloudStationKey(67.8557, 20.2253), 0, "", sample.series};
    kept[1].Series.Samples.resize(3);
    const std::vector<KeptClouds> back = ParseKeptClouds(FormatKeptClouds(kept));
    ASSERT_EQ(back.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back[i].Station, kept[i].Station);
        // Times are compared within 1e-6 day, about 0.09 s, whereas covers below must come back
        // practically exact.
        EXPECT_NEAR(back[i].Expires, kept[i].Expires, 1e-6);  // well within a second
        EXPECT_EQ(back[i].LastModified, kept[i].LastModified);
        EXPECT_NEAR(back[i].Series.Updated, kept[i].Series.Updated, 1e-6);
        ASSERT_EQ(back[i].Series.Samples.size(), kept[i].Series.Samples.size());
        for (size_t k = 0; k < kept[i].Series.Samples.size(); ++k) {
            EXPECT_NEAR(back[i].Series.Samples[k].Time, kept[i].Series.Samples[k].Time, 1e-6);
            EXPECT_DOUBLE_EQ(back[i].Series.Samples[k].Cover, kept[i].Series.Samples[k].Cover);
        }
    }

    // One damaged block among good ones: only it is left out.
    const std::string good = "station 1.0000,2.0000\nexpires 0\nupdated 46370\nclouds 46370.5:10 46370.6:20\n";
    struct Case { const char* name; std::string block; bool kept; };
    // The good row shows the limits 0 and 100 are allowed and that the updated line may be absent.
    // In the others a single bad pair or field costs the whole block, even when an earlier pair in
    // it was sound.
    const Case cases[] = {
        {"good", "station 3.0000,4.0000\nexpires 46370.7\nclouds 46370.5:0 46370.6:100\n", true},
        {"cover above 100", "station 3.0000,4.0000\nclouds 46370.5:101\n", false},
        {"negative cover", "station 3.0000,4.0000\nclouds 46370.5:-1\n", false},
        {"times not ascending", "station 3.0000,4.0000\nclouds 46370.6:10 46370.5:20\n", false},
        {"a pair without its colon", "station 3.0000,4.0000\nclouds 46370.5 10\n", false},
        {"no samples", "station 3.0000,4.0000\nexpires 46370.7\n", false},
        {"bad Expires", "station 3.0000,4.0000\nexpires soon\nclouds 46370.5:10\n", false},
        {"not a number", "station 3.0000,4.0000\nclouds 46370.5:nan\n", false},
        {"a sample without its cover", "station 3.0000,4.0000\nclouds 46370.5:10 46370.6:\n", false},
    };
    for (const Case& c : cases) {
        // The block under test stands between two good ones, so the reader must pick up again at
        // the next station line. Both good blocks carry the same station and both are counted:
        // repeats are not merged.
        const std::vector<KeptClouds> r = ParseKeptClouds(good + c.block + good);
        ASSERT_EQ(r.size(), c.kept ? 3u : 2u) << c.name;
        EXPECT_EQ(r.front().Station, "1.0000,2.0000") << c.name;
        EXPECT_EQ(r.back().Station, "1.0000,2.0000") << c.name;
    }
    // A file cut short in its last block keeps the blocks before it.
    const std::vector<KeptClouds> cut = ParseKeptClouds(good + "station 3.0000,4.0000\nclouds 46370.5:10 46370.6:");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(cut[0].Station, "1.0000,2.0000");
}
