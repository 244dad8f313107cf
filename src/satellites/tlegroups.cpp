/*
 * Ties each satellite group to a download path and a cache file, chooses between loading that file
 * and downloading it again, and fills the cache folder with built-in texts. The cache name is the
 * last segment of the download path, so one table entry settles both. The choice itself touches no
 * disk: the caller passes in whether the file exists and the dates to compare. Installed files
 * carry a fixed old date, which makes the age rule ask for a download.
 */
#include "satellites/tlegroups.h"

#include <sys/stat.h>
#include <utime.h>

#include <cmath>
#include <filesystem>
#include <fstream>

namespace velmora::sat {

// Order matters: the position is the group index, position + 1 is the number of the built-in text,
// and TleUrlFor singles out index 3.
const std::array<TleGroup, kTleGroupCount> TleGroups = {{
    {"Last month", "last-30-days.txt"},
    {"Space Stations", "stations.txt"},
    {"Brightest", "visual.txt"},
    {"CubeSats", "cubesat.txt"},
    {"Weather", "weather.txt"},
    {"NOAA", "noaa.txt"},
    {"GOES", "goes.txt"},
    {"Earth Resources", "resource.txt"},
    {"SAR", "sarsat.txt"},
    {"Disaster", "dmc.txt"},
    {"TDRSS", "tdrss.txt"},
    {"Argos", "argos.txt"},
    {"Planet", "planet.txt"},
    {"Spire", "spire.txt"},
    {"Intelsat", "intelsat.txt"},
    {"SES", "ses.txt"},
    {"Iridium", "iridium.txt"},
    {"Iridium Next", "iridium-NEXT.txt"},
    {"Orbcomm", "orbcomm.txt"},
    {"Globalstar", "globestar.txt"},
    {"Swarm", "swarm.txt"},
    {"Amateur radio", "amateur.txt"},
    {"Experimental", "x-comm.txt"},
    {"Other Comm", "other-comm.txt"},
    {"SatNOGS", "satnogs.txt"},
    {"Gorizont", "gorizon.txt"},
    {"Raduga", "raduga.txt"},
    {"Molniya", "molniya.txt"},
    {"GNSS", "gnss.txt"},
    {"GPS Ops", "gps-ops.txt"},
    {"Glonass", "glo-ops.txt"},
    {"Galileo", "galileo.txt"},
    {"Beidou", "beidou.txt"},
    {"WAAS EGNOS MSAS", "sbas.txt"},
    {"Navy Navigation", "nnss.txt"},
    {"LEO NAV", "musson.txt"},
    {"Space Earth Science", "science.txt"},
    {"Geodetic", "geodetic.txt"},
    {"Engineering", "engineering.txt"},
    {"Education", "education.txt"},
    {"Military", "military.txt"},
    {"Radar Calibration", "radar.txt"},
    {"Other", "other.txt"},
    {"Small Satellite Lab", "NTNU.txt"},
    {"Geosynchronous", "geo.txt"},
    {"Starlink", "starlink.txt"},
    {"OneWeb", "oneweb.txt"},
    {"Active", "Active.txt"},
}};

std::string TleUrlFor(int groupIndex) {
    // An index outside the table, such as -1, falls back to the first group.
    if (groupIndex < 0 || groupIndex >= kTleGroupCount) groupIndex = 0;
    // The doubled slash for index 3 does not reach the cache name, which is cut after the last
    // slash.
    const std::string prefix = groupIndex == 3 ? "//Quicklooks/Orbelin/TLE/" : "/Quicklooks/Orbelin/TLE/";
    return prefix + TleGroups[static_cast<size_t>(groupIndex)].file;
}

std::string UrlFileName(std::string_view url) {
    const size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(slash + 1));
}

std::string CacheFileFor(const std::string& folder, std::string_view url) {
    return folder + "/" + UrlFileName(url);
}

TleAction GetSatelliteDataAction(bool cacheFileExists, TDateTime fileModifiedUtc, TDateTime nowUtc,
                                 TDateTime lastTleDownloadUtc) {
    if (!cacheFileExists) return TleAction::Nothing;
    // Differences are in days. Both must lie in 0 to below 7 to load: a file 2 days old with the
    // last download 8 days ago is still downloaded.
    const double age = nowUtc - fileModifiedUtc;
    const double sinceDownload = nowUtc - lastTleDownloadUtc;
    // A date in the future (a clock set back since) counts as old.
    if (age >= 7.0 || sinceDownload >= 7.0 || age < 0 || sinceDownload < 0) return TleAction::Download;
    return TleAction::Load;
}

// Age plays no part here, but a missing file still gives Nothing.
TleAction GetSatelliteDataNowAction(bool cacheFileExists) {
    return cacheFileExists ? TleAction::Download : TleAction::Nothing;
}

// From 28 June 2023 on, a file with this date is at least 7 days old and so due for download.
TDateTime BuiltInGroupFileDate() { return EncodeDateTime(2023, 6, 21); }

bool FileModifiedUtc(const std::string& path, TDateTime& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = FromUnixSeconds(static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec * 1e-9);
    return true;
}

bool SetFileModifiedUtc(const std::string& path, TDateTime t) {
    struct utimbuf times {};
    // The structure holds whole seconds, so the time is rounded; a plain cast would cut 99.9999 to
    // 99.
    times.actime = times.modtime = static_cast<time_t>(std::llround(ToUnixSeconds(t)));
    return ::utime(path.c_str(), &times) == 0;
}

int InstallSatelliteResources(const std::string& folder, const std::function<std::string(int n)>& resource,
                              std::string* error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec && !fs::is_directory(folder)) {
        if (error) *error = "cannot create " + folder + ": " + ec.message();
        return 0;
    }
    int written = 0;
    for (int n = 1; n <= kTleGroupCount; ++n) {
        const std::string path = CacheFileFor(folder, TleUrlFor(n - 1));
        // An existing file is kept, so a downloaded one is not replaced by the built-in text.
        if (fs::exists(path, ec)) continue;
        const std::string text = resource(n);
        // Written under a temporary name and renamed, so an interrupted
        // start never leaves a half-written group file behind.
        const std::string tmp = path + ".part";
        {
            std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            // Closing flushes the buffer, so the test below also catches a write that fails only
            // then.
            out.close();
            if (!out) {
                // Only the first failure is reported, provided the caller passes an empty string;
                // the remaining groups are still tried.
                if (error && error->empty()) *error = "cannot write " + path;
                fs::remove(tmp, ec);
                continue;
            }
        }
        // Dated before the rename, so the file never appears under its final name with the current
        // time, which would make it look fresh.
        SetFileModifiedUtc(tmp, BuiltInGroupFileDate());
        fs::rename(tmp, path, ec);
        if (ec) {
            if (error && error->empty()) *error = "cannot write " + path + ": " + ec.message();
            fs::remove(tmp, ec);
            continue;
        }
        ++written;
    }
    return written;
}

}  // namespace velmora::sat
