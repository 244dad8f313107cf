#include "app/windowstate.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

#include "app/resizerule.h"

namespace velmora {

std::string WindowState::InFolder(const std::string& folder) {
    return folder + "/" + kWindowStateFileName;
}

void WindowState::Load() {
    values_ = ReadKeyValueFile(path_);
    changed_.clear();
}

std::string WindowState::Get(const std::string& key, const std::string& fallback) const {
    const auto it = values_.find(key);
    return it == values_.end() ? fallback : it->second;
}

bool WindowState::GetBool(const std::string& key, bool fallback) const {
    const std::string v = Get(key);
    if (v == "1" || v == "true") return true;
    if (v == "0" || v == "false") return false;
    return fallback;
}

int WindowState::GetInt(const std::string& key, int fallback) const {
    const std::string v = Get(key);
    if (v.empty()) return fallback;
    try {
        size_t used = 0;
        const int n = std::stoi(v, &used);
        return used == v.size() ? n : fallback;
    } catch (...) {
        return fallback;
    }
}

void WindowState::Set(const std::string& key, const std::string& value) {
    values_[key] = value;
    changed_.insert(key);
}

bool WindowState::Save(std::string* error) {
    // Another feature may have written its keys since this one loaded.
    KeyValues merged = ReadKeyValueFile(path_);
    for (const std::string& key : changed_) merged[key] = values_[key];
    if (!WriteKeyValueFile(path_, merged, error)) return false;
    values_ = std::move(merged);
    changed_.clear();
    return true;
}

WindowBounds FirstStartBounds(const WindowBounds& screen) {
    WindowBounds b;
    b.Width = std::max(kMinWindowWidth, static_cast<int>(std::lround(screen.Width * 2.0 / 3.0)));
    b.Height = std::max(kMinWindowHeight, static_cast<int>(std::lround(screen.Height * 2.0 / 3.0)));
    b.Left = screen.Left + (screen.Width - b.Width) / 2;
    b.Top = screen.Top + (screen.Height - b.Height) / 2;
    return b;
}

bool FitsOnScreen(const WindowBounds& w, const WindowBounds& s) {
    constexpr int kSlack = 8;
    return w.Width >= kMinWindowWidth && w.Height >= kMinWindowHeight && w.Left >= s.Left - kSlack &&
           w.Top >= s.Top - kSlack && w.Left + w.Width <= s.Left + s.Width + kSlack &&
           w.Top + w.Height <= s.Top + s.Height + kSlack;
}

WindowBounds ChooseWindowBounds(const WindowBounds& saved, bool firstStart, const std::vector<WindowBounds>& screens) {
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
        const WindowBounds b{a.top(), a.left(), a.width(), a.height()};
        if (screen == primary) screens.insert(screens.begin(), b);
        else screens.push_back(b);
    }
    return screens;
}

}  // namespace velmora
