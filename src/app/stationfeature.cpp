#include "app/stationfeature.h"

#include <QEvent>
#include <QLabel>
#include <QTabWidget>

#include "app/appcore.h"
#include "app/stationeditor.h"
#include "app/tabs.h"
#include "globe/globeview.h"
#include "net/hostconfig.h"
#include "ovals/geomagnetic.h"
#include "sites/settingsfiles.h"

namespace velmora {

void StationFeature::Attach() {
    editor_ = new StationEditor(stations_);
    tabs_.settings->setStationEditor(editor_);
    connect(editor_, &StationEditor::stationApplied, this, &StationFeature::ApplyStation);
    connect(editor_, &StationEditor::messageChanged, tabs_.settings, &SettingsTab::ShowMessage);
    connect(editor_, &StationEditor::saveRequested, this, &StationFeature::saveRequested);
    GlobeView* gv = tabs_.globe->globeView();
    gv->SetHosts(services_.hosts->encyclopedia, services_.hosts->reverseGeocoding);
    // The globe's station marker and its view marker follow the core's
    // station and observer, whoever moved them (a station applied, a
    // followed satellite, the sky's way back to the station).
    connect(&core_, &AppCore::stationChanged, this, [this, gv] {
        const CurrentStation& s = core_.Station();
        gv->SetStation(QString::fromStdString(s.StationName), s.StationLatitude, s.StationLongitude,
                       static_cast<double>(s.ViewAltitude));
    });
    connect(&core_, &AppCore::observerChanged, this, [this, gv] {
        gv->SetObserver(core_.Observer().ObserverLatitude, core_.Observer().ObserverLongitude);
    });
    // The globe reports the view location.
    connect(gv, &GlobeView::viewLocationChanged, this, [this, gv](const QString& text) {
        core_.SetObserver(gv->ObserverLatitude(), gv->ObserverLongitude());
        for (ViewTab* v : tabs_.Views()) {
            v->stationText()->setText(text);
            v->relayout();
        }
    });
    // The station name opens the chooser.
    for (ViewTab* v : tabs_.Views()) {
        QLabel* name = v->stationText();
        name->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        name->setCursor(Qt::PointingHandCursor);
        name->setToolTip("Click to choose another station");
        name->installEventFilter(this);
    }
    connect(gv, &GlobeView::statusTextChanged, this, [this](const QString& text) {
        tabs_.globe->statusText()->setText(text);
        tabs_.globe->relayout();
    });
    // Double click on the view marker: the first station ("My Location")
    // takes the view location and becomes the current station.
    connect(gv, &GlobeView::firstStationRequested, this, [this, gv] {
        if (stations_.empty()) return;
        stations_.front().latitude = gv->ObserverLatitude();
        stations_.front().Longitude = gv->ObserverLongitude();
        editor_->SelectItem(0);
    });
}

void StationFeature::LoadSettings(const Settings&) {}

void StationFeature::OnFirstTick() {
    if (firstStart_) OpenChooser();
}

bool StationFeature::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease)
        for (ViewTab* v : tabs_.Views())
            if (watched == v->stationText()) {
                OpenChooser();
                return true;
            }
    return Feature::eventFilter(watched, event);
}

void StationFeature::OpenChooser() {
    if (chooser_) {
        chooser_->raise();
        chooser_->activateWindow();
        return;
    }
    // At the first start the station nearest the computer's time zone is
    // offered; later the current one.
    int preselect = firstStart_ ? StationForSystemZone(stations_) : -1;
    if (preselect < 0) preselect = editor_->CurrentIndex();
    firstStart_ = false;
    chooser_ = new StationChooser(stations_, preselect, locationAvailable_, tabs_.tabs->window());
    chooser_->setAttribute(Qt::WA_DeleteOnClose);
    // Over the window, not in its way: the window keeps working.
    chooser_->setModal(false);
    connect(chooser_, &StationChooser::stationChosen, this, [this](int index) {
        SelectStation(index);
        emit saveRequested();
    });
    connect(chooser_, &StationChooser::coordinatesChosen, this, [this](double lat, double lon) {
        SetMyLocation(stations_, lat, lon);
        SelectStation(0);
        emit saveRequested();
    });
    connect(chooser_, &StationChooser::myLocationChosen, this, [this] {
        SelectStation(0);
        emit myLocationRequested();
    });
    chooser_->show();
    chooser_->raise();
}

void StationFeature::StoreSettings(Settings& s) const { s.StationIndex = editor_->CurrentIndex(); }

void StationFeature::SelectStation(int index) {
    editor_->SelectItem(index);
    editor_->ComboSiteBoxChange(nullptr);
}

void StationFeature::ReapplyCurrent() { editor_->ComboSiteBoxChange(nullptr); }

void StationFeature::MovePoles(const MagneticPoles& poles, bool reapply) {
    RewritePoleStations(stations_, poles);
    if (reapply && editor_) ReapplyCurrent();
}

void StationFeature::ApplyStation(const Station_rec& st, bool flyHome) {
    // The station becomes the observer of every sky and time computation;
    // the globe animates the flight home once it exists.
    core_.SetStation(st);
    GlobeView* gv = tabs_.globe->globeView();
    const QString name = QString::fromStdString(st.Name);
    for (ViewTab* v : tabs_.Views()) {
        v->stationText()->setText(name);
        v->stationText()->show();
        v->relayout();
    }
    if (flyHome) core_.RequestHeavyRefresh();
    if (flyHome && core_.Clock().StartupState >= 1) gv->GotoButtonClick();
}

}  // namespace velmora
