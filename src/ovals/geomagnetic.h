#pragma once
// The geomagnetic frame of the oval models: a centred dipole whose north and
// south poles sit at fixed geographic positions chosen by a magnetic epoch,
// and the rotations between dipole and geographic coordinates.
//
// Dipole conventions: a dipole point has colatitude thetaD (degrees from the
// dipole pole) and dipole longitude phiD (degrees); its unit vector is
// (sin thetaD cos phiD, sin thetaD sin phiD, cos thetaD). Dipole longitude
// 180 deg is the meridian through the geographic pole. The southern frame
// is the mirror image of the southern pole in the northern hemisphere: a
// southern point is converted with the south rotation and its latitude then
// negated.
//
// Typical use by the application (main thread):
//   GeomagneticFrame frame;                       // epoch 2020, rotations built
//   // settings read: MagEpochChange(frame, savedIndex)
//   // MagEpoch combo box changed, once start-up has completed:
//   if (auto poles = MagEpochChange(frame, idx)) {
//       // station editor showing item 1 or 2: its latitude/longitude boxes
//       //   get *PoleStationPosition(*poles, item + 1)
//       RewritePoleStations(stations, *poles);    // stations with Index 2 and 3
//       // re-apply the selected station; RefreshCounter = 15; repaint
//   }

#include <array>
#include <optional>

namespace velmora {

// Geographic degrees, north and east positive, longitude in [-180, 180)
// where it comes from a conversion.
struct GeoPoint {
    long double Latitude = 0;
    long double Longitude = 0;
};

// The four pole coordinates, geographic degrees.
struct MagneticPoles {
    long double NorthPoleLatitude = 80.7L;
    long double NorthPoleLongitude = -72.7L;
    long double SouthPoleLatitude = -80.7L;
    long double SouthPoleLongitude = 107.8L;
};

// Items of the MagEpoch combo box, in index order.
inline constexpr std::array<const char*, 3> kMagEpochItems = {"2020", "2012", "1965"};

// Pole coordinates of epoch `index` (0 "2020", 1 "2012", 2 "1965");
// nothing for any other index.
std::optional<MagneticPoles> MagneticPolesForEpoch(int index);
// Index of an epoch item ("2020" -> 0); -1 when unknown.
int MagEpochIndex(const char* item);

// Sets the poles from the epoch table; any other index leaves them
// unchanged and returns false.
bool SetMagneticPoles(MagneticPoles& poles, int index);

using Matrix3 = std::array<std::array<long double, 3>, 3>;

// North: rotation about Y by the pole's colatitude, then about Z by its
// longitude (carries the dipole axis onto the north pole). South: the same
// form for the southern pole mirrored into the north (colatitude =
// SouthPoleLatitude + 90).
struct PoleRotations {
    Matrix3 North{};
    Matrix3 South{};
};

// The rotation of the form above for a pole at colatitude `colatitude` and
// longitude `longitude` (degrees).
Matrix3 PoleRotation(long double colatitude, long double longitude);
PoleRotations BuildPoleRotations(const MagneticPoles& poles);

// Dipole (thetaD, phiD) -> geographic point through rotation m; the
// longitude is in [-180, 180) (+180 is returned as -180).
GeoPoint DipoleToGeographic(const Matrix3& m, long double thetaD, long double phiD);
// The same from the sines and cosines of the two angles (in degrees,
// std::sin(thetaD * kDeg) and so on), for angles shared by several points.
GeoPoint DipoleToGeographic(const Matrix3& m, long double sinTheta, long double cosTheta, long double cosPhi,
                            long double sinPhi);
// Geographic (latitude, longitude) -> dipole latitude (90 - colatitude) and
// dipole longitude (-180, 180], through the transpose of m.
GeoPoint GeographicToDipole(const Matrix3& m, long double latitude, long double longitude);

// Poles and rotations together, as the application keeps them: created with
// the 2020 poles and their rotations.
struct GeomagneticFrame {
    MagneticPoles Poles;
    PoleRotations Rotations = velmora::BuildPoleRotations(MagneticPoles{});
    int MagEpoch = 0;

    void BuildPoleRotations() { Rotations = velmora::BuildPoleRotations(Poles); }
};

// Northern conversion: the geographic point of a northern dipole point.
GeoPoint DipoleToGeographicNorth(const GeomagneticFrame& f, long double thetaD, long double phiD);
// Southern conversion as the oval models use it: the mirrored conversion
// with the latitude already negated (a point in the southern hemisphere).
GeoPoint DipoleToGeographicSouth(const GeomagneticFrame& f, long double thetaD, long double phiD);
// The raw southern conversion (latitude not negated).
GeoPoint DipoleToGeographicSouthMirrored(const GeomagneticFrame& f, long double thetaD, long double phiD);

// The model side of a change of the magnetic epoch: sets the poles and
// rebuilds the rotations. Returns the new poles, or nothing (and changes
// nothing) for an unknown index. The caller then rewrites the two pole
// stations (RewritePoleStations), updates the station editor when it shows
// station 2 or 3 (PoleStationPosition), re-applies the selected station and
// requests a heavy refresh.
std::optional<MagneticPoles> MagEpochChange(GeomagneticFrame& f, int index);

// Where the pole station with list Index `stationIndex` belongs: the north
// pole for Index 2, the south pole for Index 3, nothing for any other.
std::optional<GeoPoint> PoleStationPosition(const MagneticPoles& poles, int stationIndex);

// Rewrites the pole stations of a station list: every record whose `Index`
// is 2 gets the north pole's `latitude`/`Longitude`, Index 3 the south
// pole's. Works on any range of records with those three fields.
template <class Stations>
int RewritePoleStations(Stations& stations, const MagneticPoles& poles) {
    int changed = 0;
    for (auto& s : stations) {
        if (const auto p = PoleStationPosition(poles, static_cast<int>(s.Index))) {
            s.latitude = p->Latitude;
            s.Longitude = p->Longitude;
            ++changed;
        }
    }
    return changed;
}

}  // namespace velmora
