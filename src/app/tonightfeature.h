#pragma once
// The night timeline at the station: the controller that computes it and
// fetches the nowcast and the clouds, the strip on the forecast tab, the
// line on the globe and the sky, the click on an hour, and the one
// notification of a good night.

#include "app/feature.h"

namespace velmora {

class TonightController;
class TonightView;

class TonightFeature : public Feature {
    Q_OBJECT
public:
    TonightFeature(AppCore& core, const TabHost& tabs, const AppServices& services);
    void Attach() override;
    void OnTick(TDateTime clockTime) override;
    void OnHeavyRefresh(TDateTime clockTime) override;

    TonightController& Controller() { return *controller_; }
    // Hands the station, forecast, Kp, the one-minute Kp estimate and the
    // model of now to the controller.
    void FeedTonight();

signals:
    // The notification's click: bring the window forward on the forecast tab.
    void showForecastRequested();

private:
    TonightController* controller_ = nullptr;
    TonightView* view_ = nullptr;
    bool fed_ = false;  // the controller has had the inputs of a refresh
};

}  // namespace velmora
