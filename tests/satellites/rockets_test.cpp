// Rocket table, trajectory lines, the loader with its file installation,
// the shipped trajectories and the sky track.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "satellites/rockets.h"
#include "support/testdirs.h"

using namespace velmora::sat;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps "\r\n" as stored, which the byte-for-byte comparisons need. A file that cannot
// be opened reads as an empty string.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces earlier content. The stream closes on return, so a following LoadRocket sees the whole
// text. The folder must exist already.
void WriteText(const fs::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

fs::path ResourceDir() { return velmora::test::SourceDir() / "resources" / "rockets"; }

// The built-in texts as the application provides them, from the repository.
bool RepositoryResource(const std::string& name, std::string& text) {
    // Returning false is how a provider tells LoadRocket that it has no text under this name.
    const fs::path p = ResourceDir() / (name + ".txt");
    if (!fs::exists(p)) return false;
    text = ReadText(p);
    return true;
}

// Removes what an earlier run left, since a file already there would be read instead of installed.
// The folder is not created again: a test that writes into it first has to do that itself.
fs::path FreshFolder(const std::string& name) {
    const fs::path dir = velmora::test::OutputDir("rockets") / name;
    fs::remove_all(dir);
    return dir;
}

// Gives -1 for an unknown item, for which RocketFileName returns an empty name, so a misspelt item
// fails the comparison.
int ItemIndex(const std::string& item) {
    const auto items = RocketItems();
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == item) return static_cast<int>(i);
    return -1;
}

// A final newline adds no extra entry, so "a\nb\n" gives two lines, but a "\r" stays at the end of
// its line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

}  // namespace

TEST(RocketTable, ItemsNameTheirFiles) {
    // These names cannot all be derived from the item by dropping dashes: VISIONS-1 belongs to
    // VISIONS2A.txt.
    const std::pair<const char*, const char*> table[] = {
        {"VISIONS-1", "VISIONS2A.txt"}, {"VISIONS-2", "VISIONS2B.txt"}, {"SS-520-2", "SS520.txt"},
        {"SS-520-3", "SS5203.txt"},     {"CAPER-2", "CAPER2.txt"},      {"C-REX-2A", "CREX2A.txt"},
    };
    for (const auto& [item, file] : table) EXPECT_EQ(RocketFileName(ItemIndex(item)), file) << item;
    EXPECT_EQ(RocketItems().size(), 17u);
    EXPECT_EQ(RocketItems().front(), "CAPER-2");
    EXPECT_EQ(RocketItems().back(), "VISIONS-2");
    // With 17 items the valid indices run from 0 to 16, so both neighbours of that range must give
    // an empty name.
    EXPECT_EQ(RocketFileName(-1), "");
    EXPECT_EQ(RocketFileName(17), "");
}

TEST(RocketLine, FixedWidthColumns) {
    // The order is time, longitude, latitude, altitude, with 6, 4, 4 and 7 decimals. Each column
    // is 13 characters wide, which makes 52 in total.
    EXPECT_EQ(FormatRocketLine(0.0, 16.0193, 69.2943, 0.0596510),
              "     0.000000      16.0193      69.2943    0.0596510");
    EXPECT_EQ(FormatRocketLine(1098.076676, -51.6221, 85.1016, 0.0),
              "  1098.076676     -51.6221      85.1016    0.0000000");
}

TEST(RocketLine, ReadsFourNumbersAndSkipsTheRest) {
    Rocket_rec r;
    ASSERT_TRUE(ParseRocketLine("     0.000000      16.0193      69.2943    0.0596510", 0, r));
    EXPECT_FLOAT_EQ(r.LapsedSec, 0.0f);
    EXPECT_FLOAT_EQ(r.Longitude, 16.0193f);
    EXPECT_FLOAT_EQ(r.Latitude, 69.2943f);
    EXPECT_FLOAT_EQ(r.Altitude, 0.059651f);
    // Tabs and single spaces separate as well as the fixed columns do, and words after the fourth
    // number or a trailing "\r" are ignored. The second argument ends up in Index.
    ASSERT_TRUE(ParseRocketLine("12.5\t-3.25 -70.0 250 apogee near here\r", 7, r));
    EXPECT_EQ(r.Index, 7);
    EXPECT_FLOAT_EQ(r.Longitude, -3.25f);
    EXPECT_FLOAT_EQ(r.Latitude, -70.0f);
    EXPECT_FLOAT_EQ(r.Altitude, 250.0f);

    // Text is skipped only when it stands apart from the fourth number, so "0.1abc" fails. The
    // others lack a number, use a decimal comma, leave the range of latitude, longitude or
    // altitude, or are not finite.
    const char* bad[] = {"", "   ", "1 2 3", "1 2 3 x", "1 2,5 3 4", "1 16 69 0.1abc", "a 16 69 0.1",
                         "1 16 95 0.1", "1 400 69 0.1", "1 16 69 -5", "1 16 69 nan", "1 16 69 1e400"};
    for (const char* line : bad) EXPECT_FALSE(ParseRocketLine(line, 0, r)) << "'" << line << "'";
}

TEST(RocketLine, ScenePositionAtMeanRadius) {
    // Greenwich on the equator on -X, 90 E on -Z, north on -Y.
    struct Case {
        double lat, lon, x, y, z;
    } cases[] = {{0, 0, -1, 0, 0}, {0, 90, 0, 0, -1}, {90, 0, 0, -1, 0}, {0, 180, 1, 0, 0}, {-90, 30, 0, 1, 0}};
    // The radius of 2 shows that the direction is scaled, which a radius of 1 would not. The small
    // tolerance absorbs the rounding of the sines and cosines at right angles.
    for (const auto& c : cases) {
        const ScenePoint p = GeoToScene(c.lat, c.lon, 2.0L);
        EXPECT_NEAR(static_cast<double>(p.X), 2 * c.x, 1e-12) << c.lat << " " << c.lon;
        EXPECT_NEAR(static_cast<double>(p.Y), 2 * c.y, 1e-12) << c.lat << " " << c.lon;
        EXPECT_NEAR(static_cast<double>(p.Z), 2 * c.z, 1e-12) << c.lat << " " << c.lon;
    }
    Rocket_rec r;
    ASSERT_TRUE(ParseRocketLine("10 16.0193 69.2943 637.1", 0, r));
    const long double radius = std::sqrt(r.X * r.X + r.Y * r.Y + r.Z * r.Z);
    // The scene's Earth has diameter 1, so 12742 km is one unit and the ground lies at 0.5. Here
    // (637.1 + 6371) / 12742 = 0.55.
    EXPECT_NEAR(static_cast<double>(radius), (637.1 + 6371.0) / 12742.0, 1e-7);
}

TEST(RocketLoad, ChoiceInstallsAndReadsTheNamedFile) {
    const std::pair<const char*, const char*> table[] = {{"VISIONS-1", "VISIONS2A"}, {"SS-520-2", "SS520"}};
    for (const auto& [item, name] : table) {
        // Neither this folder nor its parent exists yet, so the loader has to create both before
        // it can install the file.
        const fs::path dir = FreshFolder(std::string("install-") + name) / "Velmora";
        RocketState st;
        const RocketLoadResult res = LoadRocket(st, ItemIndex(item), dir.string(), RepositoryResource);
        EXPECT_EQ(res.Status, RocketLoadStatus::Loaded) << item;
        EXPECT_TRUE(res.Installed) << item;
        EXPECT_TRUE(st.RocketLoaded) << item;
        EXPECT_EQ(st.RocketName, name);
        // Exactly one file, named after the resource, with the resource's text.
        ASSERT_TRUE(fs::exists(dir / (std::string(name) + ".txt"))) << item;
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1);
        const std::string text = ReadText(dir / (std::string(name) + ".txt"));
        std::string resource;
        ASSERT_TRUE(RepositoryResource(name, resource));
        EXPECT_EQ(text, resource);
        const auto lines = Lines(text);
        ASSERT_EQ(st.RocketTrack.size(), lines.size());
        // Index is the zero-based line number in the file.
        for (size_t i = 0; i < st.RocketTrack.size(); ++i) EXPECT_EQ(st.RocketTrack[i].Index, static_cast<int>(i));
    }
}

// Three loads into the same state: first install, install again after deletion, then a read of an
// edited file that must not be overwritten.
TEST(RocketLoad, DeletedFileIsRewrittenEditedFileIsReadWithItsEdits) {
    const fs::path dir = FreshFolder("rewrite");
    const int item = ItemIndex("ICI-2");
    const fs::path file = dir / "ICI2.txt";
    RocketState st;
    ASSERT_EQ(LoadRocket(st, item, dir.string(), RepositoryResource).Status, RocketLoadStatus::Loaded);
    const size_t shipped = st.RocketTrack.size();

    fs::remove(file);
    RocketLoadResult res = LoadRocket(st, item, dir.string(), RepositoryResource);
    EXPECT_TRUE(res.Installed);
    EXPECT_TRUE(fs::exists(file));
    EXPECT_TRUE(st.RocketLoaded);
    EXPECT_EQ(st.RocketTrack.size(), shipped);

    // Mixed line endings and a blank line at the end are accepted, so this gives three samples.
    WriteText(file, "0 11.85 78.93 0.02\n60 11.0 79.5 120.5\r\n120 10.0 80.0 99.0\n\n");
    res = LoadRocket(st, item, dir.string(), RepositoryResource);
    EXPECT_FALSE(res.Installed);
    ASSERT_TRUE(st.RocketLoaded);
    ASSERT_EQ(st.RocketTrack.size(), 3u);  // the list was emptied first, not appended to
    EXPECT_FLOAT_EQ(st.RocketTrack[1].Longitude, 11.0f);
    EXPECT_FLOAT_EQ(st.RocketTrack[1].Altitude, 120.5f);
    EXPECT_FLOAT_EQ(st.RocketTrack[2].LapsedSec, 120.0f);
    // The user's file is left as it was.
    EXPECT_EQ(ReadText(file), "0 11.85 78.93 0.02\n60 11.0 79.5 120.5\r\n120 10.0 80.0 99.0\n\n");
}

TEST(RocketLoad, MalformedLineStopsTheLoad) {
    struct Case {
        const char* text;
        int line;
        size_t kept;
    } cases[] = {
        {"0 16 69 0.1\n10 16 69.1 x\n20 16 69.2 30\n", 1, 1},
        {"0 16 69 0.1\n10 16 69.1 15\n20 16\n", 2, 2},
        {"0 16 69 0.1\n\n20 16 69.2 30\n", 1, 1},
        {"garbage\n", 0, 0},
    };
    const fs::path dir = FreshFolder("malformed");
    // Needed because FreshFolder leaves no folder behind and WriteText would fail without a
    // message.
    fs::create_directories(dir);
    for (const auto& c : cases) {
        WriteText(dir / "CHI.txt", c.text);
        RocketState st;
        st.RocketLoaded = true;  // left over from an earlier choice
        const RocketLoadResult res = LoadRocket(st, ItemIndex("CHI"), dir.string(), RepositoryResource);
        EXPECT_EQ(res.Status, RocketLoadStatus::Malformed) << c.text;
        EXPECT_EQ(res.Line, c.line) << c.text;
        EXPECT_FALSE(st.RocketLoaded) << c.text;
        EXPECT_EQ(st.RocketTrack.size(), c.kept) << c.text;
    }
    // Nothing but blank lines is reported as Empty, not as Malformed, and leaves the rocket
    // unloaded too.
    WriteText(dir / "CHI.txt", "\n  \n");
    RocketState st;
    EXPECT_EQ(LoadRocket(st, ItemIndex("CHI"), dir.string(), RepositoryResource).Status, RocketLoadStatus::Empty);
    EXPECT_FALSE(st.RocketLoaded);
}

TEST(RocketLoad, NoResourceOrUnwritableFolderLoadsNothing) {
    const fs::path dir = FreshFolder("missing");
    RocketState st;
    // Filled as if an earlier rocket were loaded, to show that a failed load clears both the list
    // and the flag.
    st.RocketTrack.resize(4);
    st.RocketLoaded = true;
    auto none = [](const std::string&, std::string&) { return false; };
    RocketLoadResult res = LoadRocket(st, ItemIndex("RENU-2"), dir.string(), none);
    EXPECT_EQ(res.Status, RocketLoadStatus::NoFile);
    EXPECT_FALSE(st.RocketLoaded);
    EXPECT_TRUE(st.RocketTrack.empty());
    EXPECT_FALSE(fs::exists(dir / "RENU2.txt"));

    // The data folder path is taken by a plain file: nothing can be written.
    fs::create_directories(dir);
    WriteText(dir / "blocked", "x");
    res = LoadRocket(st, ItemIndex("RENU-2"), (dir / "blocked").string(), RepositoryResource);
    EXPECT_EQ(res.Status, RocketLoadStatus::NoFile);
    EXPECT_FALSE(st.RocketLoaded);

    // One past the last item: a bad index has its own status, apart from a file that could not be
    // obtained.
    res = LoadRocket(st, 17, dir.string(), RepositoryResource);
    EXPECT_EQ(res.Status, RocketLoadStatus::BadIndex);
    EXPECT_FALSE(st.RocketLoaded);
}

// The shipped files: every rocket has one, in the fixed-width format, 50 to
// 100 samples 10 to 240 s apart, from its launch site back to the ground,
// and a physically possible path (no jumps).
TEST(RocketResources, EveryShippedTrajectoryIsWellFormed) {
    const auto items = RocketItems();
    for (int i = 0; i < kRocketCount; ++i) {
        const std::string name = kRocketTable[static_cast<size_t>(i)].RocketName;
        std::string text;
        ASSERT_TRUE(RepositoryResource(name, text)) << name;
        const auto lines = Lines(text);
        EXPECT_GE(lines.size(), 50u) << name;
        EXPECT_LE(lines.size(), 100u) << name;
        std::vector<Rocket_rec> s;
        for (size_t k = 0; k < lines.size(); ++k) {
            // Four columns of 13 characters. As Lines keeps a "\r", a file with Windows line
            // endings would show 53 here and fail.
            EXPECT_EQ(lines[k].size(), 52u) << name << " line " << k;
            Rocket_rec r;
            ASSERT_TRUE(ParseRocketLine(lines[k], static_cast<int>(k), r)) << name << " line " << k;
            s.push_back(r);
        }
        // The launch site is recognised by the first sample. The tolerance is needed because the
        // coordinates are stored with limited precision; an exact comparison could fail on
        // rounding.
        const bool andoya = std::fabs(s[0].Longitude - 16.0193f) < 1e-4 && std::fabs(s[0].Latitude - 69.2943f) < 1e-4;
        const bool nyalesund = std::fabs(s[0].Longitude - 11.85f) < 1e-4 && std::fabs(s[0].Latitude - 78.93f) < 1e-4;
        EXPECT_TRUE(andoya || nyalesund) << name;
        EXPECT_EQ(s[0].LapsedSec, 0.0f) << name;
        EXPECT_EQ(s.back().Altitude, 0.0f) << name;
        float top = 0;
        for (size_t k = 1; k < s.size(); ++k) {
            const double dt = s[k].LapsedSec - s[k - 1].LapsedSec;
            // The slack of a millisecond allows for rounding in the stored times.
            EXPECT_GE(dt, 10.0 - 1e-3) << name << " line " << k;
            EXPECT_LE(dt, 240.0) << name << " line " << k;
            const double dx = static_cast<double>(s[k].X - s[k - 1].X), dy = static_cast<double>(s[k].Y - s[k - 1].Y),
                         dz = static_cast<double>(s[k].Z - s[k - 1].Z);
            // Converts the straight distance between two scene positions to kilometres, one unit
            // being the Earth's diameter. A step of 0.01 units is 127.42 km; over 60 s that is
            // about 2.1 km/s, well below the limit.
            const double km = std::sqrt(dx * dx + dy * dy + dz * dz) * 12742.0;
            EXPECT_LT(km / dt, 6.0) << name << " line " << k;  // slower than 6 km/s
            top = std::max(top, s[k].Altitude);
        }
        EXPECT_GT(top, 250.0f) << name;
        EXPECT_LT(top, 2000.0f) << name;
    }
    // The first file begins with the launch pad line of Andoya.
    std::string caper;
    ASSERT_TRUE(RepositoryResource("CAPER2", caper));
    EXPECT_EQ(Lines(caper)[0], "     0.000000      16.0193      69.2943    0.0596510");
}

TEST(RocketSky, AzimuthAndElevationFromTheStation) {
    const double lat = 69.2943, lon = 16.0193;
    // Sets just the geographic fields; the scene position that ParseRocketLine would derive is not
    // filled in.
    auto sample = [](double la, double lo, double alt) {
        Rocket_rec r;
        r.Latitude = static_cast<float>(la);
        r.Longitude = static_cast<float>(lo);
        r.Altitude = static_cast<float>(alt);
        return r;
    };
    // An azimuth of -1 marks a case where it is not compared, because straight overhead it has no
    // meaning. Azimuth runs clockwise from north. For the sample 2 degrees north, a flat Earth
    // would give atan(300 / 222) = 53.5 degrees; the curvature lowers that to 51.8.
    struct Case {
        double la, lo, alt, az, el, tol;
    } cases[] = {
        {lat, lon, 300, -1, 90, 0.2},       // straight up
        {lat + 2, lon, 300, 0, 51.8, 1.0},  // north, 222 km away at 300 km
        {lat - 2, lon, 300, 180, 51.8, 1.0},
        {lat, lon + 6, 300, 87.2, 50.1, 1.0},  // east along the parallel: a little north of east
        {lat + 20, lon, 0, 0, 0, 1e-9},        // below the horizon: elevation 0
    };
    for (const auto& c : cases) {
        const RocketAzEl a = RocketSampleAzEl(lat, lon, 0.01, sample(c.la, c.lo, c.alt));
        EXPECT_NEAR(a.Elevation, c.el, c.tol) << c.la << " " << c.lo;
        if (c.az >= 0) {
            EXPECT_NEAR(a.Azimuth, c.az, 2.0) << c.la << " " << c.lo;
        }
        // The range includes 0 and excludes 360, and it must hold for the overhead and
        // below-horizon samples too.
        EXPECT_GE(a.Azimuth, 0.0);
        EXPECT_LT(a.Azimuth, 360.0);
    }
    // A west-going track: azimuths west of north.
    const RocketAzEl w = RocketSampleAzEl(lat, lon, 0, sample(lat + 1, lon - 4, 200));
    // The direction is about 52 degrees west of north, so the result must be wrapped to roughly
    // 308; a signed -52 would fail.
    EXPECT_GT(w.Azimuth, 270.0);
    EXPECT_LT(w.Azimuth, 360.0);
}
