// velmora-cli forecast --swpc, kp and alerts on the real samples.

#include <gtest/gtest.h>

#include <fstream>

#include "support/cli.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {
// Runs the forecast, kp and alerts commands on saved sample files and checks their exit code,
// output and error text. The tests build paths with Data, pass the words to RunCliCapture and
// split the captured text with Lines. Good input must give code 0 and exact text, while a wrong or
// missing file must give code 2 and a single error line. Where the answer depends on the moment,
// --at supplies it, so the clock plays no part.
std::string Data(const std::string& name) {
    return (test::SourceDir() / "tests/sources/data/swpc" / name).string();
}
// Counts only text that ends in a newline: "a\nb" gives just "a", so a message without its final
// newline yields no line at all.
std::vector<std::string> Lines(const std::string& s) {
    std::vector<std::string> out;
    size_t a = 0;
    for (size_t e = s.find('\n'); e != std::string::npos; a = e + 1, e = s.find('\n', a)) out.push_back(s.substr(a, e - a));
    return out;
}
const std::string kThreeDay = Data("3-day-forecast.2026_08_01.txt");
}  // namespace

TEST(CliSwpc, ForecastSlotsAndOneTime) {
    const test::CliResult slots = test::RunCliCapture({"forecast", "--swpc", kThreeDay, "--slots"});
    ASSERT_EQ(slots.code, 0) << slots.err;
    const auto lines = Lines(slots.out);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], "2026-08-01T00:00:00 3.00");
    // Three days of eight 3-hour slots give 24 lines; index 10 is 1 * 8 + 2, the third slot of the
    // second day, hence 06:00.
    EXPECT_EQ(lines[10], "2026-08-02T06:00:00 5.67");
    EXPECT_EQ(lines[23], "2026-08-03T21:00:00 0.67");

    const test::CliResult one = test::RunCliCapture({"forecast", "--swpc", kThreeDay, "--at", "2026-08-02T07:00:00"});
    ASSERT_EQ(one.code, 0) << one.err;
    // rfind with position 0 matches only at the start of the output, which leaves the power figure
    // open. 07:00 lies inside slot 10, 06:00 to 09:00.
    EXPECT_EQ(one.out.rfind("slot=10 kp=5.67 color=FFFF0000 storm=\"(G2) Moderate geomagnetic storm \" power=", 0), 0u)
        << one.out;
}

TEST(CliSwpc, BadFiles) {
    const auto dir = test::OutputDir("cli-swpc");
    const std::string html = (dir / "page.html").string();
    // The temporary stream closes at the end of this statement, so the page is on disk before a
    // command reads it.
    std::ofstream(html) << "<html><body>Service unavailable</body></html>\n";
    struct Case { std::vector<std::string> words; const char* message; };
    // Well-formed JSON of the wrong product must be refused just like HTML, and a missing file
    // must be told apart from a damaged one.
    const Case cases[] = {
        {{"forecast", "--swpc", html}, "Invalid 3-day"},
        {{"forecast", "--swpc", Data("alerts.2026_08_01.json")}, "Invalid 3-day"},
        {{"kp", html}, "invalid K-index forecast"},
        {{"kp", Data("alerts.2026_08_01.json")}, "invalid K-index forecast"},
        {{"alerts", html}, "invalid alerts"},
        {{"alerts", Data("noaa-planetary-k-index-forecast.2026_08_01.json")}, "invalid alerts"},
        {{"kp", (dir / "missing.json").string()}, "cannot read"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCliCapture(c.words);
        EXPECT_EQ(r.code, 2) << c.words[0];
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    }
}

TEST(CliSwpc, KpRowsOfBothShapes) {
    struct Case { const char* file; const char* first; const char* estimated; };
    const Case cases[] = {
        {"noaa-planetary-k-index-forecast.2025_04_10.json", "2025-04-03T00:00:00 3.67 observed", " estimated"},
        {"noaa-planetary-k-index-forecast.2026_08_01.json", "2026-07-25T00:00:00 1.00 observed", " estimated"},
    };
    for (const Case& c : cases) {
        const test::CliResult r = test::RunCliCapture({"kp", Data(c.file)});
        ASSERT_EQ(r.code, 0) << r.err;
        const auto lines = Lines(r.out);
        ASSERT_EQ(lines.size(), 81u);
        EXPECT_EQ(lines[0], c.first);
        EXPECT_NE(r.out.find(c.estimated), std::string::npos);
    }
}

TEST(CliSwpc, Alerts) {
    const test::CliResult r = test::RunCliCapture(
        {"alerts", Data("alerts.2025_04_17.json"), "--at", "2025-04-17T07:00:00"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out,
              "number=576\n"
              "notice=\"EXTENDED WARNING: Geomagnetic K-index of 5 expected\" until=2025-04-17T09:00:00\n");
    // This moment is past the 09:00 expiry above, so the notice becomes none while the number
    // stays. The summary comes from the file given with --forecast.
    const test::CliResult late = test::RunCliCapture(
        {"alerts", Data("alerts.2025_04_17.json"), "--at", "2025-05-30T00:00:00", "--forecast", kThreeDay});
    ASSERT_EQ(late.code, 0) << late.err;
    EXPECT_EQ(late.out,
              "number=576\nnotice=none\n"
              "summary=\"The greatest expected 3 hr Kp for Aug 01-Aug 03 2026 is 5.67 (NOAA Scale G2).\"\n");
}
