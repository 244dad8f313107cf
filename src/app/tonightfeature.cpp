/*
 * Creates the night timeline's controller and view and carries signals between them, the core and
 * the tabs. Each heavy refresh copies the core's station, forecast and model into the controller,
 * lets it fetch what is due and then updates the view. The view does not exist until Attach, which
 * must therefore run before the first tick or heavy refresh. Both objects are children of the
 * feature.
 */
#include "app/tonightfeature.h"

#include "app/appcore.h"
#include "app/datafolder.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "app/tonightview.h"
#include "common/keyvaluefile.h"

namespace velmora {

TonightFeature::TonightFeature(AppCore& core, const TabHost& tabs, const AppServices& services)
    : Feature(core, tabs, services) {
    controller_ = new TonightController(*services_.client, *services_.hosts, services_.notifier(),
                                        DataFolder() + "/" + kWindowStateFileName, [this] { return core_.Now(); },
                                        this);
    controller_->SetReadingClock([this] { return core_.ReaderClock(); });
}

void TonightFeature::Attach() {
    view_ = new TonightView(*controller_, *tabs_.forecast, *tabs_.settings, tabs_.Views(),
                            [this] { return core_.ClockTime(); }, [this] { return core_.ReaderClock(); }, this);
    // The strip's hour line and tooltips follow the clock the user reads.
    connect(&core_, &AppCore::localTimeChanged, view_, &TonightView::Show);
    connect(view_, &TonightView::nowcastToggled, this, [this] { core_.RequestHeavyRefresh(); });
    // The hour and its Kp move together: the Kp is looked up in the forecast for the same t, so
    // the shared state never mixes the new hour with the previous hour's value.
    connect(view_, &TonightView::hourChosen, this,
            [this](TDateTime t) { core_.ChooseTime(t, Find3DKpIndex(core_.Kp().Forecast, t)); });
    connect(controller_, &TonightController::message, this, [this](const QString& t) { tabs_.ShowStatus(t); });
    connect(controller_, &TonightController::showForecastRequested, this, &TonightFeature::showForecastRequested);
    // A new one-minute Kp estimate reaches the timeline at once, once the
    // first refresh has given it a station.
    connect(&core_, &AppCore::kpEstimateChanged, this, [this] {
        // An estimate that arrives before the first refresh is not lost, since FeedTonight reads
        // the current one itself.
        if (fed_) FeedTonight();
    });
}

void TonightFeature::OnTick(TDateTime t) {
    controller_->OnTick(t);
    view_->OnTick(t);
}

// The inputs go in first, so that the controller fetches for the station now selected.
void TonightFeature::OnHeavyRefresh(TDateTime t) {
    FeedTonight();
    controller_->OnHeavyRefresh(t);
    view_->OnHeavyRefresh(t);
}

void TonightFeature::FeedTonight() {
    const CurrentStation& st = core_.Station();
    TonightInputs in;
    in.Station = st.StationName;
    in.Latitude = static_cast<double>(st.StationLatitude);
    in.Longitude = static_cast<double>(st.StationLongitude);
    in.Altitude = static_cast<double>(st.StationAltitude);
    in.Forecast = core_.Kp().Forecast;
    if (core_.Clock().ManualOverride) in.KpOverride = static_cast<double>(core_.Kp().Kp);
    in.Model = core_.Model();
    in.Frame = core_.Frame();
    in.Estimate = core_.KpEstimateNow();
    controller_->SetInputs(in);
    fed_ = true;
}

}  // namespace velmora
