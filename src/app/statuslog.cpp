/*
 * Keeps one optional log behind a file-wide pointer, and a null pointer turns the logging calls
 * into no-ops. Direct calls and a polling timer both end in LogLine, which stamps, flattens and
 * flushes one line. LogStatus and the poll share the table of last seen texts, so a status is not
 * logged twice. WatchWindowForLog has to be called after OpenStatusLog, because without an open
 * log it sets up nothing.
 */
#include "app/statuslog.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QTabWidget>
#include <QTimer>
#include <memory>
#include <vector>

#include "app/alertbanner.h"

namespace velmora {

namespace {

struct LogState {
    QFile file;
    int ticks = 0;
    // Last text seen on each watched label, so a poll logs changes only.
    QHash<QString, QString> seen;
};

LogState* g_log = nullptr;

// The pair "\r\n" has to go first: "a\r\nb" becomes "a | b", whereas replacing the single
// characters first would leave two separators.
QString OneLine(QString text) {
    text.replace("\r\n", " | ");
    text.replace('\n', " | ");
    text.replace('\r', " | ");
    return text;
}

// The labels watched by polling (also those written without ShowStatus),
// by object name, with the kind of line they give.
struct Watched {
    const char* objectName;
    const char* kind;
};
// A label is found by object name, so renaming one in the window drops it from the log without an
// error.
constexpr Watched kWatched[] = {
    {"Text1", "globe-status"}, {"RecText5", "sky-status"}, {"Label11", "message"},
    {"Label16", "advanced"},   {"Text5", "kp"},           {"Text2", "station"},
    {"SatelliteAge", "satellite-age"},
};

}  // namespace

// An earlier log is closed before the new path is tried, so after a failure no log is open.
// Existing content is kept, since the file is opened for appending.
bool OpenStatusLog(const QString& path, QString* error) {
    CloseStatusLog();
    auto state = std::make_unique<LogState>();
    state->file.setFileName(path);
    if (!state->file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error) *error = state->file.errorString();
        return false;
    }
    g_log = state.release();
    return true;
}

void CloseStatusLog() {
    delete g_log;
    g_log = nullptr;
}

bool StatusLogOpen() { return g_log != nullptr; }

void LogLine(const QString& kind, const QString& text) {
    if (!g_log) return;
    const QString stamp = QDateTime::currentDateTimeUtc().toString("yyyy-MM-ddTHH:mm:ss.zzzZ");
    QString line = stamp + " " + kind;
    if (!text.isEmpty()) line += " " + OneLine(text);
    line += "\n";
    g_log->file.write(line.toUtf8());
    // Flushing after each line lets the file be read while the program runs and keeps the latest
    // lines if it ends abruptly.
    g_log->file.flush();
}

void LogStatus(const QString& text) {
    if (!g_log) return;
    // The poll below would see the same text on both status lines again.
    g_log->seen["Text1"] = text;
    g_log->seen["RecText5"] = text;
    LogLine("status", text);
}

void LogTick() {
    if (!g_log) return;
    ++g_log->ticks;
    LogLine("tick", QString::number(g_log->ticks));
}

void LogMilestone(const char* what) {
    if (!g_log) return;
    LogLine("tick", QString::number(g_log->ticks) + " " + QString::fromLatin1(what));
}

void WatchWindowForLog(QWidget* window) {
    if (!g_log || !window) return;
    if (auto* tabs = window->findChild<QTabWidget*>("TabControl1")) {
        QObject::connect(tabs, &QTabWidget::currentChanged, window, [tabs](int index) {
            QString name = tabs->tabText(index);
            if (name.isEmpty()) name = tabs->tabToolTip(index);
            LogLine("tab", QString::number(index) + " " + name);
        });
    }
    // The labels are looked up once; a short period keeps even brief
    // messages (a failure overwritten by the next status) in the log.
    struct Target {
        QPointer<QLabel> label;
        QString key;
        const char* kind;
    };
    std::vector<Target> targets;
    for (const Watched& item : kWatched)
        if (auto* label = window->findChild<QLabel*>(item.objectName))
            targets.push_back({label, QString::fromLatin1(item.objectName), item.kind});
    QPointer<AlertBanner> banner = window->findChild<AlertBanner*>("Rectangle3");
    auto* poll = new QTimer(window);
    QObject::connect(poll, &QTimer::timeout, window, [targets, banner] {
        if (!g_log) return;
        for (const Target& t : targets) {
            if (!t.label) continue;
            // A text missing from the table counts as empty, so a label that starts out blank
            // gives no line. One that is cleared later gives a line with its kind alone.
            QString& last = g_log->seen[t.key];
            if (t.label->text() == last) continue;
            last = t.label->text();
            LogLine(t.kind, last);
        }
        if (banner) {
            // An empty state stands for a hidden banner. A banner that is hidden from the start
            // therefore matches the empty entry and logs nothing until it first appears.
            const QString state = banner->isHidden() ? QString() : banner->text().trimmed();
            QString& last = g_log->seen["Rectangle3"];
            if (state != last) {
                last = state;
                LogLine("banner", state.isEmpty() ? QString("hidden") : state);
            }
        }
    });
    poll->start(25);
}

}  // namespace velmora
