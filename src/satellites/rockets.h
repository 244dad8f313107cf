#pragma once
// Sounding-rocket trajectories: the table of the 17 built-in rockets, the
// trajectory text format, and the loader that installs a missing file from
// its built-in text and reads the file into the sample list that the globe
// and the sky view draw. No Qt here: the built-in texts come through a
// callback, so the application can hand over its compiled-in resources and
// tests can hand over the files of resources/rockets/.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>
#include "satellites/scenepoint.h"

namespace velmora::sat {

// One trajectory sample. The list keeps the launch first.
struct Rocket_rec {
    std::int32_t Index = 0;      // 0-based line of the file
    float LapsedSec = 0;         // seconds since launch (kept, not used for drawing)
    float Longitude = 0;         // degrees east
    float Latitude = 0;          // degrees north
    float Altitude = 0;          // km above the ground
    std::uint32_t Color = 0;     // unused
    std::int32_t Blast = 0;      // unused
    long double X = 0, Y = 0, Z = 0;  // globe-scene position (Earth surface at radius 0.5)
};

// The loaded trajectory. RocketLoaded is false at start and while a
// trajectory is (re)loaded; a failed load leaves the samples read so far in
// RocketTrack but RocketLoaded false, and nothing is drawn.
struct RocketState {
    std::vector<Rocket_rec> RocketTrack;
    bool RocketLoaded = false;
    std::string RocketName;  // resource and file name (without ".txt") of the chosen rocket
};

// One chooser item and the name of its resource and file.
struct RocketTableEntry {
    const char* Item;        // chooser text, "VISIONS-1"
    const char* RocketName;  // resource / file name, "VISIONS2A"
};
constexpr int kRocketCount = 17;
extern const std::array<RocketTableEntry, kRocketCount> kRocketTable;

// Chooser texts in table order.
std::vector<std::string> RocketItems();
// "VISIONS2A.txt" for the item "VISIONS-1"; empty for an index outside the table.
std::string RocketFileName(int itemIndex);

// Radius used for rocket altitudes (mean Earth radius) and the scene
// scale: Earth surface at 0.5, so km / 12742.
constexpr long double kRocketEarthRadiusKm = 6371.0L;

// Globe-scene coordinates of a geographic point: Greenwich on the equator
// on -X, 90 deg E on -Z, north on -Y, at distance `radius` from the centre.

// One sample line: seconds, longitude, latitude, altitude (km), separated
// by blanks; anything after the fourth number is ignored. False for fewer
// than four numbers, text that is not a number, or a position off the
// globe (|latitude| > 90, |longitude| > 360, altitude below -1 km or above
// 100000 km). `out.Index` is set to `index`, X/Y/Z are filled.
bool ParseRocketLine(std::string_view line, int index, Rocket_rec& out);
// The fixed-width line of the shipped files:
// "     0.000000      16.0193      69.2943    0.0596510".
std::string FormatRocketLine(double lapsedSec, double longitude, double latitude, double altitude);

// Frees every sample and empties the list (RocketLoaded is left alone).
void KillRockets(RocketState& state);

// Built-in text of a trajectory by RocketName; false when there is none.
using RocketResourceFn = std::function<bool(const std::string& rocketName, std::string& text)>;

enum class RocketLoadStatus {
    Loaded,        // the whole file was read; RocketLoaded is true
    BadIndex,      // item index outside the table; nothing changed but the list was emptied
    NoFile,        // the file is missing and could not be written from the built-in text
    Unreadable,    // the file exists but could not be read
    Malformed,     // a line could not be read; the samples before it stay in the list
    Empty,         // the file holds no sample
};

struct RocketLoadResult {
    RocketLoadStatus Status = RocketLoadStatus::NoFile;
    int Line = -1;          // 0-based line that stopped a Malformed load
    bool Installed = false; // the file was written from the built-in text
};

// The rocket choice: empties the list, sets RocketLoaded false and
// RocketName from the table, creates `folder` when missing, writes the
// built-in text to folder/RocketName.txt when that file is missing, then
// reads the file sample by sample. RocketLoaded becomes true only when
// every line was read and at least one sample was found.
RocketLoadResult LoadRocket(RocketState& state, int itemIndex, const std::string& folder,
                            const RocketResourceFn& resource);

// Azimuth and elevation (degrees) of a trajectory sample seen from a
// station: both points as Earth-centred coordinates on a flattened sphere
// (radius 6371 km, flattening 0.00335281066474748; the sample at its
// altitude, the station at `stationAltitudeKm`), the difference turned
// into the station's east-north-up frame. Elevations below 0 are set to 0;
// azimuth from north through east, 0..360.
struct RocketAzEl {
    double Azimuth = 0;
    double Elevation = 0;
};
RocketAzEl RocketSampleAzEl(long double stationLatitude, long double stationLongitude,
                            long double stationAltitudeKm, const Rocket_rec& sample);
// The whole track as the sky view draws it.
std::vector<RocketAzEl> RocketSkyTrack(const RocketState& state, long double stationLatitude,
                                       long double stationLongitude, long double stationAltitudeKm);

}  // namespace velmora::sat
