/*
 * Draws the globe into off-screen framebuffers, copies the pixels into a kept image and paints the
 * widget from that image. Setters change the scene or the members that the Earth's render hook
 * reads, then call RequestFrame, and the next paintEvent draws once for all requests made so far.
 * Data that changes with the clock goes through RedrawIfMoved, which compares screen positions
 * with those of the last drawn frame and skips a frame that would look the same. Mouse, wheel,
 * gestures and flights change rig_, from which CurrentCamera derives the camera for drawing and
 * picking alike. GL resources are made at the first frame and need the private context current
 * whenever they are used or freed.
 */
#include "globe/globeview.h"

#include <QDir>
#include <QFileInfo>
#include <QGestureEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QTimer>
#include <QToolTip>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOffscreenSurface>
#include <QPaintEvent>
#include <QPainter>
#include <QPanGesture>
#include <QPinchGesture>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <cmath>
#include <cstring>

#include "astro/skytextures.h"
#include "astro/stars.h"
#include "astro/timescales.h"
#include "globe/globebutton.h"
#include "globe/globescene.h"

// Q_INIT_RESOURCE declares a function and cannot be used inside a namespace, so this wrapper
// stands at global scope. It registers the built-in images even where the linker would drop them
// from a static library.
static void InitTextureResources() { Q_INIT_RESOURCE(textures); }

namespace velmora {

const char* const kEarthMapFile = "EarthMap_2048x1024.png";
const char* const kEarthMapNightFile = "EarthMapNight_2048x1024.png";
const char* const kStarMapFile = "TychoII_2048x1024.png";
const char* const kAsterismFile = "Asterism_2048x1024.png";
const char* const kIconFile = "ICON64x64.png";

namespace {

const auto& kBodyNodes = kGlobeBodyNodes;
constexpr int kTexturePngQuality = 85;

QImage AppIcon() {
    QImage img(64, 64, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(26, 24), 34);
    g.setColorAt(0, QColor(70, 120, 200));
    g.setColorAt(1, QColor(10, 30, 80));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(4, 4, 56, 56));
    p.setPen(QPen(QColor(60, 255, 90, 200), 5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(16, 8, 32, 18));
    return img;
}

// Loads a texture from the data folder, falling back to `resource` when
// the file cannot be read.
QImage LoadTexture(const QString& path, const QString& resource) {
    QImage img(path);
    if (img.isNull() && !resource.isEmpty()) img = QImage(resource);
    return img;
}

}  // namespace

// Returns the names of the files written in this call. An existing file is never overwritten, and
// an image that is null or cannot be saved is left out of the list without further notice. The two
// star maps need a catalogue with stars or figures in it.
QStringList WriteMissingTextures(const QString& dataFolder, const SkyCatalogue* catalogue) {
    InitTextureResources();
    QDir().mkpath(dataFolder);
    QStringList written;
    // The image comes as a function so that a file already present costs no decoding or drawing.
    auto writeIfMissing = [&](const char* file, const std::function<QImage()>& make) {
        const QString path = QDir(dataFolder).filePath(file);
        if (QFileInfo::exists(path)) return;
        const QImage img = make();
        // Quality 85 is zlib's fastest level: the same pixels (PNG is
        // lossless) written several times faster than at the default, at
        // a first start while the window comes up.
        if (!img.isNull() && img.save(path, "PNG", kTexturePngQuality)) written << file;
    };
    writeIfMissing(kEarthMapFile, [] { return QImage(":/textures/EarthMap"); });
    writeIfMissing(kEarthMapNightFile, [] { return QImage(":/textures/EarthMapNight"); });
    if (catalogue && !catalogue->StarList.empty())
        writeIfMissing(kStarMapFile, [&] { return MakeStarMapTexture(*catalogue); });
    if (catalogue && !catalogue->FigureList.empty())
        writeIfMissing(kAsterismFile, [&] { return MakeFigureTexture(*catalogue); });
    writeIfMissing(kIconFile, [] { return AppIcon(); });
    return written;
}

// ---- oval meshes --------------------------------------------------------

void GlobeOvalMeshBuilder::SetProtonOvalsVisible(bool visible) {
    for (const char* n : {"ProtonOvalN", "ProtonOvalS"})
        if (auto* node = scene_.find(n)) node->visible = visible;
}

// One band yields two meshes for its hemisphere, and a node that is absent from the scene is
// skipped. Nothing here asks for a frame, so the new meshes show when the view next draws.
void GlobeOvalMeshBuilder::BuildOvalBand(const OvalBand& band) {
    const bool north = band.hemisphere() == Hemisphere::North;
    OvalBandMeshes m = BuildOvalBandMeshes(band);
    // Noon sector first, then the band.
    if (auto* cusp = scene_.find(north ? "CuspN" : "CuspS"))
        cusp->setMesh(std::move(m.Cusp.Vertices), std::move(m.Cusp.Indices));
    if (auto* oval = scene_.find(north ? "OvalN" : "OvalS"))
        oval->setMesh(std::move(m.Band.Vertices), std::move(m.Band.Indices));
}

void GlobeOvalMeshBuilder::BuildProtonOval(const OvalBand& band) {
    const bool north = band.hemisphere() == Hemisphere::North;
    OvalMeshData m = BuildProtonOvalMesh(band);
    if (auto* p = scene_.find(north ? "ProtonOvalN" : "ProtonOvalS"))
        p->setMesh(std::move(m.Vertices), std::move(m.Indices));
}

// ---- view ----------------------------------------------------------------

struct GlobeView::Gl {
    // Declared first and so destroyed last: the context outlives the surface and the framebuffers
    // that belong to it.
    std::unique_ptr<QOpenGLContext> context;
    std::unique_ptr<QOffscreenSurface> surface;
    // Drawn into with multisampling, resolved into the single-sampled one
    // that is read back.
    std::unique_ptr<QOpenGLFramebufferObject> target, resolved;
    std::vector<unsigned char> band;  // one band read back
    // With 0 samples the target is single-sampled and read directly, without a resolve step.
    int samples = 4;
    // Set when a context or surface could not be made, so that later frames do not repeat a slow
    // and hopeless attempt.
    bool failed = false;
    // Frees the framebuffers once frames stop coming: the kept image is
    // all a still picture needs.
    QTimer idle;
    // Looks for textures compressed meanwhile: a frame puts them in place.
    QTimer blocks;
    // Does nothing when there is no framebuffer to free. The context has to be current because the
    // framebuffers delete their GL objects in it. The scene's own resources stay, and DrawFrame
    // makes the framebuffers again when it finds no target.
    void Release() {
        if (!context || !(target || resolved) || !context->makeCurrent(surface.get())) return;
        target.reset();
        resolved.reset();
        // Swapping with an empty vector gives the memory back, where clear() would keep the
        // capacity.
        std::vector<unsigned char>().swap(band);
        // The driver lets go of the last framebuffer it drew into only when
        // another one is drawn into: a clear of the surface's own.
        auto* f = context->functions();
        f->glBindFramebuffer(GL_FRAMEBUFFER, context->defaultFramebufferObject());
        f->glClear(GL_COLOR_BUFFER_BIT);
        f->glFinish();
        context->doneCurrent();
    }
};

// Sets up the timers, animations, buttons and scene nodes but no GL context: EnsureGL makes that
// when the first frame is drawn.
GlobeView::GlobeView(QWidget* parent) : QWidget(parent), builder_(scene_), gl_(std::make_unique<Gl>()) {
    setObjectName("Viewport3D1");
    // Antialiased lines and mesh edges; VELMORA_GL_SAMPLES=0 turns it off
    // where a software renderer is too slow for it.
    bool set = false;
    // The flag comes back true only for a value that reads as an integer, so an unset or
    // unreadable variable keeps 4 samples. A value of 32 is cut to 16 and -1 becomes 0.
    const int samples = qEnvironmentVariableIntValue("VELMORA_GL_SAMPLES", &set);
    gl_->samples = set ? std::clamp(samples, 0, 16) : 4;
    // Every pixel is the frame's: nothing to paint beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    // DrawFrame restarts this timer after each frame, so the framebuffers go three seconds after
    // the last one and a moving globe keeps them.
    gl_->idle.setSingleShot(true);
    gl_->idle.setInterval(3000);
    connect(&gl_->idle, &QTimer::timeout, this, [this] { gl_->Release(); });
    // DrawFrame starts this poll while textures are being compressed, and the poll stops itself
    // once none is pending. In a hidden view it asks for no frame.
    gl_->blocks.setInterval(100);
    connect(&gl_->blocks, &QTimer::timeout, this, [this] {
        if (!scene_.compressionPending()) gl_->blocks.stop();
        else if (scene_.compressionReady() && isVisible()) RequestFrame();
    });
    // Without tracking, moves would arrive only with a button held, and the hover effects and
    // cursor shapes depend on moves without one.
    setMouseTracking(true);
    setMinimumSize(64, 64);
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::PanGesture);
    setAttribute(Qt::WA_AcceptTouchEvents);

    // Each of the three flight animations drives one value of rig_ over a second. CurrentCamera
    // reads rig_, so every step shows in the next frame.
    auto makeAnim = [this](std::function<void(double)> apply) {
        auto* a = new QVariantAnimation(this);
        a->setDuration(1000);
        a->setEasingCurve(QEasingCurve::InOutQuad);
        connect(a, &QVariantAnimation::valueChanged, this, [this, apply](const QVariant& v) {
            apply(v.toDouble());
            RequestFrame();
        });
        return a;
    };
    animX_ = makeAnim([this](double v) { rig_.RotationX = v; });
    animY_ = makeAnim([this](double v) { rig_.RotationY = v; });
    animZ_ = makeAnim([this](double v) { rig_.Z = v; });
    // The three parts of a flight start together and last equally long, so the end of the Z part
    // stands for the end of the flight and brings back the Ball4 that GotoButtonClick hid.
    // Stopping an animation early does not emit finished, so a flight replaced by another leaves
    // this to its successor.
    connect(animZ_, &QVariantAnimation::finished, this, [this] {
        if (auto* b = scene_.find("Ball4")) b->visible = true;
        RequestFrame();
    });
    ball2Anim_ = new QVariantAnimation(this);
    ball2Anim_->setDuration(200);
    connect(ball2Anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (auto* b = scene_.find("Ball2")) b->opacity = float(v.toDouble());
        RequestFrame();
    });
    paxtonAnim_ = new QVariantAnimation(this);
    paxtonAnim_->setDuration(500);
    connect(paxtonAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (auto* b = scene_.find("Paxton")) b->opacity = float(v.toDouble());
        RequestFrame();
    });

    home_ = new GlobeButton(GlobeButton::Icon::Home, "Image1", this);
    info_ = new GlobeButton(GlobeButton::Icon::Info, "Image2", this);
    zoomIn_ = new GlobeButton(GlobeButton::Icon::ZoomIn, "Image3", this);
    zoomOut_ = new GlobeButton(GlobeButton::Icon::ZoomOut, "Image4", this);
    sphereToggle_ = new GlobeButton(GlobeButton::Icon::Stars, "Image34", this);
    home_->setToolTip("Fly to the station");
    info_->setToolTip("Open the page of the selected object");
    zoomIn_->setToolTip("Zoom in");
    zoomOut_->setToolTip("Zoom out");
    sphereToggle_->setToolTip("Stars or constellation figures");
    connect(home_, &GlobeButton::clicked, this, &GlobeView::GoHome1);
    connect(zoomIn_, &GlobeButton::clicked, this, &GlobeView::Image3Click);
    connect(zoomOut_, &GlobeButton::clicked, this, &GlobeView::Image4Click);
    connect(info_, &GlobeButton::clicked, this, &GlobeView::infoButtonClicked);
    // SetShowStars updates showStars_ first, so the signal carries the new state and not the one
    // before the click.
    connect(sphereToggle_, &GlobeButton::clicked, this, [this] {
        SetShowStars(!showStars_);
        emit celestialSphereToggled(showStars_);
    });

    BuildScene();
}

// Tries a throw-away context once and keeps the answer for the life of the process. The GUI
// application must exist before the first call, as that is when the platform is asked.
bool GlobeView::OpenGLAvailable() {
    static const bool available = [] {
        // The off-screen platform may hand out a GL context when an X
        // display happens to be reachable, but it cannot put a GL widget on
        // screen (its backing store crashes when flushing one).
        if (QGuiApplication::platformName() == QLatin1String("offscreen")) return false;
        QOpenGLContext ctx;
        return ctx.create() && ctx.isValid();
    }();
    return available;
}

// GL objects can be freed only with their context current. The scene is released only if it was
// initialised, and a view that never drew has no context and nothing to free here.
GlobeView::~GlobeView() {
    if (gl_->context && gl_->context->makeCurrent(gl_->surface.get())) {
        if (glReady_) scene_.release();
        gl_->target.reset();
        gl_->resolved.reset();
        gl_->context->doneCurrent();
    }
}

void GlobeView::BuildScene() {
    BuildGlobeNodes(scene_);
    // BuildGlobeNodes sets no hook, so the view adds its own. It runs during each render and fills
    // in whatever depends on the current clock, station and selection.
    scene_.find("SphereEarth")->onRender = [this](scene::SceneNode& n, scene::LineList& lines) {
        SphereEarthRender(n, lines);
    };

    // Until the first placement the Sun stands over Greenwich.
    PlaceSolarSystem(eph_, 0, 0, 0, 0);
    ApplyRig();
}

void GlobeView::InstallTextures(const QString& dataFolder, const SkyCatalogue* catalogue) {
    // Lives as long as the function because `catalogue` may point at it until the textures are
    // written.
    SkyCatalogue own;
    const QDir folder(dataFolder);
    // The catalogue is needed only to draw missing star files, so it is loaded only when one of
    // the two is absent. With both present the pointer may stay null, which WriteMissingTextures
    // tests for.
    if (!catalogue && (!QFileInfo::exists(folder.filePath(kStarMapFile)) ||
                       !QFileInfo::exists(folder.filePath(kAsterismFile)))) {
        LoadSkyCatalogue(own);
        catalogue = &own;
    }
    WriteMissingTextures(dataFolder, catalogue);
    const QDir dir(dataFolder);
    // The files are decoded when a sphere is first drawn (the hidden
    // celestial sphere not before it shows) and let go once on the GPU.
    auto once = [&](const char* node, const char* file, const char* resource) {
        auto* n = scene_.find(node);
        // A node that already has a texture keeps it, so calling InstallTextures again does not
        // replace images in use.
        if (!n || n->material.hasTexture()) return;
        // A star file that could not be written has no built-in stand-by, so its node gets no
        // source at all.
        if (!QFileInfo::exists(dir.filePath(file)) && !resource) return;
        // The path and resource name are captured by value because the loader runs long after this
        // function and its locals are gone.
        n->material.setSource([path = dir.filePath(file), res = resource ? QString(resource) : QString()] {
            return LoadTexture(path, res);
        });
    };
    once("SphereEarth", kEarthMapFile, ":/textures/EarthMap");
    once("Night", kEarthMapNightFile, ":/textures/EarthMapNight");
    once("Starmap", kStarMapFile, nullptr);
    once("Aster", kAsterismFile, nullptr);
    InstallBodyTextures(scene_);
    RequestFrame();
}

// Until this is set, SphereEarthRender returns at once: no markers, beams or line sets are placed.
void GlobeView::SetStartupDone(bool done) {
    if (done == startupDone_) return;
    startupDone_ = done;
    RequestFrame();
}

void GlobeView::SetStation(const QString& name, long double latitude, long double longitude,
                           double viewAltitude) {
    // Only stores the values. The marker moves with the next frame, but the camera stays until
    // GotoButtonClick flies to the station.
    stationName_ = name;
    stationLat_ = latitude;
    stationLon_ = longitude;
    viewAltitude_ = viewAltitude;
    RequestFrame();
}

void GlobeView::SetMagneticPoles(const MagneticPoles& poles) {
    poles_ = poles;
    RequestFrame();
}

// The light update for a clock tick: the Sun's marker and the Moon test follow the new values,
// while the body spheres stay where PlaceSolarSystem last put them.
void GlobeView::SetSky(const Ephemeris& eph, TDateTime clockTime, long double gst, long double raSun,
                       long double declSun) {
    // Keep the placement by-products of the last heavy refresh.
    for (int i = 0; i < kBodyCount; ++i) {
        // The new elements are taken whole and the five placement values put back over them, since
        // the incoming ephemeris need not carry a placement.
        TOrbital_Elements b = eph.Bodies[i];
        b.sR = eph_.Bodies[i].sR;
        b.X1 = eph_.Bodies[i].X1;
        b.Y1 = eph_.Bodies[i].Y1;
        b.Z1 = eph_.Bodies[i].Z1;
        eph_.Bodies[i] = b;
    }
    clockTime_ = clockTime;
    gst_ = gst;
    raSun_ = raSun;
    declSun_ = declSun;
    // A clock second turns the Sun's marker by 15 arc seconds: a frame only
    // when that (or the Moon's occlusion) shows.
    RedrawIfMoved();
}

// The heavy refresh: computes the placement, moves the body nodes and remembers the time values
// for the render hook.
void GlobeView::PlaceSolarSystem(Ephemeris& eph, long double gst, long double raSun, long double declSun,
                                 TDateTime clockTime) {
    // The qualifier is needed because the member of the same name hides the free function, which
    // also writes its by-products into `eph`.
    const SolarSystemPlacement p = velmora::PlaceSolarSystem(eph, gst, raSun, declSun, clockTime);
    // Copied after the call so that eph_ receives those by-products too. BuildScene passes eph_
    // itself, which needs no copy.
    if (&eph != &eph_) eph_ = eph;
    gst_ = gst;
    raSun_ = raSun;
    declSun_ = declSun;
    clockTime_ = clockTime;
    ApplySolarSystemPlacement(scene_, p);
    RequestFrame();
}

void GlobeView::SetPaxtonImage(const QImage& map, bool fade) {
    auto* n = scene_.find("Paxton");
    if (map.isNull()) {
        // A tiny transparent image takes the place of the old map, so a null map clears the
        // overlay while the node stays visible and textured.
        QImage empty(2, 1, QImage::Format_ARGB32);
        empty.fill(Qt::transparent);
        n->material.setImage(empty);
    } else {
        n->material.setImage(map);
    }
    n->visible = true;
    // Stopping first makes a fade already running begin again from zero. Without `fade` the node's
    // opacity is left as it is.
    if (fade) {
        paxtonAnim_->stop();
        paxtonAnim_->setStartValue(0.0);
        paxtonAnim_->setEndValue(1.0);
        paxtonAnim_->start();
    }
    RequestFrame();
}

void GlobeView::SetPaxtonVisible(bool visible) {
    scene_.find("Paxton")->visible = visible;
    RequestFrame();
}

// The two celestial spheres exclude each other. Showing the stars also hides the star beam and
// figure lines, which the hook draws only while Aster is visible.
void GlobeView::SetShowStars(bool stars) {
    showStars_ = stars;
    scene_.find("Starmap")->visible = stars;
    scene_.find("Aster")->visible = !stars;
    RequestFrame();
}

void GlobeView::SetHosts(const QString& encyclopedia, const QString& reverseGeocoding) {
    // The hosts are put in front of links built by later clicks; a link already sent out does not
    // change.
    encyclopediaHost_ = encyclopedia;
    reverseHost_ = reverseGeocoding;
}

// Kind 1 draws the star beam and kind 2 the beam to `body`; any other value draws neither.
void GlobeView::SetSelection(int kind, int body) {
    selectedKind_ = kind;
    selectedBody_ = body;
    RequestFrame();
}

// The points are in world coordinates and are converted to the Earth's frame in each render, so
// they keep their place in the sky while the Earth turns. Without a `lidar` the kind is left
// alone, and the hook's own test keeps the beam away.
void GlobeView::SetStarSelection(std::optional<QVector3D> lidar, std::vector<std::vector<QVector3D>> figure) {
    lidar_ = lidar;
    figure_ = std::move(figure);
    if (lidar_) selectedKind_ = 1;
    RequestFrame();
}

// Turns a direction fixed to the Earth into a point on a sky sphere of the given radius.
// Subtracting the mapped origin removes the Earth's position and normalising removes its scale,
// which leaves the rotation. A zero direction gives a zero vector.
QVector3D GlobeView::EarthFrameToSky(const QVector3D& direction, float radius) {
    const QMatrix4x4 m = scene_.find("SphereEarth")->worldMatrix();
    const QVector3D origin = m.map(QVector3D());
    return (m.map(direction) - origin).normalized() * radius;
}

// Replaces the whole set stored under `key`. The points are in the Earth's local coordinates,
// since the hook appends them without conversion.
void GlobeView::SetLineSet(const QString& key, scene::LineList lines) {
    lineSets_[key] = std::move(lines);
    RedrawIfMoved();
}

void GlobeView::ClearLineSet(const QString& key) {
    // An unknown key erases nothing and so costs no comparison or frame.
    if (lineSets_.erase(key) > 0) RedrawIfMoved();
}

// Takes effect with the next SetSatelliteIcons, where the batches are built from the mesh.
void GlobeView::SetSatelliteMesh(GlobeIconMesh mesh) { satMesh_ = std::move(mesh); }

// The list is also kept for picking and for ClockMarks. The batches change at once even when no
// redraw follows, so whichever frame comes next shows the latest icons.
void GlobeView::SetSatelliteIcons(std::vector<GlobeSatelliteIcon> icons) {
    satIcons_ = std::move(icons);
    if (scene::SceneNode* parent = scene_.find("Satellites"))
        ApplyIconBatches(*parent, BuildIconBatches(satIcons_, satMesh_));
    RedrawIfMoved();
}

// Gives the icon's own `index`, which need not be its position in the list, or nothing when no
// icon is hit.
std::optional<int> GlobeView::SatelliteAt(QPointF pos) const {
    if (satIcons_.empty()) return std::nullopt;
    auto* earth = const_cast<scene::Scene&>(scene_).find("SphereEarth");
    const QMatrix4x4 m = earth->worldMatrix();
    std::vector<QVector3D> centres;
    std::vector<bool> pickable;
    centres.reserve(satIcons_.size());
    pickable.reserve(satIcons_.size());
    for (const GlobeSatelliteIcon& icon : satIcons_) {
        centres.push_back(m.map(icon.position));
        pickable.push_back(icon.pickable);
    }
    const scene::Camera cam = CurrentCamera();
    IconPickInput in;
    // PickIcon gets pointers to the local vectors, which must stay alive and equally long, one
    // entry for each icon.
    in.worldCentres = &centres;
    in.pickable = &pickable;
    in.eye = cam.eye;
    in.earthCentre = m.map(QVector3D());
    // The sphere has radius 0.5 in its own coordinates. This and the pick radius are scaled
    // because the centres and the eye are in world units.
    in.earthRadius = 0.5f * float(kEarthScale);
    in.pickRadiusWorld = kSatellitePickRadius * float(kEarthScale);
    const auto hit = PickIcon(in, pos, cam.up, [this](const QVector3D& w) { return ProjectToPixels(w); });
    if (!hit) return std::nullopt;
    return satIcons_[*hit].index;
}

void GlobeView::ShowHint(const QString& text, QPointF pos) {
    if (!hint_) {
        hint_ = new QLabel(this);
        hint_->setObjectName("HintText");
        hint_->setStyleSheet("QLabel { background: rgba(0, 0, 0, 170); color: white; padding: 4px; "
                             "border: 1px solid rgba(255, 255, 255, 90); border-radius: 3px; }");
        // The label lies near the pointer and would otherwise take the mouse events meant for the
        // globe.
        hint_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    hint_->setText(text);
    // The label must have the size of the new text before it is kept inside the view. In a view
    // 320 wide, a hint 100 wide asked for at x 300 would start at 312 and is moved back to 220.
    // The inner max keeps the upper bound from going below zero when the hint is larger than the
    // view, which std::clamp does not allow.
    hint_->adjustSize();
    const int x = std::clamp(int(pos.x()) + 12, 0, std::max(0, width() - hint_->width()));
    const int y = std::clamp(int(pos.y()) + 12, 0, std::max(0, height() - hint_->height()));
    hint_->move(x, y);
    hint_->show();
    hint_->raise();
    hintTicks_ = 0;
}

void GlobeView::UpdateHint(const QString& text, QPointF pos) {
    if (!HintVisible()) return;
    // ShowHint sets the count back to zero, so it is saved here; a hint updated all the time would
    // otherwise never end.
    const int ticks = hintTicks_;
    ShowHint(text, pos);
    hintTicks_ = ticks;  // the hint keeps its time on screen
}

void GlobeView::HideHint() {
    if (hint_) hint_->hide();
}

void GlobeView::HintTick() {
    if (!HintVisible()) return;
    // The hint goes at the seventh tick after it was shown.
    if (++hintTicks_ >= 7) hint_->hide();
}

// isHidden tells whether the label itself was hidden, so a hint still counts as shown while the
// whole view is not on screen.
bool GlobeView::HintVisible() const { return hint_ && !hint_->isHidden(); }

QString GlobeView::HintText() const { return hint_ ? hint_->text() : QString(); }

void GlobeView::AimCamera(double pitch, double yaw) {
    // A running turn would overwrite the new angles at its next step. The Z animation is not
    // stopped, so a change of distance under way goes on to its end.
    for (QVariantAnimation* a : {animX_, animY_}) a->stop();
    rig_.RotationX = pitch;
    rig_.RotationY = yaw;
    ApplyRig();
    RequestFrame();
}

// Unlike GotoButtonClick, this leaves the observer's position and the view text alone.
void GlobeView::FlyCamera(double pitch, double yaw, double cameraZ) {
    HideHint();
    emit flyToStarted();
    StartFlight(pitch, yaw, cameraZ);
}

// Each part starts from the rig's present value, so a flight that interrupts another goes on
// without a jump. Angles are interpolated as plain numbers: from 350 to 10 the yaw runs down
// through 180, so the caller picks the way round by the number it passes.
void GlobeView::StartFlight(double pitch, double yaw, double cameraZ) {
    const std::pair<QVariantAnimation*, std::pair<double, double>> anims[] = {
        {animX_, {rig_.RotationX, pitch}},
        {animY_, {rig_.RotationY, yaw}},
        {animZ_, {rig_.Z, cameraZ}},
    };
    for (const auto& [a, v] : anims) {
        a->stop();
        a->setStartValue(v.first);
        a->setEndValue(v.second);
        a->start();
    }
    RequestFrame();
}

// Moves the observer's markers at the next frame. The camera and the view text do not follow.
void GlobeView::SetObserver(long double latitude, long double longitude) {
    observerLat_ = latitude;
    observerLon_ = longitude;
    RequestFrame();
}

// The hook's lines are given in the Earth's own coordinates, so world points such as bodies and
// stars pass through the inverse of the node's matrix first.
QVector3D GlobeView::ToEarthLocal(const QVector3D& world) const {
    auto* earth = const_cast<scene::Scene&>(scene_).find("SphereEarth");
    return earth->worldMatrix().inverted().map(world);
}

// ---- render hook ----------------------------------------------------------

void GlobeView::SphereEarthRender(scene::SceneNode& earth, scene::LineList& lines) {
    if (!startupDone_) return;
    EarthMarkers m;
    m.StationLatitude = stationLat_;
    m.StationLongitude = stationLon_;
    m.Poles = poles_;
    m.Gst = gst_;
    m.RaSun = raSun_;
    m.DeclSun = declSun_;
    m.ObserverLatitude = observerLat_;
    m.ObserverLongitude = observerLon_;
    // Uses the same closeness test as Ball2Click: a mark can be seen at the distances at which it
    // can be set, and it returns when the camera comes near again.
    m.MarkShown = markSet_ && CameraIsClose(rig_.Z, zoomStep_);
    m.MarkLatitude = markLat_;
    m.MarkLongitude = markLon_;
    PlaceEarthMarkers(earth, m, lines);
    // The zero vector is the Earth's centre in local coordinates, where the beams begin.
    auto line = [&](const QVector3D& to, QRgb color) {
        lines.push_back(scene::SceneLine{QVector3D(), to, QColor::fromRgba(color), 1});
    };

    MoonOcclusion();

    if (scene_.find("Aster")->visible && selectedKind_ == 1 && lidar_) {
        line(ToEarthLocal(*lidar_), 0xFFFF0000);
        // Each figure is an open chain: n points give n - 1 segments, and none for a single point.
        for (const auto& poly : figure_)
            for (std::size_t k = 1; k < poly.size(); ++k)
                lines.push_back(scene::SceneLine{ToEarthLocal(poly[k - 1]), ToEarthLocal(poly[k]),
                                                 QColor::fromRgba(0xFFFFFF00), 0.7f});
    }
    // The body beam points at where the body stands now (placed again on
    // every heavy refresh), not where it stood when it was picked.
    if (selectedKind_ == 2 && selectedBody_ >= 0 && selectedBody_ < kBodyCount)
        line(ToEarthLocal(scene_.find(kBodyNodes[selectedBody_])->worldPosition()), 0xFF00FF00);
    for (const auto& [key, set] : lineSets_) lines.insert(lines.end(), set.begin(), set.end());
}

// Called from the render hook, so it runs for each frame drawn after startup and must stay quiet
// while nothing changes.
void GlobeView::MoonOcclusion() {
    auto* moon = scene_.find("Moon");
    const bool occludes = MoonHiddenAt(eph_, clockTime_, observerLat_, observerLon_);
    moon->visible = !occludes;
    if (occludes) {
        const Vec3 pos{moon->position.x(), moon->position.y(), moon->position.z()};
        const QString text = ShowDarkSide(rig_.Z, pos)
                                 ? QStringLiteral("Dark side of the Moon")
                                 : QString::fromStdString(ViewLocationText(observerLat_, observerLon_));
        // Emitting only on a change keeps the listeners from being called for every frame.
        if (text != viewText_) {
            viewText_ = text;
            emit viewLocationChanged(text);
        }
    } else if (viewText_ == QLatin1String("Dark side of the Moon")) {
        ShowViewLocation();
    }
}

// ---- GL -----------------------------------------------------------------

bool GlobeView::EnsureGL() {
    // A context that exists is never made again, and the answer is then whether the scene could be
    // initialised in it.
    if (gl_->context) return glReady_;
    if (gl_->failed) return false;
    QSurfaceFormat fmt;
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    fmt.setDepthBufferSize(24);
    // Context and surface are kept in locals until both work, so a context in gl_ comes with a
    // usable surface.
    auto context = std::make_unique<QOpenGLContext>();
    context->setFormat(fmt);
    auto surface = std::make_unique<QOffscreenSurface>();
    if (!context->create() || !context->isValid()) {
        gl_->failed = true;
        return false;
    }
    // The surface takes the format the driver really gave, which can differ from the one
    // requested; the two must match for makeCurrent to work.
    surface->setFormat(context->format());
    surface->create();
    if (!surface->isValid() || !context->makeCurrent(surface.get())) {
        gl_->failed = true;
        return false;
    }
    // Stored before initializeGL, which reaches the context through context().
    gl_->context = std::move(context);
    gl_->surface = std::move(surface);
    initializeGL();
    gl_->context->doneCurrent();
    return glReady_;
}

// Needs the context current. A false glReady_ makes later frames give up before they draw.
void GlobeView::initializeGL() {
    auto* gl = context()->extraFunctions();
    const QSurfaceFormat f = context()->format();
    glInfo_ = QString("OpenGL %1.%2 %3 %4")
                  .arg(f.majorVersion())
                  .arg(f.minorVersion())
                  .arg(f.profile() == QSurfaceFormat::CoreProfile ? "core" : "compatibility")
                  .arg(reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER)));
    glReady_ = scene_.initialize(gl);
}

void GlobeView::makeCurrent() {
    // A context whose scene failed to initialise is still made current. Without a context nothing
    // happens.
    if (EnsureGL() || gl_->context) gl_->context->makeCurrent(gl_->surface.get());
}

void GlobeView::doneCurrent() {
    if (gl_->context) gl_->context->doneCurrent();
}

QOpenGLContext* GlobeView::context() const { return gl_->context.get(); }

// Gives 0 before the first frame and after Release, when there is no target.
unsigned GlobeView::defaultFramebufferObject() const { return gl_->target ? gl_->target->handle() : 0; }

// Device pixels, rounded down and never below 1: a width of 321 at a ratio of 1.25 gives 401.
// DrawFrame and paintEvent both use this, so their sizes agree.
QSize GlobeView::FramePixels() const {
    const qreal dpr = devicePixelRatioF();
    return {std::max(1, int(width() * dpr)), std::max(1, int(height() * dpr))};
}

// Draws nothing itself. Qt merges pending updates, so many calls before the next paint give one
// frame.
void GlobeView::RequestFrame() {
    frameDue_ = true;
    update();
}

// Every early return leaves frameDue_ as it was and the last picture in place, so a frame that was
// due is tried again at the next paint.
void GlobeView::DrawFrame() {
    const qreal dpr = devicePixelRatioF();
    const QSize px = FramePixels();
    if (!EnsureGL()) return;
    QOpenGLContext* ctx = gl_->context.get();
    if (!ctx->makeCurrent(gl_->surface.get())) return;
    // Drawn in four bands: the multisampled target (four colours and four
    // depths a pixel) need only hold a quarter of the frame.
    const int bandRows = std::min(px.height(), std::max(64, (px.height() + 3) / 4));
    // Rounding up keeps four bands enough: for 514 rows a band has 517 / 4 = 129, and the last one
    // draws the remaining 127. Low frames use fewer bands of 64 rows, and one below 64 is a single
    // band.
    const QSize bandSize(px.width(), bandRows);
    // True after a resize and after Release has freed the framebuffers.
    if (!gl_->target || gl_->target->size() != bandSize) {
        QOpenGLFramebufferObjectFormat ff;
        ff.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        ff.setSamples(gl_->samples);
        // The old pair goes first so that two sets are not held in memory at once.
        gl_->target.reset();
        gl_->resolved.reset();
        gl_->target = std::make_unique<QOpenGLFramebufferObject>(bandSize, ff);
        if (gl_->samples > 0) gl_->resolved = std::make_unique<QOpenGLFramebufferObject>(bandSize);
    }
    if (frame_.size() != px) frame_ = QImage(px, QImage::Format_RGB32);
    auto* gl = ctx->extraFunctions();
    // Rows of four-byte pixels are multiples of four, so the rows read back have no padding and
    // match rowBytes below.
    gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl->glBindFramebuffer(GL_FRAMEBUFFER, gl_->target->handle());
    // The callback runs after each band is drawn and must take the pixels before the next band
    // overwrites the same target. `first` counts frame rows from the bottom.
    paintGL(bandRows, [&](int first, int rows) {
        QOpenGLFramebufferObject* read = gl_->target.get();
        if (gl_->resolved) {
            const QRect r(0, 0, px.width(), rows);
            // glReadPixels cannot read a multisampled framebuffer, so the samples are first merged
            // into the plain one, and just for the rows in use.
            QOpenGLFramebufferObject::blitFramebuffer(gl_->resolved.get(), r, gl_->target.get(), r);
            read = gl_->resolved.get();
        }
        gl->glBindFramebuffer(GL_FRAMEBUFFER, read->handle());
        // The frame is shown opaque, whatever alpha the blending left.
        gl->glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
        gl->glClearColor(0, 0, 0, 1);
        gl->glClear(GL_COLOR_BUFFER_BIT);
        // Colour writing must be back on, or the next band would draw nothing but alpha.
        gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // GL rows run bottom up: the band's rows go to the frame's from the
        // bottom, each read straight into its place.
        gl_->band.resize(size_t(px.width()) * 4 * size_t(rows));
        gl->glReadPixels(0, 0, px.width(), rows, GL_BGRA, GL_UNSIGNED_BYTE, gl_->band.data());
        const size_t rowBytes = size_t(px.width()) * 4;
        for (int r = 0; r < rows; ++r)
            std::memcpy(frame_.scanLine(px.height() - 1 - (first + r)), gl_->band.data() + size_t(r) * rowBytes,
                        rowBytes);
        // The reading may have left the resolved framebuffer bound, and the next band has to be
        // drawn into the multisampled one.
        gl->glBindFramebuffer(GL_FRAMEBUFFER, gl_->target->handle());
    });
    gl->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    ctx->doneCurrent();
    gl_->idle.start();
    if (scene_.compressionPending() && !gl_->blocks.isActive()) gl_->blocks.start();
    // Marks the image as device pixels, so it covers the widget at its logical size.
    frame_.setDevicePixelRatio(dpr);
    frameDue_ = false;
}

void GlobeView::paintEvent(QPaintEvent* e) {
    const qreal dpr = devicePixelRatioF();
    // The size test also catches a move to a screen with another pixel ratio, for which nobody
    // asks for a frame.
    if (frameDue_ || frame_.size() != FramePixels()) DrawFrame();
    QPainter p(this);
    if (frame_.isNull()) {
        // The widget promises to paint every pixel, so black fills in while no frame could be
        // drawn.
        p.fillRect(e->rect(), Qt::black);
        return;
    }
    // Only the part asked for: a text changing over the globe costs its
    // own few pixels.
    const QRect r = e->rect();
    // The target is in logical and the source in device pixels: at a ratio of 2, the rectangle 10,
    // 20, 30 x 40 reads 20, 40, 60 x 80 from the frame.
    p.drawImage(r, frame_, QRectF(r.x() * dpr, r.y() * dpr, r.width() * dpr, r.height() * dpr));
}

// The context and the scene's GL resources stay, so showing the view again needs no new setup. The
// idle timer is stopped because its work is done here.
void GlobeView::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    // A view that is not shown keeps neither its framebuffers nor its
    // picture: it draws afresh when shown again.
    gl_->idle.stop();
    gl_->Release();
    frame_ = QImage();
    frameDue_ = true;
}

QImage GlobeView::grabFramebuffer() {
    // Drawn afresh, as the scene stands now (it may have been changed
    // directly, without a frame asked for).
    DrawFrame();
    // A copy, so that resetting the ratio to 1 leaves frame_ as the widget needs it. If drawing
    // failed it holds the previous picture, or is null.
    QImage out = frame_;
    out.setDevicePixelRatio(1);
    return out;
}

scene::Camera GlobeView::CurrentCamera() const { return RigCamera(rig_); }

void GlobeView::paintGL(int bandRows, const std::function<void(int first, int rows)>& bandDone) {
    if (!glReady_) return;
    const QSize px = FramePixels();
    scene_.render(CurrentCamera(), px.width(), px.height(), bandRows, bandDone);
    // Remembers what this frame shows; RedrawIfMoved compares later states with it.
    drawnMarks_ = ClockMarks();
    marksDrawn_ = true;
    ++framesDrawn_;
}

// Sums up what the clock can change in the picture: `pixels` holds screen positions, `angles` the
// icons' rotations and `tags` flags, counts and colours. Anything else that changes the look must
// call RequestFrame itself.
GlobePictureMarks GlobeView::ClockMarks() const {
    GlobePictureMarks m;
    auto* earth = const_cast<scene::Scene&>(scene_).find("SphereEarth");
    const scene::Camera cam = CurrentCamera();
    const int w = width(), h = height();
    const float aspect = h > 0 ? float(w) / float(h) : 1.0f;
    // Earth-local points to widget pixels through one matrix.
    const QMatrix4x4 toClip = cam.projection(aspect) * cam.view() * earth->worldMatrix();
    auto point = [&](const QVector3D& local) {
        const QVector4D clip = toClip * QVector4D(local, 1);
        // A point at or behind the camera has no place on the screen. Two NaN values keep its
        // slots in the list, so the points after it stay in line.
        if (clip.w() <= 0) {
            m.pixels.push_back(std::nan(""));
            m.pixels.push_back(std::nan(""));
            return;
        }
        // Clip coordinates from -1 to 1 become widget pixels, with y turned over: 0.5, 0.5 in a
        // view of 320 x 514 gives 240, 128.5.
        m.pixels.push_back((clip.x() / clip.w() + 1) / 2 * w);
        m.pixels.push_back((1 - clip.y() / clip.w()) / 2 * h);
    };
    m.tags.push_back(startupDone_ ? 1 : 0);
    // The Sun's marker over the subsolar point and its line.
    const Vec3 sun = GeoToScene(declSun_, WrapAngle(raSun_ - gst_, 360.0L), OvalRadius);
    point(QVector3D(float(sun.x), float(sun.y), float(sun.z)));
    m.tags.push_back(MoonHiddenAt(eph_, clockTime_, observerLat_, observerLon_) ? 1 : 0);
    // The count goes in before the entries, so an icon added or removed changes the tags as well.
    m.tags.push_back(static_cast<std::uint32_t>(satIcons_.size()));
    for (const GlobeSatelliteIcon& icon : satIcons_) {
        point(icon.position);
        m.angles.push_back(icon.rotation.x());
        m.angles.push_back(icon.rotation.y());
        m.angles.push_back(icon.rotation.z());
        m.tags.push_back(static_cast<std::uint32_t>(icon.index));
        // Packs the state into one number: bit 0 for selected, bit 1 for pickable and the opacity
        // from bit 8 on. Selected, pickable and half opaque gives 128 * 256 + 3 = 32771.
        m.tags.push_back((icon.selected ? 1u : 0u) | (icon.pickable ? 2u : 0u) |
                         (static_cast<std::uint32_t>(std::lround(icon.opacity * 255)) << 8));
    }
    for (const auto& [key, set] : lineSets_) {
        m.tags.push_back(static_cast<std::uint32_t>(qHash(key)));
        m.tags.push_back(static_cast<std::uint32_t>(set.size()));
        for (const scene::SceneLine& l : set) {
            point(l.from);
            point(l.to);
            m.tags.push_back(l.color.rgba());
            m.tags.push_back(static_cast<std::uint32_t>(std::lround(l.opacity * 255)));
        }
    }
    return m;
}

// The comparison is with the last drawn frame and not the last call, so moves too small to show
// add up until they do.
void GlobeView::RedrawIfMoved() {
    // A hidden view draws nothing anyway; it draws afresh when shown.
    if (!marksDrawn_ || !isVisible() || GlobePictureMoved(drawnMarks_, ClockMarks())) RequestFrame();
}

// Draws at once and leaves the paint event just the copying, since a successful DrawFrame clears
// frameDue_.
void GlobeView::RenderNow() {
    DrawFrame();
    if (isVisible()) update();
}

// Works in logical widget pixels, the unit of mouse positions, while paintGL renders in device
// pixels.
std::optional<QPointF> GlobeView::ProjectToPixels(const QVector3D& world) const {
    return scene_.project(CurrentCamera(), width(), height(), world);
}

scene::SceneNode* GlobeView::PickAt(QPointF pos) {
    return scene_.pick(CurrentCamera(), width(), height(), pos.x(), pos.y());
}

// `index` must lie within the body table; it is not checked here.
std::optional<QPointF> GlobeView::BodyPixel(int index) const {
    auto* n = const_cast<scene::Scene&>(scene_).find(kBodyNodes[index]);
    return ProjectToPixels(n->worldPosition());
}

// ---- navigation ----------------------------------------------------------

void GlobeView::ApplyRig() { ApplyRigNodes(scene_, rig_); }

// Emits even when the text is unchanged, unlike MoonOcclusion.
void GlobeView::ShowViewLocation() {
    viewText_ = QString::fromStdString(ViewLocationText(observerLat_, observerLon_));
    emit viewLocationChanged(viewText_);
}

void GlobeView::ApplyZoom(double delta) {
    // No value means the limits refuse the step, and the camera and picture stay as they are.
    if (auto z = ZoomWithinLimits(rig_.Z, delta)) {
        rig_.Z = *z;
        ApplyRig();
        RequestFrame();
    }
}

void GlobeView::ZoomBy(double delta) { ApplyZoom(delta); }

void GlobeView::Image3Click() {
    // A gesture whose end was never reported would keep mouse drags blocked; a click on a button
    // ends that state.
    gestureActive_ = false;
    HideHint();
    ApplyZoom(zoomStep_);
}

void GlobeView::Image4Click() {
    gestureActive_ = false;
    HideHint();
    ApplyZoom(-zoomStep_);
}

void GlobeView::GoHome1() {
    gestureActive_ = false;
    // Both signals go out before the flight is computed, so a station set by a directly connected
    // slot is the one flown to.
    emit userNavigated();
    emit homeClicked();
    GotoButtonClick();
}

bool GlobeView::FlyToRunning() const {
    return animX_->state() == QAbstractAnimation::Running || animY_->state() == QAbstractAnimation::Running ||
           animZ_->state() == QAbstractAnimation::Running;
}

void GlobeView::GotoButtonClick() {
    // A hint belongs to the view it was shown in; any camera move ends it.
    HideHint();
    // Hidden for the length of the flight; the end of the Z animation shows it again.
    scene_.find("Ball4")->visible = false;
    // The observer is at the station at once, while the camera takes a second to arrive.
    observerLat_ = stationLat_;
    observerLon_ = stationLon_;
    viewText_ = stationName_;
    emit viewLocationChanged(stationName_);
    emit ovalIconRequested();
    emit flyToStarted();
    const FlyToStops stops = FlyToStopValues(stationLat_, stationLon_, viewAltitude_);
    StartFlight(stops.RotationX, stops.RotationY, stops.Z);
}

void GlobeView::Ball2Click() {
    // From farther away the click is ignored, as the mark would not be shown either.
    if (!CameraIsClose(rig_.Z, zoomStep_)) return;
    // The mark is a copy of the observer's position and stays put when the observer moves on.
    markLat_ = observerLat_;
    markLon_ = observerLon_;
    markSet_ = true;
    info_->SetHighlighted(true);
    infoLink_ = reverseHost_ + QString::fromStdString(ReverseGeocodePath(markLat_, markLon_));
    emit infoLinkChanged(infoLink_);
    RequestFrame();
}

void GlobeView::ClickBody(int index) {
    if (index < 0 || index >= kBodyCount) return;
    emit statusTextChanged(QString::fromStdString(BodyClickText(eph_.Bodies[index], index)));
    info_->SetHighlighted(true);
    infoLink_ = encyclopediaHost_ + QString::fromStdString(eph_.Bodies[index].www);
    emit infoLinkChanged(infoLink_);
    selectedBody_ = index;
    selectedKind_ = 2;
    RequestFrame();
    // Sent last, when the link and the selection already describe this body.
    emit bodyClicked(index);
}

// The selection is left alone, so a beam shown before stays.
void GlobeView::AriesClick() {
    emit statusTextChanged(QString::fromUtf8(kAriesClickText));
    info_->SetHighlighted(true);
    infoLink_ = encyclopediaHost_ + kAriesArticle;
    emit infoLinkChanged(infoLink_);
}

void GlobeView::Ball2Hover(bool inside) {
    // Called for nearly every mouse move, so an unchanged state must return early or the fade
    // would keep starting over.
    if (inside == ball2Hover_) return;
    ball2Hover_ = inside;
    ball2Anim_->stop();
    // Starting from the present opacity lets a half-finished fade turn back without a jump.
    ball2Anim_->setStartValue(double(scene_.find("Ball2")->opacity));
    ball2Anim_->setEndValue(inside ? 0.8 : 0.4);
    ball2Anim_->start();
}

// `distance` is compared with the last one for its direction alone: 100, 104, 103 gives one step
// in and one step out, however large the changes are.
void GlobeView::ZoomGesture(int distance, bool begin, bool end) {
    // Keeps mouse moves that come along with a touch from dragging the globe as well.
    vMouseDown_ = false;
    eventInProgress_ = true;
    auto hideClickables = [this](bool hidden) {
        for (int i = kMercury; i <= kPluto; ++i)
            scene_.find(QString("atm") + kBodyNodes[i])->visible = !hidden;
        scene_.find("Sun")->visible = !hidden;
    };
    if (begin) {
        gestureActive_ = true;
        hideClickables(true);
        HideHint();
        emit userNavigated();
    }
    // A fifth of the camera's distance, so steps get finer close to the Earth: at Z = -10 the step
    // is 2 and one gesture update moves 0.2. The buttons and the wheel use the last value set
    // here.
    zoomStep_ = std::abs(rig_.Z / 5);
    if (distance > 0) {
        if (!begin && !end) {
            if (distance > lastDistance_)
                ApplyZoom(zoomStep_ / 10);
            else if (distance < lastDistance_)
                ApplyZoom(-zoomStep_ / 10);
        }
        // Also stored at the beginning, which gives the first update something to compare with.
        lastDistance_ = distance;
    }
    // event() reports a cancelled pinch as an end too, so the hidden spheres come back in that
    // case as well.
    if (end) {
        gestureActive_ = false;
        hideClickables(false);
    }
    eventInProgress_ = false;
    RequestFrame();
}

void GlobeView::PanGesture(QPointF location, bool begin, bool end) {
    vMouseDown_ = false;
    eventInProgress_ = true;
    if (begin) {
        gestureActive_ = true;
        HideHint();
        emit userNavigated();
    }
    // The first event only records the position in fdown_; each later one turns the globe by the
    // distance from the previous event.
    if (!begin && !end) {
        const GeoLocation g = DragStep(rig_, fdown_.x(), fdown_.y(), location.x(), location.y());
        observerLat_ = g.Latitude;
        observerLon_ = g.Longitude;
        ApplyRig();
        ShowViewLocation();
    }
    fdown_ = location;
    if (end) gestureActive_ = false;
    eventInProgress_ = false;
    RequestFrame();
}

void GlobeView::mousePressEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    vMouseDown_ = true;
    // fdown_ moves along with a drag, while mdown_ keeps the place of the press for the click test
    // at release.
    fdown_ = mdown_ = pos;
    if (e->button() != Qt::LeftButton) return;
    if (const std::optional<int> sat = SatelliteAt(pos)) {
        vMouseDown_ = false;  // a click on an icon is neither a drag nor a star pick
        selectedKind_ = 3;    // the star beam goes
        RequestFrame();
        emit satelliteClicked(*sat, pos);
        return;
    }
    // Bodies react to the press. Ball2 is left to the release, where a click can be told from a
    // drag.
    if (scene::SceneNode* hit = PickAt(pos)) {
        const QString n = hit->name;
        for (int i = 0; i < kBodyCount; ++i)
            if (n == kBodyNodes[i] || n == QString("atm") + kBodyNodes[i]) {
                ClickBody(i);
                return;
            }
        if (n == "atmAries") AriesClick();
    }
}

void GlobeView::mouseMoveEvent(QMouseEvent* e) {
    const QPointF pos = e->position();
    if ((e->buttons() & Qt::LeftButton) && vMouseDown_ && !gestureActive_ && !eventInProgress_) {
        const GeoLocation g = DragStep(rig_, fdown_.x(), fdown_.y(), pos.x(), pos.y());
        // The next step is measured from here, so the globe turns by the new part of the movement.
        fdown_ = pos;
        HideHint();
        observerLat_ = g.Latitude;
        observerLon_ = g.Longitude;
        ApplyRig();
        ShowViewLocation();
        RequestFrame();
        return;
    }
    if (e->buttons() == Qt::NoButton) {
        if (const std::optional<int> sat = SatelliteAt(pos)) {
            if (satName_) QToolTip::showText(e->globalPosition().toPoint(), satName_(*sat).trimmed(), this);
            setCursor(Qt::PointingHandCursor);
            return;
        }
    }
    // Nothing is picked while a button is down, so Ball2 fades back during a drag.
    scene::SceneNode* hit = e->buttons() == Qt::NoButton ? PickAt(pos) : nullptr;
    Ball2Hover(hit && hit->name == "Ball2");
    // Bodies and their click spheres show a cross cursor.
    if (hit && hit->name != "Ball2")
        setCursor(Qt::CrossCursor);
    else
        unsetCursor();
}

void GlobeView::mouseReleaseEvent(QMouseEvent* e) {
    const bool wasDown = vMouseDown_;
    vMouseDown_ = false;
    // A press on a satellite icon or a gesture has already cleared the flag, so its release does
    // nothing more.
    if (!wasDown || e->button() != Qt::LeftButton) return;
    emit userNavigated();
    emit ovalIconRequested();
    // A click is a release exactly where the press was. A body under the pointer was handled at
    // the press, so the laser is for empty sky.
    if (e->position() == mdown_) {
        scene::SceneNode* hit = PickAt(e->position());
        if (hit && hit->name == "Ball2")
            Ball2Click();
        else if (!hit)
            emit shootWithLaser(e->position());
    }
}

void GlobeView::mouseDoubleClickEvent(QMouseEvent* e) {
    scene::SceneNode* hit = PickAt(e->position());
    if (hit && hit->name == "Ball2") emit firstStationRequested();
}

void GlobeView::wheelEvent(QWheelEvent* e) {
    const int d = e->angleDelta().y();
    // Purely horizontal scrolling is not accepted. Otherwise one event is one full step, whatever
    // its angle.
    if (d == 0) return;
    HideHint();
    ApplyZoom(d > 0 ? zoomStep_ : -zoomStep_);
    e->accept();
}

bool GlobeView::event(QEvent* e) {
    if (e->type() == QEvent::Gesture) {
        auto* g = static_cast<QGestureEvent*>(e);
        if (auto* pinch = static_cast<QPinchGesture*>(g->gesture(Qt::PinchGesture))) {
            // The total scale since the start in per cent, so 1.234 becomes 123.
            const int distance = int(std::lround(100 * pinch->totalScaleFactor()));
            ZoomGesture(distance, pinch->state() == Qt::GestureStarted,
                        pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled);
            g->accept(pinch);
        }
        if (auto* pan = static_cast<QPanGesture*>(g->gesture(Qt::PanGesture))) {
            const QPointF loc = mapFromGlobal(pan->hotSpot()) + pan->offset();
            PanGesture(loc, pan->state() == Qt::GestureStarted,
                       pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled);
            g->accept(pan);
        }
        return true;
    }
    if (e->type() == QEvent::NativeGesture) {
        auto* n = static_cast<QNativeGestureEvent*>(e);
        double& scale = nativeScale_;
        if (n->gestureType() == Qt::BeginNativeGesture) {
            scale = 1.0;
            ZoomGesture(100, true, false);
        } else if (n->gestureType() == Qt::ZoomNativeGesture) {
            // Native events report the change since the last one, so the factors are multiplied
            // up: two of 0.05 give 1.1025, passed on as 110.
            scale *= 1.0 + n->value();
            ZoomGesture(int(std::lround(100 * scale)), false, false);
        } else if (n->gestureType() == Qt::EndNativeGesture) {
            ZoomGesture(int(std::lround(100 * scale)), false, true);
        }
        return true;
    }
    return QWidget::event(e);
}

void GlobeView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The flag is enough, since Qt repaints a resized widget by itself.
    frameDue_ = true;
    LayoutButtons();
}

namespace {
// kMenuButtons must equal the number of entries in LayoutButtons' `order`, or MenuSize gives the
// wrong length.
constexpr int kMenuButton = 40, kMenuGap = 10, kMenuButtons = 5;
}  // namespace

QSize GlobeView::MenuSize(Qt::Orientation o) const {
    // Five buttons and the four gaps between them: 5 * 40 + 4 * 10 = 240.
    const int along = kMenuButtons * kMenuButton + (kMenuButtons - 1) * kMenuGap;
    return o == Qt::Vertical ? QSize(kMenuButton, along) : QSize(along, kMenuButton);
}

// An empty rectangle puts the menu back in its default place.
void GlobeView::PlaceMenu(const QRect& r, Qt::Orientation o) {
    menuRect_ = r;
    menuOrientation_ = o;
    LayoutButtons();
}

void GlobeView::LayoutButtons() {
    QRect r = menuRect_;
    if (r.isEmpty()) {
        const QSize s = MenuSize(Qt::Vertical);
        // The default is a column 12 pixels from the right edge, centred in height: in a view of
        // 320 x 514 it starts at 268, 137, with a button every 50 pixels.
        r = QRect(QPoint(width() - s.width() - 12, (height() - s.height()) / 2), s);
    }
    const GlobeButton* order[] = {home_, info_, zoomIn_, zoomOut_, sphereToggle_};
    QPoint at = r.topLeft();
    for (const GlobeButton* b : order) {
        const_cast<GlobeButton*>(b)->setGeometry(QRect(at, QSize(kMenuButton, kMenuButton)));
        // The default place is a column even when the stored orientation is horizontal.
        if (menuRect_.isEmpty() || menuOrientation_ == Qt::Vertical) at.ry() += kMenuButton + kMenuGap;
        else at.rx() += kMenuButton + kMenuGap;
    }
}

}  // namespace velmora
