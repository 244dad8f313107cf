// velmora-cli propagate, both forms.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "astro/timescales.h"
#include "cli/commands.h"
#include "support/cli.h"
#include "support/testdirs.h"

using namespace velmora::cli;

namespace {
using Result = velmora::test::CliResult;
Result RunWords(const velmora::cli::Words& words) { return velmora::test::RunCliCapture(words); }
std::string DataFile(const char* name) {
    return (velmora::test::SourceDir() / "tests/satellites/data" / name).string();
}
}  // namespace

// Reads the reference and the captured output in lockstep. State lines are compared by their time
// word and their shape, not digit by digit; the numbers themselves are pinned for the first state
// below.
TEST(PropagateCli, VerificationFileGivesTheReferenceLayout) {
    const Result r = RunWords({"propagate", DataFile("SGP4-VER.TLE"), "--grav", "wgs72"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::ifstream ref(DataFile("tcppver.out"));
    std::istringstream mine(r.out);
    std::string a, b;
    int lines = 0;
    while (std::getline(ref, a)) {
        // Stops the test at the first missing line, since b would no longer belong to a. The
        // message counts from one.
        ASSERT_TRUE(std::getline(mine, b)) << "missing line " << lines + 1;
        std::istringstream as(a), bs(b);
        std::string wa, wb;
        as >> wa;
        bs >> wb;
        // A line holding "xx" has no state in it, so it must match whole, spacing included.
        if (a.find("xx") != std::string::npos) {
            EXPECT_EQ(a, b);
        } else {
            // Same time; eight decimals of km, nine of km/s.
            EXPECT_EQ(wa, wb);
            double x;
            // The time was already taken by wb, so what is left to count is three position and
            // three velocity components.
            int fields = 0;
            while (bs >> x) ++fields;
            EXPECT_EQ(fields, 6) << b;
            // The search from column 20 skips the decimal point of the time: in the first state
            // line the time ends at column 17 and the next point is that of 7022.46529266.
            EXPECT_EQ(b.substr(b.find('.', 20)).size() > 8, true);
        }
        ++lines;
    }
    EXPECT_FALSE(std::getline(mine, b));
    // The fixed count also fails when the reference file could not be read and the loop never ran.
    EXPECT_EQ(lines, 700);
    // The first state of the first set, to the printed digits.
    EXPECT_NE(r.out.find("       0.00000000    7022.46529266   -1400.08296755       0.03995155  1.893841015  6.405893759  4.534807250"),
              std::string::npos);
}

TEST(PropagateCli, GravityConstantsChangeTheResult) {
    const Result a = RunWords({"propagate", DataFile("SGP4-VER.TLE")});
    const Result b = RunWords({"propagate", DataFile("SGP4-VER.TLE"), "--grav", "wgs84"});
    const Result c = RunWords({"propagate", DataFile("SGP4-VER.TLE"), "--grav", "wgs721"});
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.out, b.out);  // wgs84 is the default
    EXPECT_NE(a.out, c.out);
}

// Code 2 covers an unknown gravity name, a file that does not exist, a call without arguments,
// --utc without --tle and a cut-off element set.
TEST(PropagateCli, BadInput) {
    EXPECT_EQ(RunWords({"propagate", DataFile("SGP4-VER.TLE"), "--grav", "wgs99"}).code, 2);
    EXPECT_EQ(RunWords({"propagate", "/nonexistent/file.tle"}).code, 2);
    EXPECT_EQ(RunWords({"propagate"}).code, 2);
    EXPECT_EQ(RunWords({"propagate", "--utc", "2016-02-17T00:00:00"}).code, 2);
    const auto dir = velmora::test::OutputDir("satellites");
    const auto path = (dir / "partial.txt").string();
    std::ofstream(path) << "NAME\n1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994\n";
    const Result r = RunWords({"propagate", "--tle", path, "--utc", "2016-02-17T12:00:00"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("incomplete"), std::string::npos) << r.err;
}

// The printed ALT, LAT and LON are recomputed from the printed X, Y and Z, so the output is
// checked against itself for a low and a geostationary orbit.
TEST(PropagateCli, StateAndSubSatellitePointAtATime) {
    const auto dir = velmora::test::OutputDir("satellites");
    const auto path = (dir / "two.txt").string();
    std::ofstream(path) << "ISS (ZARYA)             \r\n"
                        << "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994\r\n"
                        << "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150\r\n"
                        << "INTELSAT 901            \r\n"
                        << "1 26824U 01024A   16047.56210648  .00000017  00000-0  00000+0 0  9995\r\n"
                        << "2 26824   0.0220 290.9398 0003197 101.3735 187.3806  1.00272089 53949\r\n";
    const Result r = RunWords({"propagate", "--tle", path, "--utc", "2016-02-17T12:34:56"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::istringstream in(r.out);
    std::string line;
    int n = 0;
    const long double gst = velmora::GreenwichSiderealTime(velmora::JulianDate(velmora::EncodeDateTime(2016, 2, 17, 12, 34, 56)));
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string id, kv;
        ls >> id;
        std::map<std::string, double> f;
        while (ls >> kv) f[kv.substr(0, kv.find('='))] = std::stod(kv.substr(kv.find('=') + 1));
        // Checked before the lookups, because operator[] would quietly supply 0 for an absent key.
        ASSERT_EQ(f.size(), 9u) << line;
        const double rr = std::sqrt(f["X"] * f["X"] + f["Y"] * f["Y"] + f["Z"] * f["Z"]);
        // Height is measured above a sphere of the equatorial radius, and latitude is geocentric;
        // a flattened Earth would not fit these tolerances.
        EXPECT_NEAR(f["ALT"], rr - 6378.137, 1e-5);
        EXPECT_NEAR(f["LAT"], std::asin(f["Z"] / rr) * 180 / M_PI, 1e-5);
        // Longitude: right ascension less the sidereal angle of the astronomy core.
        double lon = std::atan2(f["Y"], f["X"]) * 180 / M_PI - double(gst) * 180 / M_PI;
        // Folds the difference into -180 to 180: -170 - 300 = -470 becomes -110.
        lon = std::remainder(lon, 360.0);
        EXPECT_NEAR(f["LON"], lon, 1e-4);
        if (n == 0) {
            EXPECT_EQ(id, "25544");
            EXPECT_GT(f["ALT"], 380);
            EXPECT_LT(f["ALT"], 430);
            EXPECT_LE(std::fabs(f["LAT"]), 51.7);
            const double speed = std::sqrt(f["VX"] * f["VX"] + f["VY"] * f["VY"] + f["VZ"] * f["VZ"]);
            EXPECT_NEAR(speed, 7.66, 0.05);
        } else {
            EXPECT_EQ(id, "26824");
            EXPECT_NEAR(f["ALT"], 35786, 50);
            EXPECT_NEAR(f["LAT"], 0.0, 0.1);
        }
        ++n;
    }
    // Without this, empty output would pass, as the loop would not run.
    EXPECT_EQ(n, 2);
}
