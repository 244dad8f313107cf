/*
 * Drives an application process from a test through its settings files, environment, signals and
 * log. The loopback servers live in the test's own process, so the loops that wait for a log
 * entry, a window or an exit call Pump, which keeps requests answered and time-stamped. Servers
 * join a shared list when constructed, and that is how Pump finds them. Settings and environment
 * have to be in place before start(); afterwards the state is polled, with the log file read
 * afresh for each query.
 */
#include "appprocess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>
#include <QSet>
#include <QTcpServer>
#include <algorithm>
#include <cstdlib>
#include <signal.h>
#include <sys/types.h>

#include "support/testdirs.h"

namespace velmora::test {

namespace {
// Holds plain pointers without owning them and has no lock, so servers must be created, pumped and
// destroyed on one thread.
std::vector<RecordingServer*>& Servers() {
    static std::vector<RecordingServer*> all;
    return all;
}
}  // namespace

RecordingServer::RecordingServer() { Servers().push_back(this); }

RecordingServer::~RecordingServer() {
    auto& all = Servers();
    // Without this, the next Pump would call sync() on a destroyed server.
    all.erase(std::remove(all.begin(), all.end(), this), all.end());
}

void RecordingServer::sync() {
    const QStringList paths = server_.requested();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The number of stored requests marks where to go on: with 3 stored and 5 paths known, entries
    // 3 and 4 are added, both with the same time.
    for (qsizetype i = static_cast<qsizetype>(requests_.size()); i < paths.size(); ++i)
        requests_.push_back({paths[i], now});
}

// The reference is to the live vector. A later Pump can grow it, so iterators and element
// references must not be kept across one.
const std::vector<RecordingServer::Request>& RecordingServer::requests() {
    sync();
    return requests_;
}

std::optional<RecordingServer::Request> RecordingServer::first(const QString& path) {
    for (const Request& r : requests())
        if (r.path == path) return r;
    return std::nullopt;
}

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    // The body runs at least once, so Pump(0) still handles pending events.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        for (RecordingServer* s : Servers()) s->sync();
        if (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        for (RecordingServer* s : Servers()) s->sync();
    } while (t.elapsed() < ms);
}

QString RefusedAddress() {
    QTcpServer probe;
    // Port 0 lets the system pick a free port; closing the probe leaves that number with no
    // listener.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QString("http://127.0.0.1:%1").arg(port);
}

// dir_ is declared before folder_, so its path exists when folder_ is set. With a previous run,
// this run's own temporary folder stays unused.
AppRun::AppRun(QString name, const AppRun* previous)
    : name_(std::move(name)), folder_(previous ? previous->folder() : dir_.path()) {
    logPath_ = QString::fromStdString((OutputDir("e2e") / (name_.toStdString() + ".log")).string());
    // Log names repeat between test sessions, and old entries would satisfy find() at once.
    QFile::remove(logPath_);
}

// A test that stops early may leave the process running, so it is killed and given five seconds to
// end.
AppRun::~AppRun() {
    if (proc_ && proc_->state() != QProcess::NotRunning) {
        proc_->kill();
        proc_->waitForFinished(5000);
    }
}

void AppRun::writeFile(const QString& file, const QByteArray& bytes) const {
    QFile f(path(file));
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

QByteArray AppRun::readFile(const QString& file) const {
    QFile f(path(file));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void AppRun::setDataServer(const QString& server, int connectMs, int responseMs) const {
    // The whole file is replaced, so the later of setDataServer and setPublicService decides.
    writeFile("VLMRHOST.txt", ("sources = server\ndata_server = " + server + "\nconnect_timeout_ms = " +
                               QString::number(connectMs) + "\nresponse_timeout_ms = " + QString::number(responseMs) +
                               "\n")
                                  .toUtf8());
}

void AppRun::setPublicService(const QString& swpc, int connectMs, int responseMs) const {
    writeFile("VLMRHOST.txt", ("sources = public\nswpc = " + swpc + "\nconnect_timeout_ms = " +
                               QString::number(connectMs) + "\nresponse_timeout_ms = " + QString::number(responseMs) +
                               "\n")
                                  .toUtf8());
}

bool AppRun::start() {
    proc_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_DATA_FOLDER", folder());
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    env.insert("VELMORA_LOOPBACK_ONLY", "1");  // no real host, whatever the host file says
    // Applied last, so a test can override any of the settings above.
    for (auto it = extraEnv_.cbegin(); it != extraEnv_.cend(); ++it) env.insert(it.key(), it.value());
    proc_->setProcessEnvironment(env);
    proc_->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded, while standard error stays separate for errorOutput().
    proc_->setStandardOutputFile(QProcess::nullDevice());
    // Taken before the launch, so sinceStart() includes the time the process needs to come up.
    started_ = QDateTime::currentDateTimeUtc();
    proc_->start(VELMORA_APP_EXE, {"--log", logPath_});
    return proc_->waitForStarted(10000);
}

bool AppRun::running() const { return proc_ && proc_->state() == QProcess::Running; }

qint64 AppRun::pid() const { return proc_ ? proc_->processId() : 0; }

std::vector<LogEntry> AppRun::log() const {
    std::vector<LogEntry> out;
    QFile f(logPath_);
    if (!f.open(QIODevice::ReadOnly)) return out;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw);
        // The first two spaces divide a line into time, kind and text, and later spaces stay in
        // the text. A line without a space is skipped, including the empty piece after the final
        // newline. A line with only one space gets an empty text.
        const qsizetype a = line.indexOf(' ');
        if (a < 0) continue;
        const qsizetype b = line.indexOf(' ', a + 1);
        LogEntry e;
        e.at = QDateTime::fromString(line.left(a), Qt::ISODateWithMs);
        e.kind = b < 0 ? line.mid(a + 1) : line.mid(a + 1, b - a - 1);
        e.text = b < 0 ? QString() : line.mid(b + 1);
        e.index = static_cast<int>(out.size());
        out.push_back(e);
    }
    return out;
}

std::optional<LogEntry> AppRun::find(const QString& kind, const QString& text, bool prefix, int from) const {
    for (const LogEntry& e : log()) {
        // from is inclusive; to find the next occurrence, pass the index of the last one plus 1.
        if (e.index < from || e.kind != kind) continue;
        if (prefix ? e.text.startsWith(text) : e.text == text) return e;
    }
    return std::nullopt;
}

std::optional<LogEntry> AppRun::waitFor(const QString& kind, const QString& text, int timeoutMs, bool prefix,
                                        int from) const {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (auto e = find(kind, text, prefix, from)) return e;
        // Searches once more, because the entry may have been written after the search above and
        // just before the process ended.
        if (t.elapsed() > timeoutMs || !running()) return find(kind, text, prefix, from);
        Pump(50);
    }
}

QStringList AppRun::texts(const QString& kind) const {
    QStringList out;
    for (const LogEntry& e : log())
        if (e.kind == kind) out << e.text;
    return out;
}

std::optional<XWindowInfo> AppRun::window(int timeoutMs) const {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (auto w = FindProcessWindow(pid())) return w;
        if (t.elapsed() > timeoutMs || !running()) return std::nullopt;
        Pump(100);
    }
}

QImage AppRun::screenshot() const {
    const auto w = window(2000);
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!w || !screen) return {};
    // Window id 0 means the whole screen, cropped to the window's rectangle, so anything lying
    // over the window is in the picture too.
    return screen->grabWindow(0, w->x, w->y, w->width, w->height).toImage();
}

int AppRun::terminate(int timeoutMs, int signal) {
    if (!proc_) return -1;
    // The state check matters: processId() is 0 once the process has ended, and kill(0, ...) would
    // signal the test's own process group.
    if (proc_->state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(proc_->processId()), signal);
    QElapsedTimer t;
    t.start();
    while (proc_->state() != QProcess::NotRunning && t.elapsed() < timeoutMs) {
        Pump(50);
        proc_->waitForFinished(10);
    }
    if (proc_->state() != QProcess::NotRunning) {
        proc_->kill();
        proc_->waitForFinished(5000);
        return -1;
    }
    // A process that dies from the signal counts as crashed; only one that handles it and exits by
    // itself yields its code.
    if (proc_->exitStatus() != QProcess::NormalExit) return -1;
    return proc_->exitCode();
}

QByteArray AppRun::errorOutput() {
    // Reading drains the process's buffer, so the pieces are collected and each call returns
    // everything so far.
    if (proc_) stderr_ += proc_->readAllStandardError();
    return stderr_;
}

int DistinctColours(const QImage& img, int step) {
    QSet<QRgb> colours;
    // The mask removes alpha, so pixels that differ only in opacity count as one colour.
    for (int y = 0; y < img.height(); y += step)
        for (int x = 0; x < img.width(); x += step) colours.insert(img.pixel(x, y) & 0xFFFFFF);
    return static_cast<int>(colours.size());
}

double DifferingFraction(const QImage& a, const QImage& b, int threshold, int step) {
    // Pictures that cannot be compared count as wholly different, even when both are null.
    if (a.size() != b.size() || a.isNull()) return 1.0;
    int differ = 0, total = 0;
    for (int y = 0; y < a.height(); y += step)
        for (int x = 0; x < a.width(); x += step) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            ++total;
            // The limit is exclusive and one channel is enough: with a threshold of 24, a red
            // difference of 24 passes as equal and 25 counts.
            if (std::abs(qRed(p) - qRed(q)) > threshold || std::abs(qGreen(p) - qGreen(q)) > threshold ||
                std::abs(qBlue(p) - qBlue(q)) > threshold)
                ++differ;
        }
    return total ? double(differ) / total : 0.0;
}

}  // namespace velmora::test
