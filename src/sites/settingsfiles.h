#pragma once
// The settings folder: the settings file VLMRINID.txt (30 positional
// lines), the station list VLMRLOCA.txt, and the start-up reading and
// save actions over the station, settings and camera files. The forecast
// copy VLMRFCST.txt is read and written by the forecast code; here it is
// only installed from its default when missing.

#include <string>
#include <string_view>

#include "common/datetime.h"
#include "sites/cameras.h"
#include "sites/stations.h"

namespace velmora {

inline constexpr const char* kInitFileName = "VLMRINID.txt";
inline constexpr const char* kStationFileName = "VLMRLOCA.txt";
inline constexpr const char* kForecastFileName = "VLMRFCST.txt";
inline constexpr const char* kCameraFileName = "VLMRCAM.txt";

struct WindowBounds {
    int Top = 0;
    int Left = 0;
    int Width = 320;
    int Height = 480;
};

// One value per line of VLMRINID.txt, in file order.
struct Settings {
    int StationIndex = 4;                // 1  item index of ComboBoxSite
    int AutoSnapshot = 0;                // 2
    long double Kp = 3.0L;               // 3  fixed(4, 2)
    //                                      4  always 0
    TDateTime ForecastTime = 0;          // 5  fixed(10, 6)
    TDateTime ElementSetTime = 0;        // 6  fixed(10, 6)
    long double KpNow = 3.0L;            // 7  fixed(4, 2)
    long double KpPlus3 = 3.0L;          // 8
    long double KpPlus6 = 3.0L;          // 9
    int PickedObjectId = 0;              // 10
    int SelectedStarHD = 12533;          // 11
    int SelectedSatellite = 0;           // 12
    int SelectedObjectKind = 3;          // 13 1 star, 2 body, 3 satellite
    int SelectedBody = 0;                // 14 0..9
    int AlertNumber = 639;               // 15 (the application restarts it at -1)
    bool ZhangPaxton = false;            // 16
    bool Track = false;                  // 17
    bool ShowAll = false;                // 18
    bool Rocket = false;                 // 19
    WindowBounds Window{7, 11, 320, 542};  // 20..23 top, left, width, height
    int TLEGroupIndex = 1;               // 24
    int RocketIndex = 0;                 // 25
    int MagEpochIndex = 0;               // 26 0 "2020", 1 "2012", 2 "1965"
    int GlobeBackgroundTag = 1;          // 27
    int SkyFigureTag = 1;                // 28
    int OvalModelIndex = 0;              // 29 0 Starkov, 1 Soraas
    std::string DeviceToken = "DeviceToken";  // 30
};

// The values of the built-in default file.
Settings DefaultSettings();
// The values taken after a read error (and the starting values of the
// leniently read lines 5..9).
Settings ReadErrorSettings();
// 10.12.1966 00:00, the time that stands for "never downloaded".
TDateTime NeverDownloaded();

struct InitFileResult {
    Settings Values;
    // The file could not be read or a strictly read line did not hold a
    // number (ErrorLine, 1-based; 0 when the file could not be opened).
    bool ReadError = false;
    int ErrorLine = 0;
    // After a read error the file must be rewritten at once with Values.
    bool MustRewrite = false;
    // The globe camera distance to use after a read error (-10); NaN-free
    // and unused otherwise.
    long double GlobeViewAltitude = -10.0L;
};

// Reads the 30 lines. stationCount is the number of stations already read:
// a station index outside 0..stationCount-1 selects item 0.
InitFileResult ParseInitFile(std::string_view text, int stationCount);
InitFileResult ReadInitFile(const std::string& path, int stationCount);
// The 30 lines with "\n" line ends.
std::string FormatInitFile(const Settings& s);
// Replaces the file atomically; empty string on success, else the error.
std::string WriteSettings(const std::string& path, const Settings& s);

// Station file: five lines per station (name, latitude, longitude,
// altitude, view altitude). A number that does not parse reads as 0 (view
// altitude -10); a missing trailing line reads as empty text.
TStation ParseStationFile(std::string_view text);
bool ReadStations(const std::string& path, TStation& list, std::string* error = nullptr);
std::string FormatStations(const TStation& list);
std::string WriteStations(const std::string& path, const TStation& list);

// Keeps a window rectangle on a screen's available area: the size is at
// most the screen's, and the window is moved inside it.
WindowBounds KeepOnScreen(const WindowBounds& wanted, const WindowBounds& screen);

// The bytes of the built-in default files (from the application resources).
struct DefaultFiles {
    std::string Init, Stations, Forecast, Cameras;
};

// Start-up reading of the settings folder.
struct SettingsFolderState {
    TStation Stations;
    InitFileResult Init;
    TCameras Cameras;
    // The station file did not exist: a first start.
    bool FirstStart = false;
    // Problems worth a message (folder not creatable, a file not writable
    // or readable); empty when all went well.
    std::vector<std::string> Errors;
};

// Creates `folder` if needed; writes each missing file from its default,
// byte for byte; reads stations, then settings (rewriting the file after a
// read error), then cameras. The forecast copy is left to the forecast
// code, which reads it after this returns.
SettingsFolderState ReadSettings(const std::string& folder, const DefaultFiles& defaults);

struct SaveResult {
    bool Ok = true;
    // "Settings saved (#n)" or the first error.
    std::string Message;
};

// The save button and shutdown: the current station (item index
// currentItemIndex) first takes the globe camera distance as its view
// altitude; then the stations, the settings and the cameras are written,
// each file replaced atomically. A failed file does not stop the others.
SaveResult SaveButtonClick(const std::string& folder, TStation& stations, int currentItemIndex,
                           long double globeViewAltitude, const Settings& settings,
                           const TCameras& cameras);

}  // namespace velmora
