/*
 * Draws an amber arrow turned by an angle and shows it in a widget laid over the compass dial.
 * Each paint asks the compassRotation callback anew and adds its turn to the stored course. An
 * event filter on the dial keeps both geometries equal.
 */
#include "sky/courseneedle.h"

#include <QEvent>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

namespace velmora {

QImage MakeCourseNeedle(double angle) {
    QImage img(250, 250, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre the arrow turns about it; negative y points up, so the tip is
    // at -58.
    p.translate(125, 125);
    p.rotate(angle);
    const QColor amber = QColor::fromRgba(kCourseNeedleColor);
    p.setPen(QPen(QColor(0, 0, 0, 160), 2));
    p.setBrush(amber);
    // Shaft from the tail to the base of the head, then the head.
    p.drawPolygon(QPolygonF({QPointF(-4, 36), QPointF(4, 36), QPointF(4, -36), QPointF(13, -36), QPointF(0, -58),
                             QPointF(-13, -36), QPointF(-4, -36)}));
    return img;
}

CourseNeedle::CourseNeedle(QWidget* dial, std::function<double()> compassRotation)
    : QWidget(dial->parentWidget()), dial_(dial), compassRotation_(std::move(compassRotation)) {
    setObjectName("Image64");
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setToolTip("Course over the last fixes");
    setGeometry(dial_->geometry());
    dial_->installEventFilter(this);
    hide();
}

void CourseNeedle::setCourse(double course, bool showNeedle) {
    course_ = course;
    // A false showNeedle leaves a visible needle visible; it only keeps a hidden one from
    // appearing.
    if (showNeedle && isHidden()) show();
    raise();
    update();
}

double CourseNeedle::shownAngle() const {
    // fmod keeps the sign, so a sum of -30 stays -30 and becomes 330 below.
    const double a = std::fmod(course_ + (compassRotation_ ? compassRotation_() : 0.0), 360.0);
    return a < 0 ? a + 360 : a;
}

void CourseNeedle::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(rect(), MakeCourseNeedle(shownAngle()));
}

bool CourseNeedle::eventFilter(QObject* o, QEvent* e) {
    if (o == dial_ && (e->type() == QEvent::Move || e->type() == QEvent::Resize)) setGeometry(dial_->geometry());
    return QWidget::eventFilter(o, e);
}

}  // namespace velmora
