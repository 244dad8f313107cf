#include "app/mainwindow.h"

#include "app/satellitecontroller.h"
#include "app/selection.h"
#include "app/passcontroller.h"
#include "satellites/passes.h"

#include <QStackedWidget>

#include <QApplication>
#include <algorithm>
#include <cmath>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDial>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QShowEvent>
#include <QSlider>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QThread>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <QComboBox>
#include <QDir>
#include <QProcess>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTextDocument>
#include <QDesktopServices>
#include <QToolButton>
#include <QUrl>

#include "app/alertbanner.h"
#include "app/linksfeature.h"
#include "app/appevents.h"
#include "app/datafolder.h"
#include "app/desktopkeys.h"
#include "app/forecastcontroller.h"
#include "app/spaceweathersource.h"
#include "app/notifier.h"
#include "app/tonightcontroller.h"
#include "app/tonightview.h"
#include "common/keyvaluefile.h"
#include "app/kpgaugewidget.h"
#include "app/locationcontroller.h"
#include "app/locationsensor.h"
#include "app/stationeditor.h"
#include "app/statuslog.h"
#include "ovals/paxtonpicture.h"
#include "net/dataserverclient.h"
#include "spaceweather/kpplot.h"
#include "sun/sunday.h"
#include "sun/sunview.h"
#include "app/qtdatetime.h"
#include "app/resizerule.h"
#include "app/tabs.h"
#include "globe/globeview.h"
#include "sky/ovalicon.h"
#include "sky/ovaliconview.h"
#include "sky/skyview.h"
#include "astro/timescales.h"
#include "common/appformat.h"
#include "common/kprange.h"
#include "common/keyvaluefile.h"
#include "sky/courseneedle.h"

namespace velmora {

namespace {

QIcon SettingsIcon() {
    // A small gear, drawn so the tab needs no image file.
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 96));
    for (int k = 0; k < 8; ++k) {
        p.save();
        p.rotate(k * 45.0);
        p.drawRoundedRect(QRectF(-6, -30, 12, 16), 2, 2);
        p.restore();
    }
    p.drawEllipse(QPointF(0, 0), 20, 20);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(0, 0), 8, 8);
    return QIcon(pm);
}

}  // namespace

MainWindow::MainWindow(TickEngine::Clock clock, QWidget* parent)
    : QWidget(parent), core_(std::make_unique<AppCore>(std::move(clock))) {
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
    tabs_->addTab(settings_, SettingsIcon(), QString());
    tabs_->setTabToolTip(kTabSettings, "Settings");
    tabs_->addTab(globe_, "GLOBE");
    tabs_->addTab(sky_tab_, "SKY");
    tabs_->addTab(sun_, "SUN");
    tabs_->addTab(forecast_, "FCST");
    tabs_->addTab(info_, "?");
    tabs_->setCurrentIndex(kTabGlobe);
    tabHost_ = {tabs_, settings_, globe_, sky_tab_, sun_, forecast_, info_};

    ShowStatus("Launched");
    core_->Engine().State().StartupState = -1;

    ShowStatus("Read settings ...");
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
    services_.notifier = [this]() -> Notifier& { return *notifier_; };
    services_.windowState = &winState_;
    services_.openInBrowser = [this](const QString& url) { links_->OpenInBrowser(url); };
    settings_->BindSources(hosts_, hostFile);

    // The features, in their call order.
    time_ = &features_.Add<TimeFeature>(*core_, tabHost_, services_);
    forecastFeature_ = &features_.Add<ForecastFeature>(*core_, tabHost_, services_);
    tonight_ = &features_.Add<TonightFeature>(*core_, tabHost_, services_);
    ovals_ = &features_.Add<OvalsFeature>(*core_, tabHost_, services_, tonight_->Controller());
    links_ = &features_.Add<LinksFeature>(*core_, tabHost_, services_);
    sky_ = &features_.Add<SkyFeature>(*core_, tabHost_, services_);
    satellites_ = &features_.Add<SatelliteFeature>(*core_, tabHost_, services_, *sky_, *links_);
    snapshots_ = &features_.Add<SnapshotFeature>(
        *core_, tabHost_, services_,
        SnapshotFeature::Stations{[this] { return static_cast<int>(stations_.size()); },
                                  [this](int i) {
                                      stationEditor_->SelectItem(i);
                                      stationEditor_->ComboSiteBoxChange(nullptr);
                                  }},
        [this] { sky_->ComputeSunMoonDay(); });

    solarWind_ = &features_.Add<SolarWindFeature>(*core_, tabHost_, services_, tonight_->Controller());
    connect(tonight_, &TonightFeature::showForecastRequested, this, [this] {
        showNormal();
        raise();
        activateWindow();
        tabHost_.Show(kTabForecast);
    });
    connect(ovals_, &OvalsFeature::polesChanged, this, [this](const MagneticPoles& poles, bool reapply) {
        RewritePoleStations(stations_, poles);
        // The current station's boxes show the new pole when it is one.
        if (reapply) stationEditor_->ComboSiteBoxChange(nullptr);
    });
    stationEditor_ = new StationEditor(stations_);
    settings_->setStationEditor(stationEditor_);
    connect(stationEditor_, &StationEditor::stationApplied, this, &MainWindow::ApplyStation);
    connect(stationEditor_, &StationEditor::messageChanged, settings_, &SettingsTab::ShowMessage);
    connect(stationEditor_, &StationEditor::saveRequested, this, &MainWindow::SaveButtonClick);
    // The globe reports the view location, body texts and the info link.
    GlobeView* gv = globe_->globeView();
    gv->SetHosts(hosts_.encyclopedia, hosts_.reverseGeocoding);
    connect(gv, &GlobeView::viewLocationChanged, this, [this, gv](const QString& text) {
        core_->SetObserver(gv->ObserverLatitude(), gv->ObserverLongitude());
        for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
            v->stationText()->setText(text);
            v->relayout();
        }
    });
    connect(gv, &GlobeView::statusTextChanged, this, [this](const QString& text) {
        globe_->statusText()->setText(text);
        globe_->relayout();
    });
    connect(gv, &GlobeView::infoButtonClicked, this, [this, gv] {
        if (!gv->InfoLink().isEmpty()) links_->SetInfoLink(gv->InfoLink());
        links_->Image2Click(nullptr);
    });
    // Double click on the view marker: the first station ("My Location")
    // takes the view location and becomes the current station.
    connect(gv, &GlobeView::firstStationRequested, this, [this, gv] {
        if (stations_.empty()) return;
        stations_.front().latitude = gv->ObserverLatitude();
        stations_.front().Longitude = gv->ObserverLongitude();
        stationEditor_->SelectItem(0);
    });
    // Opt-in location: the sensor stays inactive until the user (or
    // --location) chooses a source; fixes move "My Location" and the needle.
    locationSensor_ = new LocationSensor(this);
    locationCtl_ = new LocationController(*locationSensor_, stations_, DataFolder() + "/" + kWindowStateFileName,
                                          [this] { return core_->Clock().StartupState == 1; }, this);
    SkyView* skyView = sky_tab_->skyView();
    needle_ = new CourseNeedle(skyView->dial(), [skyView] { return skyView->compassRotation(); });
    connect(locationCtl_, &LocationController::needleChanged, this, [this](bool visible, double course) {
        if (visible) needle_->setCourse(course);
        else needle_->hide();
    });
    connect(locationCtl_, &LocationController::fixApplied, this, [this](const QString& text) {
        // The views follow while "My Location" is the current station.
        if (stationEditor_->CurrentIndex() == 0) {
            stationEditor_->ComboSiteBoxChange(nullptr);
            core_->RequestHeavyRefresh();
        }
        ShowStatus(text);
    });
    connect(locationCtl_, &LocationController::status, this, &MainWindow::ShowStatus);
    connect(skyView, &SkyView::compassCalibrated, this, [this] {
        locationCtl_->ResetCourse();
        needle_->setCourse(0, false);
    });
    QVBoxLayout* adv = settings_->advancedGroups();
    adv->insertWidget(adv->count() - 1, new LocationSettings(*locationCtl_));  // above the stretch
    features_.AttachAll(core_->Engine());
    ReadSettingsFolder();
    InstallDesktopKeys(this, {
        [this](int tab) { tabHost_.Show(tab); },
        [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); },
        [this] { close(); },
        [this] { core_->BackToNow(); },
        [this] {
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
    connect(core_.get(), &AppCore::localTimeChanged, this, [this](bool on) { winState_.SetBool("localtime", on); });
    time_->ShowForecastTimeInEditors();
    connect(forecastFeature_, &ForecastFeature::refreshStarted, time_, &TimeFeature::ShowForecastTimeInEditors);
    connect(forecastFeature_, &ForecastFeature::forecastReady, time_, &TimeFeature::ShowForecastTimeInEditors);

    connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    timer1_.setInterval(1000);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::TabControl1Change);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        HandleAppEvent(appState_, static_cast<int>(s));
        appState_ = static_cast<int>(s);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { ShowStatus(QString::fromStdString(AppEventText(AppEvent::WillTerminate))); });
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

void MainWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (core_->Clock().StartupState < 0) FormActivate();
}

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
    if (restoreMaximized_) setWindowState(windowState() | Qt::WindowMaximized);
    core_->Engine().State().SiteCounter = 0;
    core_->Engine().State().TabCounter = 0;
    FormResize();
    timer1_.start();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void MainWindow::FormResize() {
    if (core_->Clock().StartupState < 0) return;
    const ResizeFactors f = ComputeResizeFactors(width(), height());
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
    timer1_.stop();
    ShowStatus("Save settings");
    SaveButtonClick();
    winState_.SetBool("maximized", isMaximized());
    winState_.SetInt("tab", tabs_->currentIndex());
    winState_.SetBool("localtime", core_->LocalTime());
    features_.ForEach([](Feature& f) { f.OnClose(); });
    std::string error;
    if (!winState_.Save(&error)) ShowStatus(QString::fromStdString(error));
    ShowStatus("Shutdown");
    Delay(1);
}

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
    // Whatever a step throws, the clock keeps running and says so.
    struct Restart {
        QTimer& t;
        ~Restart() { t.start(); }
    } restart{timer1_};
    try {
        core_->Engine().Step(*this);
        // A tab remembered from the last run is filled once the views are.
        if (!tabShownAfterStart_ && core_->Clock().StartupState >= 1) {
            tabShownAfterStart_ = true;
            if (tabs_->currentIndex() != kTabGlobe) TabControl1Change(tabs_->currentIndex());
        }
    } catch (const std::exception& ex) {
        ShowStatus(QString("Clock tick failed: %1").arg(ex.what()));
    } catch (...) {
        ShowStatus("Clock tick failed");
    }
    QCoreApplication::processEvents();
}

// --- tick hooks -----------------------------------------------------------

void MainWindow::InitializeViews() {
    LogMilestone("initialize views");
    ShowStatus("Initializes");
    locationSensor_->SetActive(false);
    if (sky_->GlobeBackgroundTag() == 0) sky_->EnsureStarCatalogue();
    features_.ForEach([](Feature& f) { f.OnFirstTick(); });
    locationCtl_->Start();  // off unless chosen
}

void MainWindow::FlyToStation() {
    globe_->globeView()->GotoButtonClick();
}

void MainWindow::FollowForecastKp(TDateTime t) { core_->FollowForecast(t); }

void MainWindow::UpdateWarningIcons() { forecastFeature_->UpdateWarningIcons(); }

void MainWindow::UpdateBodies(TDateTime t) {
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
    if (!core_->Clock().ManualOverride && core_->FollowForecastNow()) core_->ReleaseKp();
}

void MainWindow::EveryTickViews() {
    globe_->globeView()->SetStartupDone(core_->Clock().StartupState > 0);
    globe_->globeView()->HintTick();
}

void MainWindow::ExpireMessages() {
    if (tabs_->currentIndex() == kTabSettings) settings_->ExpireMessages();
}


// --- handlers -------------------------------------------------------------

void MainWindow::TabControl1Change(int index) {
    satellites_->StopFollowing();
    if (core_->Clock().StartupState < 1) return;
    features_.ForEach([index](Feature& f) { f.OnTabShown(index); });
    if (index == kTabSettings) settings_->ShowFirstPage();
}

// --- settings folder --------------------------------------------------------

void MainWindow::ReadSettingsFolder() {
    SettingsFolderState st = ReadSettings(DataFolder().toStdString(), LoadBuiltInDefaults());
    stations_ = std::move(st.Stations);
    links_->SetCameras(std::move(st.Cameras));
    init_ = st.Init.Values;
    features_.ForEach([this](Feature& f) { f.LoadSettings(init_); });
    if (st.Init.ReadError) core_->SetViewAltitude(st.Init.GlobeViewAltitude);

    // The stored window where it still fits a screen; a first start (the
    // settings just written from the defaults) uses the screen instead.
    winState_.Load();
    {
        const WindowBounds d = Settings{}.Window;
        const WindowBounds& w = init_.Window;
        const bool firstStart = w.Top == d.Top && w.Left == d.Left && w.Width == d.Width && w.Height == d.Height &&
                                !winState_.Has("maximized");
        std::vector<WindowBounds> screens;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect a = screen->availableGeometry();
            const WindowBounds b{a.top(), a.left(), a.width(), a.height()};
            if (screen == primary) screens.insert(screens.begin(), b);
            else screens.push_back(b);
        }
        const WindowBounds b = ChooseWindowBounds(w, firstStart, screens);
        setGeometry(b.Left, b.Top, std::max(b.Width, kMinWindowWidth), std::max(b.Height, kMinWindowHeight));
    }
    restoreMaximized_ = winState_.GetBool("maximized", false);
    {
        const int tab = winState_.GetInt("tab", kTabGlobe);
        // The forecast tab waits for a forecast; it opens on the globe.
        tabs_->setCurrentIndex(tab >= 0 && tab < tabs_->count() && tab != kTabForecast ? tab : kTabGlobe);
        core_->SetLocalTime(winState_.GetBool("localtime", false));
    }
    stationEditor_->ReloadFromList(init_.StationIndex);
    core_->Picked().Restore({init_.SelectedObjectKind, init_.SelectedStarHD, init_.SelectedBody, init_.SelectedSatellite});
    if (!st.Errors.empty()) settings_->ShowMessage(QString::fromStdString(st.Errors.front()));
}

Settings MainWindow::CurrentSettings() const {
    Settings s = init_;
    s.StationIndex = stationEditor_->CurrentIndex();
    features_.ForEach([&s](Feature& f) { f.StoreSettings(s); });
    const SelectionState& sel = core_->Picked().State();
    s.SelectedObjectKind = sel.Kind;
    s.SelectedStarHD = static_cast<int>(sel.StarHD);
    s.SelectedBody = sel.Body;
    // A maximised or full-screen window keeps the size it comes back to.
    const QRect g = (isMaximized() || isFullScreen()) && normalGeometry().isValid() ? normalGeometry() : geometry();
    s.Window = {g.top(), g.left(), g.width(), g.height()};
    return s;
}

void MainWindow::SaveButtonClick() {
    const SaveResult r = velmora::SaveButtonClick(DataFolder().toStdString(), stations_,
                                                  stationEditor_->CurrentIndex(), core_->Station().ViewAltitude,
                                                  CurrentSettings(), links_->Cameras());
    settings_->ShowMessage(QString::fromStdString(r.Message));
    if (!r.Ok) ShowStatus(QString::fromStdString(r.Message));
}

void MainWindow::ApplyStation(const Station_rec& st, bool flyHome) {
    core_->SetStation(st);
    // Flying home makes the station the observer of every sky and time
    // computation; the globe animates the flight once it exists.
    GlobeView* gv = globe_->globeView();
    gv->SetStation(QString::fromStdString(st.Name), st.latitude, st.Longitude,
                   static_cast<double>(st.ViewAltitude));
    gv->SetObserver(st.latitude, st.Longitude);
    const QString name = QString::fromStdString(st.Name);
    for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        v->stationText()->setText(name);
        v->stationText()->show();
        v->relayout();
    }
    if (flyHome) core_->RequestHeavyRefresh();
    if (flyHome && core_->Clock().StartupState >= 1) gv->GotoButtonClick();
}

// --- ovals and the intensity map ---------------------------------------------

// --- snapshots -------------------------------------------------------------------

// --- info tab and outside pages ----------------------------------------------

// --- sky view and oval icon ---------------------------------------------------

// --- all-sky cameras ----------------------------------------------------------

// --- Kp -------------------------------------------------------------------

// --- alerts ---------------------------------------------------------------

// --- tonight ----------------------------------------------------------------

void MainWindow::SetNotifier(std::unique_ptr<Notifier> notifier) {
    notifier_ = std::move(notifier);
    tonight_->Controller().SetNotifier(*notifier_);
    satellites_->SetNotifier(notifier_.get());
}

}  // namespace velmora
