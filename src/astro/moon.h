#pragma once
// The Moon's phase name from the mean synodic month.

#include "common/datetime.h"

namespace velmora {

struct MoonPhaseInfo {
    const char* MoonPhaseName = "New";  // "New", "Waxing Crescent", ... "Waning Crescent"
    int MoonWaxing = 1;                 // 1 waxing, 2 waning
    long double Age = 0;                // days since the last mean new moon, 0..L
    long double SynodicMonth = 0;       // L, days
};

// Mean synodic month in days for a Julian date.
long double SynodicMonth(long double jd);
// Name for an age in days within a month of L days (half window of one day
// around new, quarters and full).
const char* MoonPhaseNameForAge(long double age, long double L);
// Phase name and waxing flag at t, counted from the mean new moon of
// 2000-01-06 18:14 UT.
MoonPhaseInfo MoonPhase(TDateTime t);

}  // namespace velmora
