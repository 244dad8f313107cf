#pragma once
// What the window shows of tonight: the hourly strip under the forecast
// plot, the one-line summary on the globe and sky tabs, and the settings
// page's threshold and nowcast controls. It reads the controller and the
// chosen time; a click on a strip cell and the nowcast switch go back to
// the window as signals, since they move the shared time and the globe.
// Registered with the tick engine, it redraws the strip when the shown
// instant moves to another hour.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "app/tickengine.h"
#include "common/datetime.h"
#include "common/readingclock.h"

namespace velmora {

class ForecastTab;
class PictureView;
class SettingsTab;
class TonightController;
class ViewTab;

class TonightView : public QObject, public TickParticipant {
    Q_OBJECT
public:
    using ChosenTime = std::function<TDateTime()>;
    // The clock the strip's hours are read on (the core's); none: UT.
    using ClockFn = std::function<ReadingClock()>;
    TonightView(TonightController& tonight, ForecastTab& forecast, SettingsTab& settings,
                std::vector<ViewTab*> lineTabs, ChosenTime chosen, ClockFn clock = {}, QObject* parent = nullptr);

    // Redraws the strip (with the chosen hour outlined) and the summary lines.
    void Show();
    // The outline follows the shown instant: redrawn when its hour changes.
    void OnTick(TDateTime shown) override;
    // The summary line again when its text has changed (an age moved on).
    void OnHeavyRefresh(TDateTime shown) override;

signals:
    // A strip cell was clicked: the hour's start.
    void hourChosen(TDateTime t);
    // The settings page's nowcast switch.
    void nowcastToggled(bool on);

protected:
    // The strip is drawn again at the scale a resized or newly shown strip
    // area allows.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void StripPressed(double x, double y, double w, double h);
    double StripScale() const;
    ReadingClock Clock() const { return clock_ ? clock_() : ReadingClock{}; }

    TonightController& tonight_;
    ForecastTab& forecast_;
    SettingsTab& settings_;
    std::vector<ViewTab*> lineTabs_;
    ChosenTime chosen_;
    ClockFn clock_;
    PictureView* strip_;  // the forecast tab's strip
    TDateTime shownHour_ = -1;
    double drawnScale_ = 1;  // the scale of the strip picture on show
};

}  // namespace velmora
