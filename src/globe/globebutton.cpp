/*
 * Draws a round icon button that fades between half and full opacity. Mouse entry and exit start
 * an animation whose steps write opacity_ and request a repaint, and paintEvent applies that value
 * to the whole picture. SetHighlighted bypasses the animation and sets the opacity directly. A
 * click is emitted on release, not on press.
 */
#include "globe/globebutton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace velmora {

GlobeButton::GlobeButton(Icon icon, const char* objectName, QWidget* parent)
    : QWidget(parent), icon_(icon), anim_(new QVariantAnimation(this)) {
    setObjectName(objectName);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::PointingHandCursor);
    anim_->setDuration(200);
    connect(anim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        opacity_ = v.toDouble();
        update();
    });
}

bool GlobeButton::Animating() const { return anim_->state() == QAbstractAnimation::Running; }

void GlobeButton::AnimateTo(double target) {
    // Starting from the current opacity lets a fade reverse midway without a jump, as when the
    // mouse leaves after 100 ms.
    anim_->stop();
    anim_->setStartValue(opacity_);
    anim_->setEndValue(target);
    anim_->start();
}

void GlobeButton::SetHighlighted(bool on) {
    highlighted_ = on;
    // A fade still running would overwrite the opacity set below.
    anim_->stop();
    opacity_ = on ? 1.0 : (underMouse() ? 1.0 : 0.5);
    update();
}

void GlobeButton::enterEvent(QEnterEvent*) { AnimateTo(1.0); }

void GlobeButton::leaveEvent(QEvent*) { AnimateTo(highlighted_ ? 1.0 : 0.5); }

// Accepting the press keeps it from the parent widget and makes Qt deliver the matching release
// here.
void GlobeButton::mousePressEvent(QMouseEvent* e) { e->accept(); }

void GlobeButton::mouseReleaseEvent(QMouseEvent* e) {
    // Releasing outside the rectangle cancels the click.
    if (rect().contains(e->position().toPoint())) emit clicked();
    e->accept();
}

void GlobeButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(opacity_);
    // Half of the 2-pixel outline lies outside the ellipse, so the inset keeps it from being
    // clipped.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(QColor(0, 0, 0, 140));
    p.drawEllipse(r);
    const QPointF c = r.center();
    // Icon sizes scale with this quarter width: a button 43 pixels wide leaves 40 for r, and s is
    // 10.
    const double s = r.width() / 4;
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    switch (icon_) {
    case Icon::Home: {
        QPainterPath path;
        path.moveTo(c.x() - s, c.y());
        path.lineTo(c.x(), c.y() - s);
        path.lineTo(c.x() + s, c.y());
        // A second moveTo starts the walls as a separate stroke, unconnected to the roof.
        path.moveTo(c.x() - 0.7 * s, c.y() - 0.2 * s);
        path.lineTo(c.x() - 0.7 * s, c.y() + s);
        path.lineTo(c.x() + 0.7 * s, c.y() + s);
        path.lineTo(c.x() + 0.7 * s, c.y() - 0.2 * s);
        p.drawPath(path);
        break;
    }
    case Icon::Info:
        p.drawLine(QPointF(c.x(), c.y() - 0.1 * s), QPointF(c.x(), c.y() + s));
        p.setBrush(Qt::white);
        // The dot has a fixed radius and does not grow with the button.
        p.drawEllipse(QPointF(c.x(), c.y() - 0.7 * s), 1.5, 1.5);
        break;
    case Icon::ZoomIn:
        p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - s), QPointF(c.x(), c.y() + s));
        break;
    case Icon::ZoomOut:
        p.drawLine(QPointF(c.x() - s, c.y()), QPointF(c.x() + s, c.y()));
        break;
    case Icon::Stars: {
        QPainterPath path;
        for (int k = 0; k < 10; ++k) {
            // Ten corners lie 36 degrees apart. The first is at -90 degrees, which points up
            // because y grows downwards.
            const double a = -M_PI / 2 + k * M_PI / 5;
            // Even corners are the outer tips and odd ones the inner notches, which gives five
            // points.
            const double rr = (k % 2) ? 0.45 * s : 1.1 * s;
            const QPointF q(c.x() + rr * std::cos(a), c.y() + rr * std::sin(a));
            if (k == 0) path.moveTo(q); else path.lineTo(q);
        }
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    }
}

}  // namespace velmora
