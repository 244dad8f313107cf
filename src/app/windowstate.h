#pragma once
// The window's own state between runs (maximised, current tab, local time
// in the time lines) in the shared key-value file of the data folder, and
// where the window opens. Other features keep their keys in the same file
// through this class: saving writes only the keys set here and leaves the
// rest of the file as it is.
//
//   WindowState st(WindowState::InFolder(folder));
//   st.Load();
//   int tab = st.GetInt("tab", 1);
//   st.SetBool("maximized", true);
//   st.Save();

#include <set>
#include <string>
#include <vector>

#include "common/keyvaluefile.h"
#include "sites/settingsfiles.h"

namespace velmora {

class WindowState {
public:
    explicit WindowState(std::string path = {}) : path_(std::move(path)) {}
    static std::string InFolder(const std::string& folder);
    const std::string& Path() const { return path_; }

    void Load();
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    std::string Get(const std::string& key, const std::string& fallback = {}) const;
    bool GetBool(const std::string& key, bool fallback) const;
    int GetInt(const std::string& key, int fallback) const;
    void Set(const std::string& key, const std::string& value);
    void SetBool(const std::string& key, bool value) { Set(key, value ? "1" : "0"); }
    void SetInt(const std::string& key, int value) { Set(key, std::to_string(value)); }
    // Writes the keys set since loading over the file's current content.
    bool Save(std::string* error = nullptr);

private:
    std::string path_;
    KeyValues values_;
    std::set<std::string> changed_;
};

// The window of a first start: about two thirds of the screen's available
// area, centred, never below the minimum window.
WindowBounds FirstStartBounds(const WindowBounds& screen);
// Whether a window lies wholly on a screen's available area (a few pixels
// of slack for frames).
bool FitsOnScreen(const WindowBounds& window, const WindowBounds& screen);
// Where the window opens: the saved bounds when they still fit one of the
// screens (available areas, primary first), else the first-start bounds on
// the primary screen. A first start always gets the first-start bounds.
// The available areas of the desktop's screens, the primary first.
std::vector<WindowBounds> AvailableScreens();
WindowBounds ChooseWindowBounds(const WindowBounds& saved, bool firstStart, const std::vector<WindowBounds>& screens);

}  // namespace velmora
