/*
 * Reads and writes the text files of the settings folder, where a value is identified only by its
 * line position. ReadSettings first creates missing files from the built-in texts, then loads
 * stations, program settings and cameras; a file it cannot use is renamed and replaced by built-in
 * values in memory. Stations come before the settings because their count limits the stored
 * station index. SaveButtonClick writes the same three files back, so each Format function must
 * keep the line order its Parse function expects.
 */
#include "sites/settingsfiles.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "common/appformat.h"
#include "common/kprange.h"
#include "sites/textfile.h"

namespace velmora {

namespace {

bool AllBlank(const std::vector<std::string>& lines, size_t from, size_t to) {
    for (size_t i = from; i < to && i < lines.size(); ++i)
        if (!AppFormat::Trim(lines[i]).empty()) return false;
    return true;
}

// Values are stored one per line, so a break inside one would shift those after it. "a\r\nb"
// becomes "ab".
std::string NoLineBreaks(std::string s) {
    s.erase(std::remove_if(s.begin(), s.end(), [](char c) { return c == '\r' || c == '\n'; }),
            s.end());
    return s;
}

// An empty folder yields the bare name, which is relative to the current directory.
std::string Join(const std::string& folder, const char* name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// A settings file the program cannot use is never overwritten: it is
// renamed to "<name>.bad-<UTC date>" (with "-2", "-3" ... when that name is
// taken) and the message says where it went. Nothing is deleted.
std::string MoveAside(const std::string& path) {
    std::error_code ec;
    // A missing file gives an empty message, which ReadSettings takes as nothing to report.
    // Passing ec keeps file system errors from being thrown.
    if (!std::filesystem::exists(path, ec)) return {};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char date[16];
    std::strftime(date, sizeof date, "%Y-%m-%d", &utc);
    std::string target = path + ".bad-" + date;
    // A free name is needed because rename replaces an existing target on POSIX systems, which
    // would lose a file kept earlier that day.
    for (int n = 2; std::filesystem::exists(target, ec); ++n) target = path + ".bad-" + date + "-" + std::to_string(n);
    std::filesystem::rename(path, target, ec);
    // The messages carry file names without the folder.
    const std::string name = std::filesystem::path(path).filename().string();
    if (ec) return name + " cannot be used nor kept aside: " + ec.message();
    return name + " cannot be used: kept as " + std::filesystem::path(target).filename().string();
}

}  // namespace

TDateTime NeverDownloaded() {
    return EncodeDateTime(1966, 12, 10);
}

Settings DefaultSettings() {
    // Fields not set here keep the initial values given in the Settings type.
    Settings s;
    s.ForecastTime = 44131.778010;
    s.ElementSetTime = 44131.452450;
    return s;
}

// Serves two purposes: the result after an unusable settings file, and the starting values of
// ParseInitFile. A lenient line that does not parse therefore ends up with the value from here,
// such as 3.0 for the Kp forecasts.
Settings ReadErrorSettings() {
    Settings s;
    s.StationIndex = 1;
    s.AutoSnapshot = 0;
    s.Kp = 3.0L;
    s.ForecastTime = NeverDownloaded();
    s.ElementSetTime = NeverDownloaded();
    s.KpNow = s.KpPlus3 = s.KpPlus6 = 3.0L;
    s.PickedObjectId = 0;
    s.SelectedStarHD = 8890;
    s.SelectedSatellite = 0;
    s.SelectedObjectKind = 1;
    s.SelectedBody = 0;
    s.AlertNumber = -1;
    s.ZhangPaxton = s.Track = s.ShowAll = s.Rocket = false;
    s.Window = WindowBounds{0, 0, 320, 480};
    s.TLEGroupIndex = 1;
    s.RocketIndex = 0;
    s.MagEpochIndex = 0;
    s.GlobeBackgroundTag = 1;
    s.SkyFigureTag = 1;
    s.OvalModelIndex = 0;
    s.DeviceToken = "DeviceToken";
    return s;
}

InitFileResult ParseInitFile(std::string_view text, int stationCount) {
    const std::vector<std::string> lines = SplitLines(text);
    // Line numbers count from 1, as in the file; a line past the end reads as empty text.
    auto line = [&](int n) -> std::string {
        return n - 1 < static_cast<int>(lines.size()) ? lines[n - 1] : std::string();
    };
    InitFileResult r;
    Settings s = ReadErrorSettings();
    int errorLine = 0;
    auto strictInt = [&](int n, int& out) {
        // The first failure is final: later strict reads do nothing, so errorLine keeps naming the
        // earliest bad line.
        if (errorLine) return;
        int v = 0;
        if (AppFormat::TryParseInt(line(n), v)) out = v;
        else errorLine = n;
    };
    auto strictReal = [&](int n, long double& out) {
        if (errorLine) return;
        long double v = 0;
        if (AppFormat::TryParseFloat(line(n), v)) out = v;
        else errorLine = n;
    };
    auto checkbox = [&](int n, bool& out) {
        int v = 0;
        strictInt(n, v);
        // Only 1 means checked. Another integer, such as 2, means unchecked and is not an error.
        if (!errorLine) out = v == 1;
    };
    // On a failed parse the target keeps its value and errorLine stays untouched, so these lines
    // cannot make the file unusable.
    auto lenientReal = [&](int n, long double& out) {
        long double v = 0;
        if (AppFormat::TryParseFloat(line(n), v)) out = v;
    };
    auto lenientTime = [&](int n, TDateTime& out) {
        long double v = 0;
        if (AppFormat::TryParseFloat(line(n), v)) out = static_cast<TDateTime>(v);
    };

    strictInt(1, s.StationIndex);
    strictInt(2, s.AutoSnapshot);
    strictReal(3, s.Kp);
    int unused = 0;
    strictInt(4, unused);
    if (!errorLine) {
        lenientTime(5, s.ForecastTime);
        lenientTime(6, s.ElementSetTime);
        lenientReal(7, s.KpNow);
        lenientReal(8, s.KpPlus3);
        lenientReal(9, s.KpPlus6);
    }
    // Kp values out of 0..9 (a hand-edited file) are held at the range ends.
    for (long double* kp : {&s.Kp, &s.KpNow, &s.KpPlus3, &s.KpPlus6}) *kp = ClampKp(*kp);
    strictInt(10, s.PickedObjectId);
    strictInt(11, s.SelectedStarHD);
    strictInt(12, s.SelectedSatellite);
    strictInt(13, s.SelectedObjectKind);
    strictInt(14, s.SelectedBody);
    strictInt(15, s.AlertNumber);
    checkbox(16, s.ZhangPaxton);
    checkbox(17, s.Track);
    checkbox(18, s.ShowAll);
    checkbox(19, s.Rocket);
    strictInt(20, s.Window.Top);
    strictInt(21, s.Window.Left);
    strictInt(22, s.Window.Width);
    strictInt(23, s.Window.Height);
    strictInt(24, s.TLEGroupIndex);
    strictInt(25, s.RocketIndex);
    strictInt(26, s.MagEpochIndex);
    strictInt(27, s.GlobeBackgroundTag);
    strictInt(28, s.SkyFigureTag);
    strictInt(29, s.OvalModelIndex);
    if (!errorLine) s.DeviceToken = line(30);

    if (errorLine) {
        s = ReadErrorSettings();
        r.ReadError = true;
        r.ErrorLine = errorLine;
        r.MustRewrite = true;
        r.GlobeViewAltitude = -10.0L;
    }
    // Comes after the reset so that the fallback index 1 is checked as well. With three stations,
    // 0 to 2 are kept and 3 becomes 0.
    if (s.StationIndex < 0 || s.StationIndex >= stationCount) s.StationIndex = 0;
    r.Values = s;
    return r;
}

InitFileResult ReadInitFile(const std::string& path, int stationCount) {
    std::string text;
    if (!ReadTextFile(path, text)) {
        // Parsing empty text takes an unreadable file through the same fallback path as a damaged
        // one. ErrorLine is then set to 0, since no particular line is to blame.
        InitFileResult r = ParseInitFile("", stationCount);
        r.ErrorLine = 0;
        return r;
    }
    return ParseInitFile(text, stationCount);
}

// The order of the calls is the file format. A value added, removed or moved here needs the same
// change to the line numbers in ParseInitFile.
std::string FormatInitFile(const Settings& s) {
    std::string out;
    auto add = [&](const std::string& line) { out += line + "\n"; };
    auto num = [&](int v) { add(std::to_string(v)); };
    add(std::to_string(s.StationIndex));
    num(s.AutoSnapshot);
    // Kp values are rounded to two decimals on saving, so 3.333 comes back as 3.33.
    add(AppFormat::Fixed(s.Kp, 4, 2));
    num(0);
    add(AppFormat::Fixed(s.ForecastTime, 10, 6));
    add(AppFormat::Fixed(s.ElementSetTime, 10, 6));
    add(AppFormat::Fixed(s.KpNow, 4, 2));
    add(AppFormat::Fixed(s.KpPlus3, 4, 2));
    add(AppFormat::Fixed(s.KpPlus6, 4, 2));
    num(s.PickedObjectId);
    num(s.SelectedStarHD);
    num(s.SelectedSatellite);
    num(s.SelectedObjectKind);
    num(s.SelectedBody);
    num(s.AlertNumber);
    // Flags are written as 1 or 0 to match the checkbox reader.
    num(s.ZhangPaxton ? 1 : 0);
    num(s.Track ? 1 : 0);
    num(s.ShowAll ? 1 : 0);
    num(s.Rocket ? 1 : 0);
    num(s.Window.Top);
    num(s.Window.Left);
    num(s.Window.Width);
    num(s.Window.Height);
    num(s.TLEGroupIndex);
    num(s.RocketIndex);
    num(s.MagEpochIndex);
    num(s.GlobeBackgroundTag);
    num(s.SkyFigureTag);
    num(s.OvalModelIndex);
    add(NoLineBreaks(s.DeviceToken));
    return out;
}

std::string WriteSettings(const std::string& path, const Settings& s) {
    return WriteFileAtomic(path, FormatInitFile(s));
}

TStation ParseStationFile(std::string_view text) {
    const std::vector<std::string> lines = SplitLines(text);
    TStation list;
    // Each station owns a block of five lines counted from the start of the file, and a wholly
    // blank block is skipped wherever it stands.
    for (size_t i = 0; i < lines.size(); i += 5) {
        if (AllBlank(lines, i, i + 5)) continue;  // stray blank lines at the end
        auto line = [&](size_t k) { return i + k < lines.size() ? lines[i + k] : std::string(); };
        // Unlike the settings file, a bad number here does not reject the file; only that field
        // takes its fallback.
        auto number = [&](size_t k, long double fallback) {
            long double v = 0;
            return AppFormat::TryParseFloat(line(k), v) ? v : fallback;
        };
        Station_rec s;
        s.Name = PlaceNameRead(line(0));
        s.latitude = number(1, 0.0L);
        s.Longitude = number(2, 0.0L);
        s.Altitude = number(3, 0.0L);
        // The fallback is -10 rather than 0, the same view altitude that ParseInitFile reports
        // after a read error.
        s.ViewAltitude = number(4, -10.0L);
        list.push_back(s);
    }
    // Runs after the loop, when skipped blocks are gone and the list has its final order.
    RenumberStations(list);
    return list;
}

bool ReadStations(const std::string& path, TStation& list, std::string* error) {
    std::string text;
    // On failure the caller's list stays unchanged and error carries the reason.
    if (!ReadTextFile(path, text, error)) return false;
    list = ParseStationFile(text);
    return true;
}

std::string FormatStations(const TStation& list) {
    std::string out;
    for (const Station_rec& s : list) {
        out += NoLineBreaks(s.Name) + "\n";
        out += AppFormat::Fixed(s.latitude, 10, 6) + " \n";
        out += AppFormat::Fixed(s.Longitude, 10, 6) + " \n";
        // Both altitudes keep one decimal, so 12.34 is saved as 12.3; the coordinates above keep
        // six.
        out += AppFormat::Fixed(s.Altitude, 4, 1) + " \n";
        out += AppFormat::Fixed(s.ViewAltitude, 4, 1) + " \n";
    }
    return out;
}

std::string WriteStations(const std::string& path, const TStation& list) {
    return WriteFileAtomic(path, FormatStations(list));
}

WindowBounds KeepOnScreen(const WindowBounds& wanted, const WindowBounds& screen) {
    WindowBounds r = wanted;
    // Size is limited before position. A window wider than the screen would otherwise put the
    // upper limit of Left below the lower one, where std::clamp is undefined. On a screen 1920
    // wide starting at 0, a window of width 400 wanted at 1800 moves to 1520.
    r.Width = std::min(std::max(wanted.Width, 1), std::max(screen.Width, 1));
    r.Height = std::min(std::max(wanted.Height, 1), std::max(screen.Height, 1));
    r.Left = std::clamp(wanted.Left, screen.Left, screen.Left + screen.Width - r.Width);
    r.Top = std::clamp(wanted.Top, screen.Top, screen.Top + screen.Height - r.Height);
    return r;
}

SettingsFolderState ReadSettings(const std::string& folder, const DefaultFiles& defaults) {
    SettingsFolderState st;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A failure is noted but does not stop the start: the steps below still fill the state from
    // the built-in texts.
    if (ec) st.Errors.push_back("Cannot create " + folder + ": " + ec.message());

    // The pairs point into defaults instead of copying the texts. The forecast file is only
    // created here, not read.
    const std::pair<const char*, const std::string*> files[] = {
        {kInitFileName, &defaults.Init},
        {kStationFileName, &defaults.Stations},
        {kForecastFileName, &defaults.Forecast},
        {kCameraFileName, &defaults.Cameras},
    };
    for (const auto& [name, content] : files) {
        const std::string path = Join(folder, name);
        // Existing files are left alone, even empty or damaged ones; those are dealt with when
        // they are read.
        if (std::filesystem::exists(path, ec)) continue;
        // A missing station file is what marks a first start, whether or not the write below
        // succeeds.
        if (std::string_view(name) == kStationFileName) st.FirstStart = true;
        const std::string err = WriteFileAtomic(path, *content);
        if (!err.empty()) st.Errors.push_back(err);
    }

    // A file that fails to read is moved aside before anything can be
    // written in its place.
    auto keepAside = [&st](const std::string& path) {
        const std::string message = MoveAside(path);
        if (!message.empty()) st.Errors.push_back(message);
    };
    std::string err;
    const std::string stationPath = Join(folder, kStationFileName);
    const bool stationsRead = ReadStations(stationPath, st.Stations, &err);
    // The program needs at least the three fixed stations; an unreadable or
    // too short list falls back to the built-in one.
    if (!stationsRead || st.Stations.size() < kProtectedStations) {
        keepAside(stationPath);
        // The built-in list is used in memory only and not written here. Once the old file has
        // been renamed, the next save, or the loop above at the next start, creates the file
        // again.
        st.Stations = ParseStationFile(defaults.Stations);
    }

    const std::string initPath = Join(folder, kInitFileName);
    st.Init = ReadInitFile(initPath, static_cast<int>(st.Stations.size()));
    if (st.Init.MustRewrite) {
        // Must come before WriteSettings, which would otherwise replace the very file that is to
        // be kept.
        keepAside(initPath);
        err = WriteSettings(initPath, st.Init.Values);
        if (!err.empty()) st.Errors.push_back(err);
    }

    err.clear();
    const std::string cameraPath = Join(folder, kCameraFileName);
    // The camera parser accepts malformed text, so only a failed read leads to the built-in
    // cameras, not bad content.
    if (!ReadCameras(cameraPath, st.Cameras, &err)) {
        keepAside(cameraPath);
        st.Cameras = ParseCameraFile(defaults.Cameras);
    }
    return st;
}

SaveResult SaveButtonClick(const std::string& folder, TStation& stations, int currentItemIndex,
                           long double globeViewAltitude, const Settings& settings,
                           const TCameras& cameras) {
    SaveResult r;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The view altitude goes into the station before the list is formatted below, so that it
    // reaches the file. An index outside the list, such as -1, changes no station.
    if (currentItemIndex >= 0 && currentItemIndex < static_cast<int>(stations.size()))
        stations[currentItemIndex].ViewAltitude = globeViewAltitude;
    // The three writes run in this order, and a failure in one does not keep the others from being
    // tried.
    const std::string errors[] = {
        WriteStations(Join(folder, kStationFileName), stations),
        WriteSettings(Join(folder, kInitFileName), settings),
        WriteCameras(Join(folder, kCameraFileName), cameras),
    };
    for (const std::string& e : errors) {
        // Only the first error becomes the message, because r.Ok is false from then on.
        if (!e.empty() && r.Ok) {
            r.Ok = false;
            r.Message = e;
        }
    }
    if (r.Ok) r.Message = "Settings saved (#" + std::to_string(currentItemIndex) + ")";
    return r;
}

}  // namespace velmora
