#pragma once
// Extended-precision trigonometry for hot loops (the oval points, the sky
// projection of every oval point, the propagator). On x86-64 the library's
// long double routines reduce every argument above pi/4 with a multi-word
// pi and cost several hundred cycles; the x87 instructions work in the same
// 80-bit format for a fraction of that. Elsewhere the standard functions.

#include <cmath>

namespace velmora::fast {

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// fsin/fcos/fsincos take |x| < 2^63; their reduction uses a 66-bit pi,
// which for the angles met here (well below 1e6 rad) errs by less than
// 1e-14. Larger arguments go to the library.
inline void SinCos(long double x, long double& s, long double& c) {
    if (std::fabs(x) < 1.0e15L) {
        __asm__("fsincos" : "=t"(c), "=u"(s) : "0"(x));
        return;
    }
    s = std::sin(x);
    c = std::cos(x);
}
inline long double Sin(long double x) {
    if (std::fabs(x) < 1.0e15L) {
        long double r;
        __asm__("fsin" : "=t"(r) : "0"(x));
        return r;
    }
    return std::sin(x);
}
inline long double Cos(long double x) {
    if (std::fabs(x) < 1.0e15L) {
        long double r;
        __asm__("fcos" : "=t"(r) : "0"(x));
        return r;
    }
    return std::cos(x);
}
// atan2(y, x) in (-pi, pi].
inline long double ArcTan2(long double y, long double x) {
    long double r;
    __asm__("fpatan" : "=t"(r) : "0"(x), "u"(y) : "st(1)");
    return r;
}
#else
inline void SinCos(long double x, long double& s, long double& c) {
    s = std::sin(x);
    c = std::cos(x);
}
inline long double Sin(long double x) { return std::sin(x); }
inline long double Cos(long double x) { return std::cos(x); }
inline long double ArcTan2(long double y, long double x) { return std::atan2(y, x); }
#endif

// asin and acos of x in [-1, 1] through the arctangent; (1 - x)(1 + x)
// keeps the root accurate near |x| = 1. Arguments outside give NaN, as the
// library's do.
inline long double ArcSin(long double x) {
    if (!(std::fabs(x) <= 1.0L)) return std::asin(x);
    return ArcTan2(x, std::sqrt((1.0L - x) * (1.0L + x)));
}
inline long double ArcCos(long double x) {
    if (!(std::fabs(x) <= 1.0L)) return std::acos(x);
    return ArcTan2(std::sqrt((1.0L - x) * (1.0L + x)), x);
}

}  // namespace velmora::fast
