#pragma once
// The one window of the application: a tab control with the settings,
// globe, sky, sun, forecast and info tabs. It builds the tabs, creates the
// core (the shared facts) and the features on it, runs the one-second
// clock tick, and handles resize, keys and close.

#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <QWidget>

#include "app/appcore.h"
#include "app/feature.h"
#include "app/forecastfeature.h"
#include "app/headlinefeature.h"
#include "app/linksfeature.h"
#include "app/locationfeature.h"
#include "app/stationfeature.h"
#include "app/ovalsfeature.h"
#include "app/satellitefeature.h"
#include "app/skyfeature.h"
#include "app/tonightfeature.h"
#include "app/rocketlayer.h"
#include "app/snapshotfeature.h"
#include "app/solarwindfeature.h"
#include "app/tickengine.h"
#include "app/timefeature.h"
#include "app/windowstate.h"
#include "astro/stars.h"
#include "net/hostconfig.h"
#include "ovals/geomagnetic.h"
#include "ovals/ovals.h"
#include "ovals/paxton.h"
#include "sites/cameras.h"
#include "sky/skymodel.h"
#include "sites/settingsfiles.h"
#include "sites/stations.h"
#include "spaceweather/alerts.h"
#include "spaceweather/forecast.h"

class QTabWidget;
class QLabel;

namespace velmora {

class DataServerClient;
class ForecastController;
class SpaceWeatherSource;
class GlobeTab;
class StationEditor;
class LocationSensor;
class LocationController;
class CourseNeedle;
class SkyTab;
class SunTab;
class ForecastTab;
class InfoTab;
class SettingsTab;
class SatellitePanel;
class Selection;
struct SelectionState;
class Notifier;
class TonightController;
class TonightView;
namespace sat {
struct SatellitePass;
}

class MainWindow : public QWidget, private TickHooks {
    Q_OBJECT
public:
    // `clock` gives the real time in UT; tests pass their own.
    explicit MainWindow(TickEngine::Clock clock = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    void ShowStatus(const QString& text) { tabHost_.ShowStatus(text); }

    // One tick of the clock; the timer calls it every second.
    void Timer1Timer();
    QTimer& Timer() { return timer1_; }

    // The shared facts.
    AppCore& Core() { return *core_; }
    TickEngine& Engine() { return core_->Engine(); }
    const SkyNow& Sky() const { return core_->Sky(); }
    const KpState& Kp() const { return core_->Kp(); }
    const ObserverState& Observer() const { return core_->Observer(); }
    const CurrentStation& Station() const { return core_->Station(); }
    const Ephemeris& Bodies() const { return core_->Bodies(); }
    Selection& Picked() { return core_->Picked(); }

    // The features.
    ForecastFeature& ForecastFeat() { return *forecastFeature_; }
    ForecastController& Forecast() { return forecastFeature_->Controller(); }
    SpaceWeatherSource& SpaceWeather() { return forecastFeature_->SpaceWeather(); }
    const AlertState& Alerts() const { return forecastFeature_->Alerts(); }
    LinksFeature& Links() { return *links_; }
    SnapshotFeature& Snapshots() { return *snapshots_; }
    TimeFeature& Time() { return *time_; }
    SolarWindFeature& SolarWind() { return *solarWind_; }
    HeadlineFeature& Headline() { return *headline_; }
    TonightController& Tonight() { return tonight_->Controller(); }
    TonightFeature& TonightFeat() { return *tonight_; }
    OvalsFeature& OvalsFeat() { return *ovals_; }
    SkyFeature& SkyFeat() { return *sky_; }
    // The one notifier; tests hand in a recording one.
    void SetNotifier(std::unique_ptr<Notifier> notifier);
    DataServerClient& Client() { return *client_; }
    const HostConfig& Hosts() const { return hosts_; }
    const TStation& Stations() const { return stations_->Stations(); }
    const OvalState& Ovals() const { return core_->Ovals(); }
    const GeomagneticFrame& Frame() const { return core_->Frame(); }
    const SkyCatalogue& Catalogue() const { return sky_->Catalogue(); }
    const QImage& PaxtonMap() const { return ovals_->PaxtonMap(); }
    StationEditor& Editor() { return stations_->Editor(); }
    // Rocket track and lidar beams (ComboBoxRockets, "Rocket", LIDAR, LIDAR2).
    RocketLayer& Rockets() { return satellites_->Rockets(); }

    // Settings folder.
    void ReadSettingsFolder();
    void SaveButtonClick();
    Settings CurrentSettings() const;

    // Snapshots of every view for every station.
    void Image24DblClick() { snapshots_->Image24DblClick(); }
    bool SnapshotCycleOn() const { return snapshots_->SnapshotCycleOn(); }
    bool TakeSnapshot() { return snapshots_->TakeSnapshot(); }

    // Info tab and outside pages.
    void Image2Click(QObject* sender = nullptr) { links_->Image2Click(sender); }
    bool HelpLoaded() const { return links_->HelpLoaded(); }
    const QString& InfoLink() const { return links_->InfoLink(); }
    void SetInfoLink(const QString& link) { links_->SetInfoLink(link); }
    void OpenInBrowser(const QString& url) { links_->OpenInBrowser(url); }
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { links_->SetUrlOpener(std::move(opener)); }
    const TCameras& Cameras() const { return links_->Cameras(); }
    void Image60Click() { links_->Image60Click(); }

    // The location sensor (inactive until a location source is chosen) and
    // the controller that feeds it.
    LocationSensor& Sensor() { return location_->Sensor(); }
    LocationController& Location() { return location_->Controller(); }

    // Satellites: the catalogue, the tracking results and the orbit track.
    SatellitePanel& Satellites() { return satellites_->Panel(); }

    // The sky picture for the observer and the shown instant.
    void MakeSkyView() { sky_->MakeSkyView(); }
    QTabWidget* Tabs() const { return tabs_; }
    // The window's state file (maximised, tab, local time, and the keys of
    // the features): the one store of VLMRWIN.txt.
    WindowState& SavedWindowState() { return winState_; }

    // Chosen-time handlers.
    // A pass of the selected satellite: its TCA as the chosen time, the
    // satellite picked and its track across the sky.
    void ChoosePass(TDateTime tca, const sat::SatellitePass& pass) { satellites_->ChoosePass(tca, pass); }
    const std::vector<AzEl>& SkyPassTrack() const { return satellites_->SkyPassTrack(); }
    void TimeOfDay1Click(int secondsOfDay) { time_->TimeOfDay1Click(secondsOfDay); }
    void Image29Click() { core_->BackToNow(); }  // "now"
    void GaugeKpChosen(double kp, bool released, bool globeGauge) {
        forecastFeature_->GaugeKpChosen(kp, released, globeGauge);
    }
    void Make3DayKpPlot() { forecastFeature_->Make3DayKpPlot(); }
    void Image58MouseDown(double x, double y, double w, double h) { forecastFeature_->Image58MouseDown(x, y, w, h); }
    void Image45Click() { forecastFeature_->Image45Click(); }

protected:
    void showEvent(class QShowEvent* e) override;
    void resizeEvent(class QResizeEvent* e) override;
    void closeEvent(class QCloseEvent* e) override;

private:
    void BuildTabs();
    void CreateServices();
    // The features in their call order, and what passes between them.
    void CreateFeatures();
    void InstallKeys();
    void FormActivate();
    void FormResize();
    void FormCloseQuery();
    void HandleAppEvent(int oldState, int newState);
    void TabControl1Change(int index);
    void Delay(int seconds);

    // TickHooks
    void InitializeViews() override;
    void FlyToStation() override;
    void FollowForecastKp(TDateTime t) override;
    void UpdateWarningIcons() override;
    void UpdateBodies(TDateTime t) override;
    void PlaceBodies() override;
    void UpdateTexts() override;
    void ForecastRefresh() override;
    void DeferredDownloads() override;
    void HeavyRefresh() override;
    void EveryTickViews() override;
    void ExpireMessages() override;
    void SnapshotStep() override {}

    std::unique_ptr<AppCore> core_;
    TabHost tabHost_;
    AppServices services_;
    FeatureRegistry features_;
    ForecastFeature* forecastFeature_ = nullptr;
    LinksFeature* links_ = nullptr;
    SnapshotFeature* snapshots_ = nullptr;
    TimeFeature* time_ = nullptr;
    SolarWindFeature* solarWind_ = nullptr;
    HeadlineFeature* headline_ = nullptr;
    TonightFeature* tonight_ = nullptr;
    OvalsFeature* ovals_ = nullptr;
    SkyFeature* sky_ = nullptr;

    QTimer timer1_;
    HostConfig hosts_;
    DataServerClient* client_;
    std::unique_ptr<Notifier> notifier_;

    Settings init_;
    SatelliteFeature* satellites_ = nullptr;
    StationFeature* stations_ = nullptr;
    LocationFeature* location_ = nullptr;
    int appState_ = -1;
    WindowState winState_;
    bool restoreMaximized_ = false;
    bool tabShownAfterStart_ = false;

    QTabWidget* tabs_;
    SettingsTab* settings_;
    GlobeTab* globe_;
    SkyTab* sky_tab_;
    SunTab* sun_;
    ForecastTab* forecast_;
    InfoTab* info_;
};

}  // namespace velmora
