#pragma once
// Finding a station for a new user: by a typed name, near a place, and the
// place a computer's time zone stands for (the zone table of the system's
// time-zone database gives each zone's main city).

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "sites/stations.h"

namespace velmora {

// Latitude and longitude (degrees) of a zone's main city from the lines of
// a zone table ("NO\t+5955+01045\tEurope/Oslo"; the coordinates in ISO 6709,
// ±DDMM±DDDMM or ±DDMMSS±DDDMMSS). nullopt when the zone is not listed or
// its line is malformed.
std::optional<std::pair<double, double>> ZoneCoordinates(std::string_view zoneTable, std::string_view zoneId);

// The station nearest to (latitude, longitude) along the great circle,
// among those from index `from` on; -1 when there is none.
int NearestStation(const TStation& list, double latitude, double longitude, int from = kProtectedStations);

// The stations whose names contain `query`, ignoring case and reading
// Å/å as a, Æ/æ as ae and Ø/ø as o (so "tromso" finds "Tromsø"); all of
// them for an empty query; in list order.
std::vector<int> FindStations(const TStation& list, const std::string& query);

}  // namespace velmora
