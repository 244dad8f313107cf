#pragma once
// Twilight classes of a solar elevation, the plot tint that goes with them,
// and rise/set times from a sampled elevation curve.

#include <string>
#include <vector>

#include "astro/bodies.h"
#include "common/readingclock.h"

namespace velmora {

// "Day", "Civil Twilight", "Nautical Twilight", "Astronomical Twilight",
// "Night", or "NA" for a value that is not a number.
std::string TwilightName(long double elevation);
// Background colour for plots: day blue, night dark blue, a blend between
// across civil twilight.
TAlphaColor TwilightTint(long double elevation);

struct HorizonCrossings {
    std::string Rise = "-";
    std::string Set = "-";
};

// Linear interpolation of the crossings of h0 between consecutive samples;
// a later crossing of the same kind overwrites an earlier one. Without any
// crossing, "No set" when the first sample is above zero, else "No rise".
// Times are written "hh:mm" on `clock` with its name ("05:12 UT" on the
// default UT clock, "06:12 CET").
HorizonCrossings FindHorizonCrossings(const TDateTime* times, const long double* elevations,
                                      int count, long double h0, const ReadingClock& clock = {});
HorizonCrossings FindHorizonCrossings(const std::vector<TDateTime>& times,
                                      const std::vector<long double>& elevations, long double h0,
                                      const ReadingClock& clock = {});

}  // namespace velmora
