/*
 * Pins down the station list functions without any user interface. Input arrives as texts in a
 * StationFields, ValidateStation() turns it into a code and StationError() turns the code into a
 * message. The add, delete and modify functions change the list in place and return a StationEdit
 * saying whether it changed, with a message and, after adding or deleting, the entry to select.
 * The tests also fix which entries at the start of the list are protected, and that a refused edit
 * leaves the list as it was.
 */
#include <gtest/gtest.h>

#include "sites/stations.h"

using namespace velmora;

namespace {
StationFields F(const char* name, const char* lat, const char* lon, const char* alt) {
    return StationFields{name, lat, lon, alt};
}
}  // namespace

// When several checks fail, the highest code wins. Codes 1 to 3 are unreadable numbers, 4 and 5
// concern the name, and 6 to 8 are values out of range. "Bad,name" with 91, 181 and -1 fails
// checks 5, 6, 7 and 8, so the result is 8; "91" with "abc" fails 2 and 6 and gives 6.
TEST(Stations, ValidationReportsTheHighestFailingCheck) {
    struct Case { StationFields f; int code; const char* message; };
    // The limits themselves pass: -90, -180 and 10000 give 0. Exponent notation is read as a
    // number, so "1.000E+004" is 10000, but a decimal comma as in "69,5" is not.
    const Case cases[] = {
        {F("Tromso", "69.6622", "18.9419", "100.0"), 0, ""},
        {F("Tromso", "abc", "18.9", "1"), 1, "Latitude invalid!"},
        {F("Tromso", "69", "x", "1"), 2, "Longitude invalid!"},
        {F("Tromso", "x", "x", "x"), 3, "Altitude invalid!"},
        {F("", "69", "18", "1"), 4, "Station is empty!"},
        {F("", "x", "18", "1"), 4, "Station is empty!"},
        {F("Troms,o", "69", "18", "1"), 5, "Invalid name"},
        {F("Tromso", "91", "abc", "1"), 6, "Latitude error!"},
        {F("Tromso", "-90.5", "18", "1"), 6, "Latitude error!"},
        {F("Tromso", "90", "180.01", "1"), 7, "Longitude error!"},
        {F("Tromso", "91", "181", "1"), 7, "Longitude error!"},
        {F("Bad,name", "91", "181", "-1"), 8, "Altitude error!"},
        {F("Tromso", "-90", "-180", "10000"), 0, ""},
        {F("Tromso", "0", "0", "10000.1"), 8, "Altitude error!"},
        {F("Tromso", "0", "0", "-1"), 8, "Altitude error!"},
        {F("Tromso", "0", "0", "1.000E+004"), 0, ""},
        {F("Tromso", "69,5", "18", "1"), 1, "Latitude invalid!"},
    };
    for (const Case& c : cases) {
        const int code = ValidateStation(c.f);
        EXPECT_EQ(code, c.code) << c.f.Name << " " << c.f.LatitudeText << " " << c.f.LongitudeText
                                << " " << c.f.AltitudeText;
        EXPECT_EQ(StationError(code), c.message);
    }
}

// Names are UTF-8 and must decode cleanly before the characters are judged. The bytes C1 85 would
// decode to 0x45, a plain "E", yet must be refused because that form is overlong.
TEST(Stations, AllowedNameCharacters) {
    struct Case { const char* name; bool ok; };
    const Case cases[] = {
        {"Ny-Alesund 2", true},
        {"A.B+C-d 09", true},
        {"\xC3\x85\xC3\x86\xC3\x98\xC3\xA5\xC3\xA6\xC3\xB8", true},  // Å Æ Ø å æ ø
        {"Troms\xC3\xB8 Bl\xC3\xA5vann", true},
        {"O'Brien", false},
        {"Alta, Norway", false},
        {"T\xC3\xB6rn", false},       // ö
        {"M\xC3\xBCnchen", false},    // ü
        {"\xE2\x82\xAC", false},      // beyond 8 bits
        {"Tab\tName", false},
        {"Broken\xC3", false},        // truncated UTF-8
        {"\xC3\x28", false},          // malformed continuation
        {"\xC1\x85", false},          // overlong form of a plain letter
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidStationName(c.name), c.ok) << c.name;
}

TEST(Stations, DefaultListIsNumberedInOrder) {
    const TStation list = DefaultStations();
    ASSERT_EQ(list.size(), 20u);
    // Index counts from 1 while list positions count from 0.
    for (size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i].Index, static_cast<int>(i) + 1);
    EXPECT_EQ(list[0].Name, "My Location");
    EXPECT_EQ(list[4].Name, "Longyearbyen");
    EXPECT_EQ(list[19].Name, "Amundsen-Scott");
}

TEST(Stations, AddDuplicatesTheShownEntryAndSelectsIt) {
    TStation list = DefaultStations();
    StationEdit r = AddStation(list, F("Longyearbyen", "78.2", "16.1", "10"));
    EXPECT_TRUE(r.Changed);
    EXPECT_EQ(r.Message, "Station added");
    ASSERT_EQ(list.size(), 21u);
    EXPECT_EQ(r.SelectIndex, 20);
    EXPECT_EQ(list.back().Name, "Longyearbyen");
    EXPECT_EQ(list.back().Index, 21);
    // 78.2 has no exact binary form, so this equality needs the text to be parsed in long double;
    // a detour through double would differ wherever long double is wider.
    EXPECT_EQ(list.back().latitude, 78.2L);
    EXPECT_EQ(list.back().ViewAltitude, -10.0L);

    r = AddStation(list, F("Longyearbyen", "78.2", "16.1", "10000.1"));
    EXPECT_FALSE(r.Changed);
    EXPECT_EQ(r.Message, "Altitude error!");
    EXPECT_EQ(list.size(), 21u);
}

TEST(Stations, DeleteRulesAndTheLastStation) {
    TStation list = DefaultStations();
    // Positions 0, 1 and 2 are the protected entries.
    for (int i : {0, 1, 2}) {
        const StationEdit r = DeleteStation(list, i);
        EXPECT_FALSE(r.Changed);
        EXPECT_EQ(r.Message, "Cannot be Deleted!");
    }
    EXPECT_EQ(list.size(), 20u);
    const StationEdit r = DeleteStation(list, 19);
    EXPECT_TRUE(r.Changed);
    EXPECT_EQ(r.Message, "Station deleted");
    EXPECT_EQ(r.SelectIndex, 0);  // "My Location"
    ASSERT_EQ(list.size(), 19u);
    EXPECT_EQ(list.back().Name, "Troll");
    // With 19 entries left the last position is 18, so 19 is out of range and must be refused
    // without touching the list.
    EXPECT_FALSE(DeleteStation(list, 19).Changed);  // no such item
}

TEST(Stations, ModifyStoresOneFieldAfterValidation) {
    TStation list = DefaultStations();
    StationEdit r = ModifyStation(list, 4, StationField::Latitude, F("Longyearbyen", "78.25", "16.04", "520"));
    EXPECT_TRUE(r.Changed);
    EXPECT_TRUE(r.Message.empty());
    EXPECT_EQ(list[4].latitude, 78.25L);
    // A field that cannot be read blocks the edit, and the old longitude remains.
    r = ModifyStation(list, 4, StationField::Longitude, F("Longyearbyen", "78.25", "abc", "520"));
    EXPECT_FALSE(r.Changed);
    EXPECT_EQ(r.Message, "Longitude invalid!");
    EXPECT_EQ(list[4].Longitude, 16.04L);
    r = ModifyStation(list, 4, StationField::Name, F("Svalbard \xC3\x98st", "78.25", "16.04", "520"));
    EXPECT_TRUE(r.Changed);
    EXPECT_EQ(list[4].Name, "Svalbard \xC3\x98st");
    // The new name is valid in itself; the refusal comes from the position of the entry.
    r = ModifyStation(list, 1, StationField::Name, F("North", "80", "-72", "0"));
    EXPECT_EQ(r.Message, "Read Only!");
    EXPECT_EQ(list[1].Name, "Magnetic NP");
    EXPECT_EQ(RenameRefusal(1), "Read Only!");
    EXPECT_EQ(RenameRefusal(3), "");
}

TEST(Stations, MyLocationAndMagneticPoles) {
    TStation list = DefaultStations();
    EXPECT_TRUE(SetMyLocation(list, 60.5L, 5.25L, -1));
    EXPECT_EQ(list[0].latitude, 60.5L);
    EXPECT_EQ(list[0].Longitude, 5.25L);
    EXPECT_EQ(list[0].Altitude, 0.0L);
    SetMyLocation(list, 60.5L, 5.25L, 12.5L);
    EXPECT_EQ(list[0].Altitude, 12.5L);
    // The arguments are latitude and longitude for entry 1, then the same pair for entry 2.
    SetMagneticPoles(list, 86.5L, 164.0L, -64.0L, 136.0L);
    EXPECT_EQ(list[1].latitude, 86.5L);
    EXPECT_EQ(list[2].Longitude, 136.0L);
    // With no first entry to write to, the call reports false instead of indexing into the empty
    // list.
    TStation empty;
    EXPECT_FALSE(SetMyLocation(empty, 1, 2));
}
