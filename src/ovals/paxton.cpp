#include "ovals/paxton.h"

#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kDegD = kPiD / 180.0;
constexpr double kRadD = 180.0 / kPiD;

// The map's fixed dipole: pole colatitude and longitude, degrees.
constexpr double kPoleColatitude = 9.9;
constexpr double kNorthPoleLongitude = -72.2;
constexpr double kSouthPoleLongitude = 107.8;

double Wrap360(double x) {
    double r = std::fmod(x, 360.0);
    if (r < 0) r += 360.0;
    if (r >= 360.0) r = 0;
    return r;
}

double Clamp1(double v) { return v > 1 ? 1 : (v < -1 ? -1 : v); }

struct DipoleLatLon {
    double lat, lon;
};

// Geographic -> dipole through the transpose of m.
DipoleLatLon ToDipole(const Matrix3& m, double latitude, double longitude) {
    const double cl = std::cos(latitude * kDegD);
    const double g0 = cl * std::cos(longitude * kDegD), g1 = cl * std::sin(longitude * kDegD),
                 g2 = std::sin(latitude * kDegD);
    const double v0 = double(m[0][0]) * g0 + double(m[1][0]) * g1 + double(m[2][0]) * g2;
    const double v1 = double(m[0][1]) * g0 + double(m[1][1]) * g1 + double(m[2][1]) * g2;
    const double v2 = double(m[0][2]) * g0 + double(m[1][2]) * g1 + double(m[2][2]) * g2;
    return {90.0 - std::acos(Clamp1(v2)) * kRadD, std::atan2(v1, v0) * kRadD};
}

// Hemispheric power function; the branch follows the current Kp.
double HemisphericPower(double v, double kpNow) {
    return kpNow > 5 ? 20.47 + 4.592 * std::exp(0.4731 * v) : -33.99 + 38.66 * std::exp(0.1967 * v);
}

// Modified Epstein function of one bin at colatitude x for the harmonics of
// theta in cs (cos 1..6) and sn (sin 1..6).
double Epstein(const std::array<std::array<double, 4>, 13>& bin, const double* cs, const double* sn,
               double x) {
    double p[4];
    for (int q = 0; q < 4; ++q) {
        double v = bin[0][q];
        for (int k = 0; k < 6; ++k) v += bin[1 + k][q] * cs[k] + bin[7 + k][q] * sn[k];
        p[q] = v;
    }
    const double e = std::exp((x - p[1]) / p[3]);
    return p[0] * std::exp((x - p[1]) / p[2]) / ((1.0 + e) * (1.0 + e));
}

}  // namespace

const ZhangPaxtonTable& ZhangPaxtonCoefficients() {
    // Per bin, rows: constant, cos 1..6 theta, sin 1..6 theta; columns A, B, C, D.
    static const ZhangPaxtonTable table = {{
    // Kp bin 0 (representative Kp 0.75):
    {{
        {{3.2402978, 18.221647, 2.8442195, 1.833681}},  // constant
        {{1.3291109, 6.0779378, 0.2931214, -0.3873319}},  // cos 1θ
        {{0.4209809, -1.3235271, -0.5383766, 0.009455}},  // cos 2θ
        {{0.4779546, 0.2553541, 0.2728634, 0.0548413}},  // cos 3θ
        {{-0.3673774, 0.0980007, 0.2950094, -0.011393}},  // cos 4θ
        {{0.0557991, 0.0075817, -0.0456968, -0.0434681}},  // cos 5θ
        {{-0.0556684, -0.0050137, 0.0073026, 0.0562728}},  // cos 6θ
        {{-0.1914775, 1.3812608, 0.813363, 0.1214365}},  // sin 1θ
        {{0.08027, -0.0211661, -0.3734801, -0.2901524}},  // sin 2θ
        {{-0.4206442, -0.1240047, -0.0874247, 0.2791531}},  // sin 3θ
        {{-0.0354484, 0.341596, -0.0607254, -0.176418}},  // sin 4θ
        {{-0.201748, -0.1074103, 0.1679693, 0.0400522}},  // sin 5θ
        {{-0.0298214, 0.2863931, -0.0456554, -0.1214534}},  // sin 6θ
    }},
    // Kp bin 1 (representative Kp 2.25):
    {{
        {{6.3011691, 19.88241, 2.9663179, 1.8560835}},  // constant
        {{3.2522103, 6.5577617, 0.8165399, -0.3102606}},  // cos 1θ
        {{-0.2114976, -1.5086115, -0.3559603, 0.0363061}},  // cos 2θ
        {{0.3216365, 0.545794, 0.3101074, 0.0574751}},  // cos 3θ
        {{-0.32369, -0.0926016, 0.0969373, -0.0304515}},  // cos 4θ
        {{0.1705425, -0.0363445, -0.0530104, 0.0657831}},  // cos 5θ
        {{0.091987, -0.080163, -0.0685254, 0.0046886}},  // cos 6θ
        {{-0.6934043, 1.615614, 0.7957589, -0.0660346}},  // sin 1θ
        {{-0.1779372, -0.0385058, -0.4427029, -0.3614867}},  // sin 2θ
        {{-0.3675894, -0.184416, -0.1514768, 0.1820734}},  // sin 3θ
        {{-0.0095432, 0.2427321, 0.0079244, -0.1546944}},  // sin 4θ
        {{-0.2508516, -0.1503851, 0.1311359, 0.0449006}},  // sin 5θ
        {{-0.0501051, 0.1889811, -0.0278058, -0.0735363}},  // sin 6θ
    }},
    // Kp bin 2 (representative Kp 3.75):
    {{
        {{9.5988037, 21.479304, 3.1926672, 1.9755171}},  // constant
        {{5.1430543, 6.607545, 1.2270596, -0.3518031}},  // cos 1θ
        {{-1.7371661, -1.2566572, -0.005454, -0.0143734}},  // cos 2θ
        {{-0.2230598, 0.3451542, 0.1229414, -0.0291659}},  // cos 3θ
        {{0.0422935, -0.05647, 0.0573293, -0.0337693}},  // cos 4θ
        {{-0.0122696, -0.1576626, -0.0562889, 0.0388444}},  // cos 5θ
        {{0.008051, 0.2253359, 0.095604, 0.0575712}},  // cos 6θ
        {{-0.6726416, 1.2164832, 0.4361579, -0.1477385}},  // sin 1θ
        {{-0.0727642, -0.2300587, -0.5028849, -0.239016}},  // sin 2θ
        {{0.1200389, -0.3520732, -0.2906078, 0.1048181}},  // sin 3θ
        {{0.0465696, 0.2226716, 0.051408, -0.1010366}},  // sin 4θ
        {{-0.4557674, -0.0385575, 0.0760109, -0.0255308}},  // sin 5θ
        {{-0.1550104, 0.13106, 0.0308203, -0.0628866}},  // sin 6θ
    }},
    // Kp bin 3 (representative Kp 5.25):
    {{
        {{12.246801, 23.511121, 3.7091436, 2.1764069}},  // constant
        {{7.0481969, 6.1681312, 1.3842879, -0.4713056}},  // cos 1θ
        {{-3.0928509, -0.7124293, 0.1899543, -0.0948302}},  // cos 2θ
        {{-1.2935699, 0.2640897, 0.0647574, -0.1372124}},  // cos 3θ
        {{0.0884275, -0.2602568, -0.0045988, -0.0509513}},  // cos 4θ
        {{-0.0274394, 0.02115, 0.0295777, 0.0340843}},  // cos 5θ
        {{-0.272369, 0.226095, 0.1237925, -0.0056936}},  // cos 6θ
        {{-1.0729358, 1.043448, 0.4866616, -0.2832799}},  // sin 1θ
        {{0.1829594, -0.3088645, -0.4396647, -0.0853116}},  // sin 2θ
        {{0.6604424, -0.6493409, -0.3368631, 0.0876408}},  // sin 3θ
        {{0.1005881, 0.3886247, 0.2038886, 0.07081}},  // sin 4θ
        {{-0.3857214, -0.0406112, 0.0022551, -0.0345108}},  // sin 5θ
        {{-0.3237388, -0.0072146, 0.0360084, -0.0328183}},  // sin 6θ
    }},
    // Kp bin 4 (representative Kp 7.0):
    {{
        {{17.185531, 27.197799, 5.1669995, 2.5417068}},  // constant
        {{11.323595, 5.3379375, 1.1495666, -0.6063337}},  // cos 1θ
        {{-1.2885997, -1.1071272, 0.0676676, 0.0136708}},  // cos 2θ
        {{-0.8853908, 0.3888829, -0.13391, -0.0624044}},  // cos 3θ
        {{1.2169522, -0.4494379, -0.0978956, 0.0024086}},  // cos 4θ
        {{0.9936972, -0.234643, -0.2247035, 0.0623906}},  // cos 5θ
        {{0.3355213, 0.3541175, 0.0702655, 0.0125311}},  // cos 6θ
        {{-1.8969096, -0.7900455, 0.0107553, -0.307588}},  // sin 1θ
        {{-1.5002061, 0.5940236, 0.2318213, 0.0774584}},  // sin 2θ
        {{-0.4722835, -0.7037725, -0.1692764, -0.1040405}},  // sin 3θ
        {{-1.874663, 0.4504852, 0.5258857, -0.040223}},  // sin 4θ
        {{-0.8323257, 0.2860252, 0.1850265, -0.098917}},  // sin 5θ
        {{0.1062067, -0.4846608, -0.2689677, 0.0636382}},  // sin 6θ
    }},
    // Kp bin 5 (representative Kp 9.0):
    {{
        {{33.43544, 30.688625, 5.9308809, 4.1004123}},  // constant
        {{24.269584, 3.9275374, 0.3238901, -0.4237273}},  // cos 1θ
        {{-4.0539849, -2.4440639, -0.9602533, -0.1556447}},  // cos 2θ
        {{-5.0305214, 1.8123949, 0.2338884, 0.2188714}},  // cos 3θ
        {{-1.7500538, -0.2253542, 0.4168486, -0.0093918}},  // cos 4θ
        {{-0.8196342, 0.404406, -0.1198387, -0.0095218}},  // cos 5θ
        {{-0.7520601, -1.2894243, -0.5288058, 0.089657}},  // cos 6θ
        {{-5.9059449, -2.6264976, 0.8511741, -0.6852183}},  // sin 1θ
        {{-0.1670781, 3.0068989, 0.9358651, -0.0488459}},  // sin 2θ
        {{2.8623939, -2.5030701, -1.2186771, 0.3298003}},  // sin 3θ
        {{0.9153974, 0.7056867, 0.1745191, 0.1314771}},  // sin 4θ
        {{1.5992821, -0.1550183, -0.3299605, -0.1826762}},  // sin 5θ
        {{0.9162504, -0.7857376, -0.2456667, 0.2985601}},  // sin 6θ
    }},
    }};
    return table;
}

const std::array<double, 6>& ZhangPaxtonBinKp() {
    static const std::array<double, 6> kp = {0.75, 2.25, 3.75, 5.25, 7.0, 9.0};
    return kp;
}

int ZhangPaxtonLowerBin(double kp) {
    const double c = std::nearbyint(kp * 100.0);
    if (c < 225) return 0;
    if (c < 375) return 1;
    if (c < 525) return 2;
    if (c < 700) return 3;
    return 4;
}

double MaxEnergyFlux(double kp) {
    if (kp <= 0) return 1.65;
    if (kp <= 7) {
        const double k2 = kp * kp;
        return 1.65 - 0.19 * kp + 0.83 * k2 - 0.21 * k2 * kp + 0.018 * k2 * k2;
    }
    if (kp <= 9) return 24.99 + 8.73 * kp - 3.08 * kp * kp + 0.225 * kp * kp * kp;
    return 20.25;
}

double PaxtonLowerLatitude(double kp) { return 65.7555 - 1.94619 * kp; }

double EnergyFlux(double magLat, double mlt, double kp) {
    const double x = 90.0 - std::fabs(magLat);
    const int lo = ZhangPaxtonLowerBin(kp);
    const double theta = mlt * kPiD / 12.0;
    double cs[6], sn[6];
    for (int k = 0; k < 6; ++k) {
        cs[k] = std::cos((k + 1) * theta);
        sn[k] = std::sin((k + 1) * theta);
    }
    const auto& table = ZhangPaxtonCoefficients();
    const double eLo = Epstein(table[std::size_t(lo)], cs, sn, x);
    const double eHi = Epstein(table[std::size_t(lo + 1)], cs, sn, x);
    const double hpK = HemisphericPower(kp, kp);
    const double hpLo = HemisphericPower(ZhangPaxtonBinKp()[std::size_t(lo)], kp);
    const double hpHi = HemisphericPower(ZhangPaxtonBinKp()[std::size_t(lo + 1)], kp);
    const double flux = eLo * (hpHi - hpK) / (hpHi - hpLo) + eHi * (hpK - hpLo) / (hpHi - hpLo);
    return flux > 0 ? flux : 0.0;
}

std::uint32_t IntensityColor(int intensity, double mlt) {
    const double m = mlt <= 12 ? 24.0 - mlt : mlt;
    const double c = std::clamp(std::nearbyint(255.0 * m / 24.0), 0.0, 255.0);
    const auto g = static_cast<std::uint32_t>(c);
    const auto a = static_cast<std::uint32_t>(std::clamp(intensity, 0, 255));
    return (a << 24) | ((255u - g) << 16) | (g << 8);
}

PaxtonSetup PreparePaxton(const PaxtonInputs& in) {
    PaxtonSetup s;
    s.In = in;
    s.North = PoleRotation(kPoleColatitude, kNorthPoleLongitude);
    s.South = PoleRotation(kPoleColatitude, kSouthPoleLongitude);
    const double sunLon = in.RA_Sun - in.GST;
    s.SunMagLongitudeNorth = ToDipole(s.North, in.DECL_Sun, sunLon).lon;
    s.SunMagLongitudeSouth = ToDipole(s.South, -in.DECL_Sun, sunLon).lon;
    s.LowerLatitude = PaxtonLowerLatitude(in.Kp);
    s.MaxFlux = MaxEnergyFlux(in.Kp);
    return s;
}

PaxtonPixelFrame PaxtonPixelMagnetic(const PaxtonSetup& s, int col, int row) {
    const double lon = col - 180.0;
    const bool south = row >= 90;
    // The southern point is mirrored into the north: its distance from the
    // south pole, j, becomes a colatitude.
    const int j = south ? 179 - row : row;
    const DipoleLatLon d = ToDipole(south ? s.South : s.North, 90.0 - j, lon);
    const double sun = south ? s.SunMagLongitudeSouth : s.SunMagLongitudeNorth;
    return {d.lat, Wrap360(d.lon + 180.0 - sun) / 15.0};
}

std::uint32_t PaxtonPixel(const PaxtonSetup& s, int col, int row) {
    const PaxtonPixelFrame f = PaxtonPixelMagnetic(s, col, row);
    if (!(f.MagLatitude > s.LowerLatitude - 2.0 && f.MagLatitude < 85.0)) return 0;
    const double flux = EnergyFlux(f.MagLatitude, f.Mlt, s.In.Kp);
    const double level = std::min(std::nearbyint(flux / s.MaxFlux * 255.0), 255.0);
    return IntensityColor(static_cast<int>(level), f.Mlt);
}

void FillPaxtonMap(const PaxtonInputs& in, std::uint32_t* pixels, int stride) {
    const PaxtonSetup s = PreparePaxton(in);
    for (int row = 0; row < kPaxtonHeight; ++row)
        std::fill(pixels + std::ptrdiff_t(row) * stride, pixels + std::ptrdiff_t(row) * stride + kPaxtonWidth, 0u);
    for (int i = 0; i < kPaxtonWidth; ++i)
        for (int j = 0; j < 90; ++j) {
            pixels[std::ptrdiff_t(j) * stride + i] = PaxtonPixel(s, i, j);
            pixels[std::ptrdiff_t(179 - j) * stride + i] = PaxtonPixel(s, i, 179 - j);
        }
}

void FillNowcastMap(const float* grid, const PaxtonInputs& in, std::uint32_t* pixels, int stride) {
    const PaxtonSetup s = PreparePaxton(in);
    for (int row = 0; row < kPaxtonHeight; ++row)
        for (int col = 0; col < kPaxtonWidth; ++col) {
            const int lon = (col + 180) % 360, lat = 90 - row;
            const double v = grid[lon * 181 + lat + 90];
            const double level = std::clamp(std::nearbyint(v / kNowcastFullIntensity * 255.0), 0.0, 255.0);
            pixels[std::ptrdiff_t(row) * stride + col] =
                level > 0 ? IntensityColor(static_cast<int>(level), PaxtonPixelMagnetic(s, col, row).Mlt) : 0u;
        }
}

std::vector<std::uint32_t> FillPaxtonMap(const PaxtonInputs& in) {
    std::vector<std::uint32_t> px(std::size_t(kPaxtonWidth) * kPaxtonHeight, 0u);
    FillPaxtonMap(in, px.data(), kPaxtonWidth);
    return px;
}

}  // namespace velmora
