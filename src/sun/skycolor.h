#pragma once
// Colour of the clear daytime sky: the analytic daylight model of Preetham,
// Shirley and Smits (1999) at turbidity 3, with the Perez distribution for
// luminance and chromaticity and a conversion from CIE xyY to a display
// colour. Pure functions of constants and arguments: safe to call from any
// thread at once, no allocation.

#include <cstdint>

namespace velmora {

using TAlphaColor = std::uint32_t;  // AARRGGBB

struct PerezCoefficients {
    long double A = 0, B = 0, C = 0, D = 0, E = 0;
};

struct SkyColorModel {
    PerezCoefficients Y, x, y;  // luminance and the two chromaticity coordinates
};

// The coefficients for turbidity 3.
constexpr SkyColorModel InitSkyColorModel() {
    return SkyColorModel{
        {-0.9269L, -0.6387L, 5.257L, -2.2153L, 0.1693L},
        {-0.3171L, -0.1987L, 0.2113L, -1.0912L, 0.0353L},
        {-0.3109L, -0.2758L, 0.1865L, -1.786L, 0.0202L},
    };
}

// Perez distribution F(theta, gamma): theta the view zenith angle and gamma
// the angle between view and Sun, radians.
long double Perez(const PerezCoefficients& c, long double theta, long double gamma);

// CIE xyY to an opaque colour (sRGB primaries and transfer, then the
// per-channel display shaping). Never transparent; degenerate input
// (y <= 0, not a number) gives black channels.
TAlphaColor XyYToColor(long double Y, long double x, long double y);

// sRGB transfer function of one linear channel value, limited to 0..1.
long double SrgbEncode(long double c);

struct SkyxyY {
    long double Y = 0, x = 0, y = 0;
    long double Gamma = 0;     // angle between view and Sun used, radians (at most pi/2)
    long double ThetaSun = 0;  // Sun zenith angle used, radians
};

// The model's Y, x, y for a Sun elevation, a view elevation and the two
// azimuths (degrees; only their difference matters).
SkyxyY DaylightSkyxyY(long double sunElevation, long double azimuth1, long double viewElevation,
                      long double azimuth2);

// Colour of the sky seen at `viewElevation` with the Sun at `sunElevation`;
// `azimuth1` and `azimuth2` are the Sun's and the view's azimuths in either
// order, all degrees.
TAlphaColor DaylightSkyColor(long double sunElevation, long double azimuth1, long double viewElevation,
                             long double azimuth2);

}  // namespace velmora
