#pragma once
// Arithmetic of the globe scene, free of any toolkit: geographic to scene
// coordinates, the oval meshes, the camera rig and the placement of the
// solar-system bodies. The GL view only applies what these return.
//
// Scene frame of the Earth (`SphereEarth`, local): the surface has radius
// 0.5, Greenwich on the equator lies on -X, 90 deg E on -Z and north on -Y.
// The Earth node is scaled by kEarthScale, so in the viewport's frame the
// Earth's radius is 3.5 units.

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "astro/bodies.h"
#include "ovals/ovals.h"

namespace velmora {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

inline constexpr double kEarthScale = 7.0;          // x-scale of SphereEarth
inline constexpr double kEarthDiameterKm = 12742.0;
inline constexpr double kAuKm = 149597870.7;

// Radii in the Earth's local frame.
inline constexpr float OvalRadius = 0.515f;   // ovals, Ball, MNP, MSP, Ball3, Ball5
inline constexpr float kViewMarkerRadius = 0.53f;  // Ball2
inline constexpr float kHaloRadius = 0.61f;        // Ball4

// X = R cos(lat) cos(lon + 180), Y = -R sin(lat), Z = R cos(lat) sin(lon + 180).
Vec3 GeoToScene(long double latitude, long double longitude, long double radius);

// Positions of one oval mesh: three floats per vertex, 16-bit indices.
struct OvalMeshData {
    std::vector<float> Vertices;          // x, y, z per vertex
    std::vector<std::uint16_t> Indices;   // two triangles per quad
    int vertexCount() const { return static_cast<int>(Vertices.size() / 3); }
};

// The band mesh (quads 20..219) and the noon-sector mesh (the others) of
// one electron band, buffers sized 800/1200 and 160/240.
struct OvalBandMeshes {
    OvalMeshData Band;
    OvalMeshData Cusp;
};
OvalBandMeshes BuildOvalBandMeshes(const OvalBand& band);
// All 240 quads: 960 vertices, 1440 indices.
OvalMeshData BuildProtonOvalMesh(const OvalBand& band);
// Appends the quad joining samples i and i + 1 (vertices: equatorward i,
// poleward i, poleward i+1, equatorward i+1; indices v+1 v+2 v+3 v+3 v v+1).
void AppendOvalQuad(OvalMeshData& mesh, const OvalBand& band, int i);

// ---- camera rig --------------------------------------------------------

// DummyY (rotation about Y, degrees) -> DummyX (rotation about X) ->
// CameraZ at (0, 0, Z) with Z < 0, aimed at the Earth's centre.
struct CameraRig {
    double RotationX = 0;  // DummyX
    double RotationY = 0;  // DummyY
    double Z = -20;        // CameraZ position
};

inline constexpr double kZoomNearLimit = -5.0;
inline constexpr double kZoomFarLimit = -100.0;
inline constexpr double kCameraViewAngle = 60.0;

// The camera's position in the viewport frame.
Vec3 CameraPosition(const CameraRig& rig);
// The rig's transform applied to a direction given in the camera's frame
// (used for the camera's up vector).
Vec3 RigRotate(const CameraRig& rig, const Vec3& v);

struct GeoLocation {
    long double Latitude = 0;
    long double Longitude = 0;
};
// The geographic point under a camera at `c`.
GeoLocation ViewLocationFromCamera(const Vec3& c);

// Degrees per pixel of a drag: |Z|/40 when Z > -10, else 0.3.
double DragSensitivity(double z);
// One drag step from `fdown` to (x, y): turns the rig, returns the new view
// location; the caller stores (x, y) as the next `fdown`.
GeoLocation DragStep(CameraRig& rig, double fdownX, double fdownY, double x, double y);

// Z + delta when strictly between -100 and -5, otherwise nothing.
std::optional<double> ZoomWithinLimits(double z, double delta);

// Stop values of the fly-to animations for a station.
struct FlyToStops {
    double RotationX = 0;
    double RotationY = 0;
    double Z = 0;
};
FlyToStops FlyToStopValues(long double latitude, long double longitude, double viewAltitude);

// Ball5 shows and Ball2 clicks mark only when the camera is close.
bool CameraIsClose(double z, double zoomStep);

// "https://<host>/ui/reverse.html?format=html&lat=..&lon=..&zoom=10" without
// the host part: the path and query.
std::string ReverseGeocodePath(long double latitude, long double longitude);

// Animation curve of the fly-to (in-out, quadratic), t in [0, 1].
double InOutQuad(double t);

// ---- solar-system bodies -----------------------------------------------

// Scene units per kilometre for an Earth of x-scale `earthScale`.
inline double SceneScale(double earthScale = kEarthScale) { return earthScale / kEarthDiameterKm; }

struct BodyPlacement {
    Vec3 Position;                 // viewport frame
    double Distance = 0;           // sR
    double Scale = 0;              // sphere scale (all axes)
    double ClickScale = 0;         // click sphere scale, relative to the body
    double RotationY = 0;          // degrees, Sun and Moon
};

struct SolarSystemPlacement {
    std::array<BodyPlacement, kBodyCount> Bodies;
    Vec3 SunLight;                 // = Bodies[kSun].Position
    double StarmapRotationY = 0;   // GST in [0, 360)
    Vec3 Aries;
    double AriesScale = 2;
};

// Fills sR, X1, Y1, Z1 of every body record and returns the positions and
// sizes of the spheres. `clockTime` turns the Sun's texture.
SolarSystemPlacement PlaceSolarSystem(Ephemeris& eph, long double gst, long double raSun,
                                      long double declSun, TDateTime clockTime,
                                      double earthScale = kEarthScale);

// Direction of a body of right ascension and declination (degrees) at
// `distance`, for sidereal time `gst`.
Vec3 BodyScenePosition(long double ra, long double dec, long double gst, double distance);

// The Moon is hidden when it stands more than 80 deg above the view
// location.
inline bool MoonOccludes(long double moonElevation) { return moonElevation > 80.0L; }
// "Dark side of the Moon" shows instead of the view location when the
// camera is farther from the centre than the Moon.
inline bool ShowDarkSide(double cameraZ, const Vec3& moon) {
    return std::abs(cameraZ) > std::sqrt(moon.x * moon.x + moon.y * moon.y + moon.z * moon.z);
}

// Status text of a click on body `index` (0 Sun, 1 Moon, 2 Mercury ..).
std::string BodyClickText(const TOrbital_Elements& body, int index);
inline constexpr const char* kAriesClickText = "Aries  RA 0h 0m 0s DEC 0\u00b0";
inline constexpr const char* kAriesArticle = "/wiki/First_Point_of_Aries";

// The view-location text: "N69°39'12\" E18°55'00\" " (latitude, blank,
// longitude, blank).
std::string ViewLocationText(long double latitude, long double longitude);

// What a globe picture shows of the things that move with the clock, as
// the view last drew it or would draw it now: pixel positions (x, y pairs;
// NaN for a point behind the camera), angles in degrees (icon turns) and
// tags (counts, colours, visibility flags). A new frame is worth drawing
// only when these moved.
struct GlobePictureMarks {
    std::vector<double> pixels;
    std::vector<double> angles;
    std::vector<std::uint32_t> tags;
};

// Whether `now` differs visibly from `drawn`: another count or tag, a point
// that appeared, went behind the camera or moved by `pixelTolerance` or
// more in x or y, an angle turned by `angleTolerance` degrees or more.
bool GlobePictureMoved(const GlobePictureMarks& drawn, const GlobePictureMarks& now,
                       double pixelTolerance = 0.5, double angleTolerance = 1.0);

}  // namespace velmora
