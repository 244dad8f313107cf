#pragma once
// Where fixes of "My Location" come from, and which fixes are worth
// following. The choice is written as one text, the same on the command
// line (--location) and in the window-state file:
//   off | desktop | serial:DEVICE | tcp:HOST:PORT | file:PATH
// NMEA helpers check single sentences from a receiver or a log.

#include <optional>
#include <string>

namespace velmora {

enum class LocationKind { Off, Desktop, Serial, Tcp, File };

struct LocationChoice {
    LocationKind Kind = LocationKind::Off;
    std::string Device;  // serial device file
    std::string Host;    // TCP host
    int Port = 0;        // TCP port
    std::string Path;    // NMEA log file

    bool operator==(const LocationChoice&) const = default;
};

// Parses the text form; nullopt (with a one-line reason) when it is not one.
std::optional<LocationChoice> ParseLocationChoice(const std::string& text, std::string* error = nullptr);
// The text form ("tcp:127.0.0.1:2947").
std::string LocationChoiceText(const LocationChoice& c);
// The receiver source as typed on the settings page: the prefixed forms,
// or "/dev/..." (serial), "host:port" (TCP), anything else a log file.
std::optional<LocationChoice> ParseReceiverSource(const std::string& text, std::string* error = nullptr);
// The receiver source shown on the settings page (the text form without
// the prefix); empty for off and desktop.
std::string ReceiverSourceText(const LocationChoice& c);

// True for "$...*hh" whose two hex digits are the XOR of the characters
// between "$" and "*" (line ends and blanks after the checksum allowed).
bool NmeaChecksumOk(const std::string& sentence);
// Seconds of the UTC day in the time field of a $--RMC or $--GGA
// sentence ("hhmmss.ss"); nullopt for other sentences or an empty field.
std::optional<double> NmeaSentenceSeconds(const std::string& sentence);

// Great-circle distance in metres on a sphere of the mean Earth radius.
double SurfaceDistanceMetres(double lat1, double lon1, double lat2, double lon2);

enum class FixVerdict {
    Ignore,      // too inaccurate: nothing happens
    NeedleOnly,  // near the last applied fix: the course needle still turns
    Apply,       // moves "My Location" and refreshes the views
};

// Decides what a fix does. A fix with a horizontal accuracy worse than
// kWorstAccuracy is ignored; one closer than kMinStep metres or kMinInterval
// seconds to the last applied fix only turns the needle; any other fix is
// applied and becomes the reference for the next ones.
class FixFilter {
public:
    static constexpr double kWorstAccuracy = 5000;  // metres
    static constexpr double kMinStep = 50;          // metres
    static constexpr double kMinInterval = 10;      // seconds

    // accuracy: metres, negative or NaN when the source gives none.
    // seconds: the fix's time on any continuous scale.
    FixVerdict Judge(double latitude, double longitude, double accuracy, double seconds);
    // Forgets the last applied fix (a new source starts afresh).
    void Reset() { has_ = false; }

private:
    bool has_ = false;
    double lat_ = 0, lon_ = 0, t_ = 0;
};

// The status text of an applied fix: degrees-minutes-seconds and UTM on
// WGS 84, "N69°39'12\" E18°55'00\"  UTM 34W 434567 7731234".
std::string LocationFixText(long double latitude, long double longitude);

}  // namespace velmora
