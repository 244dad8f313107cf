/*
 * Turns a place or a typed name into station list positions. A time zone id goes through the zone
 * table text to a latitude and longitude in degrees, which NearestStation can then compare with
 * the stations by great-circle angle. Name search folds both the query and each station name to
 * the same plain spelling before looking for a substring. Results are item indices into the list
 * passed in, so they stop matching once that list is reordered or shortened.
 */
#include "sites/stationfinder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace velmora {

namespace {

// ±DD[MM[SS]] or ±DDD[MM[SS]]: `degreeDigits` digits of degrees.
std::optional<double> Iso6709(std::string_view s, int degreeDigits) {
    if (s.size() < 1 + static_cast<std::size_t>(degreeDigits) || (s[0] != '+' && s[0] != '-')) return std::nullopt;
    const std::string_view digits = s.substr(1);
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    const std::size_t n = digits.size();
    // Minutes are required and seconds optional: with two degree digits the length must be 4 or 6,
    // so "+5955" passes and "+59" is refused.
    if (n != static_cast<std::size_t>(degreeDigits) + 2 && n != static_cast<std::size_t>(degreeDigits) + 4)
        return std::nullopt;
    const auto number = [&digits](std::size_t at, std::size_t len) {
        return std::stoi(std::string(digits.substr(at, len)));
    };
    // "+5955" gives 59 + 55/60 = 59.9167. The sign is applied to the finished sum, because whole
    // degrees of zero could not carry it: "-0030" must become -0.5.
    double v = number(0, degreeDigits) + number(degreeDigits, 2) / 60.0;
    if (n == static_cast<std::size_t>(degreeDigits) + 4) v += number(degreeDigits + 2, 2) / 3600.0;
    return s[0] == '-' ? -v : v;
}

// Lower case with the Nordic letters spelled out in ASCII.
std::string Folded(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == 0xC3 && i + 1 < s.size()) {
            const unsigned char d = static_cast<unsigned char>(s[i + 1]);
            const char* spelled = nullptr;
            switch (d) {
                case 0x85: case 0xA5: spelled = "a"; break;   // Å å
                case 0x86: case 0xA6: spelled = "ae"; break;  // Æ æ
                case 0x98: case 0xB8: spelled = "o"; break;   // Ø ø
                case 0x84: case 0xA4: spelled = "a"; break;   // Ä ä
                case 0x96: case 0xB6: spelled = "o"; break;   // Ö ö
                case 0x9C: case 0xBC: spelled = "u"; break;   // Ü ü
                default: break;
            }
            if (spelled) {
                out += spelled;
                // Skips the second byte of the pair; the loop's own increment skips the first.
                // Other pairs starting with 0xC3 fall through and are copied byte by byte.
                ++i;
                continue;
            }
        }
        out += static_cast<char>(std::tolower(c));
    }
    return out;
}

}  // namespace

std::optional<std::pair<double, double>> ZoneCoordinates(std::string_view table, std::string_view zoneId) {
    if (zoneId.empty()) return std::nullopt;
    std::size_t start = 0;
    while (start < table.size()) {
        std::size_t end = table.find('\n', start);
        if (end == std::string_view::npos) end = table.size();
        std::string_view line = table.substr(start, end - start);
        // Advances before the checks below, so that each "continue" moves on to the next line. A
        // last line without a line feed ends the loop here too.
        start = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // Without a comment column the zone runs to the end of the line, and a leftover carriage
        // return would keep it from matching.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // codes \t coordinates \t zone [\t comment]
        const std::size_t t1 = line.find('\t');
        if (t1 == std::string_view::npos) continue;
        const std::size_t t2 = line.find('\t', t1 + 1);
        if (t2 == std::string_view::npos) continue;
        std::size_t t3 = line.find('\t', t2 + 1);
        const std::string_view zone = line.substr(t2 + 1, t3 == std::string_view::npos ? std::string_view::npos : t3 - t2 - 1);
        if (zone != zoneId) continue;
        const std::string_view coords = line.substr(t1 + 1, t2 - t1 - 1);
        // The longitude starts at the second sign.
        const std::size_t sign = coords.find_first_of("+-", 1);
        if (sign == std::string_view::npos) return std::nullopt;
        const auto lat = Iso6709(coords.substr(0, sign), 2);
        const auto lon = Iso6709(coords.substr(sign), 3);
        if (!lat || !lon || std::fabs(*lat) > 90 || std::fabs(*lon) > 180) return std::nullopt;
        return std::make_pair(*lat, *lon);
    }
    return std::nullopt;
}

int NearestStation(const TStation& list, double latitude, double longitude, int from) {
    constexpr double rad = std::numbers::pi / 180.0;
    int best = -1;
    double bestAngle = 1e9;
    for (int i = std::max(0, from); i < static_cast<int>(list.size()); ++i) {
        const double la = static_cast<double>(list[static_cast<std::size_t>(i)].latitude) * rad;
        const double lo = static_cast<double>(list[static_cast<std::size_t>(i)].Longitude) * rad;
        const double c = std::sin(la) * std::sin(latitude * rad) +
                         std::cos(la) * std::cos(latitude * rad) * std::cos(lo - longitude * rad);
        // Rounding can push the cosine slightly past 1 for coinciding points, where acos would
        // return NaN and the nearest station would be passed over.
        const double angle = std::acos(std::clamp(c, -1.0, 1.0));
        // The strict comparison keeps the earlier station when two are equally near.
        if (angle < bestAngle) {
            bestAngle = angle;
            best = i;
        }
    }
    return best;
}

std::vector<int> FindStations(const TStation& list, const std::string& query) {
    const std::string q = Folded(query);
    std::vector<int> out;
    for (std::size_t i = 0; i < list.size(); ++i)
        if (q.empty() || Folded(list[i].Name).find(q) != std::string::npos) out.push_back(static_cast<int>(i));
    return out;
}

}  // namespace velmora
