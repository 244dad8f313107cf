#pragma once
// A tab made of one full-size view with texts and a time bar floating over
// it. The globe and the sky tab share this frame; each names its controls.

#include <QWidget>

#include "app/resizerule.h"

class QLabel;
class QSlider;
class QToolButton;

namespace velmora { class KpGaugeWidget; }

namespace velmora {

struct ViewTabNames {
    const char* status;       // bottom status line
    const char* dateText;     // date-time and apparent solar time
    const char* kpText;       // "Kp = 3.00"
    const char* stationText;  // current station name
    const char* stormText;    // storm level (globe) or sky conditions (sky)
    const char* timeBar;      // the bar holding slider, time and "now"
    const char* timeText;     // "hh:mm"
    const char* slider;       // time of day, 0 .. 86399 s
    const char* nowButton;
    const char* warningIcon;  // shown while the time or Kp is not the live one
    const char* gauge;        // the Kp gauge
};

class ViewTab : public QWidget {
    Q_OBJECT
public:
    ViewTab(const ViewTabNames& names, QWidget* parent = nullptr);

    // The view fills the tab below the overlays; the tab owns it.
    void setView(QWidget* view);
    QWidget* view() const { return view_; }

    QLabel* statusText() const { return status_; }
    QLabel* dateText() const { return date_; }
    QLabel* kpText() const { return kp_; }
    QLabel* stationText() const { return station_; }
    QLabel* stormText() const { return storm_; }
    // "Tonight 22–01 UT: 60 % at Tromsø" ("TonightLine"), under the station.
    QLabel* tonightText() const { return tonight_; }
    QLabel* timeText() const { return time_; }
    QSlider* timeSlider() const { return slider_; }
    QToolButton* nowButton() const { return now_; }
    QLabel* warningIcon() const { return warning_; }
    KpGaugeWidget* gauge() const { return gauge_; }

    void applyScale(const ResizeFactors& f);
    // Places the overlays again after their texts changed size.
    void relayout() { layoutOverlays(); }

signals:
    // The user let go of the time slider (seconds since midnight).
    void timeChosen(int secondsOfDay);
    void nowClicked();

protected:
    void resizeEvent(class QResizeEvent* e) override;

private:
    void layoutOverlays();

    QWidget* view_ = nullptr;
    QLabel* status_;
    QLabel* date_;
    QLabel* kp_;
    QLabel* station_;
    QLabel* storm_;
    QLabel* tonight_;
    QWidget* timeBar_;
    QLabel* time_;
    QSlider* slider_;
    QToolButton* now_;
    QLabel* warning_;
    KpGaugeWidget* gauge_;
    ResizeFactors factors_;

protected:
    const ResizeFactors& factors() const { return factors_; }
    // Extra overlays of a tab, placed after the shared ones.
    virtual void layoutExtras() {}
};

}  // namespace velmora
