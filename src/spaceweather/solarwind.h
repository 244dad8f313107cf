#pragma once
// The real-time solar wind at L1: a series of one-minute samples of the
// interplanetary magnetic field (GSM) and the plasma, the store of the last
// seven days kept between runs, the run of southward field, the
// substorm-watch notification and the Kp of the coming hour. No Qt.

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "spaceweather/forecast.h"

namespace velmora {

inline constexpr double kNoValue = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kSolarWindKeepDays = 7;

// One minute of the solar wind. A missing value is NaN, never 0.
struct SolarWindSample {
    TDateTime Time = 0;  // the whole minute (UT)
    bool HasMag = false, HasPlasma = false;  // a good row of that product covers the minute
    double Bt = kNoValue, Bx = kNoValue, By = kNoValue, Bz = kNoValue;  // nT, GSM
    double Speed = kNoValue, Density = kNoValue, Temperature = kNoValue;  // km/s, 1/cm³, K
    std::string MagSource, PlasmaSource;  // spacecraft ("ACE", "SOLAR1"); empty when the product names none
};
// Oldest first, at most one sample per minute.
using SolarWindSeries = std::vector<SolarWindSample>;

// Minutes since 1899-12-30 00:00 of the minute holding t (seconds dropped).
long long MinuteNumber(TDateTime t);
TDateTime MinuteTime(long long minute);

// One series of both: per minute, the magnetic values of the samples of
// `later` that have them replace those of `earlier`, and likewise the
// plasma values. Either input may hold one product or both.
SolarWindSeries MergeSolarWind(const SolarWindSeries& earlier, const SolarWindSeries& later);

// Merges a fresh download into the kept store (new rows replace the same
// minute) and drops minutes older than `keepDays` before the newest one.
// An empty or failed download leaves the store as it was.
void UpdateSolarWindStore(SolarWindSeries& store, const SolarWindSeries& fresh, double keepDays = kSolarWindKeepDays);

// The store as plain text (one line per minute, values round-trip exactly)
// and back. Reading refuses anything that is not such a text.
std::string FormatSolarWindStore(const SolarWindSeries& s);
bool ParseSolarWindStore(std::string_view text, SolarWindSeries& out, std::string* error = nullptr);
bool WriteSolarWindStore(const std::string& path, const SolarWindSeries& s, std::string* error = nullptr);
bool ReadSolarWindStore(const std::string& path, SolarWindSeries& out, std::string* error = nullptr);

// The newest sample with a Bz, or nullptr.
const SolarWindSample* NewestBz(const SolarWindSeries& s);
// The newest sample with a speed at or before `t` and at most `maxMinutes`
// older than it, or nullptr: a speed kept from hours ago says nothing of the
// wind that goes with the newest field.
const SolarWindSample* SpeedNear(const SolarWindSeries& s, TDateTime t, double maxMinutes);

// Minutes from the start of the current run of Bz below `limit` up to the
// newest minute with a Bz, inclusive. A minute with Bz >= limit, or more
// than two minutes without a Bz, ends a run; 0 when the newest Bz is not
// below the limit. SouthRunMinutes is BzRunMinutes(s, 0, false).
int BzRunMinutes(const SolarWindSeries& s, double limit, bool inclusive);
int SouthRunMinutes(const SolarWindSeries& s);

// ---- substorm watch ----------------------------------------------------

inline constexpr double kSubstormBz = -5;         // nT, at or below
inline constexpr int kSubstormMinutes = 20;       // that long
inline constexpr double kSubstormSpeed = 400;     // km/s, at least
inline constexpr double kSubstormSunElevation = -6;
inline constexpr double kOvercastCloudCover = 70;  // percent
inline constexpr double kSubstormStaleMinutes = 15;  // solar wind older than this does not count

// Local clock hours [Start, End) in which nothing is sent; Start > End wraps
// midnight (22 -> 7), Start == End is no quiet time.
struct QuietHours {
    int Start = 0, End = 0;
};
bool InQuietHours(const QuietHours& q, int localHour);

struct SubstormWatchInput {
    TDateTime Now = 0;                    // UT
    int LocalOffsetSeconds = 0;           // local clock = UT + this
    double SunElevation = 0;              // degrees, at the station
    std::optional<double> CloudCover;     // percent; none: unknown
    double OvalChance = 0;                // percent, the oval chance of this hour
    double Threshold = 50;                // percent, the user's
    int StrongSouthMinutes = 0;           // BzRunMinutes(series, kSubstormBz, true)
    double Speed = kNoValue;              // km/s, newest
    std::optional<TDateTime> NewestWind;  // minute of the newest Bz
    std::optional<QuietHours> Quiet;
    std::optional<TDateTime> LastWatch;   // when the last substorm watch went out
    std::optional<TDateTime> LastStorm;   // when a storm was last announced
};

enum class SubstormVeto {
    None,          // notify
    Daylight,      // Sun above -6 degrees
    Overcast,      // cloud cover known and at least 70 %
    OvalChance,    // below the user's threshold
    Field,         // Bz not at or below -5 nT for 20 minutes
    Speed,         // below 400 km/s or unknown
    Stale,         // no solar wind within the last 15 minutes
    QuietTime,     // inside the user's quiet hours
    RecentWatch,   // a watch went out less than an hour ago
    StormThisHour  // a storm was announced in this clock hour
};
const char* SubstormVetoName(SubstormVeto v);

struct SubstormWatchDecision {
    bool Notify = false;
    SubstormVeto Veto = SubstormVeto::None;
    std::string Title, Text;  // when Notify
};
SubstormWatchDecision DecideSubstormWatch(const SubstormWatchInput& in);

// The input's wind part from a series: the strong-south run, the newest speed and minute.
void FillSubstormWind(SubstormWatchInput& in, const SolarWindSeries& s);

// ---- Kp of the coming hour ---------------------------------------------

// The one-minute estimate of the planetary Kp, as the service last gave it.
inline constexpr double kKpEstimateFreshMinutes = 60;  // older estimates stand for nothing
inline constexpr double kKpEstimateAgeMinutes = 15;    // older ones say their age
struct KpEstimate {
    double Kp = 0;       // 0..9
    TDateTime Time = 0;  // the minute it is for (UT)
    bool operator==(const KpEstimate&) const = default;
};
// Whether the estimate may stand for the Kp of now: a finite value at most
// an hour old, not more than a minute ahead of the clock.
bool KpEstimateFresh(const KpEstimate& e, TDateTime now);
// "Kp now (estimate) 5.3", with " (25 min old)" once older than 15 minutes;
// empty when the estimate is not fresh.
std::string KpEstimateText(const KpEstimate& e, TDateTime now);

// The Kp used for the hour starting at `hour`: for the hour of `now` and the
// next one, the larger of the forecast's Kp and the one-minute estimate
// (when given); for other hours the forecast's. None without either.
std::optional<double> NextHourKp(const KpForecast& f, TDateTime hour, TDateTime now,
                                 std::optional<double> estimatedKp);

}  // namespace velmora
