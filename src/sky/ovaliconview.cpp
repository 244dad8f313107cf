/*
 * Shows a finished icon picture with two text labels and fades it as the pointer enters or leaves.
 * The fades drive setIconOpacity through the iconOpacity property, and each step schedules a
 * repaint in which paintEvent draws the stored picture at the current opacity.
 */
#include "sky/ovaliconview.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

namespace velmora {

namespace {
constexpr int kIconSide = 125;
}

OvalIconView::OvalIconView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image10"));
    setFixedSize(kIconSide, kIconSide + 22);
    setCursor(Qt::PointingHandCursor);
    setToolTip(tr("The auroral oval in this sky; click for the sky view"));
    coverage_ = new QLabel(this);
    coverage_->setObjectName(QStringLiteral("Text9"));
    coverage_->setAlignment(Qt::AlignCenter);
    coverage_->setStyleSheet(QStringLiteral("color: white; font-size: 13px; font-weight: bold;"));
    // Integer division makes 125 / 2 equal 62, so the label spans y 44 to 80, around the picture's
    // middle.
    coverage_->setGeometry(0, kIconSide / 2 - 18, kIconSide, 36);
    coverage_->setToolTip(tr("Share of the sky under the auroral oval"));
    coverage_->setAttribute(Qt::WA_TransparentForMouseEvents);
    chance_ = new QLabel(this);
    chance_->setObjectName(QStringLiteral("Text7"));
    chance_->setAlignment(Qt::AlignCenter);
    chance_->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
    chance_->setGeometry(0, kIconSide, kIconSide, 20);
    chance_->setToolTip(tr("Chance of seeing aurora"));
    chance_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void OvalIconView::setIcon(const QImage& icon, const QString& coverage, const QString& chance) {
    icon_ = icon;
    coverage_->setText(coverage);
    chance_->setText(chance);
    update();
}

void OvalIconView::setIconOpacity(double o) {
    opacity_ = o;
    update();
}

void OvalIconView::animateTo(double o) {
    auto* a = new QPropertyAnimation(this, "iconOpacity", this);
    // With no start value set, the fade begins at the current opacity, so a pointer leaving at
    // 0.85 fades from there to 0.7.
    a->setDuration(200);
    a->setEndValue(o);
    a->start(QAbstractAnimation::DeleteWhenStopped);
}

void OvalIconView::paintEvent(QPaintEvent*) {
    if (icon_.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Affects the picture alone; the labels are child widgets and paint themselves.
    p.setOpacity(opacity_);
    p.drawImage(QRectF(0, 0, kIconSide, kIconSide), icon_);
}

void OvalIconView::mouseReleaseEvent(QMouseEvent* e) {
    // A press keeps the mouse grabbed, so the release can arrive from outside; dragging off the
    // widget cancels the click.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) emit clicked();
}

void OvalIconView::enterEvent(QEnterEvent*) { animateTo(1.0); }
void OvalIconView::leaveEvent(QEvent*) { animateTo(0.7); }

}  // namespace velmora
