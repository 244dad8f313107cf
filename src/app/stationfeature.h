#pragma once
// The stations: the list from the station file, the station editor at the
// top of the settings page, applying a station (the core's station and
// observer, the globe's marker and flight home, the station texts), the
// view location the globe reports, and the pole stations that follow the
// magnetic epoch.

#include <QPointer>

#include "app/feature.h"
#include "app/stationchooser.h"
#include "sites/stations.h"

namespace velmora {

class StationChooser;
class StationEditor;
struct MagneticPoles;

class StationFeature : public Feature {
    Q_OBJECT
public:
    using Feature::Feature;
    void Attach() override;
    void LoadSettings(const Settings& s) override;
    void StoreSettings(Settings& s) const override;

    // The list read from the station file (before LoadSettings).
    void SetStations(TStation stations) { stations_ = std::move(stations); }
    TStation& Stations() { return stations_; }
    const TStation& Stations() const { return stations_; }
    StationEditor& Editor() { return *editor_; }
    // Makes station `index` the current one, as the station chooser does.
    void SelectStation(int index);
    // Applies the current station again (its values changed).
    void ReapplyCurrent();
    // The pole stations follow the magnetic epoch (`reapply`: the current
    // station's boxes show the new pole when it is one).
    void MovePoles(const MagneticPoles& poles, bool reapply);

    // A first start (no station file existed): the chooser opens at the
    // first tick.
    void SetFirstStart(bool first) { firstStart_ = first; }
    // Whether "Use my location" can be offered.
    void SetLocationAvailable(bool available) { locationAvailable_ = available; }
    void OnFirstTick() override;
    // "Where are you?" over the window (the one open chooser is raised).
    void OpenChooser();
    StationChooser* Chooser() const { return chooser_; }

signals:
    void saveRequested();
    // The chooser's "Use my location".
    void myLocationRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyStation(const Station_rec& st, bool flyHome);

    TStation stations_;
    StationEditor* editor_ = nullptr;
    QPointer<StationChooser> chooser_;
    bool firstStart_ = false;
    bool locationAvailable_ = false;
};

}  // namespace velmora
