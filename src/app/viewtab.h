#pragma once
// A tab made of one full-size view with texts and a time bar floating over
// it. The globe and the sky tab share this frame; each names its controls.

#include <QWidget>
#include <functional>
#include <vector>

#include "app/overlaylayout.h"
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

// One control floating over the view, with the ways it may be placed and
// how to put it at the chosen rectangle (default: setGeometry).
struct ViewOverlay {
    QWidget* widget = nullptr;
    std::vector<OverlayVariant> variants;
    std::function<void(int variant, const QRect& r)> place;
};

// The size of a text overlay for a width: as it is, wrapped when too wide.
std::function<QSize(int)> TextOverlaySize(QLabel* label);
// A control of one fixed size.
std::function<QSize(int)> FixedOverlaySize(QSize size);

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
    // How old the forecast behind the Kp is ("KpAge"), under the gauge.
    QLabel* kpAgeText() const { return kpAge_; }
    // Shows that age; `stale` shows it as a warning. The caller places the
    // overlays again (relayout) once all its texts are set.
    void setKpAge(const QString& text, bool stale);
    QLabel* stationText() const { return station_; }
    QLabel* stormText() const { return storm_; }
    // The answer for the station, in large type across the top ("Headline"),
    // and a smaller line under it with what stands behind it ("HeadlineDetail").
    QLabel* headlineText() const { return headline_; }
    QLabel* detailText() const { return detail_; }
    // Shown while the views show another time or Kp than the live ones:
    // "Showing Wed 21:00 — not live" with "Back to now" ("NotLiveBanner").
    void setNotLive(const QString& text);
    QWidget* notLiveBanner() const { return notLive_; }
    // The alert in force, readable, under the headline ("AlertNotice"),
    // with a button that closes it (noticeDismissed).
    void setNotice(const QString& text);
    QWidget* noticeBanner() const { return notice_; }
    QLabel* timeText() const { return time_; }
    QSlider* timeSlider() const { return slider_; }
    QToolButton* nowButton() const { return now_; }
    QLabel* warningIcon() const { return warning_; }
    KpGaugeWidget* gauge() const { return gauge_; }

    void applyScale(const ResizeFactors& f);
    // Places the overlays again after their texts changed size.
    void relayout() { layoutOverlays(); }

    // An overlay of another part of the application: placed with the others
    // from now on, whenever it is not hidden.
    void addOverlay(QWidget* w, std::vector<OverlayVariant> variants,
                    std::function<void(int variant, const QRect& r)> place = {});
    // The widgets placed by the last layout, and the square kept free for
    // the view's content (empty where the view asks for none).
    std::vector<QWidget*> placedOverlays() const { return placed_; }
    QRect freeSquare() const { return square_; }

signals:
    // The user let go of the time slider (seconds since midnight).
    void timeChosen(int secondsOfDay);
    void nowClicked();
    void noticeDismissed();

protected:
    void resizeEvent(class QResizeEvent* e) override;

private:
    void layoutOverlays();

    QWidget* view_ = nullptr;
    QLabel* status_;
    QLabel* date_;
    QLabel* kp_;
    QLabel* kpAge_;
    QLabel* station_;
    QLabel* storm_;
    QLabel* headline_;
    QLabel* detail_;
    QWidget* notLive_;
    QLabel* notLiveText_;
    QWidget* notice_;
    QLabel* noticeText_;
    QWidget* timeBar_;
    QLabel* time_;
    QSlider* slider_;
    QToolButton* now_;
    QLabel* warning_;
    KpGaugeWidget* gauge_;
    ResizeFactors factors_;
    std::vector<ViewOverlay> added_;
    std::vector<QWidget*> placed_;
    QRect square_;
    std::vector<int> lastKey_;
    std::vector<QRect> lastRects_;
    std::vector<int> lastVariants_;

protected:
    const ResizeFactors& factors() const { return factors_; }
    // The tab's own overlays besides the shared ones, asked at every layout.
    virtual void collectOverlays(std::vector<ViewOverlay>& out) {}
    // A button at the left end of the status line (hidden: none).
    virtual QWidget* statusButton() const { return nullptr; }
    // Whether the view wants a free square in the middle, and where it went.
    virtual bool wantsFreeSquare() const { return false; }
    virtual void freeSquarePlaced(const QRect& r) {}
};

}  // namespace velmora
