// velmora-cli solarwind and hemipower on the real samples and on small
// files of both shapes; expected lines worked out from the JSON by hand.

#include <gtest/gtest.h>

#include <fstream>

#include "support/cli.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

std::string Data(const std::string& name) { return (test::SourceDir() / "tests/sources/data/swpc" / name).string(); }

// Only text ended by a newline counts as a line: "a\nb" gives just "a". The line counts checked
// below therefore also require the last line of output to be terminated.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t a = 0;
    for (size_t e = s.find('\n'); e != std::string::npos; a = e + 1, e = s.find('\n', a)) out.push_back(s.substr(a, e - a));
    return out;
}

std::string Write(const std::string& name, const std::string& text) {
    const auto path = test::OutputDir("cli-solarwind") / name;
    // The temporary stream is closed at the end of this statement, so the file is complete on disk
    // before a command reads it.
    std::ofstream(path) << text;
    return path.string();
}

// Six minutes as the service serves them: newest first, an inactive
// spacecraft in between, a row of bad quality, a null Bz and seconds.
const char* const kMagObjects = R"([
{"time_tag":"2026-08-07T10:05:02","active":true,"source":"ACE","bt":5.00,"bx_gsm":1,"by_gsm":1,"bz_gsm":-3.10,"max_data_flag":-9999,"overall_quality":0},
{"time_tag":"2026-08-07T10:04:00","active":false,"source":"DSCOVR","bt":6.00,"bx_gsm":1,"by_gsm":1,"bz_gsm":4.00,"max_data_flag":0,"overall_quality":0},
{"time_tag":"2026-08-07T10:04:00","active":true,"source":"ACE","bt":4.90,"bx_gsm":1,"by_gsm":1,"bz_gsm":-2.50,"max_data_flag":-9999,"overall_quality":0},
{"time_tag":"2026-08-07T10:03:00","active":true,"source":"ACE","bt":4.80,"bx_gsm":1,"by_gsm":1,"bz_gsm":null,"max_data_flag":-9999,"overall_quality":0},
{"time_tag":"2026-08-07T10:02:00","active":true,"source":"ACE","bt":5.20,"bx_gsm":1,"by_gsm":1,"bz_gsm":-1.25,"max_data_flag":-9999,"overall_quality":0},
{"time_tag":"2026-08-07T10:01:00","active":true,"source":"ACE","bt":5.10,"bx_gsm":1,"by_gsm":1,"bz_gsm":0.50,"max_data_flag":-9999,"overall_quality":0},
{"time_tag":"2026-08-07T10:00:00","active":true,"source":"ACE","bt":9.90,"bx_gsm":1,"by_gsm":1,"bz_gsm":-9.90,"max_data_flag":0,"overall_quality":1}
])";

// The same minutes in the older header-row shape.
const char* const kMagRows = R"([["time_tag","bx_gsm","by_gsm","bz_gsm","lon_gsm","lat_gsm","bt"],
["2026-08-07 10:01:00.000","1","1","0.50","10","5","5.10"],
["2026-08-07 10:02:00.000","1","1","-1.25","10","5","5.20"],
["2026-08-07 10:03:00.000","1","1",null,null,null,"4.80"],
["2026-08-07 10:04:00.000","1","1","-2.50","10","5","4.90"],
["2026-08-07 10:05:00.000","1","1","-3.10","10","5","5.00"]])";

// Header-row shape: the first row names the columns, numbers arrive as strings and the times
// ascend. The 09:59 minute has no magnetometer row, and 10:05 has a speed but no density.
const char* const kWindRows = R"([["time_tag","density","speed","temperature"],
["2026-08-07 09:59:00.000","4.13","405.26","100000"],
["2026-08-07 10:01:00.000","5.00","410.04","100000"],
["2026-08-07 10:05:00.000",null,"420.5","100000"]])";

// The same three minutes as kWindRows, but newest first, with plain numbers and proton_ names.
// Change both together, since the test of the two shapes expects identical output from them.
const char* const kWindObjects = R"([
{"time_tag":"2026-08-07T10:05:00","active":true,"source":"SOLAR1","proton_speed":420.5,"proton_density":null,"proton_temperature":100000,"overall_quality":0},
{"time_tag":"2026-08-07T10:01:00","active":true,"source":"SOLAR1","proton_speed":410.04,"proton_density":5.00,"proton_temperature":100000,"overall_quality":0},
{"time_tag":"2026-08-07T09:59:00","active":true,"source":"SOLAR1","proton_speed":405.26,"proton_density":4.13,"proton_temperature":100000,"overall_quality":0}
])";

}  // namespace

TEST(CliSolarWind, RealMagnetometerDay) {
    const test::CliResult r = test::RunCliCapture({"solarwind", "--mag", Data("rtsw_mag_1m.2024_04_24.json")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    ASSERT_EQ(lines.size(), 1413u);  // 1412 ACE minutes and the summary
    // From the file's last, a middle and its first rows (ACE, active).
    EXPECT_EQ(lines[0], "2024-04-23T23:38:00 bt=5.21 bz=3.92 speed=none density=none");
    EXPECT_EQ(lines[1], "2024-04-23T23:39:00 bt=5.28 bz=3.36 speed=none density=none");
    // There is no line for 02:10: a minute missing from the data is skipped, not filled in. Speed
    // and density read none because no wind file was given.
    EXPECT_NE(r.out.find("\n2024-04-24T02:09:00 bt=5.12 bz=0.38 speed=none density=none\n"
                         "2024-04-24T02:11:00 bt=5.07 bz=0.24 speed=none density=none\n"),
              std::string::npos);
    EXPECT_EQ(lines[1411], "2024-04-24T23:35:00 bt=3.50 bz=1.83 speed=none density=none");
    EXPECT_EQ(lines[1412], "summary time=2024-04-24T23:35:00 bz=1.83 south_minutes=0");
}

TEST(CliSolarWind, BothFilesInEitherShape) {
    // Rows of both files are joined by minute and sorted by time. 10:05:02 is cut to 10:05 and
    // meets the wind row of that minute. 10:00 has no line, as its only row is of bad quality, and
    // the inactive DSCOVR row does not displace ACE at 10:04. Speed is rounded to one decimal,
    // 405.26 to 405.3, and density is shown with two.
    const std::string expected =
        "2026-08-07T09:59:00 bt=none bz=none speed=405.3 density=4.13\n"
        "2026-08-07T10:01:00 bt=5.10 bz=0.50 speed=410.0 density=5.00\n"
        "2026-08-07T10:02:00 bt=5.20 bz=-1.25 speed=none density=none\n"
        "2026-08-07T10:03:00 bt=4.80 bz=none speed=none density=none\n"
        "2026-08-07T10:04:00 bt=4.90 bz=-2.50 speed=none density=none\n"
        "2026-08-07T10:05:00 bt=5.00 bz=-3.10 speed=420.5 density=none\n"
        // 10:02 to 10:05, across the minute without a Bz.
        "summary time=2026-08-07T10:05:00 bz=-3.10 south_minutes=4\n";
    const std::string magObjects = Write("mag-objects.json", kMagObjects), magRows = Write("mag-rows.json", kMagRows);
    const std::string windObjects = Write("wind-objects.json", kWindObjects), windRows = Write("wind-rows.json", kWindRows);
    // The shape has to be recognised for each file separately, so the mixed pairs are run as well
    // as the matching ones. All four must print the same text.
    for (const auto& [mag, wind] : {std::pair{magObjects, windRows}, std::pair{magRows, windObjects},
                                    std::pair{magObjects, windObjects}, std::pair{magRows, windRows}}) {
        const test::CliResult r = test::RunCliCapture({"solarwind", "--wind", wind, "--mag", mag});
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, expected) << mag << " " << wind;
    }
}

TEST(CliSolarWind, OneFileOrNoActiveRow) {
    struct Case {
        std::vector<std::string> words;
        const char* out;
    };
    // The summary is about Bz, so wind data alone gives a minute line but "summary none". A file
    // whose only row is inactive is still valid input: no minute lines, and exit code 0. The last
    // case has a single southward minute, which counts as 1.
    const Case cases[] = {
        {{"solarwind", "--wind", Data("rtsw_wind_1m.2026_08_07.row.json")},
         "2026-08-07T01:24:00 bt=none bz=none speed=276.9 density=3.09\nsummary none\n"},
        // The newest 2026 magnetometer row is of an inactive spacecraft.
        {{"solarwind", "--mag", Data("rtsw_mag_1m.2026_08_07.row.json")}, "summary none\n"},
        {{"solarwind", "--mag", Data("solar-wind-mag-field.2026_11_23.json")},
         "2026-11-23T14:37:00 bt=2.00 bz=-1.00 speed=none density=none\n"
         "summary time=2026-11-23T14:37:00 bz=-1.00 south_minutes=1\n"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCliCapture(c.words);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, c.out);
    }
}

TEST(CliSolarWind, HemiPower) {
    const test::CliResult r = test::RunCliCapture({"hemipower", Data("aurora-nowcast-hemi-power.2026_09.excerpt.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto lines = Lines(r.out);
    // All 16 lines are data rows; unlike solarwind, this command prints no summary.
    ASSERT_EQ(lines.size(), 16u);
    EXPECT_EQ(lines[0], "2026-09-11T12:20:00 2026-09-11T13:21:00 north=36 south=38");
    EXPECT_EQ(lines[11], "2026-09-11T13:15:00 2026-09-11T14:16:00 north=25 south=26");
    // The rows jump from 13:15 on 11 September to midnight on 13 September, and the output follows
    // them without filling the gap.
    EXPECT_EQ(lines[12], "2026-09-13T00:00:00 2026-09-13T01:06:00 north=25 south=26");
    EXPECT_EQ(lines[15], "2026-09-13T00:15:00 2026-09-13T01:20:00 north=25 south=26");
}

TEST(CliSolarWind, BadInput) {
    const std::string html = Write("page.html", "<html><body>Service unavailable</body></html>\n");
    // 300 characters end inside the second row. The first row is whole, yet the command must
    // refuse the file instead of printing that minute.
    const std::string cut = Write("cut.json", std::string(kMagObjects).substr(0, 300));
    struct Case {
        std::vector<std::string> words;
        const char* message;
    };
    // Covers wrong arguments, an unreadable path, and files that are readable but of the wrong
    // kind. The two data files given under each other's option are valid JSON, so they have to be
    // told apart by their fields.
    const Case cases[] = {
        {{"solarwind"}, "give --mag FILE"},
        {{"solarwind", Data("rtsw_mag_1m.2024_04_24.json")}, "unexpected"},
        {{"solarwind", "--mag", (test::OutputDir("cli-solarwind") / "missing.json").string()}, "cannot read"},
        {{"solarwind", "--mag", html}, "invalid magnetometer file: an HTML page"},
        {{"solarwind", "--mag", cut}, "invalid magnetometer file: cut short"},
        {{"solarwind", "--mag", Data("rtsw_wind_1m.2026_08_07.row.json")}, "not magnetometer data"},
        {{"solarwind", "--wind", Data("rtsw_mag_1m.2024_04_24.json")}, "not plasma data"},
        {{"hemipower"}, "exactly one file"},
        {{"hemipower", html}, "invalid hemispheric power"},
        {{"hemipower", Data("planetary_k_index_1m.2026_11_23.json")}, "invalid hemispheric power"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCliCapture(c.words);
        // Usage errors and bad files share exit code 2. Each gives exactly one line on the error
        // stream and nothing on standard output, so a caller never receives partial results along
        // with a failure.
        EXPECT_EQ(r.code, 2) << c.words.back();
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

TEST(CliSolarWind, Help) {
    for (const char* name : {"solarwind", "hemipower"}) {
        const test::CliResult r = test::RunCliCapture({name, "--help"});
        EXPECT_EQ(r.code, 0);
        // The help text must begin with the program and command name; finding it further down
        // would give a position other than 0.
        EXPECT_EQ(r.out.rfind(std::string("velmora-cli ") + name, 0), 0u) << r.out;
    }
    // The general help has to list the command as well; only solarwind is looked for here.
    EXPECT_NE(test::RunCliCapture({"--help"}).out.find("solarwind"), std::string::npos);
}
