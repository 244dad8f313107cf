// Group table, group files, the seven-day rule and reading a group into the
// catalogue.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "satellites/catalogue.h"
#include "satellites/sgp4ext.h"
#include "satellites/tlegroups.h"
#include "support/testdirs.h"

using namespace velmora;
using namespace velmora::sat;

namespace {

// The trailing blanks belong to the fixture: a later test expects the name back with them.
const char* kIss0 = "ISS (ZARYA)             ";
const char* kIss1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
const char* kIss2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";

// The line end also follows the third line, so a set built with the default ends in two characters
// that the end-of-file test can cut off.
std::string Set(const std::string& name, const std::string& l1, const std::string& l2,
                const char* eol = "\r\n") {
    return name + eol + l1 + eol + l2 + eol;
}

// Line 1 of the ISS set with other columns 19-20 (epoch year) or 54-61 (drag term).
std::string WithColumns(std::string line, size_t first, const std::string& text) {
    // Columns count from 1 as in the element format, hence the subtraction. Exactly as many
    // characters are replaced as are put in, so later columns don't shift: column 19 with "56"
    // turns 16048.17168590 into 56048.17168590. The checksum digit at the end of the line is not
    // recomputed, so tests using this rely on the reader accepting a stale one.
    line.replace(first - 1, text.size(), text);
    return line;
}

std::filesystem::path FreshDir(const std::string& name) {
    const auto p = test::OutputDir("satellites") / name;
    // Files from an earlier run would count as already installed and change the number of files
    // written.
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p;
}

}  // namespace

TEST(TleGroups, TableAddressesAndFileNames) {
    ASSERT_EQ(TleGroups.size(), 48u);
    EXPECT_STREQ(TleGroups[0].label, "Last month");
    EXPECT_STREQ(TleGroups[19].label, "Globalstar");
    EXPECT_STREQ(TleGroups[19].file, "globestar.txt");  // the file keeps its name
    EXPECT_STREQ(TleGroups[47].file, "Active.txt");
    EXPECT_EQ(TleUrlFor(1), "/Quicklooks/Orbelin/TLE/stations.txt");
    EXPECT_EQ(TleUrlFor(3), "//Quicklooks/Orbelin/TLE/cubesat.txt");
    // The table ends at index 47, so 48 is the first index past it and falls back to the first
    // group.
    EXPECT_EQ(TleUrlFor(48), TleUrlFor(0));
    EXPECT_EQ(UrlFileName(TleUrlFor(3)), "cubesat.txt");
    EXPECT_EQ(UrlFileName("plain"), "plain");
    EXPECT_EQ(CacheFileFor("/data/Velmora", TleUrlFor(17)), "/data/Velmora/iridium-NEXT.txt");
}

TEST(TleGroups, SevenDayRules) {
    // Noon and offsets of whole or half days are exact in binary, so the cases at the limit give
    // an age of exactly 7.0 and really test which side the limit belongs to.
    const TDateTime now = EncodeDateTime(2026, 12, 14, 12, 0, 0);
    struct Case {
        const char* name;
        bool exists;
        double fileAgeDays, sinceDownloadDays;
        TleAction want;
    };
    // Either age reaching seven days is enough for a download, and so is a date after now, written
    // here as a negative age. A missing file wins over both: 100 days since the last download
    // still gives Nothing.
    const Case cases[] = {
        {"fresh file, recent download", true, 1.0, 2.0, TleAction::Load},
        {"file just under a week", true, 6.999, 0.5, TleAction::Load},
        {"file exactly a week", true, 7.0, 0.5, TleAction::Download},
        {"download exactly a week ago", true, 0.5, 7.0, TleAction::Download},
        {"built-in file date", true, now - BuiltInGroupFileDate(), 0.1, TleAction::Download},
        {"missing file", false, 0.0, 100.0, TleAction::Nothing},
        {"file dated in the future", true, -3.0, 1.0, TleAction::Download},
        {"download dated in the future", true, 1.0, -0.5, TleAction::Download},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetSatelliteDataAction(c.exists, now - c.fileAgeDays, now, now - c.sinceDownloadDays), c.want)
            << c.name;
    }
    // A request for data right now passes no dates; only the existence of the file decides.
    EXPECT_EQ(GetSatelliteDataNowAction(true), TleAction::Download);
    EXPECT_EQ(GetSatelliteDataNowAction(false), TleAction::Nothing);
}

TEST(TleGroups, InstallWritesMissingFilesDatedAndKeepsExistingOnes) {
    const auto dir = FreshDir("install") / "Velmora";  // the folder itself is created
    std::filesystem::create_directories(dir);
    const std::string kept = (dir / "stations.txt").string();
    { std::ofstream(kept) << "mine"; }
    std::string error;
    // The callback's numbers start one higher than the table index: cubesat.txt is index 3 for
    // TleUrlFor but receives the text of group 4 below. The result counts files written, here 48
    // groups less the one already present.
    const int n = InstallSatelliteResources(dir.string(), [](int k) { return "group " + std::to_string(k); }, &error);
    EXPECT_EQ(n, 47) << error;
    std::ifstream in(kept);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "mine");

    TDateTime mtime = 0;
    ASSERT_TRUE(FileModifiedUtc((dir / "cubesat.txt").string(), mtime));
    EXPECT_NEAR(mtime, EncodeDateTime(2023, 6, 21), 1e-9);
    std::ifstream cube(dir / "cubesat.txt");
    std::getline(cube, text);
    EXPECT_EQ(text, "group 4");
    // The installed file is old, so the first use downloads even right after a download.
    const TDateTime now = EncodeDateTime(2026, 12, 14);
    EXPECT_EQ(GetSatelliteDataAction(true, mtime, now, now), TleAction::Download);
    // All files exist by now, so a second run writes none and returns 0.
    EXPECT_EQ(InstallSatelliteResources(dir.string(), [](int) { return std::string("x"); }), 0);
}

TEST(TleGroups, ShippedGroupFilesAllRead) {
    int nonEmpty = 0;
    for (const TleGroup& g : TleGroups) {
        const auto p = test::SourceDir() / "resources/satgroups" / g.file;
        ASSERT_TRUE(std::filesystem::exists(p)) << g.file;
        const SatelliteLoad l = ReadSatelliteFile(p.string());
        EXPECT_TRUE(l.ok) << g.file << ": " << l.error;
        // A group file without satellites still reads as ok. Ten of the 48 are like that, so the
        // count below has to follow any change to the shipped files.
        if (!l.list.empty()) ++nonEmpty;
    }
    EXPECT_EQ(nonEmpty, 38);
}

TEST(Catalogue, FileEndingRightAfterACompleteSet) {
    const std::string two = Set(kIss0, kIss1, kIss2) + Set("SECOND", kIss1, kIss2);
    // The four endings are a normal line end, none after the last line, one blank line and two
    // bare line feeds. None of them may be taken for the start of a third, incomplete set.
    for (const std::string& text : {two, two.substr(0, two.size() - 2), two + "\r\n", std::string(two).append("\n\n")}) {
        SatelliteCatalogue c;
        const std::string msg = ApplySatelliteLoad(c, ReadSatellites(text), false);
        EXPECT_TRUE(c.SatellitesLoaded);
        EXPECT_EQ(msg, "2 Satellites loaded.");
        ASSERT_EQ(c.SatelliteList.size(), 2u);
        EXPECT_EQ(c.SatelliteList[1].index, 1);
        EXPECT_EQ(c.SatelliteList[1].Name, "SECOND");
    }
}

TEST(Catalogue, NamesKeepTrailingBlanksAndFieldsConvert) {
    SatelliteCatalogue c;
    ApplySatelliteLoad(c, ReadSatellites(Set(kIss0, kIss1, kIss2)), true);
    ASSERT_EQ(c.SatelliteList.size(), 1u);
    const Satellites_rec& s = c.SatelliteList[0];
    EXPECT_EQ(s.Name, "ISS (ZARYA)             ");
    EXPECT_EQ(FillSatelliteCombo(c.SatelliteList, 0).items[0], "ISS (ZARYA)             ");
    EXPECT_EQ(s.NORADID, 25544);
    EXPECT_EQ(s.INTCODE, "1998-067A");
    EXPECT_TRUE(s.IsTracked);
    // The mean motion stops after eight decimals and the revolution count follows without a gap.
    // Reading on into 98615 would shift the period of about 92.6 minutes by more than the
    // tolerance.
    EXPECT_NEAR(static_cast<double>(s.Period), 1440.0 / 15.54773665, 1e-9);
    EXPECT_NEAR(static_cast<double>(s.SatRec.Inclo), 51.6439 * kPi / 180, 1e-15);
    // The file holds only the digits 0006812; the decimal point in front of them is implied.
    EXPECT_NEAR(static_cast<double>(s.SatRec.Ecco), 0.0006812, 1e-15);
    // Loading fills in the elements but computes no position, so these fields are still zero.
    EXPECT_EQ(s.Latitude, 0);
    EXPECT_EQ(s.Altitude, 0);
}

TEST(Catalogue, EpochYearsAndDragTerms) {
    struct Case {
        const char* yy;
        const char* drag;
        int year;
        double bstar;
    };
    // Two-digit years turn over at 57: 56 means 2056 and 57 means 1957. The drag term has an
    // implied leading decimal point and a power of ten at its end, so " 26140-3" is 0.26140 times
    // 0.001, or 0.0002614, and " 10000+1" is 0.1 times 10.
    const Case cases[] = {
        {"56", " 26140-3", 2056, 0.0002614},
        {"57", "-11606-4", 1957, -0.000011606},
        {"16", " 00000-0", 2016, 0.0},
        {"99", " 10000+1", 1999, 1.0},
    };
    for (const Case& k : cases) {
        const std::string l1 = WithColumns(WithColumns(kIss1, 19, k.yy), 54, k.drag);
        const SatelliteLoad l = ReadSatellites(Set("X", l1, kIss2));
        ASSERT_TRUE(l.ok) << l.error;
        const ElSetRec& r = l.list[0].SatRec;
        EXPECT_NEAR(static_cast<double>(r.BStar), k.bstar, 1e-18) << k.drag;
        // Day 1 is 1 January, so day 48.1716859 is 17 February, shortly after 04:07.
        const DayOfYearDate d = DayOfYearToDate(k.year, 48.17168590L);
        EXPECT_DOUBLE_EQ(static_cast<double>(r.JDSatEpoch),
                         static_cast<double>(JulianDayFromDate(d.year, d.month, d.day, d.hour, d.minute, d.second)))
            << k.yy;
    }
}

TEST(Catalogue, BrokenFilesFailAndKeepWhatWasBuilt) {
    const std::string good = Set(kIss0, kIss1, kIss2);
    struct Case {
        const char* name;
        std::string text;
        size_t built;
    };
    // Sets completed before the error stay in the list, so a failed load can leave a catalogue
    // that isn't empty. The page of HTML has three lines, as many as one set, and still must not
    // yield a satellite.
    const Case cases[] = {
        {"partial set at the end", good + "LAST\r\n" + kIss1 + "\r\n", 1},
        {"zero mean motion", good + Set("Z", kIss1, WithColumns(kIss2, 53, "0.00000000 ")), 1},
        {"html page", "<html>\n<body>Not found</body>\n</html>\n", 0},
    };
    for (const Case& k : cases) {
        SatelliteCatalogue c;
        // Starting from true proves that a failure clears the flag instead of merely leaving it
        // unset.
        c.SatellitesLoaded = true;
        const std::string msg = ApplySatelliteLoad(c, ReadSatellites(k.text), false);
        EXPECT_EQ(msg, "Failed to load Satellite resource") << k.name;
        EXPECT_FALSE(c.SatellitesLoaded) << k.name;
        EXPECT_EQ(c.SatelliteList.size(), k.built) << k.name;
    }
    EXPECT_FALSE(ReadSatelliteFile("/nonexistent/velmora.txt").ok);
}

TEST(Catalogue, EmptyGroupAndSelectionPastTheEnd) {
    SatelliteCatalogue c;
    // Empty text is a successful load of zero satellites, unlike the broken files above. The last
    // argument selects the wording, "updated" for true and "loaded" for false.
    EXPECT_EQ(ApplySatelliteLoad(c, ReadSatellites(""), true), "0 Satellites updated.");
    EXPECT_TRUE(c.SatellitesLoaded);
    const SatelliteComboState empty = FillSatelliteCombo(c.SatelliteList, 5);
    EXPECT_FALSE(empty.enabled);
    EXPECT_TRUE(empty.items.empty());

    const std::string three = Set("A", kIss1, kIss2) + Set("B", kIss1, kIss2) + Set("C", kIss1, kIss2);
    ApplySatelliteLoad(c, ReadSatellites(three), false);
    EXPECT_EQ(CountSatellites(c.SatelliteList), 3);
    struct Case {
        int selected, want;
    };
    // An index past the end falls back to the first item, and 3 is the first such index for three
    // satellites. Minus one, no selection, is kept.
    for (const Case k : {Case{5, 0}, Case{2, 2}, Case{-1, -1}, Case{3, 0}}) {
        const SatelliteComboState st = FillSatelliteCombo(c.SatelliteList, k.selected);
        EXPECT_TRUE(st.enabled);
        EXPECT_EQ(st.items.size(), 3u);
        EXPECT_EQ(st.itemIndex, k.want) << k.selected;
    }
}

TEST(Catalogue, CancelAndProgress) {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += Set("S" + std::to_string(i), kIss1, kIss2);
    std::vector<std::pair<int, int>> calls;
    LoadControl ctl;
    ctl.progress = [&](int done, int total) { calls.emplace_back(done, total); };
    const SatelliteLoad l = ReadSatellites(text, ctl);
    ASSERT_TRUE(l.ok);
    // At least one call must come between the first and the last. The first already carries the
    // full total, so the number of sets is known before any is reported done.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls.front(), std::make_pair(0, 1000));
    EXPECT_EQ(calls.back(), std::make_pair(1000, 1000));

    // The flag is set before reading starts, and the control holds only a pointer to it, so it
    // must outlive the call. A cancelled load is not ok either; only the cancelled field tells it
    // from a broken file.
    std::atomic<bool> cancel{true};
    LoadControl stop;
    stop.cancel = &cancel;
    const SatelliteLoad c = ReadSatellites(text, stop);
    EXPECT_FALSE(c.ok);
    EXPECT_TRUE(c.cancelled);
}
