#pragma once
// The 48 element-set groups: their labels in the group list, their file
// names on the data server and in the cache folder, the rule that decides
// between the cache and a download, and the installation of the built-in
// group files into the cache folder.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/datetime.h"

namespace velmora::sat {

struct TleGroup {
    const char* label;  // item text of the group list
    const char* file;   // file name on the server and in the cache folder
};

inline constexpr int kTleGroupCount = 48;
extern const std::array<TleGroup, kTleGroupCount> TleGroups;

// Server path of a group's file: "/Quicklooks/Orbelin/TLE/" + file; the
// group "CubeSats" (3) is published under "//Quicklooks/Orbelin/TLE/".
// Indices outside 0..47 give the address of group 0.
std::string TleUrlFor(int groupIndex);

// The part of a string after its last "/" (the whole string without one).
std::string UrlFileName(std::string_view url);

// Cache file of an address: folder + "/" + UrlFileName(url).
std::string CacheFileFor(const std::string& folder, std::string_view url);

// What GetSatelliteData does with the current group.
enum class TleAction {
    Nothing,   // the cache file is missing
    Download,  // the file or the last download is 7 days old or more, or dated in the future
    Load,      // load the cache file as it is
};
TleAction GetSatelliteDataAction(bool cacheFileExists, TDateTime fileModifiedUtc, TDateTime nowUtc,
                                 TDateTime lastTleDownloadUtc);
// The refresh button: downloads whenever the cache file exists.
TleAction GetSatelliteDataNowAction(bool cacheFileExists);

// Modification time given to an installed built-in group file, 21.06.2023
// 00:00 UT, old enough that the first use of a group downloads it.
TDateTime BuiltInGroupFileDate();

// Modification time of a file in UT, false when it does not exist.
bool FileModifiedUtc(const std::string& path, TDateTime& out);
// Sets a file's modification (and access) time; false on failure.
bool SetFileModifiedUtc(const std::string& path, TDateTime t);

// Creates `folder` when missing and, for every group whose cache file does
// not exist, writes `resource(n)` (n = 1..48, the built-in text of group
// n - 1) there with the date BuiltInGroupFileDate(). Existing files are
// never touched. Returns the number of files written; `error` receives the
// first failure.
int InstallSatelliteResources(const std::string& folder, const std::function<std::string(int n)>& resource,
                              std::string* error = nullptr);

}  // namespace velmora::sat
