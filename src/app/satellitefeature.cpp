/*
 * Joins the satellite panel and the rocket layer to the rest of the window: the globe, the sky
 * view, the settings tab and the shared selection, clock and station of the core. Attach makes the
 * connections; after that the tick calls move the satellites, and signals carry picks, flights and
 * pass lists between the parts. A pick from a view ends in the core's selection, whose change
 * signal comes back to ApplySelection. Drawing data is pushed to the globe as line sets and icons,
 * while the sky view collects its data through AddSkyLayer. The chosen pass's track is kept here,
 * with the NORAD number of its satellite, and is dropped when either no longer fits.
 */
#include "app/satellitefeature.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>

#include "app/appcore.h"
#include "app/datafolder.h"
#include "app/linksfeature.h"
#include "app/passcontroller.h"
#include "app/rocketlayer.h"
#include "app/satellitecontroller.h"
#include "app/selection.h"
#include "app/skyfeature.h"
#include "app/tabs.h"
#include "globe/globeview.h"
#include "net/hostconfig.h"
#include "satellites/passes.h"
#include "sites/settingsfiles.h"
#include "sites/utmlalo.h"
#include "sky/skyview.h"

namespace velmora {

SatelliteFeature::SatelliteFeature(AppCore& core, const TabHost& tabs, const AppServices& services, SkyFeature& sky,
                                   LinksFeature& links)
    : Feature(core, tabs, services), sky_(sky), links_(links) {
    rockets_ = new RocketLayer(tabs_.settings->rocketChooser(), tabs_.settings->checkRockets(),
                               [this] { return core_.Clock().StartupState; }, this);
    // The panel starts without a parent; Attach hands it over to the settings page's layout. The
    // clock is passed as a function, so the panel reads the core's time at the moment it needs it.
    panel_ = new SatellitePanel(*services_.client, DataFolder(), [this] { return core_.Now(); });
}

void SatelliteFeature::Attach() {
    const HostConfig& hosts = *services_.hosts;
    SettingsTab* st = tabs_.settings;
    Selection* selection = &core_.Picked();
    connect(panel_, &SatellitePanel::satelliteChosen, selection, &Selection::SelectSatellite);
    panel_->InfoHost = hosts.satelliteInfo;
    // The pass warning goes out through the window's notifier.
    SetNotifier(&services_.notifier());
    // The source must be set before the first load, because the controller's cache file depends on
    // it: with the public service it is the group's CSV table once one was downloaded, otherwise
    // the three-line file.
    if (hosts.UsesPublicSources()) panel_->Controller().UsePublicSource(hosts.celestrak);
    st->advancedGroups()->insertWidget(0, panel_);
    connect(panel_, &SatellitePanel::message, st, &SettingsTab::ShowAdvancedMessage);
    connect(panel_, &SatellitePanel::settingsMessage, st, &SettingsTab::ShowMessage);
    connect(panel_, &SatellitePanel::status, this, [this](const QString& t) { tabs_.ShowStatus(t); });
    // Following a satellite: the view location moves with it and the globe
    // camera keeps it in the centre; a flight starts the same from afar.
    connect(panel_, &SatellitePanel::follow, this, [this](double lat, double lon, double pitch, double yaw) {
        ShowViewLocation(lat, lon);
        tabs_.globe->globeView()->AimCamera(pitch, yaw);
    });
    connect(panel_, &SatellitePanel::flyTo, this, [this](double lat, double lon, double pitch, double yaw, double cameraZ) {
        // The globe comes to the front first, so that the flight is seen from its start.
        if (!tabs_.Showing(kTabGlobe)) tabs_.tabs->setCurrentIndex(kTabGlobe);
        ShowViewLocation(lat, lon);
        // The panel counts one zoom step; the globe knows its own.
        GlobeView* gv = tabs_.globe->globeView();
        // The incoming cameraZ is -(2 * 1 + distance), with a zoom step of one. The distance is
        // taken out and put together again with the globe's real step. For example, cameraZ -5
        // gives distance 3; with a zoom step of 1.5 the camera flies to -(3 + 3) = -6.
        const double distance = -cameraZ - 2.0;
        gv->FlyCamera(pitch, yaw, -(2.0 * gv->ZoomStep() + distance));
    });
    connect(panel_, &SatellitePanel::infoLink, &links_, &LinksFeature::SetInfoLink);
    connect(panel_, &SatellitePanel::satellitesMoved, this, &SatelliteFeature::PushSatelliteIcons);
    // The refresh button fetches the camera list too, after the element sets.
    connect(panel_->TLEButton(), &QToolButton::clicked, &links_, &LinksFeature::Download3CamerasAnonymeous);
    connect(&panel_->Passes(), &PassController::passChosen, this, &SatelliteFeature::ChoosePass);
    // The rows in the application's clock.
    panel_->Passes().SetClock({[this](TDateTime t) { return core_.DayClockText(t); },
                               [this](TDateTime t) { return core_.ClockText(t); },
                               [this](TDateTime t) { return core_.ZoneText(t); }});
    connect(&core_, &AppCore::localTimeChanged, &panel_->Passes(), &PassController::Refill);
    // The list where a watcher looks: a button on the sky tab.
    auto* passes = new QToolButton(tabs_.sky);
    passes->setObjectName("PassesButton");
    passes->setText("Passes");
    passes->setToolTip("The next passes of the selected satellite over the station, visible ones first");
    tabs_.sky->addOverlay(passes, {{Anchor::BottomRight, false, FixedOverlaySize(passes->sizeHint())}});
    connect(passes, &QToolButton::clicked, this, &SatelliteFeature::ShowPassWindow);
    // Another satellite's list: the chosen pass's track goes.
    connect(&panel_->Passes(), &PassController::listChanged, this, [this] {
        // The numbers are compared because a list can change and still belong to the same
        // satellite, for instance after a refill for a new clock setting. The track then stays.
        // passTrackNorad_ is set in ChoosePass.
        if (panel_->Passes().NoradOfList() != passTrackNorad_) passTrack_.clear();
    });
    connect(&core_, &AppCore::stationChanged, this, [this] {
        const CurrentStation& s = core_.Station();
        panel_->Passes().SetStation(s.StationLatitude, s.StationLongitude, s.StationAltitude);
    });
    // Back to the real time: a chosen pass's track goes.
    connect(&core_, &AppCore::timeChanged, this, [this] {
        // Both conditions are needed: while a chosen time is in force the track of the pass
        // belongs on the sky, whatever the mode says.
        if (core_.Mode() == TimeMode::RealTime && !core_.TimeChosen()) passTrack_.clear();
    });

    GlobeView* gv = tabs_.globe->globeView();
    connect(gv, &GlobeView::shootWithLaser, this, &SatelliteFeature::ShootWithLaser);
    // A click on a satellite icon selects it, shows its hint and its track.
    gv->SetSatelliteMesh([] {
        const sat::SatelliteMesh& m = sat::SatelliteBodyMesh();
        return GlobeIconMesh{{m.vertices.begin(), m.vertices.end()}, {m.indices.begin(), m.indices.end()}};
    }());
    connect(gv, &GlobeView::satelliteClicked, this, [this, gv](int index, QPointF pos) {
        // The call both selects the satellite and returns the text. An empty text leaves the
        // previous hint_ untouched, so a failed pick changes nothing on show. Otherwise hint_
        // keeps the bare text, the position and the index, and ShowSatelliteHint fills in the text
        // really shown.
        const QString hint = panel_->SatelliteMouseDown(index, core_.ClockTime());
        if (hint.isEmpty()) return;
        hint_ = Hint{hint, QString(), pos, index};
        ShowSatelliteHint(false);
        UpdateTrackLines();
    });
    // The hint says when the satellite next passes visibly; the list for a
    // newly picked one comes a moment later and fills it in.
    connect(&panel_->Passes(), &PassController::listChanged, this, [this, gv] {
        // Only while the hint on show is still this satellite's.
        if (gv->HintVisible() && gv->HintText() == hint_.shown && hint_.index == panel_->Catalogue().SelectedSatellite)
            ShowSatelliteHint(true);
    });
    gv->SetSatelliteNames([this](int index) {
        const sat::Satellites_rec* s = sat::FindSatellite(panel_->Catalogue().SatelliteList, index);
        return s ? QString::fromStdString(s->Name) : QString();
    });
    connect(gv, &GlobeView::bodyClicked, selection, &Selection::SelectBody);
    // Home leaves the satellite's orbit track behind.
    connect(gv, &GlobeView::homeClicked, this, [this] {
        // Clearing the controller's track does not touch the globe. The lines drawn there go when
        // UpdateTrackLines pushes the now empty set, otherwise they would stay until the next
        // tick.
        panel_->Controller().ClearOrbitTrack();
        UpdateTrackLines();
    });
    connect(gv, &GlobeView::userNavigated, this, [this] { panel_->FollowSatellite = false; });
    // A satellite picked in the sky becomes the selected satellite everywhere.
    connect(tabs_.sky->skyView(), &SkyView::satelliteSelected, this, [this](int index) {
        // The returned hint text is dropped here, since it is meant for a click on the globe. The
        // call is made for its selecting.
        panel_->SatelliteMouseDown(index, core_.ClockTime());
        UpdateTrackLines();
    });
    sky_.AddLayer([this](SkyViewInput& in) { AddSkyLayer(in); });
    connect(selection, &Selection::changed, this, &SatelliteFeature::ApplySelection);
}

void SatelliteFeature::SetNotifier(Notifier* n) { panel_->Passes().SetNotifier(n); }

void SatelliteFeature::LoadSettings(const Settings& s) {
    SettingsTab* st = tabs_.settings;
    // A settings file can hold an index outside the chooser's list, so it is brought into 0 to
    // kRocketCount - 1: a stored -1 becomes 0, and a number too large becomes the last rocket.
    st->rocketChooser()->setCurrentIndex(std::clamp(s.RocketIndex, 0, sat::kRocketCount - 1));
    st->checkRockets()->setChecked(s.Rocket);
    panel_->RestoreSettings(s.TLEGroupIndex, s.SelectedSatellite, s.ElementSetTime, s.Track, s.ShowAll);
}

void SatelliteFeature::StoreSettings(Settings& s) const {
    s.Rocket = tabs_.settings->checkRockets()->isChecked();
    s.RocketIndex = tabs_.settings->rocketChooser()->currentIndex();
    s.TLEGroupIndex = panel_->GroupIndex();
    s.SelectedSatellite = panel_->Catalogue().SelectedSatellite;
    s.ElementSetTime = panel_->Catalogue().LastTleDownloadUtc;
    s.Track = panel_->TrackOn();
    s.ShowAll = panel_->ShowAllOn();
}

void SatelliteFeature::OnClose() { rockets_->KillRockets(); }

void SatelliteFeature::OnFirstTick() {
    panel_->InitializeSatellites();
    rockets_->ComboBoxRocketsChange();
}

void SatelliteFeature::OnTick(TDateTime) {
    const ObserverState& o = core_.Observer();
    // The panel moves the satellites and may renew or drop the orbit track in this call, so the
    // lines are pushed to the globe after it, not before.
    panel_->EveryTick(core_.ClockTime(), double(o.ObserverLatitude), double(o.ObserverLongitude), core_.Picked().Kind(),
                      false);
    UpdateTrackLines();
}

void SatelliteFeature::OnHeavyRefresh(TDateTime) {
    if (tabs_.Showing(kTabGlobe)) {
        const SelectionState& sel = core_.Picked().State();
        // The beams are refreshed while the globe tab is showing. An empty answer means there is
        // nothing to report, and the status line keeps its text. PushStarSelection must follow
        // this call, because it reads the beam's end from the rocket layer.
        const QString text = rockets_->RefreshBeams(sel.Kind, sky_.Catalogue(), sel.StarHD,
                                                    sky_.GlobeBackgroundTag() == 0, core_.Bodies(), sel.Body,
                                                    core_.Sky().GST);
        if (!text.isEmpty()) {
            tabs_.globe->statusText()->setText(text);
            if (sel.Kind == kSelectStar) PushStarSelection();
        }
    }
    // This runs whichever tab is showing. A recomputed track reaches the globe with the
    // UpdateTrackLines of the next tick.
    panel_->HeavyRefresh(core_.ClockTime());
}

void SatelliteFeature::DownloadElementSets() { panel_->GetSatelliteData(); }

void SatelliteFeature::StopFollowing() { panel_->FollowSatellite = false; }

// Shows a pass picked from the list: the satellite becomes the selection, the application's time
// jumps to tca, and the path across the sky and the orbit track are computed for it.
void SatelliteFeature::ChoosePass(TDateTime tca, const sat::SatellitePass& pass) {
    const sat::SatelliteCatalogue& cat = panel_->Catalogue();
    core_.Picked().SelectSatellite(cat.SelectedSatellite);
    core_.ChooseTime(tca);
    // Cleared after the time is chosen and filled below, so that a timeChanged handler run by
    // ChooseTime cannot wipe the new track. If the satellite is no longer in the catalogue the
    // track stays empty, and AddSkyLayer then passes a null pointer.
    passTrack_.clear();
    if (const sat::Satellites_rec* s = sat::FindSatellite(cat.SatelliteList, cat.SelectedSatellite)) {
        passTrackNorad_ = s->NORADID;
        const CurrentStation& st = core_.Station();
        const sat::PassObserver station{st.StationLatitude, st.StationLongitude, st.StationAltitude};
        for (const sat::PassPoint& q : sat::PassTrack(s->SatRec, station, pass, 10))
            passTrack_.push_back({q.Azimuth, q.Elevation});
    }
    // The orbit track is computed for the chosen moment at once, without waiting for the refresh
    // that comes every fifteenth tick. It has to come after SelectSatellite, since a selection of
    // another kind clears it.
    panel_->Controller().ComputeOrbitTrack(tca);
    if (tabs_.Showing(kTabSky)) sky_.MakeSkyView();
}

void SatelliteFeature::ApplySelection(const SelectionState& s) {
    // The satellite panel: its highlight and its following belong to a
    // picked satellite only; so does the orbit track.
    if (s.Kind != kSelectSatellite) {
        // Following has to stop here, otherwise the panel would go on moving the view location and
        // the camera away from the newly picked star or body.
        panel_->FollowSatellite = false;
        panel_->Controller().ClearOrbitTrack();
        UpdateTrackLines();
    }
    // The globe's beams: the star beam is aimed here, the body beam follows
    // the body by itself.
    tabs_.globe->globeView()->SetSelection(s.Kind, s.Body);
    // The order of the conditions matters: without a ready star catalogue RefreshBeams is not
    // called, and without a text from it there is no aimed beam to push. Doing this on the change
    // of selection spares the user the wait for the next heavy refresh.
    if (s.Kind == kSelectStar && sky_.Catalogue().StarsReady &&
        rockets_->RefreshBeams(s.Kind, sky_.Catalogue(), s.StarHD, true, core_.Bodies(), s.Body, core_.Sky().GST)
                .size() > 0)
        PushStarSelection();
}

void SatelliteFeature::UpdateTrackLines() {
    // The selected satellite's orbit track and the rocket track on the globe.
    GlobeView* gv = tabs_.globe->globeView();
    if (!gv) return;
    // The sets are replaced by name, so an empty list takes the old lines off the globe. This is
    // how a cleared track or switched-off tracking becomes visible.
    gv->SetLineSet("orbit", panel_->OrbitTrackLines());
    gv->SetLineSet("rocket", rockets_->GlobeLines());
}

void SatelliteFeature::PushStarSelection() {
    GlobeView* gv = tabs_.globe->globeView();
    // The star is placed with radius r, the same that ShootWithLaser uses for projecting stars, so
    // the beam ends where the star can be clicked. The figure's lines are placed with r - 1.
    const float r = float(RocketLayer::kAsterRadius);
    std::vector<std::vector<QVector3D>> figure;
    for (const auto& line : RocketLayer::SelectedFigureLines(sky_.Catalogue(), core_.Sky().GST)) {
        std::vector<QVector3D>& out = figure.emplace_back();
        for (const sat::ScenePoint& p : line)
            out.push_back(gv->EarthFrameToSky(QVector3D(float(p.X), float(p.Y), float(p.Z)), r - 1));
    }
    // LIDAR must be up to date here: both callers first run RefreshBeams and come here when it
    // returned a text.
    const sat::TLidar& lidar = rockets_->LIDAR;
    gv->SetStarSelection(gv->EarthFrameToSky(QVector3D(float(lidar.X), float(lidar.Y), float(lidar.Z)), r),
                         std::move(figure));
}

void SatelliteFeature::PushSatelliteIcons() {
    if (GlobeView* gv = tabs_.globe->globeView()) gv->SetSatelliteIcons(panel_->GlobeIcons());
}

void SatelliteFeature::ShowViewLocation(double lat, double lon) {
    // The observer set here is what OnTick hands to the panel at the next tick, so a followed
    // satellite's new place feeds the next update.
    core_.SetObserver(lat, lon);
    const QString text = QString::fromStdString(ViewLocationText(lat, lon));
    for (ViewTab* v : tabs_.Views()) {
        v->stationText()->setText(text);
        // The new text can have another width, so the overlays are laid out again.
        v->relayout();
    }
    sky_.MakeOvalIcon();
}

void SatelliteFeature::ShootWithLaser(QPointF pos) {
    // A click on the sky around the globe aims the beam at the nearest star
    // of the figure sphere (within 24 px).
    GlobeView* gv = tabs_.globe->globeView();
    scene::SceneNode* aster = gv->Scene().find("Aster");
    if (!aster) return;
    sky_.EnsureStarCatalogue();
    // Stars behind the camera or hidden by the Earth cannot be picked.
    scene::SceneNode* earth = gv->Scene().find("SphereEarth");
    const QMatrix4x4 m = earth->worldMatrix();
    const QVector3D centre = m.map(QVector3D());
    // The globe's surface is at radius 0.5 in its own frame. Mapping a surface point and taking
    // away the mapped centre leaves the radius in the scene: with a scale of 2 it is 1, wherever
    // the globe stands.
    const float earthRadius = (m.map(QVector3D(0.5f, 0, 0)) - centre).length();
    const QVector3D eye = gv->CurrentCamera().eye;
    // Gives the pixel position of a star for the search. Depth serves as a sign, not as a
    // distance: -1 for a star that can be picked, 1 for one without a pixel position or behind the
    // Earth, whose X and Y are not set.
    auto project = [gv, centre, earthRadius, eye](const sat::ScenePosition& p) {
        sat::ProjectedStar s;
        const QVector3D world =
            gv->EarthFrameToSky(QVector3D(float(p.X), float(p.Y), float(p.Z)), float(RocketLayer::kAsterRadius));
        const auto px = gv->ProjectToPixels(world);
        if (!px || HiddenBehindSphere(eye, world, centre, earthRadius)) {
            s.Depth = 1;
            return s;
        }
        s.X = px->x();
        s.Y = px->y();
        s.Depth = -1;
        return s;
    };
    const sat::LaserShot shot = rockets_->ShootWithLaser(sky_.Catalogue(), aster->visible, core_.Sky().GST, project,
                                                         pos.x(), pos.y(), gv->width(), gv->height());
    // A miss leaves the selection, the status line and the hint as they were.
    if (!shot.Hit) return;
    // The change of selection runs ApplySelection, which aims the beam and draws the star's
    // figure.
    core_.Picked().SelectStar(shot.HD);
    tabs_.globe->statusText()->setText(QString::fromStdString(shot.Lidar.target));
    if (!shot.HintText.empty())
        gv->ShowHint(QString::fromStdString(shot.HintText).replace('\r', '\n'), QPointF(shot.HintX, shot.HintY));
    if (!shot.InfoLink.empty())
        links_.SetInfoLink(services_.hosts->encyclopedia + QString::fromStdString(shot.InfoLink));
}

void SatelliteFeature::AddSkyLayer(SkyViewInput& in) {
    // The loaded group, the rocket track and a chosen pass's track.
    skySatellites_.clear();
    const sat::SatelliteCatalogue& cat = panel_->Catalogue();
    in.SatellitesOn = panel_->TrackOn() && cat.SatellitesLoaded;
    in.ShowAllSatellites = panel_->ShowAllOn();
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
    // The view input gets pointers, not copies, so these member lists must live on after this
    // call. They are refilled at the next one, and the input should not be used beyond that.
    in.Satellites = &skySatellites_;
    skyRockets_.clear();
    in.RocketsOn = rockets_->RocketsShown();
    if (in.RocketsOn) {
        std::vector<SkyRocketSample> track;
        for (const sat::Rocket_rec& r : rockets_->Rockets().RocketTrack) track.push_back({r.Latitude, r.Longitude, r.Altitude});
        skyRockets_.push_back(std::move(track));
    }
    in.Rockets = &skyRockets_;
    in.PassTrack = passTrack_.empty() ? nullptr : &passTrack_;
}

void SatelliteFeature::ShowSatelliteHint(bool update) {
    // Starts from the bare text, not from the one on show, so repeated updates do not pile up pass
    // lines.
    QString text = hint_.text;
    const PassController& pc = panel_->Passes();
    const sat::Satellites_rec* s = sat::FindSatellite(panel_->Catalogue().SatelliteList, hint_.index);
    // The pass list may still belong to the satellite picked before, or be in the making. The line
    // is added when the numbers agree and the search is done; until then the hint appears without
    // it, and listChanged brings the update.
    if (s && pc.NoradOfList() == s->NORADID && !pc.Busy()) {
        const QString next = pc.NextPassText();
        if (!next.isEmpty()) text += "\n" + next + "\n(all passes: Passes on the sky tab)";
    }
    // Kept so that the listChanged handler can tell whether the globe still shows this hint or
    // another one has taken its place.
    hint_.shown = text;
    if (update) tabs_.globe->globeView()->UpdateHint(text, hint_.pos);
    else tabs_.globe->globeView()->ShowHint(text, hint_.pos);
}

// Shows the pass list in a window of its own. There is one list widget, which moves from the
// settings page into the window and back when the window closes, so its contents and connections
// stay the same in both places.
void SatelliteFeature::ShowPassWindow() {
    PassController& pc = panel_->Passes();
    if (!passWindow_) {
        passWindow_ = new QDialog(tabs_.tabs->window());
        passWindow_->setObjectName("PassWindow");
        passWindow_->setWindowTitle("Satellite passes");
        auto* l = new QVBoxLayout(passWindow_);
        passWindowTitle_ = new QLabel;
        passWindowTitle_->setObjectName("PassWindowTitle");
        passWindowTitle_->setWordWrap(true);
        l->addWidget(passWindowTitle_);
        connect(passWindow_, &QDialog::finished, this, [this] {
            // The list goes back to its place on the settings page.
            QWidget* view = panel_->Passes().View();
            // A form layout takes the list back by row and role, a box layout by index, any other
            // layout at its end. If the old layout is gone, the guarded pointer is null, no branch
            // applies and the list stays in the window.
            if (auto* form = qobject_cast<QFormLayout*>(passListHome_.data()); form && passListRow_ >= 0)
                form->setWidget(passListRow_, static_cast<QFormLayout::ItemRole>(passListRole_), view);
            else if (auto* box = qobject_cast<QBoxLayout*>(passListHome_.data()))
                box->insertWidget(std::max(0, passListRow_), view);
            else if (passListHome_)
                passListHome_->addWidget(view);
        });
        passWindow_->resize(640, 360);
    }
    QWidget* view = pc.View();
    // The place is recorded when the list comes from elsewhere. Without this test a second press
    // of the button would record the window itself as the home, and closing would no longer bring
    // the list back.
    if (view->parentWidget() != passWindow_) {
        // Find the layout that holds the list now, and its place there.
        passListHome_ = nullptr;
        passListRow_ = passListRole_ = -1;
        if (QWidget* home = view->parentWidget()) {
            // A widget knows its parent but not the layout that holds it, so the parent's own
            // layout and the nested ones are searched. The parent may have no layout, hence the
            // null test in the loop.
            std::vector<QLayout*> layouts{home->layout()};
            for (QLayout* l : home->findChildren<QLayout*>()) layouts.push_back(l);
            for (QLayout* l : layouts) {
                if (!l || l->indexOf(view) < 0) continue;
                passListHome_ = l;
                if (auto* form = qobject_cast<QFormLayout*>(l)) {
                    QFormLayout::ItemRole role;
                    form->getWidgetPosition(view, &passListRow_, &role);
                    passListRole_ = role;
                } else {
                    passListRow_ = l->indexOf(view);
                }
                break;
            }
        }
        // Adding the list to the window's layout changes its parent, and Qt hides a widget when
        // its parent changes, so it must be shown again.
        passWindow_->layout()->addWidget(view);
        view->show();
    }
    const QString station = QString::fromStdString(core_.Station().StationName);
    // A NORAD number of 0 means that no satellite's list is there, so the title tells how to pick
    // one.
    passWindowTitle_->setText(pc.NoradOfList() == 0
                                  ? "Pick a satellite first: tick \"Satellites\" under Settings \u2192 Advanced and "
                                    "choose one, or click one on the sky."
                                  : "Passes over " + station + " in the next ten days, visible ones first; click "
                                    "one to show the satellite at its highest point.");
    passWindow_->show();
    // The window may already be open behind the main one; show alone would not bring it forward.
    passWindow_->raise();
}

}  // namespace velmora
