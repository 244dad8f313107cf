#pragma once
// The X display seen from outside a process: where another program's
// window is, and real pointer input (clicks, wheel steps) through the X
// server's test extension, as a user's mouse would give it.

#include <QtGlobal>
#include <optional>

namespace velmora::test {

struct XWindowInfo {
    unsigned long id = 0;
    int x = 0, y = 0, width = 0, height = 0;  // on the root window
};

// The mapped top-level window (wider than 100 pixels) of process `pid`.
std::optional<XWindowInfo> FindProcessWindow(qint64 pid);

// True when the display has the test extension and its client library
// is installed; the functions below do nothing and return false otherwise.
bool PointerInputAvailable();
// Moves the pointer to (x, y) on the root window and presses and releases
// `button` there (1 left, 4 wheel up, 5 wheel down).
bool ClickAt(int x, int y, int button = 1);
// `steps` wheel notches at (x, y): positive away from the user (down the
// list of tabs), negative towards.
bool WheelAt(int x, int y, int steps);

}  // namespace velmora::test
