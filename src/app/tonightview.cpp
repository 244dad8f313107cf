#include "app/tonightview.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QSpinBox>
#include <cmath>

#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "app/viewtab.h"
#include "spaceweather/tonight.h"
#include "spaceweather/tonightstrip.h"

namespace velmora {

TonightView::TonightView(TonightController& tonight, ForecastTab& forecast, SettingsTab& settings,
                         std::vector<ViewTab*> lineTabs, ChosenTime chosen, QObject* parent)
    : QObject(parent),
      tonight_(tonight),
      forecast_(forecast),
      settings_(settings),
      lineTabs_(std::move(lineTabs)),
      chosen_(std::move(chosen)),
      strip_(forecast.tonightStrip()) {
    const int threshold = tonight_.Threshold() ? static_cast<int>(std::lround(*tonight_.Threshold())) : 0;
    settings_.tonightThreshold()->setValue(threshold);
    connect(settings_.tonightThreshold(), &QSpinBox::valueChanged, this, [this](int v) {
        tonight_.SetThreshold(v > 0 ? std::optional<double>(v) : std::nullopt);
    });
    connect(settings_.showNowcast(), &QCheckBox::toggled, this, [this](bool on) {
        emit nowcastToggled(on);
        if (on) tonight_.FetchNowcast();
    });
    connect(&tonight_, &TonightController::timelineChanged, this, &TonightView::Show);
    connect(&tonight_, &TonightController::nowcastChanged, this, &TonightView::Show);
    connect(strip_, &PictureView::pressed, this, &TonightView::StripPressed);
    strip_->installEventFilter(this);
}

double TonightView::StripScale() const {
    // A strip not on screen has no meaningful size yet: the plain picture.
    if (!strip_->isVisible()) return 1;
    return TonightStripScale(strip_->size(), static_cast<int>(tonight_.Hours().size()));
}

bool TonightView::eventFilter(QObject* watched, QEvent* e) {
    // Only the strip's own pointer is compared: the strip also sends events
    // while the forecast tab around it is being destroyed.
    const bool sized = e->type() == QEvent::Resize || e->type() == QEvent::Show;
    if (sized && watched == strip_ && !tonight_.Hours().empty() && StripScale() != drawnScale_) Show();
    return QObject::eventFilter(watched, e);
}

void TonightView::Show() {
    const std::vector<TonightHour>& hours = tonight_.Hours();
    TonightStripInput strip;
    strip.Hours = hours;
    strip.LocalOffsetSeconds = QDateTime::currentDateTime().offsetFromUtc();
    strip.CloudsShown = tonight_.CloudsKnown();
    const TDateTime chosen = chosen_();
    for (std::size_t i = 0; i < hours.size(); ++i)
        if (chosen >= hours[i].Time && chosen < hours[i].Time + 1.0 / 24) strip.ChosenHour = static_cast<int>(i);
    strip.Scale = StripScale();
    drawnScale_ = strip.Scale;
    strip_->setPicture(MakeTonightStrip(strip));
}

void TonightView::OnTick(TDateTime shown) {
    const TDateTime hour = WholeHour(shown);
    if (hour == shownHour_) return;
    shownHour_ = hour;
    Show();
}

void TonightView::OnHeavyRefresh(TDateTime) {}

void TonightView::StripPressed(double x, double y, double w, double h) {
    const QImage& pic = strip_->picture();
    if (pic.isNull() || w <= 0 || h <= 0) return;
    // The picture's own pixels, then the unscaled strip's.
    const int i = TonightStripHourAt(x / w * pic.width() / drawnScale_, y / h * pic.height() / drawnScale_,
                                     static_cast<int>(tonight_.Hours().size()));
    if (i < 0) return;
    emit hourChosen(tonight_.Hours()[static_cast<std::size_t>(i)].Time);
    Show();
}

}  // namespace velmora
