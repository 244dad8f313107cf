#pragma once
// Satellite icons on the globe. Thousands of icons are drawn as a handful
// of meshes: every icon is placed and turned on the CPU and gathered into
// one mesh per colour and opacity step (split where the 16-bit indices run
// out), so a tick costs one buffer upload per mesh instead of a node per
// satellite. Picking works on the icons' centres in pixels.

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector3D>

#include <cstdint>
#include <optional>
#include <vector>

#include "globe/scene.h"

namespace velmora {

// One icon, in the Earth sphere's local frame (surface at radius 0.5).
struct GlobeSatelliteIcon {
    int index = 0;          // the satellite's list index
    QVector3D position;
    QVector3D rotation;     // degrees about x, y, z (the scene's order)
    float opacity = 1;      // 0..1
    bool selected = false;  // drawn yellow
    bool pickable = false;
};

// A flat icon outline (x, y, z triples) and its triangles.
struct GlobeIconMesh {
    std::vector<float> xyz;
    std::vector<std::uint16_t> indices;
};

inline constexpr QRgb kSatelliteColor = 0xFFC0C0C0;          // silver
inline constexpr QRgb kSelectedSatelliteColor = 0xFFFFFF00;  // yellow
// Radius of an icon's pick sphere in the Earth sphere's local frame.
inline constexpr float kSatellitePickRadius = 0.03f;

// One batch of icons that share colour and opacity.
struct IconBatch {
    bool selected = false;
    float opacity = 1;
    std::vector<float> xyz;
    std::vector<std::uint16_t> indices;
};

// Places every icon's copy of `mesh` and groups them into batches: by
// colour, by opacity rounded to steps of 0.05, and at most `maxVertices`
// vertices a batch. Icons with opacity 0 are left out.
std::vector<IconBatch> BuildIconBatches(const std::vector<GlobeSatelliteIcon>& icons, const GlobeIconMesh& mesh,
                                        int maxVertices = 65535);

// Keeps the batch nodes under `parent` in step with `batches`: nodes are
// reused (named "SatelliteBatch<n>"), made as needed, and the ones not
// needed are hidden.
void ApplyIconBatches(scene::SceneNode& parent, const std::vector<IconBatch>& batches);

// Where a pick sphere of radius `pickRadiusWorld` around world point
// `centre` is hit by a click, for a camera `cam`: the nearest icon whose
// projected centre lies within its projected radius (at least `minPixels`)
// and that is not hidden behind the sphere (`earthCentre`, `earthRadius`,
// world frame). Returns the position in `icons`.
struct IconPickInput {
    const std::vector<QVector3D>* worldCentres = nullptr;  // per icon
    const std::vector<bool>* pickable = nullptr;
    QVector3D eye;
    QVector3D earthCentre;
    float earthRadius = 0;
    float pickRadiusWorld = 0;
    double minPixels = 6;
};
// `project` maps a world point to pixels (nothing when behind the camera).
template <class Project>
std::optional<std::size_t> PickIcon(const IconPickInput& in, QPointF at, QVector3D cameraUp, Project project);

// True when the straight line from `eye` to `point` passes through the
// sphere before reaching the point.
bool HiddenBehindSphere(QVector3D eye, QVector3D point, QVector3D centre, float radius);

template <class Project>
std::optional<std::size_t> PickIcon(const IconPickInput& in, QPointF at, QVector3D cameraUp, Project project) {
    std::optional<std::size_t> best;
    float bestDistance = 0;
    const auto& centres = *in.worldCentres;
    for (std::size_t i = 0; i < centres.size(); ++i) {
        if (in.pickable && !(*in.pickable)[i]) continue;
        const std::optional<QPointF> c = project(centres[i]);
        if (!c) continue;
        double radius = in.minPixels;
        if (const std::optional<QPointF> edge = project(centres[i] + cameraUp.normalized() * in.pickRadiusWorld))
            radius = std::max(radius, std::hypot(edge->x() - c->x(), edge->y() - c->y()));
        if (std::hypot(at.x() - c->x(), at.y() - c->y()) > radius) continue;
        if (HiddenBehindSphere(in.eye, centres[i], in.earthCentre, in.earthRadius)) continue;
        const float d = (centres[i] - in.eye).length();
        if (!best || d < bestDistance) {
            best = i;
            bestDistance = d;
        }
    }
    return best;
}

}  // namespace velmora
