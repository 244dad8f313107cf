#pragma once
// Observer stations: the record, the list, validation of the editor's
// fields and the add / rename / modify / delete rules. The first three
// stations ("My Location" and the two magnetic poles) are protected.
// Everything here works on the list and returns the message to show; the
// editor widget only moves texts between its controls and these functions.

#include <string>
#include <vector>

namespace velmora {

struct Station_rec {
    std::string Name;                // display name (UTF-8)
    long double latitude = 0;        // degrees, north positive
    long double Longitude = 0;       // degrees, east positive
    long double Altitude = 0;        // metres above sea level
    long double ViewAltitude = -10;  // globe camera distance stored for the station
    int Index = 0;                   // 1-based position in the list
};

// The station list in drop-down order: item index i is element i, whose
// Index is i + 1.
using TStation = std::vector<Station_rec>;

// Stations at item indices below this are protected.
constexpr int kProtectedStations = 3;
bool IsProtectedStation(int itemIndex);

// The editor's texts as the user sees them: the current drop-down item
// text and the three coordinate boxes.
struct StationFields {
    std::string Name;
    std::string LatitudeText;
    std::string LongitudeText;
    std::string AltitudeText;
};

// 0 when the fields are acceptable, otherwise the highest-numbered failing
// check: 1..3 a box is not a number, 4 empty name, 5 a character outside the
// allowed set, 6..8 latitude, longitude or altitude out of range.
int ValidateStation(const StationFields& fields);
// "Latitude invalid!" ... "Altitude error!"; empty for 0 and unknown codes.
std::string StationError(int code);
// Blank, "+", "-", ".", digits, A-Z, a-z and the six letters Å Æ Ø å æ ø
// (the name is UTF-8; malformed UTF-8 fails).
bool IsValidStationName(const std::string& name);

// Sets Index = position + 1 for every node.
void RenumberStations(TStation& list);

// The outcome of an edit: whether the list changed, the message for the
// settings page's message line (may be empty), and the item to select
// afterwards (-1: keep the selection).
struct StationEdit {
    bool Changed = false;
    std::string Message;
    int SelectIndex = -1;
};

// Appends a copy of the shown entry (name and the parsed boxes, view
// altitude -10) and selects it: "Station added".
StationEdit AddStation(TStation& list, const StationFields& fields);
// `base`, or `base` followed by " 2", " 3" ... : the first that no station
// of the list is called yet.
std::string UniqueStationName(const TStation& list, const std::string& base);
// Removes the station at itemIndex and selects item 0: "Station deleted";
// protected stations: "Cannot be Deleted!".
StationEdit DeleteStation(TStation& list, int itemIndex);

enum class StationField { Name, Latitude, Longitude, Altitude };
// Stores one field of the station at itemIndex after validating all of
// them. A failing validation changes nothing and returns its message; a
// protected station returns "Read Only!". Success gives no message.
StationEdit ModifyStation(TStation& list, int itemIndex, StationField field,
                          const StationFields& fields);
// "Read Only!" for a protected station, empty when the name may be edited.
std::string RenameRefusal(int itemIndex);

// The built-in list (the same twenty stations as the default file).
TStation DefaultStations();

// "My Location" (the first node) moves to a position; a positive altitude
// replaces its altitude. Returns false when the list is empty.
bool SetMyLocation(TStation& list, long double latitude, long double longitude,
                   long double altitude = -1);
// Nodes 2 and 3 take the north and south magnetic pole coordinates.
void SetMagneticPoles(TStation& list, long double northLat, long double northLon,
                      long double southLat, long double southLon);

}  // namespace velmora
