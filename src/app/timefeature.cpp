/*
 * Connects the sliders, the date and time editors and their boxes to the core, and writes the
 * core's state back into them. A user's choice ends in a core call such as ChooseTime, EditTime or
 * LeaveChosenTime; the timeChanged and localTimeChanged signals then bring the widgets in line.
 * Sliders, editors and boxes are written under a QSignalBlocker, so that showing a value is not
 * taken for a new choice. Sliders and texts run on the chosen clock, while the editors hold the
 * instant without that clock's offset.
 */
#include "app/timefeature.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimeEdit>
#include <cmath>

#include "app/appcore.h"
#include "app/qtdatetime.h"
#include "app/tabs.h"
#include "astro/timescales.h"
#include "common/appformat.h"
#include "sun/sunview.h"

namespace velmora {

void TimeFeature::Attach() {
    SettingsTab* st = tabs_.settings;
    connect(st, &SettingsTab::chosenTimeEdited, this, &TimeFeature::DateEdit1Change);
    connect(st, &SettingsTab::dateCheckChanged, this, &TimeFeature::DateEdit1CheckChanged);
    connect(tabs_.globe, &ViewTab::timeChosen, this, &TimeFeature::TimeOfDay1Click);
    connect(tabs_.sky, &ViewTab::timeChosen, this, &TimeFeature::TimeOfDay1Click);
    for (ViewTab* v : tabs_.Views()) connect(v, &ViewTab::nowClicked, &core_, &AppCore::BackToNow);
    // A clicked hour of the sun plot becomes the chosen time.
    connect(tabs_.sun->view(), &SunView::hourChosen, this, [this](TDateTime t) { core_.ChooseTime(t); });
    {
        // Set before toggled is connected and under a blocker, so taking over the core's setting
        // does not count as a click.
        QSignalBlocker b(st->localTimeCheck());
        st->localTimeCheck()->setChecked(core_.LocalTime());
    }
    connect(st->localTimeCheck(), &QCheckBox::toggled, &core_, &AppCore::SetLocalTime);
    connect(&core_, &AppCore::localTimeChanged, this, [this, st](bool on) {
        // The change may come from elsewhere than this box, so the box is set only when it
        // differs.
        if (st->localTimeCheck()->isChecked() != on) {
            QSignalBlocker b(st->localTimeCheck());
            st->localTimeCheck()->setChecked(on);
        }
        UpdateTexts();
        ShowTime();
    });
    connect(&core_, &AppCore::timeChanged, this, &TimeFeature::ShowTime);
    const TDateTime t = core_.ClockTime();
    for (ViewTab* v : tabs_.Views()) {
        QSignalBlocker block(v->timeSlider());
        v->timeSlider()->setValue(SecondsOfDay(OnClock(t)));
    }
}

// A TDateTime counts days, so the seconds are divided by 86400: with an offset of 7200, 22:30
// becomes 00:30 of the next day. The result is for display; the core's calls take instants without
// the offset.
TDateTime TimeFeature::OnClock(TDateTime t) const { return t + core_.ClockOffsetSeconds(t) / 86400.0; }

void TimeFeature::ShowTime() {
    const ClockState& s = core_.Clock();
    // Live: the sliders go back to the clock; chosen: to the chosen instant.
    const bool chosen = s.TimeChosen || s.TimeMode == TimeMode::Editors;
    // Mode Editors shows ChosenTime even while TimeChosen is false, so the sliders follow an edit
    // made with the box unticked.
    const TDateTime t = chosen ? s.ChosenTime : core_.Now();
    for (ViewTab* v : tabs_.Views()) {
        QSignalBlocker block(v->timeSlider());
        v->timeSlider()->setValue(SecondsOfDay(OnClock(t)));
        v->timeSlider()->setToolTip("Time of day (" + core_.ZoneText(t) + ")");
        v->timeText()->setText(core_.ClockText(t));
    }
    SettingsTab* st = tabs_.settings;
    if (s.TimeMode == TimeMode::Chosen) {
        // The chosen instant in the editors, without treating it as an edit.
        const DateTimeParts p = DecodeDateTime(s.ChosenTime);
        // Both editors are blocked before either is set; otherwise the new date could be read back
        // together with the old time.
        QSignalBlocker b1(st->dateEdit()), b2(st->timeEdit());
        st->dateEdit()->setDate(QDate(p.year, p.month, p.day));
        st->timeEdit()->setTime(QTime(p.hour, p.minute, p.second));
    }
    if (st->dateCheck()->isChecked() != s.TimeChosen) {
        QSignalBlocker b(st->dateCheck());
        st->dateCheck()->setChecked(s.TimeChosen);
    }
}

void TimeFeature::UpdateTexts() {
    const TDateTime t = core_.ClockTime();
    // The date and time on the chosen clock, then the sun's own time at the
    // observer, spelled out.
    const QString dateTime = QString::fromStdString(AppFormat::DateTime(OnClock(t))) + " " + core_.ZoneText(t);
    const QString withAst =
        dateTime + "\n" + QString::fromStdString(FormatHMS(core_.Sky().AST)) + " apparent solar time";
    const QString hm = core_.ClockText(t);
    for (ViewTab* v : tabs_.Views()) {
        v->dateText()->setText(withAst);
        v->dateText()->adjustSize();
        v->timeText()->setText(hm);
    }
}

void TimeFeature::TimeOfDay1Click(int secondsOfDay) {
    // The slider runs over the day of the chosen clock.
    const TDateTime shown = core_.ClockTime();
    const double offset = core_.ClockOffsetSeconds(shown) / 86400.0;
    // The day is taken on the chosen clock. With an offset of two hours, 22:30 UT on the 10th is
    // shown as 00:30 on the 11th; a slider at 3600 means 01:00 on the 11th, which goes to the core
    // as 23:00 UT on the 10th.
    core_.ChooseTime(DateOf(shown + offset) + secondsOfDay / 86400.0 - offset);
}

void TimeFeature::DateEdit1Change() {
    // The engine sets StartupState to 1 in its first tick, after InitializeViews; values put in
    // the editors before that are not choices.
    if (core_.Clock().StartupState < 1) return;
    const QDate d = tabs_.settings->dateEdit()->date();
    const QTime tm = tabs_.settings->timeEdit()->time();
    core_.EditTime(EncodeDateTime(d.year(), d.month(), d.day(), tm.hour(), tm.minute(), tm.second(), tm.msec()),
                   tabs_.settings->dateCheck()->isChecked());
}

void TimeFeature::DateEdit1CheckChanged(bool checked) {
    if (core_.Clock().StartupState < 1) return;
    if (checked) {
        // Ticking the box shows the instant in the editors from the next tick on.
        DateEdit1Change();
        return;
    }
    // The forecast's time is written after the core has left the chosen time, so it stays in the
    // editors whatever ShowTime wrote on the way.
    core_.LeaveChosenTime();
    ShowForecastTimeInEditors();
}

void TimeFeature::ShowForecastTimeInEditors() {
    const DateTimeParts p = DecodeDateTime(core_.Kp().ForecastTime);
    SettingsTab* st = tabs_.settings;
    QSignalBlocker b1(st->dateEdit()), b2(st->timeEdit());
    st->dateEdit()->setDate(QDate(p.year, p.month, p.day));
    st->timeEdit()->setTime(QTime(p.hour, p.minute, p.second));
}

}  // namespace velmora
