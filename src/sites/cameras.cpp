/*
 * Converts the camera list between its text form and memory, and picks a camera near the observer.
 * The saved file goes through a lenient parser, while a server copy goes through a strict one that
 * accepts or rejects it as a whole. ApplyDownloadedCameras chains strict parsing, the file write
 * and the list update, in that order. MayOpenAddress is part of the strict check, and OpenedPages
 * remembers what the button has already opened.
 */
#include "sites/cameras.h"

#include <algorithm>
#include <cmath>

#include "astro/timescales.h"
#include "common/appformat.h"
#include "sites/textfile.h"

namespace velmora {

namespace {

constexpr const char* kCameraPageBase = "https://www.velmora.example/Quicklooks/Orbelin/ALLSKY/TEVL_";

// The parser's verdict decides, not v, so anything a failed parse may have left in v is discarded.
long double LenientFloat(const std::string& text) {
    long double v = 0;
    return AppFormat::TryParseFloat(text, v) ? v : 0.0L;
}

int LenientInt(const std::string& text) {
    int v = 0;
    return AppFormat::TryParseInt(text, v) ? v : 0;
}

// The range is half open and may run past the last line; an empty range counts as blank.
bool AllBlank(const std::vector<std::string>& lines, size_t from, size_t to) {
    for (size_t i = from; i < to && i < lines.size(); ++i)
        if (!AppFormat::Trim(lines[i]).empty()) return false;
    return true;
}

}  // namespace

TCameras DefaultCameras() {
    auto page = [](const char* code) { return std::string(kCameraPageBase) + code + ".html"; };
    return {
        {"Longyearbyen", 78.15L, 16.04L, 0, page("LYR")},
        {"Ny-Alesund", 78.9235L, 11.9099L, 0, page("NAL")},
        {"Kevo", 69.76L, 27.01L, 0, page("KEV")},
        {"Muonio", 67.958333L, 23.683333L, 0, page("MUO")},
        {"Skibotn", 69.34815L, 20.36331L, 0, page("SKB")},
    };
}

TCameras ParseCameraFile(std::string_view text) {
    const std::vector<std::string> lines = SplitLines(text);
    TCameras list;
    for (size_t i = 0; i < lines.size(); i += 5) {
        if (AllBlank(lines, i, i + 5)) continue;  // stray blank lines at the end
        auto line = [&](size_t k) { return i + k < lines.size() ? lines[i + k] : std::string(); };
        AllskyCamera_rec c;
        c.Name = PlaceNameRead(line(0));
        c.latitude = LenientFloat(line(1));
        c.Longitude = LenientFloat(line(2));
        c.Operational = LenientInt(line(3));
        c.CameraURL = std::string(AppFormat::Trim(line(4)));
        list.push_back(c);
    }
    return list;
}

bool ReadCameras(const std::string& path, TCameras& list, std::string* error) {
    std::string text;
    // A failed read returns before the assignment, so the caller keeps its old list.
    if (!ReadTextFile(path, text, error)) return false;
    list = ParseCameraFile(text);
    return true;
}

std::string FormatCameras(const TCameras& list) {
    std::string out;
    for (const AllskyCamera_rec& c : list) {
        out += c.Name + "\n";
        out += AppFormat::Fixed(c.latitude, 10, 6) + " \n";
        out += AppFormat::Fixed(c.Longitude, 10, 6) + " \n";
        out += std::to_string(c.Operational) + " \n";
        out += c.CameraURL + "\n";
    }
    return out;
}

std::string WriteCameras(const std::string& path, const TCameras& list) {
    return WriteFileAtomic(path, FormatCameras(list));
}

bool ParseDownloadedCameras(std::string_view text, TCameras& list, std::string& error) {
    std::vector<std::string> lines = SplitLines(text);
    while (!lines.empty() && AppFormat::Trim(lines.back()).empty()) lines.pop_back();
    if (lines.empty()) {
        error = "Camera list is empty";
        return false;
    }
    // The trim above can also remove a blank address of the last camera: ten lines become nine,
    // and the message is then "incomplete" instead of naming entry 2.
    if (lines.size() % 5 != 0) {
        error = "Camera list is incomplete";
        return false;
    }
    TCameras parsed;
    for (size_t i = 0; i < lines.size(); i += 5) {
        // Counts entries from 1 for the message: the group starting at lines[5] is entry 2.
        const size_t n = i / 5 + 1;
        AllskyCamera_rec c;
        c.Name = PlaceNameRead(lines[i]);
        // Evaluation stops at the first number that fails; the half-filled record is then dropped
        // with the whole download.
        const bool numbers = AppFormat::TryParseFloat(lines[i + 1], c.latitude) &&
                             AppFormat::TryParseFloat(lines[i + 2], c.Longitude) &&
                             AppFormat::TryParseInt(lines[i + 3], c.Operational);
        c.CameraURL = std::string(AppFormat::Trim(lines[i + 4]));
        if (AppFormat::Trim(c.Name).empty() || !numbers || std::fabs(c.latitude) > 90 ||
            std::fabs(c.Longitude) > 180 || !MayOpenAddress(c.CameraURL)) {
            error = "Invalid camera entry " + std::to_string(n);
            return false;
        }
        parsed.push_back(c);
    }
    // Reached only when each group passed, so one bad entry leaves the caller's list as it was.
    list = std::move(parsed);
    return true;
}

std::string ApplyDownloadedCameras(const std::string& path, std::string_view downloaded,
                                   TCameras& list) {
    TCameras parsed;
    std::string error;
    if (!ParseDownloadedCameras(downloaded, parsed, error)) return error;
    // The file is written before the list changes. If the write fails, memory still agrees with
    // the file on disk.
    error = WriteCameras(path, parsed);
    if (!error.empty()) return error;
    list = std::move(parsed);
    return {};
}

long double GreatCircleDistance(long double lat1, long double lon1, long double lat2,
                                long double lon2) {
    // Both points become unit vectors, with longitude counted from the second point. A chord c
    // spans the angle 2 asin(c / 2), and the factor 12745.6 is the Earth's diameter, so the 2 is
    // already included. One degree along the equator gives asin(0.008727) * 12745.6, about 111.2
    // km.
    const long double p1 = lat1 * kDeg, p2 = lat2 * kDeg;
    const long double dl = (lon1 - lon2) * kDeg;
    const long double x = std::cos(p1) * std::sin(dl);
    const long double y = std::cos(p1) * std::cos(dl) - std::cos(p2);
    const long double z = std::sin(p1) - std::sin(p2);
    const long double chord = std::sqrt(x * x + y * y + z * z);
    // For opposite points rounding can push chord / 2 just above 1, where asin would return NaN.
    return std::asin(std::min(1.0L, chord / 2)) * 12745.6L;
}

NearbyCameraResult NearbyCamera(const TCameras& list, long double observerLat,
                                long double observerLon) {
    NearbyCameraResult r;
    for (size_t i = 0; i < list.size(); ++i) {
        const AllskyCamera_rec& c = list[i];
        // List order decides, not distance: a camera 15 km away wins over a later one at 2 km.
        // Exactly 20 km still counts.
        if (GreatCircleDistance(c.latitude, c.Longitude, observerLat, observerLon) <= 20.0L) {
            r.Found = true;
            r.ListIndex = static_cast<int>(i);
            r.CameraURL = c.CameraURL;
            r.Operational = c.Operational;
            break;
        }
    }
    return r;
}

bool MayOpenAddress(std::string_view address) {
    // Only the address is lowered, so prefixes passed in must be lower case.
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (address.size() < prefix.size()) return false;
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(address[i])) != prefix[i]) return false;
        return true;
    };
    size_t rest = 0;
    if (startsWithNoCase("https://")) rest = 8;
    else if (startsWithNoCase("http://")) rest = 7;
    else return false;
    for (char ch : address) {
        // Without the unsigned conversion, bytes above 0x7F could be negative and fail the test
        // against the blank.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c <= ' ' || c == 0x7F || c == '"' || c == '\'' || c == '\\' || c == '`' || c == '<' ||
            c == '>')
            return false;
    }
    // A host must follow the scheme.
    const std::string_view host = address.substr(rest, address.find_first_of("/?#", rest) - rest);
    const size_t at = host.rfind('@');
    const std::string_view bare = at == std::string_view::npos ? host : host.substr(at + 1);
    return !bare.empty() && bare[0] != ':';
}

bool OpenedPages::Contains(const std::string& address) const {
    return std::find(lines_.begin(), lines_.end(), address) != lines_.end();
}

// Does not look for duplicates; a caller that wants one entry per page asks Contains first. The
// comparison there is exact, including case.
void OpenedPages::Add(const std::string& address) {
    lines_.push_back(address);
}

}  // namespace velmora
