/*
 * Renders the globe as seen above one station into an image, with an OpenGL context and off-screen
 * surface of its own. The constructor builds the scene, Initialize sets up OpenGL, and Render
 * gives a null image until that has succeeded. The setters change scene nodes or the state in
 * Impl, which the next Render draws. Marker positions are not computed in the setters: the
 * SphereEarth node's onRender hook reads Impl while the scene is being drawn.
 */
#include "globe/globepicture.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QSurfaceFormat>

#include "globe/globemath.h"
#include "globe/globescene.h"
#include "globe/globeview.h"
#include "sites/stations.h"

namespace velmora {

struct GlobePicture::Impl {
    scene::Scene scene;
    // Refers to the scene and is declared after it, so it is destroyed first. In the same way the
    // context goes before its surface.
    GlobeOvalMeshBuilder builder{scene};
    std::unique_ptr<QOffscreenSurface> surface;
    std::unique_ptr<QOpenGLContext> context;
    bool ready = false;
    QString glInfo;

    // What the onRender hook reads. Render fills in the station and observer; SetSky and
    // SetMagneticPoles supply the rest.
    EarthMarkers markers;
    Ephemeris eph;
    TDateTime clockTime = 0;

    // The scene's OpenGL objects can be deleted only while their context is current, so this
    // happens here, before the members are destroyed. Without a context, as after a failed
    // Initialize, the step is skipped.
    ~Impl() {
        if (context && surface && context->makeCurrent(surface.get())) {
            scene.release();
            context->doneCurrent();
        }
    }
};

GlobePicture::GlobePicture() : d_(std::make_unique<Impl>()) {
    BuildGlobeNodes(d_->scene);
    // After the start-up the markers stand where the state says, every frame.
    Impl* d = d_.get();
    // Captures the Impl pointer; the hook is held by the scene inside that same Impl. The Moon's
    // visibility is worked out at each drawing because it depends on the observer from Render as
    // well as the sky from SetSky.
    d_->scene.find("SphereEarth")->onRender = [d](scene::SceneNode& earth, scene::LineList& lines) {
        PlaceEarthMarkers(earth, d->markers, lines);
        d->scene.find("Moon")->visible =
            !MoonHiddenAt(d->eph, d->clockTime, d->markers.ObserverLatitude, d->markers.ObserverLongitude);
    };
    // A named object, because SetSky takes a reference it writes through. This gives the bodies a
    // placement before the first real sky arrives.
    Ephemeris none;
    SetSky(none, 0, 0, 0, 0);
}

GlobePicture::~GlobePicture() = default;

bool GlobePicture::Initialize(QString* problem) {
    // Drops the context and surface so that a later call can start again from nothing.
    auto fail = [&](const QString& why) {
        d_->context.reset();
        d_->surface.reset();
        if (problem) *problem = why;
        return false;
    };
    if (d_->ready) return true;
    if (!QGuiApplication::instance()) return fail("no GUI application");
    QSurfaceFormat fmt;
    fmt.setVersion(3, 3);
    fmt.setProfile(QSurfaceFormat::CoreProfile);
    fmt.setDepthBufferSize(24);
    fmt.setSamples(0);
    d_->context = std::make_unique<QOpenGLContext>();
    d_->context->setFormat(fmt);
    if (!d_->context->create() || !d_->context->isValid())
        return fail("the " + QGuiApplication::platformName() + " platform gives no OpenGL context");
    // The driver may grant another format than the one asked for, so the version is checked on
    // what it gave. Pairs compare major first: 3.2 fails, 4.1 passes.
    const QSurfaceFormat got = d_->context->format();
    if (std::make_pair(got.majorVersion(), got.minorVersion()) < std::make_pair(3, 3))
        return fail(QString("OpenGL %1.%2 is older than 3.3").arg(got.majorVersion()).arg(got.minorVersion()));
    d_->surface = std::make_unique<QOffscreenSurface>();
    // Uses the granted format, since the surface has to be compatible with the context to be made
    // current with it.
    d_->surface->setFormat(got);
    d_->surface->create();
    if (!d_->surface->isValid()) return fail("no off-screen surface for OpenGL");
    if (!d_->context->makeCurrent(d_->surface.get())) return fail("the OpenGL context cannot be made current");
    auto* gl = d_->context->extraFunctions();
    const char* renderer = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    d_->glInfo = QString("OpenGL %1.%2 %3 %4")
                     .arg(got.majorVersion())
                     .arg(got.minorVersion())
                     .arg(got.profile() == QSurfaceFormat::CoreProfile ? "core" : "compatibility")
                     .arg(renderer ? renderer : "");
    const bool ok = d_->scene.initialize(gl);
    if (!ok) {
        // Must precede fail(), which destroys the context these objects belong to.
        d_->scene.release();
        d_->context->doneCurrent();
        return fail("the globe's shaders do not build on " + d_->glInfo);
    }
    d_->context->doneCurrent();
    d_->ready = true;
    return true;
}

bool GlobePicture::Ready() const { return d_->ready; }

QString GlobePicture::GlInfo() const { return d_->glInfo; }

void GlobePicture::InstallTextures(const SkyCatalogue& catalogue) { InstallBuiltInTextures(d_->scene, catalogue); }

void GlobePicture::SetShowStars(bool stars) {
    d_->scene.find("Starmap")->visible = stars;
    d_->scene.find("Aster")->visible = !stars;
}

void GlobePicture::SetMagneticPoles(const MagneticPoles& poles) { d_->markers.Poles = poles; }

// PlaceSolarSystem has to run before the copy: it writes the scene positions into `eph`, so both
// the caller's records and the kept copy hold them.
void GlobePicture::SetSky(Ephemeris& eph, TDateTime clockTime, long double gst, long double raSun,
                          long double declSun) {
    ApplySolarSystemPlacement(d_->scene, PlaceSolarSystem(eph, gst, raSun, declSun, clockTime));
    d_->eph = eph;
    d_->clockTime = clockTime;
    d_->markers.Gst = gst;
    d_->markers.RaSun = raSun;
    d_->markers.DeclSun = declSun;
}

OvalMeshBuilder* GlobePicture::OvalMeshes() { return &d_->builder; }

// Also returns a null image for an empty size, or if the context or framebuffer cannot be used.
// The station, rig and halo settings stay in the scene afterwards.
QImage GlobePicture::Render(const Station_rec& station, QSize size) {
    if (!d_->ready || size.isEmpty()) return {};
    // Where the fly-to to the station comes to rest: the observer is the
    // station, the halo shows, no mark is set.
    EarthMarkers& m = d_->markers;
    m.StationLatitude = m.ObserverLatitude = station.latitude;
    m.StationLongitude = m.ObserverLongitude = station.Longitude;
    m.MarkShown = false;
    const FlyToStops stops = FlyToStopValues(station.latitude, station.Longitude,
                                             static_cast<double>(station.ViewAltitude));
    CameraRig rig;
    rig.RotationX = stops.RotationX;
    rig.RotationY = stops.RotationY;
    rig.Z = stops.Z;
    ApplyRigNodes(d_->scene, rig);
    d_->scene.find("Ball4")->visible = true;

    if (!d_->context->makeCurrent(d_->surface.get())) return {};
    QImage out;
    {
        // Multisampled like the window's globe; toImage() resolves it.
        QOpenGLFramebufferObjectFormat ff;
        // A framebuffer object has no depth buffer unless one is asked for, and without it near
        // surfaces could not hide far ones.
        ff.setAttachment(QOpenGLFramebufferObject::Depth);
        ff.setSamples(4);
        // Lives in an inner block so that it is destroyed before doneCurrent(), while its context
        // is still current.
        QOpenGLFramebufferObject fbo(size, ff);
        if (fbo.isValid() && fbo.bind()) {
            d_->scene.render(RigCamera(rig), size.width(), size.height());
            // The first frame puts the textures on the GPU; once their
            // compressed copies are made the picture is drawn with them, as
            // the window's globe shows it.
            if (d_->scene.compressionPending()) {
                d_->scene.waitForCompression();
                d_->scene.render(RigCamera(rig), size.width(), size.height());
            }
            d_->context->extraFunctions()->glFinish();
            // Fixes the pixel layout at 32 bits so the rows can be read as QRgb. The premultiplied
            // format keeps the colours from being divided by the leftover alpha.
            const QImage read = fbo.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
            fbo.release();
            // The framebuffer's colour as it stands (its alpha is what the
            // blending left, not a coverage): opaque pixels.
            out = QImage(read.width(), read.height(), QImage::Format_RGB32);
            for (int y = 0; y < read.height(); ++y) {
                const auto* src = reinterpret_cast<const QRgb*>(read.constScanLine(y));
                auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
                // Sets the alpha byte and leaves the colour alone: 0x40102030 becomes 0xFF102030.
                for (int x = 0; x < read.width(); ++x) dst[x] = src[x] | 0xFF000000u;
            }
        }
    }
    d_->context->doneCurrent();
    return out;
}

}  // namespace velmora
