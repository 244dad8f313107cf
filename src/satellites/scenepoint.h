#pragma once
// Points in the globe scene's frame, shared by everything the satellite
// subsystem places on the globe (satellites, orbit tracks, rocket tracks,
// beams).

#include "satellites/sgp4ext.h"

namespace velmora::sat {

struct ScenePoint {
    Real X = 0, Y = 0, Z = 0;
};

// Geographic latitude, longitude (degrees, east positive) and a radius in
// globe-sphere units to the sphere's local frame: X = R cos(lat) cos(lon +
// 180), Y = -R sin(lat) (north is -Y), Z = R cos(lat) sin(lon + 180).
ScenePoint GeoToScene(Real latitude, Real longitude, Real radius);

}  // namespace velmora::sat
