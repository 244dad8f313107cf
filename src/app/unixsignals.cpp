/*
 * Carries a signal number from the handler to the event loop through a pipe kept in file-level
 * state; the handlers are installed only once the pipe and its notifier exist, and removed before
 * the pipe is closed.
 */
#include "app/unixsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace velmora {

namespace {

int g_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void OnTerminationSignal(int signalNumber) {
    // The write may change errno, which the interrupted code could be about to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signalNumber);
    if (g_pipe[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    }
    errno = saved;
}

void SetDisposition(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &sa, nullptr);
}

}  // namespace

UnixSignalWatcher::UnixSignalWatcher(QObject* parent) : QObject(parent) {
    // A second watcher stays uninstalled, so its destructor leaves the first one's pipe alone.
    if (g_pipe[0] >= 0) return;  // one watcher per process
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_pipe[0] = g_pipe[1] = -1;
        return;
    }
    notifier_ = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &UnixSignalWatcher::OnReadable);
    SetDisposition(&OnTerminationSignal);
    installed_ = true;
}

UnixSignalWatcher::~UnixSignalWatcher() {
    if (!installed_) return;
    SetDisposition(SIG_DFL);
    delete notifier_;
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
    g_pipe[0] = g_pipe[1] = -1;
}

void UnixSignalWatcher::OnReadable() {
    unsigned char byte = 0;
    // Empties the pipe, so signals that arrive together give one report carrying the last number;
    // the non-blocking read ends the loop.
    int last = 0;
    while (::read(g_pipe[0], &byte, 1) == 1) last = byte;
    if (last == 0) return;
    // From now on a further signal takes its default action.
    SetDisposition(SIG_DFL);
    emit terminationRequested(last);
}

}  // namespace velmora
