/*
 * Ties the rocket chooser and its check box to the loaded trajectory, and aims two beams at picked
 * objects. A change in the chooser loads a trajectory into rockets_ and then emits trackChanged;
 * GlobeLines and RocketsShown give the result to whoever draws it. The beams keep their state in
 * LIDAR and LIDAR2: RefreshBeams turns them with the sidereal angle, while ShootWithLaser sets
 * LIDAR from a click.
 */
#include "app/rocketlayer.h"

#include "satellites/rocketpicture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>

#include "app/datafolder.h"
#include "astro/timescales.h"

namespace velmora {

RocketLayer::RocketLayer(QComboBox* comboBoxRockets, QCheckBox* checkRockets, std::function<int()> startupState,
                         QObject* parent)
    : QObject(parent), combo_(comboBoxRockets), check_(checkRockets), startupState_(std::move(startupState)) {
    connect(combo_, &QComboBox::currentIndexChanged, this, [this] { ComboBoxRocketsChange(); });
    connect(check_, &QCheckBox::toggled, this, [this] { emit trackChanged(); });
}

// Passed to LoadRocket as its source of built-in text; when the resource can't be opened, `text`
// is left as it was.
bool RocketLayer::BuiltInTrajectory(const std::string& rocketName, std::string& text) {
    QFile f(":/rockets/" + QString::fromStdString(rocketName));
    if (!f.open(QIODevice::ReadOnly)) return false;
    text = f.readAll().toStdString();
    return true;
}

void RocketLayer::ComboBoxRocketsChange() {
    if (startupState_ && startupState_() == -1) return;
    const sat::RocketLoadResult r =
        sat::LoadRocket(rockets_, combo_->currentIndex(), DataFolder().toStdString(), &BuiltInTrajectory);
    // A failed load leaves both controls as they were; the signal below is sent in either case.
    if (r.Status == sat::RocketLoadStatus::Loaded) {
        combo_->setEnabled(true);
        check_->setEnabled(true);
    }
    emit trackChanged();
}

void RocketLayer::KillRockets() {
    sat::KillRockets(rockets_);
    rockets_.RocketLoaded = false;
}

bool RocketLayer::RocketsShown() const {
    return check_->isChecked() && rockets_.RocketLoaded;
}

QString RocketLayer::RefreshBeams(int selectedObjectKind, const SkyCatalogue& cat, std::int64_t selectedStarHD,
                                  bool asterShown, const Ephemeris& eph, int selectedBody, long double gstDeg) {
    switch (sat::BeamForSelection(selectedObjectKind)) {
    case sat::BeamKind::Star:
        if (!asterShown || !sat::AimStarBeam(cat, selectedStarHD, gstDeg, kAsterRadius, LIDAR)) return {};
        return QString::fromStdString(LIDAR.target);
    case sat::BeamKind::Body: {
        // The index is checked before it is cast to size_t, where -1 would become a huge number.
        if (selectedBody < 0 || selectedBody >= kBodyCount) return {};
        const TOrbital_Elements& body = eph.Bodies[static_cast<size_t>(selectedBody)];
        sat::AimBodyBeam(body, gstDeg, sat::BodyDescription(body, selectedBody), LIDAR2);
        return QString::fromStdString(LIDAR2.target);
    }
    case sat::BeamKind::None:
        break;
    }
    return {};
}

sat::LaserShot RocketLayer::ShootWithLaser(SkyCatalogue& cat, bool asterShown, long double gstDeg,
                                           const sat::SceneProjector& project, double x, double y, double width,
                                           double height) {
    if (!asterShown) return {};
    sat::LaserShot shot = sat::ShootWithLaser(cat, gstDeg, kAsterRadius, project, x, y, width, height);
    if (shot.Hit) LIDAR = shot.Lidar;
    return shot;
}

scene::LineList RocketLayer::GlobeLines() const {
    scene::LineList out;
    for (const sat::SceneLine& l : sat::RocketGlobeLines(rockets_, RocketsShown()))
        out.push_back({QVector3D(float(l.From.X), float(l.From.Y), float(l.From.Z)),
                       QVector3D(float(l.To.X), float(l.To.Y), float(l.To.Z)), QColor::fromRgba(l.Color),
                       float(l.Opacity)});
    return out;
}

std::vector<std::vector<sat::ScenePoint>> RocketLayer::SelectedFigureLines(const SkyCatalogue& cat,
                                                                          long double gstDeg) {
    std::vector<std::vector<sat::ScenePoint>> figure;
    const int f = cat.SelectedFigure;
    if (f < 0 || f >= static_cast<int>(cat.FigureList.size())) return figure;
    // One unit inside the star sphere: 250.5 - 1 = 249.5.
    const long double r = kAsterRadius - 1.0L;
    std::vector<sat::ScenePoint> line;
    // A single point makes no line and is dropped. The clear also puts the moved-from vector back
    // into a known, empty state.
    auto flush = [&] {
        if (line.size() > 1) figure.push_back(std::move(line));
        line.clear();
    };
    for (const AST_DATA& d : cat.FigureList[static_cast<std::size_t>(f)].Data) {
        if (d.HD == 0) {
            flush();
            continue;
        }
        // A star that was not found is skipped without ending the polyline, so its two neighbours
        // are joined directly.
        if (!d.Found) continue;
        // RA and DEC are stored in units of 1/100000 degree: an RA of 8382200 is 83.822, and at
        // gstDeg 100 the difference is -16.178 before WrapAngle is applied.
        line.push_back(sat::GeoToScene(static_cast<long double>(d.DEC) / 100000.0L,
                                       WrapAngle(static_cast<long double>(d.RA) / 100000.0L - gstDeg, 360.0L), r));
    }
    // The last polyline may have no separator after it.
    flush();
    return figure;
}

}  // namespace velmora
