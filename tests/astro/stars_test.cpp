/*
 * Checks the loaded star list and constellation figures: counts, single records, colours by B-V
 * index, and the agreement between the two lists. Tests that only read share one constant
 * catalogue from Cat(), while the rebuild test fills its own, so that freeing it leaves the shared
 * one intact. A figure is a flat vertex list in which HD 0 separates polylines, and each other
 * vertex repeats the position of the star with that HD number.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "astro/stars.h"

using namespace velmora;

namespace {
struct Loaded {
    SkyCatalogue cat;
    SkyCatalogueLoad load;
    Loaded() { load = LoadSkyCatalogue(cat); }
};
// Built on first use and constant, so the order of the tests has no influence on it.
const Loaded& Cat() {
    static const Loaded l;
    return l;
}
}  // namespace

TEST(Stars, LoadCountsAndStatus) {
    const Loaded& l = Cat();
    EXPECT_TRUE(l.cat.StarsReady);
    EXPECT_EQ(FigureCount(l.cat), 89);
    EXPECT_GT(StarCount(l.cat), 600);
    EXPECT_EQ(l.load.Status, "89 Constellations with " + std::to_string(StarCount(l.cat)) + " Stars");
    ASSERT_EQ(l.load.ChooserItems.size(), 89u);
    EXPECT_EQ(l.load.ChooserItems.front(), "Andromeda");
    EXPECT_EQ(l.load.ChooserItems.back(), "Vulpecula");
    EXPECT_EQ(l.load.ChooserIndex, 0);
}

TEST(Stars, SiriusRecord) {
    const Stars_rec* s = FindStar(Cat().cat, 48915);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Info.hd, 48915);
    EXPECT_EQ(s->Info.bs, 2491);
    // Both ar and de are in 1e-5 degree and mv is in hundredths of a magnitude: RA 101.28708, DEC
    // -16.71611, magnitude -1.46.
    EXPECT_EQ(s->Info.ar, 10128708);
    EXPECT_EQ(s->Info.de, -1671611);
    EXPECT_EQ(s->Info.pmar, -553);
    EXPECT_EQ(s->Info.pmde, -1205);
    EXPECT_EQ(s->Info.mv, -146);
    EXPECT_EQ(s->Info.b_v, 0);
    EXPECT_EQ(s->Info.cons, "CMa");
    EXPECT_EQ(s->Info.flam, 9);
    EXPECT_EQ(s->Info.bayer, "Alp");
    EXPECT_EQ(s->Info.sp, "A1Vm");
    EXPECT_EQ(s->Color, 0xFFFFFFFFu);
    // A number missing from the list gives a null pointer, which callers have to test before use.
    EXPECT_EQ(FindStar(Cat().cat, 1), nullptr);
}

TEST(Stars, ColourBorders) {
    // Each border belongs to the class above it: 0.19 is still white and 0.2 already light yellow.
    // The L suffixes matter, as -0.1 written as a double is slightly below -0.1L and could land
    // under the border where long double is wider.
    const struct {
        long double bv;
        TAlphaColor c;
    } cases[] = {
        {-0.31L, 0xFF0000FFu}, {-0.3L, 0xFF0080FFu}, {-0.11L, 0xFF0080FFu}, {-0.1L, 0xFFFFFFFFu},
        {0.0L, 0xFFFFFFFFu},   {0.19L, 0xFFFFFFFFu}, {0.2L, 0xFFFFFF80u},  {0.49L, 0xFFFFFF80u},
        {0.5L, 0xFFFFFF00u},   {0.79L, 0xFFFFFF00u}, {0.8L, 0xFFFF8000u},  {1.29L, 0xFFFF8000u},
        {1.3L, 0xFFFF0000u},   {2.35L, 0xFFFF0000u},
    };
    for (const auto& c : cases) EXPECT_EQ(StarColor(c.bv), c.c) << static_cast<double>(c.bv);
}

TEST(Stars, EveryStarCarriesTheColourOfItsIndexAndPlausibleFields) {
    for (const Stars_rec& s : Cat().cat.StarList) {
        // The index is stored in hundredths, so 185 means 1.85. Dividing by a floating-point 100
        // keeps the fraction; integer division would turn 19 into 0.
        EXPECT_EQ(s.Color, StarColor(s.Info.b_v / 100.0L));
        EXPECT_GE(s.Info.ar, 0);
        EXPECT_LT(s.Info.ar, 36000000);
        EXPECT_GE(s.Info.de, -9000000);
        EXPECT_LE(s.Info.de, 9000000);
        // No star may be brighter than Sirius at -1.46 or fainter than 7.00.
        EXPECT_GE(s.Info.mv, -146);
        EXPECT_LE(s.Info.mv, 700);
        EXPECT_EQ(s.Info.cons.size(), 3u);
        EXPECT_FALSE(s.Info.sp.empty());
        EXPECT_EQ(s.X, 0);
        EXPECT_EQ(s.Y, 0);
    }
}

TEST(Figures, StructureAndVerticesMatchStars) {
    const SkyCatalogue& cat = Cat().cat;
    std::set<std::int64_t> used;
    for (const AST_REC& f : cat.FigureList) {
        ASSERT_FALSE(f.Data.empty()) << f.Name;
        // Size counts the separators as well as the stars.
        EXPECT_EQ(f.Size, static_cast<std::int32_t>(f.Data.size())) << f.Name;
        EXPECT_EQ(f.Data.front().HD, 0) << f.Name << " begins with a separator";
        // Starting with a separator and ending with a star leaves no empty polyline at either end.
        EXPECT_NE(f.Data.back().HD, 0) << f.Name;
        for (std::size_t k = 0; k < f.Data.size(); ++k) {
            const AST_DATA& v = f.Data[k];
            if (v.HD == 0) {
                // A separator is followed by a polyline of at least two stars.
                ASSERT_LT(k + 2, f.Data.size()) << f.Name;
                EXPECT_NE(f.Data[k + 1].HD, 0) << f.Name;
                EXPECT_NE(f.Data[k + 2].HD, 0) << f.Name;
                continue;
            }
            EXPECT_TRUE(v.Found);
            const Stars_rec* s = FindStar(cat, v.HD);
            ASSERT_NE(s, nullptr) << f.Name << " HD " << v.HD;
            EXPECT_EQ(v.RA, s->Info.ar);
            EXPECT_EQ(v.DEC, s->Info.de);
            used.insert(v.HD);
        }
    }
    // Every star of the list is a vertex of some figure.
    for (const Stars_rec& s : cat.StarList) EXPECT_TRUE(used.count(s.Info.hd)) << s.Info.hd;
}

TEST(Figures, StarListRunsInBlocksFollowingTheFigures) {
    // Walking the figures in order and listing each figure's stars that
    // are new to its block rebuilds the star list exactly.
    const SkyCatalogue& cat = Cat().cat;
    std::vector<std::int64_t> expected;
    for (const AST_REC& f : cat.FigureList) {
        // A fresh set per figure: a repeat inside one figure is skipped, while a star used by two
        // figures is listed again for the second. The star list may thus hold the same HD number
        // more than once.
        std::set<std::int64_t> block;
        for (const AST_DATA& v : f.Data)
            if (v.HD != 0 && block.insert(v.HD).second) expected.push_back(v.HD);
    }
    // Equal sizes are asserted first because the loop indexes both lists.
    ASSERT_EQ(expected.size(), cat.StarList.size());
    for (std::size_t k = 0; k < expected.size(); ++k) EXPECT_EQ(cat.StarList[k].Info.hd, expected[k]) << k;
}

TEST(Figures, NamesAndArticles) {
    const SkyCatalogue& cat = Cat().cat;
    std::map<std::string, const AST_REC*> byName;
    int suffixed = 0;
    for (const AST_REC& f : cat.FigureList) {
        byName[f.Name] = &f;
        EXPECT_EQ(f.www.rfind("/wiki/", 0), 0u) << f.Name;
        // The suffix has 16 characters; the length test keeps the unsigned start position from
        // wrapping below zero.
        if (f.www.size() > 16 && f.www.compare(f.www.size() - 16, 16, "_(constellation)") == 0) ++suffixed;
        EXPECT_FALSE(f.Name_NO.empty());
        EXPECT_FALSE(f.Name_EN.empty());
    }
    EXPECT_EQ(suffixed, 41);
    // With 89 figures loaded, 89 keys mean that no two share a name.
    ASSERT_EQ(byName.size(), 89u);
    const struct {
        const char* name;
        const char* no;
        const char* en;
        const char* www;
    } cases[] = {
        {"Andromeda", "Andromeda", "Chained Maiden", "/wiki/Andromeda_(constellation)"},
        {"Antila", "Luftpumpen", "Air Pump", "/wiki/Antlia"},
        {"Bootes", "Bjørnevokteren", "Herdsman", "/wiki/Bo%C3%B6tes"},
        {"Canes Venatici", "Jakthundene", "Hunting Dogs", "/wiki/Canes_Venatici"},
        {"Leo Minor", "Den lille løve", "Lesser Lion", "/wiki/Leo_Minor"},
        {"Serpens Caput", "Slangen 1", "Serpent 1", "/wiki/Serpens"},
        {"Serpens Cauda", "Slangen 2", "Serpent 2", "/wiki/Serpens"},
        {"Virgo", "Jomfruen", "Maiden", "/wiki/Virgo_(constellation)"},
        {"Vulpecula", "Reven", "Fox", "/wiki/Vulpecula"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(byName.count(c.name)) << c.name;
        const AST_REC* f = byName[c.name];
        EXPECT_EQ(f->Name_NO, c.no);
        EXPECT_EQ(f->Name_EN, c.en);
        EXPECT_EQ(f->www, c.www);
    }
    // Serpens is two figures sharing one article; every other article is
    // a figure's own.
    std::map<std::string, int> perArticle;
    for (const AST_REC& f : cat.FigureList) ++perArticle[f.www];
    for (const auto& [www, n] : perArticle) EXPECT_EQ(n, www == "/wiki/Serpens" ? 2 : 1) << www;
}

TEST(Figures, FigureHasStar) {
    const SkyCatalogue& cat = Cat().cat;
    for (const AST_REC& f : cat.FigureList) {
        // The number 0 occurs in every figure as a separator, so a plain search would find it; it
        // has to be rejected as no star.
        EXPECT_FALSE(FigureHasStar(0, f.Data)) << f.Name;
        // The first star vertex follows the leading separator.
        ASSERT_GE(f.Data.size(), 2u);
        EXPECT_TRUE(FigureHasStar(f.Data[1].HD, f.Data)) << f.Name;
    }
    const AST_REC* cma = nullptr;
    const AST_REC* orion = nullptr;
    for (const AST_REC& f : cat.FigureList) {
        if (f.Name == "Canis Major") cma = &f;
        if (f.Name == "Orion") orion = &f;
    }
    // Both pointers stay null if a name is not found, so this stops the test before they are
    // dereferenced.
    ASSERT_TRUE(cma && orion);
    EXPECT_TRUE(FigureHasStar(48915, cma->Data));
    EXPECT_FALSE(FigureHasStar(48915, orion->Data));
    EXPECT_FALSE(FigureHasStar(-1, cma->Data));
}

TEST(Figures, RebuildAndFree) {
    SkyCatalogue cat;
    EXPECT_EQ(StarCount(cat), 0);
    EXPECT_FALSE(cat.StarsReady);
    BuildStarList(cat);
    BuildStarList(cat);  // a second build replaces the first
    BuildFigureList(cat);
    BuildFigureList(cat);
    EXPECT_EQ(StarCount(cat), StarCount(Cat().cat));
    // Appending instead of replacing would give 178.
    EXPECT_EQ(FigureCount(cat), 89);
    FreeStarList(cat);
    FreeFigureList(cat);
    EXPECT_EQ(StarCount(cat), 0);
    EXPECT_EQ(FigureCount(cat), 0);
    // A lookup still works on the emptied list and finds nothing.
    EXPECT_EQ(FindStar(cat, 48915), nullptr);
}
