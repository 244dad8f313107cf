#pragma once
// Vector, angle and calendar helpers of the SGP4 propagator. All reals are
// 80-bit extended precision.

namespace velmora::sat {

// The model works in 80-bit extended precision. VELMORA_SGP4_DOUBLE builds a
// 64-bit variant, used only by the benchmark as a same-machine baseline.
#ifdef VELMORA_SGP4_DOUBLE
using Real = double;
#else
using Real = long double;
#endif

inline constexpr Real kPi = 3.141592653589793238462643383279502884L;
inline constexpr Real kTwoPi = 2.0L * kPi;

// x, y, z and, once VectorMagnitude has run, the magnitude in `mag`.
struct Vector {
    Real x = 0, y = 0, z = 0, mag = 0;
};

// Julian date of a calendar date and time of day (UT). Whole-number parts
// of the formula are truncated; seconds may carry a fraction.
Real JulianDayFromDate(int year, int month, int day, int hour, int minute, Real second);

struct DayOfYearDate {
    int year = 0;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    Real second = 0;
};

// Calendar date and time of a day of year with fraction (1.0 = 1 January
// 00:00). February has 29 days when (year - 1900) is divisible by 4. A
// seconds value of 59.9999 or more becomes 0 of the next minute, and the
// carry runs on through hour, day, month and year.
DayOfYearDate DayOfYearToDate(int year, Real days);

// Stores sqrt(x^2 + y^2 + z^2) in v.mag, or 0 when the sum of squares is
// below 1e-12.
void VectorMagnitude(Vector& v);

// a reduced by whole multiples of b towards zero: the result keeps the sign
// of a and |result| < |b|.
Real Remainder(Real a, Real b);

// Four-quadrant arctangent of (sine-like, cosine-like) arguments in [0, 2pi).
Real ArcTan2Pos(Real sinx, Real cosx);

// base^exponent with the conventions of the model: 0 for |base| <= 1e-11,
// 1 for |exponent| <= 1e-11, real roots of negative bases where they exist
// (integer exponents, or 1/exponent an odd integer), otherwise 0.
Real Power(Real base, Real exponent);

}  // namespace velmora::sat
