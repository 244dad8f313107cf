#include "app/locationfeature.h"

#include <QDial>
#include <QVBoxLayout>

#include "app/appcore.h"
#include "app/datafolder.h"
#include "app/locationcontroller.h"
#include "app/locationsensor.h"
#include "app/stationeditor.h"
#include "app/stationfeature.h"
#include "app/tabs.h"
#include "common/keyvaluefile.h"
#include "sky/courseneedle.h"
#include "sky/skyview.h"

namespace velmora {

LocationFeature::LocationFeature(AppCore& core, const TabHost& tabs, const AppServices& services,
                                 StationFeature& stations)
    : Feature(core, tabs, services), stations_(stations) {
    // Opt-in: the sensor stays inactive until the user (or --location)
    // chooses a source; fixes move "My Location" and the needle.
    sensor_ = new LocationSensor(this);
    controller_ = new LocationController(*sensor_, stations_.Stations(), DataFolder() + "/" + kWindowStateFileName,
                                         [this] { return core_.Clock().StartupState == 1; }, this);
}

void LocationFeature::Attach() {
    SkyView* skyView = tabs_.sky->skyView();
    needle_ = new CourseNeedle(skyView->dial(), [skyView] { return skyView->compassRotation(); });
    connect(controller_, &LocationController::needleChanged, this, [this](bool visible, double course) {
        if (visible) needle_->setCourse(course);
        else needle_->hide();
    });
    connect(controller_, &LocationController::fixApplied, this, [this](const QString& text) {
        // The views follow while "My Location" is the current station.
        if (stations_.Editor().CurrentIndex() == 0) {
            stations_.ReapplyCurrent();
            core_.RequestHeavyRefresh();
        }
        tabs_.ShowStatus(text);
    });
    connect(controller_, &LocationController::status, this, [this](const QString& t) { tabs_.ShowStatus(t); });
    connect(skyView, &SkyView::compassCalibrated, this, [this] {
        controller_->ResetCourse();
        needle_->setCourse(0, false);
    });
    QVBoxLayout* adv = tabs_.settings->advancedGroups();
    adv->insertWidget(adv->count() - 1, new LocationSettings(*controller_));  // above the stretch
    // The station chooser's "Use my location": the desktop service.
    stations_.SetLocationAvailable(LocationController::DesktopPluginInstalled());
    connect(&stations_, &StationFeature::myLocationRequested, this, [this] {
        LocationChoice desktop;
        desktop.Kind = LocationKind::Desktop;
        controller_->Choose(desktop);
    });
}

void LocationFeature::OnFirstTick() {
    sensor_->SetActive(false);
    controller_->Start();  // off unless chosen
}

}  // namespace velmora
