/* Starts a program and prints, in milliseconds, how long it took until a
 * top-level window of the given name was mapped (viewable) on the X
 * display, then the program's process id. The program keeps running.
 *
 *   velmora_mapwait NAME TIMEOUT_MS PROGRAM [ARGS...]
 *   -> "mapped_ms 412.7\npid 12345\n", or "mapped_ms timeout" (exit 1)
 */
#include <X11/Xlib.h>
#include <sys/types.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <time.h>
#include <unistd.h>

static double now_ms(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int named(Display* d, Window w, const char* name) {
    char* title = NULL;
    int match = 0;
    if (XFetchName(d, w, &title) && title) {
        match = strcmp(title, name) == 0;
        XFree(title);
    }
    return match;
}

static int viewable(Display* d, Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Windows come and go while they are looked at: a request about one that
// is already gone is not an error here.
static int ignore_errors(Display*, XErrorEvent*) { return 0; }

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: %s NAME TIMEOUT_MS PROGRAM [ARGS...]\n", argv[0]);
        return 2;
    }
    const char* name = argv[1];
    const double timeout = atof(argv[2]);
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "no X display\n");
        return 2;
    }
    XSetErrorHandler(ignore_errors);
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    signal(SIGCHLD, SIG_IGN);
    const double start = now_ms();
    const pid_t pid = fork();
    if (pid == 0) {
        // The program's output must not hold this helper's output open.
        dup2(2, 1);
        execvp(argv[3], argv + 3);
        _exit(127);
    }
    const int fd = ConnectionNumber(d);
    for (;;) {
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            Window w = 0;
            if (e.type == MapNotify) w = e.xmap.window;
            else if (e.type == PropertyNotify) w = e.xproperty.window;
            else if (e.type == CreateNotify) XSelectInput(d, e.xcreatewindow.window, PropertyChangeMask);
            if (w && named(d, w, name) && viewable(d, w)) {
                printf("mapped_ms %.1f\npid %d\n", now_ms() - start, (int)pid);
                return 0;
            }
        }
        const double left = timeout - (now_ms() - start);
        if (left <= 0) break;
        fd_set set;
        FD_ZERO(&set);
        FD_SET(fd, &set);
        struct timeval tv = {(long)(left / 1000), (long)((long)left % 1000) * 1000};
        select(fd + 1, &set, NULL, NULL, &tv);
    }
    printf("mapped_ms timeout\npid %d\n", (int)pid);
    return 1;
}
