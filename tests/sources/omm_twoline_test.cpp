// An OMM record initialises the same SGP4 record as the two-line text of
// the same set: every shipped group, rewritten as OMM CSV and as JSON, is
// compared with its two-line reading, and the command line gives the same
// lines for --omm as for --tle.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "satellites/catalogue.h"
#include "satellites/tlegroups.h"
#include "sources/omm.h"
#include "support/cli.h"
#include "support/testdirs.h"

using namespace velmora;
using namespace velmora::sources;

namespace {

// Binary mode keeps CR bytes, so the readers see the line ends as shipped. A file that cannot be
// opened gives an empty string with no error raised here.
std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// JSON needs one digit before the point and no leading zeros:
// ".5" -> "0.5", "-.5" -> "-0.5", "021.8" -> "21.8".
std::string JsonNumber(std::string s) {
    // Index of the first character after an optional minus sign, so that stripping and padding
    // never touch the sign. For "-.5" it is 1, and the zero goes in at 1 to give "-0.5".
    const size_t at = !s.empty() && s[0] == '-' ? 1 : 0;
    while (s.size() > at + 1 && s[at] == '0' && std::isdigit(static_cast<unsigned char>(s[at + 1]))) s.erase(at, 1);
    // Stripping comes first: "00.5" loses one zero and stops, because the next character is a
    // point and not a digit. Only a string that still starts with the point gets a zero.
    if (s.size() > at && s[at] == '.') s.insert(at, "0");
    return s;
}

// The CSV table rewritten as a JSON array, numbers unquoted.
std::string JsonFromCsv(const std::string& csv) {
    // One stream serves the whole function: the header is taken here, and the row loop below
    // carries on from the second line.
    std::istringstream in(csv);
    std::string line;
    std::getline(in, line);
    std::vector<std::string> keys;
    {
        std::istringstream h(line);
        std::string k;
        while (std::getline(h, k, ',')) keys.push_back(k);
    }
    // The CSV reader is used here just for the names; a failure is reported but does not stop the
    // conversion.
    const OmmRead read = ReadOmmCsv(csv);
    EXPECT_TRUE(read.ok) << read.error;
    std::string out = "[";
    // Re-split each row with the reader's own quoting rules: take the
    // record's text fields from the parsed records, numbers from the row.
    size_t row = 0;
    // `row` counts non-empty lines, which keeps it in step with the parsed records. Counting blank
    // lines would pair a row with the wrong record's name.
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        // The name is the one field split by quoting rules. In a row starting "A, B",2026-001A the
        // search for a quote and comma skips the comma inside the name and lands on 2026-001A.
        const OmmRecord& r = read.records[row];
        // Numbers are the fields after the name, which may be quoted.
        const size_t afterName = line[0] == '"' ? line.find("\",") + 2 : line.find(',') + 1;
        // The name goes in first so that f[i] lines up with keys[i]; the later fields are split at
        // plain commas.
        std::vector<std::string> f = {r.OBJECT_NAME};
        std::istringstream rest(line.substr(afterName));
        std::string v;
        while (std::getline(rest, v, ',')) f.push_back(v);
        if (row) out += ",";
        out += "{";
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i) out += ",";
            const bool text = keys[i] == "OBJECT_NAME" || keys[i] == "OBJECT_ID" || keys[i] == "EPOCH" ||
                              keys[i] == "CLASSIFICATION_TYPE";
            // std::getline yields no last field when a row ends in a comma, so f can be shorter
            // than keys. The missing field then counts as empty.
            std::string value = i < f.size() ? f[i] : "";
            if (text) {
                std::string esc;
                for (char c : value) {
                    // JSON strings need quotes and backslashes escaped; other characters pass
                    // through as they are.
                    if (c == '"' || c == '\\') esc += '\\';
                    esc += c;
                }
                out += "\"" + keys[i] + "\":\"" + esc + "\"";
            } else {
                // An empty number has no JSON form, so it is written as null.
                out += "\"" + keys[i] + "\":" + (value.empty() ? "null" : JsonNumber(value));
            }
        }
        out += "}";
        ++row;
    }
    return out + "]";
}

double Distance(const sat::Vector& a, const sat::Vector& b) {
    return static_cast<double>(std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z)));
}

// Takes spaces and carriage returns off the end only; leading blanks stay and would show up as a
// difference.
std::string Trimmed(std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.pop_back();
    return s;
}

}  // namespace

// Each group is read three ways: as two-line text, as CSV and as JSON made from that CSV. The
// records are compared field by field, then by the states they propagate to.
TEST(OmmEqualsTwoLine, EveryShippedSet) {
    int groups = 0;
    size_t sets = 0;
    double worstKm = 0, worstKmPerS = 0;
    for (const sat::TleGroup& g : sat::TleGroups) {
        SCOPED_TRACE(g.file);
        const std::string tle = ReadText(test::SourceDir() / "resources/satgroups" / g.file);
        const sat::SatelliteLoad a = sat::ReadSatellites(tle);
        ASSERT_TRUE(a.ok) << a.error;
        const std::string csv = OmmCsvFromThreeLine(tle);
        // Both texts go through the same ReadOmmSatellites call with no hint of the format, so
        // telling CSV from JSON is tested too.
        for (const std::string& text : {csv, JsonFromCsv(csv)}) {
            const sat::SatelliteLoad b = ReadOmmSatellites(text);
            ASSERT_TRUE(b.ok) << b.error;
            // Fatal, because the loop below indexes both lists with the same i.
            ASSERT_EQ(a.list.size(), b.list.size());
            for (size_t i = 0; i < a.list.size(); ++i) {
                const sat::Satellites_rec &x = a.list[i], &y = b.list[i];
                SCOPED_TRACE(x.Name);
                // Also fatal: a different number means the lists are out of step, and the
                // remaining comparisons would be noise.
                ASSERT_EQ(x.NORADID, y.NORADID);
                EXPECT_EQ(x.INTCODE, y.INTCODE);
                // Only the two-line name is trimmed, so the OMM reading has to come without
                // trailing blanks.
                EXPECT_EQ(Trimmed(x.Name), y.Name);
                EXPECT_EQ(x.SatRec.EpochYr, y.SatRec.EpochYr);
                EXPECT_EQ(x.SatRec.Method, y.SatRec.Method);
                EXPECT_EQ(x.SatRec.IRez, y.SatRec.IRez);
                EXPECT_EQ(x.SatRec.Isimp, y.SatRec.Isimp);
                // The epoch is written to the microsecond in the OMM form.
                EXPECT_NEAR(static_cast<double>(x.SatRec.JDSatEpoch - y.SatRec.JDSatEpoch), 0.0, 1e-11);
                // The epoch above is subtracted before the cast to double: doubles near a Julian
                // date of 2.4 million are about 5e-10 day apart, far coarser than its tolerance.
                // These elements are small enough to cast first.
                EXPECT_NEAR(static_cast<double>(x.SatRec.No), static_cast<double>(y.SatRec.No), 1e-15);
                EXPECT_NEAR(static_cast<double>(x.SatRec.Ecco), static_cast<double>(y.SatRec.Ecco), 1e-15);
                EXPECT_NEAR(static_cast<double>(x.SatRec.BStar), static_cast<double>(y.SatRec.BStar), 1e-15);
                // States a day either side of the epoch agree far inside the
                // text's own precision (1e-4 degree is about 11 m).
                for (const sat::Real t : {-1440.0L, 0.0L, 1440.0L}) {
                    // Fresh copies for each time, since Propagate reports through the record's
                    // Error field and each run should start from the record as read.
                    sat::ElSetRec rx = x.SatRec, ry = y.SatRec;
                    sat::Vector r1, v1, r2, v2;
                    sat::Propagate(sat::wgs84_SGP4, rx, t, r1, v1);
                    sat::Propagate(sat::wgs84_SGP4, ry, t, r2, v2);
                    ASSERT_EQ(rx.Error, ry.Error);
                    // Both sides failed with the same code, so there are no states to compare.
                    if (rx.Error != 0) continue;
                    worstKm = std::max(worstKm, Distance(r1, r2));
                    worstKmPerS = std::max(worstKmPerS, Distance(v1, v2));
                }
            }
            // Runs once per text form, so each set is counted twice.
            sets += a.list.size();
        }
        ++groups;
    }
    // Pins the length of TleGroups; adding or removing a group means changing this number.
    EXPECT_EQ(groups, 48);
    EXPECT_GT(sets, 3000u);
    // The worst case over all groups and times is judged once, here. One metre is about a tenth of
    // the 11 m that the text can resolve.
    EXPECT_LT(worstKm, 0.001) << "worst position difference, km";
    EXPECT_LT(worstKmPerS, 1e-6) << "worst velocity difference, km/s";
    RecordProperty("worst_position_difference_km", std::to_string(worstKm));
}

TEST(OmmEqualsTwoLine, CommandLinePrintsTheSameLines) {
    const auto dir = test::OutputDir("omm_cli");
    const std::string tlePath = (test::SourceDir() / "resources/satgroups/stations.txt").string();
    const std::string csv = OmmCsvFromThreeLine(ReadText(tlePath));
    const std::string csvPath = (dir / "stations.csv").string(), jsonPath = (dir / "stations.json").string();
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the command line reads it.
    std::ofstream(csvPath, std::ios::binary) << csv;
    std::ofstream(jsonPath, std::ios::binary) << JsonFromCsv(csv);

    const cli::Words at = {"--utc", "2016-02-20T12:00:00"};
    const cli::Words place = {"--lat", "69.65", "--lon", "18.96", "--alt", "100"};
    for (const char* cmd : {"propagate", "track"}) {
        SCOPED_TRACE(cmd);
        // The option and its path must stay at positions 1 and 2, because the OMM runs below
        // overwrite those two words and keep the rest.
        cli::Words tleWords = {cmd, "--tle", tlePath};
        tleWords.insert(tleWords.end(), at.begin(), at.end());
        if (std::string(cmd) == "track") tleWords.insert(tleWords.end(), place.begin(), place.end());
        const test::CliResult want = test::RunCliCapture(tleWords);
        ASSERT_EQ(want.code, 0) << want.err;
        ASSERT_FALSE(want.out.empty());
        for (const std::string& file : {csvPath, jsonPath}) {
            cli::Words w = tleWords;
            w[1] = "--omm";
            w[2] = file;
            const test::CliResult got = test::RunCliCapture(w);
            ASSERT_EQ(got.code, 0) << got.err;
            // Compared as whole text, so even a last-digit change in a printed number fails.
            EXPECT_EQ(got.out, want.out) << file;
        }
    }
}

TEST(OmmEqualsTwoLine, CommandLineBadInputNamesTheRow) {
    const auto dir = test::OutputDir("omm_cli");
    const std::string path = (dir / "bad.csv").string();
    // Row A is good and row B differs by a word in place of its mean anomaly, so the message has
    // to single out the second row.
    std::ofstream(path, std::ios::binary)
        << OmmCsvHeader() << "\n"
        << "A,2026-001A,2026-08-06T01:17:37,15.5,.001,51,1,2,3,0,U,100001,1,1,0,0,0\n"
        << "B,2026-001B,2026-08-06T01:17:37,15.5,.001,51,1,2,three,0,U,100002,1,1,0,0,0\n";
    const cli::Words runs[] = {
        {"propagate", "--omm", path, "--utc", "2026-08-07T00:00:00"},
        {"track", "--omm", path, "--utc", "2026-08-07T00:00:00", "--lat", "60", "--lon", "10"},
    };
    for (const cli::Words& w : runs) {
        const test::CliResult r = test::RunCliCapture(w);
        EXPECT_EQ(r.code, 2) << w[0];
        EXPECT_NE(r.err.find("row 2 (line 3): MEAN_ANOMALY 'three' is not a number"), std::string::npos) << r.err;
        // The first line break is also the last character, which means exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    }
    // Must run before page.html is written below, as the same path is used first as a missing file
    // and then as a web page.
    const test::CliResult html = test::RunCliCapture({"propagate", "--omm", (dir / "page.html").string(), "--utc",
                                                      "2026-08-07T00:00:00"});
    EXPECT_EQ(html.code, 2);  // missing file
    std::ofstream((dir / "page.html").string()) << "<html><body>Not here</body></html>\n";
    const test::CliResult page = test::RunCliCapture({"propagate", "--omm", (dir / "page.html").string(), "--utc",
                                                      "2026-08-07T00:00:00"});
    EXPECT_EQ(page.code, 2);
    EXPECT_NE(page.err.find("a web page, not element sets"), std::string::npos) << page.err;
}
