#pragma once
// Readers of the forecasting service's real-time solar wind products (NOAA
// SWPC): the one-minute magnetometer and plasma files, the solar wind
// propagated to Earth, the one-minute Kp estimate and the hemispheric
// power. Pure functions of the body text, no Qt; every failure is a
// one-line reason, never an exception.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "spaceweather/solarwind.h"

namespace velmora::swpc {

// Paths of the products below the service's base address.
extern const char* const kMagPath;          // "/json/rtsw/rtsw_mag_1m.json"
extern const char* const kWindPath;         // "/json/rtsw/rtsw_wind_1m.json"
extern const char* const kPropagatedPath;   // "/products/geospace/propagated-solar-wind-1-hour.json"
extern const char* const kKp1mPath;         // "/json/planetary_k_index_1m.json"
extern const char* const kHemiPowerPath;    // "/text/aurora-nowcast-hemi-power.txt"

// ---- one-minute magnetometer and plasma files ----

struct SolarWindRead {
    bool ok = false;
    std::string error;         // why, when not ok
    bool noActiveSpacecraft = false;  // ok, but no row was active and good
    SolarWindSeries samples;   // oldest first, one per minute; HasMag or HasPlasma set
};

// Both shapes the service has published, told apart by the content: an
// array of objects (time_tag, active, source, overall_quality and the
// values; only active rows of quality 0 count, a null is a missing value)
// and an array whose first row names the columns (numbers as strings; every
// row counts). Seconds of time_tag are dropped; a repeated minute keeps the
// row with the most values (the first on a tie).
SolarWindRead ReadSolarWindMag(std::string_view json);     // bt, bx/by/bz_gsm
SolarWindRead ReadSolarWindPlasma(std::string_view json);  // speed, density, temperature

// ---- propagated solar wind (products/geospace/propagated-solar-wind-1-hour.json) ----

struct PropagatedWindRow {
    TDateTime Time = 0;     // measured at L1 (UT)
    TDateTime Arrival = 0;  // propagated_time_tag: when it reaches Earth (UT)
    double Speed = kNoValue, Density = kNoValue, Bz = kNoValue, Bt = kNoValue;
};
struct PropagatedWindRead {
    bool ok = false;
    std::string error;
    std::vector<PropagatedWindRow> rows;  // in the file's order (oldest first)
};
PropagatedWindRead ReadPropagatedWind(std::string_view json);

// The L1 time of the newest row that has reached Earth by `now`, or none.
std::optional<TDateTime> ArrivingNow(const PropagatedWindRead& p, TDateTime now);

// ---- one-minute Kp estimate (json/planetary_k_index_1m.json) ----

struct KpMinuteRow {
    TDateTime Time = 0;
    double EstimatedKp = 0;  // 0..9
    int KpIndex = -1;        // the whole Kp, -1 when absent
    std::string Kp;          // "1M", "0P", ... empty when absent
};
struct KpMinuteRead {
    bool ok = false;
    std::string error;
    std::vector<KpMinuteRow> rows;  // oldest first
};
KpMinuteRead ReadKpMinutes(std::string_view json);

// ---- hemispheric power (text/aurora-nowcast-hemi-power.txt) ----

struct HemiPowerRow {
    TDateTime Observation = 0, Forecast = 0;  // UT
    double North = kNoValue, South = kNoValue;  // GW; NaN for "n/a"
};
struct HemiPowerRead {
    bool ok = false;
    std::string error;
    std::vector<HemiPowerRow> rows;  // in the file's order
};
HemiPowerRead ReadHemiPower(std::string_view text);

}  // namespace velmora::swpc
