#pragma once
// Auroral oval boundaries of both hemispheres from Kp: the Starkov (1994)
// model and the Soraas (2020) electron and proton ovals, sampled on one grid
// of magnetic local time (MLT) and converted through the geomagnetic frame
// to geographic points.
//
// MLT grid: 241 samples, i = 0 .. 240, MLT t_i = 12 - i/10 hours (sample 0
// and 240 are magnetic noon, 120 is magnetic midnight), so a ring of
// samples is closed.
//
// Interface for the application (all on the main thread, from the refresh
// cycle):
//
//   OvalState ovals;                        // kept with the window's state
//   OvalInputs in{Kp, GST, RA_Sun};         // degrees
//   if (ComboBoxOvals index == 0) MakeStarkovOvals(ovals, in, frame, &meshes);
//   else                          MakeSoraasOvals(ovals, in, frame, &meshes);
//   // ovals.NorthOvalPoints / ovals.SouthOvalPoints: 482 points each
//   // ovals.Bands: the geographic boundary samples for the globe's meshes
//
// Kp is used as given (not clamped); both models are fitted for 0 .. 9,
// where every boundary exists and the rings are closed and do not cross.
//
// `meshes` is optional: an OvalMeshBuilder implemented by the globe, which
// receives the proton meshes' visibility and every band in the order the
// meshes are rebuilt. Without it the point lists and ovals.Bands are the
// whole output.

#include <array>
#include <vector>

#include "ovals/geomagnetic.h"

namespace velmora {

inline constexpr int kOvalSamples = 241;
inline constexpr int kOvalPointCount = 2 * kOvalSamples;  // 482

// One stored boundary point: geographic degrees in single precision,
// latitude north positive, Longitude east positive in [-180, 180).
struct TOvalPoint {
    float latitude = 0;
    float Longitude = 0;
};
using TOvalPoints = std::vector<TOvalPoint>;

using OvalSampleArray = std::array<long double, kOvalSamples>;

// MLT of sample i: 12 - i/10 hours (from 12 down to -12).
long double OvalSampleMlt(int i);
// The same brought into [0, 24): 12 - i/10 for i <= 120, 36 - i/10 after.
long double OvalSampleMlt24(int i);
// Dipole longitude (degrees, [0, 360)) of MLT `mlt` hours for a pole at
// geographic longitude `poleLongitude`: mlt*15 + 180 + (raSun - gst) -
// poleLongitude.
long double OvalMagLongitude(long double mlt, long double gst, long double raSun,
                             long double poleLongitude);

enum class Hemisphere { North = 0, South = 1 };

// Which of the six bands a set of samples describes.
enum class OvalBandKind { ElectronNorth = 0, ElectronSouth, ProtonNorth, ProtonSouth };

// One band (equatorward and poleward boundary) of one hemisphere at the 241
// MLT samples: the dipole coordinates and the converted geographic points
// (southern latitudes negative), in extended precision. This is what a
// globe mesh builder needs: for i = 0 .. 239 one quad joins samples i and
// i + 1; sample 240 repeats sample 0.
struct OvalBand {
    OvalBandKind Kind = OvalBandKind::ElectronNorth;
    OvalSampleArray MagLongitude{};            // dipole longitude, degrees
    OvalSampleArray EquatorwardColatitude{};   // degrees from the magnetic pole
    OvalSampleArray PolewardColatitude{};
    std::array<GeoPoint, kOvalSamples> Equatorward{};
    std::array<GeoPoint, kOvalSamples> Poleward{};

    Hemisphere hemisphere() const {
        return (Kind == OvalBandKind::ElectronSouth || Kind == OvalBandKind::ProtonSouth)
                   ? Hemisphere::South
                   : Hemisphere::North;
    }
};

// Quads of the electron band: quad i joins samples i and i + 1 (i = 0 ..
// 239). Quads 20 .. 219 (MLT 10 h through midnight to 14 h) form the band
// mesh (200 quads: 800 vertices, 1200 indices); the others the noon-sector
// mesh (40 quads: 160 vertices, 240 indices). Proton meshes take all 240.
inline constexpr int kOvalQuads = kOvalSamples - 1;
constexpr bool IsCuspQuad(int i) { return i < 20 || i > 219; }

// The globe's side of an oval refresh. Calls come in this order:
// SetProtonOvalsVisible, then BuildOvalBand for the north and the south
// electron band (which also back NorthOvalPoints/SouthOvalPoints), then for
// the Soraas model BuildProtonOval north and south.
class OvalMeshBuilder {
public:
    virtual ~OvalMeshBuilder() = default;
    virtual void SetProtonOvalsVisible(bool visible) = 0;
    // OvalN/CuspN or OvalS/CuspS: quads 20 <= i <= 219 into the band mesh,
    // the others into the noon-sector (cusp) mesh.
    virtual void BuildOvalBand(const OvalBand& band) = 0;
    // ProtonOvalN / ProtonOvalS: all 240 quads.
    virtual void BuildProtonOval(const OvalBand& band) = 0;
};

// The inputs of one refresh, degrees.
struct OvalInputs {
    long double Kp = 3;
    long double GST = 0;     // Greenwich sidereal time
    long double RA_Sun = 0;  // Sun's right ascension
};

enum class OvalModel { Starkov = 0, Soraas = 1 };

// Working arrays and results of the last refresh.
struct OvalState {
    // Dipole longitude of each sample, [0] north, [1] south.
    std::array<OvalSampleArray, 2> OvalMagLongitudes{};
    // Boundary colatitudes of the hemisphere or band computed last:
    // [0] equatorward, [1] poleward.
    std::array<OvalSampleArray, 2> OvalColatitudes{};
    // The electron ovals: entry i (0..240) equatorward boundary at sample
    // i, entry 241 + i the poleward boundary. Always 482 entries after a
    // refresh.
    TOvalPoints NorthOvalPoints, SouthOvalPoints;
    // Bands of the last refresh: electron north and south always, proton
    // north and south only when ProtonOvalsVisible.
    OvalBand ElectronNorth, ElectronSouth, ProtonNorth, ProtonSouth;
    bool ProtonOvalsVisible = false;
    OvalModel Model = OvalModel::Starkov;
};

// Converts the boundary samples of `band` (kind, longitudes, colatitudes
// already set) to geographic points; the southern kinds use the mirrored
// southern conversion with negated latitudes.
void ConvertOvalBand(OvalBand& band, const GeomagneticFrame& frame);
// The 482-entry point list of an electron band (single precision;
// longitudes kept in [-180, 180) after rounding).
TOvalPoints OvalPointList(const OvalBand& band);
TOvalPoint ToOvalPoint(const GeoPoint& g);

// ---- Starkov (1994) ----------------------------------------------------

enum class StarkovBoundary { Poleward = 0, Equatorward = 1 };

// Per boundary the seven coefficients A0, A1, alpha1, A2, alpha2, A3,
// alpha3, each a cubic b0 + b1 x + b2 x^2 + b3 x^3 in x = log10|AL|.
using StarkovTable = std::array<std::array<std::array<long double, 4>, 7>, 2>;
const StarkovTable& StarkovCoefficients();

// AL index (nT) from Kp: 18 - 12.3 Kp + 27.2 Kp^2 - 2 Kp^3.
long double StarkovAL(long double kp);
// The seven evaluated coefficients of a boundary at Kp.
std::array<long double, 7> StarkovBoundaryCoefficients(StarkovBoundary b, long double kp);
// Colatitude (degrees from the magnetic pole) of a boundary at MLT `mlt`
// hours for the evaluated coefficients.
long double StarkovColatitude(const std::array<long double, 7>& c, long double mlt);
long double StarkovColatitude(StarkovBoundary b, long double kp, long double mlt);

// Fills both hemispheres from the Starkov model (the south mirrors the
// north in dipole coordinates) and hides the proton ovals.
void MakeStarkovOvals(OvalState& state, const OvalInputs& in, const GeomagneticFrame& frame,
                      OvalMeshBuilder* meshes = nullptr);

// ---- Soraas (2020) -----------------------------------------------------

enum class SoraasBoundary {
    NorthEquatorward = 0,
    NorthPoleward = 1,
    SouthEquatorward = 2,
    SouthPoleward = 3,
};

// Each coefficient is c0 + c1 Kp + c2 Kp^2. Electron conics: A, B, C, D, E,
// F of A x^2 + B x y + C y^2 + D x + E y + F = 0, x = r cos(theta),
// y = r sin(theta), r magnetic latitude, theta = MLT * 15 deg. Proton
// Fourier curves: a0, a1, b1, a2, b2, w.
using SoraasTable = std::array<std::array<std::array<long double, 3>, 6>, 4>;
const SoraasTable& SoraasElectronCoefficients();
const SoraasTable& SoraasProtonCoefficients();

// Magnetic latitude (degrees) of an electron boundary at MLT u hours.
long double SoraasElectronLatitude(SoraasBoundary b, long double kp, long double u);
// Discriminant t^2 - 4 F q of the conic at MLT u (positive where the
// boundary exists).
long double SoraasElectronDiscriminant(SoraasBoundary b, long double kp, long double u);
// Magnetic latitude (degrees) of a proton boundary at MLT u in [0, 24).
long double SoraasProtonLatitude(SoraasBoundary b, long double kp, long double u);

// Fills the electron ovals of both hemispheres from their own fits, then
// the proton ovals, and shows the proton ovals.
void MakeSoraasOvals(OvalState& state, const OvalInputs& in, const GeomagneticFrame& frame,
                     OvalMeshBuilder* meshes = nullptr);

// The electron oval points of one hemisphere alone (NorthOvalPoints or
// SouthOvalPoints of MakeOvals for the same inputs, without the rest).
TOvalPoints MakeElectronOvalPoints(OvalModel model, Hemisphere hemisphere, const OvalInputs& in,
                                   const GeomagneticFrame& frame);

// The selected model.
void MakeOvals(OvalModel model, OvalState& state, const OvalInputs& in,
               const GeomagneticFrame& frame, OvalMeshBuilder* meshes = nullptr);

}  // namespace velmora
