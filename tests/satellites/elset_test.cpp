// Element-set columns, implied decimals, epoch years and group files.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "satellites/elset.h"
#include "support/testdirs.h"

using namespace velmora::sat;

namespace {
const char* kLine1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
const char* kLine2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";

std::string WithColumns(std::string line, size_t first, const std::string& text) {
    // Columns count from 1 as in the element-set format. The replacement must fill its field
    // exactly so that later fields stay in place.
    line.replace(first - 1, text.size(), text);
    return line;
}
}  // namespace

TEST(ElementSet, LaunchIdFromDesignator) {
    // The two-digit year is expanded with the same 56/57 split as the epoch year, then come a
    // dash, the three-digit launch number and the piece letters. Padding blanks are dropped, and
    // one to three letters must work.
    const std::pair<const char*, const char*> table[] = {
        {"98067A   ", "1998-067A"}, {"23084BE  ", "2023-084BE"}, {"57001A   ", "1957-001A"},
        {"56001A   ", "2056-001A"}, {"00001A   ", "2000-001A"},  {"99025AXC ", "1999-025AXC"},
    };
    for (const auto& [in, out] : table) EXPECT_EQ(LaunchIdFromDesignator(in), out) << in;
}

TEST(ElementSet, EpochYearWindow) {
    // The window runs from 1957 to 2056, so 56 and 57 are the two sides of the split.
    EXPECT_EQ(EpochFullYear(56), 2056);
    EXPECT_EQ(EpochFullYear(57), 1957);
    EXPECT_EQ(EpochFullYear(0), 2000);
    EXPECT_EQ(EpochFullYear(99), 1999);
}

TEST(ElementSet, ColumnsAndUnits) {
    const ParsedElementSet p = ParseElementSet(kLine1, kLine2, wgs84_SGP4);
    const ElSetRec& r = p.SatRec;
    EXPECT_EQ(r.SatNum, 25544);
    EXPECT_EQ(p.INTCODE, "1998-067A");
    // The record keeps the year as the two digits read; the full year only enters through the
    // Julian date.
    EXPECT_EQ(r.EpochYr, 16);
    EXPECT_EQ(r.EpochDays, 48.17168590L);
    EXPECT_NEAR(static_cast<double>(r.NDot), 0.00011403, 1e-15);
    EXPECT_EQ(r.NDDot, 0.0L);
    EXPECT_NEAR(static_cast<double>(r.BStar), 0.17503e-3, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Inclo), 51.6439 * M_PI / 180, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.nodeo), 301.5066 * M_PI / 180, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Ecco), 0.0006812, 1e-16);
    EXPECT_NEAR(static_cast<double>(r.Argpo), 123.3252 * M_PI / 180, 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Mo), 32.9543 * M_PI / 180, 1e-15);
    // Kozai mean motion as read, period from it.
    EXPECT_NEAR(static_cast<double>(p.Period), 1440.0 / 15.54773665, 1e-10);
    // 2016 day 48.17168590 = 17 February 04:07:13.16.
    EXPECT_NEAR(static_cast<double>(r.JDSatEpoch), 2457435.5 + 0.17168590, 1e-9);
    // Semi-major axis and heights in Earth radii.
    const GravityConstants& g = GetGravityConstants(wgs84_SGP4);
    // Turns revolutions per day into radians per minute: 229.183 is 1440 / (2 pi). The axis then
    // follows from Kepler's third law as (no * tumin) to the power -2/3, in Earth radii. It starts
    // from the mean motion as read, so a corrected one would miss the tolerance.
    const Real no = 15.54773665L / 229.1831180523292835L;
    const Real a = std::pow(no * g.tumin, -2.0L / 3.0L);
    EXPECT_NEAR(static_cast<double>(r.a), static_cast<double>(a), 1e-15);
    // Apogee and perigee are a(1 + e) and a(1 - e); subtracting 1 removes the Earth's own radius
    // and leaves a height.
    EXPECT_NEAR(static_cast<double>(r.Alta), static_cast<double>(a * (1 + 0.0006812L) - 1), 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Altp), static_cast<double>(a * (1 - 0.0006812L) - 1), 1e-15);
    EXPECT_NEAR(static_cast<double>(r.Altp * g.radiusearthkm), 400.0, 15.0);
    // The letter n marks SGP4's near-Earth branch: the period of about 92.6 minutes is far below
    // the 225 minutes where deep space begins.
    EXPECT_EQ(r.Method, 'n');
}

TEST(ElementSet, ImpliedDecimalsAndExponents) {
    struct Case {
        const char* bstarField;  // columns 54-61
        double bstar;
    };
    // Sign, five digits, then the exponent: "-11606-4" is -0.11606e-4 = -0.000011606. A zero
    // written with +0 must read the same as one with -0.
    const Case table[] = {{" 26140-3", 0.0002614}, {"-11606-4", -0.000011606}, {" 00000+0", 0.0},
                          {" 10000-3", 0.0001}};
    for (const Case& c : table) {
        const std::string l1 = WithColumns(kLine1, 54, c.bstarField);
        const ParsedElementSet p = ParseElementSet(l1, kLine2, wgs84_SGP4);
        EXPECT_NEAR(static_cast<double>(p.SatRec.BStar), c.bstar, 1e-18) << c.bstarField;
    }
    // Second derivative, columns 45-52.
    const ParsedElementSet p = ParseElementSet(WithColumns(kLine1, 45, "-30915-6"), kLine2, wgs84_SGP4);
    EXPECT_NEAR(static_cast<double>(p.SatRec.NDDot), -0.30915e-6, 1e-20);
    // Text that does not convert reads as 0; columns past 68 are ignored.
    const ParsedElementSet q =
        ParseElementSet(WithColumns(kLine1, 34, "  garbage "), std::string(kLine2) + "  99 junk", wgs84_SGP4);
    EXPECT_EQ(q.SatRec.NDot, 0.0L);
    EXPECT_EQ(q.SatRec.Error, 0);
}

TEST(ElementSet, ZeroMeanMotionIsRejected) {
    // The period is 1440 divided by this field, so zero has no usable result. The short line below
    // has no such columns at all and must end in the same exception.
    const std::string l2 = WithColumns(kLine2, 53, " 0.00000000");
    EXPECT_THROW(ParseElementSet(kLine1, l2, wgs84_SGP4), ElementSetError);
    EXPECT_THROW(ParseElementSet(kLine1, "2 25544", wgs84_SGP4), ElementSetError);
}

TEST(ElementSet, ThreeLineFiles) {
    const std::string name = "ISS (ZARYA)             ";
    std::ostringstream text;
    text << name << "\r\n" << kLine1 << "\r\n" << kLine2 << "\r\n";
    text << "TIANGONG 1\r\n"
         << "1 37820U 11053A   16048.03330391  .00018208  00000-0  22976-3 0  9999\r\n"
         << "2 37820  42.7642 250.0196 0011644 293.3165 203.9619 15.59163356251647\r\n";
    {
        // Each block makes its own stream, because a stream that has been read to the end would
        // deliver nothing to the next case.
        std::istringstream in(text.str());
        const auto sets = ReadThreeLineSets(in, wgs84_SGP4);
        ASSERT_EQ(sets.size(), 2u);
        EXPECT_EQ(sets[0].Name, name);  // trailing blanks kept
        EXPECT_EQ(sets[0].NORADID, 25544);
        EXPECT_EQ(sets[1].INTCODE, "2011-053A");
    }
    {
        // A partial set at the end is an error, not a silent drop.
        std::istringstream in(text.str() + "LONELY NAME\r\n1 11111U\r\n");
        EXPECT_THROW(ReadThreeLineSets(in, wgs84_SGP4), ElementSetError);
    }
    {
        std::istringstream in(std::string("NAME\n") + kLine2 + "\n" + kLine1 + "\n");
        EXPECT_THROW(ReadThreeLineSets(in, wgs84_SGP4), ElementSetError);
    }
}

TEST(ElementSet, EveryShippedGroupFileReads) {
    int files = 0;
    size_t total = 0;
    for (const auto& e : std::filesystem::directory_iterator(velmora::test::SourceDir() / "resources/elsets")) {
        if (e.path().extension() != ".txt") continue;
        std::ifstream in(e.path());
        size_t lines = 0;
        // Lines with nothing but blanks or a carriage return are not counted, since they belong to
        // no set.
        for (std::string l; std::getline(in, l);)
            if (l.find_first_not_of(" \r") != std::string::npos) ++lines;
        // Counting ran to the end of the file and left the fail state set; without clear() the
        // following reads would find nothing.
        in.clear();
        in.seekg(0);
        const auto sets = ReadThreeLineSets(in, wgs84_SGP4);
        // Three lines per set must account for every counted line, so a set dropped without an
        // error is found here.
        EXPECT_EQ(sets.size() * 3, lines) << e.path();
        for (const auto& s : sets) EXPECT_GT(s.SatRec.No, 0.0L) << s.Name;
        total += sets.size();
        ++files;
    }
    // Lower bounds, so that an empty folder cannot pass: the loop above would then check nothing.
    EXPECT_GE(files, 38);
    EXPECT_GT(total, 1500u);
}

TEST(ElementSet, EpochDayMustBeADayOfTheYear) {
    // Found by fuzzing: an absurd epoch field overflowed the calendar split.
    for (const char* epochDay : {"333333333333", "367.00000000", "-01.00000000"}) {
        EXPECT_THROW(ParseElementSet(WithColumns(kLine1, 21, epochDay), kLine2, wgs84_SGP4), ElementSetError)
            << epochDay;
    }
    EXPECT_NO_THROW(ParseElementSet(WithColumns(kLine1, 21, "366.99999999"), kLine2, wgs84_SGP4));
}
