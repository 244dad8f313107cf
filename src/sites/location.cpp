/*
 * Turns a stream of position fixes into a station update and a course for the needle. A full fix
 * first moves the station and then runs the needle step, which can also be called alone. Both
 * routes feed the same three-place history of UTM coordinates, so the course depends on fixes
 * arriving in time order.
 */
#include "sites/location.h"

#include <cmath>

#include "astro/timescales.h"

namespace velmora {

LocationFixResult LocationTracker::LocationSensor1LocationChanged(TStation& stations,
                                                                  long double latitude,
                                                                  long double longitude,
                                                                  long double sensorAltitude,
                                                                  bool firstTickDone) {
    const bool moved = SetMyLocation(stations, latitude, longitude, sensorAltitude);
    LocationFixResult r = TurnNeedle(latitude, longitude, firstTickDone);
    // TurnNeedle returns a fresh result, so the flag has to be set after it.
    r.StationMoved = moved;
    return r;
}

LocationFixResult LocationTracker::TurnNeedle(long double latitude, long double longitude, bool firstTickDone) {
    LocationFixResult r;
    ++SensorFixCount;
    long double n = 0, e = 0;
    LatLonToUTM(static_cast<int>(Datum), latitude, longitude, n, e, Zone, ZoneLetter);
    // Shift oldest first; the reverse order would copy the newest fix into all places.
    Easting[0] = Easting[1];
    Northing[0] = Northing[1];
    Easting[1] = Easting[2];
    Northing[1] = Northing[2];
    Easting[2] = e;
    Northing[2] = n;
    // Until three fixes have arrived the slots still hold zeros, so the needle is left Unchanged.
    if (SensorFixCount < 3) return r;
    // East goes first in atan2, which gives a bearing clockwise from north. c1 covers the last
    // step, c2 the last two.
    const long double c1 = std::atan2(Easting[2] - Easting[1], Northing[2] - Northing[1]) * kRad;
    const long double c2 = std::atan2(Easting[2] - Easting[0], Northing[2] - Northing[0]) * kRad;
    // Compare the two bearings across the +-180 seam as well.
    long double diff = std::fmod(std::fabs(c1 - c2), 360.0L);
    // Bearings of 179 and -179 differ by 358, which becomes 2, so they count as agreeing.
    if (diff > 180) diff = 360 - diff;
    const long double moved = std::hypot(Easting[2] - Easting[0], Northing[2] - Northing[0]);
    if (diff < 10 && firstTickDone && moved >= kStandingStill) {
        SensorCourse = c2 < 0 ? c2 + 360 : c2;
        r.Needle = NeedleAction::Show;
        r.Course = SensorCourse;
    } else {
        r.Needle = NeedleAction::Hide;
    }
    return r;
}

}  // namespace velmora
