/*
 * Keeps key-value settings in memory, shared per file path, and works out where the window opens.
 * Handles made for one path point at a single store, which holds the values and the set of keys
 * touched since they were last written. Setting or removing a key changes memory only; a save
 * reads the file again, lays the touched keys over it and writes the result. Key owners go through
 * the same store behind an ownership check, so one owner's save leaves another's pending keys
 * alone. The window placement functions at the end are independent of the store.
 */
#include "app/windowstate.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "app/resizerule.h"

namespace velmora {

struct WindowState::Store {
    std::string path;
    KeyValues values;
    // A key listed here but absent from `values` is a removal still to be written; Load and
    // SaveWhere both rely on that.
    std::set<std::string> changed;  // set or removed since the last save
};

namespace {
// The live store of each file; a store goes when its last handle does.
std::map<std::string, std::weak_ptr<WindowState::Store>>& LiveStores() {
    static std::map<std::string, std::weak_ptr<WindowState::Store>> stores;
    return stores;
}

// The whole text must be a number: "12px" stops after 2 of 4 characters and gives the fallback.
// Text without a number, or one too large for int, makes stoi throw and gives it too.
int ParseInt(const std::string& v, int fallback) {
    if (v.empty()) return fallback;
    try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        return used == v.size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

bool ParseBool(const std::string& v, bool fallback) {
    if (v == "1" || v == "true") return true;
    if (v == "0" || v == "false") return false;
    return fallback;
}
}  // namespace

WindowState::WindowState(std::string path) {
    if (!path.empty()) {
        auto& live = LiveStores();
        // An entry can outlive its store; lock() then gives null and the file is read anew below.
        // Paths are compared as text, so two spellings of one file get two stores.
        if (auto it = live.find(path); it != live.end()) store_ = it->second.lock();
        if (!store_) {
            store_ = std::make_shared<Store>();
            store_->path = path;
            store_->values = ReadKeyValueFile(path);
            live[path] = store_;
            // Drop the entries of stores that have gone.
            for (auto i = live.begin(); i != live.end();)
                i = i->second.expired() ? live.erase(i) : std::next(i);
        }
    } else {
        store_ = std::make_shared<Store>();
    }
}

std::string WindowState::InFolder(const std::string& folder) {
    return folder + "/" + kWindowStateFileName;
}

const std::string& WindowState::Path() const { return store_->path; }

void WindowState::Load() {
    KeyValues fresh = ReadKeyValueFile(store_->path);
    // Unsaved changes go over the fresh content, removals included. `changed` stays as it is, so
    // the next save still writes them.
    for (const std::string& key : store_->changed) {
        if (auto it = store_->values.find(key); it != store_->values.end()) fresh[key] = it->second;
        else fresh.erase(key);
    }
    store_->values = std::move(fresh);
}

bool WindowState::Has(const std::string& key) const { return store_->values.count(key) != 0; }

std::string WindowState::Get(const std::string& key, const std::string& fallback) const {
    const auto it = store_->values.find(key);
    return it == store_->values.end() ? fallback : it->second;
}

bool WindowState::GetBool(const std::string& key, bool fallback) const { return ParseBool(Get(key), fallback); }

int WindowState::GetInt(const std::string& key, int fallback) const { return ParseInt(Get(key), fallback); }

void WindowState::Set(const std::string& key, const std::string& value) {
    store_->values[key] = value;
    store_->changed.insert(key);
}

void WindowState::Remove(const std::string& key) {
    store_->values.erase(key);
    store_->changed.insert(key);
}

bool WindowState::Save(std::string* error) {
    return SaveWhere([](const std::string&) { return true; }, error);
}

bool WindowState::SaveWhere(const std::function<bool(const std::string&)>& mine, std::string* error) {
    Store& s = *store_;
    // Another program, or a run of an older version, may have written the
    // file since it was read: its lines stay, the keys saved here win.
    KeyValues merged = ReadKeyValueFile(s.path);
    std::vector<std::string> saved;
    for (const std::string& key : s.changed) {
        if (!mine(key)) continue;
        if (auto it = s.values.find(key); it != s.values.end()) merged[key] = it->second;
        else merged.erase(key);
        // Collected rather than erased here, since erasing would upset the loop over `changed`,
        // and a failed write must leave the keys pending for another try.
        saved.push_back(key);
    }
    if (!WriteKeyValueFile(s.path, merged, error)) return false;
    for (const std::string& key : saved) s.changed.erase(key);
    // What the file holds now, with the keys still waiting for their save.
    for (const std::string& key : s.changed) {
        if (auto it = s.values.find(key); it != s.values.end()) merged[key] = it->second;
        else merged.erase(key);
    }
    s.values = std::move(merged);
    return true;
}

WindowStateKeys::WindowStateKeys(WindowState store, std::string prefix)
    : store_(std::move(store)), prefix_(std::move(prefix)) {}

WindowStateKeys::WindowStateKeys(WindowState store, std::vector<std::string> keys)
    : store_(std::move(store)), keys_(std::move(keys)) {}

bool WindowStateKeys::Owns(const std::string& key) const {
    // The key must be longer than the prefix: with "tonight.", "tonight.threshold" is owned but
    // "tonight." alone is not. An empty prefix matches nothing, which leaves the key list to
    // decide.
    if (!prefix_.empty() && key.size() > prefix_.size() && key.compare(0, prefix_.size(), prefix_) == 0) return true;
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

std::string WindowStateKeys::Get(const std::string& key, const std::string& fallback) const {
    return Owns(key) ? store_.Get(key, fallback) : fallback;
}

// A key not owned reads as empty text, which parses to the fallback.
bool WindowStateKeys::GetBool(const std::string& key, bool fallback) const { return ParseBool(Get(key), fallback); }

int WindowStateKeys::GetInt(const std::string& key, int fallback) const { return ParseInt(Get(key), fallback); }

bool WindowStateKeys::Set(const std::string& key, const std::string& value) {
    if (!Owns(key)) return false;
    store_.Set(key, value);
    return true;
}

bool WindowStateKeys::Remove(const std::string& key) {
    if (!Owns(key)) return false;
    store_.Remove(key);
    return true;
}

bool WindowStateKeys::Save(std::string* error) {
    return store_.SaveWhere([this](const std::string& key) { return Owns(key); }, error);
}

WindowBounds FirstStartBounds(const WindowBounds& screen) {
    WindowBounds b;
    // A 1920 x 1080 area at 0, 0 gives 1280 x 720 at left 320, top 180, provided the minimums are
    // no larger. Where a minimum exceeds the screen, the offset turns negative and the window
    // overhangs both sides about equally.
    b.Width = std::max(kMinWindowWidth, static_cast<int>(std::lround(screen.Width * 2.0 / 3.0)));
    b.Height = std::max(kMinWindowHeight, static_cast<int>(std::lround(screen.Height * 2.0 / 3.0)));
    b.Left = screen.Left + (screen.Width - b.Width) / 2;
    b.Top = screen.Top + (screen.Height - b.Height) / 2;
    return b;
}

bool FitsOnScreen(const WindowBounds& w, const WindowBounds& s) {
    constexpr int kSlack = 8;
    // With a screen starting at 0, a left edge of -8 passes and -9 fails. A window spread over two
    // screens fits neither once it overlaps by more than the slack.
    return w.Width >= kMinWindowWidth && w.Height >= kMinWindowHeight && w.Left >= s.Left - kSlack &&
           w.Top >= s.Top - kSlack && w.Left + w.Width <= s.Left + s.Width + kSlack &&
           w.Top + w.Height <= s.Top + s.Height + kSlack;
}

WindowBounds ChooseWindowBounds(const WindowBounds& saved, bool firstStart, const std::vector<WindowBounds>& screens) {
    // With no screen to measure against, the saved bounds are returned even on a first start;
    // front() below needs a non-empty list.
    if (screens.empty()) return saved;
    if (!firstStart)
        for (const WindowBounds& s : screens)
            if (FitsOnScreen(saved, s)) return saved;
    return FirstStartBounds(screens.front());
}

std::vector<WindowBounds> AvailableScreens() {
    std::vector<WindowBounds> screens;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect a = screen->availableGeometry();
        // The initialiser goes by position, top before left.
        const WindowBounds b{a.top(), a.left(), a.width(), a.height()};
        // ChooseWindowBounds takes the first entry as the primary screen, so that one goes in
        // front; the others keep Qt's order.
        if (screen == primary) screens.insert(screens.begin(), b);
        else screens.push_back(b);
    }
    return screens;
}

}  // namespace velmora
