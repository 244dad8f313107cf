/*
 * Builds the main window and its tabs, then hands nearly all work to feature objects that share
 * one core, one tab host and one set of services. The engine's StartupState guides the start: the
 * constructor sets it to -1, the first show event moves it to 0 and starts the timer, and tab
 * changes reach the features only once it is at least 1. Each timer shot runs one engine step,
 * which calls back into the tick hooks here, and then arms the next shot. Settings are read once
 * in the constructor, kept in init_, and merged with the features' current values whenever they
 * are saved.
 */
#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "app/appevents.h"
#include "app/datafolder.h"
#include "app/desktopkeys.h"
#include "app/notifier.h"
#include "app/resizerule.h"
#include "app/stationeditor.h"
#include "app/statuslog.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "globe/globeview.h"
#include "net/dataserverclient.h"
#include "sky/skyview.h"

namespace velmora {

// The order of the calls matters: CreateServices binds the settings tab made by BuildTabs,
// CreateFeatures passes on the filled services, and ReadSettingsFolder hands the loaded values to
// features that must already exist.
MainWindow::MainWindow(TickEngine::Clock clock, QWidget* parent)
    : QWidget(parent), core_(std::make_unique<AppCore>(std::move(clock))) {
    BuildTabs();
    ShowStatus("Launched");
    // A negative state means "built but not yet shown": showEvent uses it to run FormActivate, and
    // FormResize does nothing while it lasts.
    core_->Engine().State().StartupState = -1;
    ShowStatus("Read settings ...");
    CreateServices();
    CreateFeatures();
    // Attaching comes before ReadSettingsFolder, so LoadSettings reaches features whose views and
    // connections are already in place.
    features_.AttachAll(core_->Engine());
    ReadSettingsFolder();
    InstallKeys();
    time_->ShowForecastTimeInEditors();
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    // One shot to each whole second of the clock (the engine says when).
    timer1_.setSingleShot(true);
    // Qt's default coarse timer may be off by 5 percent, which is up to 50 ms on a one-second wait
    // and would make the clock tick unevenly.
    timer1_.setTimerType(Qt::PreciseTimer);
    // Connected only after ReadSettingsFolder has restored the last tab, so that restoring it does
    // not count as a tab change by the user.
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::TabControl1Change);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        HandleAppEvent(appState_, static_cast<int>(s));
        appState_ = static_cast<int>(s);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { ShowStatus(QString::fromStdString(AppEventText(AppEvent::WillTerminate))); });
}

// Tabs are selected elsewhere by the kTab constants, so the order of the addTab calls must agree
// with them; a tab inserted in between shifts every index after it, including the one stored as
// "tab" in the window state.
void MainWindow::BuildTabs() {
    // FormCreate
    setObjectName("Form1");
    setWindowTitle("Velmora");
    setMinimumSize(kMinWindowWidth, kMinWindowHeight);
    resize(400, 720);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName("TabControl1");
    tabs_->setTabPosition(QTabWidget::North);
    tabs_->setDocumentMode(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);

    settings_ = new SettingsTab;
    globe_ = new GlobeTab;
    sky_tab_ = new SkyTab;
    sun_ = new SunTab;
    forecast_ = new ForecastTab;
    info_ = new InfoTab;
    tabs_->addTab(settings_, SettingsTab::Icon(), QString());
    tabs_->setTabToolTip(kTabSettings, "Settings");
    tabs_->addTab(globe_, "GLOBE");
    tabs_->addTab(sky_tab_, "SKY");
    tabs_->addTab(sun_, "SUN");
    tabs_->addTab(forecast_, "FCST");
    tabs_->addTab(info_, "?");
    tabs_->setCurrentIndex(kTabGlobe);
    tabHost_ = {tabs_, settings_, globe_, sky_tab_, sun_, forecast_, info_};
}

// The data folder has to exist before the host file is ensured and read, and the client takes its
// timeouts and contact from that file, so the client is created last of these.
void MainWindow::CreateServices() {
    EnsureDataFolder();
    const QString hostFile = DataFolder() + "/" + kHostConfigFileName;
    EnsureHostConfig(hostFile);
    hosts_ = ReadHostConfig(hostFile);
    ClientOptions net;
    net.connectTimeoutMs = hosts_.connectTimeoutMs;
    net.responseTimeoutMs = hosts_.responseTimeoutMs;
    net.contact = hosts_.contact;
    client_ = new DataServerClient(hosts_.dataServer, net, this);
    notifier_ = MakeDesktopNotifier(this);
    winState_ = WindowState(WindowState::InFolder(DataFolder().toStdString()));
    services_.client = client_;
    services_.hosts = &hosts_;
    // A function rather than a pointer: it looks up notifier_ at each call, so users of the
    // service get the new object after SetNotifier has replaced the old one.
    services_.notifier = [this]() -> Notifier& { return *notifier_; };
    services_.windowState = &winState_;
    // links_ is filled in later by CreateFeatures. The lambda reads it when called, so this
    // service may be used only after that point.
    services_.openInBrowser = [this](const QString& url) { links_->OpenInBrowser(url); };
    settings_->BindSources(hosts_, hostFile);
}

// Creation order is also dependency order: the ovals need the tonight controller, the satellites
// need sky and links, and location needs the stations. Moving a feature above one it takes by
// reference would dereference a pointer that is not set yet.
void MainWindow::CreateFeatures() {
    // The features, in their call order.
    time_ = &features_.Add<TimeFeature>(*core_, tabHost_, services_);
    forecastFeature_ = &features_.Add<ForecastFeature>(*core_, tabHost_, services_);
    tonight_ = &features_.Add<TonightFeature>(*core_, tabHost_, services_);
    ovals_ = &features_.Add<OvalsFeature>(*core_, tabHost_, services_, tonight_->Controller());
    links_ = &features_.Add<LinksFeature>(*core_, tabHost_, services_);
    sky_ = &features_.Add<SkyFeature>(*core_, tabHost_, services_);
    satellites_ = &features_.Add<SatelliteFeature>(*core_, tabHost_, services_, *sky_, *links_);
    stations_ = &features_.Add<StationFeature>(*core_, tabHost_, services_);
    location_ = &features_.Add<LocationFeature>(*core_, tabHost_, services_, *stations_);
    snapshots_ = &features_.Add<SnapshotFeature>(
        *core_, tabHost_, services_,
        SnapshotFeature::Stations{[this] { return static_cast<int>(stations_->Stations().size()); },
                                  [this](int i) { stations_->SelectStation(i); },
                                  [this] { return stations_->Editor().CurrentIndex(); }},
        [this] { sky_->ComputeSunMoonDay(); });
    solarWind_ = &features_.Add<SolarWindFeature>(*core_, tabHost_, services_, tonight_->Controller());
    headline_ = &features_.Add<HeadlineFeature>(*core_, tabHost_, services_, tonight_->Controller(), *forecastFeature_);
    // showNormal brings back a minimised window, which raise and activateWindow alone would not
    // do; the tab is switched once the window is up.
    connect(tonight_, &TonightFeature::showForecastRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
        tabHost_.Show(kTabForecast);
    });
    connect(ovals_, &OvalsFeature::polesChanged, stations_, &StationFeature::MovePoles);
    connect(stations_, &StationFeature::saveRequested, this, &MainWindow::SaveButtonClick);
    connect(core_.get(), &AppCore::localTimeChanged, this, [this](bool on) { winState_.SetBool("localtime", on); });
    connect(forecastFeature_, &ForecastFeature::refreshStarted, time_, &TimeFeature::ShowForecastTimeInEditors);
    connect(forecastFeature_, &ForecastFeature::forecastReady, time_, &TimeFeature::ShowForecastTimeInEditors);
}

// The callbacks are matched by position, so their order must stay that of the key structure. The
// full-screen one flips a single bit of the window state, which keeps the maximised bit for the
// way back.
void MainWindow::InstallKeys() {
    InstallDesktopKeys(this, {
        [this](int tab) { tabHost_.Show(tab); },
        [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); },
        [this] { close(); },
        [this] { core_->BackToNow(); },
        [this] {
            // Emits the view's own signal from outside, so the key sets off whatever is connected
            // to backToStation. On tabs other than sky and globe, this key and the two zoom keys
            // do nothing.
            if (tabs_->currentIndex() == kTabSky) emit sky_tab_->skyView()->backToStation();
            else if (tabs_->currentIndex() == kTabGlobe) globe_->globeView()->GoHome1();
        },
        [this] {
            if (tabs_->currentIndex() == kTabSky) sky_tab_->skyView()->zoomIn();
            else if (tabs_->currentIndex() == kTabGlobe) globe_->globeView()->Image3Click();
        },
        [this] {
            if (tabs_->currentIndex() == kTabSky) sky_tab_->skyView()->zoomOut();
            else if (tabs_->currentIndex() == kTabGlobe) globe_->globeView()->Image4Click();
        },
    });
}

MainWindow::~MainWindow() = default;

void MainWindow::HandleAppEvent(int oldState, int newState) {
    for (AppEvent e : AppEventsForStateChange(oldState, newState)) {
        // Focus changes go to the log only: the status lines keep an object's
        // description or "No Internet".
        LogLine("event", QString::fromStdString(AppEventText(e)));
        if (e == AppEvent::BecameActive && tabs_->currentIndex() == kTabSky) sky_->MakeSkyView();
    }
}

// Show events can come again, for instance after the window was hidden. FormActivate sets the
// state to 0, so this test lets it run only once.
void MainWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (core_->Clock().StartupState < 0) FormActivate();
}

// The state is raised to 0 first because the FormResize call further down returns early while it
// is negative. The timer starts last, when the bodies are placed and the counters are reset.
void MainWindow::FormActivate() {
    core_->Engine().State().StartupState = 0;
    EnsureDataFolder();
    // The textures (written on a first start, about a second) load right
    // after the window is on screen, before the first tick.
    QTimer::singleShot(0, this, [this] {
        globe_->globeView()->InstallTextures(DataFolder(), sky_->Catalogue().StarsReady ? &sky_->Catalogue() : nullptr);
    });
    globe_->globeView()->SetShowStars(sky_->GlobeBackgroundTag() != 0);
    PlaceBodies();
    tabs_->setTabEnabled(kTabForecast, false);
    tabs_->setTabToolTip(kTabForecast, "Opens when the first Kp forecast has arrived");
    // The maximised state read in the constructor is applied only now, after setGeometry has given
    // the window the normal size it returns to.
    if (restoreMaximized_) setWindowState(windowState() | Qt::WindowMaximized);
    core_->Engine().State().SiteCounter = 0;
    core_->Engine().State().TabCounter = 0;
    FormResize();
    timer1_.start(core_->Engine().MsUntilNextTick());
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void MainWindow::FormResize() {
    if (core_->Clock().StartupState < 0) return;
    const ResizeFactors f = ComputeResizeFactors(width(), height());
    // A corrected size passed to ComputeResizeFactors again must come back unchanged; otherwise
    // each resize would trigger another. The tabs are scaled only with a size that needed no
    // correction.
    if (f.width != width() || f.height != height()) {
        resize(f.width, f.height);
        return;  // the resize comes back here with the corrected size
    }
    globe_->applyScale(f);
    sky_tab_->applyScale(f);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    FormCloseQuery();
    e->accept();
}

void MainWindow::FormCloseQuery() {
    // With the timer stopped first, no new tick can start while Delay below handles events.
    timer1_.stop();
    ShowStatus("Save settings");
    // The features close first (a snapshot cycle goes back to the user's
    // station and tab), so that what is saved is the user's own.
    features_.ForEach([](Feature& f) { f.OnClose(); });
    SaveButtonClick();
    winState_.SetBool("maximized", isMaximized());
    winState_.SetInt("tab", tabs_->currentIndex());
    winState_.SetBool("localtime", core_->LocalTime());
    std::string error;
    if (!winState_.Save(&error)) ShowStatus(QString::fromStdString(error));
    ShowStatus("Shutdown");
    Delay(1);
}

// Counts changes of the whole second, not elapsed time. With seconds = 1, a start at 10.9 s ends
// after one round at about 11.15 s, while a start at 10.1 s takes about four rounds of 250 ms.
// Other handlers may run inside the loop.
void MainWindow::Delay(int seconds) {
    // Keeps the window and the hand-offs of background jobs alive while
    // the whole-second clock advances by `seconds`.
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    while (QDateTime::currentSecsSinceEpoch() - start < seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(250);
    }
}

void MainWindow::Timer1Timer() {
    timer1_.stop();
    LogTick();
    QElapsedTimer work;
    work.start();
    // Whatever a step throws, the clock keeps running and says so.
    struct Restart {
        QTimer& t;
        const TickEngine& e;
        // The destructor runs on every way out, after the event handling and the timing output
        // below, so the wait is worked out from the moment the work is really done. Until then the
        // timer is stopped and ticks cannot nest.
        ~Restart() { t.start(e.MsUntilNextTick()); }
    } restart{timer1_, core_->Engine()};
    try {
        core_->Engine().Step(*this);
        // A tab remembered from the last run is filled once the views are.
        if (!tabShownAfterStart_ && core_->Clock().StartupState >= 1) {
            // TabControl1Change returned early for a tab restored before startup was done, so it
            // is called once more here. The flag is set first, so an exception in a feature does
            // not repeat the call on each tick.
            tabShownAfterStart_ = true;
            if (tabs_->currentIndex() != kTabGlobe) TabControl1Change(tabs_->currentIndex());
        }
    } catch (const std::exception& ex) {
        ShowStatus(QString("Clock tick failed: %1").arg(ex.what()));
    } catch (...) {
        ShowStatus("Clock tick failed");
    }
    QCoreApplication::processEvents();
    // VELMORA_TICK_TIMES=1: the main thread's work of each tick on stderr.
    static const bool times = qEnvironmentVariableIsSet("VELMORA_TICK_TIMES");
    // Only the presence of the variable counts, read once per run, so a value of 0 prints too. The
    // time includes the events handled just above, such as repaints.
    if (times)
        std::fprintf(stderr, "velmora tick %s %.2f ms, %d s\n", core_->Engine().LastTickHeavy() ? "heavy" : "ordinary",
                     work.nsecsElapsed() / 1e6, core_->Engine().LastTickSeconds());
}

// --- tick hooks -----------------------------------------------------------

void MainWindow::InitializeViews() {
    LogMilestone("initialize views");
    ShowStatus("Initializes");
    if (sky_->GlobeBackgroundTag() == 0) sky_->EnsureStarCatalogue();
    // The location feature starts its stored source in this call, so no receiver is opened while
    // the window is still being built.
    features_.ForEach([](Feature& f) { f.OnFirstTick(); });
}

void MainWindow::FlyToStation() {
    globe_->globeView()->GotoButtonClick();
}

void MainWindow::FollowForecastKp(TDateTime t) { core_->FollowForecast(t); }

void MainWindow::UpdateWarningIcons() { forecastFeature_->UpdateWarningIcons(); }

void MainWindow::UpdateBodies(TDateTime t) {
    // The core must recompute for t first; the globe is then given the results that belong to the
    // same moment.
    core_->UpdateBodies(t);
    const SkyNow& sky = core_->Sky();
    globe_->globeView()->SetSky(core_->Bodies(), t, sky.GST, sky.RA_Sun, sky.DECL_Sun);
}

void MainWindow::PlaceBodies() {
    const SkyNow& sky = core_->Sky();
    globe_->globeView()->PlaceSolarSystem(core_->Bodies(), sky.GST, sky.RA_Sun, sky.DECL_Sun, core_->ClockTime());
}

void MainWindow::UpdateTexts() { time_->UpdateTexts(); }

void MainWindow::ForecastRefresh() { forecastFeature_->ForecastRefresh(); }

void MainWindow::DeferredDownloads() {
    LogMilestone("downloads");
    satellites_->DownloadElementSets();
    links_->Download3CamerasAnonymeous();
}

void MainWindow::HeavyRefresh() {
    LogMilestone("heavy refresh");
    // The Kp value is released only when it follows the forecast and the user has not set the
    // clock by hand.
    if (!core_->Clock().ManualOverride && core_->FollowForecastNow()) core_->ReleaseKp();
}

void MainWindow::EveryTickViews() {
    globe_->globeView()->SetStartupDone(core_->Clock().StartupState > 0);
    globe_->globeView()->HintTick();
}

void MainWindow::ExpireMessages() {
    // Messages expire only while the settings tab is in front, so this hook does not remove one
    // before the user has opened the tab.
    if (tabs_->currentIndex() == kTabSettings) settings_->ExpireMessages();
}

// --- handlers -------------------------------------------------------------

void MainWindow::TabControl1Change(int index) {
    // Stands before the startup test on purpose of order: any tab change ends the following of a
    // satellite, even one made before the first tick is complete.
    satellites_->StopFollowing();
    if (core_->Clock().StartupState < 1) return;
    features_.ForEach([index](Feature& f) { f.OnTabShown(index); });
    if (index == kTabSettings) settings_->ShowFirstPage();
}

// --- settings folder --------------------------------------------------------

void MainWindow::ReadSettingsFolder() {
    SettingsFolderState st = ReadSettings(DataFolder().toStdString(), LoadBuiltInDefaults());
    stations_->SetFirstStart(st.FirstStart);
    stations_->SetStations(std::move(st.Stations));
    links_->SetCameras(std::move(st.Cameras));
    init_ = st.Init.Values;
    features_.ForEach([this](Feature& f) { f.LoadSettings(init_); });
    if (st.Init.ReadError) core_->SetViewAltitude(st.Init.GlobeViewAltitude);

    winState_.Load();
    // The stored window where it still fits a screen; a first start (the
    // settings just written from the defaults) uses the screen instead.
    const WindowBounds d = Settings{}.Window, &w = init_.Window;
    // Default bounds alone do not prove a first start, since a user may have closed the window at
    // just that size. FormCloseQuery writes "maximized" at each close, so a missing key tells the
    // two cases apart.
    const bool firstStart = w.Top == d.Top && w.Left == d.Left && w.Width == d.Width && w.Height == d.Height &&
                            !winState_.Has("maximized");
    const WindowBounds b = ChooseWindowBounds(w, firstStart, AvailableScreens());
    setGeometry(b.Left, b.Top, std::max(b.Width, kMinWindowWidth), std::max(b.Height, kMinWindowHeight));
    restoreMaximized_ = winState_.GetBool("maximized", false);
    {
        // The stored index is checked against the tabs that exist: with six tabs, 0 to 5 are in
        // range, and -1 or 6 falls back to the globe.
        const int tab = winState_.GetInt("tab", kTabGlobe);
        // The forecast tab waits for a forecast; it opens on the globe.
        tabs_->setCurrentIndex(tab >= 0 && tab < tabs_->count() && tab != kTabForecast ? tab : kTabGlobe);
        core_->SetLocalTime(winState_.GetBool("localtime", true));
    }
    // The index refers to the list given to SetStations above, so the editor is reloaded only
    // after that.
    stations_->Editor().ReloadFromList(init_.StationIndex);
    core_->Picked().Restore({init_.SelectedObjectKind, init_.SelectedStarHD, init_.SelectedBody, init_.SelectedSatellite});
    if (!st.Errors.empty()) settings_->ShowMessage(QString::fromStdString(st.Errors.front()));
}

Settings MainWindow::CurrentSettings() const {
    // Starting from the loaded values keeps the fields that no feature stores; a blank Settings
    // would reset them to defaults at the next save.
    Settings s = init_;
    features_.ForEach([&s](Feature& f) { f.StoreSettings(s); });
    const SelectionState& sel = core_->Picked().State();
    s.SelectedObjectKind = sel.Kind;
    s.SelectedStarHD = static_cast<int>(sel.StarHD);
    s.SelectedBody = sel.Body;
    // A maximised or full-screen window keeps the size it comes back to.
    const QRect g = (isMaximized() || isFullScreen()) && normalGeometry().isValid() ? normalGeometry() : geometry();
    // The order is top, left, width, height, unlike QRect's x before y: a 400 by 720 window at x =
    // 100, y = 50 is stored as 50, 100, 400, 720.
    s.Window = {g.top(), g.left(), g.width(), g.height()};
    return s;
}

void MainWindow::SaveButtonClick() {
    // The velmora:: prefix is needed: inside the class the plain name finds this member function,
    // which takes no arguments, and hides the free function that writes the files.
    const SaveResult r = velmora::SaveButtonClick(DataFolder().toStdString(), stations_->Stations(),
                                                  stations_->Editor().CurrentIndex(), core_->Station().ViewAltitude,
                                                  CurrentSettings(), links_->Cameras());
    settings_->ShowMessage(QString::fromStdString(r.Message));
    // A failure is repeated in the status lines because the settings tab, which shows the message,
    // may not be the one in view.
    if (!r.Ok) ShowStatus(QString::fromStdString(r.Message));
}

// --- notifier ----------------------------------------------------------------

void MainWindow::SetNotifier(std::unique_ptr<Notifier> notifier) {
    // The assignment destroys the old notifier, so the two holders below must be given the new one
    // before any event is handled. notifier_ stays the owner, and the argument must not be null
    // because it is dereferenced at once.
    notifier_ = std::move(notifier);
    tonight_->Controller().SetNotifier(*notifier_);
    satellites_->SetNotifier(notifier_.get());
}

}  // namespace velmora
