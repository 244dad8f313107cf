/*
 * Holds the editing rules for the station list: text fields are validated as a whole, then parsed
 * into a record that is added or changed in place. The edit functions return a StationEdit with
 * the message and selection, and leave the list untouched when they refuse. Protection and the
 * special entries go by position, not by name, so the first three records must stay where they
 * are. Functions that change the list's length renumber it afterwards, to keep Index one above the
 * item index.
 */
#include "sites/stations.h"

#include <cmath>

#include "common/appformat.h"

namespace velmora {

namespace {

bool AllowedCodePoint(char32_t c) {
    if (c == U' ' || c == U'+' || c == U'-' || c == U'.') return true;
    if (c >= U'0' && c <= U'9') return true;
    if (c >= U'A' && c <= U'Z') return true;
    if (c >= U'a' && c <= U'z') return true;
    switch (c) {
        case 0xC5: case 0xC6: case 0xD8:  // Å Æ Ø
        case 0xE5: case 0xE6: case 0xF8:  // å æ ø
            return true;
        default:
            return false;
    }
}

// Decodes one UTF-8 sequence at s[i]; false on malformed input.
bool NextCodePoint(const std::string& s, size_t& i, char32_t& out) {
    const unsigned char c0 = static_cast<unsigned char>(s[i]);
    if (c0 < 0x80) {
        out = c0;
        ++i;
        return true;
    }
    int extra = 0;
    char32_t cp = 0;
    if ((c0 & 0xE0) == 0xC0) extra = 1, cp = c0 & 0x1F;
    else if ((c0 & 0xF0) == 0xE0) extra = 2, cp = c0 & 0x0F;
    else if ((c0 & 0xF8) == 0xF0) extra = 3, cp = c0 & 0x07;
    else return false;
    // The last continuation byte sits at i + extra, so a sequence cut off by the end of the string
    // is refused before it is read.
    if (i + extra >= s.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const unsigned char ck = static_cast<unsigned char>(s[i + k]);
        if ((ck & 0xC0) != 0x80) return false;
        cp = (cp << 6) | (ck & 0x3F);
    }
    static const char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
    // Indexed by the number of continuation bytes. C0 A0 decodes to 0x20, below 0x80, and would
    // otherwise pass as a blank.
    if (cp < kMin[extra]) return false;  // overlong form
    i += extra + 1;
    out = cp;
    return true;
}

bool ParseBox(const std::string& text, long double& value) {
    return AppFormat::TryParseFloat(text, value);
}

}  // namespace

bool IsProtectedStation(int itemIndex) {
    return itemIndex >= 0 && itemIndex < kProtectedStations;
}

// An empty name passes here; ValidateStation reports it separately as code 4.
bool IsValidStationName(const std::string& name) {
    size_t i = 0;
    while (i < name.size()) {
        char32_t cp = 0;
        if (!NextCodePoint(name, i, cp)) return false;
        if (!AllowedCodePoint(cp)) return false;
    }
    return true;
}

// Later checks overwrite earlier codes, so their order sets the priority: an empty name with
// latitude "95" yields 4 and then 6, and 6 is returned. Range checks run only on boxes that
// parsed, which keeps a non-number from being judged by its placeholder value. The limits
// themselves are accepted, such as latitude 90 or altitude 10000.
int ValidateStation(const StationFields& f) {
    int code = 0;
    long double lat = 0, lon = 0, alt = 0;
    const bool latOk = ParseBox(f.LatitudeText, lat);
    const bool lonOk = ParseBox(f.LongitudeText, lon);
    const bool altOk = ParseBox(f.AltitudeText, alt);
    if (!latOk) code = 1;
    if (!lonOk) code = 2;
    if (!altOk) code = 3;
    if (f.Name.empty()) code = 4;
    if (!IsValidStationName(f.Name)) code = 5;
    if (latOk && std::fabs(lat) > 90) code = 6;
    if (lonOk && std::fabs(lon) > 180) code = 7;
    if (altOk && (alt < 0 || alt > 10000)) code = 8;
    return code;
}

std::string StationError(int code) {
    switch (code) {
        case 1: return "Latitude invalid!";
        case 2: return "Longitude invalid!";
        case 3: return "Altitude invalid!";
        case 4: return "Station is empty!";
        case 5: return "Invalid name";
        case 6: return "Latitude error!";
        case 7: return "Longitude error!";
        case 8: return "Altitude error!";
        default: return {};
    }
}

void RenumberStations(TStation& list) {
    for (size_t i = 0; i < list.size(); ++i) list[i].Index = static_cast<int>(i) + 1;
}

StationEdit AddStation(TStation& list, const StationFields& fields) {
    StationEdit r;
    const int code = ValidateStation(fields);
    if (code != 0) {
        r.Message = StationError(code);
        return r;
    }
    Station_rec s;
    s.Name = fields.Name;
    // The parse results can be ignored because validation has already accepted the same texts
    // through the same ParseBox.
    ParseBox(fields.LatitudeText, s.latitude);
    ParseBox(fields.LongitudeText, s.Longitude);
    ParseBox(fields.AltitudeText, s.Altitude);
    s.ViewAltitude = -10.0L;
    list.push_back(s);
    // Must follow the push: the new record still has Index 0 until it is numbered by its place in
    // the list.
    RenumberStations(list);
    r.Changed = true;
    r.Message = "Station added";
    r.SelectIndex = static_cast<int>(list.size()) - 1;
    return r;
}

std::string UniqueStationName(const TStation& list, const std::string& base) {
    const auto taken = [&list](const std::string& name) {
        for (const Station_rec& s : list)
            if (s.Name == name) return true;
        return false;
    };
    std::string name = base;
    // Counting starts at 2, since the bare name counts as the first: with "Alta" and "Alta 2"
    // present the result is "Alta 3". The comparison is exact, including case.
    for (int n = 2; taken(name); ++n) name = base + " " + std::to_string(n);
    return name;
}

StationEdit DeleteStation(TStation& list, int itemIndex) {
    StationEdit r;
    if (IsProtectedStation(itemIndex)) {
        r.Message = "Cannot be Deleted!";
        return r;
    }
    // Negative indices are not protected, so they arrive here as well; an index outside the list
    // returns no change and no message.
    if (itemIndex < 0 || itemIndex >= static_cast<int>(list.size())) return r;
    list.erase(list.begin() + itemIndex);
    // Stations behind the erased one move up by one, so item indices held from before the call may
    // now point to a different station.
    RenumberStations(list);
    r.Changed = true;
    r.Message = "Station deleted";
    r.SelectIndex = 0;
    return r;
}

StationEdit ModifyStation(TStation& list, int itemIndex, StationField field,
                          const StationFields& fields) {
    StationEdit r;
    if (IsProtectedStation(itemIndex)) {
        r.Message = "Read Only!";
        return r;
    }
    if (itemIndex < 0 || itemIndex >= static_cast<int>(list.size())) return r;
    // All fields are checked although one is stored, so a bad altitude box also blocks a change of
    // name.
    const int code = ValidateStation(fields);
    if (code != 0) {
        r.Message = StationError(code);
        return r;
    }
    Station_rec& s = list[itemIndex];
    switch (field) {
        case StationField::Name: s.Name = fields.Name; break;
        case StationField::Latitude: ParseBox(fields.LatitudeText, s.latitude); break;
        case StationField::Longitude: ParseBox(fields.LongitudeText, s.Longitude); break;
        case StationField::Altitude: ParseBox(fields.AltitudeText, s.Altitude); break;
    }
    // No renumbering is needed, as the order is unchanged, and SelectIndex stays -1 so the
    // selection is kept.
    r.Changed = true;
    return r;
}

std::string RenameRefusal(int itemIndex) {
    return IsProtectedStation(itemIndex) ? "Read Only!" : std::string();
}

// The order matters: items 0 to 2 are the ones IsProtectedStation, SetMyLocation and
// SetMagneticPoles address by position, and the default StationIndex of 4 in Settings selects
// "Longyearbyen". The zero at the end of each row is a placeholder that RenumberStations replaces.
TStation DefaultStations() {
    TStation list = {
        {"My Location", 71.0L, 24.0L, 0.0L, -6.0L, 0},
        {"Magnetic NP", 80.7L, -72.7L, 0.0L, -10.0L, 0},
        {"Magnetic SP", -80.7L, 107.8L, 0.0L, -10.0L, 0},
        {"Ny-Alesund", 78.9235L, 11.9099L, 10.0L, -6.0L, 0},
        {"Longyearbyen", 78.15L, 16.04L, 520.0L, -6.0L, 0},
        {"Hammerfest", 70.6625L, 23.683333L, 0.0L, -6.0L, 0},
        {"Andersdalen", 69.49577L, 18.996846L, 10.0L, -6.0L, 0},
        {"Alta", 69.9508L, 23.1994L, 0.0L, -6.0L, 0},
        {"Tromso", 69.6622L, 18.9419L, 100.0L, -6.0L, 0},
        {"Skibotn", 69.34815L, 20.36331L, 50.0L, -6.0L, 0},
        {"Kirkenes", 69.7269L, 30.045L, 0.0L, -6.0L, 0},
        {"Kiruna", 67.8558L, 20.2253L, 528.0L, -6.0L, 0},
        {"Kevo", 69.76L, 27.01L, 110.0L, -6.0L, 0},
        {"Muonio", 67.958333L, 23.683333L, 110.0L, -6.0L, 0},
        {"Reykjavik", 64.1265L, -21.8174L, 34.0L, -6.0L, 0},
        {"Kangerlussuaq", 67.0009L, -51.0721L, 56.0L, -6.0L, 0},
        {"Churchill", 58.7684L, -94.165L, 0.0L, -6.0L, 0},
        {"Fairbanks", 65.12L, -147.47L, 0.0L, -6.0L, 0},
        {"Troll", -72.0547L, 2.562L, 1270.0L, -6.0L, 0},
        {"Amundsen-Scott", -90.0L, 0.0L, 2835.0L, -6.0L, 0},
    };
    RenumberStations(list);
    return list;
}

bool SetMyLocation(TStation& list, long double latitude, long double longitude,
                   long double altitude) {
    if (list.empty()) return false;
    list[0].latitude = latitude;
    list[0].Longitude = longitude;
    // Zero counts as no altitude, like the default of -1, and leaves the stored value in place.
    if (altitude > 0) list[0].Altitude = altitude;
    return true;
}

void SetMagneticPoles(TStation& list, long double northLat, long double northLon,
                      long double southLat, long double southLon) {
    // Each pole is guarded separately, so a list of two stations still gets its northern one
    // updated. Names, altitudes and view altitudes are kept.
    if (list.size() > 1) {
        list[1].latitude = northLat;
        list[1].Longitude = northLon;
    }
    if (list.size() > 2) {
        list[2].latitude = southLat;
        list[2].Longitude = southLon;
    }
}

}  // namespace velmora
