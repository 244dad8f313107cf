// A stand-in desktop notification service for the notifier test: owns
// org.freedesktop.Notifications on the session bus of its environment,
// prints every Notify call as one line on standard output and answers
// each with a click on its "default" action a moment later, as a desktop
// does when the user clicks the message.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <cstdio>

class FakeNotifications : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public slots:
    uint Notify(const QString& app, uint /*replaces*/, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& /*hints*/, int timeout) {
        const uint id = ++last_;
        std::printf("Notify|%s|%s|%s|%s|%d\n", qPrintable(app), qPrintable(summary), qPrintable(body),
                    qPrintable(actions.join(',')), timeout);
        std::fflush(stdout);
        QTimer::singleShot(50, this, [this, id] { emit ActionInvoked(id, "default"); });
        return id;
    }
signals:
    void ActionInvoked(uint id, const QString& key);

private:
    uint last_ = 6;
};

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    FakeNotifications service;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.registerObject("/org/freedesktop/Notifications", &service,
                            QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) ||
        !bus.registerService("org.freedesktop.Notifications")) {
        std::fprintf(stderr, "fake_notifications: cannot register: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}

#include "fake_notifications.moc"
