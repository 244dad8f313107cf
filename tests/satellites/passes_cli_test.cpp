// velmora-cli passes: the line layout, agreement with the finder, and the
// one-line refusals of bad input.

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "satellites/elset.h"
#include "satellites/passes.h"
#include "sources/omm.h"
#include "support/cli.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {
// Builds the path from the source tree, so the fixtures are found whatever directory the tests are
// started in.
std::string DataFile(const char* name) { return (test::SourceDir() / "tests/satellites/data" / name).string(); }
}  // namespace

// Runs the command, then calls FindPasses directly with the same set, station and window, and
// compares the two pass by pass. The printed lines must come in the finder's order, because the
// nth line is checked against the nth pass.
TEST(PassesCli, OneLinePerPassAsTheFinderFindsThem) {
    const test::CliResult r = test::RunCliCapture({"passes", "--tle", DataFile("passes.tle"), "--sat", "25544",
                                                   "--lat", "-45.87", "--lon", "170.5", "--alt", "50", "--from",
                                                   "2016-02-17T00:00:00", "--days", "2"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream in(DataFile("passes.tle"));
    sat::ElSetRec iss;
    // If the number occurred twice, the later set would win; if it were absent, iss would stay
    // default-constructed.
    for (const sat::NamedElementSet& s : sat::ReadThreeLineSets(in, sat::wgs84_SGP4))
        if (s.NORADID == 25544) iss = s.SatRec;
    // These arguments repeat the command line above: midnight of 17 February 2016, two days, 50 m
    // altitude. Change both together.
    const auto passes = sat::FindPasses(iss, {-45.87L, 170.5L, 50}, EncodeDateTime(2016, 2, 17), 2);
    ASSERT_FALSE(passes.empty());

    // Groups 1, 2, 4, 6 and 7 are compared with the finder below; 3 and 5, the TCA and LOS times,
    // are checked for shape only. The pattern also fixes the decimals: one for azimuths, two for
    // the elevation.
    const std::regex line(
        R"(AOS=(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d) AZ=(\d+\.\d) TCA=(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d) EL=(\d+\.\d\d) )"
        R"(LOS=(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d) AZ=(\d+\.\d) VISIBLE=(yes|no))");
    std::istringstream out(r.out);
    std::string text;
    size_t n = 0;
    bool sawVisible = false;
    while (std::getline(out, text)) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(text, m, line)) << text;
        // Stops before indexing past the end when the command prints too many lines; too few are
        // caught by the count after the loop.
        ASSERT_LT(n, passes.size());
        const sat::SatellitePass& p = passes[n++];
        const DateTimeParts a = DecodeDateTime(p.AOS);
        char buf[32];
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", a.year, a.month, a.day, a.hour, a.minute,
                      a.second);
        EXPECT_EQ(m[1].str(), buf);
        // Rounding to one decimal moves a value by up to 0.05, so 123.46 printed as 123.5 is 0.04
        // off. The extra 0.001 absorbs floating-point error; the elevation, with two decimals,
        // gets 0.0051 likewise.
        EXPECT_NEAR(std::stod(m[2].str()), double(p.AzimuthAOS), 0.051);
        EXPECT_NEAR(std::stod(m[4].str()), double(p.MaxElevation), 0.0051);
        EXPECT_NEAR(std::stod(m[6].str()), double(p.AzimuthLOS), 0.051);
        EXPECT_EQ(m[7].str() == "yes", p.Visible);
        sawVisible |= p.Visible;
    }
    EXPECT_EQ(n, passes.size());
}

// The file has no name line above the elements, and the command leaves out --alt and --days, so it
// also has to run without them.
TEST(PassesCli, TwoLineFilesAreReadToo) {
    const std::string path = (test::OutputDir("passes_cli") / "iss.tle").string();
    {
        // The enclosing block closes the stream, so the text is flushed to disk before the command
        // opens the file.
        std::ofstream f(path);
        f << "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994\n"
             "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150\n";
    }
    const test::CliResult r = test::RunCliCapture({"passes", "--tle", path, "--sat", "25544", "--lat", "-45.87",
                                                   "--lon", "170.5", "--from", "2016-02-17T00:00:00"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.out.find("AOS="), std::string::npos);
}

TEST(PassesCli, BadInputGivesOneLineAndExitTwo) {
    const std::string tle = DataFile("passes.tle");
    // Each row departs from one basic command in a single place, so a refusal can be traced to
    // that argument or file.
    const std::vector<std::vector<std::string>> cases = {
        {"passes", "--tle", tle, "--sat", "99999", "--lat", "0", "--lon", "0", "--from", "2016-02-17T00:00:00"},
        {"passes", "--tle", tle, "--sat", "25544", "--lat", "91", "--lon", "0", "--from", "2016-02-17T00:00:00"},
        {"passes", "--tle", tle, "--sat", "25544", "--lat", "0", "--lon", "0", "--from", "17.02.2016"},
        {"passes", "--tle", tle, "--sat", "25544", "--lat", "0", "--lon", "0"},
        {"passes", "--tle", tle, "--sat", "abc", "--lat", "0", "--lon", "0", "--from", "2016-02-17T00:00:00"},
        {"passes", "--tle", tle, "--sat", "25544", "--lat", "0", "--lon", "0", "--from", "2016-02-17T00:00:00",
         "--days", "0"},
        {"passes", "--tle", DataFile("missing.tle"), "--sat", "25544", "--lat", "0", "--lon", "0", "--from",
         "2016-02-17T00:00:00"},
        {"passes", "--tle", DataFile("tcppver.out"), "--sat", "25544", "--lat", "0", "--lon", "0", "--from",
         "2016-02-17T00:00:00"},
        {"passes", "--sat", "25544", "--lat", "0", "--lon", "0", "--from", "2016-02-17T00:00:00"},
    };
    for (const auto& words : cases) {
        const test::CliResult r = test::RunCliCapture(words);
        EXPECT_EQ(r.code, 2) << words[3] << " " << r.err;
        EXPECT_TRUE(r.out.empty());
        // Needed before the next check: on an empty string find gives npos and size() - 1 wraps
        // round to the same value, so silence would pass as one line.
        ASSERT_FALSE(r.err.empty());
        // The first newline must also be the last character, which means exactly one terminated
        // line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}

// Converts the three-line file to OMM CSV and runs the same query on both, so any precision lost
// in the conversion that altered a printed digit would show.
TEST(PassesCli, AnOmmTableGivesTheSameLinesAsItsTwoLineText) {
    std::ifstream in(DataFile("passes.tle"));
    std::stringstream text;
    text << in.rdbuf();
    const std::string omm = (test::OutputDir("passes_cli") / "passes.csv").string();
    {
        std::ofstream f(omm);
        f << sources::OmmCsvFromThreeLine(text.str());
    }
    for (const char* sat : {"25544", "25485"}) {
        const std::vector<std::string> tail = {"--sat", sat, "--lat", "69.65", "--lon", "18.96", "--from",
                                               "2016-02-17T00:00:00", "--days", "2"};
        // The shared tail keeps the two commands identical except for the input option and its
        // file.
        std::vector<std::string> a = {"passes", "--tle", DataFile("passes.tle")}, b = {"passes", "--omm", omm};
        a.insert(a.end(), tail.begin(), tail.end());
        b.insert(b.end(), tail.begin(), tail.end());
        const test::CliResult ra = test::RunCliCapture(a), rb = test::RunCliCapture(b);
        ASSERT_EQ(rb.code, 0) << rb.err;
        // Two empty outputs would compare equal, so agreement counts only when at least something
        // was printed.
        EXPECT_FALSE(rb.out.empty());
        EXPECT_EQ(ra.out, rb.out) << sat;
    }
    // Both inputs, or an OMM file without the satellite: one line, exit 2.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"passes", "--tle", DataFile("passes.tle"), "--omm", omm, "--sat", "25544", "--lat",
                                   "0", "--lon", "0", "--from", "2016-02-17T00:00:00"},
          std::vector<std::string>{"passes", "--omm", omm, "--sat", "99999", "--lat", "0", "--lon", "0", "--from",
                                   "2016-02-17T00:00:00"},
          std::vector<std::string>{"passes", "--omm", DataFile("passes.tle"), "--sat", "25544", "--lat", "0", "--lon",
                                   "0", "--from", "2016-02-17T00:00:00"}}) {
        // The third row hands three-line text to --omm, so a file in the wrong format must be
        // refused as well.
        const test::CliResult r = test::RunCliCapture(words);
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
}
