#pragma once
// Day number, Julian date, sidereal and apparent solar time, angle
// wrapping and the small text helpers of the clock.

#include <string>

#include "common/datetime.h"

namespace velmora {

// Day number d of the mean-element formulas: 0 at 1999 Dec 31, 0h UT.
// Milliseconds are ignored. Valid March 1900 - February 2100.
long double DayNumber(TDateTime t);
// Julian date of the instant (milliseconds ignored).
long double JulianDate(TDateTime t);
// Greenwich mean sidereal time (IAU 1982) for a Julian date, radians 0..2pi.
long double GreenwichSiderealTime(long double jd);
inline long double GreenwichSiderealTimeDeg(long double jd) {
    return GreenwichSiderealTime(jd) * 180.0L / 3.14159265358979323846264338327950288L;
}

// x reduced into 0..m: |x| <= m is returned as is when non-negative and
// shifted by m when negative; larger values are first reduced by whole
// periods. m itself is returned unchanged.
long double WrapAngle(long double x, long double m);

// Apparent solar time in degrees of hour angle: the Sun's local hour angle
// plus 12 h, all arguments in degrees.
long double ApparentSolarTime(long double gstDeg, long double longitude, long double raSun);

// "5" -> "05", "12" -> "12".
std::string TwoDigits(int v);
// Degrees as a time of day (x/15 hours), "hh:mm:ss", each field truncated.
std::string FormatHMS(long double deg);
// Degrees of right ascension as RA 06h30'00".
std::string FormatRA(long double deg);

constexpr long double kPi = 3.14159265358979323846264338327950288L;
constexpr long double kDeg = kPi / 180.0L;  // radians per degree
constexpr long double kRad = 180.0L / kPi;  // degrees per radian

}  // namespace velmora
