#pragma once
// The key-value file of the data folder that keeps the window's state
// between runs (maximised, current tab, local time in the time lines) and
// the options of other parts of the application (the location source, the
// tonight threshold, ...), and where the window opens.
//
// Every read and write of the file goes through one store per file and
// process: each WindowState made for the same path is a handle on that one
// store, so a value set through one handle is seen through every other,
// and saving writes the keys set since the last save over the file's
// current content, leaving every other line as it is.
//
//   WindowState st(WindowState::InFolder(folder));
//   st.Load();
//   int tab = st.GetInt("tab", 1);
//   st.SetBool("maximized", true);
//   st.Save();
//
// A part of the application that keeps a few keys there takes them
// through WindowStateKeys, which reads and writes only those:
//
//   WindowStateKeys tonight(WindowState(path), "tonight.");
//   tonight.Set("tonight.threshold", "40");
//   tonight.Save();   // writes the tonight keys only

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/keyvaluefile.h"
#include "sites/settingsfiles.h"

namespace velmora {

class WindowState {
public:
    // A handle on the store of `path`, read from the file when no other
    // handle holds it yet. An empty path gives a store of its own.
    explicit WindowState(std::string path = {});
    static std::string InFolder(const std::string& folder);
    const std::string& Path() const;

    // Reads the file again; keys set and not yet saved keep their values.
    void Load();
    bool Has(const std::string& key) const;
    std::string Get(const std::string& key, const std::string& fallback = {}) const;
    bool GetBool(const std::string& key, bool fallback) const;
    int GetInt(const std::string& key, int fallback) const;
    void Set(const std::string& key, const std::string& value);
    void SetBool(const std::string& key, bool value) { Set(key, value ? "1" : "0"); }
    void SetInt(const std::string& key, int value) { Set(key, std::to_string(value)); }
    // Drops a key; the next save removes its line.
    void Remove(const std::string& key);
    // Writes the keys set or removed since the last save over the file's
    // current content.
    bool Save(std::string* error = nullptr);
    // Whether two handles share one store.
    bool SameStore(const WindowState& o) const { return store_ == o.store_; }

    struct Store;  // the values of one file (windowstate.cpp)

private:
    friend class WindowStateKeys;
    bool SaveWhere(const std::function<bool(const std::string&)>& mine, std::string* error);
    std::shared_ptr<Store> store_;
};

// The keys of one owner in the store: those starting with a prefix, or a
// fixed list. Reads and writes of other keys are refused (a write returns
// false and changes nothing), and saving writes only the owner's keys.
class WindowStateKeys {
public:
    WindowStateKeys(WindowState store, std::string prefix);
    WindowStateKeys(WindowState store, std::vector<std::string> keys);

    bool Owns(const std::string& key) const;
    bool Has(const std::string& key) const { return Owns(key) && store_.Has(key); }
    std::string Get(const std::string& key, const std::string& fallback = {}) const;
    bool GetBool(const std::string& key, bool fallback) const;
    int GetInt(const std::string& key, int fallback) const;
    bool Set(const std::string& key, const std::string& value);
    bool SetBool(const std::string& key, bool value) { return Set(key, value ? "1" : "0"); }
    bool SetInt(const std::string& key, int value) { return Set(key, std::to_string(value)); }
    bool Remove(const std::string& key);
    // Writes this owner's changed keys; other owners' unsaved keys wait for
    // their own save.
    bool Save(std::string* error = nullptr);
    const WindowState& Store() const { return store_; }

private:
    WindowState store_;
    std::string prefix_;
    std::vector<std::string> keys_;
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
