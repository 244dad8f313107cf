#pragma once
// The Kp gauge: a half dial from Kp 0 (left) through 4.5 (up) to 9 (right)
// with a needle; dragging on it sets Kp by hand.

#include <QImage>
#include <optional>

namespace velmora {

// Needle angle in degrees clockwise from straight up.
inline double KpNeedleAngle(long double kp) { return static_cast<double>(kp) * 20.0 - 90.0; }

// The dial with its needle, size x size pixels.
QImage MakeKpGauge(long double kp, int size = 100);

// Kp for a pointer at (x, y) on a gauge control of w x h design pixels
// (100 x 100): only points 5 to 50 pixels from the centre, on or above it,
// count.
std::optional<long double> GaugeKpFromPoint(double x, double y, double w, double h);

}  // namespace velmora
