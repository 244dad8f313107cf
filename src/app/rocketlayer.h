#pragma once
// The window's side of the rocket and beam overlays: the chooser and the
// "Rocket" box of the Advanced page, the loaded trajectory, and the two
// beam targets the globe draws. The models are in satellites/rockets.h and
// satellites/lidar.h; this class feeds them the compiled-in trajectories,
// the data folder and the controls.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "astro/bodies.h"
#include "astro/stars.h"
#include "satellites/lidar.h"
#include "globe/scene.h"
#include "satellites/rockets.h"
#include "satellites/scenepoint.h"

class QCheckBox;
class QComboBox;

namespace velmora {

class RocketLayer : public QObject {
    Q_OBJECT
public:
    // `startupState` gives the window's StartupState (-1 while it is built).
    RocketLayer(QComboBox* comboBoxRockets, QCheckBox* checkRockets, std::function<int()> startupState,
                QObject* parent = nullptr);

    // The chooser's change (also the first tick): loads the chosen
    // trajectory from the data folder, installing it from the built-in
    // resource when missing. Nothing while the window is being built.
    void ComboBoxRocketsChange();
    void KillRockets();

    const sat::RocketState& Rockets() const { return rockets_; }
    // True while the "Rocket" box is ticked and a trajectory is loaded:
    // the globe and the sky draw the track.
    bool RocketsShown() const;
    // The track as lines in the globe Earth's own frame (empty when hidden).
    scene::LineList GlobeLines() const;

    // Beam targets: LIDAR the picked star, LIDAR2 the picked body.
    sat::TLidar LIDAR;
    sat::TLidar LIDAR2;
    // Radius of the constellation sphere the star beam ends on.
    static constexpr long double kAsterRadius = 250.5L;

    // The beam refresh of the globe tab: re-aims the beam of the selected
    // kind (1 star, only while the constellation sphere is shown; 2 body)
    // for the current GST. Returns the text for the globe's status line,
    // empty when nothing was re-aimed.
    QString RefreshBeams(int selectedObjectKind, const SkyCatalogue& cat, std::int64_t selectedStarHD,
                         bool asterShown, const Ephemeris& eph, int selectedBody, long double gstDeg);

    // The selected constellation figure of `cat` as polylines just inside
    // the figure sphere, in the Earth's own frame at sidereal angle
    // `gstDeg` (a separator in the figure ends a polyline); empty without
    // a selected figure.
    static std::vector<std::vector<sat::ScenePoint>> SelectedFigureLines(const SkyCatalogue& cat,
                                                                         long double gstDeg);

    // The star pick of a click on the globe at viewport position (x, y),
    // while the constellation sphere is shown. `project` maps a point on
    // the sphere to viewport pixels already divided by the screen scale,
    // with the depth (below 0 in front). A hit re-aims LIDAR and selects
    // the star (and its figure) in `cat`; the caller then sets the
    // selection kind to 1, shows LIDAR.target in the status line and the
    // shot's HintText at (HintX, HintY). A miss changes nothing.
    sat::LaserShot ShootWithLaser(SkyCatalogue& cat, bool asterShown, long double gstDeg,
                                  const sat::SceneProjector& project, double x, double y, double width,
                                  double height);

    // Built-in trajectory text by RocketName (":/rockets/<RocketName>").
    static bool BuiltInTrajectory(const std::string& rocketName, std::string& text);

signals:
    // The track to draw changed (loaded, failed, or the box toggled).
    void trackChanged();

private:
    QComboBox* combo_;
    QCheckBox* check_;
    std::function<int()> startupState_;
    sat::RocketState rockets_;
};

}  // namespace velmora
