/*
 * Turns a list of small icons into a few scene meshes and tests whether a sphere hides a point.
 * BuildIconBatches bakes each icon's position and rotation into shared vertex arrays, and
 * ApplyIconBatches hands those arrays to child nodes, which the scene uploads when it next draws
 * them. Nothing is kept between calls except in the nodes.
 */
#include "globe/satellitelayer.h"

#include <QMatrix4x4>

#include <algorithm>
#include <cmath>
#include <map>

namespace velmora {

std::vector<IconBatch> BuildIconBatches(const std::vector<GlobeSatelliteIcon>& icons, const GlobeIconMesh& mesh,
                                        int maxVertices) {
    std::vector<IconBatch> out;
    const int perIcon = static_cast<int>(mesh.xyz.size() / 3);
    if (perIcon == 0 || perIcon > maxVertices) return out;
    // (selected, opacity step) -> position in `out` of the batch being filled.
    std::map<std::pair<bool, int>, std::size_t> open;
    for (const GlobeSatelliteIcon& icon : icons) {
        const float o = std::clamp(icon.opacity, 0.0f, 1.0f);
        // Opacity 0.52 gives step 10 and is drawn at 0.5; below 0.025 the step is 0 and the icon
        // is dropped.
        const int step = static_cast<int>(std::lround(o * 20.0f));
        if (step == 0) continue;
        const auto key = std::make_pair(icon.selected, step);
        auto it = open.find(key);
        if (it == open.end() || static_cast<int>(out[it->second].xyz.size() / 3) + perIcon > maxVertices) {
            IconBatch b;
            b.selected = icon.selected;
            b.opacity = static_cast<float>(step) / 20.0f;
            out.push_back(std::move(b));
            // A full batch stays in out, and the key now points at its successor.
            it = open.insert_or_assign(key, out.size() - 1).first;
        }
        IconBatch& b = out[it->second];
        QMatrix4x4 m;  // the scene's node order: T * Ry * Rx * Rz
        m.translate(icon.position);
        m.rotate(icon.rotation.y(), 0, 1, 0);
        m.rotate(icon.rotation.x(), 1, 0, 0);
        m.rotate(icon.rotation.z(), 0, 0, 1);
        // Mesh indices count from 0, so each copy is shifted by the vertices already there: with 4
        // vertices an icon, the third copy starts at 8.
        const auto base = static_cast<std::uint16_t>(b.xyz.size() / 3);
        for (int v = 0; v < perIcon; ++v) {
            const QVector3D p = m.map(QVector3D(mesh.xyz[3 * v], mesh.xyz[3 * v + 1], mesh.xyz[3 * v + 2]));
            b.xyz.insert(b.xyz.end(), {p.x(), p.y(), p.z()});
        }
        for (std::uint16_t k : mesh.indices) b.indices.push_back(static_cast<std::uint16_t>(base + k));
    }
    return out;
}

void ApplyIconBatches(scene::SceneNode& parent, const std::vector<IconBatch>& batches) {
    std::size_t n = 0;
    for (const IconBatch& b : batches) {
        const QString name = QString("SatelliteBatch%1").arg(n++);
        scene::SceneNode* node = parent.find(name);
        if (!node) {
            node = parent.addChild(name);
            node->shape = scene::SceneNode::Shape::Mesh;
            node->twoSided = true;
            node->material.kind = scene::MaterialKind::Color;
        }
        node->visible = true;
        node->opacity = b.opacity;
        node->material.diffuse = QColor::fromRgba(b.selected ? kSelectedSatelliteColor : kSatelliteColor);
        node->setMesh(b.xyz, b.indices);
    }
    // Names run without gaps, so the first missing number ends the loop. A leftover node is
    // emptied once, when it turns hidden.
    for (;; ++n) {
        scene::SceneNode* node = parent.find(QString("SatelliteBatch%1").arg(n));
        if (!node) break;
        if (node->visible) {
            node->visible = false;
            node->setMesh({}, {});
        }
    }
}

bool HiddenBehindSphere(QVector3D eye, QVector3D point, QVector3D centre, float radius) {
    const QVector3D d = point - eye;
    const float len = d.length();
    if (len <= 0) return false;
    const QVector3D u = d / len;
    const QVector3D oc = eye - centre;
    const float b = QVector3D::dotProduct(oc, u);
    const float c = oc.lengthSquared() - radius * radius;
    const float disc = b * b - c;
    if (disc < 0) return false;
    // From (0,0,5) to (0,0,-2) past a unit sphere at the origin, b is -5, c is 24 and t is 4, less
    // than the length 7: hidden. An eye inside the sphere gives a negative t, so false.
    const float t = -b - std::sqrt(disc);  // first crossing of the surface
    return t > 0 && t < len;
}

}  // namespace velmora
