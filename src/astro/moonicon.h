#pragma once
// The Moon's phase icon for the sky view.

#include <QImage>

namespace velmora {

constexpr int kMoonIconSize = 49;

// 49 x 49 icon: a dim disc with a yellow rim and the lit part in yellow.
// `phase` is the illuminated fraction in percent, `moonWaxing` 1 waxing or
// 2 waning; a waxing Moon is lit on the right for a northern observer and
// on the left for a southern one (negative latitude).
QImage MakeMoonIcon(double phase, int moonWaxing, double observerLatitude);

}  // namespace velmora
