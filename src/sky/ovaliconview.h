#pragma once
// The oval icon as an overlay of the globe view: the picture at 125 x 125
// (opacity 0.7, 1 while the pointer is over it), the coverage text centred
// over it and the chance text under it. A click asks for the sky tab.

#include <QImage>
#include <QWidget>

class QLabel;

namespace velmora {

class OvalIconView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double iconOpacity READ iconOpacity WRITE setIconOpacity)
public:
    explicit OvalIconView(QWidget* parent = nullptr);

    // Picture, coverage text ("37%", Text9) and chance text ("28%", Text7).
    void setIcon(const QImage& icon, const QString& coverage, const QString& chance);
    double iconOpacity() const { return opacity_; }
    void setIconOpacity(double o);
    QLabel* coverageText() const { return coverage_; }
    QLabel* chanceText() const { return chance_; }
    const QImage& icon() const { return icon_; }

signals:
    void clicked();  // Image10Click

protected:
    void paintEvent(class QPaintEvent*) override;
    void mouseReleaseEvent(class QMouseEvent*) override;
    void enterEvent(class QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void animateTo(double o);
    QImage icon_;
    double opacity_ = 0.7;
    QLabel* coverage_;
    QLabel* chance_;
};

}  // namespace velmora
