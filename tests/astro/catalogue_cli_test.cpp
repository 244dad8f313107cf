/*
 * Runs the catalogue command through RunCli and checks its text output against a sky catalogue
 * loaded separately in the test. The output is five header lines followed by one tab-separated row
 * per figure, and totals summed over the rows must agree with the header.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "astro/stars.h"
#include "cli/commands.h"

using namespace velmora::cli;

namespace {
// A trailing separator adds no empty item, so a final newline does not change the line count.
std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep)) out.push_back(item);
    return out;
}
}  // namespace

TEST(CatalogueCli, ListsEveryFigure) {
    std::ostringstream out, err;
    ASSERT_EQ(RunCli({"catalogue"}, out, err), 0) << err.str();
    const std::vector<std::string> lines = Split(out.str(), '\n');
    ASSERT_EQ(lines.size(), 5u + 89u);
    velmora::SkyCatalogue cat;
    const auto load = velmora::LoadSkyCatalogue(cat);
    EXPECT_EQ(lines[0], load.Status);
    EXPECT_EQ(lines[1], "figures 89");
    EXPECT_EQ(lines[2], "stars " + std::to_string(velmora::StarCount(cat)));
    int vertices = 0, starVertices = 0;
    for (int k = 0; k < 89; ++k) {
        const auto cols = Split(lines[5 + k], '\t');
        ASSERT_EQ(cols.size(), 4u) << lines[5 + k];
        const velmora::AST_REC& f = cat.FigureList[k];
        EXPECT_EQ(cols[0], f.Name);
        EXPECT_EQ(std::stoi(cols[1]), f.Size);
        int stars = 0;
        // HD 0 marks a separator between polylines, not a star. Each figure has at least one,
        // which is why the star count stays below the size.
        for (const auto& v : f.Data) stars += v.HD != 0;
        EXPECT_EQ(std::stoi(cols[2]), stars);
        EXPECT_LT(std::stoi(cols[2]), std::stoi(cols[1]));
        EXPECT_EQ(cols[3], f.www);
        vertices += std::stoi(cols[1]);
        starVertices += std::stoi(cols[2]);
    }
    EXPECT_EQ(lines[3], "vertices " + std::to_string(vertices));
    EXPECT_EQ(lines[4], "star vertices " + std::to_string(starVertices));
    EXPECT_EQ(Split(lines[5 + 29], '\t')[0], "Crux");
    EXPECT_EQ(Split(lines[5 + 75], '\t')[3], "/wiki/Serpens");
}

TEST(CatalogueCli, RejectsArguments) {
    std::ostringstream out, err;
    EXPECT_EQ(RunCli({"catalogue", "extra"}, out, err), 2);
    // An option is refused with the same code as a stray argument.
    EXPECT_EQ(RunCli({"catalogue", "--what", "1"}, out, err), 2);
}
