#pragma once
// Turns SIGTERM, SIGINT and SIGHUP (session logout, Ctrl+C in a terminal,
// a closed terminal) into a Qt signal delivered on the main thread, so the
// application can close its window and save its settings as it does when
// the user closes it. The C handler only writes one byte to a pipe; the
// pipe's read end is watched by a QSocketNotifier. After the first signal
// the default actions are restored, so a second one ends the process at
// once if the orderly shutdown hangs.

#include <QObject>

class QSocketNotifier;

namespace velmora {

class UnixSignalWatcher : public QObject {
    Q_OBJECT
public:
    explicit UnixSignalWatcher(QObject* parent = nullptr);
    ~UnixSignalWatcher() override;

    // False when the pipe or the handlers could not be set up.
    bool Installed() const { return installed_; }

signals:
    void terminationRequested(int signalNumber);

private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
    bool installed_ = false;
};

}  // namespace velmora
