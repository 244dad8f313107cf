#pragma once
// A round image button of the globe's menu: drawn at opacity 0.5, animated
// to 1.0 in 0.2 s while the pointer is over it and back when it leaves.
// A highlighted button stays fully opaque.

#include <QWidget>

class QVariantAnimation;

namespace velmora {

class GlobeButton : public QWidget {
    Q_OBJECT
public:
    enum class Icon { Home, Info, ZoomIn, ZoomOut, Stars };
    GlobeButton(Icon icon, const char* objectName, QWidget* parent = nullptr);

    double Opacity() const { return opacity_; }
    void SetHighlighted(bool on);
    bool Highlighted() const { return highlighted_; }
    bool Animating() const;

signals:
    void clicked();

protected:
    void paintEvent(class QPaintEvent*) override;
    void enterEvent(class QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(class QMouseEvent*) override;
    void mouseReleaseEvent(class QMouseEvent*) override;

private:
    void AnimateTo(double target);
    Icon icon_;
    double opacity_ = 0.5;
    bool highlighted_ = false;
    QVariantAnimation* anim_;
};

}  // namespace velmora
