/*
 * Runs one text through a sequential animation group: slide in, a 3 s pause, scroll out. The
 * animations write textX and textY through the property setters, and each write schedules a
 * repaint that draws the text there. When the group reaches its end the strip hides and reports
 * finished.
 */
#include "app/alertbanner.h"

#include <QPainter>
#include <QPauseAnimation>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace velmora {

AlertBanner::AlertBanner(QWidget* parent) : QWidget(parent) {
    setObjectName("Rectangle3");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(416, 32);
    hide();
    slideIn_ = new QPropertyAnimation(this, "textY", this);
    slideIn_->setDuration(500);
    scroll_ = new QPropertyAnimation(this, "textX", this);
    scroll_->setDuration(20000);
    group_ = new QSequentialAnimationGroup(this);
    group_->addAnimation(slideIn_);
    group_->addPause(3000);
    group_->addAnimation(scroll_);
    connect(group_, &QSequentialAnimationGroup::finished, this, [this] {
        hide();
        emit finished();
    });
}

bool AlertBanner::Running() const {
    return group_->state() == QAbstractAnimation::Running;
}

bool AlertBanner::SlidingIn() const {
    return Running() && group_->currentAnimation() == slideIn_;
}

void AlertBanner::Show(const QString& text) {
    // Stopping midway does not emit finished, so a new text can replace a running one without
    // hiding the strip.
    group_->stop();
    text_ = text;
    QFont f = font();
    f.setPixelSize(18);
    setFont(f);
    const QFontMetricsF fm(f);
    const double textHeight = fm.height();
    const double textWidth = fm.horizontalAdvance(text_);
    // The strip is laid out with the window, not scaled: the text drops in
    // at its left end, then runs out to the left until its end has passed.
    constexpr double kLeft = 8;
    // With a strip 32 high and text 22 high, the top edge moves from -22 to 5.
    slideIn_->setStartValue(-textHeight);
    slideIn_->setEndValue((height() - textHeight) / 2);
    scroll_->setStartValue(kLeft);
    scroll_->setEndValue(-textWidth);
    // The slide-in drives only textY, so textX must be reset here; after a full run it still
    // stands at -textWidth.
    textX_ = kLeft;
    textY_ = -textHeight;
    show();
    raise();
    group_->start();
}

void AlertBanner::setTextX(double x) {
    textX_ = x;
    update();
}

void AlertBanner::setTextY(double y) {
    textY_ = y;
    update();
}

void AlertBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setOpacity(0.4);
    p.fillRect(rect(), QColor::fromRgba(0xFF4CB2F9));
    p.setOpacity(1.0);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::white);
    p.setFont(font());
    const QFontMetricsF fm(font());
    // drawText places the baseline, so the ascent is added to the top edge.
    p.drawText(QPointF(textX_, textY_ + fm.ascent()), text_);
}

}  // namespace velmora
