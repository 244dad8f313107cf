/*
 * Draws the controller's hours as a strip picture and turns pointer positions on that picture back
 * into hours. Changes of the timeline, the nowcast, the strip's size or the shown hour lead to
 * Show, which builds the whole picture anew. Tooltips and clicks go the other way: widget
 * position, logical picture pixels, design pixels, then an index into Hours(). A click leaves as a
 * signal, and the settings controls act on the controller directly.
 */
#include "app/tonightview.h"

#include <QCheckBox>
#include <QDateTime>
#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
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
                         std::vector<ViewTab*> lineTabs, ChosenTime chosen, ClockFn clock, QObject* parent)
    : QObject(parent),
      tonight_(tonight),
      forecast_(forecast),
      settings_(settings),
      lineTabs_(std::move(lineTabs)),
      chosen_(std::move(chosen)),
      clock_(std::move(clock)),
      strip_(forecast.tonightStrip()) {
    // Filled in before valueChanged is connected, so showing the stored threshold does not write
    // it back rounded: a stored 37.5 is passed to the box as 38 and stays 37.5 until the user
    // changes it. Zero stands for off.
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
    // Resize, show and tooltip events of the strip are handled in eventFilter, without a subclass
    // of the picture widget.
    strip_->installEventFilter(this);
}

double TonightView::StripScale() const {
    // A strip not on screen has no meaningful size yet: the plain picture.
    if (!strip_->isVisible()) return 1;
    return TonightStripGeometryFor(strip_->size(), static_cast<int>(tonight_.Hours().size())).Scale;
}

namespace {
// The strip's geometry of the picture on show (drawn for its own size).
TonightStripGeometry ShownGeometry(const QImage& pic, int hours) {
    return TonightStripGeometryFor(pic.deviceIndependentSize().toSize(), hours);
}
}  // namespace

bool TonightView::eventFilter(QObject* watched, QEvent* e) {
    // Only the strip's own pointer is compared: the strip also sends events
    // while the forecast tab around it is being destroyed.
    if (watched != strip_ || tonight_.Hours().empty()) return QObject::eventFilter(watched, e);
    // Show runs only when the picture no longer matches the strip's size or pixel ratio, so
    // showing an unchanged strip again draws nothing. The event still goes on to the strip.
    const bool sized = e->type() == QEvent::Resize || e->type() == QEvent::Show;
    if (sized && strip_->isVisible()) {
        const QImage& pic = strip_->picture();
        if (pic.deviceIndependentSize().toSize() != strip_->size() || pic.devicePixelRatio() != strip_->devicePixelRatioF())
            Show();
    }
    if (e->type() == QEvent::ToolTip) {
        // The hour under the pointer says what its chance is made of.
        auto* help = static_cast<QHelpEvent*>(e);
        const QImage& pic = strip_->picture();
        const QRectF r = strip_->pictureRect();
        const auto& hours = tonight_.Hours();
        if (!pic.isNull() && !r.isEmpty()) {
            const QSizeF logical = pic.deviceIndependentSize();
            const TonightStripGeometry g = ShownGeometry(pic, static_cast<int>(hours.size()));
            // With the picture 800 logical pixels wide shown in a rectangle 400 wide starting at x
            // = 50, a pointer at 150 gives (150 - 50) / 400 * 800 = 200; at scale 2 that is design
            // pixel 100.
            const QPointF inPicture((help->pos().x() - r.x()) / r.width() * logical.width(),
                                    (help->pos().y() - r.y()) / r.height() * logical.height());
            const int i = g.HourAt(inPicture / g.Scale);
            // A negative index means no hour lies there, and the event takes its normal course.
            if (i >= 0) {
                QToolTip::showText(help->globalPos(),
                                   TonightHourText(hours[static_cast<std::size_t>(i)], Clock()),
                                   strip_);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, e);
}

void TonightView::Show() {
    const std::vector<TonightHour>& hours = tonight_.Hours();
    TonightStripInput strip;
    strip.Hours = hours;
    strip.Clock = Clock();
    strip.CloudsShown = tonight_.CloudsKnown();
    const TDateTime chosen = chosen_();
    // Each hour includes its start and excludes its end: 22:59 outlines the 22 cell, 23:00 the
    // next. A chosen time outside the timeline leaves ChosenHour at its default.
    for (std::size_t i = 0; i < hours.size(); ++i)
        if (chosen >= hours[i].Time && chosen < hours[i].Time + 1.0 / 24) strip.ChosenHour = static_cast<int>(i);
    // On screen: drawn for the strip's size and pixel ratio; hidden: the
    // plain picture.
    if (strip_->isVisible()) {
        strip.Size = strip_->size();
        strip.PixelRatio = strip_->devicePixelRatioF();
    }
    drawnScale_ = StripScale();
    strip_->setPicture(MakeTonightStrip(strip));
}

void TonightView::OnTick(TDateTime shown) {
    // Ticks within one hour stop here. shownHour_ starts at -1, so the first tick of a present-day
    // time draws.
    const TDateTime hour = WholeHour(shown);
    if (hour == shownHour_) return;
    shownHour_ = hour;
    Show();
}

void TonightView::OnHeavyRefresh(TDateTime) {}

void TonightView::StripPressed(double x, double y, double w, double h) {
    const QImage& pic = strip_->picture();
    // Also keeps the divisions by w and h below from dividing by zero.
    if (pic.isNull() || w <= 0 || h <= 0) return;
    // The picture's logical pixels, then the strip's design pixels.
    const QSizeF logical = pic.deviceIndependentSize();
    const int n = static_cast<int>(tonight_.Hours().size());
    const TonightStripGeometry g = ShownGeometry(pic, n);
    const int i = g.HourAt(QPointF(x / w * logical.width(), y / h * logical.height()) / g.Scale);
    if (i < 0) return;
    emit hourChosen(tonight_.Hours()[static_cast<std::size_t>(i)].Time);
    Show();
}

}  // namespace velmora
