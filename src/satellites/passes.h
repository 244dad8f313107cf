#pragma once
// Passes of one satellite over one observer: when it rises above the
// geometric horizon (AOS), culminates (TCA, maximum elevation) and sets
// (LOS), and whether the pass can be seen with the eye.
//
// Every position comes from the same SGP4 record, Julian date, sidereal
// time and topocentric arithmetic as the clock tick (tracking.h), so a pass
// begins at the second at which the tick first shows the satellite above
// the horizon.
//
// The search brackets and refines instead of stepping finely: it samples
// the elevation with steps as long as the geometry allows (below the
// horizon, the time the satellite needs at its fastest to come within the
// largest horizon circle its orbit can reach; above it, a hundredth of the
// period), then finds each horizon crossing by false position and each
// maximum, also of a pass that only grazes the horizon between two samples,
// by Brent's method. Times come out to the second, maximum elevations to
// well below 0.01 degrees.
//
// Visibility: a pass is visible when, at some moment, the satellite stands
// at least 10 degrees high and is in sunlight while the Sun is below -6
// degrees at the observer. Sunlight uses a cylindrical Earth shadow: the
// satellite is in shadow when it is on the night side of the Earth's centre
// and less than one equatorial radius (6378.137 km) from the Sun-Earth
// axis. The Sun's place is the one the sun view uses (astro/bodies.h).

#include <functional>
#include <vector>

#include "common/datetime.h"
#include "satellites/sgp4unit.h"

namespace velmora::sat {

struct PassObserver {
    Real Latitude = 0;   // degrees, north positive (geodetic)
    Real Longitude = 0;  // degrees, east positive
    Real AltitudeM = 0;  // metres above the ellipsoid
};

struct SatellitePass {
    TDateTime AOS = 0, TCA = 0, LOS = 0;  // UT, whole seconds
    Real MaxElevation = 0;                // degrees, at TCA
    Real AzimuthAOS = 0, AzimuthTCA = 0, AzimuthLOS = 0;  // degrees 0..360 from north
    bool Visible = false;
    // Why a pass is not visible: it stays below the visibility height, the
    // sky is too bright at its highest point, or the satellite is in the
    // Earth's shadow while the sky is dark.
    enum class Unseen { No, TooLow, Daylight, Shadow };
    Unseen WhyNotVisible = Unseen::No;
    // The satellite was already up a whole day before the start of the
    // search (UpAtStart: AOS is the start) or is still up a whole day after
    // its end (UpAtEnd: LOS is the end). A geosynchronous satellite that
    // never sets gives one entry with both set.
    bool UpAtStart = false, UpAtEnd = false;
    bool AlwaysUp() const { return UpAtStart && UpAtEnd; }
};

struct PassOptions {
    int MaxPasses = 0;                 // stop after this many passes; 0: all of them
    Real VisibleMinElevation = 10.0L;  // degrees
    Real SunMaxElevation = -6.0L;      // degrees
};

// Every pass whose LOS comes after `start` and whose AOS comes before
// start + days, in time order. A pass under way at `start` is reported
// whole (its AOS found up to a day back), as is one still under way at the
// end (its LOS found up to a day on). `start` is cut to whole seconds as
// the tick does. Throws nothing; a record whose propagation fails (decay)
// counts as below the horizon.
std::vector<SatellitePass> FindPasses(const ElSetRec& rec, const PassObserver& observer, TDateTime start,
                                      Real days, const PassOptions& options = {});

// The visibility rule over the part [t1, t2] of a pass (seconds on any
// scale) where the satellite stands high enough: seen when at some moment
// `light` (positive: the satellite is in sunlight) is positive while
// `sunElevation` (degrees at the observer) is below `sunMax`. FindPasses
// decides Visible by it with the propagated satellite and the Sun.
bool SeenWithin(Real t1, Real t2, const std::function<Real(Real)>& light,
                const std::function<Real(Real)>& sunElevation, Real sunMax);

// Whether a satellite at `r` (TEME, km) is in sunlight at t, by the
// cylindrical shadow above.
bool SatelliteSunlit(const Vector& r, TDateTime t);

// Azimuth and elevation (degrees) of the satellite from the observer at t,
// by the tick's arithmetic (whole seconds).
struct PassPoint {
    TDateTime Time = 0;
    Real Azimuth = 0, Elevation = 0;
};
PassPoint LookAngles(const ElSetRec& rec, const PassObserver& observer, TDateTime t);

// The track of a pass across the sky: look angles from AOS to LOS every
// `stepSeconds`, LOS included.
std::vector<PassPoint> PassTrack(const ElSetRec& rec, const PassObserver& observer, const SatellitePass& pass,
                                 int stepSeconds = 10);

}  // namespace velmora::sat
