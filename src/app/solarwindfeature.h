#pragma once
// The solar wind measured now upstream at L1: the one-minute magnetometer
// and plasma files, when that wind reaches Earth, the hemispheric power
// and the one-minute Kp estimate, each one feed of the public service; a
// seven-day store of the minutes; the panel on the forecast tab (Bz with
// the ±Bt envelope, speed, density over 2, 6 or 24 hours); a line on the
// globe and the sky with the data's age; the newest one-minute Kp
// estimate, published in the core for the night timeline; and the opt-in
// substorm watch that notifies when the field has turned south over a dark
// station (outside the user's quiet hours).

#include <memory>
#include <optional>

#include "app/feature.h"
#include <QImage>
#include <QWidget>

#include "spaceweather/solarwind.h"
#include "spaceweather/solarwindplot.h"

class QCheckBox;
class QSpinBox;
class QLabel;
class QToolButton;

namespace velmora {

class ProductFeed;
class SolarWindPanel;
class TonightController;

// The forecast tab's solar-wind panel: a caption, the span buttons and
// the picture, drawn at the panel's own size and pixel ratio.
class SolarWindPanel : public QWidget {
public:
    explicit SolarWindPanel(QWidget* parent = nullptr);
    void SetInput(SolarWindPlotInput in);
    void SetCaption(const QString& text);
    int WindowHours() const { return hours_; }
    // The picture as last drawn (for tests).
    const QImage& Picture() const { return picture_; }
    QToolButton* SpanButton(int hours) const;

protected:
    void paintEvent(class QPaintEvent*) override;
    void resizeEvent(class QResizeEvent*) override;

private:
    void Redraw();
    SolarWindPlotInput in_;
    int hours_ = 6;
    QLabel* caption_;
    QWidget* plotArea_;
    QToolButton* spans_[3];
    QImage picture_;
};

class SolarWindFeature : public Feature {
    Q_OBJECT
public:
    SolarWindFeature(AppCore& core, const TabHost& tabs, const AppServices& services, TonightController& tonight);
    ~SolarWindFeature() override;
    void Attach() override;
    void OnTick(TDateTime clockTime) override;

    const SolarWindSeries& Store() const { return store_; }
    ProductFeed* Mag() const { return mag_; }
    ProductFeed* Wind() const { return wind_; }
    // The line of the globe and the sky ("Bz −7.4 nT, south 42 min · ...").
    QString LineText() const;
    SolarWindPanel* Panel() const { return panel_; }
    // The newest one-minute Kp estimate with its minute, when one is in
    // (published as the core's KpEstimateNow).
    std::optional<KpEstimate> NewestKpEstimate() const;

private:
    void StoreFresh(const SolarWindSeries& fresh);
    void ShowLine();
    void CheckSubstorm();

    TonightController& tonight_;
    ProductFeed* mag_ = nullptr;
    ProductFeed* wind_ = nullptr;
    ProductFeed* propagated_ = nullptr;
    ProductFeed* hemiPower_ = nullptr;
    ProductFeed* kpMinutes_ = nullptr;
    SolarWindSeries store_;
    QString storeFile_;
    SolarWindPanel* panel_ = nullptr;
    QLabel* lines_[2] = {nullptr, nullptr};
    QCheckBox* watch_ = nullptr;
    QSpinBox* quiet_[2] = {nullptr, nullptr};  // quiet hours from, to (local)
    std::optional<TDateTime> lastWatch_;
};

}  // namespace velmora
