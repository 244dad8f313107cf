#pragma once
// The public element-set service (CelesTrak): which GP query fetches each
// of the 48 element-set groups, and the service's usage rules as pure
// functions: at most one request per group per two hours, the 403 answer
// that means "nothing new since your last download", and stopping all
// requests after any other refusal. No Qt.

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "common/datetime.h"
#include "satellites/tlegroups.h"

namespace velmora::sources {

inline constexpr const char* kCelestrakDefaultBase = "https://celestrak.org";
inline constexpr const char* kCelestrakGpPath = "/NORAD/elements/gp.php";

// One GP query: key GROUP, NAME or CATNR and its value.
struct GpQuery {
    const char* key;
    const char* value;
};
// In the order of sat::TleGroups.
extern const std::array<GpQuery, sat::kTleGroupCount> kCelestrakGroupQueries;

// Path and query of a group's CSV form, e.g.
// "/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv". Indices outside
// 0..47 give group 0.
std::string CelestrakGpPath(int groupIndex);
// base (trailing '/' dropped) + CelestrakGpPath.
std::string CelestrakGpUrl(std::string_view base, int groupIndex);

// Two hours between requests for the same group, counted in whole seconds
// (so that 7,200 s is allowed however the day fractions round).
inline constexpr long long kCelestrakRequestSpacingSeconds = 7200;
inline constexpr double kCelestrakRequestSpacingDays = kCelestrakRequestSpacingSeconds / 86400.0;
// True when a group may be requested: never downloaded (lastSuccessUtc 0),
// or the last success is two hours old or more. A last success more than a
// day in the future (the clock was set back) no longer blocks.
bool CelestrakMayRequest(TDateTime lastSuccessUtc, TDateTime nowUtc);

enum class GpAnswer {
    Data,        // 200: a body to read
    NotUpdated,  // 403 "not updated since your last successful download": keep the cache, a success
    Refused,     // any other answer: stop requests to the service for the rest of the run
};
GpAnswer ClassifyGpAnswer(int status, std::string_view body);

inline constexpr const char* kSatellitesUpToDateText = "Satellites up to date";
// The one settings-page message after a refusal.
std::string CelestrakStoppedText(int status, std::string_view detail);

// Last successful download of each group, kept in a key-value file of the
// data folder: key "celestrak.<group file name>", value the time in UT as
// "YYYY-MM-DDTHH:MM:SSZ".
std::string CelestrakStateKey(int groupIndex);
std::string FormatStateTime(TDateTime utc);
// 0 when the text is not such a time.
TDateTime ParseStateTime(std::string_view text);

}  // namespace velmora::sources
