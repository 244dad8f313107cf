#pragma once
// Drawing inputs and helpers for the rocket track and the lidar beams, for
// the globe and the sky view. Plain structs the 3D view turns into lines,
// and a painter helper the all-sky picture calls with its own projection.

#include <QPointF>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "satellites/lidar.h"
#include "satellites/rockets.h"

class QPainter;

namespace velmora::sat {

constexpr std::uint32_t kRocketTrackColor = 0xFFFFA500;  // orange
constexpr double kRocketTrackOpacity = 0.6;
constexpr double kRocketSkyLineWidth = 4.0;

// One straight line in globe-scene coordinates (the frame of
// GeoToScene) with its colour and opacity.
struct SceneLine {
    ScenePoint From, To;
    std::uint32_t Color = 0;  // AARRGGBB
    double Opacity = 1.0;
};

// The globe's rocket lines: consecutive samples joined, orange at 0.6.
// Empty unless `shown` (the "Rocket" box) and the trajectory is loaded.
std::vector<SceneLine> RocketGlobeLines(const RocketState& state, bool shown);

// The beam the globe draws for the selection kind: from the Earth's centre
// to LIDAR (kind 1, red) or LIDAR2 (kind 2, green); none otherwise.
std::optional<SceneLine> BeamLine(int selectedObjectKind, const TLidar& lidar, const TLidar& lidar2);

// The sky view's rocket track: every sample seen from the station
// (RocketSampleAzEl, elevations below 0 set to 0), projected by `project`
// (azimuth, elevation in degrees -> picture point) and joined by orange
// lines of width 4 at opacity 0.6. Draws nothing unless `shown` and loaded.
using RocketSkyProjector = std::function<QPointF(double azimuth, double elevation)>;
void DrawRocketSkyTrack(QPainter& painter, const RocketState& state, bool shown, long double stationLatitude,
                        long double stationLongitude, long double stationAltitudeKm, const RocketSkyProjector& project);

}  // namespace velmora::sat
