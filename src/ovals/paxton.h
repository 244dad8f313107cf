#pragma once
// Zhang & Paxton (2008) auroral electron energy flux from Kp, and the
// 360 x 180 intensity map of both hemispheres painted from it. No Qt here:
// the map is an array of 32-bit AARRGGBB pixels; paxtonpicture.h turns it
// into a QImage and runs it on a worker thread.
//
// Map layout: column i (0..359) is geographic longitude i - 180; rows 0..89
// are latitudes 90..1 (row j <-> latitude 90 - j), rows 90..179 latitudes
// -1..-90 (row 179 - j <-> latitude j - 90). The equator has no row.
// Outside L - 2 < magnetic latitude < 85 (L = 65.7555 - 1.94619 Kp) a
// pixel is 0 (fully transparent).
//
// The map carries its own fixed dipole (north pole 80.1 N 72.2 W, south
// pole 80.1 S 107.8 E), independent of the magnetic epoch of the ovals.

#include <array>
#include <cstdint>
#include <vector>

#include "ovals/geomagnetic.h"

namespace velmora {

inline constexpr int kPaxtonWidth = 360;
inline constexpr int kPaxtonHeight = 180;

// Six Kp bins x 13 Fourier terms (constant, cos k theta, sin k theta for
// k = 1..6, theta = MLT * pi / 12) x the parameters A, B, C, D of the
// modified Epstein function.
using ZhangPaxtonTable = std::array<std::array<std::array<double, 4>, 13>, 6>;
const ZhangPaxtonTable& ZhangPaxtonCoefficients();
// Representative Kp of each bin: 0.75, 2.25, 3.75, 5.25, 7.0, 9.0.
const std::array<double, 6>& ZhangPaxtonBinKp();

// The lower of the two bins interpolated for Kp (0..4; bins k and k + 1).
int ZhangPaxtonLowerBin(double kp);

// Normalisation of the map for Kp.
double MaxEnergyFlux(double kp);
// Lower magnetic latitude limit L (degrees); flux is drawn above L - 2.
double PaxtonLowerLatitude(double kp);

// Energy flux at magnetic latitude `magLat` (degrees, either sign), MLT
// hours and Kp; 0 where the model gives 0 or less.
double EnergyFlux(double magLat, double mlt, double kp);

// Pixel colour of an intensity 0..255 at MLT hours: alpha = intensity,
// green towards magnetic midnight, olive towards noon, blue 0.
std::uint32_t IntensityColor(int intensity, double mlt);

// The inputs of one map, copied when the job starts (degrees).
struct PaxtonInputs {
    double Kp = 3;
    double GST = 0;
    double RA_Sun = 0;
    double DECL_Sun = 0;
};

// Everything a pixel needs that does not depend on the pixel.
struct PaxtonSetup {
    PaxtonInputs In;
    Matrix3 North{}, South{};       // the map's own dipole rotations
    double SunMagLongitudeNorth = 0;  // the Sun's dipole longitude, north frame
    double SunMagLongitudeSouth = 0;  // the mirrored Sun in the south frame
    double LowerLatitude = 0;         // L
    double MaxFlux = 1;
};
PaxtonSetup PreparePaxton(const PaxtonInputs& in);

// Magnetic latitude (degrees, the mirrored one in the south) and MLT of
// pixel (col, row) of the map.
struct PaxtonPixelFrame {
    double MagLatitude = 0;
    double Mlt = 0;
};
PaxtonPixelFrame PaxtonPixelMagnetic(const PaxtonSetup& s, int col, int row);

// The AARRGGBB value of one pixel (0 outside the latitude window).
std::uint32_t PaxtonPixel(const PaxtonSetup& s, int col, int row);

// The same map painted from a grid of percentages instead of the model:
// `grid` holds 360 x 181 values, longitude 0..359 east as the outer loop and
// latitude -90..90 the inner one (the public nowcast's layout). Pixel
// (col, row) lies on grid point (col - 180, 90 - row); its intensity is the
// value scaled so that kNowcastFullIntensity percent and more are 255, in
// the map's colours of its magnetic local time for `in`.
inline constexpr double kNowcastFullIntensity = 50.0;
void FillNowcastMap(const float* grid, const PaxtonInputs& in, std::uint32_t* pixels, int stride);

// The whole map, row by row (index row * 360 + col).
std::vector<std::uint32_t> FillPaxtonMap(const PaxtonInputs& in);
void FillPaxtonMap(const PaxtonInputs& in, std::uint32_t* pixels, int stride);

// The fade of the map's sphere: it fades in once after each check of the
// "Zhang Paxton (2008)" box (and after the resets the refresh handlers
// request); later maps replace the texture without a fade.
struct PaxtonFade {
    int Tag = 0;
    void ShowPaxtonChange(bool checked) {
        if (checked) Tag = 0;
    }
    void Reset() { Tag = 0; }
    // Called with each handed-back map: true when this one fades in.
    bool TakeFade() {
        if (Tag != 0) return false;
        Tag = 1;
        return true;
    }
};

}  // namespace velmora
