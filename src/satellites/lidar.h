#pragma once
// The lidar beams of the globe: a red line from the Earth's centre to a
// picked star on the constellation sphere (LIDAR) and a green one to the
// picked Sun, Moon or planet (LIDAR2). Here: the beam targets, the star
// description text, the pick of a star by a click on the globe and the
// re-aiming of both beams. No Qt: the view hands in a projection callback
// (scene point -> viewport pixels and depth) and draws the results.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "astro/bodies.h"
#include "astro/stars.h"

namespace velmora::sat {

// A beam target: the end point of the beam in globe-scene coordinates (the
// frame of GeoToScene, at the radius the caller passed) and a
// description of the target.
struct TLidar {
    float X = 0, Y = 0, Z = 0;
    std::string target;
};

// Which beam the globe draws for a selection kind: 1 star (red, LIDAR),
// 2 Sun/Moon/planet (green, LIDAR2), anything else none.
enum class BeamKind { None, Star, Body };
BeamKind BeamForSelection(int selectedObjectKind);
constexpr std::uint32_t kStarBeamColor = 0xFFFF0000;
constexpr std::uint32_t kBodyBeamColor = 0xFF00FF00;

// "Alp Ori  m+0.5 RA 05h55'10" DEC 7.4°": bayer and cons trimmed, two
// blanks, the magnitude with one decimal ("+" before positive values), the
// right ascension and the declination with one decimal.
std::string StarDescription(const BSCrec& star);

// A star projected into the viewport: pixel position already divided by
// the screen scale, and the projected depth (below 0 in front of the camera).
struct ProjectedStar {
    double X = 0, Y = 0;
    double Depth = 0;
};

// The pick rule on already projected stars: the first star (in the given
// order) strictly inside the viewport (0 < x < width, 0 < y < height), in
// front of the camera (Depth < 0) and at most `radius` pixels from the
// click. -1 when none.
constexpr double kLaserPickRadius = 24.0;
int PickProjectedStar(const std::vector<ProjectedStar>& stars, double clickX, double clickY, double width,
                      double height, double radius = kLaserPickRadius);

// The sub-stellar point of a star at the sphere radius: latitude = its
// declination, longitude = its right ascension - GST, wrapped into 0..360.
struct ScenePosition {
    long double X = 0, Y = 0, Z = 0;
};
ScenePosition StarScenePosition(const BSCrec& star, long double gstDeg, long double sphereRadius);

using SceneProjector = std::function<ProjectedStar(const ScenePosition&)>;

// Result of a click on the globe.
struct LaserShot {
    bool Hit = false;
    int StarIndex = -1;           // position in StarList
    std::int64_t HD = 0;
    TLidar Lidar;                 // new LIDAR
    int FigureIndex = -1;         // last figure containing the star, -1 when none
    std::string HintText;         // figure Name + CR + Name_EN, empty when no figure
    std::string InfoLink;         // the figure's article path, empty when no figure
    double HintX = 0, HintY = 0;  // projected point of the star (viewport pixels)
};

// The star pick at viewport position (clickX, clickY). Does nothing (Hit
// false) unless the catalogue is ready. Every star of the list is placed on
// the sphere (StarScenePosition) and projected; the first hit (see
// PickProjectedStar) is picked: cat.SelectedStarHD and cat.SelectedFigure
// are set and the shot describes the beam and the hint. A miss changes
// nothing.
LaserShot ShootWithLaser(SkyCatalogue& cat, long double gstDeg, long double sphereRadius,
                         const SceneProjector& project, double clickX, double clickY, double width,
                         double height);

// Re-aims the star beam at the star `hd` for the current GST (the sky's
// rotation). False (lidar unchanged) when the catalogue is not ready or the
// star is unknown.
bool AimStarBeam(const SkyCatalogue& cat, std::int64_t hd, long double gstDeg, long double sphereRadius,
                 TLidar& lidar);

// The globe's status text of a Sun, Moon or planet: Name, " m" and the
// magnitude, the right ascension, " DEC " and the declination, then the
// distance in AU (Sun and planets) or the illuminated percentage (Moon).
// Uranus, Neptune and Pluto show "m+" in place of "m".
std::string BodyDescription(const TOrbital_Elements& body, int index);

// Re-aims the body beam at the sub-body point of `body` (latitude its DEC,
// longitude RA - GST wrapped into 0..360) at the body's scene distance sR.
// The target text is the caller's description line of the body.
void AimBodyBeam(const TOrbital_Elements& body, long double gstDeg, const std::string& description,
                 TLidar& lidar);

}  // namespace velmora::sat
