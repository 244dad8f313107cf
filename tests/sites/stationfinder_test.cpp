/*
 * Tests three lookups: coordinates of a time zone from a table, the station nearest to a point,
 * and stations matching a typed name. Each gets its data as arguments, so no file or window is
 * needed. The zone lookup yields decimal degrees, the unit in which NearestStation takes its
 * point.
 */
#include <gtest/gtest.h>

#include "sites/stationfinder.h"

using namespace velmora;

namespace {
// Tab-separated rows cover coordinates with and without seconds, a comment column, a CR LF end and
// one malformed entry.
const char* const kZoneTable =
    "# tz zone descriptions\n"
    "#codes\tcoordinates\tTZ\tcomments\n"
    "NO,SJ,SE\t+5955+01045\tEurope/Oslo\n"
    "AQ\t-720041+0023206\tAntarctica/Troll\n"
    "US\t+611305-1495401\tAmerica/Anchorage\tAlaska (most areas)\r\n"
    "XX\t+99x9+01045\tBroken/Line\n";
}  // namespace

TEST(StationFinder, ZoneCoordinatesFromTheTable) {
    struct Case {
        const char* zone;
        bool found;
        double lat, lon;
    };
    // The sign applies to the whole value: -720041 is 72 degrees, 0 minutes and 41 seconds, about
    // -72.0114. A zone must match by its full name, so "Europe" finds nothing.
    const Case cases[] = {
        {"Europe/Oslo", true, 59 + 55 / 60.0, 10 + 45 / 60.0},
        {"Antarctica/Troll", true, -(72 + 0 / 60.0 + 41 / 3600.0), 2 + 32 / 60.0 + 6 / 3600.0},
        {"America/Anchorage", true, 61 + 13 / 60.0 + 5 / 3600.0, -(149 + 54 / 60.0 + 1 / 3600.0)},
        {"Broken/Line", false, 0, 0},
        {"Europe/Nowhere", false, 0, 0},
        {"", false, 0, 0},
        {"Europe", false, 0, 0},
    };
    for (const Case& c : cases) {
        const auto at = ZoneCoordinates(kZoneTable, c.zone);
        ASSERT_EQ(at.has_value(), c.found) << c.zone;
        if (!at) continue;
        EXPECT_NEAR(at->first, c.lat, 1e-9) << c.zone;
        EXPECT_NEAR(at->second, c.lon, 1e-9) << c.zone;
    }
}

TEST(StationFinder, NearestBuiltInStation) {
    const TStation list = DefaultStations();
    // Turns the index into a name for readable failures; a negative index must not reach the list.
    const auto name = [&list](int i) { return i < 0 ? std::string("none") : list[static_cast<std::size_t>(i)].Name; };
    EXPECT_EQ(name(NearestStation(list, 69.65, 18.96)), "Tromso");
    EXPECT_EQ(name(NearestStation(list, 64.84, -147.72)), "Fairbanks");  // Fairbanks town
    EXPECT_EQ(name(NearestStation(list, -72.0, 2.5)), "Troll");
    // Across the date line: Anchorage is nearer Fairbanks than anything east of it.
    EXPECT_EQ(name(NearestStation(list, 61.2, -149.9)), "Fairbanks");
    // The protected entries ("My Location", the poles) are never offered.
    EXPECT_EQ(name(NearestStation(list, 80.7, -72.7)), "Ny-Alesund");
    EXPECT_EQ(name(NearestStation(list, 59.92, 10.75)), "Kiruna");  // Oslo, the zone city of Norway
    // An empty list has no nearest station, which is reported as -1.
    EXPECT_EQ(NearestStation(TStation{}, 0, 0), -1);
}

TEST(StationFinder, TypedNamesFindStations) {
    TStation list = DefaultStations();
    list.push_back({"Troms\xC3\xB8 camp", 69.6, 19.0, 0, -6, 0});
    list.push_back({"\xC3\x85lesund", 62.47, 6.15, 0, -6, 0});
    const auto names = [&list](const std::vector<int>& idx) {
        std::string out;
        for (int i : idx) out += (out.empty() ? "" : "|") + list[static_cast<std::size_t>(i)].Name;
        return out;
    };
    // Case and the accents used here are ignored on both sides, and hits come in list order.
    EXPECT_EQ(names(FindStations(list, "troms")), "Tromso|Troms\xC3\xB8 camp");
    EXPECT_EQ(names(FindStations(list, "TROMS\xC3\x98")), "Tromso|Troms\xC3\xB8 camp");
    // The text may stand anywhere in the name, so "ales" also finds "Ny-Alesund".
    EXPECT_EQ(names(FindStations(list, "ales")), "Ny-Alesund|\xC3\x85lesund");
    EXPECT_EQ(names(FindStations(list, "\xC3\xA5les")), "Ny-Alesund|\xC3\x85lesund");
    EXPECT_EQ(names(FindStations(list, "zz")), "");
    // An empty search matches every station, the protected ones included.
    EXPECT_EQ(FindStations(list, "").size(), list.size());
}
