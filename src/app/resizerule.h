#pragma once
// The resizing rule that keeps every overlay legible: a minimum window of
// 320 x 529, overlays scaled with the window (S) or with a damped factor (T).

namespace velmora {

constexpr int kMinWindowWidth = 320;
constexpr int kTabHeight = 49;
constexpr int kMinWindowHeight = 480 + kTabHeight;

struct ResizeFactors {
    int width = kMinWindowWidth;   // after the minimum is enforced
    int height = kMinWindowHeight;
    double S = 1.0;                // menus and button panels
    double T = 1.0;                // texts, info buttons, time bars
    double fontY = 1.0;            // storm-level and sky-condition texts: 12 * fontY pt
};

inline ResizeFactors ComputeResizeFactors(int width, int height) {
    ResizeFactors r;
    r.width = width <= 319 ? 320 : width;
    r.height = height < kMinWindowHeight ? kMinWindowHeight : height;
    const double sx = r.width / 320.0;
    const double sy = r.height / 480.0;
    const double fx = sx <= 1.0 ? 1.0 : 0.9 * sx;
    const double fy = sy <= 1.0 ? 1.0 : 0.9 * sy;
    r.S = sx < sy ? sx : sy;
    r.T = fx < fy ? fx : fy;
    r.fontY = sy;
    return r;
}

}  // namespace velmora
