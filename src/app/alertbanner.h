#pragma once
// The alert banner: a strip across the globe above the time bar whose text,
// upright and read left to right, drops in, stands still for a moment and
// then scrolls out to the left.

#include <QWidget>

class QPropertyAnimation;
class QSequentialAnimationGroup;

namespace velmora {

class AlertBanner : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double textX READ textX WRITE setTextX)
    Q_PROPERTY(double textY READ textY WRITE setTextY)
public:
    explicit AlertBanner(QWidget* parent = nullptr);

    // Starts the slide-in and the scroll with this text, in the strip as it
    // is laid out now.
    void Show(const QString& text);
    bool Running() const;
    bool SlidingIn() const;
    QString text() const { return text_; }

    double textX() const { return textX_; }
    double textY() const { return textY_; }
    void setTextX(double x);
    void setTextY(double y);

signals:
    void finished();  // the text has scrolled out; the strip is hidden

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    double textX_ = 0, textY_ = 0;
    QPropertyAnimation* slideIn_;
    QPropertyAnimation* scroll_;
    QSequentialAnimationGroup* group_;
};

}  // namespace velmora
