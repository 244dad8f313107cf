#pragma once
// The ten solar-system bodies (Sun, Moon, Mercury ... Pluto) from mean
// orbital elements: a low-precision method good to a fraction of a degree,
// enough for drawing and rise/set times.

#include <array>
#include <cstdint>
#include <string>

#include "common/datetime.h"

namespace velmora {

using TAlphaColor = std::uint32_t;  // AARRGGBB

struct TOrbital_Elements {
    std::string Name;
    std::string www;  // encyclopedia article path
    long double N = 0, i = 0, w = 0, a = 0, e = 0, M = 0;
    long double RA = 0;        // apparent right ascension, degrees 0..360
    long double DEC = 0;       // apparent declination, degrees
    long double DIAMETER = 0;  // km
    long double DISTANCE = 0;  // geocentric, AU
    long double FOV = 0;       // apparent diameter, degrees
    long double Phase = 0;     // illuminated fraction, percent
    long double ELONG = 0;     // elongation from the Sun, degrees (Moon only)
    long double sR = 0;        // distance in globe-scene units
    std::int32_t X = 0, Y = 0; // position in the sky picture
    TAlphaColor Color = 0;
    long double X1 = 0, Y1 = 0, Z1 = 0;  // position in the globe scene
    long double Mv = 0;        // fixed visual magnitude for drawing
};

enum BodyIndex { kSun = 0, kMoon, kMercury, kVenus, kMars, kJupiter, kSaturn, kUranus, kNeptune, kPluto };
constexpr int kBodyCount = 10;

// One self-contained body table with the by-products of its last update.
// A background job that needs bodies works on its own copy.
struct Ephemeris {
    std::array<TOrbital_Elements, kBodyCount> Bodies;
    long double Obliquity = 0;  // degrees, of the last update
    long double xs = 0, ys = 0; // Sun's geocentric ecliptic x, y (AU)
    long double MoonLambda = 0, MoonBeta = 0;  // corrected ecliptic coordinates
    long double SunLambda = 0;
    TDateTime Time = 0;         // instant of the last update
};

struct AzEl {
    long double Azimuth = 0;    // from north through east, 0..360
    long double Elevation = 0;  // -90..90
};

// Recomputes elements and apparent positions of all ten bodies for t.
// Allocation-free apart from the name strings (short enough to stay inline).
void UpdateBodies(Ephemeris& eph, TDateTime t);

// Updates the table for t (a side effect, as every caller expects) and
// returns azimuth and elevation of body `index` for the observer, degrees,
// latitude north and longitude east positive. Geocentric, no refraction.
AzEl BodyAzEl(Ephemeris& eph, int index, TDateTime t, long double latitude, long double longitude);
// The same arithmetic for a right ascension and declination already known.
AzEl EquatorialToHorizontal(long double ra, long double dec, TDateTime t, long double latitude,
                            long double longitude);

// The Sun alone, computed as the first step of UpdateBodies does it: its
// apparent right ascension and declination, degrees, at t. For callers that
// need the Sun many times (a string-free value, no table).
struct SunPlace {
    long double RA = 0, DEC = 0;
};
SunPlace SunPosition(TDateTime t);

// Colour of a body (opaque black for an unknown index).
TAlphaColor BodyColor(int index);
// Fills the encyclopedia paths of the table.
void SetBodyLinks(Ephemeris& eph);

}  // namespace velmora
