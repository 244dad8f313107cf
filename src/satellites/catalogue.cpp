/*
 * Builds the satellite list from three-line element-set text and answers simple queries on it.
 * ReadSatelliteFile loads the bytes and hands them to ReadSatellites, which splits them into
 * lines, parses each set with ParseElementSet and stops at the first bad one. The outcome travels
 * in a SatelliteLoad, so the reader does not touch the catalogue; ApplySatelliteLoad moves the
 * finished list in afterwards. A record's index equals its position in the list, which the combo
 * box and FindSatellite rely on.
 */
#include "satellites/catalogue.h"

#include <fstream>
#include <sstream>

#include "satellites/elset.h"

namespace velmora::sat {

namespace {

bool IsBlank(std::string_view s) {
    for (char ch : s)
        if (ch != ' ' && ch != '\t' && ch != '\r') return false;
    return true;
}

// Splits text into lines at LF, dropping one CR before it.
std::vector<std::string_view> Lines(std::string_view text) {
    // The views point into text, which must outlive them. A final LF adds no empty last line.
    std::vector<std::string_view> out;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.push_back(line);
        pos = end + 1;
    }
    return out;
}

bool StartsWithDigit(std::string_view line, char digit) {
    size_t i = 0;
    while (i < line.size() && line[i] == ' ') ++i;
    return i < line.size() && line[i] == digit;
}

}  // namespace

std::string LoadedMessage(int count, bool updated) {
    return std::to_string(count) + (updated ? " Satellites updated." : " Satellites loaded.");
}

Satellites_rec MakeSatellite(std::string name, ParsedElementSet&& p, int index) {
    Satellites_rec s;
    s.Name = std::move(name);
    s.NORADID = p.SatRec.SatNum;
    s.INTCODE = std::move(p.INTCODE);
    s.index = static_cast<std::int32_t>(index);
    s.IsTracked = true;
    s.SatRec = p.SatRec;
    s.Period = p.Period;
    return s;
}

SatelliteLoad ReadSatellites(std::string_view text, const LoadControl& control) {
    SatelliteLoad out;
    const std::vector<std::string_view> lines = Lines(text);
    int nonBlank = 0;
    for (std::string_view l : lines)
        if (!IsBlank(l)) ++nonBlank;
    // An estimate for the progress display only: 7 non-blank lines give a total of 2, and the
    // incomplete third set is reported by the loop below.
    const int total = nonBlank / 3;
    out.list.reserve(static_cast<size_t>(total));
    if (control.progress) control.progress(0, total);

    size_t i = 0;
    while (i < lines.size()) {
        // Relaxed order is enough because the flag guards no other data. It is polled before each
        // set, so satellites already built stay in the list.
        if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
            out.cancelled = true;
            out.error = "cancelled";
            return out;
        }
        if (IsBlank(lines[i])) {
            ++i;
            continue;
        }
        const size_t nameLine = i + 1;
        if (i + 2 >= lines.size()) {
            out.error = "line " + std::to_string(nameLine) + ": incomplete element set at the end of the file";
            return out;
        }
        const std::string_view name = lines[i], l1 = lines[i + 1], l2 = lines[i + 2];
        i += 3;
        // Blank lines are skipped only before a name, so one inside a set fails this test, as does
        // a missing name line that shifts the set by one.
        if (!StartsWithDigit(l1, '1') || !StartsWithDigit(l2, '2')) {
            out.error = "line " + std::to_string(nameLine) + ": expected a name line followed by lines 1 and 2";
            return out;
        }
        try {
            // The list size before the insertion becomes the index, so the first satellite gets 0.
            out.list.push_back(MakeSatellite(std::string(name), ParseElementSet(l1, l2, wgs84_SGP4),
                                             static_cast<int>(out.list.size())));
        } catch (const std::exception& e) {
            out.error = "line " + std::to_string(nameLine) + ": " + e.what();
            return out;
        }
        const int done = static_cast<int>(out.list.size());
        // With progressEvery 250, 600 sets report 250 and 500 here, between the opening 0 and the
        // closing 600. The test for a positive value also prevents a division by zero.
        if (control.progress && control.progressEvery > 0 && done % control.progressEvery == 0)
            control.progress(done, total);
    }
    if (control.progress) control.progress(static_cast<int>(out.list.size()), total);
    out.ok = true;
    return out;
}

SatelliteLoad ReadSatelliteFile(const std::string& path, const LoadControl& control) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        SatelliteLoad out;
        out.error = "cannot open " + path;
        return out;
    }
    // An empty file sets the fail state of ss only; its text is then empty and loads successfully
    // with no satellites.
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad()) {
        SatelliteLoad out;
        out.error = "cannot read " + path;
        return out;
    }
    return ReadSatellites(ss.str(), control);
}

std::string ApplySatelliteLoad(SatelliteCatalogue& c, SatelliteLoad&& load, bool updated) {
    // Cleared first, so the failure return below leaves a partial list marked as not loaded.
    c.SatellitesLoaded = false;
    c.SatelliteList = std::move(load.list);
    if (!load.ok) return kFailedResourceText;
    c.SatellitesLoaded = true;
    return LoadedMessage(CountSatellites(c.SatelliteList), updated);
}

void ClearSatellites(SatelliteCatalogue& c) {
    c.SatellitesLoaded = false;
    c.SatelliteList.clear();
}

int CountSatellites(const TSatellites& list) {
    int n = 0;
    for (const Satellites_rec& s : list)
        if (s.IsTracked) ++n;
    return n;
}

SatelliteComboState FillSatelliteCombo(const TSatellites& list, int selectedSatellite) {
    SatelliteComboState st;
    st.items.reserve(list.size());
    for (const Satellites_rec& s : list) st.items.push_back(s.Name);
    if (list.empty()) return st;
    st.enabled = true;
    const int last = static_cast<int>(list.size()) - 1;
    // Only an index past the end falls back to the first item: with 3 satellites, 5 becomes 0,
    // while -1 stays as no selection.
    st.itemIndex = selectedSatellite > last ? 0 : selectedSatellite;
    return st;
}

// The pointer goes into the vector's storage and is invalid once the list is replaced, cleared or
// grown.
Satellites_rec* FindSatellite(TSatellites& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(index)];
}

const Satellites_rec* FindSatellite(const TSatellites& list, int index) {
    if (index < 0 || index >= static_cast<int>(list.size())) return nullptr;
    return &list[static_cast<size_t>(index)];
}

}  // namespace velmora::sat
