#pragma once
// The course needle (Image64) of the sky tab: an amber arrow over the
// compass that points along the course of the last three location fixes.
// The picture shares the compass frame (250 x 250, centre 125, ring radius
// 62.5); the widget lies over the compass dial and turns with the compass.

#include <QImage>
#include <QWidget>
#include <functional>

namespace velmora {

// The needle turned clockwise by `angle` degrees from up: a shaft through
// the centre from radius 36 behind to the arrow tip at radius 58 ahead.
QImage MakeCourseNeedle(double angle);
inline constexpr unsigned kCourseNeedleColor = 0xFFFFB000;  // amber

class CourseNeedle : public QWidget {
    Q_OBJECT
public:
    // Lies over `dial` (a child of the same parent) and follows its
    // geometry; `compassRotation` gives the compass's turn in degrees.
    CourseNeedle(QWidget* dial, std::function<double()> compassRotation);

    // SensorCourse in degrees from grid north; shows the needle unless
    // `show` is false (then only its turn changes).
    void setCourse(double course, bool show = true);
    double course() const { return course_; }
    // The angle drawn: the course turned with the compass.
    double shownAngle() const;

protected:
    void paintEvent(class QPaintEvent*) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QWidget* dial_;
    std::function<double()> compassRotation_;
    double course_ = 0;
};

}  // namespace velmora
