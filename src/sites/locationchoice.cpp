/*
 * Reads and writes the text that names a source of position fixes, checks NMEA sentences, and
 * decides how far each fix is followed. The settings-page form is a looser front end: prefixed
 * text goes to the strict parser, and bare text is classified by its shape. FixFilter holds the
 * only state, the last applied fix, against which later ones are measured.
 */
#include "sites/locationchoice.h"

#include <cmath>
#include <cstdio>

#include "sites/utmlalo.h"

namespace velmora {

namespace {

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// "HOST:PORT" with a port of 1..65535.
std::optional<LocationChoice> ParseHostPort(const std::string& text, std::string* error) {
    // The last colon splits the text, so "::1:2947" gives host "::1" and port 2947.
    const auto colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == text.size()) {
        SetError(error, "expected HOST:PORT, got \"" + text + "\"");
        return std::nullopt;
    }
    const std::string port = text.substr(colon + 1);
    // The order of tests matters: at most five characters, all digits, means std::stoi can neither
    // throw nor overflow. "99999" gets that far and fails the range test.
    if (port.size() > 5 || port.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(port) < 1 || std::stoi(port) > 65535) {
        SetError(error, "the port must be a number from 1 to 65535, got \"" + port + "\"");
        return std::nullopt;
    }
    LocationChoice c;
    c.Kind = LocationKind::Tcp;
    c.Host = text.substr(0, colon);
    c.Port = std::stoi(port);
    return c;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

// Keywords and prefixes are case-sensitive. A bare "serial:" or "file:" falls through to the
// general error, while a bad "tcp:" gets the more specific one from ParseHostPort. On success
// `error` is not written.
std::optional<LocationChoice> ParseLocationChoice(const std::string& raw, std::string* error) {
    const std::string text = Trim(raw);
    LocationChoice c;
    if (text == "off") return c;
    if (text == "desktop") {
        c.Kind = LocationKind::Desktop;
        return c;
    }
    auto rest = [&](const char* prefix) { return text.substr(std::string(prefix).size()); };
    if (StartsWith(text, "serial:") && !rest("serial:").empty()) {
        c.Kind = LocationKind::Serial;
        c.Device = rest("serial:");
        return c;
    }
    if (StartsWith(text, "file:") && !rest("file:").empty()) {
        c.Kind = LocationKind::File;
        c.Path = rest("file:");
        return c;
    }
    if (StartsWith(text, "tcp:")) return ParseHostPort(rest("tcp:"), error);
    SetError(error, "expected off, desktop, serial:DEVICE, tcp:HOST:PORT or file:PATH, got \"" + text + "\"");
    return std::nullopt;
}

std::string LocationChoiceText(const LocationChoice& c) {
    switch (c.Kind) {
        case LocationKind::Off: return "off";
        case LocationKind::Desktop: return "desktop";
        case LocationKind::Serial: return "serial:" + c.Device;
        case LocationKind::Tcp: return "tcp:" + c.Host + ":" + std::to_string(c.Port);
        case LocationKind::File: return "file:" + c.Path;
    }
    return "off";
}

std::optional<LocationChoice> ParseReceiverSource(const std::string& raw, std::string* error) {
    const std::string text = Trim(raw);
    if (text.empty()) {
        SetError(error, "no receiver source given");
        return std::nullopt;
    }
    // Prefixed text is tested first, so a prefix overrides the guesses below. The words "off" and
    // "desktop" have no meaning here and end up as file names.
    if (StartsWith(text, "serial:") || StartsWith(text, "tcp:") || StartsWith(text, "file:"))
        return ParseLocationChoice(text, error);
    LocationChoice c;
    if (StartsWith(text, "/dev/")) {
        c.Kind = LocationKind::Serial;
        c.Device = text;
        return c;
    }
    const auto colon = text.rfind(':');
    // A slash rules out HOST:PORT, so "logs/run:2.txt" is a file. Without a slash, a colon commits
    // to TCP: "run:2.txt" is an error, not a file, and needs the "file:" prefix.
    if (colon != std::string::npos && text.find('/') == std::string::npos) return ParseHostPort(text, error);
    c.Kind = LocationKind::File;
    c.Path = text;
    return c;
}

std::string ReceiverSourceText(const LocationChoice& c) {
    switch (c.Kind) {
        case LocationKind::Serial: return c.Device;
        case LocationKind::Tcp: return c.Host + ":" + std::to_string(c.Port);
        case LocationKind::File: return c.Path;
        default: return {};
    }
}

bool NmeaChecksumOk(const std::string& raw) {
    const std::string s = Trim(raw);
    const auto star = s.rfind('*');
    // The star must sit exactly two characters before the end. Trimming beforehand is what lets a
    // sentence keep its CR LF.
    if (s.size() < 4 || s[0] != '$' || star == std::string::npos || star + 3 != s.size()) return false;
    const int hi = HexDigit(s[star + 1]), lo = HexDigit(s[star + 2]);
    if (hi < 0 || lo < 0) return false;
    unsigned sum = 0;
    // The XOR leaves out both "$" and "*". For "$A*41" the sum is 0x41, equal to 4 * 16 + 1.
    for (std::size_t i = 1; i < star; ++i) sum ^= static_cast<unsigned char>(s[i]);
    return sum == static_cast<unsigned>(hi * 16 + lo);
}

// Does not verify the checksum; that is left to NmeaChecksumOk.
std::optional<double> NmeaSentenceSeconds(const std::string& s) {
    // "$GPRMC,hhmmss.ss,..." or "$GNGGA,hhmmss.ss,...": any talker.
    if (s.size() < 14 || s[0] != '$' || s[6] != ',') return std::nullopt;
    // Characters 1 and 2 are the talker, skipped so that GP, GN and others are treated alike.
    const std::string type = s.substr(3, 3);
    if (type != "RMC" && type != "GGA") return std::nullopt;
    const auto end = s.find_first_of(",*", 7);
    const std::string field = s.substr(7, end == std::string::npos ? std::string::npos : end - 7);
    if (field.size() < 6 || field.find_first_not_of("0123456789.") != std::string::npos) return std::nullopt;
    const int h = std::stoi(field.substr(0, 2)), m = std::stoi(field.substr(2, 2));
    const double sec = std::stod(field.substr(4));
    // Seconds up to just under 61 leave room for a leap second. "123519.50" gives 12 * 3600 + 35 *
    // 60 + 19.5 = 45319.5.
    if (h > 23 || m > 59 || sec >= 61) return std::nullopt;
    return h * 3600.0 + m * 60.0 + sec;
}

double SurfaceDistanceMetres(double lat1, double lon1, double lat2, double lon2) {
    constexpr double kEarthRadius = 6371008.8;  // mean radius, m
    constexpr double d2r = 3.14159265358979323846 / 180.0;
    const double dlat = (lat2 - lat1) * d2r, dlon = (lon2 - lon1) * d2r;
    // Haversine form, which stays accurate for the short distances compared with kMinStep. A
    // latitude step of 0.001 degrees gives about 111 m.
    const double a = std::sin(dlat / 2) * std::sin(dlat / 2) +
                     std::cos(lat1 * d2r) * std::cos(lat2 * d2r) * std::sin(dlon / 2) * std::sin(dlon / 2);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(a)));
}

FixVerdict FixFilter::Judge(double latitude, double longitude, double accuracy, double seconds) {
    // Written as negated comparisons so that a NaN coordinate is ignored too.
    if (!(std::fabs(latitude) <= 90) || !(std::fabs(longitude) <= 180)) return FixVerdict::Ignore;
    // A negative or NaN accuracy, meaning none given, fails this comparison and lets the fix
    // through.
    if (accuracy > kWorstAccuracy) return FixVerdict::Ignore;
    // A fix must be both far enough and late enough to apply. NeedleOnly leaves the reference
    // alone, so slow movement adds up: in 20 m steps along a line, the third is 60 m away and can
    // apply. The absolute value lets a clock that jumps back by 10 seconds or more pass the time
    // test.
    if (has_ && (std::fabs(seconds - t_) < kMinInterval ||
                 SurfaceDistanceMetres(lat_, lon_, latitude, longitude) < kMinStep))
        return FixVerdict::NeedleOnly;
    has_ = true;
    lat_ = latitude;
    lon_ = longitude;
    t_ = seconds;
    return FixVerdict::Apply;
}

std::string LocationFixText(long double latitude, long double longitude) {
    const auto [lat, lon] = Convert2DegMinSec(latitude, longitude);
    long double northing = 0, easting = 0;
    uint8_t zone = 0;
    char16_t letter = u'Z';
    // Northing comes before easting in this call, but the text below prints easting first.
    LatLonToUTM(static_cast<int>(TMapDatum::WGS84), latitude, longitude, northing, easting, zone, letter);
    char utm[64];
    std::snprintf(utm, sizeof utm, "UTM %d%c %.0f %.0f", zone, static_cast<char>(letter),
                  static_cast<double>(easting), static_cast<double>(northing));
    return lat + " " + lon + "  " + utm;
}

}  // namespace velmora
