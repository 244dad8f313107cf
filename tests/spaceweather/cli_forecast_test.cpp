/*
 * Runs the forecast command on files and checks its exit code, its output line and its error text.
 * The good file gives the expected slots; damaged copies written to a scratch directory, and a
 * path that does not exist, give the failures.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/cli.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {
const std::string kFile = (test::SourceDir() / "tests/spaceweather/data/Kp3DsDecimal.txt").string();
}  // namespace

TEST(CliForecast, SlotForATime) {
    struct Case { const char* at; const char* line; };
    // Slots are three hours long and counted from 14 December 00:00, so 15 December 12:00 is 36
    // hours in, slot 12.
    const Case cases[] = {
        {"2026-12-14T04:30:00", "slot=1 kp=2.33 color=FF00FF00 storm=\"Quiet to low geomagnetic conditions\" power="},
        {"2026-12-15T12:00:00", "slot=12 kp=5.33 color=FFFF4500 storm=\"(G1) Minor geomagnetic storm \" power="},
        {"2026-12-16T12:00:00", "slot=20 kp=9.00 color=FFFF0000 storm=\"(G5) Extreme geomagnetic storm \" power="},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCliCapture({"forecast", kFile, "--at", c.at});
        EXPECT_EQ(r.code, 0) << r.err;
        // rfind with position 0 is a prefix test: the power value after the prefix is left open.
        EXPECT_EQ(r.out.rfind(c.line, 0), 0u) << r.out;
    }
    EXPECT_NE(test::RunCliCapture({"forecast", kFile, "--at", "2030-01-01T00:00:00"}).code, 0);
}

TEST(CliForecast, FilesThatDoNotParse) {
    const auto dir = test::OutputDir("cli-forecast");
    const std::string shortFile = (dir / "short.txt").string();
    std::ofstream(shortFile) << "14.12.2026 00:00:00\n2\n";
    const std::string yearFirst = (dir / "yearfirst.txt").string();
    {
        std::ifstream in(kFile);
        std::stringstream ss;
        ss << in.rdbuf();
        std::string t = ss.str();
        // Swaps the first time stamp alone, so the line count stays right and the date order
        // causes the error.
        t.replace(0, 19, "2026-12-14 00:00");
        std::ofstream(yearFirst) << t;
    }
    struct Case { std::string file; const char* message; };
    const Case cases[] = {
        {shortFile, "3-day not complete"},
        {yearFirst, "Invalid 3-day"},
        {(dir / "missing.txt").string(), "cannot read"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCliCapture({"forecast", c.file, "--at", "2026-12-14T04:30:00"});
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    }
}
