#pragma once
// The globe as a picture, drawn without any window: an OpenGL context on an
// off-screen surface renders the globe scene into a framebuffer object and
// reads it back. The scene is the one the globe view shows (globescene.h):
// the camera where the view's fly-to ends for a station, the night side,
// the ovals, the poles, the markers, the bodies and the stars.
//
//   GlobePicture globe;
//   QString why;
//   if (!globe.Initialize(&why)) { /* no OpenGL here: say `why` */ }
//   globe.InstallTextures(catalogue);
//   globe.SetSky(eph, clockTime, gst, raSun, declSun);  // places the bodies
//   globe.SetMagneticPoles(frame.Poles);
//   MakeOvals(model, ovals, in, frame, globe.OvalMeshes());
//   QImage img = globe.Render(station, size);            // per station
//
// Main thread only (the thread of the GUI application).

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

#include "astro/bodies.h"
#include "ovals/geomagnetic.h"
#include "ovals/ovals.h"

namespace velmora {

struct SkyCatalogue;
struct Station_rec;

// Size of the globe picture of the application's snapshot cycle in its
// default 320 x 542 window: the window below the 28-pixel tab bar, which is
// all globe view.
inline constexpr int kGlobePictureWidth = 320;
inline constexpr int kGlobePictureHeight = 514;

class GlobePicture {
public:
    GlobePicture();
    ~GlobePicture();
    GlobePicture(const GlobePicture&) = delete;
    GlobePicture& operator=(const GlobePicture&) = delete;

    // Creates an OpenGL 3.3 core context on an off-screen surface and the
    // scene's GL resources. False, with the reason in `problem`, when the
    // platform has no such context (for example the off-screen platform
    // without a display).
    bool Initialize(QString* problem = nullptr);
    bool Ready() const;
    // "OpenGL 4.5 core llvmpipe ..." once initialised.
    QString GlInfo() const;

    // The day map, night lights, star map (from `catalogue`) and body
    // textures from the built-in resources.
    void InstallTextures(const SkyCatalogue& catalogue);
    // Stars (true) or constellation figures on the celestial sphere.
    void SetShowStars(bool stars);
    void SetMagneticPoles(const MagneticPoles& poles);
    // The instant shown: places the Sun, Moon, planets, light and stars
    // (writes sR, X1, Y1, Z1 into `eph`, as the view's placement does).
    void SetSky(Ephemeris& eph, TDateTime clockTime, long double gst, long double raSun,
                long double declSun);
    // Receives the oval meshes of MakeOvals.
    OvalMeshBuilder* OvalMeshes();

    // The globe seen from where the fly-to to `station` ends, `size` pixels.
    // A null image when not ready or the framebuffer cannot be made.
    QImage Render(const Station_rec& station, QSize size = QSize(kGlobePictureWidth, kGlobePictureHeight));

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace velmora
