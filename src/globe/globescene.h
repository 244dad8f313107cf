#pragma once
// The globe's scene content, apart from any widget: the node tree, the
// placement of the bodies and the Earth markers, the camera of the rig and
// the built-in textures. The interactive view (GlobeView) and the
// window-less picture (globepicture.h) both build their scene from here,
// so they show the same globe.

#include <QString>

#include "astro/bodies.h"
#include "globe/globemath.h"
#include "globe/scene.h"
#include "ovals/geomagnetic.h"

namespace velmora {

struct SkyCatalogue;

// Scene node names of the ten bodies, in body-table order.
extern const char* const kGlobeBodyNodes[kBodyCount];

// Adds the globe's nodes to an empty scene: SphereEarth with its markers
// (Ball, Ball2..Ball5, MNP, MSP), oval meshes (OvalN/S, CuspN/S,
// ProtonOvalN/S), Night and Paxton; the camera rig nodes; Sun, SunLight,
// Moon, the planets with their click spheres, Aries and the two celestial
// spheres (Starmap shown, Aster hidden). No render hook is set.
void BuildGlobeNodes(scene::Scene& s);

// Moves the body spheres, the light, the celestial spheres and Aries to a
// placement computed by PlaceSolarSystem.
void ApplySolarSystemPlacement(scene::Scene& s, const SolarSystemPlacement& p);

// The rig nodes (DummyY, DummyX, CameraZ) follow `rig`.
void ApplyRigNodes(scene::Scene& s, const CameraRig& rig);

// The perspective camera of the rig, aimed at the Earth's centre.
scene::Camera RigCamera(const CameraRig& rig);

// The textures of Sun, Moon, Venus, Mars and Jupiter from the built-in
// resources (nodes that already hold an image are left alone).
void InstallBodyTextures(scene::Scene& s);

// The day map, the night lights and the star map from the built-in
// resources, the star map drawn from `catalogue` (left out when it holds
// no stars). For pictures made without the application's data folder.
void InstallBuiltInTextures(scene::Scene& s, const SkyCatalogue& catalogue);

// What the Earth's render hook places each frame.
struct EarthMarkers {
    long double StationLatitude = 0, StationLongitude = 0;    // Ball
    MagneticPoles Poles;                                       // MNP, MSP
    long double Gst = 0, RaSun = 0, DeclSun = 0;              // Ball3 (sub-solar point)
    long double ObserverLatitude = 0, ObserverLongitude = 0;  // Ball2, Ball4
    bool MarkShown = false;                                    // Ball5
    long double MarkLatitude = 0, MarkLongitude = 0;
};

// Positions the markers on `earth` (the SphereEarth node) and appends the
// lines from the centre to the station, the poles, the sub-solar point and
// a shown mark.
void PlaceEarthMarkers(scene::SceneNode& earth, const EarthMarkers& m, scene::LineList& lines);

// Whether the Moon is hidden for an observer (it stands too high above the
// view location to be seen past the Earth).
bool MoonHiddenAt(const Ephemeris& eph, TDateTime clockTime, long double latitude, long double longitude);

}  // namespace velmora
