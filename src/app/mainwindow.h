#pragma once
// The one window of the application: a tab control with the settings,
// globe, sky, sun, forecast and info tabs, the one-second clock tick and
// the shared state every view reads.

#include <QTimer>
#include <QUrl>
#include <functional>
#include <memory>
#include <QWidget>

#include "app/appstate.h"
#include "app/rocketlayer.h"
#include "app/tickengine.h"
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

// The weather-map page for a position: ".../en/map/weather/78.150,16.040".
QString WeatherAddress(const QString& host, long double latitude, long double longitude);

enum TabIndex { kTabSettings = 0, kTabGlobe = 1, kTabSky = 2, kTabSun = 3, kTabForecast = 4, kTabInfo = 5 };

class MainWindow : public QWidget, private TickHooks {
    Q_OBJECT
public:
    // `clock` gives the real time in UT; tests pass their own.
    explicit MainWindow(TickEngine::Clock clock = {}, QWidget* parent = nullptr);
    ~MainWindow() override;

    void ShowStatus(const QString& text);

    // One tick of the clock; the timer calls it every second.
    void Timer1Timer();

    TickEngine& Engine() { return engine_; }
    const SkyNow& Sky() const { return sky_; }
    const KpState& Kp() const { return kp_; }
    const AlertState& Alerts() const { return alerts_; }
    ForecastController& Forecast() { return *forecastCtl_; }
    SpaceWeatherSource& SpaceWeather() { return *spaceWeather_; }
    TonightController& Tonight() { return *tonight_; }
    // The one notifier; tests hand in a recording one.
    void SetNotifier(std::unique_ptr<Notifier> notifier);
    DataServerClient& Client() { return *client_; }
    const HostConfig& Hosts() const { return hosts_; }
    const TStation& Stations() const { return stations_; }
    const ObserverState& Observer() const { return observer_; }
    const OvalState& Ovals() const { return ovals_; }
    const GeomagneticFrame& Frame() const { return frame_; }
    const SkyCatalogue& Catalogue() const { return catalogue_; }
    const QImage& PaxtonMap() const { return paxtonMap_; }
    StationEditor& Editor() { return *stationEditor_; }
    // Rocket track and lidar beams (ComboBoxRockets, "Rocket", LIDAR, LIDAR2).
    RocketLayer& Rockets() { return *rockets_; }

    // The current station (set when a station is applied).
    struct CurrentStation {
        std::string StationName;
        long double StationLatitude = 0, StationLongitude = 0, StationAltitude = 0;
        long double ViewAltitude = -6.0L;
    };
    const CurrentStation& Station() const { return station_; }

    // Settings folder.
    void ReadSettingsFolder();
    void SaveButtonClick();
    Settings CurrentSettings() const;

    // Ovals and the intensity map.
    void MakeOvalsByModel();
    void ShootPaxtonIfEnabled();
    void MagEpochChange(int index);
    // Snapshots of every view for every station.
    void Image24DblClick();
    bool SnapshotCycleOn() const { return snapshotOn_; }
    bool TakeSnapshot();
    void HideOverlayButtons();
    void ShowOverlayButtons();

    // Info tab and outside pages.
    void LoadHELP();
    void Image2Click(QObject* sender = nullptr);
    void Image61Click();
    void Image67Click();
    bool HelpLoaded() const { return helpLoaded_; }
    const QString& InfoLink() const { return infoLink_; }
    void SetInfoLink(const QString& link) { infoLink_ = link; }

    // The location sensor (inactive until a location source is chosen) and
    // the controller that feeds it.
    LocationSensor& Sensor() { return *locationSensor_; }
    LocationController& Location() { return *locationCtl_; }

    // All-sky cameras.
    void Download3CamerasAnonymeous();
    void UpdateCameraButton();
    void Image60Click();
    const TCameras& Cameras() const { return cameras_; }
    // Satellites: the catalogue, the tracking results and the orbit track.
    SatellitePanel& Satellites() { return *satellites_; }
    // The picked star, body or satellite, shared by every view.
    Selection& Picked() { return *selection_; }

    // Every outside address goes through here (http and https only); tests
    // replace the opener with a recorder.
    void OpenInBrowser(const QString& url);
    void SetUrlOpener(std::function<void(const QUrl&)> opener) { urlOpener_ = std::move(opener); }

    // Builds the star catalogue once ("Installs BSC5 data ...please wait").
    void EnsureStarCatalogue();
    // Sky view, aurora overlay and oval icon for the observer and clock time.
    void MakeSkyView();
    void MakeOvalIcon();
    void MakeOvalSkyImage();
    void Image10Click();
    void ComboBoxAsterismChange(int index);
    const Ephemeris& Bodies() const { return eph_; }
    QTabWidget* Tabs() const { return tabs_; }
    // The window's state file (maximised, tab, local time); other features
    // may keep their own keys in it.
    WindowState& SavedWindowState() { return winState_; }
    QTimer& Timer() { return timer1_; }

    // Chosen-time handlers.
    // Any instant as the chosen time, as a click on the sun plot or a pass does.
    void ChooseTime(TDateTime t);
    // A pass of the selected satellite: its TCA as the chosen time, the
    // satellite picked and its track across the sky.
    void ChoosePass(TDateTime tca, const sat::SatellitePass& pass);
    const std::vector<AzEl>& SkyPassTrack() const { return skyPassTrack_; }
    void DateEdit1Change();
    void DateEdit1CheckChanged(bool checked);
    void TimeOfDay1Click(int secondsOfDay);
    void Image29Click();  // "now"

    // Kp.
    void KpIndexChange();
    void ForecastChange();
    void GaugeKpChosen(double kp, bool released, bool globeGauge);
    void Make3DayKpPlot();
    void Image58MouseDown(double x, double y, double w, double h);
    void Image68Click();
    // Sets the chosen time (and the Kp of its slot) as a click on the plot does.
    void ChooseForecastTime(int slot, TDateTime t);
    // Tonight: the strip, the line on the globe and the sky, the click on an hour.
    void ConnectTonight();
    void FeedTonight();

    // Alerts.
    void Image45Click();
    void CheckAlert();
    void ShowAlertBanner();

protected:
    void showEvent(class QShowEvent* e) override;
    void resizeEvent(class QResizeEvent* e) override;
    void closeEvent(class QCloseEvent* e) override;

private:
    void FormActivate();
    void FormResize();
    void FormCloseQuery();
    void HandleAppEvent(int oldState, int newState);
    void TabControl1Change(int index);
    // Sun view: the day table and plot, the dome under the sky picture.
    void ComputeSunMoonDay();
    void MakePerezAllskyImage();
    void Delay(int seconds);
    void ApplyStation(const Station_rec& st, bool flyHome);
    void UpdateTrackLines();
    void PushSatelliteIcons();
    // The picked star's beam and figure, placed for the current sidereal time.
    void PushStarSelection();
    void ConnectSkyViews();
    // Shows the selection in every view and keeps it for the settings file.
    void ApplySelection(const SelectionState& s);

    void SetTimeSliders(TDateTime t);
    void UpdateKpTexts();
    void ShowForecastTimeInEditors();
    void SetSettingsMessage(const QString& text);
    void ReadForecastCopy();

    // TickHooks
    void InitializeViews() override;
    void FlyToStation() override;
    bool DateBoxChecked() override;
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
    void SnapshotStep() override;

    TickEngine engine_;
    QTimer timer1_;
    Ephemeris eph_;
    SkyNow sky_;
    KpState kp_;
    AlertState alerts_;
    ObserverState observer_;
    HostConfig hosts_;
    DataServerClient* client_;
    ForecastController* forecastCtl_;
    SpaceWeatherSource* spaceWeather_;
    std::unique_ptr<Notifier> notifier_;
    TonightController* tonight_ = nullptr;
    TonightView* tonightView_ = nullptr;
    bool alertsDisabled_ = false;

    TStation stations_;
    TCameras cameras_;
    Settings init_;
    CurrentStation station_;
    GeomagneticFrame frame_;
    OvalState ovals_;
    SkyCatalogue catalogue_;
    QImage paxtonMap_;
    PaxtonFade paxtonFade_;
    StationEditor* stationEditor_ = nullptr;
    RocketLayer* rockets_ = nullptr;
    SatellitePanel* satellites_ = nullptr;
    Selection* selection_ = nullptr;
    OpenedPages openedPages_;
    QString infoLink_;
    bool snapshotOn_ = false;
    std::vector<QWidget*> hiddenForSnapshot_;
    bool helpLoaded_ = false;
    bool infoDisabled_ = false;
    std::vector<SkySatellite> skySatellites_;
    std::vector<std::vector<SkyRocketSample>> skyRockets_;
    std::vector<AzEl> skyPassTrack_;
    int passTrackNorad_ = 0;  // the satellite of the pass track
    LocationSensor* locationSensor_ = nullptr;
    LocationController* locationCtl_ = nullptr;
    CourseNeedle* needle_ = nullptr;  // Image64
    std::function<void(const QUrl&)> urlOpener_;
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
