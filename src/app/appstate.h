#pragma once
// Shared state of the running application, owned by the main window and
// handed by reference to whoever needs it.

#include "astro/bodies.h"
#include "common/datetime.h"

namespace velmora {

// The current-sky values recomputed on every tick.
struct SkyNow {
    long double JD = 0;        // Julian date
    long double GST = 0;       // Greenwich sidereal time, degrees
    long double RA_Sun = 0;    // the Sun's right ascension, degrees
    long double DECL_Sun = 0;  // the Sun's declination, degrees
    long double AST = 0;       // apparent solar time at the observer, degrees
};

struct ObserverState {
    // The point under the globe camera: the observer of every sky and time
    // computation. Until a station is applied it is Longyearbyen.
    long double ObserverLatitude = 78.15L;
    long double ObserverLongitude = 16.04L;
};

}  // namespace velmora
