/*
 * Draws a Kp dial and turns left-button presses, drags and releases on it into Kp values. Pointer
 * input does not touch the shown value: it goes out through kpChosen, and the needle moves when
 * setKp() is called. A separate known flag fades the dial and puts words over it without changing
 * the Kp it holds.
 */
#include "app/kpgaugewidget.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/kprange.h"
#include "spaceweather/kpgauge.h"

namespace velmora {

KpGaugeWidget::KpGaugeWidget(const char* objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setFixedSize(100, 100);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Kp gauge: drag the needle to set Kp by hand");
}

void KpGaugeWidget::setKp(long double kp) {
    kp = ClampKp(kp, kp_);
    if (kp == kp_) return;
    kp_ = kp;
    update();
}

void KpGaugeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int side = std::min(width(), height());
    if (!known_) p.setOpacity(0.35);
    // The image is made in device pixels and drawn into logical ones, so it stays sharp on dense
    // screens: side 100 at ratio 2 gives a 200 pixel image.
    p.drawImage(QRect(0, 0, side, side), MakeKpGauge(kp_, side * devicePixelRatioF()));
    if (known_) return;
    p.setOpacity(1);
    QFont f = font();
    f.setPixelSize(std::max(10, side / 8));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, side, side), Qt::AlignCenter | Qt::TextWordWrap, "no forecast yet");
}

void KpGaugeWidget::setKnown(bool known) {
    if (known == known_) return;
    known_ = known;
    setToolTip(known ? QString("Kp gauge: drag the needle to set Kp by hand")
                     : QString("No Kp forecast for now yet: drag the needle to try a Kp by hand"));
    update();
}

void KpGaugeWidget::pick(QMouseEvent* e, bool released) {
    // The rule works in the gauge's 100 x 100 design pixels.
    const double scale = 100.0 / std::max(1, std::min(width(), height()));
    // A point without a Kp gives no value, and then no signal goes out, even on release.
    const auto kp = GaugeKpFromPoint(e->position().x() * scale, e->position().y() * scale, 100, 100);
    if (kp) emit kpChosen(static_cast<double>(ClampKp(*kp)), released);
}

void KpGaugeWidget::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pick(e, false);
}

void KpGaugeWidget::mouseMoveEvent(QMouseEvent* e) {
    // Move events carry no button() of their own, so the held buttons are asked.
    if (e->buttons() & Qt::LeftButton) pick(e, false);
}

void KpGaugeWidget::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pick(e, true);
}

}  // namespace velmora
