#pragma once
// The location sensor as the window sees it. The desktop build has no
// positioning backend: the sensor is created inactive, nothing activates
// it, and it never reports a fix by itself. A platform layer (or a test)
// reports fixes through ReportFix; they reach the window's handler only
// while the sensor is active.

#include <QObject>

namespace velmora {

class LocationSensor : public QObject {
    Q_OBJECT
public:
    explicit LocationSensor(QObject* parent = nullptr) : QObject(parent) {}
    bool Active() const { return active_; }
    void SetActive(bool on) { active_ = on; }
    // A new position, degrees and metres; ignored while inactive.
    void ReportFix(double latitude, double longitude, double altitude) {
        if (active_) emit locationChanged(latitude, longitude, altitude);
    }

signals:
    void locationChanged(double latitude, double longitude, double altitude);

private:
    bool active_ = false;
};

}  // namespace velmora
