/*
 * Shows short desktop messages and runs a callback when the user clicks one. MakeDesktopNotifier
 * picks the tray backend or the D-Bus backend once, at creation, and Notify then stores the
 * callback and sends the message. A click comes back later through a Qt signal, so the notifier
 * must still exist by then. The recording variant sends nothing and lets Click stand in for the
 * user.
 */
#include "app/notifier.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QVariantMap>

#include "app/statuslog.h"

namespace velmora {

Notifier::~Notifier() = default;

void RecordingNotifier::Notify(const QString& title, const QString& text, std::function<void()> onClick) {
    records.push_back({title, text, std::move(onClick)});
}

// The callback stays in the record, so the same record can be clicked more than once.
bool RecordingNotifier::Click(size_t i) {
    if (i >= records.size() || !records[i].onClick) return false;
    records[i].onClick();
    return true;
}

namespace {

// A tray icon shown only while a message waits for the user.
class TrayNotifier : public QObject, public Notifier {
public:
    // As a child of this object the icon is deleted with it and follows it in moveToThread.
    TrayNotifier() : tray_(new QSystemTrayIcon(this)) {
        tray_->setIcon(QIcon(":/desktop/velmora.svg"));
        tray_->setToolTip("Velmora");
        // The signal carries no message id, so the callback of the latest Notify runs.
        connect(tray_, &QSystemTrayIcon::messageClicked, this, [this] {
            if (onClick_) onClick_();
        });
    }
    void Notify(const QString& title, const QString& text, std::function<void()> onClick) override {
        onClick_ = std::move(onClick);
        // showMessage needs a visible icon, so show() comes first.
        tray_->show();
        tray_->showMessage(title, text, QIcon(":/desktop/velmora.svg"), 15000);
        LogLine("notify", title + ": " + text);
    }

private:
    QSystemTrayIcon* tray_;
    std::function<void()> onClick_;
};

// The freedesktop notification service; a click ("default" action) runs
// the action of the notification that was clicked.
class DBusNotifier : public QObject, public Notifier {
    Q_OBJECT
public:
    explicit DBusNotifier(QDBusConnection bus) : bus_(std::move(bus)) {
        bus_.connect("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                     "org.freedesktop.Notifications", "ActionInvoked", this, SLOT(onAction(uint, QString)));
    }
    void Notify(const QString& title, const QString& text, std::function<void()> onClick) override {
        // Logged before the service is tried, so the text is kept even when the service is absent.
        LogLine("notify", title + ": " + text);
        QDBusInterface iface("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                             "org.freedesktop.Notifications", bus_);
        if (!iface.isValid()) return;
        // uint(0) replaces no earlier notification; a plain 0 would travel as a signed int and
        // break the call's signature.
        const QDBusReply<uint> id = iface.call("Notify", "Velmora", uint(0), "velmora", title, text,
                                               QStringList{"default", "Show"}, QVariantMap{}, int(15000));
        // The id from the reply is what onAction looks up; a failed call stores nothing.
        if (id.isValid()) actions_[id.value()] = std::move(onClick);
    }

private slots:
    void onAction(uint id, const QString& key) {
        auto it = actions_.find(id);
        if (it == actions_.end() || key != "default") return;
        if (it->second) it->second();
    }

private:
    QDBusConnection bus_;
    std::map<uint, std::function<void()>> actions_;
};

}  // namespace

std::unique_ptr<Notifier> MakeDesktopNotifier(QObject* parent) {
    // The caller owns the notifier; `parent` only gives it its thread.
    std::unique_ptr<QObject> n;
    if (QSystemTrayIcon::isSystemTrayAvailable() && QSystemTrayIcon::supportsMessages())
        n = std::make_unique<TrayNotifier>();
    else
        n = std::make_unique<DBusNotifier>(QDBusConnection::sessionBus());
    if (parent) n->moveToThread(parent->thread());
    // Notifier is not a QObject, so this casts across to the other base; both backends derive from
    // both.
    return std::unique_ptr<Notifier>(dynamic_cast<Notifier*>(n.release()));
}

std::unique_ptr<Notifier> MakeDBusNotifier(const QString& busAddress) {
    return std::make_unique<DBusNotifier>(QDBusConnection::connectToBus(busAddress, "velmora-notifier"));
}

}  // namespace velmora

#include "notifier.moc"
