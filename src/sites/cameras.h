#pragma once
// All-sky cameras: the list, its file, the parser for the server copy, the
// nearby-camera choice and the rule for which addresses may be opened.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

struct AllskyCamera_rec {
    std::string Name;
    long double latitude = 0;   // degrees
    long double Longitude = 0;  // degrees
    int Operational = 0;        // 0 not operational, anything else operational
    std::string CameraURL;      // the camera's web page
};

using TCameras = std::vector<AllskyCamera_rec>;

// The built-in list (the same five cameras as the default file).
TCameras DefaultCameras();

// Camera file: five lines per camera (name, latitude, longitude,
// operational, address). Lenient, like the other settings files: a number
// that does not parse reads as 0, a missing trailing line as empty text.
TCameras ParseCameraFile(std::string_view text);
bool ReadCameras(const std::string& path, TCameras& list, std::string* error = nullptr);
// The file text with "\n" line ends: latitude and longitude in fixed(10, 6)
// and the operational flag, each followed by one blank.
std::string FormatCameras(const TCameras& list);
// Replaces the file atomically; empty string on success, else the error.
std::string WriteCameras(const std::string& path, const TCameras& list);

// Strict parser for a downloaded camera file: every group complete, every
// number valid, coordinates in range, a name and an address that may be
// opened. Trailing empty lines are ignored. On failure `error` says why and
// `list` is untouched.
bool ParseDownloadedCameras(std::string_view text, TCameras& list, std::string& error);

// Main-thread step of the camera refresh: parses `downloaded`, and only when
// it is a valid camera file replaces the saved file at `path` (atomically)
// and then `list`. Returns an empty string on success; on any failure the
// file and the list stay as they were.
std::string ApplyDownloadedCameras(const std::string& path, std::string_view downloaded,
                                   TCameras& list);

// Great-circle distance in km between two points given in degrees (chord
// formula, Earth radius 6372.8 km).
long double GreatCircleDistance(long double lat1, long double lon1, long double lat2,
                                long double lon2);

struct NearbyCameraResult {
    bool Found = false;
    int ListIndex = -1;
    std::string CameraURL;
    int Operational = 0;
    // The camera button is shown and enabled only for an operational camera.
    bool ButtonVisible() const { return Found && Operational != 0; }
};
// The first camera of the list within 20 km of the observer.
NearbyCameraResult NearbyCamera(const TCameras& list, long double observerLat,
                                long double observerLon);

// Whether an address from the camera file may be handed to the desktop's URL
// opener: http or https with a host, no blanks, quotes or control
// characters.
bool MayOpenAddress(std::string_view address);

// Pages opened by the camera button this run; each is opened at most once.
class OpenedPages {
public:
    OpenedPages() : lines_{"START"} {}
    bool Contains(const std::string& address) const;
    void Add(const std::string& address);
    const std::vector<std::string>& Lines() const { return lines_; }

private:
    std::vector<std::string> lines_;
};

}  // namespace velmora
