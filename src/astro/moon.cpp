/*
 * Derives the Moon's age by reducing the time since a reference new moon modulo the mean synodic
 * month, then maps the age to a name and a waxing flag.
 */
#include "astro/moon.h"

#include <cmath>

#include "astro/timescales.h"

namespace velmora {

long double SynodicMonth(long double jd) {
    // Julian centuries since J2000.0.
    const long double T = (jd - 2451545.0L) / 36525.0L;
    return 29.5305888531L + 2.1621e-7L * T - 3.64e-10L * T * T;
}

const char* MoonPhaseNameForAge(long double A, long double L) {
    constexpr long double h = 1.0L;
    // With L = 29.53, q is about 7.38, so "First Quarter" covers ages 6.38 to 8.38.
    const long double q = L / 4.0L;
    if (A <= h) return "New";
    if (A < q - h) return "Waxing Crescent";
    if (A <= q + h) return "First Quarter";
    if (A < 2 * q - h) return "Waxing Gibbous";
    if (A <= 2 * q + h) return "Full";
    if (A < 3 * q - h) return "Waning Gibbous";
    if (A <= 3 * q + h) return "Third Quarter";
    if (A < L - h) return "Waning Crescent";
    return "New";
}

MoonPhaseInfo MoonPhase(TDateTime t) {
    const long double L = SynodicMonth(JulianDate(t));
    const TDateTime reference = EncodeDateTime(2000, 1, 6, 18, 14, 0);
    const long double month = L * 86400.0L;
    const long double s = (static_cast<long double>(t) - static_cast<long double>(reference)) * 86400.0L;
    // The remainder is negative for instants before the reference; adding a month brings it into
    // range.
    long double rho = s - month * std::trunc(s / month);
    if (rho < 0) rho += month;
    MoonPhaseInfo out;
    out.SynodicMonth = L;
    out.Age = rho / month * L;
    out.MoonWaxing = out.Age <= L / 2.0L ? 1 : 2;
    out.MoonPhaseName = MoonPhaseNameForAge(out.Age, L);
    return out;
}

}  // namespace velmora
