/*
 * Holds the table of built-in rockets, reads and writes their trajectory lines, and computes where
 * a sample stands in a station's sky. LoadRocket is the entry point: it resets the shared
 * RocketState, installs a missing file from the resource callback, and feeds each line to
 * ParseRocketLine, which also fills the globe position. The sky functions work from the latitude,
 * longitude and altitude kept in those samples and do not use the scene position. RocketLoaded is
 * set last, so the drawing code can rely on it.
 */
#include "satellites/rockets.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "common/appformat.h"
#include "common/fileio.h"

namespace velmora::sat {

// The position in this table is the item index used by RocketItems, RocketFileName and LoadRocket,
// so reordering changes which file an index selects. The second name cannot be derived from the
// first: "SS-520-2" uses SS520 and "VISIONS-1" uses VISIONS2A.
const std::array<RocketTableEntry, kRocketCount> kRocketTable = {{
    {"CAPER-2", "CAPER2"},
    {"C-REX-1", "CREX1"},
    {"C-REX-2", "CREX2"},
    {"C-REX-2A", "CREX2A"},
    {"CHI", "CHI"},
    {"ICI-2", "ICI2"},
    {"ICI-3", "ICI3"},
    {"ICI-5", "ICI5"},
    {"RENU-2", "RENU2"},
    {"SCIFER-2", "SCIFER2"},
    {"SERSIO", "SERSIO"},
    {"SS-520-2", "SS520"},
    {"SS-520-3", "SS5203"},
    {"TRICE-1", "TRICE1"},
    {"TRICE-2", "TRICE2"},
    {"VISIONS-1", "VISIONS2A"},
    {"VISIONS-2", "VISIONS2B"},
}};

namespace {

constexpr long double kPiL = 3.14159265358979323846264338327950288L;
constexpr long double kDegL = kPiL / 180.0L;
// A trajectory file is a few kilobytes; anything far larger is not one.
constexpr size_t kMaxTrajectoryBytes = 4 * 1024 * 1024;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

}  // namespace

std::vector<std::string> RocketItems() {
    std::vector<std::string> items;
    items.reserve(kRocketTable.size());
    for (const auto& e : kRocketTable) items.emplace_back(e.Item);
    return items;
}

std::string RocketFileName(int itemIndex) {
    if (itemIndex < 0 || itemIndex >= kRocketCount) return {};
    return std::string(kRocketTable[static_cast<size_t>(itemIndex)].RocketName) + ".txt";
}

// The columns are seconds, longitude, latitude, altitude, with longitude before latitude. `out` is
// assigned only at the end, so a rejected line leaves the caller's record as it was.
bool ParseRocketLine(std::string_view line, int index, Rocket_rec& out) {
    long double v[4];
    size_t pos = 0;
    for (int k = 0; k < 4; ++k) {
        while (pos < line.size() && IsBlank(line[pos])) ++pos;
        const size_t start = pos;
        while (pos < line.size() && !IsBlank(line[pos])) ++pos;
        if (start == pos) return false;
        if (!AppFormat::TryParseFloat(line.substr(start, pos - start), v[k])) return false;
        // NaN makes every comparison false, so without this test it would pass the range checks
        // below.
        if (!std::isfinite(v[k])) return false;
    }
    const long double secs = v[0], lon = v[1], lat = v[2], alt = v[3];
    if (std::fabs(lat) > 90.0L || std::fabs(lon) > 360.0L) return false;
    if (alt < -1.0L || alt > 100000.0L || std::fabs(secs) > 1.0e7L) return false;
    Rocket_rec r;
    r.Index = index;
    r.LapsedSec = static_cast<float>(secs);
    r.Longitude = static_cast<float>(lon);
    r.Latitude = static_cast<float>(lat);
    r.Altitude = static_cast<float>(alt);
    // Uses the values already rounded to float, so the scene position agrees with the stored
    // fields. An altitude of 0 gives radius 0.5, and 637.1 km gives 7008.1 / 12742 = 0.55.
    const ScenePoint p = GeoToScene(r.Latitude, r.Longitude,
                                             (r.Altitude + kRocketEarthRadiusKm) / (2.0L * kRocketEarthRadiusKm));
    r.X = p.X;
    r.Y = p.Y;
    r.Z = p.Z;
    out = r;
    return true;
}

std::string FormatRocketLine(double lapsedSec, double longitude, double latitude, double altitude) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%13.6f%13.4f%13.4f%13.7f", lapsedSec, longitude, latitude, altitude);
    return buf;
}

void KillRockets(RocketState& state) {
    state.RocketTrack.clear();
    state.RocketTrack.shrink_to_fit();
}

// The list and the flag are cleared before anything can fail, so each early return leaves
// RocketLoaded false. RocketName changes only for a valid index.
RocketLoadResult LoadRocket(RocketState& state, int itemIndex, const std::string& folder,
                            const RocketResourceFn& resource) {
    RocketLoadResult result;
    KillRockets(state);
    state.RocketLoaded = false;
    if (itemIndex < 0 || itemIndex >= kRocketCount) {
        result.Status = RocketLoadStatus::BadIndex;
        return result;
    }
    state.RocketName = kRocketTable[static_cast<size_t>(itemIndex)].RocketName;

    namespace fs = std::filesystem;
    std::error_code ec;
    // The error_code overload does not throw. Its result is not examined: a folder that could not
    // be made shows up below as a missing file.
    fs::create_directories(folder, ec);
    const std::string path = folder + "/" + state.RocketName + ".txt";
    if (!fs::exists(path, ec)) {
        std::string text;
        if (resource && resource(state.RocketName, text) &&
            WriteFileAtomically(path, text)) {
            result.Installed = true;
        }
    }
    // Checking the disk again covers a missing callback, an unknown resource and a failed write in
    // one test.
    if (!fs::exists(path, ec)) {
        result.Status = RocketLoadStatus::NoFile;
        return result;
    }

    std::string text;
    // Text above 4 MiB is reported in the same way as a failed read.
    if (!ReadSmallFile(path, text, kMaxTrajectoryBytes + 1) || text.size() > kMaxTrajectoryBytes) {
        result.Status = RocketLoadStatus::Unreadable;
        return result;
    }
    // Trailing line ends (and blanks after the last sample) end the file;
    // a blank line between samples is a malformed line.
    size_t end = text.size();
    while (end > 0 && (IsBlank(text[end - 1]) || text[end - 1] == '\n')) --end;
    std::string_view body(text.data(), end);

    int index = 0;
    size_t pos = 0;
    while (pos < body.size()) {
        // The trimmed body has no final line end, so the last line runs to body.size() and pos
        // then steps past the end, which stops the loop. The '\r' of a CRLF file stays in the line
        // and counts as a blank.
        size_t nl = body.find('\n', pos);
        if (nl == std::string_view::npos) nl = body.size();
        std::string_view line = body.substr(pos, nl - pos);
        Rocket_rec r;
        if (!ParseRocketLine(line, index, r)) {
            result.Status = RocketLoadStatus::Malformed;
            result.Line = index;
            return result;
        }
        state.RocketTrack.push_back(r);
        ++index;
        pos = nl + 1;
    }
    if (state.RocketTrack.empty()) {
        result.Status = RocketLoadStatus::Empty;
        return result;
    }
    state.RocketLoaded = true;
    result.Status = RocketLoadStatus::Loaded;
    return result;
}

namespace {

struct Ecef {
    long double x, y, z;
};

// Earth-centred coordinates on the flattened sphere used for the sky track.
Ecef Flattened(long double latDeg, long double lonDeg, long double altKm) {
    constexpr long double a = kRocketEarthRadiusKm;
    constexpr long double f = 0.00335281066474748L;
    constexpr long double e2 = f * (2.0L - f);
    const long double phi = latDeg * kDegL, lam = lonDeg * kDegL;
    const long double s = std::sin(phi), c = std::cos(phi);
    // n is the radius of curvature across the meridian: 6371 km at the equator and about 6392.4 km
    // at the pole. The factor 1 - e2 in z then puts the pole at about 6349.6 km from the centre.
    const long double n = a / std::sqrt(1.0L - e2 * s * s);
    return {(n + altKm) * c * std::cos(lam), (n + altKm) * c * std::sin(lam), (n * (1.0L - e2) + altKm) * s};
}

}  // namespace

RocketAzEl RocketSampleAzEl(long double stationLatitude, long double stationLongitude,
                            long double stationAltitudeKm, const Rocket_rec& sample) {
    const Ecef st = Flattened(stationLatitude, stationLongitude, stationAltitudeKm);
    const Ecef rk = Flattened(sample.Latitude, sample.Longitude, sample.Altitude);
    const long double dx = rk.x - st.x, dy = rk.y - st.y, dz = rk.z - st.z;
    const long double phi = stationLatitude * kDegL, lam = stationLongitude * kDegL;
    const long double sp = std::sin(phi), cp = std::cos(phi), sl = std::sin(lam), cl = std::cos(lam);
    // Projects the difference onto the station's axes. For a station at latitude 0, longitude 0
    // this gives east = dy, north = dz and up = dx.
    const long double east = -sl * dx + cl * dy;
    const long double north = -sp * cl * dx - sp * sl * dy + cp * dz;
    const long double up = cp * cl * dx + cp * sl * dy + sp * dz;
    const long double range = std::sqrt(dx * dx + dy * dy + dz * dz);
    RocketAzEl out;
    // Coinciding points have no direction. They are reported as straight overhead with azimuth 0,
    // which also avoids dividing by zero.
    if (range <= 0) {
        out.Elevation = 90;
        return out;
    }
    // Rounding can push the ratio slightly beyond 1, where asin would return NaN, hence the clamp.
    long double el = std::asin(std::fmax(-1.0L, std::fmin(1.0L, up / range))) / kDegL;
    if (el < 0) el = 0;
    long double az = std::atan2(east, north) / kDegL;
    // atan2 gives -180 to 180, so -90 becomes 270. A tiny negative angle can round to exactly 360
    // after the addition; the next line turns that into 0.
    if (az < 0) az += 360.0L;
    if (az >= 360.0L) az -= 360.0L;
    out.Azimuth = static_cast<double>(az);
    out.Elevation = static_cast<double>(el);
    return out;
}

std::vector<RocketAzEl> RocketSkyTrack(const RocketState& state, long double stationLatitude,
                                       long double stationLongitude, long double stationAltitudeKm) {
    std::vector<RocketAzEl> out;
    out.reserve(state.RocketTrack.size());
    for (const auto& s : state.RocketTrack)
        out.push_back(RocketSampleAzEl(stationLatitude, stationLongitude, stationAltitudeKm, s));
    return out;
}

}  // namespace velmora::sat
