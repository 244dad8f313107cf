#pragma once
// Extended-precision sine/cosine, arctangent and 2/3 power for the
// propagator's hot path: the x87 forms of common/fastmath.h on x86-64,
// the standard functions elsewhere and in the double-precision baseline.

#include <cmath>

#include "common/fastmath.h"
#include "satellites/sgp4ext.h"

namespace velmora::sat::fast {

#ifndef VELMORA_SGP4_DOUBLE
inline void SinCos(Real x, Real& s, Real& c) { velmora::fast::SinCos(x, s, c); }
inline Real Sin(Real x) { return velmora::fast::Sin(x); }
inline Real Cos(Real x) { return velmora::fast::Cos(x); }
// atan2(y, x) in (-pi, pi].
inline Real ArcTan2(Real y, Real x) { return velmora::fast::ArcTan2(y, x); }
#else
inline void SinCos(Real x, Real& s, Real& c) {
    s = std::sin(x);
    c = std::cos(x);
}
inline Real Sin(Real x) { return std::sin(x); }
inline Real Cos(Real x) { return std::cos(x); }
inline Real ArcTan2(Real y, Real x) { return std::atan2(y, x); }
#endif

// sin and cos of x + d from those of x, for |d| below 1/64 (returns false
// otherwise): the Taylor series of the small angle to d^9 / d^10 leaves an
// error far below the 80-bit rounding.
inline bool RotateBySmallAngle(Real s, Real c, Real d, Real& so,
                               Real& co) {
    if (!(std::fabs(d) < 0.015625L)) return false;
    const Real d2 = d * d;
    // Reciprocal factorials fold to constants: no division at run time.
    const Real sd =
        d * (1.0L + d2 * (-1.0L / 6.0L +
                          d2 * (1.0L / 120.0L + d2 * (-1.0L / 5040.0L + d2 * (1.0L / 362880.0L)))));
    const Real cd =
        1.0L + d2 * (-0.5L + d2 * (1.0L / 24.0L +
                                   d2 * (-1.0L / 720.0L +
                                         d2 * (1.0L / 40320.0L + d2 * (-1.0L / 3628800.0L)))));
    so = s * cd + c * sd;
    co = c * cd - s * sd;
    return true;
}

// a reduced by whole multiples of b towards zero (as fmod), exactly.
inline Real Fmod(Real a, Real b) {
#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(VELMORA_SGP4_DOUBLE)
    if (std::isfinite(a) && std::isfinite(b) && b != 0) {
        Real r;
        __asm__("1: fprem\n\t"
                "fnstsw %%ax\n\t"
                "testb $4, %%ah\n\t"
                "jnz 1b"
                : "=t"(r)
                : "0"(a), "u"(b)
                : "ax", "cc");
        return r;
    }
#endif
    return std::fmod(a, b);
}

// x^(2/3) for x > 0: a double-precision start and one Newton step on
// y^3 = x^2, which brings it to full extended precision.
inline Real PowTwoThirdsPositive(Real x) {
    const double c = std::cbrt(static_cast<double>(x));
    Real y = static_cast<Real>(c) * c;
    const Real x2 = x * x;
    y -= (y * y * y - x2) / (3.0L * y * y);
    return y;
}

}  // namespace velmora::sat::fast
