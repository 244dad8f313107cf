#pragma once
// Opt-in location: turns the user's choice (off, the desktop's location
// service, or a GPS receiver on a serial device, a TCP feed or an NMEA log)
// into a Qt Positioning source, filters its fixes and runs the location
// sensor's handler for them: "My Location" moves, the course needle turns.
// Nothing is created while the choice is "off" (the default). The choice is
// kept in the window-state file under the key "location".

#include <QElapsedTimer>
#include <QGeoPositionInfoSource>
#include <QGroupBox>
#include <QIODevice>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <utility>
#include <vector>

#include "sites/location.h"
#include "sites/locationchoice.h"
#include "sites/stations.h"

class QComboBox;
class QGeoPositionInfo;
class QLabel;
class QLineEdit;
class QSocketNotifier;
class QTcpSocket;

namespace velmora {

class LocationSensor;
class WindowStateKeys;

// NMEA sentences for a QNmeaPositionInfoSource in real-time mode, read
// from a log file (replayed at the pace of its time stamps), a TCP feed or
// a serial device. Only sentences with a good checksum reach the source.
class NmeaStream : public QIODevice {
    Q_OBJECT
public:
    explicit NmeaStream(QObject* parent = nullptr);
    ~NmeaStream() override;

    // Each starts reading at once; false with a reason when it cannot.
    bool StartFile(const QString& path, double speed, QString* error);
    bool StartSerial(const QString& device, QString* error);
    void StartTcp(const QString& host, quint16 port);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool canReadLine() const override;

signals:
    // A line that is not a valid NMEA sentence (bad or missing checksum).
    void malformed(const QString& line);
    // The input is over: end of the log, feed closed, receiver lost.
    void ended(const QString& reason);

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    void TakeBytes(const QByteArray& bytes);
    void TakeLine(const QByteArray& line);
    void ReplayDue();
    void ReadSerial();
    void End(const QString& reason);

    QByteArray partial_;  // an input line still without its end
    QByteArray out_;      // checked sentences not yet read by the source
    // Log replay: each line with its time (seconds from the first).
    std::vector<std::pair<double, QByteArray>> replay_;
    std::size_t next_ = 0;
    double speed_ = 1;
    QElapsedTimer clock_;
    QTimer timer_;
    QTcpSocket* socket_ = nullptr;
    QSocketNotifier* notifier_ = nullptr;
    int fd_ = -1;
    bool ended_ = false;
};

class LocationController : public QObject {
    Q_OBJECT
public:
    // `stateFile`: the window-state key-value file. `firstTickDone` tells
    // whether the first clock tick has run (the needle waits for it).
    LocationController(LocationSensor& sensor, TStation& stations, QString stateFile,
                       std::function<bool()> firstTickDone, QObject* parent = nullptr);
    ~LocationController() override;

    // The choice stored in the window-state file ("off" when none).
    LocationChoice StoredChoice() const;
    // --location: this run uses `c` instead of the stored choice.
    void SetOverride(const LocationChoice& c) { override_ = c; hasOverride_ = true; }
    // Starts the stored (or overriding) choice; the first tick calls it.
    void Start();
    // A choice made on the settings page: stored, then started.
    void Choose(const LocationChoice& c);
    // Closes the source; "My Location" keeps its last position.
    void Stop();

    // The choice in force (Off after a failure).
    const LocationChoice& Current() const { return current_; }
    // The positioning source, or none (always none while off).
    QGeoPositionInfoSource* Source() const { return source_; }
    // A one-line account of the state for the settings page.
    const QString& StateText() const { return stateText_; }
    // Whether Qt offers the desktop location plug-in at all.
    static bool DesktopPluginInstalled();
    // Whether the system bus has the desktop location service.
    static bool DesktopServiceReachable();
    // Log files replay `speed` times faster than recorded (tests, demos).
    void SetReplaySpeed(double speed) { replaySpeed_ = speed; }
    const LocationTracker& Tracker() const { return tracker_; }
    // The compass calibration click: SensorCourse back to 0.
    void ResetCourse() { tracker_.ResetCourse(); }

    // One position from the source: filtered, then applied or only used
    // for the needle.
    void PositionUpdated(const QGeoPositionInfo& info);

signals:
    // A fix was applied to "My Location" (the views follow when it is the
    // current station).
    void fixApplied(const QString& statusText);
    // Show the needle turned to `course`, or hide it.
    void needleChanged(bool visible, double course);
    // One message for the status lines.
    void status(const QString& text);
    // The choice or the state text changed.
    void stateChanged();

private:
    // The location sensor's handler: "My Location", UTM, the needle.
    void LocationSensor1LocationChanged(double latitude, double longitude, double altitude);
    void ApplyNeedle(const LocationFixResult& r);
    bool StartSource(const LocationChoice& c, QString* error);
    void Fail(const QString& text);
    void SetState(const QString& text);
    // The controller's key ("location") in the one store of the state file.
    WindowStateKeys StateKeys() const;

    LocationSensor& sensor_;
    TStation& stations_;
    QString stateFile_;
    std::function<bool()> firstTickDone_;
    LocationChoice current_;
    LocationChoice override_;
    bool hasOverride_ = false;
    QPointer<QGeoPositionInfoSource> source_;
    QPointer<NmeaStream> stream_;
    LocationTracker tracker_;
    FixFilter filter_;
    double replaySpeed_ = 1;
    bool malformedShown_ = false;
    QString stateText_ = "Off";
};

// The "Location" box of the settings page: off, the desktop location
// service or a GPS receiver with its source, and the state text.
class LocationSettings : public QGroupBox {
    Q_OBJECT
public:
    explicit LocationSettings(LocationController& controller, QWidget* parent = nullptr);

    QComboBox* choice() const { return choice_; }   // ComboBoxLocation
    QLineEdit* source() const { return source_; }   // EditLocationSource
    QLabel* state() const { return state_; }        // LocationState
    // Applies what the controls hold (the combo box and Return call it).
    void ApplyControls();

private:
    void ShowController();

    LocationController& ctl_;
    QComboBox* choice_;
    QLineEdit* source_;
    QLabel* state_;
};

}  // namespace velmora
