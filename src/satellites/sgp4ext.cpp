/*
 * Supplies the calendar, angle and power functions that the orbit model builds on. They are
 * stateless and work in the Real type. Degenerate input gets a fixed result instead of an error,
 * and the propagator counts on those conventions.
 */
#include "satellites/sgp4ext.h"

#include <cmath>

#include "satellites/fastmath.h"

namespace velmora::sat {

Real JulianDayFromDate(int year, int month, int day, int hour, int minute, Real second) {
    const long y = year, m = month;
    // The integer divisions must truncate. For 2000-01-01 12:00 this gives 734000 - 3500 + 30 =
    // 730530; adding day 1, 1721013.5 and half a day gives 2451545.0.
    const long whole = 367 * y - (7 * (y + (m + 9) / 12)) / 4 + (275 * m) / 9;
    return static_cast<Real>(whole) + day + 1721013.5L +
           ((second / 60.0L + minute) / 60.0L + hour) / 24.0L;
}

namespace {
int MonthLength(int year, int month) {
    static const int kLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && (year - 1900) % 4 == 0) return 29;
    return kLengths[month - 1];
}
}  // namespace

DayOfYearDate DayOfYearToDate(int year, Real days) {
    DayOfYearDate r;
    r.year = year;
    const int dayOfYear = static_cast<int>(std::floor(days));
    int month = 1;
    int sum = 0;
    // Subtracts whole months until the rest fits. Day 60.5 of 2024 passes January (31) and stops
    // in February, since 31 + 29 is not below 60: 29 February, 12:00. Days beyond the year's end
    // stay in December.
    while (month < 12 && sum + MonthLength(year, month) < dayOfYear) {
        sum += MonthLength(year, month);
        ++month;
    }
    r.month = month;
    r.day = dayOfYear - sum;

    Real temp = (days - dayOfYear) * 24.0L;
    r.hour = static_cast<int>(std::floor(temp));
    temp = (temp - r.hour) * 60.0L;
    r.minute = static_cast<int>(std::floor(temp));
    r.second = (temp - r.minute) * 60.0L;

    if (r.second >= 59.9999L) {
        r.second = 0;
        ++r.minute;
    }
    if (r.minute >= 60) {
        r.minute -= 60;
        ++r.hour;
    }
    if (r.hour >= 24) {
        r.hour -= 24;
        ++r.day;
        // Keep the date a real calendar date: the last instant of a month
        // (or of the year) carries into the next one.
        if (r.month >= 1 && r.month <= 12 && r.day > MonthLength(r.year, r.month) &&
            r.day == MonthLength(r.year, r.month) + 1) {
            r.day = 1;
            if (++r.month > 12) {
                r.month = 1;
                ++r.year;
            }
        }
    }
    return r;
}

void VectorMagnitude(Vector& v) {
    const Real s = v.x * v.x + v.y * v.y + v.z * v.z;
    v.mag = s >= 1.0e-12L ? std::sqrt(s) : 0.0L;
}

Real Remainder(Real a, Real b) { return fast::Fmod(a, b); }

Real ArcTan2Pos(Real sinx, Real cosx) {
    Real a = fast::ArcTan2(sinx, cosx);
    if (a < 0) a += kTwoPi;
    // A tiny negative angle would round up to 2pi itself.
    if (a >= kTwoPi) a = 0;
    return a;
}

Real Power(Real base, Real exponent) {
    // The base is tested first, so 0 to the power 0 gives 0.
    if (std::fabs(base) <= 1.0e-11L) return 0.0L;
    if (std::fabs(exponent) <= 1.0e-11L) return 1.0L;
    if (base > 0) return std::exp(exponent * std::log(base));
    const Real mag = std::exp(exponent * std::log(-base));
    const Real ri = std::round(exponent);
    if (std::fabs(exponent - ri) <= 1.0e-11L) {
        const bool odd = std::fmod(std::fabs(ri), 2.0L) == 1.0L;
        return odd ? -mag : mag;
    }
    // An odd root of a negative base is real: -8 with exponent 1/3 has inverse 3 and gives -2.
    // With exponent 2/3 the inverse is 1.5, not an odd integer, and the result is 0.
    const Real inv = 1.0L / exponent;
    const Real rinv = std::round(inv);
    if (std::fabs(inv - rinv) <= 1.0e-6L && std::fmod(std::fabs(rinv), 2.0L) == 1.0L) return -mag;
    return 0.0L;
}

}  // namespace velmora::sat
