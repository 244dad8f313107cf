#pragma once
// The SKY tab's view: the layered all-sky picture (daylight dome, star
// picture, aurora overlay) that can be zoomed, panned and rotated, the
// compass and artificial horizon with their dial, the info and hint boxes,
// the state text and the menu column. Presses resolve to stars, bodies and
// satellites through the positions the last render wrote back.
//
// Use from the window (main thread):
//   view->setSources(&ephemeris, &catalogue);
//   view->setInput(input);       // observer, clock time, Kp, layers
//   view->MakeSkyView();         // every tick while the tab is shown,
//                                // unless view->gestureActive()
//   view->setOverlay(MakeOvalSkyImage(...));   // heavy refresh
//   view->setDaylightDome(image);              // the sun view's dome

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>
#include <map>
#include <string>
#include <optional>

#include "sky/skypictures.h"

class QDial;
class QLabel;
class QToolButton;
class QGraphicsOpacityEffect;

namespace velmora {

class SkyView : public QWidget {
    Q_OBJECT
public:
    explicit SkyView(QWidget* parent = nullptr);

    void setSources(Ephemeris* eph, SkyCatalogue* cat);
    void setInput(const SkyViewInput& in) { input_ = in; }
    const SkyViewInput& input() const { return input_; }
    SkySelection& selection() { return selection_; }

    // Renders the sky picture with the last input and shows it. False when
    // the catalogue is not ready (nothing drawn, the old picture stays).
    bool MakeSkyView();
    const SkyViewResult& lastResult() const { return last_; }

    // The aurora overlay (Image65) and the daylight dome (Image14).
    void setOverlay(const OvalSkyResult& overlay);
    void setDaylightDome(const QImage& dome);
    double overlayOpacity() const { return overlayOpacity_; }
    double shownOverlayOpacity() const { return shownOverlayOpacity_; }
    // The chance text of the sky menu (Text8).
    void setAuroraChanceText(const QString& text, const QString& toolTip = QStringLiteral("Chance of seeing aurora"));
    void setFigureLinesTag(int tag);  // 0: lines drawn
    int figureLinesTag() const { return figureLinesTag_; }

    // Picture geometry (Image6) in widget coordinates, and its rotation.
    QRectF pictureRect() const { return picture_; }
    QRectF overlayRect() const { return overlay_; }
    double rotation() const { return rotation_; }
    double compassRotation() const { return compassRotation_; }
    double compassOffset() const { return compassOffset_; }
    QString rotationText() const;
    bool gestureActive() const { return gestureActive_; }

    // Gesture steps (also used by the wheel, the buttons and tests).
    void zoomEvent(double distance, bool first = false, bool last = false);
    void panEvent(const QPointF& location, bool first = false, bool last = false);
    void rotateEvent(double angleRadians, bool first = false, bool last = false);
    void zoomIn();   // Image21
    void zoomOut();  // Image20
    void resetView();  // Image12 and every resize

    // Placement by the owner of the view (which keeps the disc free of its
    // other overlays): the square the picture fills after a reset, the menu
    // as a column or a row at a point, the compass with its rotation text
    // under it inside a rectangle. Until then the view places them itself.
    void setDiscArea(const QRect& square);
    QRect discArea() const { return discArea_; }
    // `compact`: smaller buttons closer together, for small windows.
    QSize menuSizeFor(Qt::Orientation o, bool compact = false);
    void placeMenu(const QPoint& topLeft, Qt::Orientation o, bool compact = false);
    QSize compassSizeFor(int dialSide) const;
    void placeCompass(const QRect& r);
    QWidget* menu() const { return menu_; }

    // Press, move and release in widget coordinates.
    void pressAt(const QPointF& pos);
    void moveTo(const QPointF& pos);
    void release();

    // A widget position in the picture's own 640-pixel frame.
    QPointF toBitmap(const QPointF& widgetPos) const;
    // A 640-pixel bitmap position back to widget coordinates.
    QPointF fromBitmap(const QPointF& bitmapPos) const;

    // The dial: a press grabs the compass where it stands; the value is in
    // degrees, clockwise.
    void dialPressed();
    void dialChanged(int value);
    void dialClicked();
    QDial* dial() const { return dial_; }
    bool overlayShown() const { return !overlayOff_; }

    QLabel* infoBox() const { return info_; }
    QLabel* hintBox() const { return hint_; }
    QLabel* stateText() const { return state_; }
    QToolButton* menuButton(const char* objectName) const;

signals:
    void statusText(const QString& text);        // status line (RecText5)
    void stateTextChanged(const QString& text);  // "Sun down - Night - ..." (Rectext6)
    void openLink(const QString& pathOrAddress);  // Image22
    void backToStation();                         // Image28
    void figureLinesToggled(int tag);             // Image52, for the settings
    void catalogueNeeded();                       // before a render without catalogue
    void figureHighlighted(int figureIndex, const QString& infoText);
    void satelliteSelected(int index);
    // A press picked another object, or nothing (the kind picked now:
    // SelectedObjectKind; the star, body or satellite is in selection()).
    void selectionKindChanged(int kind);
    // The click on the compass (calibration): the course needle turns to 0.
    void compassCalibrated();

protected:
    void paintEvent(class QPaintEvent*) override;
    void resizeEvent(class QResizeEvent*) override;
    void mousePressEvent(class QMouseEvent*) override;
    void mouseMoveEvent(class QMouseEvent*) override;
    void mouseReleaseEvent(class QMouseEvent*) override;
    void wheelEvent(class QWheelEvent*) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void hideBoxes();
    void applyRotation(double r);
    void layoutControls();
    void drawLayer(class QPainter& p, const QImage& img, const QRectF& r, double rotation, double opacity);
    QToolButton* addMenuButton(const char* name, const QString& text, const QString& tip);
    void showInfo(const QString& text, const QPointF& widgetPos);
    double pointerAngle(const QPointF& pos) const;

    Ephemeris* eph_ = nullptr;
    SkyCatalogue* cat_ = nullptr;
    SkyViewInput input_;
    SkySelection selection_;
    SkyViewResult last_;

    QImage sky_, overlayImg_, dome_, background_, compass_, horizon_;
    QRectF picture_, overlay_;
    double rotation_ = 0, compassRotation_ = 0, compassOffset_ = 0;
    bool dialGrabbed_ = false;  // pressed, the dial's own value not seen yet
    bool overlayOff_ = false;   // Image26 switched the aurora overlay off
    double compassOpacity_ = 0.7;  // Image13a: 1 while the pointer is over the dial
    double overlayOpacity_ = 0.4, shownOverlayOpacity_ = 0.4;
    double lastDistance_ = 0, rotateStart_ = 0, pinchBase_ = 0;
    QPointF lastPosition_;
    bool gestureActive_ = false;
    bool mouseDown_ = false;
    double pressAngle_ = 0, pressRotation_ = 0;
    int figureLinesTag_ = 1;
    int hintRenders_ = 0;
    int lastFigure_ = -2;

    QDial* dial_;
    QLabel* info_;
    QLabel* hint_;
    QLabel* state_;
    QLabel* rotationLabel_;  // Text13
    QLabel* chance_;         // Text8
    QWidget* menu_;
    std::map<std::string, QToolButton*> menuButtons_;  // by object name
    QRect discArea_;
    bool placedByOwner_ = false;
};

}  // namespace velmora
