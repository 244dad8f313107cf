#pragma once
// The Kp gauge over the globe and the sky: shows Kp, and dragging the
// needle with the left button sets Kp by hand.

#include <QWidget>

namespace velmora {

class KpGaugeWidget : public QWidget {
    Q_OBJECT
public:
    explicit KpGaugeWidget(const char* objectName, QWidget* parent = nullptr);
    void setKp(long double kp);
    long double kp() const { return kp_; }
    // Without a forecast for now the gauge is drawn faded under the words
    // "no forecast yet"; dragging still sets Kp by hand.
    void setKnown(bool known);
    bool known() const { return known_; }

signals:
    // A Kp chosen with the pointer; `released` on button release.
    void kpChosen(double kp, bool released);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;

private:
    void pick(QMouseEvent* e, bool released);
    long double kp_ = 3.0L;
    bool known_ = true;
};

}  // namespace velmora
