// The desktop notification service's road of the notifier, against a real
// bus: a private dbus-daemon, a stand-in service in its own process, and
// the click coming back as the service's signal.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include "app/notifier.h"

using namespace velmora;

namespace {

// Reads lines from a process until one satisfies `done` or the time is up.
QString WaitForLine(QProcess& p, const std::function<bool(const QString&)>& done, int ms = 10000) {
    // The buffer is local: output read together with the matching line is gone for the next call,
    // so callers wait for lines in the order they are printed.
    QElapsedTimer t;
    t.start();
    QString buffer;
    while (t.elapsed() < ms) {
        // Events keep running during the wait, so a click signal can already be delivered here.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        p.waitForReadyRead(20);
        buffer += QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& line : buffer.split('\n'))
            if (done(line.trimmed())) return line.trimmed();
    }
    // A timeout gives an empty string, which callers must tell from a found line.
    return {};
}

// Ends the process even when an ASSERT leaves the test early. The service, declared after the bus,
// is stopped first.
struct Child {
    QProcess p;
    ~Child() {
        if (p.state() != QProcess::NotRunning) {
            p.kill();
            p.waitForFinished(3000);
        }
    }
};

}  // namespace

TEST(DesktopNotifier, ReachesTheNotificationServiceAndTheClickComesBack) {
    const QString daemon = QStandardPaths::findExecutable("dbus-daemon");
    ASSERT_FALSE(daemon.isEmpty()) << "dbus-daemon is needed (scripts/setup installs it)";
    Child bus;
    // The address goes to standard output, where WaitForLine reads it; without forking, the daemon
    // stays the process that Child can kill.
    bus.p.start(daemon, {"--session", "--nofork", "--print-address=1"});
    ASSERT_TRUE(bus.p.waitForStarted(5000));
    const QString address = WaitForLine(bus.p, [](const QString& l) { return l.startsWith("unix:"); });
    ASSERT_FALSE(address.isEmpty()) << "the bus printed no address";

    Child service;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Only the service finds the private bus through its environment; the notifier is given the
    // address directly.
    env.insert("DBUS_SESSION_BUS_ADDRESS", address);
    service.p.setProcessEnvironment(env);
    service.p.start(QStringLiteral(VELMORA_FAKE_NOTIFICATIONS), {});
    ASSERT_TRUE(service.p.waitForStarted(5000));
    // A notification sent before this line could find no service on the bus.
    ASSERT_EQ(WaitForLine(service.p, [](const QString& l) { return l == "ready"; }), "ready")
        << service.p.readAllStandardError().toStdString();

    std::unique_ptr<Notifier> notifier = MakeDBusNotifier(address);
    int clicks = 0;
    notifier->Notify(QString::fromUtf8("Aurora tonight at Troms\u00f8"), QString::fromUtf8("22\u201301 UT: 60 % chance"),
                     [&] { ++clicks; });
    const QString call = WaitForLine(service.p, [](const QString& l) { return l.startsWith("Notify|"); });
    EXPECT_EQ(call.toStdString(),
              "Notify|Velmora|Aurora tonight at Troms\u00f8|22\u201301 UT: 60 % chance|default,Show|15000");

    QElapsedTimer t;
    // Ends at once if the click was already counted while waiting for the call.
    t.start();
    while (clicks == 0 && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(clicks, 1) << "the service's click did not reach the notification's action";

    // A click on another notification's id runs nothing of this one.
    notifier->Notify("Second", "text", nullptr);
    WaitForLine(service.p, [](const QString& l) { return l.startsWith("Notify|Velmora|Second"); });
    // An absent click cannot be waited for, so half a second of events gives a wrong one time to
    // arrive.
    t.restart();
    while (t.elapsed() < 500) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(clicks, 1);
}
