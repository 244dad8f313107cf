#pragma once
// The application as a separate process, observed from outside: its own
// data folder, its activity log (velmora --log), loopback data servers
// whose requests are time-stamped as they arrive, and its window on the
// X display.

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

#include "support/httpserver.h"
#include "xinput.h"

namespace velmora::test {

// A loopback data server that remembers when each request arrived.
class RecordingServer {
public:
    RecordingServer();
    ~RecordingServer();
    HttpServer& http() { return server_; }
    QString baseUrl() const { return server_.baseUrl(); }

    struct Request {
        QString path;
        QDateTime at;  // UTC, as seen by the test's event loop
    };
    // Requests so far (picks up new ones first).
    const std::vector<Request>& requests();
    // The first request of `path`, if any.
    std::optional<Request> first(const QString& path);
    // Called by Pump(): time-stamps requests that arrived since.
    void sync();

private:
    HttpServer server_;
    std::vector<Request> requests_;
};

// Runs the event loop (serving every RecordingServer) for `ms`.
void Pump(int ms);

// An address on 127.0.0.1 where nothing listens (connection refused).
QString RefusedAddress();

struct LogEntry {
    QDateTime at;   // UTC time stamp of the line
    QString kind;   // "tick", "status", "message" ...
    QString text;   // the rest of the line
    int index = -1; // line number in the log
};

class AppRun {
public:
    // `name` names the log and screenshot files of this run. A run gets a
    // fresh data folder, or the folder of `previous` (a restart), which
    // must outlive it.
    explicit AppRun(QString name, const AppRun* previous = nullptr);
    ~AppRun();

    const QString& name() const { return name_; }
    QString folder() const { return folder_; }
    QString path(const QString& file) const { return folder_ + "/" + file; }
    void writeFile(const QString& file, const QByteArray& bytes) const;
    QByteArray readFile(const QString& file) const;
    // VLMRHOST.txt with the data server (not the public services) as the
    // source of everything, at `server`.
    void setDataServer(const QString& server, int connectMs = 1000, int responseMs = 800) const;
    // VLMRHOST.txt choosing the public sources, the forecasting service at `swpc`.
    void setPublicService(const QString& swpc, int connectMs = 1000, int responseMs = 800) const;

    // An environment variable for the next start (e.g. QT_SCALE_FACTOR).
    void setEnvironment(const QString& key, const QString& value) { extraEnv_[key] = value; }
    // Starts the executable; false when it does not start.
    bool start();
    bool running() const;
    qint64 pid() const;
    const QDateTime& startedAt() const { return started_; }
    // Milliseconds from the start of the process to `t`.
    qint64 sinceStart(const QDateTime& t) const { return started_.msecsTo(t); }

    // The activity log as it stands.
    std::vector<LogEntry> log() const;
    QString logPath() const { return logPath_; }
    // The first entry of `kind` whose text equals `text` (or starts with
    // it when `prefix`), from line `from` on.
    std::optional<LogEntry> find(const QString& kind, const QString& text, bool prefix = false, int from = 0) const;
    // Waits for such an entry, running the event loop meanwhile.
    std::optional<LogEntry> waitFor(const QString& kind, const QString& text, int timeoutMs, bool prefix = false,
                                    int from = 0) const;
    // Waits for the start of tick n.
    std::optional<LogEntry> waitForTick(int n, int timeoutMs) const { return waitFor("tick", QString::number(n), timeoutMs); }
    // Every text logged with `kind`, in order.
    QStringList texts(const QString& kind) const;

    // The window on the display (waits for it to be mapped).
    std::optional<XWindowInfo> window(int timeoutMs = 10000) const;
    // A picture of the window's area of the screen.
    QImage screenshot() const;

    // Sends `signal` (SIGTERM by default), then waits for the exit; the
    // exit code, or -1 when the process crashed or did not end in time (it
    // is killed then).
    int terminate(int timeoutMs = 30000, int signal = 15);
    QByteArray errorOutput();

private:
    QString name_;
    QTemporaryDir dir_;
    QString folder_;
    QString logPath_;
    std::unique_ptr<QProcess> proc_;
    QDateTime started_;
    QByteArray stderr_;
    QMap<QString, QString> extraEnv_;
};

// Pixel checks of a screenshot.
int DistinctColours(const QImage& img, int step = 5);
// Fraction of sampled pixels that differ by more than `threshold` in any channel.
double DifferingFraction(const QImage& a, const QImage& b, int threshold = 24, int step = 3);

}  // namespace velmora::test
