#pragma once
// The Kp forecast and what shows it: the hourly download and its copy
// (ForecastController), the public products beside it (SpaceWeatherSource:
// K-index, alerts), the Kp gauges, the Kp and age texts, the storm text,
// the warning icons, the 3-day plot of the forecast tab and the alert
// banner of the globe.

#include "app/feature.h"
#include "spaceweather/alerts.h"

namespace velmora {

class ForecastController;
class SpaceWeatherSource;

class ForecastFeature : public Feature {
    Q_OBJECT
public:
    ForecastFeature(AppCore& core, const TabHost& tabs, const AppServices& services);
    void Attach() override;
    void OnFirstTick() override;
    void OnTick(TDateTime clockTime) override;
    void OnTabShown(int index) override;
    void LoadSettings(const Settings& s) override;
    void StoreSettings(Settings& s) const override;

    ForecastController& Controller() { return *controller_; }
    SpaceWeatherSource& SpaceWeather() { return *spaceWeather_; }
    const AlertState& Alerts() const { return alerts_; }
    // Whether a Kp for now is known: a live or saved forecast covers now,
    // or Kp was set by hand. Until then no Kp is shown as current.
    bool KpKnown() const;
    // Why the last download of the forecast failed, in plain words ("NOAA
    // not reachable"); empty after a good one.
    const QString& LastFailure() const { return lastFailure_; }
    // Whether this installation ever fetched a forecast (the built-in copy
    // and its time do not count).
    bool EverFetched() const;
    // The newest alerts, fetched without showing the ticker (at the first
    // forecast, then hourly).
    void FetchAlertsQuietly();

    // The gauges, the storm text and the Kp texts for the core's Kp.
    void KpIndexChange();
    void UpdateKpTexts();
    void UpdateWarningIcons();
    // A gauge moved by hand (`released`: the pointer let go).
    void GaugeKpChosen(double kp, bool released, bool globeGauge);
    // The hourly check of the forecast.
    void ForecastRefresh();
    void Make3DayKpPlot();
    void Image58MouseDown(double x, double y, double w, double h);
    void Image68Click();
    // Alerts: "!" shows the last alert again or fetches the newest.
    void Image45Click();
    void CheckAlert();
    void ShowAlertBanner();

signals:
    // A forecast is in place (downloaded or still fresh): the views go live.
    void forecastReady();
    // A refresh of the forecast began.
    void refreshStarted();
    // The alerts were fetched again (the notice in force may have changed).
    void alertsChanged();
    // A download of the forecast failed (LastFailure says why).
    void forecastFailed();

private:
    void EnableForecastTab();
    QString lastFailure_;
    ForecastController* controller_ = nullptr;
    SpaceWeatherSource* spaceWeather_ = nullptr;
    AlertState alerts_;
    bool alertsDisabled_ = false;
    TDateTime alertsAsked_ = 0;  // when the quiet fetch last went out
};

}  // namespace velmora
