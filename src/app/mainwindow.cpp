/*
 * Builds the main window and ties its tabs, its controllers and the one-second tick engine
 * together. User choices of time, Kp, place or object are written into shared state (the engine's
 * ClockState, kp_, observer_, station_, init_), shown at once in the cheap displays, and followed
 * by a request for a heavy refresh where ovals and maps must be redrawn. Ovals are computed first,
 * because the icon and the sky overlay are drawn from them. The constructor wires everything and
 * restores the settings, the first show event starts the timer, and closing stops it and saves.
 */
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

// The origin is moved to the middle of the 64 by 64 picture, so one upright tooth can be turned
// into eight at 45 degree steps. A tooth reaches from radius 14 to 30 and the disc painted
// afterwards has radius 20, so it covers the inner ends. The hub is white paint, not a hole.
QIcon SettingsIcon() {
    // A small gear, drawn so the tab needs no image file.
    QPixmap pm(64, 64);
    // A new QPixmap has undefined contents, so it must be filled before the painter adds anything.
    // Without this the corners around the gear could show rubbish.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(32, 32);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(90, 90, 96));
    for (int k = 0; k < 8; ++k) {
        // The save and restore pair undoes the turn after each tooth, so the angle k * 45 counts
        // from the upright position. Without it the turns would add up: 0, 45, 135, 270 and so on.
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

// Tab-local text that lives five ticks ("tag" counts them). A standing
// text (the forecast status, property "standing") does not expire.
void ExpireLabel(QLabel* label) {
    if (label->text().isEmpty() || label->property("standing").toBool()) return;
    // Trace: a text set with tag 0 gets 1, 2, 3 and 4 on its first four calls and is cleared on
    // the fifth, when the count would reach 5. Whoever sets a new text has to put the tag back to
    // 0, or it inherits the age of the previous one.
    const int tag = label->property("tag").toInt() + 1;
    if (tag > 4) {
        label->clear();
        label->setProperty("tag", 0);
    } else {
        label->setProperty("tag", tag);
    }
}

}  // namespace

// An empty clock falls back to NowUT. The controllers are given lambdas that ask engine_.Now(), so
// a clock passed in here drives them as well. The order in the body matters: widgets come first,
// then hosts and client, then the controllers that use them, then the stored settings, and last
// the connections that must not react to restoring those settings.
MainWindow::MainWindow(TickEngine::Clock clock, QWidget* parent)
    : QWidget(parent), engine_(clock ? std::move(clock) : TickEngine::Clock(&NowUT)) {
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
    // Tabs are addressed by index through the kTab constants everywhere else, so the order of
    // these addTab calls has to agree with them. SnapshotStep also counts on GLOBE, SKY, SUN and
    // FCST standing next to one another.
    tabs_->addTab(settings_, SettingsIcon(), QString());
    tabs_->setTabToolTip(kTabSettings, "Settings");
    tabs_->addTab(globe_, "GLOBE");
    tabs_->addTab(sky_tab_, "SKY");
    tabs_->addTab(sun_, "SUN");
    tabs_->addTab(forecast_, "FCST");
    tabs_->addTab(info_, "?");
    tabs_->setCurrentIndex(kTabGlobe);

    // ShowStatus writes into labels of the globe and sky tabs, so it cannot be called before both
    // exist.
    ShowStatus("Launched");

    ClockState& cs = engine_.State();
    // StartupState gates most handlers. At -1 the window has not been shown: showEvent still has
    // to run FormActivate, and FormResize does nothing. FormActivate sets 0, and handlers that
    // need filled views wait for 1 or more.
    cs.StartupState = -1;
    infoLink_ = "/wiki/Aurora";  // completed with the encyclopedia's address below
    cs.ManualOverride = false;
    // TimeMode records how the time was last chosen. Image29Click and an unticked date box set 0,
    // the date and time editors set 1, the globe's gauge sets 2, and ChooseTime and
    // ChooseForecastTime set 3. UpdateWarningIcons reads it together with ManualOverride.
    cs.TimeMode = 0;
    cs.ClockTime = engine_.Now();
    cs.ChosenTime = cs.ClockTime;

    SetBodyLinks(eph_);
    UpdateBodies(cs.ClockTime);
    SetTimeSliders(cs.ClockTime);
    // The observer longitude is not known yet here: solar time at 0 deg.
    sky_.AST = ApparentSolarTime(sky_.GST, 0, sky_.RA_Sun);

    rockets_ = new RocketLayer(settings_->rocketChooser(), settings_->checkRockets(),
                               [this] { return engine_.State().StartupState; }, this);
    ShowStatus("Read settings ...");
    EnsureDataFolder();
    const QString hostFile = DataFolder() + "/" + kHostConfigFileName;
    EnsureHostConfig(hostFile);
    hosts_ = ReadHostConfig(hostFile);
    infoLink_ = hosts_.encyclopedia + infoLink_;
    ClientOptions net;
    net.connectTimeoutMs = hosts_.connectTimeoutMs;
    net.responseTimeoutMs = hosts_.responseTimeoutMs;
    net.contact = hosts_.contact;
    // The client has to exist before the forecast, space weather, tonight and satellite objects
    // below, which are all handed the same one. Its timeouts come from the host configuration, so
    // that file is read earlier.
    client_ = new DataServerClient(hosts_.dataServer, net, this);
    forecastCtl_ = new ForecastController(kp_, *client_, DataFolder() + "/VLMRFCST.txt",
                                          [this] { return engine_.Now(); }, this);
    spaceWeather_ = new SpaceWeatherSource(hosts_, *client_, *forecastCtl_, [this] { return engine_.Now(); }, this);
    connect(spaceWeather_, &SpaceWeatherSource::status, this, &MainWindow::ShowStatus);
    // The plot is redrawn only while its tab is enabled. FormActivate disables the tab, and the
    // forecast controller's upToDate and applied signals enable it again.
    connect(spaceWeather_, &SpaceWeatherSource::kIndexChanged, this, [this] {
        if (tabs_->isTabEnabled(kTabForecast)) Make3DayKpPlot();
    });
    settings_->BindSources(hosts_, hostFile);
    connect(settings_, &SettingsTab::sourcesChanged, forecastCtl_, &ForecastController::ForceGetKp3DayButtonClick);
    notifier_ = MakeDesktopNotifier(this);
    tonight_ = new TonightController(*client_, hosts_, *notifier_, DataFolder() + "/" + kWindowStateFileName,
                                     [this] { return engine_.Now(); }, this);
    engine_.Register(tonight_);
    ConnectTonight();
    satellites_ = new SatellitePanel(*client_, DataFolder(), [this] { return engine_.Now(); });
    selection_ = new Selection(this);
    // Picks from the globe, the sky, the satellite panel and the figure chooser meet in the
    // Selection object. ApplySelection then passes the result to every view, so a new way of
    // picking should go through Selection instead of setting the views itself.
    connect(selection_, &Selection::changed, this, &MainWindow::ApplySelection);
    connect(satellites_, &SatellitePanel::satelliteChosen, selection_, &Selection::SelectSatellite);
    satellites_->InfoHost = hosts_.satelliteInfo;
    // Without a configured video address the video button has nothing to open.
    info_->videoButton()->setVisible(HostConfigured(hosts_.demoVideo));
    if (hosts_.UsesPublicSources()) satellites_->Controller().UsePublicSource(hosts_.celestrak);
    settings_->advancedGroups()->insertWidget(0, satellites_);
    connect(satellites_, &SatellitePanel::message, this, [this](const QString& text) {
        settings_->advancedMessage()->setText(text);
        settings_->advancedMessage()->setProperty("tag", 0);
    });
    connect(satellites_, &SatellitePanel::settingsMessage, this, &MainWindow::SetSettingsMessage);
    connect(satellites_, &SatellitePanel::status, this, &MainWindow::ShowStatus);
    // Following a satellite: the view location moves with it and the globe
    // camera keeps it in the centre; a flight starts the same from afar.
    auto showViewLocation = [this](double lat, double lon) {
        // Only the observer moves here; station_ keeps the chosen station, which is how the sky's
        // way back can restore it. The oval icon is redrawn at the end because its coverage and
        // chance texts depend on the observer's place.
        observer_.ObserverLatitude = lat;
        observer_.ObserverLongitude = lon;
        globe_->globeView()->SetObserver(lat, lon);
        const QString text = QString::fromStdString(ViewLocationText(lat, lon));
        for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
            v->stationText()->setText(text);
            v->relayout();
        }
        MakeOvalIcon();
    };
    connect(satellites_, &SatellitePanel::follow, this,
            [this, showViewLocation](double lat, double lon, double pitch, double yaw) {
                showViewLocation(lat, lon);
                globe_->globeView()->AimCamera(pitch, yaw);
            });
    connect(satellites_, &SatellitePanel::flyTo, this,
            [this, showViewLocation](double lat, double lon, double pitch, double yaw, double cameraZ) {
                // Changing the tab runs TabControl1Change straight away, and that clears
                // FollowSatellite. The observer is moved after the switch, so the last oval icon
                // drawn is the one for the new place.
                if (tabs_->currentIndex() != kTabGlobe) tabs_->setCurrentIndex(kTabGlobe);
                showViewLocation(lat, lon);
                // The panel counts one zoom step; the globe knows its own.
                GlobeView* gv = globe_->globeView();
                // The panel's cameraZ contains one zoom step of 2 units, which is taken out here
                // and replaced with the globe's own step. Example: cameraZ -5 gives distance 3,
                // and with a zoom step of 2 the flight ends at -(4 + 3) = -7.
                const double distance = -cameraZ - 2.0;
                gv->FlyCamera(pitch, yaw, -(2.0 * gv->ZoomStep() + distance));
            });
    connect(satellites_, &SatellitePanel::infoLink, this, [this](const QString& url) { infoLink_ = url; });
    connect(satellites_, &SatellitePanel::satellitesMoved, this, &MainWindow::PushSatelliteIcons);
    // The refresh button fetches the camera list too, after the element sets.
    connect(satellites_->TLEButton(), &QToolButton::clicked, this, &MainWindow::Download3CamerasAnonymeous);
    satellites_->Passes().SetNotifier(notifier_.get());
    connect(&satellites_->Passes(), &PassController::passChosen, this, &MainWindow::ChoosePass);
    // Another satellite's list: the chosen pass's track goes.
    connect(&satellites_->Passes(), &PassController::listChanged, this, [this] {
        // The track drawn in the sky belongs to one satellite, remembered by ChoosePass in
        // passTrackNorad_. A new list for that same satellite keeps the track.
        if (satellites_->Passes().NoradOfList() != passTrackNorad_) skyPassTrack_.clear();
    });
    stationEditor_ = new StationEditor(stations_);
    settings_->setStationEditor(stationEditor_);
    connect(stationEditor_, &StationEditor::stationApplied, this, &MainWindow::ApplyStation);
    connect(stationEditor_, &StationEditor::messageChanged, this, &MainWindow::SetSettingsMessage);
    connect(stationEditor_, &StationEditor::saveRequested, this, &MainWindow::SaveButtonClick);

    // The globe reports the view location, body texts and the info link.
    GlobeView* gv = globe_->globeView();
    gv->SetHosts(hosts_.encyclopedia, hosts_.reverseGeocoding);
    connect(gv, &GlobeView::viewLocationChanged, this, [this, gv](const QString& text) {
        // The user has moved the view on the globe, so the observer is read back from it. Sky, sun
        // and oval computations use observer_ and would otherwise stay at the old place.
        observer_.ObserverLatitude = gv->ObserverLatitude();
        observer_.ObserverLongitude = gv->ObserverLongitude();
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
        // An empty link from the globe leaves infoLink_ as it was, so the button then opens the
        // page of whatever was linked last.
        if (!gv->InfoLink().isEmpty()) infoLink_ = gv->InfoLink();
        Image2Click(nullptr);
    });
    // A click on the sky around the globe aims the beam at the nearest star
    // of the figure sphere (within 24 px).
    connect(gv, &GlobeView::shootWithLaser, this, [this, gv](QPointF pos) {
        scene::SceneNode* aster = gv->Scene().find("Aster");
        if (!aster) return;
        // The catalogue is loaded on first need, so the first click of this kind may take longer.
        // It has to be there before the shot, which searches it for the nearest star.
        EnsureStarCatalogue();
        // Stars behind the camera or hidden by the Earth cannot be picked.
        scene::SceneNode* earth = gv->Scene().find("SphereEarth");
        const QMatrix4x4 m = earth->worldMatrix();
        const QVector3D centre = m.map(QVector3D());
        // The Earth node's sphere has radius 0.5 in its own coordinates. Mapping a point on its
        // surface and measuring from the mapped centre gives the radius in world units with the
        // node's scale included: a scale of 4 gives 2.
        const float earthRadius = (m.map(QVector3D(0.5f, 0, 0)) - centre).length();
        const QVector3D eye = gv->CurrentCamera().eye;
        auto project = [this, gv, centre, earthRadius, eye](const sat::ScenePosition& p) {
            sat::ProjectedStar s;
            const QVector3D world = gv->EarthFrameToSky(QVector3D(float(p.X), float(p.Y), float(p.Z)),
                                                        float(RocketLayer::kAsterRadius));
            const auto px = gv->ProjectToPixels(world);
            if (!px || HiddenBehindSphere(eye, world, centre, earthRadius)) {
                // Depth serves as a flag here, not as a distance: 1 marks a star that has no pixel
                // position or lies behind the Earth, and -1 marks one that may be picked. X and Y
                // are filled only in the second case.
                s.Depth = 1;
                return s;
            }
            s.X = px->x();
            s.Y = px->y();
            s.Depth = -1;
            return s;
        };
        const sat::LaserShot shot = rockets_->ShootWithLaser(catalogue_, aster->visible, sky_.GST, project, pos.x(),
                                                             pos.y(), gv->width(), gv->height());
        if (!shot.Hit) return;
        // SelectStar updates the selection first; the target text, the hint and the link of this
        // shot are then put in place. The hint separates its lines with carriage returns, which
        // are turned into line feeds for display.
        selection_->SelectStar(shot.HD);
        globe_->statusText()->setText(QString::fromStdString(shot.Lidar.target));
        if (!shot.HintText.empty())
            gv->ShowHint(QString::fromStdString(shot.HintText).replace('\r', '\n'), QPointF(shot.HintX, shot.HintY));
        if (!shot.InfoLink.empty()) infoLink_ = hosts_.encyclopedia + QString::fromStdString(shot.InfoLink);
    });
    // A click on a satellite icon selects it, shows its hint and its track.
    gv->SetSatelliteMesh([] {
        const sat::SatelliteMesh& m = sat::SatelliteBodyMesh();
        return GlobeIconMesh{{m.vertices.begin(), m.vertices.end()}, {m.indices.begin(), m.indices.end()}};
    }());
    connect(gv, &GlobeView::satelliteClicked, this, [this, gv](int index, QPointF pos) {
        // An empty hint means there is nothing to show for this index, and the tracks stay as they
        // are. Otherwise the track lines are pushed at once instead of waiting for the next tick.
        const QString hint = satellites_->SatelliteMouseDown(index, engine_.State().ClockTime);
        if (hint.isEmpty()) return;
        gv->ShowHint(hint, pos);
        UpdateTrackLines();
    });
    // The name is looked up when the globe asks for it, so a freshly loaded list needs no new
    // registration here. An index that is not in the list gives an empty name.
    gv->SetSatelliteNames([this](int index) {
        const sat::Satellites_rec* s = sat::FindSatellite(satellites_->Catalogue().SatelliteList, index);
        return s ? QString::fromStdString(s->Name) : QString();
    });
    connect(gv, &GlobeView::bodyClicked, selection_, &Selection::SelectBody);
    // Home leaves the satellite's orbit track behind.
    connect(gv, &GlobeView::homeClicked, this, [this] {
        satellites_->Controller().ClearOrbitTrack();
        UpdateTrackLines();
    });
    // Moving the globe by hand ends the following. Otherwise the next follow signal would pull the
    // camera and the observer back to the satellite.
    connect(gv, &GlobeView::userNavigated, this, [this] { satellites_->FollowSatellite = false; });
    // The tag is 1 for the star background and 0 for the figure sphere. It lives in init_, so
    // CurrentSettings saves it, and FormActivate and InitializeViews act on it at the next start.
    connect(gv, &GlobeView::celestialSphereToggled, this, [this](bool stars) {
        init_.GlobeBackgroundTag = stars ? 1 : 0;
        if (!stars) EnsureStarCatalogue();  // the figure sphere answers star picks
    });
    // Mouse-up on the globe and the start of a flight redraw the oval icon;
    // a flight also redraws the sky pictures when the sky tab shows.
    connect(gv, &GlobeView::ovalIconRequested, this, &MainWindow::MakeOvalIcon);
    connect(gv, &GlobeView::flyToStarted, this, [this] {
        // Without a catalogue there is no sky picture to redraw, and on the other tabs the work
        // would not be seen. TabControl1Change draws these pictures when the sky tab is opened.
        if (!catalogue_.StarsReady || tabs_->currentIndex() != kTabSky) return;
        MakeOvalSkyImage();
        MakeSkyView();
        MakePerezAllskyImage();
    });
    // Double click on the view marker: the first station ("My Location")
    // takes the view location and becomes the current station.
    connect(gv, &GlobeView::firstStationRequested, this, [this, gv] {
        // With an empty list there is no first station to move. Otherwise the station is changed
        // in the list itself, and the editor is then told to select item 0 so that the new place
        // is taken up.
        if (stations_.empty()) return;
        stations_.front().latitude = gv->ObserverLatitude();
        stations_.front().Longitude = gv->ObserverLongitude();
        stationEditor_->SelectItem(0);
    });
    // Opt-in location: the sensor stays inactive until the user (or
    // --location) chooses a source; fixes move "My Location" and the needle.
    locationSensor_ = new LocationSensor(this);
    locationCtl_ = new LocationController(*locationSensor_, stations_, DataFolder() + "/" + kWindowStateFileName,
                                          [this] { return engine_.State().StartupState == 1; }, this);
    SkyView* skyView = sky_tab_->skyView();
    needle_ = new CourseNeedle(skyView->dial(), [skyView] { return skyView->compassRotation(); });
    connect(locationCtl_, &LocationController::needleChanged, this, [this](bool visible, double course) {
        if (visible) needle_->setCourse(course);
        else needle_->hide();
    });
    connect(locationCtl_, &LocationController::fixApplied, this, [this](const QString& text) {
        // The views follow while "My Location" is the current station.
        if (stationEditor_->CurrentIndex() == 0) {
            // A fix has already changed the first station in the list, so applying the current
            // station again carries it into the globe, the observer and the labels. When another
            // station is current, the views stay where they are.
            stationEditor_->ComboSiteBoxChange(nullptr);
            engine_.RequestHeavyRefresh();
        }
        ShowStatus(text);
    });
    connect(locationCtl_, &LocationController::status, this, &MainWindow::ShowStatus);
    connect(skyView, &SkyView::compassCalibrated, this, [this] {
        // After the compass is calibrated, the earlier course no longer fits the dial. It is
        // dropped in the controller and the needle goes back to 0.
        locationCtl_->ResetCourse();
        needle_->setCourse(0, false);
    });
    QVBoxLayout* adv = settings_->advancedGroups();
    adv->insertWidget(adv->count() - 1, new LocationSettings(*locationCtl_));  // above the stretch
    // Settings are restored after the station editor, the satellite panel and the selection are
    // wired, because their signals carry the stored values on. They are restored before the timer,
    // tab and option handlers are connected, so setting those controls does not count as a user
    // action.
    ReadSettingsFolder();
    // The handlers are told apart by position alone, so their order has to match what
    // InstallDesktopKeys expects. They are: choose a tab, toggle full screen, close, back to now,
    // home, zoom in, zoom out. A disabled tab is ignored, and home and zoom act on the sky and
    // globe tabs.
    InstallDesktopKeys(this, {
        [this](int tab) {
            if (tabs_->isTabEnabled(tab)) tabs_->setCurrentIndex(tab);
        },
        [this] { setWindowState(windowState() ^ Qt::WindowFullScreen); },
        [this] { close(); },
        [this] { Image29Click(); },
        [this] {
            // The sky view's own signal is emitted on its behalf, so the key takes exactly the
            // path connected in ConnectSkyViews and no second copy of those steps is needed.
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
    connect(settings_->localTimeCheck(), &QCheckBox::toggled, this, [this](bool on) {
        // The choice goes into the window state in memory at once, while the clock text follows
        // immediately through UpdateTexts. FormCloseQuery writes it to disk.
        winState_.SetBool("localtime", on);
        UpdateTexts();
    });
    alerts_.AlertNumber = -1;  // the number read from the file is not used
    ShowForecastTimeInEditors();

    // The timer is only set up here. FormActivate starts it when the window is first shown, so no
    // tick runs on a window that is still being built.
    connect(&timer1_, &QTimer::timeout, this, &MainWindow::Timer1Timer);
    timer1_.setInterval(1000);
    connect(tabs_, &QTabWidget::currentChanged, this, &MainWindow::TabControl1Change);
    connect(settings_, &SettingsTab::chosenTimeEdited, this, &MainWindow::DateEdit1Change);
    connect(settings_, &SettingsTab::dateCheckChanged, this, &MainWindow::DateEdit1CheckChanged);
    connect(globe_, &ViewTab::timeChosen, this, &MainWindow::TimeOfDay1Click);
    connect(sky_tab_, &ViewTab::timeChosen, this, [this](int s) {
        // TimeOfDay2Click: the globe slider follows the sky slider first.
        globe_->timeSlider()->setValue(s);
        TimeOfDay1Click(s);
    });
    connect(globe_, &ViewTab::nowClicked, this, &MainWindow::Image29Click);
    // Both gauges set the Kp by hand, but the last argument differs: the globe's gauge also sets
    // TimeMode 2, while the sky's gauge leaves the time mode alone.
    connect(globe_->gauge(), &KpGaugeWidget::kpChosen, this,
            [this](double kp, bool released) { GaugeKpChosen(kp, released, true); });
    connect(sky_tab_->gauge(), &KpGaugeWidget::kpChosen, this,
            [this](double kp, bool released) { GaugeKpChosen(kp, released, false); });
    connect(settings_->downloadButton(), &QToolButton::clicked, forecastCtl_,
            &ForecastController::ForceGetKp3DayButtonClick);
    connect(forecastCtl_, &ForecastController::message, this, &MainWindow::SetSettingsMessage);
    connect(forecastCtl_, &ForecastController::refreshStarted, this, [this] {
        ShowForecastTimeInEditors();
        // The box is cleared with its signals blocked. Otherwise DateEdit1CheckChanged would treat
        // this as the user unticking it, and reset the time mode and the manual Kp.
        QSignalBlocker b(settings_->dateCheck());
        settings_->dateCheck()->setChecked(false);
    });
    connect(forecastCtl_, &ForecastController::upToDate, this, [this] {
        tabs_->setTabEnabled(kTabForecast, true);
        Make3DayKpPlot();
        Image29Click();
    });
    // A failed update leaves the old plot, the Kp and the tab as they were. After a success the
    // tab is enabled, the plot and editors are brought up to date, and Image29Click returns the
    // views to the present.
    connect(forecastCtl_, &ForecastController::applied, this, [this](bool success) {
        if (!success) return;
        tabs_->setTabEnabled(kTabForecast, true);
        Make3DayKpPlot();
        ForecastChange();
        ShowForecastTimeInEditors();
        Image29Click();
    });
    // Sun view: a clicked hour becomes the chosen time; the weather button
    // opens the map for the observer.
    connect(sun_->view(), &SunView::hourChosen, this, [this](TDateTime t) {
        // The instant becomes seconds counted from the start of the clock's day, rounded so that
        // floating-point error cannot lose a second: 06:00 is 0.25 day, or 21600. An hour of the
        // next day simply exceeds 86400, and TimeOfDay1Click adds it back to the same date, so the
        // instant survives.
        TimeOfDay1Click(static_cast<int>(std::lround((t - DateOf(engine_.State().ClockTime)) * 86400.0)));
    });
    connect(sun_->view(), &SunView::weatherMapRequested, this, &MainWindow::Image67Click);
    // The daylight dome of the sun view lies under the sky picture.
    connect(&SharedSunDome(), &SunDome::domeReady, this,
            [this](const QImage& dome) { sky_tab_->skyView()->setDaylightDome(dome); });
    connect(settings_->ovalModel(), &QComboBox::currentIndexChanged, this, [this] {
        init_.OvalModelIndex = settings_->ovalModel()->currentIndex();
        engine_.RequestHeavyRefresh();
    });
    connect(settings_->magEpoch(), &QComboBox::currentIndexChanged, this, &MainWindow::MagEpochChange);
    connect(settings_->showPaxton(), &QCheckBox::toggled, this, [this](bool checked) {
        init_.ZhangPaxton = checked;
        paxtonFade_.ShowPaxtonChange(checked);
        engine_.RequestHeavyRefresh();
    });
    connect(sky_tab_->cameraButton(), &QToolButton::clicked, this, &MainWindow::Image60Click);
    connect(info_->videoButton(), &QToolButton::clicked, this, &MainWindow::Image61Click);
    connect(globe_->snapshotButton(), &QToolButton::clicked, this, &MainWindow::Image24DblClick);
    connect(info_->browser(), &QTextBrowser::anchorClicked, this, [this](const QUrl& u) {
        // Links inside the help page stay in the viewer; web addresses go
        // to the browser.
        if (u.scheme() == "http" || u.scheme() == "https") OpenInBrowser(u.toString());
        else if (u.isRelative() || u.isLocalFile()) info_->browser()->setSource(u);
    });
    ConnectSkyViews();
    connect(forecast_->plot(), &PictureView::pressed, this, &MainWindow::Image58MouseDown);
    connect(forecast_->webButton(), &QToolButton::clicked, this, &MainWindow::Image68Click);
    connect(globe_->alertButton(), &QToolButton::clicked, this, &MainWindow::Image45Click);
    // ShowAlertBanner hides the storm text and the alert button while the strip runs, and both
    // come back here. The storm text returns only if there is one, and the button only if no
    // failed fetch has switched alerts off.
    connect(globe_->banner(), &AlertBanner::finished, this, [this] {
        globe_->stormText()->setVisible(!globe_->stormText()->text().isEmpty());
        if (!alertsDisabled_) globe_->alertButton()->show();
        globe_->relayout();
    });
    connect(sky_tab_, &ViewTab::nowClicked, this, &MainWindow::Image29Click);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        // Qt reports only the new state, so the previous one is kept in appState_. HandleAppEvent
        // needs the pair to work out which events happened.
        HandleAppEvent(appState_, static_cast<int>(s));
        appState_ = static_cast<int>(s);
    });
    connect(qApp, &QCoreApplication::aboutToQuit, this,
            [this] { ShowStatus(QString::fromStdString(AppEventText(AppEvent::WillTerminate))); });
}

// Defaulted here and not in the header, so that the unique_ptr holding the notifier is destroyed
// where notifier.h is included and the type is complete.
MainWindow::~MainWindow() = default;

void MainWindow::ShowStatus(const QString& text) {
    LogStatus(text);
    for (ViewTab* t : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        t->statusText()->setText(text);
        t->relayout();
    }
}

void MainWindow::HandleAppEvent(int oldState, int newState) {
    for (AppEvent e : AppEventsForStateChange(oldState, newState)) {
        // Focus changes go to the log only: the status lines keep an object's
        // description or "No Internet".
        LogLine("event", QString::fromStdString(AppEventText(e)));
        // Coming back to the application redraws the sky at once, without waiting for the next
        // tick. MakeSkyView itself still refuses if the stars are not loaded or a gesture is going
        // on.
        if (e == AppEvent::BecameActive && tabs_->currentIndex() == kTabSky) MakeSkyView();
    }
}

void MainWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Every show event passes here, also after the window was hidden, but FormActivate raises
    // StartupState to 0 first thing, so the start-up runs once.
    if (engine_.State().StartupState < 0) FormActivate();
}

// Runs once, on the first show. The state is raised before FormResize is called, because that
// method ignores a negative state, and the timer starts last, so the first tick meets a window
// that is scaled and has its bodies placed.
void MainWindow::FormActivate() {
    engine_.State().StartupState = 0;
    EnsureDataFolder();
    // The textures (written on a first start, about a second) load right
    // after the window is on screen, before the first tick.
    QTimer::singleShot(0, this, [this] {
        globe_->globeView()->InstallTextures(DataFolder(), catalogue_.StarsReady ? &catalogue_ : nullptr);
    });
    globe_->globeView()->SetShowStars(init_.GlobeBackgroundTag != 0);
    PlaceBodies();
    tabs_->setTabEnabled(kTabForecast, false);
    // Maximizing waits until here, after ReadSettingsFolder has set the normal geometry. The
    // window thus has a size to go back to when the user restores it.
    if (restoreMaximized_) setWindowState(windowState() | Qt::WindowMaximized);
    engine_.State().SiteCounter = 0;
    engine_.State().TabCounter = 0;
    FormResize();
    timer1_.start();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    FormResize();
}

void MainWindow::FormResize() {
    if (engine_.State().StartupState < 0) return;
    const ResizeFactors f = ComputeResizeFactors(width(), height());
    // ComputeResizeFactors may ask for another size than the current one. The resize then enters
    // this method a second time, which ends only because a corrected size is returned unchanged; a
    // change to that rule must keep this property, or the calls would not stop.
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

// The timer stops first, because Delay handles events and a tick in between could change what is
// being saved. The settings and the window state go to separate files. A failure in either is
// reported, but closeEvent accepts the close anyway.
void MainWindow::FormCloseQuery() {
    timer1_.stop();
    ShowStatus("Save settings");
    SaveButtonClick();
    winState_.SetBool("maximized", isMaximized());
    winState_.SetInt("tab", tabs_->currentIndex());
    winState_.SetBool("localtime", settings_->localTimeCheck()->isChecked());
    std::string error;
    if (!winState_.Save(&error)) ShowStatus(QString::fromStdString(error));
    rockets_->KillRockets();
    ShowStatus("Shutdown");
    Delay(1);
}

void MainWindow::Delay(int seconds) {
    // Keeps the window and the hand-offs of background jobs alive while
    // the whole-second clock advances by `seconds`.
    const qint64 start = QDateTime::currentSecsSinceEpoch();
    // Whole seconds are compared, so the wait is usually shorter than its argument says. Delay(1)
    // begun at 0.9 s past a second finds the counter advanced after one round of roughly 250 ms,
    // and a call begun right on the second takes the full one.
    while (QDateTime::currentSecsSinceEpoch() - start < seconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(250);
    }
}

void MainWindow::Timer1Timer() {
    // The timer is stopped for the length of the tick, since handling events inside a step could
    // otherwise deliver another timeout and enter this method again. The guard's destructor starts
    // it once more on every way out, so the interval runs from the end of one tick to the start of
    // the next.
    timer1_.stop();
    LogTick();
    // Whatever a step throws, the clock keeps running and says so.
    struct Restart {
        QTimer& t;
        ~Restart() { t.start(); }
    } restart{timer1_};
    try {
        engine_.Step(*this);
        // A tab remembered from the last run is filled once the views are.
        if (!tabShownAfterStart_ && engine_.State().StartupState >= 1) {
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
    frame_.BuildPoleRotations();
    satellites_->InitializeSatellites();
    kp_.DownloadCount = 0;
    if (init_.GlobeBackgroundTag == 0) EnsureStarCatalogue();
    // The ovals must be made before the icon and the sky overlay, which both read ovals_. The
    // forecast step follows and shows the Kp held in kp_ on the gauges and texts.
    MakeOvalsByModel();
    MakeOvalIcon();
    MakeOvalSkyImage();
    ForecastChange();
    rockets_->ComboBoxRocketsChange();
    locationCtl_->Start();  // off unless chosen
}

void MainWindow::FlyToStation() {
    globe_->globeView()->GotoButtonClick();
}

bool MainWindow::DateBoxChecked() {
    return settings_->dateCheck()->isChecked();
}

// Takes the Kp of the forecast slot that holds t. With no valid forecast, or with t outside it (a
// negative slot), the present Kp stays. Slot and Kp are changed together so the two agree when the
// displays are updated.
void MainWindow::FollowForecastKp(TDateTime t) {
    if (!kp_.ForecastValid) return;
    const int slot = Find3DKpIndex(kp_.Forecast, t);
    if (slot < 0) return;
    kp_.CurrentSlot = slot;
    kp_.Kp = kp_.Forecast.KpValues[slot];
    KpIndexChange();
}

// With a Kp set by hand the icons show for time modes 0 to 2 and are hidden for mode 3. Otherwise
// they show when there is no valid forecast although DownloadCount has reached 1: no forecast and
// count 0 keeps them hidden, no forecast and count 1 shows them.
void MainWindow::UpdateWarningIcons() {
    const ClockState& s = engine_.State();
    bool show;
    if (s.ManualOverride) show = s.TimeMode <= 2;
    else show = !(kp_.ForecastValid || kp_.DownloadCount < 1);
    globe_->warningIcon()->setVisible(show);
    sky_tab_->warningIcon()->setVisible(show);
}

// The steps depend on one another: the body table gives the Sun's right ascension, the Julian date
// gives the sidereal time, and the solar time needs both plus the observer's longitude. The globe
// comes last and gets the finished values. The namespace prefix is required, because the member of
// the same name hides the free function.
void MainWindow::UpdateBodies(TDateTime t) {
    velmora::UpdateBodies(eph_, t);
    sky_.RA_Sun = eph_.Bodies[kSun].RA;
    sky_.DECL_Sun = eph_.Bodies[kSun].DEC;
    sky_.JD = JulianDate(t);
    sky_.GST = GreenwichSiderealTimeDeg(sky_.JD);
    sky_.AST = ApparentSolarTime(sky_.GST, observer_.ObserverLongitude, sky_.RA_Sun);
    globe_->globeView()->SetSky(eph_, t, sky_.GST, sky_.RA_Sun, sky_.DECL_Sun);
}

void MainWindow::PlaceBodies() {
    globe_->globeView()->PlaceSolarSystem(eph_, sky_.GST, sky_.RA_Sun, sky_.DECL_Sun,
                                          engine_.State().ClockTime);
}

void MainWindow::UpdateTexts() {
    const TDateTime t = engine_.State().ClockTime;
    const QString dateTime = QString::fromStdString(AppFormat::DateTime(t)) + " UT";
    QString withAst = dateTime + "\n" + QString::fromStdString(FormatHMS(sky_.AST)) + " AST";
    if (settings_->localTimeCheck()->isChecked()) withAst += "\n" + LocalTimeText(t);
    globe_->dateText()->setText(withAst);
    sky_tab_->dateText()->setText(withAst);
    // The text has two lines, or three with local time switched on, so the labels are fitted to it
    // after every change.
    globe_->dateText()->adjustSize();
    sky_tab_->dateText()->adjustSize();
    const DateTimeParts p = DecodeDateTime(t);
    const QString hm = QString::fromStdString(TwoDigits(p.hour) + ":" + TwoDigits(p.minute));
    globe_->timeText()->setText(hm);
    sky_tab_->timeText()->setText(hm);
    UpdateKpTexts();
    if (!kp_.ForecastValid) {
        // The forecast status stands in the message line while no message
        // of its own is live there; a message keeps its five ticks.
        QLabel* l11 = settings_->settingsMessage();
        const QString status = QString::fromStdString(kp_.ForecastStatus);
        // A live message is a text that is not marked as standing. It is left alone until
        // ExpireMessages clears it, and then the status moves back in on the next call. Comparing
        // the texts first avoids setting the same status on each tick.
        const bool messageLive = !l11->text().isEmpty() && !l11->property("standing").toBool();
        if (!messageLive && l11->text() != status) {
            l11->setText(status);
            l11->setProperty("standing", true);
        }
    }
}

// The age is measured against the engine's Now, not against the displayed time, so looking at
// another day does not make the forecast seem older or newer.
void MainWindow::UpdateKpTexts() {
    const QString kpText = "Kp = " + QString::fromStdString(AppFormat::Fixed(kp_.Kp, 2));
    // A Kp set by hand is no forecast's: no age goes with it.
    const TDateTime now = engine_.Now();
    const bool byHand = engine_.State().ManualOverride;
    const QString age = byHand ? QString() : QString::fromStdString(ForecastAgeText(now, kp_.ForecastTime));
    const bool stale = ForecastAgeSeconds(now, kp_.ForecastTime) > kStaleForecastSeconds;
    for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        v->kpText()->setText(kpText);
        v->setKpAge(age, stale);
        v->relayout();
    }
}

void MainWindow::ForecastRefresh() {
    LogMilestone("forecast");
    forecastCtl_->GetKp3DayButtonClick(false);
}

void MainWindow::DeferredDownloads() {
    LogMilestone("downloads");
    satellites_->GetSatelliteData();
    Download3CamerasAnonymeous();
    if (init_.AutoSnapshot == 1) Image24DblClick();
}

void MainWindow::HeavyRefresh() {
    LogMilestone("heavy refresh");
    // The override is tested first, so with a Kp set by hand GetCurrentKp3Day is not called and
    // kp_ keeps the chosen value. This step precedes the ovals because they are computed from that
    // Kp.
    if (!engine_.State().ManualOverride && GetCurrentKp3Day(kp_, engine_.Now())) ForecastChange();
    MakeOvalsByModel();
    MakeOvalIcon();
    MakeOvalSkyImage();
    ShootPaxtonIfEnabled();
    FeedTonight();
    if (tabs_->currentIndex() == kTabSun) ComputeSunMoonDay();
    if (tabs_->currentIndex() == kTabSky) MakePerezAllskyImage();
    // Beams are refreshed only while the globe shows. An empty text means there was nothing to aim
    // and the status line keeps its content. PushStarSelection must follow RefreshBeams, because
    // it reads the aim the rocket layer holds.
    if (tabs_->currentIndex() == kTabGlobe) {
        const SelectionState& sel = selection_->State();
        const QString text = rockets_->RefreshBeams(sel.Kind, catalogue_, sel.StarHD, init_.GlobeBackgroundTag == 0,
                                                    eph_, sel.Body, sky_.GST);
        if (!text.isEmpty()) {
            globe_->statusText()->setText(text);
            if (sel.Kind == kSelectStar) PushStarSelection();
        }
    }
    satellites_->HeavyRefresh(engine_.State().ClockTime);
}
void MainWindow::EveryTickViews() {
    // The satellites are brought to the new time before the track lines are pushed, so the lines
    // match this tick. The sky picture is drawn here each second, but only while its tab is open.
    satellites_->EveryTick(engine_.State().ClockTime, double(observer_.ObserverLatitude),
                           double(observer_.ObserverLongitude), false);
    globe_->globeView()->SetStartupDone(engine_.State().StartupState > 0);
    globe_->globeView()->HintTick();
    UpdateTrackLines();
    if (tabs_->currentIndex() == kTabSky) {
        UpdateCameraButton();
        MakeSkyView();
    }
}

void MainWindow::ExpireMessages() {
    // Messages age only while the settings tab is in front. One that arrives while the user looks
    // at another tab therefore still has its full time left when the settings are opened.
    if (tabs_->currentIndex() == kTabSettings) {
        ExpireLabel(settings_->settingsMessage());
        ExpireLabel(settings_->advancedMessage());
    }
}

void MainWindow::SnapshotStep() {
    ClockState& s = engine_.State();
    // A step is due when the displayed clock stands on a multiple of 15 seconds, and only with a
    // valid forecast.
    if (!snapshotOn_ || !kp_.ForecastValid || SecondsOfDay(s.ClockTime) % 15 != 0) return;
    TakeSnapshot();
    const int stations = static_cast<int>(stations_.size());
    // Each picture shows the station chosen by the step before, which gives the views 15 seconds
    // to redraw. Trace with two stations on the globe: the first step shoots what is showing and
    // selects station 0, the second shoots 0 and selects 1, the third shoots 1, moves to the sky
    // tab and selects 0.
    if (s.SiteCounter >= stations) {
        s.TabCounter = (s.TabCounter + 1) % 4;
        tabs_->setCurrentIndex(s.TabCounter + 1);  // GLOBE, SKY, SUN, FCST in turn
        const QString script = SnapshotFolder() + "/Transfer.sh";
        if (tabs_->currentIndex() == kTabForecast && QFileInfo::exists(script)) {
            // The user's own script, started as a program (never through a
            // shell command line) and not waited for; a script that cannot
            // start is reported, not skipped in silence.
            if (!QFileInfo(script).isExecutable())
                ShowStatus("Transfer.sh is not executable (chmod +x)");
            else if (!QProcess::startDetached(script, {}, SnapshotFolder()))
                ShowStatus("Transfer.sh could not be started");
        }
        s.SiteCounter = 0;
    }
    if (stations > 0) {
        stationEditor_->SelectItem(std::min(s.SiteCounter, stations - 1));
        stationEditor_->ComboSiteBoxChange(nullptr);
    }
    if (tabs_->currentIndex() == kTabSun) ComputeSunMoonDay();
    // The forecast picture is the same for every station. Setting the counter to the station
    // count, plus the increment below, makes the next step take one picture and go on to the
    // globe.
    if (tabs_->currentIndex() == kTabForecast) s.SiteCounter = stations;  // photographed once
    ++s.SiteCounter;
}

// --- handlers -------------------------------------------------------------

void MainWindow::TabControl1Change(int index) {
    // Any change of tab ends the following of a satellite, even before start-up is complete. The
    // drawing below has to wait for that, since its data is not there yet.
    satellites_->FollowSatellite = false;
    if (engine_.State().StartupState < 1) return;
    // The catalogue comes before the sky pictures, because MakeSkyView returns without drawing
    // while the stars are missing. It is also needed on the settings tab, whose figure chooser is
    // filled from it. The help page is likewise loaded on the first visit to its tab.
    if (index == kTabSky || index == kTabSettings) EnsureStarCatalogue();
    if (index == kTabGlobe) {
        MakeOvalsByModel();
        ShootPaxtonIfEnabled();
    }
    MakeOvalIcon();
    if (index == kTabSky || index == kTabSettings) MakeOvalSkyImage();
    if (index == kTabSky) MakeSkyView();
    if (index == kTabForecast && tabs_->isTabEnabled(kTabForecast) && kp_.ForecastValid) Make3DayKpPlot();
    if (index == kTabInfo && !helpLoaded_) {
        LoadHELP();
        info_->footer()->show();
    }
    if (index == kTabSettings) settings_->ShowFirstPage();
    if (index == kTabSun) ComputeSunMoonDay();
    if (index == kTabSky) MakePerezAllskyImage();
}

// The day is computed for the observer, which may have been moved away from the station. The label
// is taken from the globe tab, so it names the place the globe shows.
void MainWindow::ComputeSunMoonDay() {
    SunViewInput in;
    in.Eph = eph_;
    in.Latitude = observer_.ObserverLatitude;
    in.Longitude = observer_.ObserverLongitude;
    in.ClockTime = engine_.State().ClockTime;
    in.StationLabel = globe_->stationText()->text();  // Text2
    in.Kp = kp_.Kp;
    sun_->view()->ComputeSunMoonDay(in);
}

void MainWindow::MakePerezAllskyImage() {
    // The dome is computed off the main thread from a copy of the body table;
    // the sky view shows PerezAllskyImage() under its stars.
    SharedSunDome().MakePerezAllskyImage(eph_, observer_.ObserverLatitude, observer_.ObserverLongitude,
                                         engine_.State().ClockTime);
}

void MainWindow::SetTimeSliders(TDateTime t) {
    const int s = SecondsOfDay(t);
    for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        // The sliders are moved by code here. With signals blocked this is not reported as a time
        // chosen by the user, which would lead back into TimeOfDay1Click.
        QSignalBlocker block(v->timeSlider());
        v->timeSlider()->setValue(s);
    }
}

// Takes the instant shown in the editors as the chosen time. Changes made before start-up is
// complete are ignored. DateEdit1CheckChanged calls this too, when the box is ticked.
void MainWindow::DateEdit1Change() {
    ClockState& s = engine_.State();
    if (s.StartupState < 1) return;
    s.TimeMode = 1;
    const QDate d = settings_->dateEdit()->date();
    const QTime tm = settings_->timeEdit()->time();
    s.ChosenTime = EncodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(),
                                  tm.msec());
    SetTimeSliders(s.ChosenTime);
    KpIndexChange();
    engine_.RequestHeavyRefresh();
}

void MainWindow::DateEdit1CheckChanged(bool checked) {
    ClockState& s = engine_.State();
    if (s.StartupState < 1) return;
    if (checked) {
        // Ticking the box shows the instant in the editors from the next tick on.
        DateEdit1Change();
        return;
    }
    // Unticking returns to the running clock and gives up a Kp set by hand. The editors then show
    // the forecast's time instead of the instant that was chosen.
    s.TimeMode = 0;
    s.ManualOverride = false;
    ShowForecastTimeInEditors();
}

// The date comes from the displayed clock, so a slider move stays on the day being looked at, even
// if that is not today. Example: 43200 seconds is half a day, which gives 12:00 on that date.
void MainWindow::TimeOfDay1Click(int secondsOfDay) {
    ChooseTime(DateOf(engine_.State().ClockTime) + secondsOfDay / 86400.0);
}

// ChooseTime moves the views to the time of the pass, then the old sky track is replaced. The new
// one is computed for the station, not for the observer, since the passes were given the station's
// place in ApplyStation. If the satellite is no longer in the list, no sky track is drawn.
void MainWindow::ChoosePass(TDateTime tca, const sat::SatellitePass& pass) {
    satellites_->SelectedObjectKind = kSelectSatellite;
    ChooseTime(tca);
    skyPassTrack_.clear();
    const sat::SatelliteCatalogue& cat = satellites_->Catalogue();
    if (const sat::Satellites_rec* s = sat::FindSatellite(cat.SatelliteList, cat.SelectedSatellite)) {
        passTrackNorad_ = s->NORADID;
        const sat::PassObserver station{station_.StationLatitude, station_.StationLongitude, station_.StationAltitude};
        for (const sat::PassPoint& q : sat::PassTrack(s->SatRec, station, pass, 10))
            skyPassTrack_.push_back({q.Azimuth, q.Elevation});
    }
    satellites_->Controller().ComputeOrbitTrack(tca);
    if (tabs_->currentIndex() == kTabSky) MakeSkyView();
}

// Common path for a time picked by slider, sun view or pass. Texts, sliders and Kp change at once,
// so the window answers before the next tick, while the ovals wait for the heavy refresh. A time
// outside the forecast keeps the present Kp.
void MainWindow::ChooseTime(TDateTime t) {
    ClockState& s = engine_.State();
    const DateTimeParts p = DecodeDateTime(t);
    const QString hm = QString::fromStdString(TwoDigits(p.hour) + ":" + TwoDigits(p.minute));
    globe_->timeText()->setText(hm);
    sky_tab_->timeText()->setText(hm);
    SetTimeSliders(t);
    s.ChosenTime = t;
    if (kp_.ForecastValid) {
        const int slot = Find3DKpIndex(kp_.Forecast, t);
        if (slot >= 0) {
            kp_.CurrentSlot = slot;
            kp_.Kp = kp_.Forecast.KpValues[slot];
        }
    }
    {
        // Show the chosen instant in the editors without treating it as an edit.
        QSignalBlocker b1(settings_->dateEdit()), b2(settings_->timeEdit()),
            b3(settings_->dateCheck());
        settings_->dateEdit()->setDate(QDate(p.year, p.month, p.day));
        settings_->timeEdit()->setTime(QTime(p.hour, p.minute, p.second));
        settings_->dateCheck()->setChecked(true);
    }
    KpIndexChange();
    engine_.RequestHeavyRefresh();
    s.TimeMode = 3;
}

// Returns to the running clock and removes a chosen pass from the sky. ForecastChange ends a Kp
// set by hand, and that lets the requested heavy refresh fetch the Kp for the present from the
// forecast.
void MainWindow::Image29Click() {
    ClockState& s = engine_.State();
    s.TimeMode = 0;
    skyPassTrack_.clear();
    {
        QSignalBlocker b(settings_->dateCheck());
        settings_->dateCheck()->setChecked(false);
    }
    ForecastChange();
    globe_->stormText()->setVisible(!globe_->stormText()->text().isEmpty());
    engine_.RequestHeavyRefresh();
}

void MainWindow::ShowForecastTimeInEditors() {
    const DateTimeParts p = DecodeDateTime(kp_.ForecastTime);
    // The editors are changed with signals blocked; otherwise showing the forecast's time would
    // run DateEdit1Change and put the views at that time.
    QSignalBlocker b1(settings_->dateEdit()), b2(settings_->timeEdit());
    settings_->dateEdit()->setDate(QDate(p.year, p.month, p.day));
    settings_->timeEdit()->setTime(QTime(p.hour, p.minute, p.second));
}

void MainWindow::SetSettingsMessage(const QString& text) {
    settings_->settingsMessage()->setText(text);
    // The count starts again, so a message that replaces another has its own full five ticks.
    // Clearing the standing mark lets it expire, after which UpdateTexts may put the forecast
    // status back.
    settings_->settingsMessage()->setProperty("tag", 0);
    settings_->settingsMessage()->setProperty("standing", false);
}

void MainWindow::ReadForecastCopy() {
    ReadForecastFile((DataFolder() + "/VLMRFCST.txt").toStdString(), kp_.Forecast);
}

// --- settings folder --------------------------------------------------------

void MainWindow::ReadSettingsFolder() {
    SettingsFolderState st = ReadSettings(DataFolder().toStdString(), LoadBuiltInDefaults());
    stations_ = std::move(st.Stations);
    cameras_ = std::move(st.Cameras);
    init_ = st.Init.Values;
    sky_tab_->skyView()->setFigureLinesTag(init_.SkyFigureTag);
    ReadForecastCopy();

    kp_.Kp = init_.Kp;
    kp_.KpNow = init_.KpNow;
    kp_.KpPlus3 = init_.KpPlus3;
    kp_.KpPlus6 = init_.KpPlus6;
    kp_.ForecastTime = init_.ForecastTime;
    {
        // The handlers must not run for restored values. Stored indexes are clamped because the
        // file may hold a number with no entry: an oval model of 7 becomes 1, a negative one
        // becomes 0.
        QSignalBlocker b1(settings_->ovalModel()), b2(settings_->magEpoch()), b3(settings_->showPaxton());
        settings_->ovalModel()->setCurrentIndex(std::clamp(init_.OvalModelIndex, 0, 1));
        settings_->magEpoch()->setCurrentIndex(std::clamp(init_.MagEpochIndex, 0, 2));
        settings_->showPaxton()->setChecked(init_.ZhangPaxton);
        settings_->rocketChooser()->setCurrentIndex(std::clamp(init_.RocketIndex, 0, sat::kRocketCount - 1));
        settings_->checkRockets()->setChecked(init_.Rocket);
    }
    // With the chooser's signal blocked, the stored epoch has to be applied by hand. It is done
    // before the station editor reloads its list, so stations that stand for a pole already have
    // the right place.
    if (auto poles = velmora::MagEpochChange(frame_, std::clamp(init_.MagEpochIndex, 0, 2)))
        RewritePoleStations(stations_, *poles);
    if (st.Init.ReadError) station_.ViewAltitude = st.Init.GlobeViewAltitude;

    // The stored window where it still fits a screen; a first start (the
    // settings just written from the defaults) uses the screen instead.
    winState_ = WindowState(WindowState::InFolder(DataFolder().toStdString()));
    winState_.Load();
    {
        const WindowBounds d = Settings{}.Window;
        const WindowBounds& w = init_.Window;
        // A first start is recognised by two signs together: the window still equals the defaults,
        // and no "maximized" entry exists. FormCloseQuery sets that entry before each save, so a
        // user who closed the window at its default size is not taken for new.
        const bool firstStart = w.Top == d.Top && w.Left == d.Left && w.Width == d.Width && w.Height == d.Height &&
                                !winState_.Has("maximized");
        std::vector<WindowBounds> screens;
        const QScreen* primary = QGuiApplication::primaryScreen();
        for (const QScreen* screen : QGuiApplication::screens()) {
            const QRect a = screen->availableGeometry();
            const WindowBounds b{a.top(), a.left(), a.width(), a.height()};
            // The primary screen is put at the front whatever order Qt lists them in, so
            // ChooseWindowBounds finds it first. The others keep their order.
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
        QSignalBlocker b(settings_->localTimeCheck());
        settings_->localTimeCheck()->setChecked(winState_.GetBool("localtime", false));
    }
    stationEditor_->ReloadFromList(init_.StationIndex);
    satellites_->RestoreSettings(init_.TLEGroupIndex, init_.SelectedSatellite, init_.ElementSetTime, init_.Track,
                                 init_.ShowAll, init_.SelectedObjectKind);
    selection_->Restore({init_.SelectedObjectKind, init_.SelectedStarHD, init_.SelectedBody, init_.SelectedSatellite});
    if (!st.Errors.empty()) SetSettingsMessage(QString::fromStdString(st.Errors.front()));
}

Settings MainWindow::CurrentSettings() const {
    // The copy starts from init_, which holds values that no control shows, such as the globe
    // background and the sky figure tag. Whatever has a live source is then overwritten from it. A
    // new setting without a line here is saved as init_ holds it.
    Settings s = init_;
    s.StationIndex = stationEditor_->CurrentIndex();
    s.Kp = kp_.Kp;
    s.KpNow = kp_.KpNow;
    s.KpPlus3 = kp_.KpPlus3;
    s.KpPlus6 = kp_.KpPlus6;
    s.ForecastTime = kp_.ForecastTime;
    s.AlertNumber = alerts_.AlertNumber;
    s.OvalModelIndex = settings_->ovalModel()->currentIndex();
    s.MagEpochIndex = settings_->magEpoch()->currentIndex();
    s.ZhangPaxton = settings_->showPaxton()->isChecked();
    s.Rocket = settings_->checkRockets()->isChecked();
    s.RocketIndex = settings_->rocketChooser()->currentIndex();
    s.TLEGroupIndex = satellites_->GroupIndex();
    s.SelectedSatellite = satellites_->Catalogue().SelectedSatellite;
    s.ElementSetTime = satellites_->Catalogue().LastTleDownloadUtc;
    s.Track = satellites_->TrackOn();
    s.ShowAll = satellites_->ShowAllOn();
    const SelectionState& sel = selection_->State();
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
                                                  stationEditor_->CurrentIndex(), station_.ViewAltitude,
                                                  CurrentSettings(), cameras_);
    SetSettingsMessage(QString::fromStdString(r.Message));
    // The message is shown on the settings tab in either case. A failure is also sent to the
    // status lines and the log, because at closing time the settings tab may not be in front.
    if (!r.Ok) ShowStatus(QString::fromStdString(r.Message));
}

void MainWindow::ApplyStation(const Station_rec& st, bool flyHome) {
    station_.StationName = st.Name;
    station_.StationLatitude = st.latitude;
    station_.StationLongitude = st.Longitude;
    station_.StationAltitude = st.Altitude;
    station_.ViewAltitude = st.ViewAltitude;
    // Flying home makes the station the observer of every sky and time
    // computation; the globe animates the flight once it exists.
    observer_.ObserverLatitude = st.latitude;
    observer_.ObserverLongitude = st.Longitude;
    GlobeView* gv = globe_->globeView();
    gv->SetStation(QString::fromStdString(st.Name), st.latitude, st.Longitude,
                   static_cast<double>(st.ViewAltitude));
    gv->SetObserver(st.latitude, st.Longitude);
    satellites_->Passes().SetStation(st.latitude, st.Longitude, st.Altitude);
    const QString name = QString::fromStdString(st.Name);
    for (ViewTab* v : {static_cast<ViewTab*>(globe_), static_cast<ViewTab*>(sky_tab_)}) {
        v->stationText()->setText(name);
        v->stationText()->show();
        v->relayout();
    }
    if (flyHome) engine_.RequestHeavyRefresh();
    // Before start-up is complete the flight is left out, and the FlyToStation hook can make it
    // later. The flag flyHome also decides whether a heavy refresh is requested, so a plain edit
    // of the fields does not cause one.
    if (flyHome && engine_.State().StartupState >= 1) gv->GotoButtonClick();
}

// --- ovals and the intensity map ---------------------------------------------

void MainWindow::MakeOvalsByModel() {
    // Entry 1 is Soraas, and any other index, including none selected, is Starkov. One call fills
    // both ovals_ and the globe's meshes, so this must run before MakeOvalIcon and
    // MakeOvalSkyImage whenever Kp, time, poles or model have changed.
    const OvalModel model = settings_->ovalModel()->currentIndex() == 1 ? OvalModel::Soraas : OvalModel::Starkov;
    GlobeView* gv = globe_->globeView();
    gv->SetMagneticPoles(frame_.Poles);
    MakeOvals(model, ovals_, {ClampKp(kp_.Kp), sky_.GST, sky_.RA_Sun}, frame_, gv->OvalMeshes());
}

void MainWindow::ShootPaxtonIfEnabled() {
    // The public nowcast takes precedence over the computed map when both boxes are ticked. If
    // none has arrived yet, the layer is hidden, and the nowcastChanged signal brings the call
    // back here once there is one.
    if (settings_->showNowcast()->isChecked() && engine_.State().StartupState >= 1) {
        // The public nowcast on the same sphere, once one has arrived.
        paxtonMap_ = tonight_->NowcastMap();
        if (paxtonMap_.isNull()) globe_->globeView()->SetPaxtonVisible(false);
        else globe_->globeView()->SetPaxtonImage(paxtonMap_, paxtonFade_.TakeFade());
        return;
    }
    if (!settings_->showPaxton()->isChecked() || engine_.State().StartupState < 1) {
        paxtonMap_ = QImage();
        globe_->globeView()->SetPaxtonVisible(false);
        return;
    }
    const PaxtonInputs in{static_cast<double>(kp_.Kp), static_cast<double>(sky_.GST),
                          static_cast<double>(sky_.RA_Sun), static_cast<double>(sky_.DECL_Sun)};
    // The map is delivered through the callback and not as a return value, so the globe keeps its
    // earlier picture until then.
    ShootPaxton(in, this, [this](const QImage& map) {
        // A late map is applied whenever it arrives; a newer one replaces it.
        paxtonMap_ = map;
        globe_->globeView()->SetPaxtonImage(map, paxtonFade_.TakeFade());
    });
}

void MainWindow::MagEpochChange(int index) {
    const auto poles = velmora::MagEpochChange(frame_, index);
    // No poles means that the epoch was not taken over, and setting, stations and ovals stay as
    // they are. Otherwise the stations are rewritten before the current one is applied again, so
    // its fields show the new place.
    if (!poles) return;
    init_.MagEpochIndex = index;
    RewritePoleStations(stations_, *poles);
    // Re-apply the current station (its boxes show the new pole when it is one).
    stationEditor_->ComboSiteBoxChange(nullptr);
    engine_.RequestHeavyRefresh();
}

void MainWindow::EnsureStarCatalogue() {
    // Callers may ask as often as they like; once the stars are ready this returns at once.
    if (catalogue_.StarsReady) return;
    ShowStatus("Installs BSC5 data ...please wait");
    const SkyCatalogueLoad load = LoadSkyCatalogue(catalogue_);
    if (!load.Status.empty()) ShowStatus(QString::fromStdString(load.Status));
    QComboBox* chooser = settings_->asterismChooser();
    // Filling the chooser changes its current index several times. With signals open,
    // ComboBoxAsterismChange could take that for a figure picked by the user and change the
    // selection.
    const QSignalBlocker block(chooser);
    chooser->clear();
    for (const std::string& item : load.ChooserItems) chooser->addItem(QString::fromStdString(item));
    chooser->setCurrentIndex(load.ChooserIndex);
}

void MainWindow::OpenInBrowser(const QString& url) {
    // Addresses may come from downloaded files: only web pages are opened,
    // through the desktop's own opener, never through a shell.
    if (!MayOpenAddress(url.toStdString())) return;
    const QUrl u(url);
    // A urlOpener_ that has been set receives the address in place of the desktop. The address
    // check above applies in both cases, and a refused address is dropped without a message.
    if (urlOpener_) urlOpener_(u);
    else QDesktopServices::openUrl(u);
}

// --- snapshots -------------------------------------------------------------------

void MainWindow::Image24DblClick() {
    // This is a toggle, for the button and for the automatic start in DeferredDownloads alike.
    // Switching on resets both counters, so each series begins with the first station.
    snapshotOn_ = !snapshotOn_;
    globe_->snapshotButton()->setText(snapshotOn_ ? "..." : ".");
    if (snapshotOn_) {
        engine_.State().SiteCounter = 0;
        engine_.State().TabCounter = 0;
    }
}

namespace {
// A station name as part of a file name: letters, digits, blanks, "-" and
// "_" stay; anything else (path separators, dots, quotes) becomes "_".
QString SafeFilePart(const QString& name) {
    QString out;
    // Example: "St. John's/A" becomes "St_ John_s_A". Letters of any script are kept. Different
    // names can end up the same, as "A.B" and "A/B" both give "A_B", and then the later picture
    // replaces the earlier one.
    for (const QChar c : name) out += (c.isLetterOrNumber() || c == ' ' || c == '-' || c == '_') ? c : QChar('_');
    return out.isEmpty() ? QString("station") : out;
}
}  // namespace

void MainWindow::HideOverlayButtons() {
    static const char* names[] = {"Image1",  "Image2",  "Image3",  "Image4",  "Image34",
                                  "Image45", "Image61", "Image12", "Image20", "Image21",
                                  "Image22", "Image28", "Image52", "Image67", "Image68", "Image24"};
    // The list holds just the widgets hidden here, so ShowOverlayButtons does not reveal one that
    // was already hidden for a reason of its own. The test is isHidden and not isVisible, because
    // buttons on tabs at the back are invisible without being hidden.
    hiddenForSnapshot_.clear();
    for (const char* n : names)
        for (QWidget* w : findChildren<QWidget*>(n))
            if (!w->isHidden()) {
                w->hide();
                hiddenForSnapshot_.push_back(w);
            }
}

void MainWindow::ShowOverlayButtons() {
    for (QWidget* w : hiddenForSnapshot_) w->show();
    hiddenForSnapshot_.clear();
}

bool MainWindow::TakeSnapshot() {
    // The tab and station decide the file name, so a later picture of the same pair overwrites the
    // earlier one. The settings and info tabs have no picture and return false, as does the
    // forecast tab while it is disabled.
    const int tab = tabs_->currentIndex();
    QString file;
    const QString station = SafeFilePart(QString::fromStdString(station_.StationName));
    switch (tab) {
        case kTabGlobe: file = station + ".jpg"; break;
        case kTabSky: file = station + "asc.jpg"; break;
        case kTabSun: file = station + "sun.jpg"; break;
        case kTabForecast:
            if (!tabs_->isTabEnabled(kTabForecast)) return false;
            file = "NOAAfcst.jpg";
            break;
        default: return false;
    }
    bool ok = QDir().mkpath(SnapshotFolder());
    if (ok) {
        HideOverlayButtons();
        const QPixmap whole = grab();
        ShowOverlayButtons();
        const int top = tabs_->tabBar()->height();
        // The whole window is grabbed and the tab bar is cut off the top: a 400 by 720 window with
        // a bar of 30 gives a picture of 400 by 690. The painter has its own block so that it has
        // finished before the image is saved.
        QImage below(whole.width(), whole.height() - top, QImage::Format_RGB32);
        below.fill(Qt::black);
        {
            QPainter p(&below);
            p.drawPixmap(0, 0, whole, 0, top, whole.width(), whole.height() - top);
        }
        ok = below.save(SnapshotFolder() + "/" + file, "JPG");
    }
    if (!ok) globe_->statusText()->setText("Failed to Snapshot");
    return ok;
}

// --- info tab and outside pages ----------------------------------------------

void MainWindow::LoadHELP() {
    EnsureDataFolder();
    const QString page = DataFolder() + "/web86com.html";
    // The page is installed after its 19 figures, so if it exists the figures were dealt with
    // before it. A run that was interrupted in between starts over the next time. For n = 3 the
    // resource PngImage_3 becomes Figure3j.png.
    if (!QFileInfo::exists(page)) {
        for (int n = 1; n <= 19; ++n)
            InstallResourceFile(QString(":/help/PngImage_%1").arg(n), QString("Figure%1j.png").arg(n));
        InstallResourceFile(":/help/WEB", "web86com.html");
    }
    info_->loadingLabel()->setText("file://" + page);
    info_->browser()->setSearchPaths({DataFolder()});
    info_->browser()->setSource(QUrl::fromLocalFile(page));
    helpLoaded_ = true;
    // WebBrowser1DidFinishLoad: the first completed load replaces the label.
    if (!info_->browser()->document()->isEmpty() && info_->browser()->isHidden()) {
        info_->loadingLabel()->hide();
        info_->browser()->show();
    }
}

void MainWindow::Image2Click(QObject* sender) {
    if (infoDisabled_) return;
    // The link is copied because the answer arrives later and infoLink_ may have changed by then.
    // The sender matters only for the footer on the info tab, so other callers pass null.
    const QString link = infoLink_;
    const bool fromVideo = sender == info_->videoButton();
    // An address on a host nobody has set up is no network failure: say so
    // and leave the buttons working.
    if (!HostConfigured(link)) {
        const QString text = QUrl(link).host().isEmpty() ? QString("No page for this object")
                                                         : QUrl(link).host() + " not configured (" + kHostConfigFileName + ")";
        for (QLabel* l : {globe_->statusText(), sky_tab_->statusText()}) l->setText(text);
        if (fromVideo) info_->footerText()->setText(text);
        LogStatus(text);
        return;
    }
    client_->CheckReachable(QUrl(link), [this, link, fromVideo](bool reachable) {
        if (reachable) {
            // An address that was opened before is not opened again; the click then has no visible
            // effect apart from the footer being hidden for the video.
            if (!openedPages_.Contains(link.toStdString())) {
                OpenInBrowser(link);
                openedPages_.Add(link.toStdString());
            }
            if (fromVideo) info_->footer()->hide();
            return;
        }
        for (QLabel* l : {globe_->statusText(), sky_tab_->statusText(), info_->footerText()}) l->setText("No Internet");
        // The globe's and the sky's info buttons and the video button stay
        // off for the rest of the run.
        infoDisabled_ = true;
        for (const char* name : {"Image2", "Image22"})
            for (QWidget* b : findChildren<QWidget*>(name)) b->setEnabled(false);
        info_->videoButton()->setEnabled(false);
        globe_->warningIcon()->show();
    });
}

void MainWindow::Image61Click() {
    // The video takes the same path as the info buttons, so the checks for a configured host and a
    // working network apply to it too. Passing the button as sender sends the messages to the
    // footer as well.
    infoLink_ = hosts_.demoVideo;
    Image2Click(info_->videoButton());
}

QString WeatherAddress(const QString& host, long double latitude, long double longitude) {
    return host + QString::fromStdString(WeatherMapPath(latitude, longitude));
}

void MainWindow::Image67Click() {
    // The map is opened for the observer's place, which follows the globe, and not for the
    // station.
    infoLink_ = WeatherAddress(hosts_.weatherMap, observer_.ObserverLatitude, observer_.ObserverLongitude);
    Image2Click(nullptr);
}

// --- sky view and oval icon ---------------------------------------------------

void MainWindow::ConnectSkyViews() {
    SkyView* sky = sky_tab_->skyView();
    // The sky view is given pointers, so the body table and the catalogue it reads are the
    // window's own. Later updates by UpdateBodies and EnsureStarCatalogue reach it without another
    // call.
    sky->setSources(&eph_, &catalogue_);
    connect(sky, &SkyView::statusText, this, [this](const QString& t) {
        sky_tab_->statusText()->setText(t);
    });
    connect(sky, &SkyView::stateTextChanged, this, [this](const QString& t) {
        QLabel* l = sky_tab_->stormText();
        // Nothing is done when text and visibility already agree, which saves a relayout of the
        // tab for a repeated signal.
        if (l->text() == t && l->isVisible() == !t.isEmpty()) return;
        l->setText(t);
        l->setVisible(!t.isEmpty());
        sky_tab_->relayout();
    });
    connect(sky, &SkyView::openLink, this, [this](const QString& path) {
        // A path beginning with "/wiki/" goes to the encyclopedia and any other relative path to
        // the satellite information host. One that begins with "http" is already complete and is
        // used as it stands.
        const QString base = path.startsWith("/wiki/") ? hosts_.encyclopedia : hosts_.satelliteInfo;
        infoLink_ = path.startsWith("http") ? path : base + path;
        Image2Click(nullptr);
    });
    connect(sky, &SkyView::figureLinesToggled, this, [this](int tag) { init_.SkyFigureTag = tag; });
    connect(sky, &SkyView::catalogueNeeded, this, &MainWindow::EnsureStarCatalogue);
    connect(sky, &SkyView::backToStation, this, [this] {
        // Before a station has been applied its name is empty and its place means nothing, so the
        // observer stays. Otherwise the observer is set before the sky is drawn, so the picture is
        // for the station at once.
        if (station_.StationName.empty()) return;
        observer_.ObserverLatitude = station_.StationLatitude;
        observer_.ObserverLongitude = station_.StationLongitude;
        globe_->globeView()->GotoButtonClick();  // the globe's home button does the same
        engine_.RequestHeavyRefresh();
        MakeSkyView();
    });
    connect(globe_->ovalIcon(), &OvalIconView::clicked, this, &MainWindow::Image10Click);
    connect(sky, &SkyView::figureHighlighted, this, [this](int index, const QString& info) {
        QComboBox* chooser = settings_->asterismChooser();
        // An index outside the chooser leaves its entry alone, but the information text is still
        // updated. The signal is blocked because the figure was already picked in the sky and
        // needs no second selection.
        if (index >= 0 && index < chooser->count()) {
            const QSignalBlocker block(chooser);
            chooser->setCurrentIndex(index);
        }
        settings_->asterismInfo()->setText(QString(info).replace('\r', '\n'));
    });
    connect(settings_->asterismChooser(), &QComboBox::currentIndexChanged, this,
            &MainWindow::ComboBoxAsterismChange);
    // Picks in the sky: a satellite becomes the selected satellite everywhere;
    // a star or body ends the satellite selection kind.
    connect(sky, &SkyView::selectionKindChanged, this, [this, sky](int kind) {
        switch (kind) {
            case kSelectStar: selection_->SelectStar(catalogue_.SelectedStarHD); break;
            case kSelectBody: selection_->SelectBody(sky->selection().SelectedBody); break;
            case kSelectSatellite: break;  // satelliteSelected follows
            default: selection_->Clear(); break;
        }
    });
    connect(sky, &SkyView::satelliteSelected, this, [this](int index) {
        // The sky reports a picked satellite in this second signal; the case in the handler above
        // deliberately does nothing. The returned hint is not shown, since there is no globe in
        // front to show it on.
        satellites_->SatelliteMouseDown(index, engine_.State().ClockTime);
        UpdateTrackLines();
    });
}

void MainWindow::ApplySelection(const SelectionState& s) {
    // The settings file keeps what is picked.
    init_.SelectedObjectKind = s.Kind;
    init_.SelectedStarHD = static_cast<int>(s.StarHD);
    init_.SelectedBody = s.Body;
    // The satellite panel: its highlight and its following belong to a
    // picked satellite only; so does the orbit track.
    satellites_->SelectedObjectKind = s.Kind;
    // Picking a star or a body, or clearing the selection, ends the following and removes the
    // orbit track. The lines are pushed right after so that the old track disappears from the
    // globe without waiting for a tick.
    if (s.Kind != kSelectSatellite) {
        satellites_->FollowSatellite = false;
        satellites_->Controller().ClearOrbitTrack();
        UpdateTrackLines();
    }
    // The sky picture and its picking.
    SkySelection& sky = sky_tab_->skyView()->selection();
    sky.SelectedObjectKind = s.Kind;
    sky.SelectedBody = s.Body;
    // The satellite and star numbers are passed on only for their own kind, so the last pick of
    // the other kinds is kept in the sky selection and the catalogue.
    if (s.Kind == kSelectSatellite) sky.SelectedSatellite = s.Satellite;
    if (s.Kind == kSelectStar) catalogue_.SelectedStarHD = s.StarHD;
    // The globe's beams: the star beam is aimed here, the body beam follows
    // the body by itself.
    globe_->globeView()->SetSelection(s.Kind, s.Body);
    // Without loaded stars there is nothing to aim at. RefreshBeams is called within the condition
    // because it aims the beam, and an empty text from it means no star was found, so nothing is
    // pushed.
    if (s.Kind == kSelectStar && catalogue_.StarsReady &&
        rockets_->RefreshBeams(s.Kind, catalogue_, s.StarHD, true, eph_, s.Body, sky_.GST).size() > 0)
        PushStarSelection();
}

void MainWindow::UpdateTrackLines() {
    // The selected satellite's orbit track and the rocket track on the globe.
    GlobeView* gv = globe_->globeView();
    if (!gv) return;
    // Each set of lines is replaced under its name, so orbit and rocket do not disturb one
    // another. After ClearOrbitTrack this call is what carries the change to the globe.
    gv->SetLineSet("orbit", satellites_->OrbitTrackLines());
    gv->SetLineSet("rocket", rockets_->GlobeLines());
}

void MainWindow::PushStarSelection() {
    GlobeView* gv = globe_->globeView();
    // The star marker is placed on the figure sphere's radius and the lines one unit further in.
    // The beam's end point is read from the rocket layer, so RefreshBeams has to run before this
    // method.
    const float r = float(RocketLayer::kAsterRadius);
    std::vector<std::vector<QVector3D>> figure;
    for (const auto& line : RocketLayer::SelectedFigureLines(catalogue_, sky_.GST)) {
        std::vector<QVector3D>& out = figure.emplace_back();
        for (const sat::ScenePoint& p : line)
            out.push_back(gv->EarthFrameToSky(QVector3D(float(p.X), float(p.Y), float(p.Z)), r - 1));
    }
    const sat::TLidar& lidar = rockets_->LIDAR;
    gv->SetStarSelection(gv->EarthFrameToSky(QVector3D(float(lidar.X), float(lidar.Y), float(lidar.Z)), r),
                         std::move(figure));
}

void MainWindow::PushSatelliteIcons() {
    if (GlobeView* gv = globe_->globeView()) gv->SetSatelliteIcons(satellites_->GlobeIcons());
}

void MainWindow::MakeSkyView() {
    SkyView* sky = sky_tab_->skyView();
    // During a gesture the view is left alone, because a new input would interfere with the user's
    // drag or zoom; the next tick tries again.
    if (!catalogue_.StarsReady || sky->gestureActive()) return;
    // Starting from the view's present input keeps the fields that are not set here. The view
    // holds settings of its own in it, so a fresh structure would reset them.
    SkyViewInput in = sky->input();
    // Satellites of the loaded group and the rocket track, when switched on.
    skySatellites_.clear();
    const sat::SatelliteCatalogue& cat = satellites_->Catalogue();
    in.SatellitesOn = satellites_->TrackOn() && cat.SatellitesLoaded;
    in.ShowAllSatellites = satellites_->ShowAllOn();
    if (in.SatellitesOn) {
        for (const sat::Satellites_rec& r : cat.SatelliteList) {
            SkySatellite s;
            s.Name = r.Name;
            s.Norad = r.NORADID;
            s.Azimuth = r.Azimuth;
            s.Elevation = r.Elevation;
            s.Altitude = sat::HasPlace(r) ? r.Altitude : 0;  // no place, not drawn
            s.SceneDistance = sat::SatelliteSceneDistance(r);
            skySatellites_.push_back(s);
        }
    }
    // The input stores pointers, so the satellite, rocket and pass lists are members and not
    // locals. They must stay in place after this method returns, and they are rebuilt only here or
    // where a pass is chosen or dropped.
    in.Satellites = &skySatellites_;
    skyRockets_.clear();
    in.RocketsOn = rockets_->RocketsShown();
    if (in.RocketsOn) {
        std::vector<SkyRocketSample> track;
        for (const sat::Rocket_rec& r : rockets_->Rockets().RocketTrack)
            track.push_back({r.Latitude, r.Longitude, r.Altitude});
        skyRockets_.push_back(std::move(track));
    }
    in.Rockets = &skyRockets_;
    // A null pointer stands for no chosen pass, so the view does not have to deal with an empty
    // track.
    in.PassTrack = skyPassTrack_.empty() ? nullptr : &skyPassTrack_;
    in.ObserverLatitude = observer_.ObserverLatitude;
    in.ObserverLongitude = observer_.ObserverLongitude;
    in.ClockTime = engine_.State().ClockTime;
    in.Kp = static_cast<double>(kp_.Kp);
    sky->setInput(in);
    sky->MakeSkyView();
}

// Uses the ovals as last computed, so after a change of Kp or time MakeOvalsByModel has to come
// first. The chance text goes to both the icon and the sky view, so the two tabs agree.
void MainWindow::MakeOvalIcon() {
    OvalIconInput in;
    in.ObserverLatitude = observer_.ObserverLatitude;
    in.ObserverLongitude = observer_.ObserverLongitude;
    in.ClockTime = engine_.State().ClockTime;
    in.Kp = static_cast<double>(kp_.Kp);
    in.NorthOvalPoints = &ovals_.NorthOvalPoints;
    in.SouthOvalPoints = &ovals_.SouthOvalPoints;
    const OvalIconResult r = velmora::MakeOvalIcon(in, eph_);
    const QString chance = QString::fromStdString(r.ChanceText);
    globe_->ovalIcon()->setIcon(r.Image, QString::fromStdString(r.CoverageText), chance);
    sky_tab_->skyView()->setAuroraChanceText(chance);
}

void MainWindow::MakeOvalSkyImage() {
    OvalSkyInput in;
    in.ObserverLatitude = observer_.ObserverLatitude;
    in.ObserverLongitude = observer_.ObserverLongitude;
    in.ClockTime = engine_.State().ClockTime;
    // No Kp is passed on: its effect is already contained in the oval points, which
    // MakeOvalsByModel computed.
    in.NorthOvalPoints = &ovals_.NorthOvalPoints;
    in.SouthOvalPoints = &ovals_.SouthOvalPoints;
    sky_tab_->skyView()->setOverlay(velmora::MakeOvalSkyImage(in, eph_));
}

void MainWindow::ComboBoxAsterismChange(int index) {
    // Only a choice made on the settings tab counts, and an index of -1 means that the chooser is
    // empty. A name that matches no figure is ignored.
    if (tabs_->currentIndex() != kTabSettings || !catalogue_.StarsReady || index < 0) return;
    const std::string name = settings_->asterismChooser()->itemText(index).toStdString();
    if (ChooseFigure(catalogue_, name) < 0) return;
    if (catalogue_.SelectedStarHD) selection_->SelectStar(catalogue_.SelectedStarHD);
    // The lidar target of the globe view follows the star once the globe
    // has one; its description goes to the globe's status line.
    const StarTargetInfo target = StarTarget(catalogue_, catalogue_.SelectedStarHD, sky_.GST);
    if (target.Found) globe_->statusText()->setText(QString::fromStdString(target.Description));
}

void MainWindow::Image10Click() {
    // Changing the tab comes first, because TabControl1Change loads the star catalogue. Counted
    // before that, figures and stars could both still be 0 and the line would not be shown.
    tabs_->setCurrentIndex(kTabSky);
    const int figures = FigureCount(catalogue_), stars = StarCount(catalogue_);
    if (figures > 0 && stars > 0)
        ShowStatus(QString::number(figures) + " Constellations with " + QString::number(stars) + " Stars");
}

// --- all-sky cameras ----------------------------------------------------------

void MainWindow::Download3CamerasAnonymeous() {
    client_->Fetch("Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt", [this](const FetchResult& r) {
        // Only a complete, valid list replaces the saved file and the list;
        // failures change nothing and show no message.
        if (r.outcome != FetchResult::Outcome::Ok) return;
        ApplyDownloadedCameras((DataFolder() + "/" + kCameraFileName).toStdString(),
                               std::string_view(r.body.constData(), r.body.size()), cameras_);
    });
}

void MainWindow::UpdateCameraButton() {
    const NearbyCameraResult cam =
        NearbyCamera(cameras_, observer_.ObserverLatitude, observer_.ObserverLongitude);
    QToolButton* b = sky_tab_->cameraButton();
    // The comparison with the earlier state limits the relayout to ticks on which the button
    // appears or goes. The address is kept as a property of the button, where Image60Click reads
    // it.
    const bool wasHidden = b->isHidden();
    b->setVisible(cam.ButtonVisible());
    b->setEnabled(cam.ButtonVisible());
    b->setProperty("url", QString::fromStdString(cam.CameraURL));
    if (wasHidden != b->isHidden()) sky_tab_->relayout();
}

void MainWindow::Image60Click() {
    QToolButton* b = sky_tab_->cameraButton();
    const QString url = b->property("url").toString();
    // Disabled first, so a second click cannot start another check while one is running. A
    // successful check enables it again, and so does UpdateCameraButton on a later tick if a
    // camera is still near.
    b->setEnabled(false);
    if (!MayOpenAddress(url.toStdString())) {
        sky_tab_->statusText()->setText("No camera connection");
        return;
    }
    client_->CheckReachable(QUrl(url), [this, url](bool reachable) {
        QToolButton* button = sky_tab_->cameraButton();
        if (!reachable) {
            sky_tab_->statusText()->setText("No camera connection");
            return;
        }
        if (!openedPages_.Contains(url.toStdString())) {
            OpenInBrowser(url);
            openedPages_.Add(url.toStdString());
        }
        button->setEnabled(true);
    });
}

// --- Kp -------------------------------------------------------------------

void MainWindow::KpIndexChange() {
    // Brings the displays in line with kp_.Kp and does no heavy work, so it can run for every
    // movement of a gauge. Callers that need new ovals ask the engine for a refresh themselves.
    globe_->gauge()->setKp(kp_.Kp);
    sky_tab_->gauge()->setKp(kp_.Kp);
    QLabel* storm = globe_->stormText();
    // Storm levels begin at Kp 5, so 4.67 gives no text and 5 gives one. While the alert strip
    // runs, the text is set but stays hidden, and the strip's finished signal shows it.
    storm->setText(kp_.Kp >= 5 ? QString::fromStdString(StormLevelText(kp_.Kp)).trimmed() : QString());
    storm->setVisible(!storm->text().isEmpty() && !globe_->banner()->Running());
    UpdateKpTexts();
}

void MainWindow::ForecastChange() {
    // Ends a Kp set by hand and the chosen date together. The box is cleared with its signal
    // blocked, as DateEdit1CheckChanged would otherwise also change the time mode and the editors.
    engine_.State().ManualOverride = false;
    {
        QSignalBlocker b(settings_->dateCheck());
        settings_->dateCheck()->setChecked(false);
    }
    KpIndexChange();
}

void MainWindow::GaugeKpChosen(double kp, bool released, bool globeGauge) {
    ClockState& s = engine_.State();
    // The override is set before anything is shown, because UpdateKpTexts leaves out the
    // forecast's age for a Kp set by hand and UpdateWarningIcons has its own rule for it. Ovals
    // are recomputed on release only, so dragging stays quick.
    s.ManualOverride = true;
    if (globeGauge) s.TimeMode = 2;
    kp_.Kp = ClampKp(kp, kp_.Kp);
    KpIndexChange();
    UpdateWarningIcons();
    if (released) engine_.RequestHeavyRefresh();
}

void MainWindow::Make3DayKpPlot() {
    // The plot is drawn relative to the present, not to the chosen time. Observed values and the
    // Kp estimate come from the space weather source, and HasKpEstimate tells the plot whether the
    // estimate was filled in.
    const TDateTime now = engine_.Now();
    KpPlotInput in = KpPlotInputFrom(kp_, now);
    in.Observed = spaceWeather_->ObservedFor(kp_.Forecast, now);
    in.HasKpEstimate = spaceWeather_->KpEstimateAt(now, in.KpEstimate);
    forecast_->plot()->setPicture(velmora::Make3DayKpPlot(in));
}

void MainWindow::Image58MouseDown(double x, double y, double w, double h) {
    // The click is first converted from the size of the widget to that of the drawn picture.
    // Outside the bars the slot is negative and nothing is chosen. The plot is redrawn afterwards
    // because the chosen slot may have changed.
    const int slot = KpPlotSlotAt(KpPlotClickToBitmap(x, y, w, h));
    if (slot >= 0) ChooseForecastTime(slot, kp_.Forecast.KpTimes[slot]);
    Make3DayKpPlot();
}

// Like ChooseTime, but the slot is given by the caller instead of being looked up. A negative
// slot, possible for an hour outside the forecast, changes the time and keeps the Kp.
void MainWindow::ChooseForecastTime(int slot, TDateTime t) {
    ClockState& s = engine_.State();
    if (slot >= 0) {
        kp_.CurrentSlot = slot;
        kp_.Kp = kp_.Forecast.KpValues[slot];
    }
    const DateTimeParts p = DecodeDateTime(t);
    {
        QSignalBlocker b1(settings_->dateEdit()), b2(settings_->timeEdit()), b3(settings_->dateCheck());
        settings_->dateEdit()->setDate(QDate(p.year, p.month, p.day));
        settings_->timeEdit()->setTime(QTime(p.hour, p.minute, p.second));
        settings_->dateCheck()->setChecked(true);
    }
    s.ChosenTime = t;
    s.TimeMode = 3;
    KpIndexChange();
    engine_.RequestHeavyRefresh();
    SetTimeSliders(s.ChosenTime);
}

void MainWindow::Image68Click() {
    OpenInBrowser(hosts_.forecastService);
}

// --- alerts ---------------------------------------------------------------

void MainWindow::Image45Click() {
    // While the strip is still sliding in, a further click is ignored, so the alert is not started
    // over.
    if (globe_->banner()->SlidingIn()) return;
    CheckAlert();
}

void MainWindow::CheckAlert() {
    // If a replay of the stored alert is due, no fetch is made. A failed fetch switches alerts off
    // and hides the button; the flag also keeps the banner's finished handler from showing it
    // again. A successful one is shown only if ApplyAlert asks for it.
    if (AlertReplayDue(alerts_, engine_.Now())) {
        ShowAlertBanner();
        return;
    }
    spaceWeather_->FetchAlert([this](const AlertMessage& m) {
        if (m.code != kAlertOk) {
            globe_->statusText()->setText("No Internet");
            alertsDisabled_ = true;
            globe_->alertButton()->hide();
            globe_->warningIcon()->show();
            globe_->relayout();
            return;
        }
        if (ApplyAlert(alerts_, m, engine_.Now())) ShowAlertBanner();
    });
}

void MainWindow::ShowAlertBanner() {
    if (!AlertHasText(alerts_)) return;
    globe_->stormText()->hide();
    globe_->alertButton()->hide();
    globe_->banner()->show();
    globe_->relayout();  // the strip takes its place before its text starts
    globe_->banner()->Show(QString::fromStdString(AlertBannerText(alerts_)));
}

// --- tonight ----------------------------------------------------------------

void MainWindow::SetNotifier(std::unique_ptr<Notifier> notifier) {
    // The window owns the notifier and the two users are only pointed at it. The assignment
    // destroys the old one, so both must be given the new one right here; another user of the
    // notifier would have to be added too.
    notifier_ = std::move(notifier);
    tonight_->SetNotifier(*notifier_);
    satellites_->Passes().SetNotifier(notifier_.get());
}

void MainWindow::ConnectTonight() {
    tonightView_ = new TonightView(*tonight_, *forecast_, *settings_, {globe_, sky_tab_},
                                   [this] { return engine_.State().ClockTime; }, this);
    engine_.Register(tonightView_);
    connect(tonightView_, &TonightView::nowcastToggled, this, [this](bool on) {
        // Switching the nowcast on starts the fade of the map layer, just as the Paxton box does.
        // Switching it off still asks for a refresh, which hides the layer or goes back to the
        // computed map.
        if (on) paxtonFade_.ShowPaxtonChange(true);
        engine_.RequestHeavyRefresh();
    });
    connect(tonightView_, &TonightView::hourChosen, this,
            [this](TDateTime t) { ChooseForecastTime(Find3DKpIndex(kp_.Forecast, t), t); });
    connect(tonight_, &TonightController::nowcastChanged, this, [this] {
        if (settings_->showNowcast()->isChecked()) ShootPaxtonIfEnabled();
    });
    connect(tonight_, &TonightController::message, this, &MainWindow::ShowStatus);
    connect(tonight_, &TonightController::showForecastRequested, this, [this] {
        // The request can come while the window is minimized or behind others, so it is restored
        // and brought to the front first. The forecast tab is opened only if it is enabled.
        showNormal();
        raise();
        activateWindow();
        if (tabs_->isTabEnabled(kTabForecast)) tabs_->setCurrentIndex(kTabForecast);
    });
}

// Tonight's outlook is for the station, so moving the observer on the globe does not alter it. The
// Kp override is filled in only for a Kp set by hand; otherwise the forecast is what counts.
// HeavyRefresh calls this after the current Kp is settled.
void MainWindow::FeedTonight() {
    TonightInputs in;
    in.Station = station_.StationName;
    in.Latitude = static_cast<double>(station_.StationLatitude);
    in.Longitude = static_cast<double>(station_.StationLongitude);
    in.Altitude = static_cast<double>(station_.StationAltitude);
    in.Forecast = kp_.Forecast;
    if (engine_.State().ManualOverride) in.KpOverride = static_cast<double>(kp_.Kp);
    in.Model = settings_->ovalModel()->currentIndex() == 1 ? OvalModel::Soraas : OvalModel::Starkov;
    in.Frame = frame_;
    tonight_->SetInputs(in);
}

}  // namespace velmora
