/*
 * Shows the all-sky picture as a stack of images painted by paintEvent, and lets the user zoom,
 * pan, turn and press it. Drags, gestures, the wheel and the dial change the picture rectangle or
 * the rotation and ask for a repaint; new sky images come from MakeSkyView. A press is mapped by
 * toBitmap into the picture's 640-pixel frame, resolved by SkyHitTest against the positions the
 * last render left, and followed by a new render. setSources has to come first, because nothing is
 * rendered without an ephemeris and a ready catalogue. The view places its own menu and compass
 * until the owner places one of them.
 */
#include "sky/skyview.h"

#include <QDial>
#include <QEnterEvent>
#include <QGestureEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QVariantAnimation>
#include <QRadialGradient>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <cmath>

#include "astro/timescales.h"

namespace velmora {

namespace {

constexpr double kMinPictureSize = 64;  // zooming out stops here
constexpr int kCompassSize = 125;

double Wrap360(double a) { return static_cast<double>(WrapAngle(a, 360.0L)); }

// The fixed backdrop under the sky layers: a dark disc.
QImage Backdrop() {
    QImage img(320, 320, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient radius is 160 px, so the dark colour ends at 0.74 * 160 = 118 px and is fully
    // transparent from 120 px on. The narrow step between the two stops softens the rim.
    QRadialGradient g(160, 160, 160);
    g.setColorAt(0, QColor(20, 30, 60));
    g.setColorAt(0.74, QColor(5, 8, 25));
    g.setColorAt(0.75, QColor(0, 0, 0, 0));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QRectF(0, 0, 320, 320));
    return img;
}

void AnimateOpacity(QWidget* w, double to) {
    auto* eff = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    // Needs the opacity effect that addMenuButton installs; a widget without one is left as it is.
    if (!eff) return;
    // No start value is set, so the fade begins at the current opacity and does not jump when the
    // pointer leaves halfway through a fade-in.
    auto* anim = new QPropertyAnimation(eff, "opacity", w);
    anim->setDuration(200);
    anim->setEndValue(to);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace

SkyView::SkyView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Image6"));
    // Without tracking, moves would arrive only while a button is held, and moveTo could not show
    // satellite names on hover.
    setMouseTracking(true);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0, 0, 0));
    setPalette(pal);
    // Grabbed gestures arrive as QEvent::Gesture in event(), which has no handler of its own in
    // QWidget.
    grabGesture(Qt::PinchGesture);
    grabGesture(Qt::PanGesture);
    background_ = Backdrop();
    compass_ = MakeCompass();
    horizon_ = MakeCompassHorizon(0xFF000000);

    const QString boxStyle = QStringLiteral(
        "QLabel { background: rgba(20,20,30,200); color: white; border: 1px solid #888; "
        "border-radius: 4px; padding: 3px; font-size: 13px; }");
    info_ = new QLabel(this);
    info_->setObjectName(QStringLiteral("Rectangle1"));
    info_->setStyleSheet(boxStyle);
    info_->hide();
    hint_ = new QLabel(this);
    hint_->setObjectName(QStringLiteral("Rectangle4"));
    hint_->setStyleSheet(boxStyle);
    hint_->hide();
    state_ = new QLabel(this);
    state_->setObjectName(QStringLiteral("SkyStateText"));
    state_->hide();  // the tab shows it (stateTextChanged)

    rotationLabel_ = new QLabel(this);
    rotationLabel_->setObjectName(QStringLiteral("Text13"));
    rotationLabel_->setStyleSheet(QStringLiteral("color: white; font-size: 13px;"));
    rotationLabel_->setAlignment(Qt::AlignCenter);
    // Lets a press on the rotation text fall through to the view beneath.
    rotationLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);

    dial_ = new QDial(this);
    dial_->setObjectName(QStringLiteral("ArcDial1"));
    dial_->setRange(0, 359);
    dial_->setWrapping(true);
    dial_->setFixedSize(kCompassSize, kCompassSize);
    // The dial is made fully transparent instead of hidden, because a hidden widget gets no mouse
    // events. What the user sees there is the compass and horizon that paintEvent draws at the
    // dial's geometry.
    auto* invisible = new QGraphicsOpacityEffect(dial_);
    invisible->setOpacity(0.0);
    dial_->setGraphicsEffect(invisible);
    // The filter sees a press before the dial does, and dialPressed relies on that order.
    dial_->installEventFilter(this);
    connect(dial_, &QDial::valueChanged, this, &SkyView::dialChanged);

    menu_ = new QWidget(this);
    menu_->setObjectName(QStringLiteral("SkyMenu"));
    // addMenuButton appends to this layout, so it must exist before the first button is made; the
    // order of the calls is the order on screen.
    auto* col = new QVBoxLayout(menu_);
    col->setContentsMargins(4, 4, 4, 4);
    col->setSpacing(6);
    chance_ = new QLabel(QStringLiteral("0%"), menu_);
    chance_->setObjectName(QStringLiteral("Text8"));
    chance_->setStyleSheet(QStringLiteral("color: white; font-size: 14px; font-weight: bold;"));
    chance_->setAlignment(Qt::AlignCenter);
    chance_->setToolTip(tr("Chance of seeing aurora"));
    col->addWidget(chance_);
    auto* info = addMenuButton("Image22", QStringLiteral("i"), tr("Open the article about the selected object"));
    auto* lines = addMenuButton("Image52", QStringLiteral("\u2727"), tr("Constellation lines on or off"));
    auto* home = addMenuButton("Image28", QStringLiteral("\u2302"), tr("Back to the station"));
    auto* plus = addMenuButton("Image21", QStringLiteral("+"), tr("Zoom in"));
    auto* minus = addMenuButton("Image20", QStringLiteral("\u2212"), tr("Zoom out"));
    auto* overlay = addMenuButton("Image26", QStringLiteral("\u25CE"), tr("Hide the aurora overlay"));
    auto* reset = addMenuButton("Image12", QStringLiteral("\u21BA"), tr("Reset the view"));
    col->addStretch();
    connect(info, &QToolButton::clicked, this, [this] {
        if (!selection_.InfoLink.empty()) emit openLink(QString::fromStdString(selection_.InfoLink));
    });
    connect(lines, &QToolButton::clicked, this, [this] {
        // Stops MakeSkyView from raising the info button to full opacity in the render that
        // follows.
        selection_.InfoButtonFull = false;
        setFigureLinesTag(figureLinesTag_ == 0 ? 1 : 0);
        emit figureLinesToggled(figureLinesTag_);
        MakeSkyView();
    });
    connect(home, &QToolButton::clicked, this, &SkyView::backToStation);
    connect(plus, &QToolButton::clicked, this, &SkyView::zoomIn);
    connect(minus, &QToolButton::clicked, this, &SkyView::zoomOut);
    connect(reset, &QToolButton::clicked, this, &SkyView::resetView);
    // The overlay button switches the aurora overlay off and on again.
    connect(overlay, &QToolButton::clicked, this, [this, overlay] {
        // Only the flag changes. The image and its opacity are kept, so switching the overlay on
        // again needs no new overlay image.
        overlayOff_ = !overlayOff_;
        overlay->setToolTip(overlayOff_ ? tr("Show the aurora overlay") : tr("Hide the aurora overlay"));
        update();
    });
    rotationLabel_->setText(rotationText());
}

// Builds a round menu button, registers it by object name for menuButton(), and routes its hover
// events to eventFilter.
QToolButton* SkyView::addMenuButton(const char* name, const QString& text, const QString& tip) {
    auto* b = new QToolButton(menu_);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(tip);
    b->setFixedSize(36, 36);
    menuButtons_[name] = b;
    // menuSizeFor finds the radius and font size in this text with a regular expression, so the
    // wording "border-radius: Npx; font-size: Npx" must stay in step with it.
    b->setStyleSheet(QStringLiteral(
        "QToolButton { color: white; background: rgba(60,60,80,160); border: 1px solid #777; "
        "border-radius: 18px; font-size: 18px; }"));
    // Half opacity is the resting state; eventFilter fades to 1.0 on enter and back to 0.5 on
    // leave.
    auto* eff = new QGraphicsOpacityEffect(b);
    eff->setOpacity(0.5);
    b->setGraphicsEffect(eff);
    b->installEventFilter(this);
    menu_->layout()->addWidget(b);
    return b;
}

// Returns null for a name that was never registered, so callers have to check.
QToolButton* SkyView::menuButton(const char* objectName) const {
    const auto it = menuButtons_.find(objectName);
    return it == menuButtons_.end() ? nullptr : it->second;
}

// The pointers are kept but not owned, so both objects must outlive their use here. Null is
// accepted: MakeSkyView then returns false and pressAt skips the hit test.
void SkyView::setSources(Ephemeris* eph, SkyCatalogue* cat) {
    eph_ = eph;
    cat_ = cat;
}

// The tag is inverted: 0 means lines drawn, and a nonzero value is stored as 1.
void SkyView::setFigureLinesTag(int tag) {
    figureLinesTag_ = tag ? 1 : 0;
    input_.FigureLines = figureLinesTag_ == 0;
}

bool SkyView::MakeSkyView() {
    // The request goes out before the readiness check, so a directly connected slot can load the
    // catalogue and this same call still renders.
    if (cat_ && !cat_->StarsReady) emit catalogueNeeded();
    if (!eph_ || !cat_ || !cat_->StarsReady) return false;
    // setInput replaces the whole input, FigureLines included, so the toggle is applied again
    // before each render.
    input_.FigureLines = figureLinesTag_ == 0;
    // The qualifier is needed because the member of the same name hides the free function. The
    // call also writes the drawn positions back, which the next pressAt and hover test use.
    last_ = velmora::MakeSkyView(input_, *eph_, *cat_, selection_);
    sky_ = last_.Image;
    // Rebuilt on each render because the ground view takes the current zenith colour; zero tilt
    // readings keep it level.
    horizon_ = MakeCompassHorizon(last_.ZenithSkyColor, TiltReadings{});
    state_->setText(QString::fromStdString(last_.StateText));
    emit stateTextChanged(state_->text());
    if (!last_.StatusText.empty()) emit statusText(QString::fromStdString(last_.StatusText));
    // lastFigure_ starts at -2 while "no figure" is -1, so the first render emits the signal even
    // when nothing is highlighted.
    if (last_.HighlightedFigure != lastFigure_) {
        lastFigure_ = last_.HighlightedFigure;
        emit figureHighlighted(lastFigure_, QString::fromStdString(last_.FigureInfoText));
    }
    // InfoPoint is in bitmap pixels, so it goes through fromBitmap and the box lands on the object
    // under the current zoom, pan and rotation.
    if (last_.InfoVisible && selection_.InfoBoxVisible) {
        showInfo(QString::fromStdString(last_.InfoText),
                 fromBitmap(QPointF(last_.InfoPoint.x, last_.InfoPoint.y)));
    } else {
        info_->hide();
    }
    // A satellite hint lasts until the fourth render after it was last set; moveTo puts the
    // counter back to 0 on each hit.
    if (hint_->isVisible() && ++hintRenders_ >= 4) hint_->hide();
    // Shows the info button at full strength while InfoButtonFull is set. With the pointer on it,
    // the hover fade is left in charge; after a leave has dimmed it to 0.5, a later render raises
    // it again.
    if (auto* b = menuButton("Image22"))
        if (auto* eff = qobject_cast<QGraphicsOpacityEffect*>(b->graphicsEffect()))
            if (selection_.InfoButtonFull && !b->underMouse()) eff->setOpacity(1.0);
    update();
    return true;
}

void SkyView::setOverlay(const OvalSkyResult& overlay) {
    overlayImg_ = overlay.Image;
    overlayOpacity_ = overlay.OvalOverlayOpacity;
    // Also ends the 0.5 preview that hovering over the overlay button sets.
    shownOverlayOpacity_ = overlayOpacity_;
    // The overlay takes the picture's present place. The dome is drawn in the same rectangle, so
    // it is realigned too.
    overlay_ = picture_;
    update();
}

void SkyView::setDaylightDome(const QImage& dome) {
    dome_ = dome;
    update();
}

void SkyView::setAuroraChanceText(const QString& text, const QString& toolTip) {
    chance_->setText(text);
    chance_->setToolTip(toolTip);
}

QString SkyView::rotationText() const {
    // The remainder is taken after rounding: 359.6 rounds to 360 and shows as 0, not 360.
    return QStringLiteral(" ") + QString::number(std::lround(compassRotation_) % 360) + QStringLiteral("°");
}

// ---- Geometry ----------------------------------------------------------

QPointF SkyView::toBitmap(const QPointF& pos) const {
    // Undoes the rotation about the picture's centre, then moves the origin to the top left
    // corner. It must use the same centre and angle as drawLayer, or presses would miss the drawn
    // objects once the picture is turned.
    const QPointF c = picture_.center();
    const double a = -rotation_ * static_cast<double>(kDeg);
    const QPointF d = pos - c;
    const QPointF local(d.x() * std::cos(a) - d.y() * std::sin(a) + picture_.width() / 2,
                        d.x() * std::sin(a) + d.y() * std::cos(a) + picture_.height() / 2);
    return {SkyBitmapCoordinate(local.x(), picture_.width()) * 1.0,
            SkyBitmapCoordinate(local.y(), picture_.height()) * 1.0};
}

QPointF SkyView::fromBitmap(const QPointF& b) const {
    // Scales bitmap pixels 0 to 639 onto the picture's width and takes the centre as origin. For a
    // picture 320 wide, x = 639 gives 639 * 319 / 639 - 160 = 159, just inside the right edge.
    const QPointF local(b.x() * (picture_.width() - 1) / 639.0 - picture_.width() / 2,
                        b.y() * (picture_.height() - 1) / 639.0 - picture_.height() / 2);
    const double a = rotation_ * static_cast<double>(kDeg);
    return picture_.center() + QPointF(local.x() * std::cos(a) - local.y() * std::sin(a),
                                       local.x() * std::sin(a) + local.y() * std::cos(a));
}

double SkyView::pointerAngle(const QPointF& pos) const {
    // In the picture's own (rotated) frame, clockwise from up.
    const QPointF c = picture_.center();
    const double a0 = -rotation_ * static_cast<double>(kDeg);
    const QPointF d = pos - c;
    const double lx = d.x() * std::cos(a0) - d.y() * std::sin(a0);
    const double ly = d.x() * std::sin(a0) + d.y() * std::cos(a0);
    // Straight up gives 0. For a point to the right, atan2(-1, 0) is -90 degrees, the negative
    // factor makes it 90, and 450 wraps to 90.
    return Wrap360(std::atan2(-lx, -ly) * (-180.0 / static_cast<double>(kPi)) + 360.0);
}

// The boxes sit at fixed widget positions and would lose their object when the picture moves.
// Clearing mouseDown_ also ends a drag, so a finger that began as a press does not turn the
// picture during a pinch.
void SkyView::hideBoxes() {
    info_->hide();
    hint_->hide();
    mouseDown_ = false;
}

void SkyView::zoomEvent(double distance, bool first, bool last) {
    hideBoxes();
    if (first) gestureActive_ = true;
    // Only the difference between two distances counts. The first step just records its value and
    // the last one does not resize; the wheel and buttons pass neither flag, so one call changes
    // the width by 25 px.
    if (!first && !last) {
        const double change = distance - lastDistance_;
        double w = picture_.width() + change;
        if (w < kMinPictureSize) w = kMinPictureSize;
        // The new square keeps the old centre, so zooming does not shift the picture.
        const QPointF c = picture_.center();
        picture_ = QRectF(c.x() - w / 2, c.y() - w / 2, w, w);
        overlay_ = picture_;
    }
    lastDistance_ = distance;
    if (last) gestureActive_ = false;
    update();
}

void SkyView::panEvent(const QPointF& location, bool first, bool last) {
    hideBoxes();
    if (first) gestureActive_ = true;
    if (!first && !last) picture_.translate(location - lastPosition_);
    lastPosition_ = location;
    if (last) gestureActive_ = false;
    update();
}

void SkyView::rotateEvent(double angleRadians, bool first, bool last) {
    hideBoxes();
    if (first) {
        gestureActive_ = true;
        rotateStart_ = rotation_;
    } else if (angleRadians != 0) {
        // The angle is the total since the gesture began, so it is applied to the rotation saved
        // at the start; adding it to the current one would count earlier steps again.
        applyRotation(rotateStart_ - angleRadians * 180.0 / static_cast<double>(kPi));
    }
    if (last) gestureActive_ = false;
    update();
}

void SkyView::zoomIn() {
    gestureActive_ = false;
    zoomEvent(lastDistance_ + 25);
}

void SkyView::zoomOut() {
    gestureActive_ = false;
    zoomEvent(lastDistance_ - 25);
}

void SkyView::resetView() {
    // A square given by the owner wins. Otherwise an 800 x 600 view gets a side of 600 at x = 100,
    // y = -24.
    if (discArea_.isValid()) {
        picture_ = QRectF(discArea_);
    } else {
        // The largest square that fits, centred horizontally, raised by 24 px.
        const double side = std::max(kMinPictureSize, std::min<double>(width(), height()));
        picture_ = QRectF((width() - side) / 2, (height() - side) / 2 - 24, side, side);
    }
    overlay_ = picture_;
    rotation_ = 0;
    compassRotation_ = 0;
    compassOffset_ = 0;
    {
        // Keeps dialChanged from taking this programmed value for a turn by the user.
        const QSignalBlocker block(dial_);
        dial_->setValue(0);
    }
    rotationLabel_->setText(rotationText());
    gestureActive_ = false;
    update();
}

void SkyView::applyRotation(double r) {
    rotation_ = Wrap360(r);
    // Picture and compass turn together. The dial's own value is not updated here, which is why
    // dialPressed takes a fresh offset on each press.
    compassRotation_ = rotation_;
    rotationLabel_->setText(rotationText());
    update();
}

// ---- Press, drag and hover -------------------------------------------------

void SkyView::pressAt(const QPointF& pos) {
    mouseDown_ = true;
    info_->hide();
    hint_->hide();
    // Measured in the picture's own rotated frame and kept for the whole drag; see moveTo.
    pressAngle_ = pointerAngle(pos);
    const QPointF b = toBitmap(pos);
    if (eph_ && cat_) {
        // SkyHitTest overwrites the selection, so the old one is saved to tell whether the press
        // picked something else.
        const int before = selection_.SelectedSatellite;
        const int kindBefore = selection_.SelectedObjectKind;
        const int bodyBefore = selection_.SelectedBody;
        const std::int64_t starBefore = cat_->SelectedStarHD;
        // Satellites are handed over only while they are shown, so a press cannot pick one that is
        // not drawn.
        SkyHitTest(selection_, *cat_, *eph_, input_.SatellitesOn ? input_.Satellites : nullptr,
                   static_cast<int>(b.x()), static_cast<int>(b.y()));
        const int kind = selection_.SelectedObjectKind;
        // A star passed over on the way to a body or a satellite is not
        // picked: the selected star stays the one the owner gave.
        if (kind != kSelectStar) cat_->SelectedStarHD = starBefore;
        // A second body or star of the same kind also counts as a change. Moving from one
        // satellite to another is reported by satelliteSelected alone.
        if (kind != kindBefore || (kind == kSelectBody && selection_.SelectedBody != bodyBefore) ||
            (kind == kSelectStar && cat_->SelectedStarHD != starBefore))
            emit selectionKindChanged(kind);
        if (selection_.SelectedObjectKind == kSelectSatellite &&
            (selection_.SelectedSatellite != before || kindBefore != kSelectSatellite))
            emit satelliteSelected(selection_.SelectedSatellite);
        // Rendered after the signals, so changes a directly connected slot makes to the selection
        // or input are already in this picture.
        if (cat_->StarsReady) MakeSkyView();
    }
}

void SkyView::moveTo(const QPointF& pos) {
    if (mouseDown_) {
        const double a = pointerAngle(pos);
        // The pointer angle is relative to the turned picture, so pressAngle_ stays fixed. Pressed
        // at 10 with no rotation and moved to 25, the picture turns by 15; the next move at the
        // same spot measures 10 again and adds nothing.
        applyRotation(a - pressAngle_ + rotation_);
        return;
    }
    // Names appear on hover only when all satellites are shown. A miss leaves the last hint up
    // until its renders run out or something hides it.
    if (input_.SatellitesOn && input_.ShowAllSatellites && input_.Satellites) {
        const QPointF b = toBitmap(pos);
        const int i = SatelliteHoverHint(*input_.Satellites, static_cast<int>(b.x()), static_cast<int>(b.y()));
        if (i >= 0) {
            hint_->setText(QString::fromStdString((*input_.Satellites)[static_cast<std::size_t>(i)].Name));
            hint_->adjustSize();
            hint_->move(QPoint(static_cast<int>(pos.x()), static_cast<int>(pos.y() + 8)));
            hint_->show();
            hint_->raise();
            hintRenders_ = 0;
        }
    }
}

void SkyView::release() { mouseDown_ = false; }

void SkyView::showInfo(const QString& text, const QPointF& pos) {
    // The pictures separate lines with CR ("Lyra" CR "Lyre"); the box shows them
    // on lines of their own.
    info_->setText(QString(text).replace(QLatin1Char('\r'), QLatin1Char('\n')));
    info_->adjustSize();
    info_->move(QPoint(static_cast<int>(pos.x()), static_cast<int>(pos.y() + 8)));
    info_->show();
    info_->raise();
}

void SkyView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressAt(e->position());
}
void SkyView::mouseMoveEvent(QMouseEvent* e) { moveTo(e->position()); }
void SkyView::mouseReleaseEvent(QMouseEvent*) { release(); }

void SkyView::wheelEvent(QWheelEvent* e) {
    hideBoxes();
    const int dy = e->angleDelta().y();
    // One wheel event is one 25 px step whatever its size; a purely horizontal scroll has dy = 0
    // and does not zoom.
    if (dy > 0) zoomEvent(lastDistance_ + 25);
    else if (dy < 0) zoomEvent(lastDistance_ - 25);
    e->accept();
}

bool SkyView::event(QEvent* e) {
    if (e->type() == QEvent::Gesture) {
        auto* ge = static_cast<QGestureEvent*>(e);
        if (auto* pinch = static_cast<QPinchGesture*>(ge->gesture(Qt::PinchGesture))) {
            const bool first = pinch->state() == Qt::GestureStarted;
            const bool last = pinch->state() == Qt::GestureFinished || pinch->state() == Qt::GestureCanceled;
            // Finger distance in pixels: the total scale change of the
            // gesture applied to the width the picture had at its start.
            if (first) pinchBase_ = picture_.width();
            // The scale is turned into a distance in pixels. With a starting width of 400, going
            // from scale 1.0 to 1.1 moves the distance from 400 to 440 and widens the picture by
            // 40.
            zoomEvent(pinch->totalScaleFactor() * pinchBase_, first, last);
            // Qt reports the angle in degrees and rotateEvent expects radians.
            rotateEvent(pinch->totalRotationAngle() * static_cast<double>(kDeg), first, last);
        }
        if (auto* pan = static_cast<QPanGesture*>(ge->gesture(Qt::PanGesture))) {
            const bool first = pan->state() == Qt::GestureStarted;
            const bool last = pan->state() == Qt::GestureFinished || pan->state() == Qt::GestureCanceled;
            // panEvent works with positions while Qt gives the offset since the last step, so the
            // offset is added to the last position.
            panEvent(lastPosition_ + pan->delta(), first, last);
        }
        return true;
    }
    return QWidget::event(e);
}

bool SkyView::eventFilter(QObject* o, QEvent* e) {
    if (o == dial_) {
        if (e->type() == QEvent::Enter || e->type() == QEvent::Leave) {
            // The compass is painted by this view, so its opacity is a plain member driven by
            // hand. Starting from the present value keeps a quick enter and leave smooth.
            auto* anim = new QVariantAnimation(this);
            anim->setDuration(200);
            anim->setStartValue(compassOpacity_);
            anim->setEndValue(e->type() == QEvent::Enter ? 1.0 : 0.7);
            connect(anim, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
                compassOpacity_ = v.toDouble();
                update();
            });
            anim->start(QAbstractAnimation::DeleteWhenStopped);
        }
        if (e->type() == QEvent::MouseButtonPress) {
            dialPressed();
        } else if (e->type() == QEvent::MouseMove || e->type() == QEvent::MouseButtonRelease) {
            // If the press did not change the dial's value, no valueChanged came and the flag is
            // still set. Clearing it before the dial handles the move lets that move turn the
            // compass.
            dialGrabbed_ = false;  // the press has been handled by the dial
            if (e->type() == QEvent::MouseButtonRelease) dialClicked();
        }
        // False passes the event on, so the dial still does its own tracking.
        return false;
    }
    if (auto* b = qobject_cast<QToolButton*>(o)) {
        if (e->type() == QEvent::Enter) {
            AnimateOpacity(b, 1.0);
            if (b->objectName() == QLatin1String("Image26")) {
                // Previews the overlay at half opacity while the pointer is on its button; an
                // overlay switched off stays hidden.
                shownOverlayOpacity_ = 0.5;
                update();
            }
        } else if (e->type() == QEvent::Leave) {
            AnimateOpacity(b, 0.5);
            if (b->objectName() == QLatin1String("Image26")) {
                shownOverlayOpacity_ = overlayOpacity_;
                update();
            }
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---- Dial -----------------------------------------------------------------

// The dial's value is the pointer's angle clockwise around the dial. The
// compass keeps the angle between the grabbed point and the pointer: a
// press does not turn it, and a turn follows the hand in both directions.
void SkyView::dialPressed() {
    // This offset holds when the dial is pressed exactly at its present value and so sends no
    // change.
    compassOffset_ = compassRotation_ - dial_->value();
    // The dial jumps to the pressed point right after this; that value
    // becomes the reference instead (see dialChanged).
    dialGrabbed_ = true;
}

void SkyView::dialChanged(int value) {
    if (dialGrabbed_) {
        dialGrabbed_ = false;
        // With the compass at 30 and a press at dial value 140, the offset becomes -110 and
        // nothing turns. A move to 150 then gives 150 - 110 = 40, a turn of 10.
        compassOffset_ = compassRotation_ - value;
        return;
    }
    compassRotation_ = Wrap360(value + compassOffset_);
    rotation_ = compassRotation_;
    rotationLabel_->setText(rotationText());
    update();
}

void SkyView::dialClicked() {
    // Without an orientation sensor the tilt calibration has nothing to
    // take; the horizon stays level.
    emit compassCalibrated();
}

// ---- Painting ---------------------------------------------------------------

void SkyView::drawLayer(QPainter& p, const QImage& img, const QRectF& r, double rotation, double opacity) {
    if (img.isNull() || opacity <= 0) return;
    // Saving and restoring keeps one layer's shift, rotation and opacity from reaching the next.
    p.save();
    p.translate(r.center());
    p.rotate(rotation);
    p.setOpacity(opacity);
    p.drawImage(QRectF(-r.width() / 2, -r.height() / 2, r.width(), r.height()), img);
    p.restore();
}

void SkyView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // Image13: the backdrop, centred on the picture and as large.
    drawLayer(p, background_, picture_, 0, 0.4);
    // Layers are painted back to front: dome, stars, aurora. All three take the same rotation, so
    // they stay aligned when the picture is turned.
    drawLayer(p, dome_, overlay_, rotation_, 1.0);
    drawLayer(p, sky_, picture_, rotation_, 1.0);
    drawLayer(p, overlayImg_, overlay_, rotation_, overlayOff_ ? 0.0 : shownOverlayOpacity_);

    // Compass (Image13a) over the artificial horizon (Image62).
    const QRectF cr(dial_->geometry());
    // The horizon stays upright while the rose above it turns.
    drawLayer(p, horizon_, cr, 0, 1.0);
    drawLayer(p, compass_, cr, compassRotation_, compassOpacity_);

}

void SkyView::setDiscArea(const QRect& square) {
    // An unchanged square returns early, so repeated layout passes by the owner do not throw away
    // the user's zoom, pan and rotation.
    if (square == discArea_) return;
    discArea_ = square;
    resetView();
}

// Asking for the size also applies the direction, spacing and button size to the menu, so the last
// call decides how it looks.
QSize SkyView::menuSizeFor(Qt::Orientation o, bool compact) {
    auto* box = static_cast<QBoxLayout*>(menu_->layout());
    const auto direction = o == Qt::Vertical ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    if (box->direction() != direction) box->setDirection(direction);
    const int side = compact ? 28 : 36;
    box->setSpacing(compact ? 3 : 6);
    for (QToolButton* b : menu_->findChildren<QToolButton*>()) {
        if (b->width() == side && b->height() == side) continue;
        // Half the side serves as both radius and font size, which keeps the buttons round: 36
        // gives 18 and 28 gives 14.
        b->setFixedSize(side, side);
        b->setStyleSheet(b->styleSheet().replace(QRegularExpression("border-radius: \\d+px; font-size: \\d+px"),
                                                 QString("border-radius: %1px; font-size: %2px").arg(side / 2).arg(side / 2)));
    }
    // Makes the layout take in the new sizes before the hint is read.
    box->activate();
    return box->sizeHint();
}

void SkyView::placeMenu(const QPoint& topLeft, Qt::Orientation o, bool compact) {
    // One flag covers both menu and compass: once either is placed by the owner, layoutControls
    // leaves both alone.
    placedByOwner_ = true;
    const QSize s = menuSizeFor(o, compact);
    menu_->setGeometry(QRect(topLeft, s));
    menu_->raise();
}

QSize SkyView::compassSizeFor(int dialSide) const {
    // placeCompass splits its rectangle the same way: the width is the dial's side and the
    // remaining height goes to the rotation text.
    return QSize(dialSide, dialSide + rotationLabel_->sizeHint().height());
}

void SkyView::placeCompass(const QRect& r) {
    placedByOwner_ = true;
    const int side = r.width();
    dial_->setFixedSize(side, side);
    dial_->move(r.topLeft());
    rotationLabel_->setGeometry(r.x(), r.y() + side, side, r.height() - side);
    dial_->raise();
}

void SkyView::layoutControls() {
    if (placedByOwner_) return;
    menu_->adjustSize();
    menu_->move(width() - menu_->width() - 4, 150);  // below the Kp gauge
    // Held at least 8 px from the top: a height of 600 gives 365, while 200 would give -35 and
    // uses 8.
    dial_->move(8, std::max(8, height() - kCompassSize - 110));
    rotationLabel_->setGeometry(dial_->x(), dial_->y() + kCompassSize, kCompassSize,
                                rotationLabel_->sizeHint().height());
    menu_->raise();
    dial_->raise();
}

void SkyView::resizeEvent(QResizeEvent*) {
    layoutControls();
    // A resize drops zoom, pan and rotation, because the picture is fitted again from the start.
    resetView();
}

}  // namespace velmora
