#pragma once
// The keyboard of a desktop application: Ctrl+1 ... Ctrl+6 for the tabs,
// F11 full screen, Ctrl+Q quit, N back to now, Home back to the station,
// + and - zoom. The window says what each does; this file only binds keys.

#include <QKeySequence>
#include <functional>

class QWidget;

namespace velmora {

struct DesktopActions {
    std::function<void(int tab)> showTab;  // 0 .. 5
    std::function<void()> toggleFullScreen;
    std::function<void()> quit;
    std::function<void()> backToNow;
    std::function<void()> backToStation;
    std::function<void()> zoomIn;
    std::function<void()> zoomOut;
};

// Binds the keys on `window` (active while it or any child has the focus;
// a text field keeps its own keys).
void InstallDesktopKeys(QWidget* window, const DesktopActions& actions);

}  // namespace velmora
