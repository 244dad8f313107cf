/*
 * Finds another program's window on the X display and sends it mouse input through the XTest
 * extension. The window search walks the direct children of the root window and compares their
 * _NET_WM_PID property with the wanted process. Clicks and wheel steps first check that the input
 * functions were loaded and that the server has the extension, then send events at root
 * coordinates. Each public call opens and closes its own display connection, so the table of
 * loaded functions is the only state kept between calls.
 */
#include "xinput.h"

#include <chrono>
#include <cstdlib>
#include <thread>

// Xlib last: its macros (None, Status, Bool ...) clash with other headers.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace velmora::test {

namespace {

// The test extension's client library is loaded at run time, so the suite
// builds without its development files.
struct XTestApi {
    using QueryFn = int (*)(Display*, int*, int*, int*, int*);
    using MotionFn = int (*)(Display*, int, int, int, unsigned long);
    using ButtonFn = int (*)(Display*, unsigned int, int, unsigned long);
    QueryFn query = nullptr;
    MotionFn motion = nullptr;
    ButtonFn button = nullptr;
    bool ok = false;
};

// The static is filled on the first call and then reused. The library is not closed after a
// successful load, so the function pointers stay valid; if the library or one symbol is absent, ok
// stays false.
const XTestApi& Api() {
    static const XTestApi api = [] {
        XTestApi a;
        void* lib = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return a;
        a.query = reinterpret_cast<XTestApi::QueryFn>(dlsym(lib, "XTestQueryExtension"));
        a.motion = reinterpret_cast<XTestApi::MotionFn>(dlsym(lib, "XTestFakeMotionEvent"));
        a.button = reinterpret_cast<XTestApi::ButtonFn>(dlsym(lib, "XTestFakeButtonEvent"));
        a.ok = a.query && a.motion && a.button;
        return a;
    }();
    return api;
}

struct DisplayHandle {
    Display* d = XOpenDisplay(nullptr);
    ~DisplayHandle() {
        if (d) XCloseDisplay(d);
    }
};

// Needs an open display and Api().ok, since it checks neither. XSync makes the server handle each
// event before the pause starts, and the pauses keep move, press and release apart in time for the
// receiving program.
bool PressRelease(Display* d, int x, int y, int button) {
    const XTestApi& api = Api();
    api.motion(d, -1, x, y, 0);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    api.button(d, static_cast<unsigned>(button), True, 0);
    XSync(d, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    api.button(d, static_cast<unsigned>(button), False, 0);
    XSync(d, False);
    return true;
}

}  // namespace

std::optional<XWindowInfo> FindProcessWindow(qint64 pid) {
    DisplayHandle h;
    if (!h.d) return std::nullopt;
    // With only-if-exists set, None means that the atom was never created on this server, so no
    // window can carry the property.
    const Atom pidAtom = XInternAtom(h.d, "_NET_WM_PID", True);
    if (pidAtom == None) return std::nullopt;
    Window root = DefaultRootWindow(h.d), parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(h.d, root, &root, &parent, &children, &count)) return std::nullopt;
    std::optional<XWindowInfo> found;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attr;
        if (!XGetWindowAttributes(h.d, children[i], &attr)) continue;
        if (attr.map_state != IsViewable || attr.width <= 100) continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(h.d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &after,
                               &data) == Success &&
            data && items == 1 && format == 32) {
            // Xlib hands back format 32 items as C longs, which take 8 bytes on 64-bit Linux, so
            // the value is read as unsigned long and not as a 32-bit integer.
            const unsigned long windowPid = *reinterpret_cast<unsigned long*>(data);
            if (static_cast<qint64>(windowPid) == pid)
                found = XWindowInfo{children[i], attr.x, attr.y, attr.width, attr.height};
        }
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

bool PointerInputAvailable() {
    if (!Api().ok) return false;
    DisplayHandle h;
    if (!h.d) return false;
    int ev = 0, err = 0, major = 0, minor = 0;
    return Api().query(h.d, &ev, &err, &major, &minor) != 0;
}

bool ClickAt(int x, int y, int button) {
    if (!PointerInputAvailable()) return false;
    DisplayHandle h;
    return PressRelease(h.d, x, y, button);
}

bool WheelAt(int x, int y, int steps) {
    if (!PointerInputAvailable()) return false;
    DisplayHandle h;
    for (int k = 0; k < std::abs(steps); ++k) {
        // A wheel notch is a press and release of button 4 or 5, so steps = -3 clicks button 4
        // three times.
        PressRelease(h.d, x, y, steps > 0 ? 5 : 4);
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    }
    return true;
}

}  // namespace velmora::test
