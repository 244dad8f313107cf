/*
 * Starts the program: reads the options, opens the log if one is asked for, builds the main window
 * and runs the event loop. The options are parsed twice, first without an application for
 * --version and --help, then by Qt with its own options removed. The location option is handed to
 * the window's controller as an override, and termination signals become an ordinary window close.
 */
#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

#include <cstdio>
#include <optional>

#include "app/locationcontroller.h"
#include "app/mainwindow.h"
#include "app/statuslog.h"
#include "app/unixsignals.h"

int main(int argc, char** argv) {
    // The options are read before the window system is reached, so that
    // --version and --help work without a display.
    QCoreApplication::setApplicationName("Velmora");
    QCoreApplication::setApplicationVersion(VELMORA_VERSION);
    QStringList args;
    // QCoreApplication::arguments() needs an application object, so the list is built from argv by
    // hand.
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription("Aurora forecast: Kp, auroral ovals, the sky over your station, satellites.");
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption logOption(
        "log", "Append every status message, settings message and clock-tick milestone, with a UTC time, to <file>.",
        "file");
    parser.addOption(logOption);
    const QCommandLineOption locationOption(
        "location",
        "Where \"My Location\" comes from for this run: off, desktop, serial:DEVICE, tcp:HOST:PORT or "
        "file:PATH (an NMEA log replayed in real time). Overrides the choice of the settings page.",
        "source");
    parser.addOption(locationOption);
    // Toolkit options (-platform, -style ...) are unknown here; the parse
    // after the application exists reads them.
    if (parser.parse(args)) {
        if (parser.isSet("version")) {
            std::printf("Velmora %s\n", VELMORA_VERSION);
            return 0;
        }
        if (parser.isSet("help")) {
            std::printf("%s", qPrintable(parser.helpText()));
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setOrganizationName("Velmora");
    QApplication::setDesktopFileName("velmora");
    QApplication::setWindowIcon(QIcon(":/desktop/velmora.svg"));
    // Ends the process itself with a message when an option is unknown.
    parser.process(app);
    // Stays empty without --location, and then the stored choice applies.
    std::optional<velmora::LocationChoice> location;
    if (parser.isSet(locationOption)) {
        std::string error;
        location = velmora::ParseLocationChoice(parser.value(locationOption).toStdString(), &error);
        if (!location) {
            std::fprintf(stderr, "velmora: --location: %s\n", error.c_str());
            return 2;
        }
    }
    // Opened before the window is built, so messages logged during its construction are kept.
    if (parser.isSet(logOption)) {
        QString error;
        if (!velmora::OpenStatusLog(parser.value(logOption), &error)) {
            std::fprintf(stderr, "velmora: cannot open the log %s: %s\n", qPrintable(parser.value(logOption)),
                         qPrintable(error));
            return 2;
        }
        velmora::LogLine("start", "Velmora " + QApplication::applicationVersion());
    }

    // A logout (SIGTERM), Ctrl+C or a closed terminal closes the window the
    // usual way, which saves the settings.
    velmora::UnixSignalWatcher unixSignals;
    velmora::MainWindow window;
    // Has to come before the first tick, which calls Start and picks between override and stored
    // choice.
    if (location) window.Location().SetOverride(*location);
    // Closing the last window makes exec return, so a signal also passes the exit lines below.
    QObject::connect(&unixSignals, &velmora::UnixSignalWatcher::terminationRequested, &window, [&window](int sig) {
        velmora::LogLine("signal", QString::number(sig));
        window.close();
    });
    velmora::WatchWindowForLog(&window);
    window.show();
    const int rc = app.exec();
    // The exit code is logged while the log is still open.
    velmora::LogLine("exit", QString::number(rc));
    velmora::CloseStatusLog();
    return rc;
}
