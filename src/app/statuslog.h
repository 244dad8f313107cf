#pragma once
// An optional activity log ("velmora --log FILE"): every status-line
// message, every settings-page message, Kp text, tab change, alert banner
// and clock tick is appended to a text file as one line,
//   2026-12-14T16:30:05.123Z <kind> <text>
// with the time in UTC. Useful to see afterwards what the application did
// while unattended (snapshot cycles, a kiosk display) and why a download
// failed. Without --log every call here does nothing.

#include <QString>

class QWidget;

namespace velmora {

// Opens (appends to) the log file. False, with a reason, when it cannot.
bool OpenStatusLog(const QString& path, QString* error = nullptr);
void CloseStatusLog();
bool StatusLogOpen();

// One line of the given kind ("status", "tick", ...); line breaks in the
// text are written as " | ".
void LogLine(const QString& kind, const QString& text);
// A text shown with ShowStatus on the globe's and sky's status lines.
void LogStatus(const QString& text);
// The start of a clock tick; ticks are counted from 1.
void LogTick();
// A milestone of the current tick: "tick 6 forecast".
void LogMilestone(const char* what);
// Watches the message lines, the Kp text, the tab control and the alert
// banner of the window and logs their changes (polled every 25 ms).
void WatchWindowForLog(QWidget* window);

}  // namespace velmora
