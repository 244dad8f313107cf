/*
 * Connects the forecast download, the alerts and the core's Kp to the widgets that show them. The
 * controller's results go into the core first; its later signals then enable the forecast tab,
 * draw the plot, return the application to now and tell other features through forecastReady or
 * forecastFailed. Changes of Kp come back from the core as kpChanged, which sets both gauges and
 * the storm text, while the clock's tick renews the Kp and age texts. The storm text, the alert
 * button and the banner share one place on the globe: the banner hides the other two and its
 * finished signal brings them back.
 */
#include "app/forecastfeature.h"

#include <QLabel>
#include <cmath>
#include <QTabWidget>
#include <QToolButton>

#include "app/alertbanner.h"
#include "app/appcore.h"
#include "app/datafolder.h"
#include "app/forecastcontroller.h"
#include "app/kpgaugewidget.h"
#include "app/spaceweathersource.h"
#include "app/statuslog.h"
#include "app/tabs.h"
#include "app/timefeature.h"
#include "common/appformat.h"
#include "net/hostconfig.h"
#include "sites/settingsfiles.h"
#include "spaceweather/kpplot.h"

namespace velmora {

ForecastFeature::ForecastFeature(AppCore& core, const TabHost& tabs, const AppServices& services)
    : Feature(core, tabs, services) {
    auto now = [this] { return core_.Now(); };
    // The controller comes before the space weather source, which takes a reference to it. Both
    // have this feature as their parent, so Qt deletes them with it.
    controller_ = new ForecastController(core_.Kp(), *services_.client, DataFolder() + "/VLMRFCST.txt", now, this);
    // What the controller makes of the forecast goes into the core's Kp.
    connect(controller_, &ForecastController::forecastChanged, &core_, &AppCore::SetForecast);
    spaceWeather_ = new SpaceWeatherSource(*services_.hosts, *services_.client, *controller_, now, this);
    alerts_.AlertNumber = -1;  // the number read from the file is not used
}

void ForecastFeature::Attach() {
    SettingsTab* st = tabs_.settings;
    connect(spaceWeather_, &SpaceWeatherSource::status, this, [this](const QString& t) { tabs_.ShowStatus(t); });
    connect(spaceWeather_, &SpaceWeatherSource::kIndexChanged, this, [this] {
        if (tabs_.tabs->isTabEnabled(kTabForecast)) Make3DayKpPlot();
    });
    connect(st, &SettingsTab::sourcesChanged, controller_, &ForecastController::ForceGetKp3DayButtonClick);
    connect(st->downloadButton(), &QToolButton::clicked, controller_, &ForecastController::ForceGetKp3DayButtonClick);
    connect(controller_, &ForecastController::message, st, &SettingsTab::ShowMessage);
    // A chosen time is given up as soon as a refresh begins, before it is known whether anything
    // will be downloaded.
    connect(controller_, &ForecastController::refreshStarted, this, [this] {
        core_.StopChoosingTime();
        emit refreshStarted();
    });
    connect(controller_, &ForecastController::upToDate, this, [this] {
        EnableForecastTab();
        Make3DayKpPlot();
        core_.BackToNow();
        emit forecastReady();
        FetchAlertsQuietly();
    });
    connect(controller_, &ForecastController::applied, this, [this](bool success) {
        // The alerts come with the forecast, whether or not it arrived.
        FetchAlertsQuietly();
        // Set before forecastFailed or forecastReady goes out, because their listeners read
        // LastFailure(). The controller has already handed over the state, so the core's
        // ForecastStatus belongs to this download.
        lastFailure_ = success ? QString() : QString::fromStdString(core_.Kp().ForecastStatus);
        if (!success) {
            emit forecastFailed();
            return;
        }
        EnableForecastTab();
        Make3DayKpPlot();
        core_.BackToNow();
        emit forecastReady();
    });
    connect(tabs_.globe->gauge(), &KpGaugeWidget::kpChosen, this,
            [this](double kp, bool released) { GaugeKpChosen(kp, released, true); });
    connect(tabs_.sky->gauge(), &KpGaugeWidget::kpChosen, this,
            [this](double kp, bool released) { GaugeKpChosen(kp, released, false); });
    connect(&core_, &AppCore::kpChanged, this, &ForecastFeature::KpIndexChange);
    connect(&core_, &AppCore::timeChanged, this, [this] {
        // Back to the real time: the storm text comes back.
        if (core_.Mode() == TimeMode::RealTime && !core_.TimeChosen()) {
            QLabel* storm = tabs_.globe->stormText();
            storm->setVisible(!storm->text().isEmpty());
        }
    });
    connect(tabs_.forecast->plot(), &PictureView::pressed, this, &ForecastFeature::Image58MouseDown);
    // Drawn again at every new size of the view and on the other clock.
    const auto redraw = [this] {
        // Until a first picture exists there is nothing to redraw, so a resize at start does not
        // draw a plot.
        if (!tabs_.forecast->plot()->picture().isNull()) Make3DayKpPlot();
    };
    connect(tabs_.forecast->plot(), &PictureView::resized, this, redraw);
    connect(&core_, &AppCore::localTimeChanged, this, redraw);
    connect(tabs_.forecast->webButton(), &QToolButton::clicked, this, &ForecastFeature::Image68Click);
    connect(tabs_.globe->alertButton(), &QToolButton::clicked, this, &ForecastFeature::Image45Click);
    connect(tabs_.globe->banner(), &AlertBanner::finished, this, [this] {
        GlobeTab* g = tabs_.globe;
        g->stormText()->setVisible(!g->stormText()->text().isEmpty());
        // The button stays hidden after a failed alert fetch, even when an earlier banner ends.
        if (!alertsDisabled_) g->alertButton()->show();
        g->relayout();
    });
}

void ForecastFeature::LoadSettings(const Settings& s) {
    KpState kp = core_.Kp();
    kp.KpNow = s.KpNow;
    kp.KpPlus3 = s.KpPlus3;
    kp.KpPlus6 = s.KpPlus6;
    kp.ForecastTime = s.ForecastTime;
    ReadForecastFile((DataFolder() + "/VLMRFCST.txt").toStdString(), kp.Forecast);
    // The saved Kp is the one of the moment the settings were saved. What
    // holds now is what the saved forecast says for now; when that forecast
    // does not reach now, the saved value (a storm of last night, say) is
    // history and the quiet default stands until a forecast comes.
    KpState probe = kp;
    // The search writes into the probe, so kp is still untouched when no slot covers now. On
    // success the slot values are copied back, while the Kp itself goes through SetKp to carry its
    // source. SetForecast comes first in both branches.
    if (GetCurrentKp3Day(probe, core_.Now())) {
        kp.KpNow = probe.KpNow;
        kp.KpPlus3 = probe.KpPlus3;
        kp.KpPlus6 = probe.KpPlus6;
        kp.CurrentSlot = probe.CurrentSlot;
        core_.SetForecast(kp);
        core_.SetKp(probe.Kp, KpSource::Saved);
    } else {
        const Settings quiet = DefaultSettings();
        kp.KpNow = quiet.KpNow;
        kp.KpPlus3 = quiet.KpPlus3;
        kp.KpPlus6 = quiet.KpPlus6;
        core_.SetForecast(kp);
        core_.SetKp(quiet.Kp, KpSource::Saved);
    }
}

void ForecastFeature::StoreSettings(Settings& s) const {
    const KpState& kp = core_.Kp();
    s.Kp = kp.Kp;
    s.KpNow = kp.KpNow;
    s.KpPlus3 = kp.KpPlus3;
    s.KpPlus6 = kp.KpPlus6;
    s.ForecastTime = kp.ForecastTime;
    s.AlertNumber = alerts_.AlertNumber;
}

void ForecastFeature::OnFirstTick() {
    KpState kp = core_.Kp();
    // With the count at 0, UpdateWarningIcons does not yet take a missing forecast as a reason to
    // warn.
    kp.DownloadCount = 0;
    core_.SetForecast(kp);
    core_.ReleaseKp();
}

void ForecastFeature::OnTick(TDateTime) {
    UpdateKpTexts();
    // Runs after UpdateKpTexts on each tick, so a failure's status text returns by itself once a
    // passing message has gone.
    const KpState& kp = core_.Kp();
    // The forecast status stands in the message line while no message of
    // its own is live there.
    if (!kp.ForecastValid) tabs_.settings->ShowStandingText(QString::fromStdString(kp.ForecastStatus));
}

void ForecastFeature::OnTabShown(int index) {
    // Choosing the tab draws the plot afresh, because its now has moved on since the last drawing;
    // without a valid forecast the old picture stays.
    if (index == kTabForecast && tabs_.tabs->isTabEnabled(kTabForecast) && core_.Kp().ForecastValid) Make3DayKpPlot();
}

void ForecastFeature::GaugeKpChosen(double kp, bool released, bool globeGauge) {
    // The Kp is set before the icons are updated, since they depend on the override it brings. The
    // heavy refresh waits for the release, so a drag does not ask for one at each step.
    core_.SetKpByHand(kp, globeGauge);
    UpdateWarningIcons();
    if (released) core_.RequestHeavyRefresh();
}

void ForecastFeature::ForecastRefresh() {
    LogMilestone("forecast");
    controller_->GetKp3DayButtonClick(false);
}

void ForecastFeature::KpIndexChange() {
    const long double kp = core_.Kp().Kp;
    GlobeTab* g = tabs_.globe;
    g->gauge()->setKp(kp);
    tabs_.sky->gauge()->setKp(kp);
    QLabel* storm = g->stormText();
    // The storm text needs a known Kp of 5 or more: 4.67 gives an empty label, 5.00 gives the
    // level's text.
    storm->setText(kp >= 5 && KpKnown() ? QString::fromStdString(StormLevelText(kp)).trimmed() : QString());
    // The text is set even while the banner runs, but stays hidden; the banner's finished handler
    // shows it if it is not empty.
    storm->setVisible(!storm->text().isEmpty() && !g->banner()->Running());
    UpdateKpTexts();
}

void ForecastFeature::EnableForecastTab() {
    tabs_.tabs->setTabEnabled(kTabForecast, true);
    tabs_.tabs->setTabToolTip(kTabForecast, "Kp forecast, solar wind and the night at your station");
}

bool ForecastFeature::KpKnown() const { return core_.KpKnown(); }

bool ForecastFeature::EverFetched() const {
    // The built-in settings carry the time of the built-in forecast; a
    // fetch time or a saved copy newer than that is this installation's.
    const KpState& kp = core_.Kp();
    const TDateTime builtIn = DefaultSettings().ForecastTime;
    const TDateTime t = kp.ForecastTime;
    // Times count in days, so 1e-6 is about 0.09 s: a fetch time that close to the built-in one is
    // taken as the built-in one.
    if (t > kNeverDownloaded + 0.5 && std::fabs(static_cast<double>(t - builtIn)) > 1e-6) return true;
    // The saved copy counts by its first slot: one that starts 1.5 days after the built-in time
    // proves a fetch, one that starts half a day after it does not.
    return kp.Forecast.KpTimes[0] > builtIn + 1.0;
}

void ForecastFeature::FetchAlertsQuietly() {
    const TDateTime now = core_.Now();
    // The limit is a little under an hour, so an hourly call that comes 60 s early, after 3540 s,
    // still goes out, while one after 3400 s does not.
    if (alertsAsked_ > 0 && (now - alertsAsked_) * 86400.0 < 3500) return;
    // Noted before the answer arrives, so a failed request also waits out the interval and two
    // calls close together send one request.
    alertsAsked_ = now;
    spaceWeather_->FetchAlert([this](const AlertMessage& m) {
        if (m.code != kAlertOk) {
            LogLine("download", "alerts: " + QString::fromStdString(m.failure));
            return;
        }
        ApplyAlert(alerts_, m, core_.Now());
        emit alertsChanged();
    });
}

void ForecastFeature::UpdateKpTexts() {
    const KpState& kp = core_.Kp();
    const bool known = KpKnown();
    const QString kpText =
        known ? "Kp = " + QString::fromStdString(AppFormat::Fixed(kp.Kp, 2)) : QString("Kp: no forecast yet");
    tabs_.globe->gauge()->setKnown(known);
    tabs_.sky->gauge()->setKnown(known);
    // A Kp set by hand is no forecast's: no age goes with it.
    const TDateTime now = core_.Now();
    const bool byHand = core_.Clock().ManualOverride;
    const QString age =
        byHand || !known ? QString() : QString::fromStdString(ForecastAgeText(now, kp.ForecastTime));
    // The age text may be empty, yet staleness is still worked out from the forecast's time and
    // passed along with it.
    const bool stale = ForecastAgeSeconds(now, kp.ForecastTime) > kStaleForecastSeconds;
    for (ViewTab* v : tabs_.Views()) {
        v->kpText()->setText(kpText);
        v->setKpAge(age, stale);
        v->relayout();
    }
}

void ForecastFeature::UpdateWarningIcons() {
    const ClockState& s = core_.Clock();
    const KpState& kp = core_.Kp();
    // With an override the icon depends on the time mode alone. Without one it shows when no
    // forecast is valid and at least one download has been counted: count 1 and not valid shows
    // it, count 0 does not.
    bool show;
    if (s.ManualOverride) show = s.TimeMode <= TimeMode::Gauge;
    else show = !(kp.ForecastValid || kp.DownloadCount < 1);
    for (ViewTab* v : tabs_.Views()) v->warningIcon()->setVisible(show);
}

void ForecastFeature::Make3DayKpPlot() {
    PictureView* view = tabs_.forecast->plot();
    const TDateTime now = core_.Now();
    const KpState& kp = core_.Kp();
    KpPlotInput in = KpPlotInputFrom(kp, now);
    // Observed values and the Kp estimate come from the space weather source, not from the Kp
    // state; that is why kIndexChanged also redraws the plot.
    in.Observed = spaceWeather_->ObservedFor(kp.Forecast, now);
    in.HasKpEstimate = spaceWeather_->KpEstimateAt(now, in.KpEstimate);
    // The picture is drawn for the view's present size and pixel ratio, and the content area
    // handed over with it comes from the layout for that same size. The two have to match, because
    // clicks are later mapped back through the layout.
    in.Size = view->size();
    in.PixelRatio = view->pixelRatio();
    // The axis on the application's clock.
    in.LocalOffsetSeconds = core_.ClockOffsetSeconds(now);
    in.ZoneLabel = core_.ZoneText(now).toStdString();
    view->setPicture(velmora::Make3DayKpPlot(in), KpPlotLayoutFor(QSizeF(in.Size)).Content);
}

void ForecastFeature::Image58MouseDown(double x, double y, double w, double h) {
    // (x, y) within the drawn design of w x h, in the arrangement the
    // picture on show was drawn in.
    const QImage& pic = tabs_.forecast->plot()->picture();
    const KpPlotArrangement a = KpPlotLayoutFor(pic.deviceIndependentSize()).Arrangement;
    // A negative slot means the click hit no bar, and the chosen time stays as it was. The slot
    // indexes KpTimes directly.
    const int slot = KpPlotSlotAt(KpPlotClickToBitmap(x, y, w, h, a));
    if (slot >= 0) core_.ChooseTime(core_.Kp().Forecast.KpTimes[slot], slot);
    Make3DayKpPlot();
}

void ForecastFeature::Image68Click() { services_.openInBrowser(services_.hosts->forecastService); }

void ForecastFeature::Image45Click() {
    // A click while the banner is still sliding in is ignored, so that it does not start again
    // halfway.
    if (tabs_.globe->banner()->SlidingIn()) return;
    CheckAlert();
}

void ForecastFeature::CheckAlert() {
    // An alert that is due for a replay is shown from memory without a request; otherwise the
    // newest is fetched and shown when it arrives.
    if (AlertReplayDue(alerts_, core_.Now())) {
        ShowAlertBanner();
        return;
    }
    spaceWeather_->FetchAlert([this](const AlertMessage& m) {
        GlobeTab* g = tabs_.globe;
        if (m.code != kAlertOk) {
            // What happened, in plain words; "No Internet" only when nothing says more.
            g->statusText()->setText(m.failure.empty() ? QString("No Internet")
                                                       : "Alerts: " + QString::fromStdString(m.failure));
            // Remembered so that the banner's finished handler does not bring the button back.
            alertsDisabled_ = true;
            g->alertButton()->hide();
            g->warningIcon()->show();
            g->relayout();
            return;
        }
        // ApplyAlert stores the message in alerts_ in either case; its result decides whether the
        // banner runs.
        if (ApplyAlert(alerts_, m, core_.Now())) ShowAlertBanner();
    });
}

void ForecastFeature::ShowAlertBanner() {
    // Checked before anything is hidden: without text no banner would run, and no finished signal
    // would bring the storm text and the button back.
    if (!AlertHasText(alerts_)) return;
    GlobeTab* g = tabs_.globe;
    g->stormText()->hide();
    g->alertButton()->hide();
    g->banner()->show();
    g->relayout();  // the strip takes its place before its text starts
    g->banner()->Show(QString::fromStdString(AlertBannerText(alerts_)));
}

}  // namespace velmora
