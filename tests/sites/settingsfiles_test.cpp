/*
 * Tests how four text files (settings, station list, forecast, cameras) are parsed, formatted,
 * loaded and saved. Text tests hand strings straight to the parsers and formatters. Folder tests
 * make a scratch directory, put files in it, run ReadSettings, SaveButtonClick or WriteSettings,
 * and then inspect the bytes on disk. The shipped resource copies serve both as the defaults given
 * to ReadSettings and as expected results, so editing one changes what many tests demand.
 * Resources end lines with CR LF and the writers with LF, so comparisons between the two go
 * through WithoutCR.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

#include "common/appformat.h"
#include "sites/settingsfiles.h"
#include "sites/textfile.h"
#include "support/testdirs.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

// Binary mode keeps CR bytes, which the line-end checks depend on. A file that cannot be opened
// comes back as an empty string, so a missing file and an empty one look alike here.
std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaces the whole content of an existing file. The stream flushes and closes as the function
// returns, so the code under test sees the full text.
void Spit(const fs::path& p, const std::string& s) {
    std::ofstream out(p, std::ios::binary);
    out << s;
}

// Reads from the source tree, not from the folder under test. The name needs its extension; a
// wrong name gives an empty string through Slurp.
std::string Resource(const char* name) {
    return Slurp(test::SourceDir() / "resources" / "defaults" / name);
}

// Drops every CR, not just one before an LF, and leaves all other bytes, trailing spaces included,
// as they are.
std::string WithoutCR(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '\r') out.push_back(c);
    return out;
}

// Supplies the texts that ReadSettings installs where a file is missing. The members are filled by
// position: settings, stations, forecast, cameras.
DefaultFiles Defaults() {
    return {Resource("VLMRINID.txt"), Resource("VLMRLOCA.txt"), Resource("VLMRFCST.txt"),
            Resource("VLMRCAM.txt")};
}

// A fresh empty folder for one test.
fs::path FreshFolder(const std::string& name) {
    const fs::path p = test::OutputDir("sites") / name;
    // Leftovers of an earlier run would upset tests that count directory entries or expect missing
    // files to be installed. Since this wipes the folder, tests must not share a name.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::vector<std::string> Lines(const fs::path& p) {
    return SplitLines(Slurp(p));
}

}  // namespace

// CR LF counts as one line end, and a lone CR or LF as one each. A line end at the very end opens
// no further line, so "a\r\n\r\n" gives "a" and one empty string, not two. Trailing spaces
// survive.
TEST(TextFile, SplitsOnEveryLineEnd) {
    struct Case { const char* text; std::vector<std::string> lines; };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb\rc\nd", {"a", "b", "c", "d"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\n\nb\r\n", {"a", "", "b"}},
        {"78.150000 \r\n", {"78.150000 "}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitLines(c.text), c.lines) << c.text;
}

TEST(SettingsFiles, DefaultFilesMatchTheWritersByteForByte) {
    // The resource copies use CR LF; the writers use LF; otherwise identical.
    const TStation stations = ParseStationFile(Resource("VLMRLOCA.txt"));
    // Parsing and formatting again must lose nothing; the next check then ties the list compiled
    // into the program to the same resource. A changed station has to be edited in both places.
    EXPECT_EQ(FormatStations(stations), WithoutCR(Resource("VLMRLOCA.txt")));
    EXPECT_EQ(FormatStations(DefaultStations()), WithoutCR(Resource("VLMRLOCA.txt")));
    EXPECT_EQ(FormatCameras(DefaultCameras()), WithoutCR(Resource("VLMRCAM.txt")));
    EXPECT_EQ(FormatInitFile(DefaultSettings()), WithoutCR(Resource("VLMRINID.txt")));
    for (const char* name : {"VLMRLOCA.txt", "VLMRCAM.txt", "VLMRINID.txt", "VLMRFCST.txt"}) {
        // The emptiness check must stop the test first, because size() - 2 would wrap round on an
        // empty string and substr would throw.
        const std::string r = Resource(name);
        ASSERT_FALSE(r.empty()) << name;
        EXPECT_EQ(r.substr(r.size() - 2), "\r\n") << name;
        // Holds only when there are as many CRs as LFs. For "a\r\nb\r\n", 4 bytes remain without
        // CR, and adding 2 LFs gives back the original 6.
        EXPECT_EQ(WithoutCR(r).size() + std::count(r.begin(), r.end(), '\n'), r.size()) << name;
    }
    EXPECT_EQ(SplitLines(Resource("VLMRINID.txt")).size(), 30u);
    // Twenty stations of five lines each make 100 lines; likewise five cameras of five lines make
    // 25.
    EXPECT_EQ(SplitLines(Resource("VLMRLOCA.txt")).size(), 100u);
    EXPECT_EQ(SplitLines(Resource("VLMRCAM.txt")).size(), 25u);
}

TEST(SettingsFiles, DefaultForecastCopy) {
    const std::vector<std::string> lines = SplitLines(Resource("VLMRFCST.txt"));
    // Twenty-four pairs of lines, a time followed by its Kp. The assertion guards the indexing
    // below, which reaches lines[47].
    ASSERT_EQ(lines.size(), 48u);
    const int kp[] = {2, 2, 4, 2, 4, 2, 3, 2, 3, 3, 3, 2, 2, 2, 2, 2, 3, 2, 2, 2, 2, 2, 2, 2};
    for (int i = 0; i < 24; ++i) {
        // Even indices hold the times, in steps of 0.125: i = 1 gives lines[2] = "44131.125000",
        // and i = 23 gives 44133.875.
        EXPECT_EQ(lines[2 * i], AppFormat::Fixed(44131.0L + 0.125L * i, 10, 6));
        const std::string& v = lines[2 * i + 1];
        EXPECT_EQ(v.size(), 23u);
        // The 23 characters are a leading space, one digit, the point, 14 zeros and the six of
        // "E+0000". The parser has to accept both the space and the four-digit exponent.
        EXPECT_EQ(v, " " + std::to_string(kp[i]) + ".00000000000000E+0000");
        long double parsed = 0;
        EXPECT_TRUE(AppFormat::TryParseFloat(v, parsed));
        EXPECT_EQ(parsed, kp[i]);
    }
    EXPECT_EQ(lines[2], "44131.125000");
}

TEST(SettingsFiles, DefaultsReadAsTheirTables) {
    // The second argument is the number of stations, against which the station index on the first
    // line is checked.
    const InitFileResult r = ParseInitFile(Resource("VLMRINID.txt"), 20);
    EXPECT_FALSE(r.ReadError);
    EXPECT_FALSE(r.MustRewrite);
    const Settings& s = r.Values;
    EXPECT_EQ(s.StationIndex, 4);
    EXPECT_EQ(s.Kp, 3.0L);
    // These fractions have no exact binary form, so they are compared within a tolerance, unlike a
    // value such as 3.0.
    EXPECT_NEAR(s.ForecastTime, 44131.778010, 1e-9);
    EXPECT_NEAR(s.ElementSetTime, 44131.452450, 1e-9);
    EXPECT_EQ(s.SelectedStarHD, 12533);
    EXPECT_EQ(s.SelectedObjectKind, 3);
    EXPECT_EQ(s.AlertNumber, 639);
    EXPECT_EQ(s.Window.Top, 7);
    EXPECT_EQ(s.Window.Left, 11);
    EXPECT_EQ(s.Window.Width, 320);
    EXPECT_EQ(s.Window.Height, 542);
    EXPECT_EQ(s.TLEGroupIndex, 1);
    EXPECT_EQ(s.GlobeBackgroundTag, 1);
    EXPECT_EQ(s.DeviceToken, "DeviceToken");
    const TStation st = ParseStationFile(Resource("VLMRLOCA.txt"));
    ASSERT_EQ(st.size(), 20u);
    // StationIndex counts from 0, so the 4 read above means this entry. The Index field inside a
    // record counts from 1, which is why st[19].Index is 20.
    EXPECT_EQ(st[4].Name, "Longyearbyen");
    EXPECT_EQ(st[4].latitude, 78.15L);
    EXPECT_EQ(st[4].Altitude, 520.0L);
    EXPECT_EQ(st[1].ViewAltitude, -10.0L);
    EXPECT_EQ(st[19].Index, 20);
}

TEST(SettingsFiles, StationIndexOutsideTheListSelectsItemZero) {
    std::string text = WithoutCR(Resource("VLMRINID.txt"));
    for (const char* first : {"25", "20", "-1"}) {
        // Swaps the first line only: everything from the first LF onwards is kept.
        std::string t = std::string(first) + text.substr(text.find('\n'));
        const InitFileResult r = ParseInitFile(t, 20);
        // An index out of range is not a read error. It becomes 0 and the other values stay,
        // whereas an unreadable line throws away the whole file and selects station 1.
        EXPECT_FALSE(r.ReadError) << first;
        EXPECT_EQ(r.Values.StationIndex, 0) << first;
    }
    // With 20 stations the valid range is 0 to 19, so 19 is the last index accepted and 20 the
    // first refused.
    const InitFileResult ok = ParseInitFile("19" + text.substr(text.find('\n')), 20);
    EXPECT_EQ(ok.Values.StationIndex, 19);
}

TEST(SettingsFiles, LetterOnLine13GivesReadErrorDefaultsAndRewrite) {
    const fs::path dir = FreshFolder("letter13");
    std::vector<std::string> lines = SplitLines(Resource("VLMRINID.txt"));
    lines[12] = "x";
    lines[2] = "7.00";  // a Kp that must not survive the error
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    // The joined text keeps the CR LF ends, and the file set aside must match it byte for byte.
    Spit(dir / "VLMRINID.txt", text);

    const SettingsFolderState st = ReadSettings(dir.string(), Defaults());
    // The unreadable file is kept beside the rewritten one, and said so.
    ASSERT_EQ(st.Errors.size(), 1u);
    // rfind with position 0 tests whether the message starts with this text. What follows the
    // prefix is left open, as it varies.
    EXPECT_EQ(st.Errors[0].rfind("VLMRINID.txt cannot be used: kept as VLMRINID.txt.bad-", 0), 0u) << st.Errors[0];
    // The kept file's name is the last word of the message, so the message must end with it and
    // the name must hold no space.
    const std::string kept = st.Errors[0].substr(st.Errors[0].rfind(' ') + 1);
    EXPECT_EQ(Slurp(dir / kept), text);
    EXPECT_TRUE(st.Init.ReadError);
    EXPECT_EQ(st.Init.ErrorLine, 13);
    const Settings& s = st.Init.Values;
    // The read-error defaults differ from the shipped settings file, which selects station 4 and
    // star 12533. These checks would fail if the shipped copy were used instead.
    EXPECT_EQ(s.StationIndex, 1);
    EXPECT_EQ(st.Stations[s.StationIndex].Name, "Magnetic NP");
    EXPECT_EQ(s.Kp, 3.0L);
    EXPECT_EQ(s.SelectedStarHD, 8890);
    EXPECT_EQ(s.SelectedObjectKind, 1);
    EXPECT_EQ(s.AlertNumber, -1);
    EXPECT_EQ(s.ForecastTime, NeverDownloaded());
    EXPECT_EQ(s.Window.Top, 0);
    EXPECT_EQ(s.Window.Left, 0);
    EXPECT_EQ(s.Window.Width, 320);
    EXPECT_EQ(s.Window.Height, 480);
    // This is the view altitude of station 1, the station the read-error defaults select.
    EXPECT_EQ(st.Init.GlobeViewAltitude, -10.0L);
    // Rewritten complete, at once.
    const std::vector<std::string> written = Lines(dir / "VLMRINID.txt");
    ASSERT_EQ(written.size(), 30u);
    EXPECT_EQ(written[0], "1");
    EXPECT_EQ(written[2], "3.00");
    EXPECT_EQ(written[4], AppFormat::Fixed(NeverDownloaded(), 10, 6));
    EXPECT_EQ(written[12], "1");
    EXPECT_EQ(written[21], "320");
    EXPECT_EQ(written[22], "480");
    EXPECT_EQ(written[29], "DeviceToken");
    // The rewritten file has to parse, or the next start would meet the same error again.
    EXPECT_FALSE(ParseInitFile(Slurp(dir / "VLMRINID.txt"), 20).ReadError);
}

TEST(SettingsFiles, StrictAndLenientLines) {
    const std::vector<std::string> base = SplitLines(Resource("VLMRINID.txt"));
    // Parses the shipped settings with a single line replaced. The line number counts from 1, as
    // in the file, hence the subtraction.
    auto with = [&](int line, const std::string& value) {
        std::vector<std::string> l = base;
        l[line - 1] = value;
        std::string t;
        for (const std::string& s : l) t += s + "\n";
        return ParseInitFile(t, 20);
    };
    // Lines 5..9 are converted leniently: a bad value keeps the start value.
    InitFileResult r = with(7, "abc");
    EXPECT_FALSE(r.ReadError);
    EXPECT_EQ(r.Values.KpNow, 3.0L);
    r = with(5, "");
    EXPECT_FALSE(r.ReadError);
    EXPECT_EQ(r.Values.ForecastTime, NeverDownloaded());
    // Spaces around the number are tolerated, and the value is taken exactly as typed.
    r = with(8, " 4.33 ");
    EXPECT_EQ(r.Values.KpPlus3, 4.33L);
    // Checkboxes are ticked only by exactly 1.
    EXPECT_TRUE(with(16, "1").Values.ZhangPaxton);
    EXPECT_FALSE(with(16, "2").Values.ZhangPaxton);
    EXPECT_FALSE(with(16, "2").ReadError);
    // Strict lines.
    for (int line : {1, 2, 3, 4, 10, 20, 29}) EXPECT_TRUE(with(line, "1.5x").ReadError) << line;
    EXPECT_TRUE(with(3, "").ReadError);
    EXPECT_FALSE(with(3, "4.5").ReadError);
    EXPECT_EQ(with(3, "4.5").Values.Kp, 4.5L);
    EXPECT_TRUE(with(2, "1.0").ReadError);  // an integer line holding a real
    // Too short a file is an error; an unreadable one too.
    EXPECT_TRUE(ParseInitFile("4\n0\n3.00\n", 20).ReadError);
    // A path that cannot be read is reported through the result. MustRewrite tells the caller to
    // write a fresh file.
    const InitFileResult missing = ReadInitFile("/nonexistent/VLMRINID.txt", 20);
    EXPECT_TRUE(missing.ReadError);
    EXPECT_TRUE(missing.MustRewrite);
}

TEST(SettingsFiles, LongyearbyenAndTheViewAltitudeAreSaved) {
    const fs::path dir = FreshFolder("save");
    // The folder is empty, so this call installs the default files before anything is saved.
    SettingsFolderState st = ReadSettings(dir.string(), Defaults());
    ASSERT_EQ(st.Stations.size(), 20u);
    // Index 4 names the station that receives the view altitude -7.26; the others keep their own.
    const SaveResult r =
        SaveButtonClick(dir.string(), st.Stations, 4, -7.26L, st.Init.Values, st.Cameras);
    EXPECT_TRUE(r.Ok);
    EXPECT_EQ(r.Message, "Settings saved (#4)");
    const std::vector<std::string> lines = Lines(dir / "VLMRLOCA.txt");
    ASSERT_EQ(lines.size(), 100u);
    // Station i starts at element 5 * i with name, latitude, longitude, altitude and view
    // altitude. Station 4 therefore fills elements 20 to 24.
    EXPECT_EQ(lines[20], "Longyearbyen");
    EXPECT_EQ(lines[21], "78.150000 ");
    EXPECT_EQ(lines[22], "16.040000 ");
    EXPECT_EQ(lines[23], "520.0 ");
    EXPECT_EQ(lines[24], "-7.3 ");  // fixed(4, 1) of the globe distance
    // The list in memory keeps the full value, while the file holds it rounded to one decimal.
    // After a reload the station would have -7.3.
    EXPECT_EQ(st.Stations[4].ViewAltitude, -7.26L);
    EXPECT_EQ(lines[19], "-6.0 ");  // other stations keep theirs
    // The application's own files end lines with LF only.
    EXPECT_EQ(Slurp(dir / "VLMRLOCA.txt").find('\r'), std::string::npos);
}

TEST(SettingsFiles, TenThousandMetresInExponentFormAndBack) {
    TStation list = DefaultStations();
    list[5].Altitude = 10000.0L;
    list[6].Altitude = 9999.4L;
    list[7].Altitude = 12345.6L;
    const std::string text = FormatStations(list);
    const std::vector<std::string> lines = SplitLines(text);
    // Element 5 * 5 + 3 is the altitude line of station 5. From 10000 upwards the value no longer
    // fits four digits before the point and is written with an exponent.
    EXPECT_EQ(lines[5 * 5 + 3], "1.000E+004 ");
    EXPECT_EQ(lines[6 * 5 + 3], "9999.0 ");  // four significant digits
    EXPECT_EQ(lines[7 * 5 + 3], "1.235E+004 ");
    const TStation back = ParseStationFile(text);
    EXPECT_EQ(back[5].Altitude, 10000.0L);
    // Four significant digits turn 12345.6 into 1.235E+004, so the value read back is 12350:
    // saving rounds large altitudes.
    EXPECT_EQ(back[7].Altitude, 12350.0L);
    // A return of 0 means the station is accepted. The altitude goes in as "10000.0", so the upper
    // limit itself must be allowed.
    EXPECT_EQ(ValidateStation({"Alta", "69", "23", AppFormat::Fixed(back[5].Altitude, 1)}), 0);
}

TEST(SettingsFiles, RoundTripOfTheDefaults) {
    const fs::path dir = FreshFolder("roundtrip");
    SettingsFolderState first = ReadSettings(dir.string(), Defaults());
    EXPECT_TRUE(first.Errors.empty());
    // Every missing file was installed byte for byte.
    for (const char* name : {"VLMRINID.txt", "VLMRLOCA.txt", "VLMRFCST.txt", "VLMRCAM.txt"})
        EXPECT_EQ(Slurp(dir / name), Resource(name)) << name;
    // Passing the selected station's own view altitude makes the save a change of nothing, so that
    // any difference after reloading comes from writing or reading.
    const long double view = first.Stations[first.Init.Values.StationIndex].ViewAltitude;
    const SaveResult saved = SaveButtonClick(dir.string(), first.Stations,
                                             first.Init.Values.StationIndex, view,
                                             first.Init.Values, first.Cameras);
    ASSERT_TRUE(saved.Ok) << saved.Message;
    const SettingsFolderState second = ReadSettings(dir.string(), Defaults());
    EXPECT_TRUE(second.Errors.empty());
    // The loop below indexes both lists by the same i, so a shorter second list has to end the
    // test here.
    ASSERT_EQ(second.Stations.size(), first.Stations.size());
    for (size_t i = 0; i < first.Stations.size(); ++i) {
        const Station_rec& a = first.Stations[i];
        const Station_rec& b = second.Stations[i];
        EXPECT_EQ(a.Name, b.Name);
        EXPECT_EQ(a.latitude, b.latitude) << a.Name;
        EXPECT_EQ(a.Longitude, b.Longitude) << a.Name;
        EXPECT_EQ(a.Altitude, b.Altitude) << a.Name;
        EXPECT_EQ(a.ViewAltitude, b.ViewAltitude) << a.Name;
        EXPECT_EQ(a.Index, b.Index);
    }
    ASSERT_EQ(second.Cameras.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(first.Cameras[i].Name, second.Cameras[i].Name);
        EXPECT_EQ(first.Cameras[i].latitude, second.Cameras[i].latitude);
        EXPECT_EQ(first.Cameras[i].CameraURL, second.Cameras[i].CameraURL);
        EXPECT_EQ(first.Cameras[i].Operational, second.Cameras[i].Operational);
    }
    // Comparing the formatted text covers each setting that reaches the file, at the precision in
    // which it is written.
    EXPECT_EQ(FormatInitFile(first.Init.Values), FormatInitFile(second.Init.Values));
    EXPECT_EQ(second.Init.Values.ForecastTime, first.Init.Values.ForecastTime);
    EXPECT_EQ(second.Init.Values.StationIndex, 4);
    // Saved files are the defaults with LF line ends.
    for (const char* name : {"VLMRINID.txt", "VLMRLOCA.txt", "VLMRCAM.txt"})
        EXPECT_EQ(Slurp(dir / name), WithoutCR(Resource(name))) << name;
}

TEST(SettingsFiles, FailedWritesReportAnErrorAndKeepThePreviousFile) {
    // Tests may run as root, where permission bits do not stop a write;
    // these failures are real whoever runs them.
    const fs::path dir = FreshFolder("failures");
    const fs::path target = dir / "VLMRINID.txt";
    const std::string before = Resource("VLMRINID.txt");
    Spit(target, before);
    Settings s = DefaultSettings();
    // Kp 7 marks the new content. The old file must not show it after the failed writes, and the
    // good write at the end must.
    s.Kp = 7.0L;

    // 1. The disk fills up half-way: the file-size limit stands in for it.
    struct rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit fails with an error code that the writer can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be restored
    // without special rights.
    small.rlim_cur = 40;  // fewer bytes than the file needs
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const std::string err1 = WriteSettings(target.string(), s);
    // The limit applies to the whole process, so it is lifted before the checks, which may
    // themselves cause output to files.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_NE(err1.find("Cannot write VLMRINID.txt"), std::string::npos) << err1;
    // The target must still hold its old bytes, so a failed write may not truncate or partly
    // overwrite it.
    EXPECT_EQ(Slurp(target), before);
    size_t entries = 0;
    for (const auto& e : fs::directory_iterator(dir)) ++entries, (void)e;
    EXPECT_EQ(entries, 1u);  // no temporary file left behind

    // 2. The folder does not exist.
    EXPECT_FALSE(WriteSettings((dir / "missing" / "VLMRINID.txt").string(), s).empty());

    // 3. The folder was replaced by a file: the save reports it.
    const fs::path notAFolder = dir / "Velmora";
    Spit(notAFolder, "a file where the folder should be");
    TStation stations = DefaultStations();
    const SaveResult r = SaveButtonClick(notAFolder.string(), stations, 4, -6, s, DefaultCameras());
    EXPECT_FALSE(r.Ok);
    EXPECT_EQ(r.Message.rfind("Cannot write", 0), 0u) << r.Message;
    // The file standing in the folder's place must be left untouched, neither removed nor turned
    // into a folder.
    EXPECT_EQ(Slurp(notAFolder), "a file where the folder should be");

    // A good write still works afterwards and replaces the file completely.
    EXPECT_EQ(WriteSettings(target.string(), s), "");
    EXPECT_EQ(Lines(target)[2], "7.00");
}

TEST(SettingsFiles, UnreadableFolderFallsBackToBuiltInLists) {
    const fs::path dir = FreshFolder("blocked");
    const fs::path notAFolder = dir / "Velmora";
    Spit(notAFolder, "x");
    // A regular file stands where the folder should be, so the defaults can be neither read from
    // it nor installed in it. The result still has full lists, but the settings are those of a
    // read error (station 1), not the shipped ones (station 4).
    const SettingsFolderState st = ReadSettings(notAFolder.string(), Defaults());
    EXPECT_FALSE(st.Errors.empty());
    EXPECT_EQ(st.Stations.size(), 20u);
    EXPECT_EQ(st.Cameras.size(), 5u);
    EXPECT_TRUE(st.Init.ReadError);
    EXPECT_EQ(st.Init.Values.StationIndex, 1);
}

TEST(SettingsFiles, StationFileIsReadLeniently) {
    const std::string text =
        "Alpha\r\n69.5 \r\nnot a number\r\n100.0 \r\n-6.0 \r\n"
        "Beta\n70\n20\n"  // cut short
        "\r\n\r\n";
    // The parser takes five lines per station. A bad longitude becomes 0 and the rest of the
    // record is kept. For Beta the two blank lines fall on altitude and view altitude, which
    // become 0 and -10, and no third station arises.
    const TStation list = ParseStationFile(text);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Name, "Alpha");
    EXPECT_EQ(list[0].Longitude, 0.0L);
    EXPECT_EQ(list[0].Altitude, 100.0L);
    EXPECT_EQ(list[1].Name, "Beta");
    EXPECT_EQ(list[1].Longitude, 20.0L);
    EXPECT_EQ(list[1].Altitude, 0.0L);
    EXPECT_EQ(list[1].ViewAltitude, -10.0L);
    EXPECT_EQ(list[1].Index, 2);
}

TEST(SettingsFiles, WindowIsKeptOnScreen) {
    // The members come in the order top, left, width, height, so this screen is 1280 wide and 800
    // high.
    const WindowBounds screen{0, 0, 1280, 800};
    struct Case { WindowBounds in, out; };
    // Size is cut to the screen first, then the position is moved. In the third case top becomes
    // 800 - 542 = 258 and left 1280 - 320 = 960, which puts the window in the lower right corner.
    const Case cases[] = {
        {{7, 11, 320, 542}, {7, 11, 320, 542}},
        {{-50, -20, 320, 542}, {0, 0, 320, 542}},
        {{700, 1200, 320, 542}, {258, 960, 320, 542}},
        {{0, 0, 3000, 2000}, {0, 0, 1280, 800}},
    };
    for (const Case& c : cases) {
        const WindowBounds r = KeepOnScreen(c.in, screen);
        EXPECT_EQ(r.Top, c.out.Top);
        EXPECT_EQ(r.Left, c.out.Left);
        EXPECT_EQ(r.Width, c.out.Width);
        EXPECT_EQ(r.Height, c.out.Height);
    }
}

TEST(SettingsFiles, KpLinesAreHeldInsideZeroToNine) {
    const std::vector<std::string> base = SplitLines(Resource("VLMRINID.txt"));
    struct Case {
        const char* text;
        long double kp;
        bool readError;
    };
    // A hand-edited Kp never reaches the oval models outside 0..9; "NaN"
    // is no number at all and gives the read-error defaults.
    const Case cases[] = {{"50", 9.0L, false}, {"1e400", 9.0L, false}, {"-1", 0.0L, false},
                          {"8.67", 8.67L, false}, {"NaN", 3.0L, true}};
    for (const Case& c : cases) {
        for (int line : {3, 7, 8, 9}) {
            std::vector<std::string> l = base;
            l[line - 1] = c.text;
            std::string t;
            for (const std::string& s : l) t += s + "\n";
            const InitFileResult r = ParseInitFile(t, 20);
            const long double got = line == 3 ? r.Values.Kp : line == 7 ? r.Values.KpNow
                                  : line == 8 ? r.Values.KpPlus3 : r.Values.KpPlus6;
            EXPECT_EQ(r.ReadError, c.readError && line == 3) << c.text << " line " << line;
            // For "NaN" on a lenient line only the absence of a read error is checked, not the
            // value that remains.
            if (line == 3 || !c.readError) {
                EXPECT_EQ(got, c.kp) << c.text << " line " << line;
            }
        }
    }
}

TEST(SettingsFiles, StationFileThatCannotBeUsedIsKeptAside) {
    struct Case {
        const char* name;
        std::string content;  // empty: a folder stands where the file should be
    };
    // ParseStationFile by itself accepts a list of two stations; it is ReadSettings that turns
    // such a short list down and falls back to the built-in one.
    const Case cases[] = {
        {"two-stations", "Alpha\n69.5\n20\n10\n-6\nBeta\n70\n21\n10\n-6\n"},
        {"empty", "\n"},
        {"folder", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = FreshFolder(std::string("aside-") + c.name);
        const fs::path file = dir / "VLMRLOCA.txt";
        if (c.content.empty()) {
            // The file inside shows that a folder in the way is moved aside whole, with its
            // content.
            fs::create_directories(file);
            Spit(file / "inside.txt", "mine");
        } else {
            Spit(file, c.content);
        }
        SettingsFolderState st = ReadSettings(dir.string(), Defaults());
        ASSERT_EQ(st.Stations.size(), 20u);  // the built-in list
        ASSERT_FALSE(st.Errors.empty());
        const std::string& message = st.Errors.front();
        EXPECT_EQ(message.rfind("VLMRLOCA.txt cannot be used: kept as VLMRLOCA.txt.bad-", 0), 0u) << message;
        const fs::path kept = dir / message.substr(message.rfind(' ') + 1);
        if (c.content.empty()) EXPECT_EQ(Slurp(kept / "inside.txt"), "mine");
        else EXPECT_EQ(Slurp(kept), c.content);
        // Saving now writes the built-in list beside the kept file.
        ASSERT_TRUE(SaveButtonClick(dir.string(), st.Stations, 4, -6.0L, st.Init.Values, st.Cameras).Ok);
        // The old path is free again, so the save can create a regular file there, even where a
        // folder stood before.
        EXPECT_EQ(Lines(file).size(), 100u);
        EXPECT_TRUE(fs::exists(kept));
        // A second bad file on the same day gets a name of its own.
        Spit(file, "Gamma\n");
        const SettingsFolderState again = ReadSettings(dir.string(), Defaults());
        ASSERT_FALSE(again.Errors.empty());
        const fs::path second = dir / again.Errors.front().substr(again.Errors.front().rfind(' ') + 1);
        // Reusing the first name would overwrite the file already set aside.
        EXPECT_NE(second, kept);
        EXPECT_EQ(Slurp(second), "Gamma\n");
        EXPECT_TRUE(fs::exists(kept));
    }
}

TEST(SettingsFiles, OldFilesWithAMisspeltPlaceNameReadCorrected) {
    // Files written from earlier built-in lists name one place "Mounio".
    const TStation stations = ParseStationFile("Tromso\r\n69.6622\r\n18.9419\r\n100\r\n-6\r\n"
                                               "Mounio\r\n67.958333\r\n23.683333\r\n110\r\n-6\r\n");
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0].Name, "Tromso");
    EXPECT_EQ(stations[1].Name, "Muonio");
    EXPECT_NEAR(double(stations[1].latitude), 67.958333, 1e-9);
    const struct {
        const char* read;
        const char* shown;
    } names[] = {{"Mounio", "Muonio"}, {"Muonio", "Muonio"}, {"Mounio camp", "Mounio camp"}, {"", ""}};
    // Only the whole name is corrected: "Mounio camp" stays as it is, and so do a correct name and
    // an empty one.
    for (const auto& n : names) EXPECT_EQ(PlaceNameRead(n.read), n.shown) << n.read;
}
