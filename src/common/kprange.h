#pragma once
// The planetary K index runs from 0 to 9. Every value that enters from a
// file, a download, the gauge or the command line goes through ClampKp, so
// that no oval model is ever asked for a Kp it has no solution for.

#include <cmath>

namespace velmora {

constexpr long double kKpMin = 0.0L;
constexpr long double kKpMax = 9.0L;

// `v` limited to 0..9; not a number becomes `fallback`.
inline long double ClampKp(long double v, long double fallback = 3.0L) {
    if (std::isnan(v)) return fallback;
    return v < kKpMin ? kKpMin : v > kKpMax ? kKpMax : v;
}

}  // namespace velmora
