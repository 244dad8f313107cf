#pragma once
// The SUN tab's view: the elevation plot (Image59) over the colour of the
// day (Image66, faded in when a new one arrives) and the weather-map
// button (Image67); and the daylight dome job whose picture the sky view
// shows under its stars.
//
// Background jobs get their own copy of the body table and hand a finished
// grid back to the main thread; a result that belongs to an older request
// than the newest one started is dropped, so a slow job can never replace
// a newer picture.

#include <QImage>
#include <QObject>
#include <QString>
#include <QWidget>

#include "astro/bodies.h"
#include "common/readingclock.h"
#include "sun/sunday.h"
#include "sun/sunpictures.h"

class QToolButton;
class QVariantAnimation;

namespace velmora {

struct SunViewInput {
    Ephemeris Eph;              // copied; the caller's table is not touched
    long double Latitude = 0;   // observer, degrees north
    long double Longitude = 0;  // observer, degrees east
    TDateTime ClockTime = 0;    // the instant shown
    QString StationLabel;       // station text over the plot
    long double Kp = 3;
    bool DateChanged = false;   // the date editor changed since the last colour picture
    ReadingClock Clock;         // the clock the plot's times are read on (UT by default)
};

class SunView : public QWidget {
    Q_OBJECT
public:
    explicit SunView(QWidget* parent = nullptr);
    ~SunView() override;

    // Fills the day table, rebuilds the colour of the day when the station
    // label or the date changed (or none was made yet) and redraws the plot.
    void ComputeSunMoonDay(const SunViewInput& in);
    // Redraws the plot from the current table (after a click or Kp change).
    void MakeSunMoonElevationplot();
    // Starts the colour-of-the-day job for the current table's day.
    void MakePerezAllsky();

    // A press at (x, y) in widget pixels on the plot: records the click
    // height, selects the hour under it (emitting hourChosen) and redraws.
    void Image59MouseDown(double x, double y);

    const SunMoonDay& Day() const { return day_; }
    // The plot's texts that tell a time, as last drawn.
    SunPlotTimeTexts TimeTexts() const { return SunPlotTimes(day_, input_.Clock); }
    const QImage& PlotImage() const { return plot_; }      // Image59's bitmap
    const QImage& DayColourImage() const { return perez_; } // Image66's bitmap
    double PerezOpacity() const { return perezOpacity_; }
    bool PerezJobRunning() const { return perezPending_ > 0; }
    QToolButton* WeatherButton() const { return image67_; }
    // Where the plot is drawn inside the widget.
    QRectF PlotRect() const;

signals:
    // The user picked an hour: the instant HourTime[k].
    void hourChosen(TDateTime t);
    // The weather-map button was clicked.
    void weatherMapRequested();
    // A new colour-of-the-day picture has been installed.
    void dayColourReady();

protected:
    void paintEvent(class QPaintEvent*) override;
    void mousePressEvent(class QMouseEvent* e) override;
    void resizeEvent(class QResizeEvent* e) override;
    bool eventFilter(QObject* watched, class QEvent* e) override;

private:
    void ApplyDayColourGrid(quint64 generation, const std::vector<TAlphaColor>& grid);

    SunMoonDay day_;
    SunViewInput input_;
    QImage plot_;
    QImage perez_;
    double perezOpacity_ = 1.0;
    quint64 perezGeneration_ = 0;
    int perezPending_ = 0;
    int perezBottom_ = -10;
    bool perezMade_ = false;
    QToolButton* image67_;
    QVariantAnimation* floatAnimationPerez_;
};

// The daylight dome of the sky view. MakePerezAllskyImage starts a job;
// when it finishes (and is still the newest) DomeImage() holds the 640 x 640
// picture and domeReady is emitted.
class SunDome : public QObject {
    Q_OBJECT
public:
    explicit SunDome(QObject* parent = nullptr);
    ~SunDome() override;

    // `eph` is copied; latitude/longitude in degrees; t the clock time.
    void MakePerezAllskyImage(const Ephemeris& eph, long double latitude, long double longitude,
                              TDateTime t);
    const QImage& DomeImage() const { return image_; }
    bool Running() const { return pending_ > 0; }

signals:
    void domeReady(const QImage& image);

private:
    QImage image_;
    quint64 generation_ = 0;
    int pending_ = 0;
};

// The process-wide dome (created on first use, owned by the application
// object): the sun view's refresh fills it, the sky view reads it.
SunDome& SharedSunDome();
// The newest dome picture (null until the first job finished).
QImage PerezAllskyImage();

}  // namespace velmora
