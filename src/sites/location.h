#pragma once
// The location sensor's handler without the sensor: each fix moves "My
// Location", is converted to UTM, and the last three fixes give the course
// for the needle of the sky tab.

#include <cstdint>

#include "sites/stations.h"
#include "sites/utmlalo.h"

namespace velmora {

enum class NeedleAction { Unchanged, Show, Hide };

struct LocationFixResult {
    bool StationMoved = false;  // "My Location" was rewritten; apply the station again
    NeedleAction Needle = NeedleAction::Unchanged;
    long double Course = 0;     // SensorCourse when the needle is shown
};

class LocationTracker {
public:
    // stations[0] ("My Location") takes the fix; a positive sensorAltitude
    // becomes its altitude. firstTickDone: the needle is only shown after
    // the first clock tick.
    LocationFixResult LocationSensor1LocationChanged(TStation& stations, long double latitude,
                                                     long double longitude,
                                                     long double sensorAltitude,
                                                     bool firstTickDone);
    // Steps 3 to 7 alone: a fix that only turns the needle (it does not
    // move "My Location"). Over the last two steps a displacement below
    // kStandingStill metres counts as standing still and hides the needle.
    LocationFixResult TurnNeedle(long double latitude, long double longitude, bool firstTickDone);
    static constexpr long double kStandingStill = 5;
    // The compass calibration click.
    void ResetCourse() { SensorCourse = 0; }

    int32_t SensorFixCount = 0;
    TMapDatum Datum = TMapDatum::WGS84;
    uint8_t Zone = 0;
    char16_t ZoneLetter = u'Z';
    // Easting / northing of the oldest, middle and newest fix.
    long double Easting[3] = {0, 0, 0};
    long double Northing[3] = {0, 0, 0};
    long double SensorCourse = 0;
};

}  // namespace velmora
