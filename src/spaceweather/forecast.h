#pragma once
// The three-day Kp forecast: 24 three-hour slots, their lookup for any
// instant, which Kp is in force, the colour scale and storm wording, and
// the server and local file formats. No Qt here.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"

namespace velmora {

constexpr int kSlotCount = 24;
constexpr TDateTime kNeverDownloaded = 24451.0;  // 10.12.1966 00:00

struct KpForecast {
    std::array<TDateTime, kSlotCount> KpTimes{};    // slot starts, ascending (UT)
    std::array<long double, kSlotCount> KpValues{}; // Kp of each slot
};

struct KpState {
    long double Kp = 3.0L;  // the Kp every model and label uses
    long double KpNow = 3.0L, KpPlus3 = 3.0L, KpPlus6 = 3.0L;
    long double KpMin = 0, KpMax = 0;
    int StormSlots = 0;
    int CurrentSlot = -1;
    std::string SlotLabel;
    KpForecast Forecast;
    bool ForecastValid = false;
    TDateTime ForecastTime = kNeverDownloaded;
    std::string ForecastStatus;
    int DownloadCount = 0;
};

// Nearest integer, ties to even (4.5 -> 4, 5.5 -> 6).
int RoundHalfEven(long double x);

// a * 2^24 + RGB of the rounded Kp; opaque green for values outside 0..9.
std::uint32_t KPColor(std::uint8_t alpha, long double kp);
std::string StormLevelText(long double kp);
// Hemispherical power in GW for a Kp value.
long double HemisphericalPower(long double kp);

// Slot j with time j <= t < time j+1 (j = 0..22), or -1.
int Find3DKpIndex(const KpForecast& f, TDateTime t);
// Kp of that slot, or 0.
long double Find3DKp(const KpForecast& f, TDateTime t);
// Slot of now, but -1 unless now lies within 180 minutes after its start.
int Find3DKpIndexNow(const KpForecast& f, TDateTime now);
// Finds now in the forecast and, when it lies in a slot followed by two
// more, takes KpNow, KpPlus3, KpPlus6, CurrentSlot, SlotLabel and Kp from
// it. The statistics (KpMin, KpMax, StormSlots) are updated either way.
bool GetCurrentKp3Day(KpState& s, TDateTime now);

// Result codes of a forecast download.
enum ForecastCode {
    kForecastOk = 0,
    kForecastIncomplete = 1,   // not exactly 49 lines
    kForecastInvalid = 2,      // the file could not be fetched or converted
    kForecastNoServer = 3,     // the server could not be contacted
    kForecastNoInternet = 4,   // the index page answered 400 or more (also: now not in the forecast)
};
std::string ForecastStatusText(int code);

// Why a download failed, in plain words for the message lines; `source`
// names who was asked ("NOAA", "the data server"): "NOAA not reachable",
// "NOAA answered with an error (HTTP 500)", "The file NOAA sent was
// damaged". The first letter is always a capital.
enum class DownloadFailure { NotReachable, ErrorAnswer, Damaged };
std::string DownloadFailureText(const std::string& source, DownloadFailure kind, int httpStatus = 0);

// Lines as a text list splits them: CR LF, CR or LF end a line; a final
// line end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text);

struct ServerForecast {
    int code = kForecastInvalid;
    KpForecast forecast;
};
// The server's 49-line file. Kp values outside 0..9 make the file invalid.
ServerForecast ParseServerForecast(std::string_view text);

struct ForecastApplied {
    int code = kForecastInvalid;  // after the check that now lies in the forecast
    bool success = false;
};
// The main-thread step of a download: counts the attempt, replaces the
// slots on code 0, checks that now lies in them, sets the status text and
// ForecastValid, and stamps ForecastTime on success. On any failure the
// slots stay as they were.
ForecastApplied ApplyForecastResult(KpState& s, int code, const KpForecast& f, TDateTime now);

// Age of the stored forecast in whole seconds; a stored time in the future
// (the clock set back) counts as older than an hour.
long long ForecastAgeSeconds(TDateTime now, TDateTime forecastTime);

// How old the stored forecast is, for the views: "Forecast 25 min old",
// "Forecast 3 h old", "Forecast 9 days old"; "No forecast downloaded"
// before the first download, "Forecast age unknown" when it was stamped
// after `now` (the clock set back).
std::string ForecastAgeText(TDateTime now, TDateTime forecastTime);
// Older than this, the age is shown as a warning: the hourly download has
// failed a few times over.
constexpr long long kStaleForecastSeconds = 3 * 3600;

// The local copy: 48 lines, slot start as fixed(10, 6) and Kp in the
// 23-character scientific form (" 3.00000000000000E+0000").
std::string FormatForecastFile(const KpForecast& f);
std::string FormatDefaultReal(long double x);
// Reads pairs in order; stops at the first line that is not a number and
// keeps what was read (later slots keep their previous contents). Returns
// the number of complete slots read.
int ParseForecastFile(std::string_view text, KpForecast& f);
int ReadForecastFile(const std::string& path, KpForecast& f);
// Replaces the file atomically; false (with a reason) when it cannot.
bool WriteForecastFile(const std::string& path, const KpForecast& f, std::string* error = nullptr);

}  // namespace velmora
