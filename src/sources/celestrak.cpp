/*
 * Builds the request address for a satellite group, decides whether the group may be requested
 * yet, and sorts the service's answer into data, nothing new or refusal. CelestrakGpPath picks the
 * query by group index and CelestrakGpUrl puts the base in front. The functions hold no state: the
 * caller keeps the last success time, written and read through FormatStateTime and ParseStateTime
 * under CelestrakStateKey, and passes it to CelestrakMayRequest.
 */
#include "sources/celestrak.h"

#include <cmath>

#include <cstdio>

namespace velmora::sources {

// Row i must describe the same group as sat::TleGroups[i], because CelestrakStateKey uses that
// index too. A missing row would still compile and leave null pointers at the end, which
// CelestrakGpPath would append to a string.
const std::array<GpQuery, sat::kTleGroupCount> kCelestrakGroupQueries = {{
    {"GROUP", "last-30-days"},  // Last month
    {"GROUP", "stations"},
    {"GROUP", "visual"},
    {"GROUP", "cubesat"},
    {"GROUP", "weather"},
    {"NAME", "NOAA"},
    {"GROUP", "goes"},
    {"GROUP", "resource"},
    {"GROUP", "sarsat"},
    {"GROUP", "dmc"},
    {"GROUP", "tdrss"},
    {"GROUP", "argos"},
    {"GROUP", "planet"},
    {"GROUP", "spire"},
    {"GROUP", "intelsat"},
    {"GROUP", "ses"},
    {"NAME", "IRIDIUM"},
    {"GROUP", "iridium-NEXT"},
    {"GROUP", "orbcomm"},
    {"GROUP", "globalstar"},  // the group file is called globestar.txt
    {"NAME", "SWARM"},
    {"GROUP", "amateur"},
    {"GROUP", "x-comm"},
    {"GROUP", "other-comm"},
    {"GROUP", "satnogs"},
    {"NAME", "GORIZONT"},
    {"NAME", "RADUGA"},
    {"NAME", "MOLNIYA"},
    {"GROUP", "gnss"},
    {"GROUP", "gps-ops"},
    {"GROUP", "glo-ops"},
    {"GROUP", "galileo"},
    {"GROUP", "beidou"},
    {"GROUP", "sbas"},
    {"GROUP", "nnss"},
    {"GROUP", "musson"},
    {"GROUP", "science"},
    {"GROUP", "geodetic"},
    {"GROUP", "engineering"},
    {"GROUP", "education"},
    {"GROUP", "military"},
    {"GROUP", "radar"},
    {"NAME", "CELESTIS"},  // Other: the built-in group holds these
    {"NAME", "HYPSO"},     // Small Satellite Lab: its HYPSO satellites
    {"GROUP", "geo"},
    {"GROUP", "starlink"},
    {"GROUP", "oneweb"},
    {"GROUP", "active"},
}};

std::string CelestrakGpPath(int groupIndex) {
    if (groupIndex < 0 || groupIndex >= sat::kTleGroupCount) groupIndex = 0;
    const GpQuery& q = kCelestrakGroupQueries[static_cast<size_t>(groupIndex)];
    // The value goes into the address unescaped, so table entries need characters that are valid
    // in a query.
    return std::string(kCelestrakGpPath) + "?" + q.key + "=" + q.value + "&FORMAT=csv";
}

std::string CelestrakGpUrl(std::string_view base, int groupIndex) {
    while (!base.empty() && base.back() == '/') base.remove_suffix(1);
    return std::string(base) + CelestrakGpPath(groupIndex);
}

bool CelestrakMayRequest(TDateTime lastSuccessUtc, TDateTime nowUtc) {
    if (lastSuccessUtc == 0) return true;
    const double since = nowUtc - lastSuccessUtc;
    const long long seconds = std::llround(since * 86400.0);
    // A last success up to a day ahead of now gives a negative count and still blocks.
    return seconds >= kCelestrakRequestSpacingSeconds || since < -1.0;
}

GpAnswer ClassifyGpAnswer(int status, std::string_view body) {
    if (status == 200) return GpAnswer::Data;
    if (status == 403) {
        // Matched without regard to case or line breaks inside the phrase.
        std::string flat;
        for (char c : body.substr(0, 4096)) {
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
            // Runs of blanks become one space, so a phrase broken by CR LF still matches the
            // single-spaced, lower-case text searched for below.
            if (c == ' ' && !flat.empty() && flat.back() == ' ') continue;
            flat += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        if (flat.find("not updated since your last successful download") != std::string::npos)
            return GpAnswer::NotUpdated;
    }
    return GpAnswer::Refused;
}

std::string CelestrakStoppedText(int status, std::string_view detail) {
    std::string s = "Element-set service: ";
    // A status of 0 or less stands for no HTTP answer, and then detail replaces the number. With
    // 503 and "busy" the text reads "answer 503 (busy)".
    s += status > 0 ? "answer " + std::to_string(status) : std::string(detail.empty() ? "no answer" : detail);
    if (status > 0 && !detail.empty()) s += " (" + std::string(detail.substr(0, 80)) + ")";
    return s + "; no more requests until the next start";
}

std::string CelestrakStateKey(int groupIndex) {
    if (groupIndex < 0 || groupIndex >= sat::kTleGroupCount) groupIndex = 0;
    return std::string("celestrak.") + sat::TleGroups[static_cast<size_t>(groupIndex)].file;
}

std::string FormatStateTime(TDateTime utc) {
    const DateTimeParts p = DecodeDateTime(utc);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

TDateTime ParseStateTime(std::string_view text) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char z = 0;
    // sscanf needs a terminating NUL, which a string_view does not promise.
    const std::string t(text);
    if (std::sscanf(t.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &z) != 7 || z != 'Z')
        return 0;
    DateTimeParts p;
    p.year = y;
    p.month = mo;
    p.day = d;
    p.hour = h;
    p.minute = mi;
    p.second = s;
    TDateTime out = 0;
    // 0 also means never downloaded to CelestrakMayRequest, so an unreadable time allows a request
    // instead of blocking the group.
    return TryEncodeDateTime(p, out) ? out : 0;
}

}  // namespace velmora::sources
