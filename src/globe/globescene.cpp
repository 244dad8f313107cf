/*
 * Builds the globe's node tree and moves it to match computed placements, camera rigs and marker
 * positions. BuildGlobeNodes has to run first, because the other functions look nodes up by name
 * and several use the result without a null check, so renaming a node means changing both sides.
 * ApplySolarSystemPlacement and ApplyRigNodes copy results of the globe arithmetic onto nodes, and
 * RigCamera turns the same rig into the camera for rendering. PlaceEarthMarkers works inside the
 * Earth's local frame and also emits the lines from the centre to the markers.
 */
#include "globe/globescene.h"

#include <tuple>

#include "astro/skytextures.h"
#include "astro/stars.h"
#include "astro/timescales.h"

// Kept outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
static void InitGlobeSceneResources() { Q_INIT_RESOURCE(textures); }

namespace velmora {

// Indexed by body number, so the order must match kSun, kMoon, kMercury to kPluto. The strings are
// also the node names that BuildGlobeNodes creates and ApplySolarSystemPlacement looks up.
const char* const kGlobeBodyNodes[kBodyCount] = {"Sun",     "Moon",   "Mercury", "Venus",   "Mars",
                                                 "Jupiter", "Saturn", "Uranus",  "Neptune", "Pluto"};

namespace {

QVector3D Q(const Vec3& v) { return QVector3D(float(v.x), float(v.y), float(v.z)); }

// fromRgba keeps the alpha byte, which the QColor constructor taking a QRgb would ignore; the
// values therefore need 0xFF on top to be opaque.
QColor Argb(std::uint32_t c) { return QColor::fromRgba(c); }

}  // namespace

void BuildGlobeNodes(scene::Scene& s) {
    using scene::MaterialKind;
    using scene::SceneNode;
    SceneNode& root = s.root();

    SceneNode* earth = root.addChild("SphereEarth");
    earth->shape = SceneNode::Shape::Sphere;
    // A sphere of scale 1 has radius 0.5, so scale 7 gives the Earth a radius of 3.5 units.
    // Children of this node are sized in its local frame: a marker of scale 0.01 is 0.07 units
    // across in the viewport.
    earth->scale = QVector3D(kEarthScale, kEarthScale, kEarthScale);
    earth->material.kind = MaterialKind::LitTexture;
    earth->material.diffuse = Qt::white;
    earth->material.ambient = Argb(0xFF303030);
    earth->occludesPick = true;

    auto sphere = [](SceneNode* parent, const char* name, double scale, QColor color) {
        SceneNode* n = parent->addChild(name);
        n->shape = SceneNode::Shape::Sphere;
        n->scale = QVector3D(float(scale), float(scale), float(scale));
        n->material.kind = MaterialKind::Color;
        n->material.diffuse = color;
        n->slices = 16;
        n->stacks = 12;
        return n;
    };
    auto mesh = [](SceneNode* parent, const char* name, QColor color) {
        SceneNode* n = parent->addChild(name);
        n->shape = SceneNode::Shape::Mesh;
        n->twoSided = true;
        n->material.kind = MaterialKind::Color;
        n->material.diffuse = color;
        return n;
    };

    sphere(earth, "Ball", 0.01, Qt::red);
    sphere(earth, "Ball3", 0.01, Qt::yellow);
    for (const char* h : {"N", "S"}) {
        SceneNode* oval = mesh(earth, (QString("Oval") + h).toUtf8().constData(), QColor(0, 255, 0));
        oval->opacity = 0.3f;
        // The translucent nodes leave the depth buffer alone, otherwise they would hide whatever
        // is drawn behind them later.
        oval->depthWrite = false;
        SceneNode* proton = mesh(oval, (QString("ProtonOval") + h).toUtf8().constData(), QColor(0x1E, 0x90, 0xFF));
        proton->depthWrite = false;
        proton->visible = false;
        SceneNode* cusp = mesh(oval, (QString("Cusp") + h).toUtf8().constData(), Qt::red);
        cusp->depthWrite = false;
    }
    SceneNode* night = earth->addChild("Night");
    night->shape = SceneNode::Shape::Sphere;
    // A radius of 0.501 lifts this shell just clear of the surface at 0.5; at equal radius the two
    // would fight over the same depth.
    night->scale = QVector3D(1.002f, 1.002f, 1.002f);
    night->depthWrite = false;
    night->material.kind = MaterialKind::NightLights;
    night->material.diffuse = Qt::yellow;
    night->material.ambient = QColor(0xFF, 0xA5, 0x00);
    sphere(earth, "MNP", 0.01, Qt::red);
    sphere(earth, "MSP", 0.01, Qt::red);
    SceneNode* ball2 = sphere(earth, "Ball2", 0.015, QColor(0xFF, 0xA5, 0x00));
    ball2->opacity = 0.5f;
    ball2->depthWrite = false;
    ball2->hitTest = true;
    SceneNode* ball4 = sphere(earth, "Ball4", 0.07, Qt::white);
    ball4->opacity = 0.12f;
    ball4->depthWrite = false;
    ball4->slices = 32;
    ball4->stacks = 24;
    SceneNode* ball5 = sphere(earth, "Ball5", 0.01, QColor(0x87, 0xCE, 0xEB));
    ball5->visible = false;
    SceneNode* paxton = earth->addChild("Paxton");
    paxton->shape = SceneNode::Shape::Sphere;
    // Gives a radius of 0.519, slightly above the ovals at 0.515.
    paxton->scale = QVector3D(1.038f, 1.038f, 1.038f);
    paxton->depthWrite = false;
    paxton->material.kind = MaterialKind::Texture;
    paxton->visible = false;
    earth->addChild("Satellites");  // batches of satellite icons

    // Camera rig: the nodes carry the rig's transforms for other objects.
    SceneNode* dy = root.addChild("DummyY");
    SceneNode* dx = dy->addChild("DummyX");
    dx->addChild("CameraZ");

    // Bodies.
    SceneNode* sun = root.addChild("Sun");
    sun->shape = SceneNode::Shape::Sphere;
    // This size stays, since ApplySolarSystemPlacement leaves the Sun's scale alone.
    sun->scale = QVector3D(10, 10, 10);
    sun->material.kind = MaterialKind::Texture;
    sun->material.diffuse = QColor(255, 220, 120);
    sun->hitTest = true;
    root.addChild("SunLight");
    SceneNode* moon = root.addChild("Moon");
    moon->shape = SceneNode::Shape::Sphere;
    moon->scale = QVector3D(2, 2, 2);
    moon->material.kind = MaterialKind::LitTexture;
    moon->material.diffuse = Qt::white;
    moon->material.ambient = QColor(0x20, 0x20, 0x20);
    moon->hitTest = true;
    // The planets get no scale here; it comes with the first ApplySolarSystemPlacement.
    for (int i = kMercury; i <= kPluto; ++i) {
        SceneNode* p = root.addChild(kGlobeBodyNodes[i]);
        p->shape = SceneNode::Shape::Sphere;
        p->material.kind = MaterialKind::LitColor;
        p->material.diffuse = Argb(BodyColor(i));
        p->material.ambient = QColor(0x30, 0x30, 0x30);
        p->slices = 24;
        p->stacks = 18;
        // Must remain the planet's first child, because ApplySolarSystemPlacement reaches it
        // through children.front(). It draws nothing and takes the clicks in place of the planet,
        // whose own hitTest is not set.
        SceneNode* atm = p->addChild(QString("atm") + kGlobeBodyNodes[i]);
        atm->shape = SceneNode::Shape::Sphere;
        atm->material.kind = MaterialKind::Invisible;
        atm->depthWrite = false;
        atm->hitTest = true;
    }
    SceneNode* aries = sphere(&root, "Aries", 2, Qt::red);
    SceneNode* atmAries = aries->addChild("atmAries");
    atmAries->shape = SceneNode::Shape::Sphere;
    atmAries->material.kind = MaterialKind::Invisible;
    atmAries->hitTest = true;
    // Relative to Aries, so with Aries at scale 2 the click sphere is 6 units across. No later
    // placement changes it.
    atmAries->scale = QVector3D(3, 3, 3);
    // Scale 500 means a radius of 250, just beyond the outer planets and Aries at 240. The camera
    // stays inside these spheres and sees their inner faces, hence twoSided.
    for (auto [name, scale, shown] : {std::tuple{"Starmap", 500.0f, true}, std::tuple{"Aster", 501.0f, false}}) {
        SceneNode* n = root.addChild(name);
        n->shape = SceneNode::Shape::Sphere;
        n->scale = QVector3D(scale, scale, scale);
        n->twoSided = true;
        n->layer = -1;
        // Drawn first of the blended nodes, over nothing but the black
        // clear colour and behind everything else.
        n->material.kind = MaterialKind::Backdrop;
        n->material.diffuse = QColor(0, 0, 0, 0);
        n->material.uOffset = 0.5f;  // texture column 0 is right ascension 0h
        n->visible = shown;
    }
}

void ApplySolarSystemPlacement(scene::Scene& s, const SolarSystemPlacement& p) {
    for (int i = 0; i < kBodyCount; ++i) {
        auto* n = s.find(kGlobeBodyNodes[i]);
        const BodyPlacement& b = p.Bodies[i];
        n->position = Q(b.Position);
        if (i != kSun) n->scale = QVector3D(float(b.Scale), float(b.Scale), float(b.Scale));
        if (i == kSun || i == kMoon) n->rotation.setY(float(b.RotationY));
        if (i >= kMercury) {
            // The click sphere is scaled relative to its planet, so its size in the scene also
            // depends on the planet's scale set above.
            auto* atm = n->children.front().get();
            atm->scale = QVector3D(float(b.ClickScale), float(b.ClickScale), float(b.ClickScale));
        }
    }
    s.find("SunLight")->position = Q(p.SunLight);
    s.lightPosition = Q(p.SunLight);
    s.find("Starmap")->rotation.setY(float(p.StarmapRotationY));
    // Both celestial spheres are turned, including the hidden one, so switching between them needs
    // no new placement.
    s.find("Aster")->rotation.setY(float(p.StarmapRotationY));
    auto* aries = s.find("Aries");
    aries->position = Q(p.Aries);
    aries->scale = QVector3D(float(p.AriesScale), float(p.AriesScale), float(p.AriesScale));
}

// Each node receives just its own part of the rig, and the nesting DummyY, DummyX, CameraZ
// combines them. RigCamera computes its eye separately, so both must be given the same rig to
// agree.
void ApplyRigNodes(scene::Scene& s, const CameraRig& rig) {
    s.find("DummyY")->rotation.setY(float(rig.RotationY));
    s.find("DummyX")->rotation.setX(float(rig.RotationX));
    s.find("CameraZ")->position = QVector3D(0, 0, float(rig.Z));
}

scene::Camera RigCamera(const CameraRig& rig) {
    scene::Camera cam;
    cam.eye = Q(CameraPosition(rig));
    // North lies on -Y, so up starts as (0, -1, 0). Turning it with the rig keeps it at right
    // angles to the line of sight; a fixed up vector would become parallel to it over the poles
    // and leave the view without an orientation.
    cam.up = Q(RigRotate(rig, Vec3{0, -1, 0}));
    cam.target = QVector3D();
    cam.fovY = float(kCameraViewAngle);
    // At the zoom limit of -5 the camera is still 1.5 units from the Earth's surface, outside the
    // near plane. The far plane lies well beyond the star sphere, even from Z = -100.
    cam.nearPlane = 0.5f;
    cam.farPlane = 3000.0f;
    return cam;
}

void InstallBodyTextures(scene::Scene& s) {
    InitGlobeSceneResources();
    for (auto [node, res] : {std::pair{"Sun", ":/textures/Sun"}, std::pair{"Moon", ":/textures/Moon"},
                             std::pair{"Venus", ":/textures/Venus"}, std::pair{"Mars", ":/textures/Mars"},
                             std::pair{"Jupiter", ":/textures/Jupiter"}}) {
        auto* n = s.find(node);
        // Bodies that already have a texture are skipped, so calling this again does not replace
        // it.
        if (!n || n->material.hasTexture()) continue;
        // The lambda holds its own copy of the path, so it can still be called after the loop has
        // ended.
        n->material.setSource([res = QString(res)] { return QImage(res); });
        // Venus, Mars and Jupiter were built as plain lit colours and need the textured kind to
        // show an image; the Sun and Moon already have one.
        if (n->material.kind == scene::MaterialKind::LitColor) n->material.kind = scene::MaterialKind::LitTexture;
        n->material.diffuse = Qt::white;
    }
}

void InstallBuiltInTextures(scene::Scene& s, const SkyCatalogue& catalogue) {
    InitGlobeSceneResources();
    auto set = [&](const char* node, const QImage& img) {
        // A null image leaves the node's material as it was.
        if (img.isNull()) return;
        if (auto* n = s.find(node)) n->material.setImage(img);
    };
    for (auto [node, res] : {std::pair{"SphereEarth", ":/textures/EarthMap"},
                             std::pair{"Night", ":/textures/EarthMapNight"}})
        if (auto* n = s.find(node)) n->material.setSource([res = QString(res)] { return QImage(res); });
    // With an empty star list the Starmap node gets no new image.
    if (!catalogue.StarList.empty()) set("Starmap", MakeStarMapTexture(catalogue));
    InstallBodyTextures(s);
}

// Appends to lines without clearing it. The end points are in the Earth's local frame, like the
// marker positions themselves.
void PlaceEarthMarkers(scene::SceneNode& earth, const EarthMarkers& m, scene::LineList& lines) {
    const QVector3D origin;
    auto place = [&](const char* name, long double lat, long double lon, double r) {
        auto* n = earth.find(name);
        n->position = Q(GeoToScene(lat, lon, r));
        return n->position;
    };
    auto line = [&](const QVector3D& to, QRgb color) {
        lines.push_back(scene::SceneLine{origin, to, QColor::fromRgba(color), 1});
    };
    line(place("Ball", m.StationLatitude, m.StationLongitude, OvalRadius), 0xFFFF0000);
    line(place("MNP", m.Poles.NorthPoleLatitude, m.Poles.NorthPoleLongitude, OvalRadius), 0xFFFF0000);
    line(place("MSP", m.Poles.SouthPoleLatitude, m.Poles.SouthPoleLongitude, OvalRadius), 0xFFFF0000);
    // The longitude RaSun - Gst with the declination as latitude is the point with the Sun
    // overhead, the same direction BodyScenePosition gives the Sun, so this line points at it.
    line(place("Ball3", m.DeclSun, WrapAngle(m.RaSun - m.Gst, 360.0L), OvalRadius), 0xFFFFFF00);
    place("Ball2", m.ObserverLatitude, m.ObserverLongitude, kViewMarkerRadius);
    place("Ball4", m.ObserverLatitude, m.ObserverLongitude, kHaloRadius);
    auto* ball5 = earth.find("Ball5");
    // While no mark is shown, Ball5 keeps its last position and gets no line.
    ball5->visible = m.MarkShown;
    if (ball5->visible) line(place("Ball5", m.MarkLatitude, m.MarkLongitude, OvalRadius), 0xFF87CEEB);
}

// The Moon stands only 10 units from the centre, so for a camera farther out it would block the
// view of a place it stands above: at an elevation of 85 it is hidden, at 75 it is not.
bool MoonHiddenAt(const Ephemeris& eph, TDateTime clockTime, long double latitude, long double longitude) {
    const TOrbital_Elements& m = eph.Bodies[kMoon];
    const AzEl a = EquatorialToHorizontal(m.RA, m.DEC, clockTime, latitude, longitude);
    return MoonOccludes(a.Elevation);
}

}  // namespace velmora
