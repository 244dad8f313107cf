// The help page and the README say what the solar wind code does: where the
// data come from, the next-hour rule and its limits, and the substorm
// watch's conditions with the numbers the code uses.

#include <gtest/gtest.h>

#include <QTextDocument>
#include <string>

#include "common/appformat.h"
#include "common/fileio.h"
#include "spaceweather/solarwind.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

std::string Read(const char* path) {
    std::string text;
    EXPECT_TRUE(ReadSmallFile((test::SourceDir() / path).string(), text, 4 << 20)) << path;
    return text;
}

// The help page as a reader sees it (entities resolved, tags gone).
std::string HelpText() {
    QTextDocument doc;
    doc.setHtml(QString::fromStdString(Read("resources/help/web86com.html")));
    return doc.toPlainText().replace(QChar(0x2029), '\n').replace(QChar::Nbsp, ' ').toStdString();
}

// The README's solar wind section, up to the next heading.
std::string ReadmeSolarWind() {
    const std::string all = Read("README.md");
    const size_t at = all.find("## The solar wind now");
    if (at == std::string::npos) return {};
    return all.substr(at, all.find("\n## ", at + 1) - at);
}

// Line breaks and runs of spaces are one space to a reader.
std::string Flat(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool space = c == '\n' || c == ' ' || c == '\t';
        if (space && !out.empty() && out.back() == ' ') continue;
        out += space ? ' ' : c;
    }
    return out;
}

std::string Minus(double v) { return "\u2212" + AppFormat::Fixed(-v, 0); }

// The phrases both texts must hold, the numbers taken from the code.
std::vector<std::string> Phrases() {
    return {
        "Space Weather Prediction Center",
        "Kp now (estimate)",
        "not a forecast",
        "1.5 million km",
        "30",  // to 60 minutes of lead time
        "60 minutes",
        "three-hour",
        std::to_string(static_cast<int>(kKpEstimateAgeMinutes)) + " minutes",
        "below " + Minus(kSubstormSunElevation) + "\u00b0",
        "under " + AppFormat::Fixed(kOvercastCloudCover, 0) + " %",
        Minus(kSubstormBz) + " nT for " + std::to_string(kSubstormMinutes) + " minutes",
        AppFormat::Fixed(kSubstormSpeed, 0) + " km/s",
        "one an hour",
        "quiet hours",
        "already announced",
    };
}

}  // namespace

TEST(SolarWindHelp, HelpPageCreditsTheSourceAndStatesTheRules) {
    const std::string help = Flat(HelpText());
    ASSERT_NE(help.find("The solar wind now"), std::string::npos);
    const std::string section = help.substr(help.find("The solar wind now"));
    for (const std::string& p : Phrases()) EXPECT_NE(section.find(p), std::string::npos) << p;
    EXPECT_NE(help.find("real-time solar wind products of the NOAA Space Weather Prediction Center"), std::string::npos)
        << "the data sources list names the real-time solar wind products";
}

TEST(SolarWindHelp, ReadmeCreditsTheSourceAndStatesTheRules) {
    const std::string readme = ReadmeSolarWind();
    ASSERT_FALSE(readme.empty());
    const std::string flat = Flat(readme);
    for (const std::string& p : Phrases()) EXPECT_NE(flat.find(p), std::string::npos) << p;
    EXPECT_NE(flat.find("real-time solar wind products of NOAA's Space Weather"), std::string::npos);
}
