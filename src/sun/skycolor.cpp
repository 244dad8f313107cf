/*
 * Turns a Sun position and a view direction into an opaque display colour. DaylightSkyColor chains
 * the two stages: DaylightSkyxyY scales zenith values by ratios of Perez distributions, and
 * XyYToColor converts the result to sRGB and shapes the channels. The functions share constants
 * but no mutable state. Angles are degrees on entry to DaylightSkyxyY and radians from there on.
 */
#include "sun/skycolor.h"

#include <cmath>

namespace velmora {

namespace {

constexpr long double kPi = 3.14159265358979323846264338327950288L;

// Transcendental functions in double precision: the 80-bit library
// versions cost many times as much, and the result is a byte per channel.
inline long double Sin(long double x) { return std::sin(static_cast<double>(x)); }
inline long double Cos(long double x) { return std::cos(static_cast<double>(x)); }
inline long double Tan(long double x) { return std::tan(static_cast<double>(x)); }
inline long double Exp(long double x) { return std::exp(static_cast<double>(x)); }
inline long double Acos(long double x) { return std::acos(static_cast<double>(x)); }
inline long double Pow(long double x, long double y) {
    return std::pow(static_cast<double>(x), static_cast<double>(y));
}
constexpr SkyColorModel kModel = InitSkyColorModel();
// This value is also worked into kChiZenith, the model coefficients and the literal factors 9 and
// 3 of the zenith chromaticity below, so they must all change together.
constexpr long double kTurbidity = 3.0L;
// Chi of the Sun at the zenith, normalising the zenith luminance.
constexpr long double kChiZenith = 1.3177235852557188L;

long double ZenithLuminance(long double chi) { return 7.1649L * Tan(chi) - 0.6465L + 2.4192L; }

// One display byte: limit to 0..1 (not-a-number counts as 0), shape, round.
std::uint32_t ToByte(long double c, long double exponent) {
    // Written as a negated test so that a not-a-number lands here too, before the cast to an
    // integer.
    if (!(c > 0)) return 0;
    if (c > 1) c = 1;
    const long double v = std::round(255.0L * Pow(c, exponent));
    if (v <= 0) return 0;
    if (v >= 255) return 255;
    return static_cast<std::uint32_t>(v);
}

}  // namespace

// The 0.01 keeps the divisor off zero for a view at the horizon, where the cosine vanishes. The
// first factor depends on the height of the view, the second on its distance from the Sun.
long double Perez(const PerezCoefficients& c, long double theta, long double gamma) {
    const long double cg = Cos(gamma);
    return (1.0L + c.A * Exp(c.B / (Cos(theta) + 0.01L))) *
           (1.0L + c.C * Exp(c.D * gamma) + c.E * cg * cg);
}

long double SrgbEncode(long double c) {
    long double v = c <= 0.0031308L ? 12.92L * c : 1.055L * Pow(c, 1.0L / 2.4L) - 0.055L;
    // Colours outside the sRGB gamut come in with negative channels; they and a not-a-number end
    // as 0.
    if (!(v > 0)) v = 0;
    if (v > 1) v = 1;
    return v;
}

TAlphaColor XyYToColor(long double Y, long double x, long double y) {
    if (!(y > 0) || !std::isfinite(Y) || !std::isfinite(x) || !std::isfinite(y)) return 0xFF000000u;
    const long double X = Y * x / y;
    const long double Z = Y * (1.0L - x - y) / y;
    const long double R = 3.2406L * X - 1.5372L * Y - 0.4986L * Z;
    const long double G = -0.9689L * X + 1.8758L * Y + 0.0415L * Z;
    const long double B = 0.0557L * X - 0.204L * Y + 1.057L * Z;
    // The exponents darken red most and leave blue as it is: an encoded value of 0.5 becomes 64 in
    // red, 97 in green and 128 in blue.
    const std::uint32_t r = ToByte(SrgbEncode(R), 2.0L);
    const std::uint32_t g = ToByte(SrgbEncode(G), 1.4L);
    const std::uint32_t b = ToByte(SrgbEncode(B), 1.0L);
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

SkyxyY DaylightSkyxyY(long double es, long double A1, long double ev, long double A2) {
    // A lower Sun gives the same result as one at -11 degrees, where Yr is still about 0.02.
    // Without this limit the zenith luminance would turn negative below roughly -16.6 degrees.
    if (es < -11.0L) es = -11.0L;
    const long double thetaS = (90.0L - es) * kPi / 180.0L;
    const long double theta = (90.0L - ev) * kPi / 180.0L;
    // The offset of 180 cancels in the difference, and the cosine is even, so the two azimuths may
    // be swapped.
    const long double phi1 = (A1 - 180.0L) * kPi / 180.0L;
    const long double phi2 = (A2 - 180.0L) * kPi / 180.0L;

    const long double chi = (kPi - 2.0L * thetaS) * (4.0L / 9.0L - kTurbidity / 120.0L);
    long double Yr = ZenithLuminance(chi) / ZenithLuminance(kChiZenith);
    if (Yr > 1) Yr = 1;
    if (!(Yr >= 0)) Yr = 0;

    const long double t1 = thetaS, t2 = t1 * t1, t3 = t2 * t1;
    const long double xz = 9.0L * (0.00166L * t3 - 0.00375L * t2 + 0.00209L * t1) +
                           3.0L * (-0.02903L * t3 + 0.06377L * t2 - 0.03202L * t1 + 0.00394L) +
                           (0.11693L * t3 - 0.21196L * t2 + 0.06052L * t1 + 0.25886L);
    const long double yz = 9.0L * (0.00275L * t3 - 0.0061L * t2 + 0.00317L * t1) +
                           3.0L * (-0.04214L * t3 + 0.0897L * t2 - 0.04153L * t1 + 0.00516L) +
                           (0.15346L * t3 - 0.26756L * t2 + 0.0667L * t1 + 0.26688L);

    const long double cosGamma =
        Sin(thetaS) * Sin(theta) * Cos(std::fabs(phi2 - phi1)) + Cos(theta) * Cos(thetaS);
    // A view more than 90 degrees from the Sun is treated as one at exactly 90. The upper limit of
    // 1 guards Acos against rounding when the view points straight at the Sun.
    long double gamma = kPi / 2.0L;
    if (cosGamma >= 0) gamma = Acos(cosGamma > 1 ? 1.0L : cosGamma);

    SkyxyY out;
    out.Gamma = gamma;
    out.ThetaSun = thetaS;
    // Dividing by the distribution at the zenith makes the zenith itself come out as Yr, xz and yz
    // while the Sun is up: there theta is 0 and gamma equals thetaS, so both Perez values agree.
    out.Y = Yr * Perez(kModel.Y, theta, gamma) / Perez(kModel.Y, 0, thetaS);
    out.x = xz * Perez(kModel.x, theta, gamma) / Perez(kModel.x, 0, thetaS);
    out.y = yz * Perez(kModel.y, theta, gamma) / Perez(kModel.y, 0, thetaS);
    return out;
}

TAlphaColor DaylightSkyColor(long double es, long double A1, long double ev, long double A2) {
    const SkyxyY s = DaylightSkyxyY(es, A1, ev, A2);
    return XyYToColor(s.Y, s.x, s.y);
}

}  // namespace velmora
