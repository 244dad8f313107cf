#pragma once
// The satellite catalogue in the window: installing the built-in group
// files, the seven-day rule, downloads through the data server, loading a
// group on a worker thread and applying it in one step, and the per-tick
// tracking with the orbit track of the selected satellite.
//
// Every request (a group change, the refresh button, a download hand-back)
// gets a serial number; only the result of the newest request is applied,
// a running load that has been superseded is cancelled. A download is
// judged by the probe, the status of the file request and by reading the
// downloaded text as element sets: only a text that reads completely
// replaces the cached group file, so an error page or a body cut short
// never does.

#include <QGroupBox>
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "common/datetime.h"
#include "globe/satellitelayer.h"
#include "satellites/catalogue.h"
#include "satellites/tracking.h"

class QThread;
class QComboBox;
class QCheckBox;
class QToolButton;
class QLabel;

namespace velmora {

class DataServerClient;
class PassController;
struct FetchResult;
struct HttpReply;

// Last successful downloads of the element-set service, per group, in the
// data folder (kept across restarts for its two-hour rule).
extern const char* const kElementSetStateFileName;  // "VLMRGP.txt"

// Result code of an element-set download: 0 success, 1 failure of the
// connection or of the file request, 4 the probe answered 400 or more.
int SatelliteDownloadCode(const FetchResult& r);

class SatelliteController : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<TDateTime()>;  // now, UT

    SatelliteController(sat::SatelliteCatalogue& catalogue, DataServerClient& client, QString cacheFolder,
                        Clock nowUtc, QObject* parent = nullptr);
    ~SatelliteController() override;

    sat::SatelliteCatalogue& Catalogue() { return c_; }
    const QString& CacheFolder() const { return folder_; }
    // Cache file of the current group: with the public service its OMM table
    // (<group>.csv) once one was downloaded, else the three-line file.
    QString CacheFile() const;

    // Fetch groups from the public element-set service at `baseUrl` (OMM
    // CSV by its GP query) instead of the data server. Its rules hold: one
    // request per group per two hours (across restarts), a 403 "not updated"
    // answer keeps the cache and counts as success, and any other answer but
    // 200 stops all requests to it for the rest of the run.
    void UsePublicSource(const QString& baseUrl);
    bool UsesPublicSource() const { return !publicBase_.isEmpty(); }
    TDateTime Now() const { return now_(); }
    bool PublicSourceStopped() const { return publicStopped_; }
    QString StateFile() const;
    // Last successful download of a group from the service (0: never).
    TDateTime LastPublicSuccess(int groupIndex) const;

    // The built-in text of group n - 1 (n = 1..48).
    static std::string ResourceText(int n);
    // Writes the missing group files into the cache folder (dated 21.06.2023).
    int InstallSatelliteResources();

    // The group list: sets the group and its address; loads or downloads
    // when `afterFirstTick`.
    void ComboBoxTLEChange(int groupIndex, bool afterFirstTick);
    void GetSatelliteData();
    void GetSatelliteDataNow();
    void DownloadSatelliteData();
    void LoadSatellites(bool updated, const QString& path);

    // Loads and downloads still running.
    int LoadsRunning() const { return loadsRunning_; }
    int DownloadsRunning() const { return downloadsRunning_; }
    bool Busy() const { return loadsRunning_ > 0 || downloadsRunning_ > 0; }
    // Number of catalogues applied so far (tests wait on it).
    int LoadsApplied() const { return loadsApplied_; }

    // Tracking (main thread). UpdateSatellites stops for good on an
    // exception ("Failed to update Satellites") until the next load.
    sat::UpdateOutcome UpdateSatellites(TDateTime t, double latitude, double longitude,
                                        const sat::TrackSettings& settings);
    bool ComputeOrbitTrack(TDateTime t);
    void ClearOrbitTrack() { track_.clear(); }
    const sat::TSatelliteOrbit& OrbitTrack() const { return track_; }

signals:
    void message(const QString& text);  // the settings page's message line (Label16)
    void serviceStopped(const QString& text);  // once, when the public service refused
    void status(const QString& text);   // the views' status line (Text1)
    void loadStarted();                 // a load began on the worker
    void progress(int done, int total); // large groups only
    // The catalogue was replaced (ok: completely read). The window refills
    // the satellite list and enables its controls.
    void loaded(bool ok, bool updated);

private:
    struct Worker;
    void StartLoad(bool updated, const QString& path, std::shared_ptr<QByteArray> body, unsigned serial,
                   bool fromDownload, int publicGroup = -1);
    void FinishLoad(unsigned serial, bool updated, bool fromDownload, bool savedOk, sat::SatelliteLoad load,
                    const QString& path, int publicGroup);
    void DownloadFailed(unsigned serial, const QString& path, const QString& reason = {});
    void DownloadPublic();
    void PublicAnswer(unsigned serial, int group, const QString& target, const HttpReply& r);
    bool PublicRequestAllowed() const;
    void RecordPublicSuccess(int groupIndex);
    QString PublicFile(int groupIndex) const;
    void Apply(sat::SatelliteLoad&& load, bool updated);
    void RunThread(std::function<void()> work);

    sat::SatelliteCatalogue& c_;
    DataServerClient& client_;
    QString folder_;
    Clock now_;
    sat::TSatelliteOrbit track_;
    unsigned serial_ = 0;  // newest request
    std::shared_ptr<std::atomic<bool>> cancelCurrent_;
    std::vector<QThread*> threads_;
    int loadsRunning_ = 0;
    int downloadsRunning_ = 0;
    int loadsApplied_ = 0;
    QString publicBase_;
    bool publicStopped_ = false;
};

// The satellite controls of the settings tab's advanced page with what
// they drive: the group list (ComboBoxTLE), its refresh button
// (TLEButton), the satellite list (ComboBoxSatellites), "Track"
// (CheckSatellites), "Show all" (ShowAllSatellites) and the fly-to button
// (GotoSat); the per-tick update, the orbit track and following the
// selected satellite. The window calls the tick entry points and reacts to
// the signals; the globe and sky views read Catalogue() and OrbitTrack().
class SatellitePanel : public QGroupBox {
    Q_OBJECT
public:
    SatellitePanel(DataServerClient& client, QString cacheFolder, SatelliteController::Clock nowUtc,
                   QWidget* parent = nullptr);

    SatelliteController& Controller() { return *ctl_; }
    // The next passes of the selected satellite (listed under the controls).
    PassController& Passes() { return *passes_; }
    sat::SatelliteCatalogue& Catalogue() { return catalogue_; }
    const sat::TSatelliteOrbit& OrbitTrack() const { return ctl_->OrbitTrack(); }
    // What the globe draws of the group: an icon per visible satellite, and
    // the selected one's orbit track in the Earth's own frame (surface at
    // radius 0.5). Both empty while tracking is off.
    std::vector<GlobeSatelliteIcon> GlobeIcons() const;
    scene::LineList OrbitTrackLines() const;

    QComboBox* ComboBoxTLE() const { return comboTle_; }
    QComboBox* ComboBoxSatellites() const { return comboSats_; }
    QCheckBox* CheckSatellites() const { return track_; }
    QCheckBox* ShowAllSatellites() const { return showAll_; }
    QToolButton* TLEButton() const { return tleButton_; }
    QToolButton* GotoSat() const { return gotoSat_; }

    // Values kept in the settings file: group index, selected satellite,
    // last download, "Track", "Show all". (The kind of the picked object is
    // the core's selection.)
    void RestoreSettings(int groupIndex, int selectedSatellite, TDateTime lastDownload, bool trackOn, bool showAll);
    int GroupIndex() const;
    bool TrackOn() const;
    bool ShowAllOn() const;

    QString InfoHost;             // base address of the satellite-information pages
    bool FollowSatellite = false;
    // "elements from ..., N days old" of the loaded group, and whether the
    // newest set is too old for positions to be trusted.
    QString AgeText() const;
    bool ElementsUnreliable() const;

    // First tick: installs the built-in groups; the controls act from now on.
    void InitializeSatellites();
    // Tick 10 after the first: load or download the current group.
    void GetSatelliteData() { ctl_->GetSatelliteData(); }
    // Every tick (not during a gesture): positions, the track when due,
    // following. `selectedKind`: the kind of the picked object (kSelect*);
    // the selected satellite is highlighted only while it is a satellite.
    void EveryTick(TDateTime clockTime, double observerLatitude, double observerLongitude, int selectedKind,
                   bool gestureActive);
    // Every fifteenth tick: the track, when one exists.
    void HeavyRefresh(TDateTime clockTime);

    // A click on a satellite icon (index = its tag) at viewport (x, y):
    // selects it and returns the hint text (lines separated by "\n").
    QString SatelliteMouseDown(int index, TDateTime clockTime);
    // The fly-to button.
    void GotoSatClick(TDateTime clockTime);
    void GoToSatellite(TDateTime clockTime);
    void SetSatellitesPickable(bool flag) { sat::SetSatellitesPickable(catalogue_.SatelliteList, flag); }

signals:
    void message(const QString& text);          // the advanced page's message line
    void settingsMessage(const QString& text);  // the settings page's message line (Label11)
    void status(const QString& text);           // the views' status line
    // Follow the selected satellite: the view location and the camera aim.
    void follow(double latitude, double longitude, double pitch, double yaw);
    // Fly the globe camera to a satellite (GoToSatellite): aim and distance.
    void flyTo(double latitude, double longitude, double pitch, double yaw, double cameraZ);
    void infoLink(const QString& url);
    // The user picked this satellite (list, globe, sky or "go to").
    void satelliteChosen(int index);
    void satellitesMoved();  // after each update, for the views

private:
    void CheckSatellitesChange();
    void ShowAllSatellitesChange();
    void FillSatelliteCombo();
    void OnLoaded(bool ok);

    sat::SatelliteCatalogue catalogue_;
    SatelliteController* ctl_;
    PassController* passes_;
    QComboBox* comboTle_;
    QComboBox* comboSats_;
    QCheckBox* track_;
    QCheckBox* showAll_;
    QToolButton* tleButton_;
    QToolButton* gotoSat_;
    QLabel* age_;
    void ShowAge();
    TDateTime AgeReference() const;
    bool started_ = false;  // the first tick has run
    TDateTime lastTick_ = 0;
};

}  // namespace velmora
