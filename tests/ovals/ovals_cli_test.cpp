/*
 * Runs the ovals and paxton commands inside the test process and checks exit code, output and
 * error text. The printed ovals are parsed back into rows grouped by tag, so single samples can be
 * compared with reference numbers. The paxton texture is read back from the PNG file it was
 * written to. Exit code 0 stands for success, 1 for a file that could not be written and 2 for
 * wrong arguments.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QString>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "support/cli.h"
#include "ovals/ovals.h"
#include "support/testdirs.h"

using namespace velmora;
using velmora::cli::RunCli;
using velmora::cli::Words;

namespace {

using Result = velmora::test::CliResult;
Result RunWords(const velmora::cli::Words& words) { return velmora::test::RunCliCapture(words); }

struct Row {
    int i;
    double v[7];  // mlt, colat_eq, colat_pol, lat_eq, lon_eq, lat_pol, lon_pol
};
// Expects a tag, a sample number and seven values on each line. Rows keep the order of the output,
// so the position in a vector should equal the sample number.
std::map<std::string, std::vector<Row>> ParseRows(const std::string& text) {
    std::map<std::string, std::vector<Row>> rows;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string tag;
        Row r{};
        ls >> tag >> r.i;
        for (double& x : r.v) ls >> x;
        // A failed read makes the later ones on the line fail as well, so one test at the end
        // covers all fields.
        EXPECT_FALSE(ls.fail()) << line;
        rows[tag].push_back(r);
    }
    return rows;
}

TEST(OvalsCli, StarkovPrintsBothHemispheres) {
    const Result r = RunWords({"ovals", "--model", "starkov", "--kp", "3", "--utc", "2026-12-14T20:00:00"});
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = ParseRows(r.out);
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows.at("N").size(), 241u);
    ASSERT_EQ(rows.at("S").size(), 241u);
    // Sample 120 is magnetic midnight. The time starts at 12 h and falls by 0.1 h a sample, so 120
    // gives 0.0 and 121 wraps round to 23.9.
    const Row& mid = rows.at("N")[120];
    EXPECT_EQ(mid.i, 120);
    EXPECT_EQ(mid.v[0], 0.0);
    // The reference has two decimals, so the tolerance is a little more than half of the last one.
    EXPECT_NEAR(mid.v[1], 26.23, 0.006);
    EXPECT_NEAR(mid.v[2], 18.11, 0.006);
    EXPECT_EQ(rows.at("N")[0].v[0], 12.0);
    EXPECT_NEAR(rows.at("N")[121].v[0], 23.9, 1e-9);
    for (const Row& s : rows.at("S")) {
        EXPECT_LT(s.v[3], 0);
        EXPECT_LT(s.v[5], 0);
    }
    // Six decimals.
    EXPECT_NE(r.out.find("N 120 0.000000 26.2"), std::string::npos);
}

TEST(OvalsCli, SoraasAddsProtonOvalsAndEpochMovesThePoints) {
    const Words base = {"ovals", "--model", "soraas", "--kp", "3", "--utc", "2026-12-14T20:00:00"};
    const Result r = RunWords(base);
    ASSERT_EQ(r.code, 0) << r.err;
    const auto rows = ParseRows(r.out);
    for (const char* tag : {"N", "S", "PN", "PS"}) ASSERT_EQ(rows.at(tag).size(), 241u) << tag;
    // The columns hold distances from the magnetic pole, so 90 minus the value is the magnetic
    // latitude. Column 1 is the equatorward edge and column 2 the poleward one.
    EXPECT_NEAR(90 - rows.at("N")[120].v[1], 62.40, 0.006);
    EXPECT_NEAR(90 - rows.at("S")[120].v[2], 73.51, 0.006);
    EXPECT_NEAR(90 - rows.at("PN")[120].v[1], 61.74, 0.006);
    EXPECT_NEAR(90 - rows.at("PS")[120].v[2], 67.36, 0.006);

    Words old = base;
    old.insert(old.end(), {"--epoch", "1965"});
    const Result r65 = RunWords(old);
    ASSERT_EQ(r65.code, 0) << r65.err;
    const auto rows65 = ParseRows(r65.out);
    EXPECT_EQ(rows65.at("N")[120].v[1], rows.at("N")[120].v[1]);  // same magnetic oval
    EXPECT_GT(std::abs(rows65.at("N")[120].v[3] - rows.at("N")[120].v[3]), 0.1);  // other place
}

TEST(OvalsCli, BadInputIsAUsageError) {
    // Covers missing options, unknown names, values out of range and text that does not parse. No
    // case may print part of a result before it fails.
    const std::vector<Words> bad = {
        {"ovals", "--kp", "3"},
        {"ovals", "--model", "feldstein", "--kp", "3"},
        {"ovals", "--model", "starkov", "--kp", "12"},
        {"ovals", "--model", "starkov", "--kp", "three"},
        {"ovals", "--model", "starkov", "--kp", "3", "--epoch", "2000"},
        {"ovals", "--model", "starkov", "--kp", "3", "--utc", "yesterday"},
        {"paxton", "--kp", "3"},
        {"paxton", "--kp", "-1", "--png", "x.png"},
    };
    for (const Words& w : bad) {
        const Result r = RunWords(w);
        EXPECT_EQ(r.code, 2) << w[1] << " " << w.back();
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("velmora-cli"), std::string::npos);
    }
}

TEST(OvalsCli, PaxtonWritesTheTexture) {
    const auto path = test::OutputDir("ovals") / "cli_paxton_kp5.png";
    // Removes the picture of an earlier run, which could otherwise pass for a new one.
    std::filesystem::remove(path);
    const Result r = RunWords({"paxton", "--kp", "5", "--utc", "2026-12-14T22:00:00", "--png", path.string()});
    ASSERT_EQ(r.code, 0) << r.err;
    const QImage img(QString::fromStdString(path.string()));
    // A file that cannot be loaded gives a null image of size 0 x 0, so this catches it as well.
    ASSERT_EQ(img.size(), QSize(360, 180));
    int lit = 0;
    for (int y = 0; y < 180; ++y)
        for (int x = 0; x < 360; ++x) lit += qAlpha(img.pixel(x, y)) > 0;
    EXPECT_GT(lit, 1000);
    // Row 89 is one degree north of the equator, where the picture has to stay transparent.
    EXPECT_EQ(qAlpha(img.pixel(0, 89)), 0);

    // The arguments are valid and only the folder is missing, so the code is 1, not 2.
    const Result bad = RunWords({"paxton", "--kp", "5", "--png", "/nonexistent-dir/x.png"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("cannot write"), std::string::npos);
}

}  // namespace
