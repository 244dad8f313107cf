/*
 * Turns a TDateTime into a day number, Julian date and sidereal time, and formats angles as clock
 * text. DayNumber and JulianDate share PartsNoMs and DayBase and differ only in the constant they
 * add, so they stay 2451543.5 days apart. Angles pass through WrapAngle before they are returned.
 */
#include "astro/timescales.h"

#include <cmath>

namespace velmora {

namespace {
// The integer day part shared by the day number and the Julian date.
long double DayBase(const DateTimeParts& p, long double& ut) {
    ut = p.hour + p.minute / 60.0L + p.second / 3600.0L;
    const long y = p.year, mo = p.month, d = p.day;
    // The divisions must stay integer divisions, since their truncation does the leap-year and
    // month-length counting. For 2000 Jan 1: 734000 - 3500 + 30 + 1 = 730531, which DayNumber
    // turns into 1 and JulianDate into 2451544.5 at 0h.
    return 367L * y - (7L * (y + (mo + 9) / 12)) / 4 + (275L * mo) / 9 + d;
}

DateTimeParts PartsNoMs(TDateTime t) {
    // Milliseconds are dropped, not rounded into the second.
    DateTimeParts p = DecodeDateTime(t);
    p.millisecond = 0;
    return p;
}
}  // namespace

long double DayNumber(TDateTime t) {
    long double ut = 0;
    const long double base = DayBase(PartsNoMs(t), ut);
    return base - 730530.0L + ut / 24.0L;
}

long double JulianDate(TDateTime t) {
    long double ut = 0;
    const long double base = DayBase(PartsNoMs(t), ut);
    return base + 1721013.5L + ut / 24.0L;
}

long double GreenwichSiderealTime(long double jd) {
    const long double T = (jd - 2451545.0L) / 36525.0L;
    const long double seconds =
        67310.54841L + 3164400184.812866L * T + 0.093104L * T * T - 6.2e-6L * T * T * T;
    // The polynomial yields seconds of time; 240 of them make one degree (86400 / 360).
    long double rad = WrapAngle(seconds * kDeg / 240.0L, 2.0L * kPi);
    if (rad < 0) rad += 2.0L * kPi;
    return rad;
}

long double WrapAngle(long double x, long double m) {
    // trunc keeps the sign, so negative input can still be negative here and needs the shift
    // below: -370 with m = 360 becomes -10, then 350.
    if (std::fabs(x) > m) x = x - m * std::trunc(x / m);
    return x < 0 ? x + m : x;
}

long double ApparentSolarTime(long double gstDeg, long double longitude, long double raSun) {
    return WrapAngle(gstDeg + longitude - raSun + 180.0L, 360.0L);
}

std::string TwoDigits(int v) {
    if (v >= 0 && v <= 9) return "0" + std::to_string(v);
    return std::to_string(v);
}

namespace {
void SplitHMS(long double deg, int& h, int& m, int& s) {
    // Fifteen degrees make one hour: 97.5 gives 6.5 hours, hence 6, 30, 0.
    const long double hours = deg / 15.0L;
    h = static_cast<int>(std::trunc(hours));
    const long double minutes = (hours - std::trunc(hours)) * 60.0L;
    m = static_cast<int>(std::trunc(minutes));
    s = static_cast<int>(std::trunc((minutes - std::trunc(minutes)) * 60.0L));
}
}  // namespace

std::string FormatHMS(long double deg) {
    int h, m, s;
    SplitHMS(deg, h, m, s);
    return TwoDigits(h) + ":" + TwoDigits(m) + ":" + TwoDigits(s);
}

std::string FormatRA(long double deg) {
    int h, m, s;
    SplitHMS(deg, h, m, s);
    return "RA " + TwoDigits(h) + "h" + TwoDigits(m) + "'" + TwoDigits(s) + "\"";
}

}  // namespace velmora
