#pragma once
// The forecasting service's aurora nowcast ("ovation_aurora_latest.json"):
// a probability of visible aurora (0..100 %) on a one-degree grid, longitude
// 0..359 east as the outer loop and latitude -90..90 as the inner one. The
// reader is a pure function of the body text; no Qt.

#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"

namespace velmora {

inline constexpr int kNowcastLongitudes = 360;
inline constexpr int kNowcastLatitudes = 181;
inline constexpr int kNowcastPoints = kNowcastLongitudes * kNowcastLatitudes;  // 65,160

struct Nowcast {
    TDateTime ObservationTime = 0;  // UT
    TDateTime ForecastTime = 0;     // UT
    // Value of (longitude l, latitude b) at l * 181 + (b + 90), percent.
    std::vector<float> Values;

    bool Empty() const { return Values.size() != kNowcastPoints; }
    float At(int longitude, int latitude) const {
        return Values[static_cast<std::size_t>(longitude * kNowcastLatitudes + latitude + 90)];
    }
};

struct NowcastParse {
    bool ok = false;
    std::string error;  // one line, for the status text
    Nowcast nowcast;
};

// Accepts only a complete grid: exactly 65,160 triples in the documented
// order, numbers only, values within 0..100, both times present. Keys it
// does not know are skipped.
NowcastParse ParseNowcast(std::string_view json);

// Bilinear value at a geographic point (latitude north, longitude east
// positive, any range; longitudes wrap between 359 and 0, latitudes are
// clamped to -90..90). 0 for an empty nowcast.
double NowcastValueAt(const Nowcast& n, double latitude, double longitude);

// "YYYY-MM-DDTHH:MM:SS" with an optional fraction of seconds and a "Z" or
// "+00:00" ending, as the public services write UT. False for anything else.
bool ParseIsoUtc(std::string_view text, TDateTime& out);
// "YYYY-MM-DDTHH:MM:SSZ" (whole seconds).
std::string FormatIsoUtc(TDateTime t);

}  // namespace velmora
