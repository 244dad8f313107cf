#pragma once
// Picture routines hand only finite coordinates to the painter: a NaN or
// an infinite point in a polygon can keep the rasteriser busy for good.

#include <cmath>

namespace velmora {

// True when every point of `points` (anything with x() and y()) is finite.
template <class Points>
bool AllFinite(const Points& points) {
    for (const auto& p : points)
        if (!std::isfinite(static_cast<double>(p.x())) || !std::isfinite(static_cast<double>(p.y()))) return false;
    return true;
}

}  // namespace velmora
