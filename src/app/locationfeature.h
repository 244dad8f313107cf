#pragma once
// Where am I: the opt-in location sensor (desktop service, GPS receiver),
// its controller that moves "My Location", its settings group, and the
// course needle on the sky's compass.

#include "app/feature.h"

namespace velmora {

class CourseNeedle;
class LocationController;
class LocationSensor;
class StationFeature;

class LocationFeature : public Feature {
    Q_OBJECT
public:
    LocationFeature(AppCore& core, const TabHost& tabs, const AppServices& services, StationFeature& stations);
    void Attach() override;
    void OnFirstTick() override;

    LocationSensor& Sensor() { return *sensor_; }
    LocationController& Controller() { return *controller_; }

private:
    StationFeature& stations_;
    LocationSensor* sensor_ = nullptr;
    LocationController* controller_ = nullptr;
    CourseNeedle* needle_ = nullptr;
};

}  // namespace velmora
