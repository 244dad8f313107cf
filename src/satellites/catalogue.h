#pragma once
// The satellites of the loaded element-set group: one record per satellite
// with its initialised SGP4 state, the per-tick tracking results and the
// state of its icon on the globe. Reading a group file is a pure function
// (safe on a worker thread, cancellable, reporting progress); the finished
// list replaces the catalogue in one step on the main thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "satellites/sgp4unit.h"

namespace velmora::sat {

// Colours of the satellite icons (AARRGGBB).
inline constexpr std::uint32_t kSatelliteSilver = 0xFFC0C0C0;    // ordinary satellites
inline constexpr std::uint32_t kSatelliteSelected = 0xFFFFFF00;  // the selected satellite
inline constexpr std::uint32_t kOrbitTrackColor = 0xFFFFA500;    // orbit track lines

// The icon of one satellite in the globe scene (the flat satellite mesh,
// SatelliteBodyMesh, with an invisible pick sphere of diameter 0.06 as its
// child). Positions are in the local frame of the Earth sphere (surface
// radius 0.5); rotations are degrees about the x, y and z axes.
struct SatelliteGlobeIcon {
    bool Visible = false;   // draw the mesh (and its pick sphere)
    bool Pickable = false;  // the pick sphere answers clicks and hovers
    float X = 0, Y = 0, Z = 0;
    float RotationX = 0, RotationY = 0, RotationZ = 0;
    float Opacity = 0.3f;   // already clamped into 0..1
    std::uint32_t Color = kSatelliteSilver;
};

struct Satellites_rec {
    std::string Name;        // the name line as read, trailing blanks kept
    std::int32_t NORADID = 0;
    std::string INTCODE;     // launch identifier, e.g. 1998-067A
    std::int32_t index = 0;  // position in the file, in the satellite list and the icon tag
    bool IsTracked = false;
    ElSetRec SatRec;         // initialised; never modified after loading
    Real Latitude = 0, Longitude = 0;  // sub-satellite point, degrees (geocentric latitude)
    Real Altitude = 0;       // km above the 6378.137 km sphere
    Real Velocity = 0;       // km/s
    Real Period = 0;         // minutes, from the mean motion as read
    Real Azimuth = 0, Elevation = 0;  // degrees, from the observer
    Real Bearing = 0;        // direction of motion of the sub-point, degrees from north
    Real Heading = 0;        // direction of the icon in the sky picture, written by the sky layer
    SatelliteGlobeIcon Body; // the globe icon
    Real X = 0, Y = 0;       // position in the sky picture, written by the sky layer
    bool SkyPlaced = false;  // X, Y hold a position of an earlier sky render
    bool PropagationFailed = false;  // the last update's elements gave the model no valid state
};

// A satellite has a place in the views only when its last propagation
// succeeded and put it above the surface; no other is drawn or listed.
inline bool HasPlace(const Satellites_rec& s) { return !s.PropagationFailed && s.Altitude > 0; }

using TSatellites = std::vector<Satellites_rec>;

// Process-wide catalogue state, owned by the main thread.
struct SatelliteCatalogue {
    TSatellites SatelliteList;
    bool SatellitesLoaded = false;   // true only after a complete load
    int GroupIndex = 0;              // item index of the group list
    std::string TleUrl;              // server path of the current group's file
    TDateTime LastTleDownloadUtc = 0;
    int SelectedSatellite = -1;      // index in SatelliteList, -1 none
};

// Messages of the catalogue.
inline constexpr const char* kLoadSatellitesText = "Load Satellites...";
inline constexpr const char* kFailedLoadingText = "Failed loading Satellites!";
inline constexpr const char* kFailedResourceText = "Failed to load Satellite resource";
inline constexpr const char* kFailedUpdateText = "Failed to update Satellites";
inline constexpr const char* kFailedTrackText = "Failed to track Satellite";
// "<n> Satellites loaded." or "<n> Satellites updated.".
std::string LoadedMessage(int count, bool updated);

struct LoadControl {
    const std::atomic<bool>* cancel = nullptr;          // stop early when it turns true
    std::function<void(int done, int total)> progress;  // called now and then from the reader
    int progressEvery = 250;                            // sets between progress calls
};

struct SatelliteLoad {
    bool ok = false;          // every set was read and built
    bool cancelled = false;
    std::string error;        // why not, with the line number
    TSatellites list;        // the satellites built (up to the failure)
};

// A tracked satellite at position `index` of its group from a parsed set.
struct ParsedElementSet;
Satellites_rec MakeSatellite(std::string name, ParsedElementSet&& p, int index);

// Reads three-line element sets (name line, line 1, line 2; CR LF or LF).
// Blank lines between sets are skipped. Only the first 68 characters of
// lines 1 and 2 count. A set whose lines 1 and 2 do not start with "1" and
// "2", whose mean motion is not positive, or that is cut off at the end
// fails the read. An empty text gives an empty, successful load.
SatelliteLoad ReadSatellites(std::string_view text, const LoadControl& control = {});
// The same from a file; a file that cannot be read fails.
SatelliteLoad ReadSatelliteFile(const std::string& path, const LoadControl& control = {});

// Replaces the catalogue with a finished load: on success SatellitesLoaded
// becomes true; on failure the satellites built before the failure are kept
// but SatellitesLoaded stays false. Returns the message for the settings
// page: LoadedMessage on success, kFailedResourceText otherwise.
std::string ApplySatelliteLoad(SatelliteCatalogue& c, SatelliteLoad&& load, bool updated);

// Empties the catalogue (SatellitesLoaded false).
void ClearSatellites(SatelliteCatalogue& c);

// Number of satellites with IsTracked set.
int CountSatellites(const TSatellites& list);

// The satellite list control after a load: its items, whether it, the
// refresh button and the group list are enabled (not for an empty group),
// and its item index (SelectedSatellite, 0 when that is past the end, -1
// for no selection).
struct SatelliteComboState {
    std::vector<std::string> items;
    bool enabled = false;
    int itemIndex = -1;
};
SatelliteComboState FillSatelliteCombo(const TSatellites& list, int selectedSatellite);

// The record with the given index, or nullptr.
Satellites_rec* FindSatellite(TSatellites& list, int index);
const Satellites_rec* FindSatellite(const TSatellites& list, int index);

}  // namespace velmora::sat
