/*
 * Writes the headline for the night at the station, the detail line below it, the notice in force
 * and the mark that the view is not live. Signals from the night timeline, the forecast, the
 * alerts and the core call for a new text at once, and the clock's tick renews it each minute
 * because ages and expiry times move on. Refresh gathers its input from the tonight controller,
 * the forecast feature and the core and sets the same headline on both view tabs and the forecast
 * tab. The last headline, the dismissed notice and the last live state are kept to tell what
 * changed.
 */
#include "app/headlinefeature.h"

#include <QLabel>
#include <cmath>

#include "app/appcore.h"
#include "app/forecastfeature.h"
#include "app/overlay.h"
#include "app/spaceweathersource.h"
#include "app/statuslog.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "spaceweather/headline.h"

namespace velmora {

HeadlineFeature::HeadlineFeature(AppCore& core, const TabHost& tabs, const AppServices& services,
                                 TonightController& tonight, ForecastFeature& forecast)
    : Feature(core, tabs, services), tonight_(tonight), forecast_(forecast) {}

void HeadlineFeature::Attach() {
    connect(&tonight_, &TonightController::timelineChanged, this, &HeadlineFeature::Refresh);
    connect(&tonight_, &TonightController::nowcastChanged, this, &HeadlineFeature::Refresh);
    connect(&forecast_, &ForecastFeature::alertsChanged, this, [this] {
        Refresh();
        ShowNotice();
    });
    connect(&forecast_, &ForecastFeature::forecastReady, this, &HeadlineFeature::Refresh);
    connect(&forecast_, &ForecastFeature::forecastFailed, this, &HeadlineFeature::Refresh);
    connect(&core_, &AppCore::stationChanged, this, &HeadlineFeature::Refresh);
    connect(&core_, &AppCore::localTimeChanged, this, [this] {
        Refresh();
        ShowNotice();
        ShowLiveState();
    });
    connect(&core_, &AppCore::timeChanged, this, &HeadlineFeature::ShowLiveState);
    connect(&core_, &AppCore::kpChanged, this, &HeadlineFeature::ShowLiveState);
    for (ViewTab* v : tabs_.Views())
        connect(v, &ViewTab::noticeDismissed, this, [this] {
            // The full text is remembered, not a flag: the same notice stays away from both view
            // tabs, and one with another text appears again.
            dismissedNotice_ = QString::fromStdString(forecast_.Alerts().NoticeText);
            ShowNotice();
        });
    Refresh();
}

void HeadlineFeature::OnTick(TDateTime) {
    // Ages and the hour of the night move with the clock: once a minute.
    const TDateTime now = core_.Now();
    // Times count in days, so times 1440 gives minutes. The test is for a new clock minute, not
    // for 60 s passed: going from 20:14:59 to 20:15:00 refreshes.
    if (std::floor(now * 1440.0) != std::floor(lastMinute_ * 1440.0)) {
        lastMinute_ = now;
        Refresh();
        ShowNotice();
    }
    ShowLiveState();
}

QString HeadlineFeature::NowcastText() const {
    // Without a nowcast the text is empty, and Refresh then leaves this part out of the detail
    // line.
    if (!tonight_.HasNowcast()) return {};
    const Nowcast& n = tonight_.LastNowcast();
    const CurrentStation& st = core_.Station();
    const double v = NowcastValueAt(n, static_cast<double>(st.StationLatitude), static_cast<double>(st.StationLongitude));
    const std::string age = AgeWords(core_.Now(), n.ObservationTime);
    return QString("Aurora nowcast at %1: %2 % (observed %3%4)")
        .arg(QString::fromStdString(st.StationName))
        .arg(std::lround(v))
        .arg(core_.ClockWithZone(n.ObservationTime))
        .arg(age.empty() ? QString() : QString::fromStdString(", " + age + " old"));
}

QString HeadlineFeature::ForecastAgeText() const {
    const KpState& kp = core_.Kp();
    if (!forecast_.EverFetched()) return "No Kp forecast downloaded yet";
    QString text = "Kp forecast";
    // An issue time of 0 or less means none is known, and the text then goes straight from "Kp
    // forecast" to when it was fetched.
    const TDateTime issued = forecast_.SpaceWeather().ForecastIssued();
    if (issued > 0) text += " issued " + core_.DayClockText(issued) + " " + core_.ZoneText(issued) + ",";
    const std::string age = AgeWords(core_.Now(), kp.ForecastTime);
    text += age.empty() ? QString(" fetched just now") : QString::fromStdString(" fetched " + age + " ago");
    if (!forecast_.KpKnown()) text += " (it does not reach now)";
    return text;
}

void HeadlineFeature::Refresh() {
    const TDateTime now = core_.Now();
    const CurrentStation& st = core_.Station();
    // A what-if (a chosen time or a Kp by hand) changes the night timeline;
    // the headline keeps answering for now with its last live answer.
    if (!core_.Clock().ManualOverride || headline_.isEmpty()) {
        // Also reached during a what-if when there is no headline yet, so that the line does not
        // stay blank.
        HeadlineInput in;
        in.Station = st.StationName;
        in.Longitude = static_cast<double>(st.StationLongitude);
        in.Now = now;
        in.Hours = tonight_.Hours();
        // Any forecast at all, live or saved (an outdated one says so).
        in.ForecastKnown = forecast_.KpKnown() || forecast_.EverFetched();
        const AlertState& a = forecast_.Alerts();
        // An expired notice is left out here, even though the alert state still holds its text.
        if (a.NoticeExpiry > now) in.Notice = a.NoticeText;
        in.Clock = [this](TDateTime t) { return core_.ClockText(t).toStdString(); };
        in.ClockOffsetSeconds = [this](TDateTime t) { return core_.ClockOffsetSeconds(t); };
        in.Zone = core_.ZoneText(now).toStdString();
        const std::string text = MakeHeadline(in);
        const QString headline = QString::fromStdString(text);
        // Refresh runs at least once a minute, so only a changed headline goes to the log.
        if (headline != headline_) {
            headline_ = headline;
            LogLine("headline", headline_);
        }
    }
    // Unlike the headline, the detail line is built again during a what-if as well, so its ages
    // keep moving.
    QStringList parts;
    const QString estimate = tonight_.EstimateLine();
    if (!estimate.isEmpty()) parts << estimate;
    const QString nowcast = NowcastText();
    if (!nowcast.isEmpty()) parts << nowcast;
    const QString age = ForecastAgeText();
    if (!age.isEmpty()) parts << age;
    // A failed download says why, in red; a forecast fetched longer ago
    // than the hourly downloads allow is amber.
    const QString failure = forecast_.LastFailure();
    if (!failure.isEmpty()) parts << "last download failed: " + failure;
    detail_ = parts.join(" \u00b7 ");
    // EverFetched keeps the old time of the built-in forecast from turning the line amber before
    // any download. When a failure and a stale forecast come together, red wins.
    const bool stale = forecast_.EverFetched() &&
                       ForecastAgeSeconds(now, core_.Kp().ForecastTime) > kStaleForecastSeconds;
    const QString detailColor = !failure.isEmpty() ? QStringLiteral("#ff6b6b")
                                : stale            ? QStringLiteral("#ffb347")
                                                   : QStringLiteral("white");

    const QString clouds = tonight_.CloudsKnown() ? "Clouds: MET Norway (CC BY 4.0)" : QString();
    for (ViewTab* v : tabs_.Views()) {
        v->headlineText()->setText(headline_);
        v->headlineText()->setToolTip(clouds);
        v->headlineText()->setVisible(!headline_.isEmpty());
        v->detailText()->setText(detail_);
        v->detailText()->setStyleSheet(OverlayTextStyle(detailColor));
        v->detailText()->setVisible(!detail_.isEmpty());
        // Comes after the texts and their visibility are set, since those decide the room each
        // label needs.
        v->relayout();
    }
    tabs_.forecast->headline()->setText(headline_);
    tabs_.forecast->headline()->setToolTip(clouds);
    QLabel* detail = tabs_.forecast->headlineDetail();
    detail->setText(detail_);
    detail->setStyleSheet("color: " + detailColor + ";");
    detail->setVisible(!detail_.isEmpty());
}

void HeadlineFeature::ShowNotice() {
    const AlertState& a = forecast_.Alerts();
    const TDateTime now = core_.Now();
    QString text;
    // A notice shows only while it has text, has not expired and was not dismissed. Otherwise the
    // text stays empty, and the empty text passed on below clears the one on view.
    if (!a.NoticeText.empty() && a.NoticeExpiry > now && QString::fromStdString(a.NoticeText) != dismissedNotice_) {
        const std::string brief = ShortNotice(a.NoticeText);
        // With a short form, that leads and the full text follows after the dash; without one, the
        // full text leads and nothing follows the time.
        text = QString::fromStdString(brief.empty() ? a.NoticeText : brief);
        if (!text.isEmpty()) text[0] = text[0].toUpper();
        text += " until " + core_.DayClockText(a.NoticeExpiry) + " " + core_.ZoneText(a.NoticeExpiry);
        if (!brief.empty()) text += " \u2014 " + QString::fromStdString(a.NoticeText);
    }
    for (ViewTab* v : tabs_.Views()) v->setNotice(text);
}

void HeadlineFeature::ShowLiveState() {
    const ClockState& s = core_.Clock();
    QString text;
    // A chosen time goes before a Kp set by hand, so with both in force the text names the time.
    // An empty text means that the view is live.
    if (s.TimeChosen || s.TimeMode == TimeMode::Editors)
        text = "Showing " + core_.DayClockText(s.ChosenTime) + " " + core_.ZoneText(s.ChosenTime) + " \u2014 not live";
    else if (s.ManualOverride)
        text = "Showing Kp " + QString::number(static_cast<double>(core_.Kp().Kp), 'f', 2) + " set by hand \u2014 not live";
    // This runs on each tick, so the tabs are touched only when the text differs from the last one
    // set.
    if (text == notLive_) return;
    notLive_ = text;
    for (ViewTab* v : tabs_.Views()) v->setNotLive(text);
}

}  // namespace velmora
