#pragma once
// Desktop notifications: one short message with a title, and an action
// when the user clicks it. The window owns one notifier and hands it to the
// controllers that need to tell the user something while the window may be
// hidden (an aurora chance tonight, a satellite pass).

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace velmora {

class Notifier {
public:
    virtual ~Notifier();
    virtual void Notify(const QString& title, const QString& text, std::function<void()> onClick) = 0;
};

// The system tray's message where a tray exists, else the desktop's
// notification service (org.freedesktop.Notifications over the session
// bus); without either the message goes nowhere but the activity log.
// The caller owns it; `parent` only gives it its thread.
std::unique_ptr<Notifier> MakeDesktopNotifier(QObject* parent);
// The notification service's road alone, on the bus at `busAddress`
// (a private bus in tests).
std::unique_ptr<Notifier> MakeDBusNotifier(const QString& busAddress);

// Keeps every notification, for tests and for the activity log.
class RecordingNotifier : public Notifier {
public:
    struct Record {
        QString title, text;
        std::function<void()> onClick;
    };
    void Notify(const QString& title, const QString& text, std::function<void()> onClick) override;
    // Runs the click action of notification i; false when there is none.
    bool Click(size_t i);
    std::vector<Record> records;
};

}  // namespace velmora
