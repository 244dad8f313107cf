#pragma once
// The 3D globe: the Earth with its night lights, the oval bands, poles and
// markers, the Sun, Moon, planets and the celestial spheres, seen by a
// camera that orbits the Earth on a two-axis rig.
//
// Application side (main thread):
//
//   auto* globe = new GlobeView;                 // tab view
//   globe->InstallTextures(dataFolder, &catalogue);  // first show
//   globe->SetStation(name, lat, lon, viewAltitude); // station chosen
//   globe->SetMagneticPoles(poles);              // epoch chosen
//   globe->SetSky(eph, clockTime, gst, raSun, declSun);  // every tick
//   globe->PlaceSolarSystem(eph, gst, raSun, declSun, clockTime); // heavy refresh
//   MakeOvals(model, ovals, in, frame, globe->OvalMeshes());       // heavy refresh
//   globe->SetPaxtonImage(map) / SetPaxtonVisible(bool);
//   globe->SetStartupDone(true);                 // first tick done
//   globe->GotoButtonClick();                    // fly to the station
//
// Signals carry what the window shows elsewhere: the view-location text
// (Text2 and the sky title), the status line (Text1), the info link, the
// star pick at a click point and the oval-icon redraw.

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

#include "astro/bodies.h"
#include "globe/globemath.h"
#include "globe/satellitelayer.h"
#include "globe/scene.h"
#include "ovals/geomagnetic.h"
#include "ovals/ovals.h"

class QLabel;
class QOpenGLContext;
class QVariantAnimation;

namespace velmora {

struct SkyCatalogue;
class GlobeButton;

// File names of the textures in the data folder.
extern const char* const kEarthMapFile;       // "EarthMap_2048x1024.png"
extern const char* const kEarthMapNightFile;  // "EarthMapNight_2048x1024.png"
extern const char* const kStarMapFile;        // "TychoII_2048x1024.png"
extern const char* const kAsterismFile;       // "Asterism_2048x1024.png"
extern const char* const kIconFile;           // "ICON64x64.png"

// Writes each texture missing from `dataFolder` from the built-in
// resources (the star and figure maps are drawn from `catalogue`; without
// a catalogue they are left out). Returns the files written.
QStringList WriteMissingTextures(const QString& dataFolder, const SkyCatalogue* catalogue);

// The globe's side of an oval refresh: fills OvalN/CuspN, OvalS/CuspS and
// the proton meshes of a scene.
class GlobeOvalMeshBuilder : public OvalMeshBuilder {
public:
    explicit GlobeOvalMeshBuilder(scene::Scene& s) : scene_(s) {}
    void SetProtonOvalsVisible(bool visible) override;
    void BuildOvalBand(const OvalBand& band) override;
    void BuildProtonOval(const OvalBand& band) override;

private:
    scene::Scene& scene_;
};

// The view draws its frames off screen (a multisampled framebuffer of its
// own context, read back into an image) and paints them as a plain widget.
// The window then composes no GL texture: a clock text changing over the
// globe repaints that text's few pixels, not the whole window through the
// GL renderer, and the globe is drawn only when its picture changed.
class GlobeView : public QWidget {
    Q_OBJECT
public:
    explicit GlobeView(QWidget* parent = nullptr);
    ~GlobeView() override;

    // Whether this platform gives an OpenGL context at all (the off-screen
    // platform does not); without one the view must not be shown.
    static bool OpenGLAvailable();

    // ---- state from the application ----
    // Writes missing textures and loads them once. Without a catalogue the
    // star and figure maps are drawn from a catalogue built here when their
    // files are missing.
    void InstallTextures(const QString& dataFolder, const SkyCatalogue* catalogue = nullptr);
    void SetStartupDone(bool done);
    void SetStation(const QString& name, long double latitude, long double longitude,
                    double viewAltitude);
    void SetMagneticPoles(const MagneticPoles& poles);
    // Per tick: the instant shown and the body table of that instant.
    void SetSky(const Ephemeris& eph, TDateTime clockTime, long double gst, long double raSun,
                long double declSun);
    // Heavy refresh: positions and sizes of the bodies (writes sR, X1, Y1,
    // Z1 into `eph`).
    void PlaceSolarSystem(Ephemeris& eph, long double gst, long double raSun, long double declSun,
                          TDateTime clockTime);
    OvalMeshBuilder* OvalMeshes() { return &builder_; }
    // The intensity map's texture; `fade` starts the 0.5 s fade-in.
    void SetPaxtonImage(const QImage& map, bool fade = false);
    void SetPaxtonVisible(bool visible);
    // Celestial-sphere toggle (tag of Image34): stars or constellation figures.
    void SetShowStars(bool stars);
    bool ShowStars() const { return showStars_; }
    void SetHosts(const QString& encyclopedia, const QString& reverseGeocoding);

    // A picked star and its constellation figure (world positions), drawn
    // as a red beam and yellow polylines while the figure sphere shows.
    void SetStarSelection(std::optional<QVector3D> lidar, std::vector<std::vector<QVector3D>> figure);
    // A direction in the Earth's own frame, turned with the Earth into the
    // scene and put on a sphere of `radius` around the scene's origin.
    QVector3D EarthFrameToSky(const QVector3D& direction, float radius);
    // The application's selection (kind 1 star, 2 body, 3 satellite, -1
    // none): which beam is drawn.
    void SetSelection(int kind, int body);
    // Named line sets in the Earth's local frame (rocket tracks, orbits).
    void SetLineSet(const QString& key, scene::LineList lines);
    void ClearLineSet(const QString& key);

    // Satellite icons: the outline drawn for each (once), then every tick
    // the icons to draw. Icons answer clicks (satelliteClicked) and show
    // their name while the pointer rests on them.
    void SetSatelliteMesh(GlobeIconMesh mesh);
    void SetSatelliteIcons(std::vector<GlobeSatelliteIcon> icons);
    // The name shown while the pointer rests on a satellite's icon, asked
    // for only then (by list index).
    void SetSatelliteNames(std::function<QString(int index)> nameOf) { satName_ = std::move(nameOf); }
    const std::vector<GlobeSatelliteIcon>& SatelliteIcons() const { return satIcons_; }
    // The list index of the satellite icon under a pixel, if any.
    std::optional<int> SatelliteAt(QPointF pos) const;
    // A short text next to the pointer, hidden again by HintTick after
    // seven ticks (or at once by HideHint).
    void ShowHint(const QString& text, QPointF pos);
    // A new text for the hint on show, which keeps its time left.
    void UpdateHint(const QString& text, QPointF pos);
    void HideHint();
    void HintTick();
    bool HintVisible() const;
    QString HintText() const;

    // ---- navigation ----
    // Camera aim for following a moving object: pitch and yaw set at once.
    void AimCamera(double pitch, double yaw);
    // Flight to an object: pitch, yaw and camera distance animated.
    void FlyCamera(double pitch, double yaw, double cameraZ);
    void GotoButtonClick();
    void ZoomBy(double delta);       // within the limits
    void Image3Click();              // zoom in
    void Image4Click();              // zoom out
    void GoHome1();
    void Ball2Click();
    void ClickBody(int index);       // as a click on the Sun, Moon or a planet
    void AriesClick();
    // Gestures as the platform reports them: pinch with finger distance,
    // pan with location; begin/end flags.
    void ZoomGesture(int distance, bool begin, bool end);
    void PanGesture(QPointF location, bool begin, bool end);

    // The button column (home, info, zoom in, zoom out, stars): its size as
    // a column or a row, and where the owner of the view puts it. Until the
    // owner places it, it stands centred on the right edge.
    QSize MenuSize(Qt::Orientation o) const;
    void PlaceMenu(const QRect& r, Qt::Orientation o);

    // ---- inspection ----
    CameraRig& Rig() { return rig_; }
    const CameraRig& Rig() const { return rig_; }
    double ZoomStep() const { return zoomStep_; }
    long double ObserverLatitude() const { return observerLat_; }
    long double ObserverLongitude() const { return observerLon_; }
    void SetObserver(long double latitude, long double longitude);
    long double MarkLatitude() const { return markLat_; }
    long double MarkLongitude() const { return markLon_; }
    bool FlyToRunning() const;
    int SelectedBody() const { return selectedBody_; }
    int SelectedObjectKind() const { return selectedKind_; }
    const QString& InfoLink() const { return infoLink_; }
    const QString& ViewText() const { return viewText_; }
    scene::Scene& Scene() { return scene_; }
    scene::Camera CurrentCamera() const;
    // Scene point (world) -> widget pixels.
    std::optional<QPointF> ProjectToPixels(const QVector3D& world) const;
    scene::SceneNode* PickAt(QPointF pos);
    // Pixel position of a body's sphere in the widget, if in front of the camera.
    std::optional<QPointF> BodyPixel(int index) const;
    // Draws one frame now, reads it back and waits for the GPU (timing).
    void RenderNow();
    // The view's off-screen GL: its context made current on its surface,
    // and the multisampled framebuffer the frames are drawn into (0 before
    // the first frame or while the view is hidden).
    void makeCurrent();
    void doneCurrent();
    QOpenGLContext* context() const;
    unsigned defaultFramebufferObject() const;
    // A frame drawn now, as the scene stands.
    QImage grabFramebuffer();
    // What the clock moves in the picture, as the view would draw it now
    // and as it last drew it; the per-tick setters ask for a frame only
    // when the two differ visibly (GlobePictureMoved).
    GlobePictureMarks ClockMarks() const;
    const GlobePictureMarks& DrawnMarks() const { return drawnMarks_; }
    // Frames drawn since the view was made.
    int FramesDrawn() const { return framesDrawn_; }
    QString GlInfo() const { return glInfo_; }
    bool GlReady() const { return glReady_; }

signals:
    void viewLocationChanged(const QString& text);  // Text2 and the sky title
    void statusTextChanged(const QString& text);    // Text1
    void infoLinkChanged(const QString& url);
    void ovalIconRequested();
    void shootWithLaser(QPointF pos);               // a click without movement
    void firstStationRequested();                   // double click on Ball2
    void infoButtonClicked();
    void celestialSphereToggled(bool stars);
    void flyToStarted();
    void satelliteClicked(int index, QPointF pos);
    void bodyClicked(int index);                    // Sun, Moon or a planet picked
    void homeClicked();                             // the home button (Image1)
    // The user moved the camera (drag, gesture, home button): following ends.
    void userNavigated();

protected:
    void paintEvent(class QPaintEvent* e) override;
    void hideEvent(class QHideEvent* e) override;
    void mousePressEvent(class QMouseEvent* e) override;
    void mouseMoveEvent(class QMouseEvent* e) override;
    void mouseReleaseEvent(class QMouseEvent* e) override;
    void mouseDoubleClickEvent(class QMouseEvent* e) override;
    void wheelEvent(class QWheelEvent* e) override;
    bool event(QEvent* e) override;
    void resizeEvent(class QResizeEvent* e) override;

private:
    void BuildScene();
    void SphereEarthRender(scene::SceneNode& earth, scene::LineList& lines);
    void MoonOcclusion();
    void ShowViewLocation();
    void ApplyRig();
    void ApplyZoom(double delta);
    // The three camera animations from where the rig stands to these stops.
    void StartFlight(double pitch, double yaw, double cameraZ);
    void Ball2Hover(bool inside);
    void LayoutButtons();
    QVector3D ToEarthLocal(const QVector3D& world) const;
    // The frame's size in device pixels (at least one by one).
    QSize FramePixels() const;
    // The picture changed: the next paint draws a new frame.
    void RequestFrame();
    // The context and the scene's GL resources, made once; false when the
    // platform gives no context or the shaders do not build.
    bool EnsureGL();
    void initializeGL();
    // The scene in bands of `bandRows` (see Scene::render); the frame's
    // bookkeeping (marks drawn, frame count).
    void paintGL(int bandRows, const std::function<void(int first, int rows)>& bandDone);
    // Draws the scene band by band into the multisampled target and reads
    // each resolved band into its rows of frame_ (the widget's pixel size).
    void DrawFrame();
    // update() when what the clock moves has moved by a pixel since the
    // last frame (or nothing was drawn yet).
    void RedrawIfMoved();

    scene::Scene scene_;
    GlobeOvalMeshBuilder builder_;
    CameraRig rig_;
    double zoomStep_ = 1.0;
    bool startupDone_ = false;
    bool glReady_ = false;
    QString glInfo_;
    GlobePictureMarks drawnMarks_;
    bool marksDrawn_ = false;
    int framesDrawn_ = 0;
    struct Gl;
    std::unique_ptr<Gl> gl_;
    QImage frame_;
    bool frameDue_ = true;

    // navigation state
    QPointF fdown_, mdown_;
    bool vMouseDown_ = false;
    bool eventInProgress_ = false;
    bool gestureActive_ = false;
    int lastDistance_ = 0;
    double nativeScale_ = 1.0;
    bool ball2Hover_ = false;

    long double observerLat_ = 78.15L, observerLon_ = 16.04L;
    long double stationLat_ = 78.15L, stationLon_ = 16.04L;
    double viewAltitude_ = -20;
    QString stationName_;
    long double markLat_ = 0, markLon_ = 0;
    bool markSet_ = false;
    MagneticPoles poles_;

    Ephemeris eph_;
    TDateTime clockTime_ = 0;
    long double gst_ = 0, raSun_ = 0, declSun_ = 0;
    bool showStars_ = true;
    int selectedBody_ = -1;
    int selectedKind_ = -1;
    std::optional<QVector3D> lidar_;
    std::vector<std::vector<QVector3D>> figure_;
    std::map<QString, scene::LineList> lineSets_;
    GlobeIconMesh satMesh_;
    std::vector<GlobeSatelliteIcon> satIcons_;
    std::function<QString(int)> satName_;
    QLabel* hint_ = nullptr;
    int hintTicks_ = 0;
    QString viewText_;
    QString infoLink_;
    QString encyclopediaHost_ = "https://en.m.wikipedia.org";
    QString reverseHost_ = "https://nominatim.openstreetmap.org";

    QVariantAnimation* animX_;
    QVariantAnimation* animY_;
    QVariantAnimation* animZ_;
    QVariantAnimation* ball2Anim_;
    QVariantAnimation* paxtonAnim_;

    GlobeButton* home_;
    GlobeButton* info_;
    GlobeButton* zoomIn_;
    GlobeButton* zoomOut_;
    GlobeButton* sphereToggle_;
    QRect menuRect_;  // set by PlaceMenu
    Qt::Orientation menuOrientation_ = Qt::Vertical;
};

}  // namespace velmora
