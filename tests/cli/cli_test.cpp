/*
 * Passes word lists to the command line through one helper and checks the exit code, output text
 * and error text that come back. The ephemeris output is parsed back into numbers, so its
 * key=value layout is part of what is tested. The snapshot test goes on to open the JPEG files the
 * command leaves behind, and empties its folders beforehand so that pictures of an earlier run
 * cannot pass for new ones.
 */
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "cli/commands.h"
#include "support/cli.h"

using namespace velmora::cli;

namespace {
using Result = velmora::test::CliResult;
Result RunWords(const velmora::cli::Words& words) { return velmora::test::RunCliCapture(words); }
// "Name KEY=value ..." lines into a map of maps.
std::map<std::string, std::map<std::string, double>> ParseBodies(const std::string& text) {
    std::map<std::string, std::map<std::string, double>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::string name, kv;
        ls >> name;
        while (ls >> kv) {
            const auto eq = kv.find('=');
            // Only the first '=' splits a word, so RA=281.3 after Sun is stored as out[Sun][RA].
            // An entry for the name is made only here, which keeps lines without any such word out
            // of the map. A value that is not a number makes std::stod throw and fails the test.
            if (eq != std::string::npos) out[name][kv.substr(0, eq)] = std::stod(kv.substr(eq + 1));
        }
    }
    return out;
}
}  // namespace

TEST(Cli, EphemerisAtJ2000) {
    const Result r = RunWords({"ephemeris", "--utc", "2000-01-01T12:00:00", "--lat", "0", "--lon", "0"});
    ASSERT_EQ(r.code, 0) << r.err;
    // The four extractions below depend on order: the output has to start with the JD pair,
    // followed by the GST pair.
    std::istringstream in(r.out);
    std::string key;
    double jd = 0, gst = 0;
    in >> key >> jd;
    EXPECT_EQ(key, "JD");
    EXPECT_DOUBLE_EQ(jd, 2451545.0);
    in >> key >> gst;
    EXPECT_EQ(key, "GST");
    EXPECT_NEAR(gst, 280.46061837, 1e-6);
    const auto bodies = ParseBodies(r.out);
    // This has to be an ASSERT, since at() below would throw if there were no Sun entry.
    ASSERT_TRUE(bodies.count("Sun"));
    EXPECT_NEAR(bodies.at("Sun").at("RA"), 281.3, 0.1);
    EXPECT_NEAR(bodies.at("Sun").at("DEC"), -23.0, 0.1);
    EXPECT_NEAR(bodies.at("Sun").at("FOV"), 0.5329, 5e-5);
    EXPECT_EQ(bodies.at("Sun").at("DIST"), 1.0);
    for (const char* name : {"Moon", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus",
                             "Neptune", "Pluto"})
        EXPECT_TRUE(bodies.count(name)) << name;
}

TEST(Cli, BadInputGivesOneLineAndNonZeroExit) {
    // Covers an unreadable date, a day that February lacks, a latitude beyond 90, a latitude that
    // is no number, an absent --lon, an unknown option, an option without its value, an unknown
    // command and no words at all.
    const Words bad[] = {
        {"ephemeris", "--utc", "yesterday", "--lat", "0", "--lon", "0"},
        {"ephemeris", "--utc", "2000-02-30T12:00:00", "--lat", "0", "--lon", "0"},
        {"ephemeris", "--utc", "2000-01-01T12:00:00", "--lat", "91", "--lon", "0"},
        {"ephemeris", "--utc", "2000-01-01T12:00:00", "--lat", "abc", "--lon", "0"},
        {"ephemeris", "--utc", "2000-01-01T12:00:00", "--lat", "0"},
        {"ephemeris", "--utc", "2000-01-01T12:00:00", "--lat", "0", "--lon", "0", "--bogus", "1"},
        {"ephemeris", "--utc"},
        {"nosuchcommand"},
        {},
    };
    for (const Words& w : bad) {
        const Result r = RunWords(w);
        EXPECT_NE(r.code, 0);
        EXPECT_TRUE(r.out.empty());
        // Stops here on an empty message, because size() - 1 below would wrap around.
        ASSERT_FALSE(r.err.empty());
        // A call without any words must fail with some text too, but that text may run over
        // several lines.
        if (!w.empty()) {
            // One line of message.
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
        }
    }
}

TEST(Cli, HelpListsTheCommands) {
    Result r = RunWords({"--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("ephemeris"), std::string::npos);
    r = RunWords({"ephemeris", "--help"});
    EXPECT_EQ(r.code, 0);
    EXPECT_NE(r.out.find("--utc"), std::string::npos);
}

#include <QImage>
#include <QString>
#include <filesystem>
#include <vector>

#include "support/testdirs.h"

TEST(Cli, SnapshotWritesThePicturesOfAStation) {
    const auto dir = velmora::test::OutputDir("cli-snapshot");
    std::filesystem::remove_all(dir);
    const std::string forecast = (velmora::test::SourceDir() / "tests/spaceweather/data/Kp3DsDecimal.txt").string();
    const Result r = RunWords({"snapshot", "--out", dir.string(), "--station", "Tromso", "--utc",
                               "2026-12-14T20:00:00", "--kp", "5", "--forecast", forecast});
    ASSERT_EQ(r.code, 0) << r.err;
    // The globe is drawn where the platform gives OpenGL (a display), and
    // otherwise skipped with a message; the other three pictures always come.
    const bool globeSkipped = r.out.find("globe pictures skipped: ") != std::string::npos;
    // The reported count has to agree with the skip message, and the next check ties the globe
    // file to it as well: no Tromso.jpg when skipped, one when drawn.
    EXPECT_NE(r.out.find(globeSkipped ? "3 pictures written" : "4 pictures written"), std::string::npos) << r.out;
    EXPECT_EQ(std::filesystem::exists(dir / "Tromso.jpg"), !globeSkipped);
    struct Expect { const char* file; int w, h; };
    std::vector<Expect> expected = {Expect{"Tromsoasc.jpg", 640, 640}, Expect{"Tromsosun.jpg", 450, 675},
                                    Expect{"NOAAfcst.jpg", 450, 675}};
    if (!globeSkipped) expected.push_back(Expect{"Tromso.jpg", 320, 514});
    for (const Expect& e : expected) {
        const QImage img(QString::fromStdString((dir / e.file).string()), "JPG");
        // QImage is null both when the file is absent and when it does not decode as JPEG, so this
        // covers existence too.
        ASSERT_FALSE(img.isNull()) << e.file;
        EXPECT_EQ(img.width(), e.w) << e.file;
        EXPECT_EQ(img.height(), e.h) << e.file;
    }
    // Kp 5 over Troms\u00f8 on a December night: the oval fills the sky with green.
    const QImage sky(QString::fromStdString((dir / "Tromsoasc.jpg").string()), "JPG");
    // The point lies below the centre of the 640 x 640 picture. The margin of 20 asks for a clear
    // green and leaves room for JPEG losses.
    const QColor c = sky.pixelColor(320, 420);
    EXPECT_GT(c.green(), c.red() + 20);

    // The Norwegian spelling and any case find the same station.
    for (const char* spelling : {"Troms\u00f8", "TROMS\u00d8", "tromso"}) {
        const auto other = velmora::test::OutputDir("cli-snapshot-names");
        // Each spelling starts with an empty folder; otherwise the picture from the previous
        // spelling would satisfy the check. The file name stays Tromsoasc.jpg however the station
        // was typed.
        std::filesystem::remove_all(other);
        const Result r2 = RunWords({"snapshot", "--out", other.string(), "--station", spelling, "--utc",
                                    "2026-12-14T20:00:00"});
        EXPECT_EQ(r2.code, 0) << spelling << r2.err;
        EXPECT_TRUE(std::filesystem::exists(other / "Tromsoasc.jpg")) << spelling;
    }

    // An unknown station has its own exact exit code, 2, and the message must repeat the name
    // given.
    const Result bad = RunWords({"snapshot", "--out", dir.string(), "--station", "Atlantis"});
    EXPECT_EQ(bad.code, 2);
    EXPECT_NE(bad.err.find("Atlantis"), std::string::npos);
}
