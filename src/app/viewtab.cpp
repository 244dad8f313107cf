#include "app/viewtab.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QResizeEvent>
#include <QSlider>
#include <QStyle>
#include <QToolButton>

#include "app/kpgaugewidget.h"
#include "app/overlay.h"

namespace velmora {

ViewTab::ViewTab(const ViewTabNames& n, QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(pal);

    date_ = MakeOverlayText(this, n.dateText, 10);
    kp_ = MakeOverlayText(this, n.kpText, 11);
    station_ = MakeOverlayText(this, n.stationText, 11);
    storm_ = MakeOverlayText(this, n.stormText, 12);
    storm_->setAlignment(Qt::AlignCenter);
    storm_->setWordWrap(true);
    status_ = MakeOverlayText(this, n.status, 9);
    station_->hide();
    storm_->hide();
    tonight_ = MakeOverlayText(this, "TonightLine", 10);
    tonight_->setWordWrap(true);
    tonight_->hide();

    timeBar_ = new QWidget(this);
    timeBar_->setObjectName(n.timeBar);
    timeBar_->setStyleSheet("#" + QString(n.timeBar) +
                            " { background: rgba(0, 0, 0, 110); border-radius: 6px; }");
    timeBar_->setAttribute(Qt::WA_StyledBackground);
    auto* row = new QHBoxLayout(timeBar_);
    row->setContentsMargins(6, 2, 6, 2);
    warning_ = new QLabel(timeBar_);
    warning_->setObjectName(n.warningIcon);
    warning_->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(16, 16));
    warning_->setToolTip("The time or Kp shown is not the live one");
    warning_->hide();
    slider_ = new QSlider(Qt::Horizontal, timeBar_);
    slider_->setObjectName(n.slider);
    slider_->setRange(0, 86399);
    slider_->setToolTip("Time of day (UT)");
    time_ = new QLabel("00:00", timeBar_);
    time_->setObjectName(n.timeText);
    time_->setStyleSheet("color: white;");
    now_ = new QToolButton(timeBar_);
    now_->setObjectName(n.nowButton);
    now_->setText("Now");
    now_->setToolTip("Back to the current time and the forecast Kp");
    row->addWidget(warning_);
    row->addWidget(slider_, 1);
    row->addWidget(time_);
    row->addWidget(now_);

    gauge_ = new KpGaugeWidget(n.gauge, this);

    connect(slider_, &QSlider::sliderReleased, this, [this] { emit timeChosen(slider_->value()); });
    connect(slider_, &QSlider::actionTriggered, this, [this](int action) {
        // Clicks on the groove and keyboard steps choose a time too.
        if (action != QAbstractSlider::SliderMove && !slider_->isSliderDown())
            QMetaObject::invokeMethod(this, [this] { emit timeChosen(slider_->value()); },
                                      Qt::QueuedConnection);
    });
    connect(now_, &QToolButton::clicked, this, &ViewTab::nowClicked);
}

void ViewTab::setView(QWidget* view) {
    delete view_;
    view_ = view;
    view_->setParent(this);
    view_->lower();
    view_->show();
    layoutOverlays();
}

void ViewTab::applyScale(const ResizeFactors& f) {
    factors_ = f;
    for (QLabel* l : {date_, kp_, station_, status_}) ScaleOverlayFont(l, f.T);
    QFont font = storm_->font();
    font.setPixelSize(std::max(9, static_cast<int>(12.0 * f.fontY)));
    storm_->setFont(font);
    storm_->adjustSize();
    layoutOverlays();
}

void ViewTab::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    layoutOverlays();
}

void ViewTab::layoutOverlays() {
    const int w = width(), h = height();
    const int m = 6;
    if (view_) view_->setGeometry(0, 0, w, h);
    date_->adjustSize();
    date_->move(m, m);
    kp_->adjustSize();
    kp_->move(w - kp_->width() - m, m);
    station_->adjustSize();
    station_->move(m, date_->y() + date_->height() + m);
    storm_->setMaximumWidth(w - 2 * m);
    storm_->adjustSize();
    storm_->move((w - storm_->width()) / 2, kp_->y() + kp_->height() + m);
    const int barH = static_cast<int>(34 * factors_.T);
    status_->adjustSize();
    status_->setFixedWidth(w - 2 * m);
    status_->move(m, h - status_->height() - m);
    timeBar_->setGeometry(m, status_->y() - barH - m, w - 2 * m, barH);
    // Tonight's line just above the time bar, where the globe and the sky leave room.
    // (clear of the buttons at the right edge and the globe's snapshot button).
    const int lineW = std::max(80, w - 2 * m - static_cast<int>(60 * factors_.T));
    tonight_->setFixedWidth(lineW);
    tonight_->setFixedHeight(tonight_->heightForWidth(lineW));
    tonight_->move(m, timeBar_->y() - tonight_->height() - static_cast<int>(30 * factors_.T));
    const int g = static_cast<int>(100 * factors_.T);
    gauge_->setFixedSize(g, g);
    gauge_->move(w - g - m, kp_->y() + kp_->height() + m);
    storm_->move((w - storm_->width()) / 2, gauge_->y() + g / 2 + m);

    for (QWidget* o : {static_cast<QWidget*>(date_), static_cast<QWidget*>(kp_),
                       static_cast<QWidget*>(station_), static_cast<QWidget*>(storm_), static_cast<QWidget*>(tonight_),
                       static_cast<QWidget*>(status_), timeBar_, static_cast<QWidget*>(gauge_)})
        o->raise();
    layoutExtras();
}

}  // namespace velmora
