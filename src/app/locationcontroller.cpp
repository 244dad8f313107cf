/*
 * Follows the observer's position from the desktop service, a serial receiver, a TCP feed or a
 * replayed log, and offers the settings box that picks among them. Receiver bytes are cut into
 * lines and checked by NmeaStream, parsed by Qt's NMEA source, judged by a filter, and then handed
 * to the shared sensor, whose signal moves the station and the needle. One source runs at a time:
 * StartSource() stops the old one first, and failures end in Fail(), which stops the source and
 * shows the reason. The settings box passes choices to Choose() and redraws itself from the
 * controller on stateChanged.
 */
#include "app/locationcontroller.h"

#include <QComboBox>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QFile>
#include <QFormLayout>
#include <QGeoPositionInfo>
#include <QGeoPositionInfoSource>
#include <QLabel>
#include <QLineEdit>
#include <QNmeaPositionInfoSource>
#include <QSocketNotifier>
#include <QStandardItemModel>
#include <QTcpSocket>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "app/locationsensor.h"
#include "app/statuslog.h"
#include "app/windowstate.h"
#include "common/keyvaluefile.h"

namespace velmora {

namespace {

constexpr const char* kLocationKey = "location";
constexpr const char* kDesktopPlugin = "geoclue2";
constexpr const char* kDesktopService = "org.freedesktop.GeoClue2";
constexpr int kGpsdPort = 2947;
constexpr int kLongestLine = 4096;  // longer input without a line end is noise

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The wording must fit after "Waiting for the first fix from" and "Following".
QString Describe(const LocationChoice& c) {
    switch (c.Kind) {
        case LocationKind::Off: return "Off";
        case LocationKind::Desktop: return "the desktop location service";
        case LocationKind::Serial: return "the GPS receiver " + Q(c.Device);
        case LocationKind::Tcp: return "the NMEA feed " + Q(c.Host) + ":" + QString::number(c.Port);
        case LocationKind::File: return "the NMEA log " + Q(c.Path);
    }
    return {};
}

}  // namespace

// --- NmeaStream ---------------------------------------------------------------

NmeaStream::NmeaStream(QObject* parent) : QIODevice(parent) {
    // Open from the start, so that the position source can be given this device before a file,
    // port or socket feeds it. Unbuffered, because out_ already holds the waiting bytes.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &NmeaStream::ReplayDue);
}

NmeaStream::~NmeaStream() {
    if (fd_ >= 0) ::close(fd_);
}

// Loads the whole log and gives each line its time in seconds from the first timed sentence;
// ReplayDue() then hands the lines out by the clock. On failure nothing is queued.
bool NmeaStream::StartFile(const QString& path, double speed, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = "Cannot open the NMEA log " + path + ": " + f.errorString();
        return false;
    }
    // Each line takes the time of the last RMC or GGA sentence before it
    // (the first timed one for the lines ahead of it); midnight wraps.
    std::vector<QByteArray> lines;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty()) lines.push_back(l + '\n');
    double first = -1, last = -1, offset = 0;
    std::vector<double> times(lines.size(), -1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string s = lines[i].trimmed().toStdString();
        // A line with a bad checksum sets no time but stays in the replay, so TakeLine() reports
        // it just as it would from a live receiver.
        const auto t = NmeaChecksumOk(s) ? NmeaSentenceSeconds(s) : std::nullopt;
        if (!t) continue;
        // Sentence times restart at midnight. Only a fall of more than half a day counts as that:
        // 86399 followed by 1 adds 86400 and gives 86401, two seconds later, while a sentence
        // slightly out of order adds no day.
        if (last >= 0 && *t + offset < last - 43200) offset += 86400;
        last = *t + offset;
        if (first < 0) first = last;
        times[i] = last;
    }
    double t = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // Untimed lines keep the t of the line before them; those ahead of the first timed
        // sentence keep 0 and go out at once.
        if (times[i] >= 0) t = times[i] - first;
        replay_.emplace_back(t, lines[i]);
    }
    speed_ = speed > 0 ? speed : 1;
    clock_.start();
    // Even lines due at once wait for the event loop, so StartSource() can set its waiting text
    // before the first fix replaces it.
    timer_.start(0);
    return true;
}

void NmeaStream::ReplayDue() {
    // Elapsed milliseconds become seconds of log time: 500 ms at speed 10 is 5 s into the log.
    const double now = clock_.elapsed() * speed_ / 1000.0;
    while (next_ < replay_.size() && replay_[next_].first <= now) TakeLine(replay_[next_++].second);
    if (next_ < replay_.size()) {
        // Back from log time to real time: a line at 7 s with now at 5 s and speed 10 waits 200
        // ms. Rounding up keeps the timer from firing just before the line is due.
        timer_.start(static_cast<int>(std::ceil((replay_[next_].first - now) * 1000.0 / speed_)));
        return;
    }
    // Let the source hand over the last fix before the end is reported.
    QTimer::singleShot(200, this, [this] { End("End of the NMEA log; the last position stays"); });
}

bool NmeaStream::StartSerial(const QString& device, QString* error) {
    // O_NOCTTY keeps the receiver from becoming the controlling terminal, O_NONBLOCK keeps reads
    // from stalling the user interface, and O_CLOEXEC keeps the descriptor out of started
    // programs.
    fd_ = ::open(QFile::encodeName(device).constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = "Cannot open the GPS receiver " + device + ": " + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    termios tio{};
    // Something other than a terminal, such as a named pipe, is read as it is.
    if (::isatty(fd_) && ::tcgetattr(fd_, &tio) == 0) {
        // Raw bytes at the line speed the device already has.
        const speed_t in = cfgetispeed(&tio), out = cfgetospeed(&tio);
        cfmakeraw(&tio);
        cfsetispeed(&tio, in);
        cfsetospeed(&tio, out);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &NmeaStream::ReadSerial);
    return true;
}

void NmeaStream::ReadSerial() {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buf, sizeof buf);
        if (n > 0) {
            TakeBytes(QByteArray(buf, static_cast<int>(n)));
            continue;
        }
        // EAGAIN means the device is drained for now. After EINTR the notifier fires again if
        // bytes are still waiting.
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) return;
        End(n == 0 ? QString("GPS receiver lost") : "GPS receiver lost: " + QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
}

// Returns before the connection stands. A refused or lost connection is therefore reported later
// through End(), not to the caller.
void NmeaStream::StartTcp(const QString& host, quint16 port) {
    socket_ = new QTcpSocket(this);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { TakeBytes(socket_->readAll()); });
    connect(socket_, &QTcpSocket::connected, this, [this, port] {
        // gpsd sends NMEA only when asked; a plain NMEA feed ignores this.
        if (port == kGpsdPort) socket_->write("?WATCH={\"enable\":true,\"nmea\":true};\r\n");
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] { End("Location feed closed"); });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) End("Location feed closed");
        else End("Location feed failed: " + socket_->errorString());
    });
    socket_->connectToHost(host, port);
}

// Input arrives in arbitrary pieces, so the unfinished end waits in partial_: "$GP" followed by
// "RMC,...\n$GP" yields one whole line and leaves "$GP" for the next call.
void NmeaStream::TakeBytes(const QByteArray& bytes) {
    partial_ += bytes;
    qsizetype end;
    while ((end = partial_.indexOf('\n')) >= 0) {
        TakeLine(partial_.left(end));
        partial_.remove(0, end + 1);
    }
    if (partial_.size() > kLongestLine) {
        emit malformed(QString::fromLatin1(partial_.left(82)));
        partial_.clear();
    }
}

// File, serial and TCP input all pass through here, so only sentences with a good checksum reach
// the position source.
void NmeaStream::TakeLine(const QByteArray& raw) {
    const QByteArray line = raw.trimmed();
    if (line.isEmpty() || line.startsWith('{')) return;  // blank, or gpsd's own reports
    if (!NmeaChecksumOk(line.toStdString())) {
        emit malformed(QString::fromLatin1(line.left(82)));
        return;
    }
    // Trimming took the line end off; it is put back because canReadLine() looks for it.
    out_ += line + "\r\n";
    emit readyRead();
}

qint64 NmeaStream::bytesAvailable() const { return out_.size() + QIODevice::bytesAvailable(); }

bool NmeaStream::canReadLine() const { return out_.contains('\n') || QIODevice::canReadLine(); }

// Hands out at most what is waiting and removes it. With out_ empty this is 0 bytes, not an error.
qint64 NmeaStream::readData(char* data, qint64 maxSize) {
    const qint64 n = std::min<qint64>(maxSize, out_.size());
    std::memcpy(data, out_.constData(), static_cast<std::size_t>(n));
    out_.remove(0, n);
    return n;
}

void NmeaStream::End(const QString& reason) {
    // A socket can report an error and then a disconnect; only the first reason goes out.
    if (ended_) return;
    ended_ = true;
    timer_.stop();
    // A lost device can stay readable, and its notifier would then keep firing.
    if (notifier_) notifier_->setEnabled(false);
    emit ended(reason);
}

// --- LocationController ----------------------------------------------------------

LocationController::LocationController(LocationSensor& sensor, TStation& stations, QString stateFile,
                                       std::function<bool()> firstTickDone, QObject* parent)
    : QObject(parent),
      sensor_(sensor),
      stations_(stations),
      stateFile_(std::move(stateFile)),
      firstTickDone_(std::move(firstTickDone)) {
    // Fixes take a detour: PositionUpdated() reports them to the sensor, and the sensor's signal
    // brings them back to move the station.
    connect(&sensor_, &LocationSensor::locationChanged, this, &LocationController::LocationSensor1LocationChanged);
}

LocationController::~LocationController() = default;

bool LocationController::DesktopPluginInstalled() {
    return QGeoPositionInfoSource::availableSources().contains(kDesktopPlugin);
}

bool LocationController::DesktopServiceReachable() {
    // The plug-in waits silently for a bus that is not there, so ask the
    // system bus first whether the service runs or can be started.
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(kDesktopService);
    if (running.isValid() && running.value()) return true;
    // A service that is not running still counts when the bus can start it on demand.
    const QDBusReply<QStringList> startable = bus.interface()->activatableServiceNames();
    return startable.isValid() && startable.value().contains(kDesktopService);
}

WindowStateKeys LocationController::StateKeys() const {
    return WindowStateKeys(WindowState(stateFile_.toStdString()), std::vector<std::string>{kLocationKey});
}

// A missing key and text that cannot be parsed both give the default choice, which is Off.
LocationChoice LocationController::StoredChoice() const {
    const WindowStateKeys state = StateKeys();
    if (!state.Has(kLocationKey)) return {};
    return ParseLocationChoice(state.Get(kLocationKey)).value_or(LocationChoice{});
}

void LocationController::Start() {
    // An override wins over the stored choice without being written to the state file; Choose()
    // drops it.
    const LocationChoice c = hasOverride_ ? override_ : StoredChoice();
    QString error;
    if (!StartSource(c, &error)) Fail(error);
}

void LocationController::Choose(const LocationChoice& c) {
    hasOverride_ = false;
    WindowStateKeys state = StateKeys();
    state.Set(kLocationKey, LocationChoiceText(c));
    std::string error;
    // A choice that cannot be saved is still used for this run.
    if (!state.Save(&error))
        emit status("Cannot store the location choice: " + Q(error));
    QString why;
    if (!StartSource(c, &why)) Fail(why);
}

// False means that error is filled and the caller must call Fail(), which also clears away a
// half-started source. True can also mean that the source failed at once and Fail() has already
// run, so the failure is not reported twice.
bool LocationController::StartSource(const LocationChoice& c, QString* error) {
    Stop();
    // The first fix of a new source must not be judged against fixes of the old one.
    filter_.Reset();
    malformedShown_ = false;
    // Set before anything can fail, because Fail() and the error handler below decide by the kind
    // of the current choice.
    current_ = c;
    if (c.Kind == LocationKind::Off) {
        SetState("Off");
        return true;
    }
    if (c.Kind == LocationKind::Desktop) {
        if (DesktopPluginInstalled() && DesktopServiceReachable())
            source_ = QGeoPositionInfoSource::createSource(kDesktopPlugin, this);
        if (!source_) {
            *error = "Desktop location service not available";
            return false;
        }
    } else {
        auto* nmea = new QNmeaPositionInfoSource(QNmeaPositionInfoSource::RealTimeMode, this);
        stream_ = new NmeaStream(nmea);  // goes with its source
        // Horizontal accuracy from the dilution of precision of GGA.
        nmea->setUserEquivalentRangeError(5.0);
        nmea->setDevice(stream_);
        source_ = nmea;
        connect(stream_, &NmeaStream::malformed, this, [this](const QString& line) {
            if (malformedShown_) return;
            malformedShown_ = true;
            emit status("Location: malformed NMEA sentence skipped");
        });
        // The end of a log takes this way too: the source stops and the reason becomes the state
        // text, while the station stays where the last fix put it.
        connect(stream_, &NmeaStream::ended, this, &LocationController::Fail);
    }
    connect(source_, &QGeoPositionInfoSource::positionUpdated, this, &LocationController::PositionUpdated);
    connect(source_, &QGeoPositionInfoSource::errorOccurred, this, [this](QGeoPositionInfoSource::Error e) {
        // A timeout only means that no fix has come yet, so the source keeps running.
        if (e == QGeoPositionInfoSource::UpdateTimeoutError || e == QGeoPositionInfoSource::NoError) return;
        if (current_.Kind == LocationKind::Desktop) Fail("Desktop location service not available");
        else Fail("Location source failed");
    });
    // Active before the updates start, since a source may deliver its first position at once.
    sensor_.SetActive(true);
    source_->startUpdates();
    // The source may have failed at once (no desktop service).
    if (!source_) return true;
    // The stream gets its input only now, when the source is already listening for it.
    bool ok = true;
    if (c.Kind == LocationKind::File) ok = stream_->StartFile(Q(c.Path), replaySpeed_, error);
    else if (c.Kind == LocationKind::Serial) ok = stream_->StartSerial(Q(c.Device), error);
    else if (c.Kind == LocationKind::Tcp) stream_->StartTcp(Q(c.Host), static_cast<quint16>(c.Port));
    if (!ok) return false;
    SetState("Waiting for the first fix from " + Describe(c));
    return true;
}

// Can be called again with nothing running: the pointers are checked and then cleared.
// StartSource() also relies on the cleared source_ to notice a failure during startUpdates().
void LocationController::Stop() {
    sensor_.SetActive(false);
    if (stream_) stream_->disconnect(this);
    if (source_) {
        // Disconnected before it is stopped, so that nothing the source emits while stopping can
        // lead back into Fail().
        source_->disconnect(this);
        source_->stopUpdates();
        source_->deleteLater();  // with its stream; Stop may run inside their signals
    }
    source_ = nullptr;
    stream_ = nullptr;
    emit needleChanged(false, 0);
}

void LocationController::Fail(const QString& text) {
    Stop();
    // The desktop choice stays off when the service is missing; a receiver
    // keeps its choice so the settings page still shows it.
    if (current_.Kind == LocationKind::Desktop) current_ = LocationChoice{};
    emit status(text);
    // Comes after current_ is settled, because the settings box reads both on stateChanged: a
    // failed desktop service puts the box back to "Off" with the reason beneath it.
    SetState(text);
}

void LocationController::SetState(const QString& text) {
    stateText_ = text;
    emit stateChanged();
}

void LocationController::PositionUpdated(const QGeoPositionInfo& info) {
    if (!info.isValid() || !info.coordinate().isValid()) return;
    const double lat = info.coordinate().latitude(), lon = info.coordinate().longitude();
    // -1 tells the filter that the source gave no accuracy.
    const double accuracy = info.hasAttribute(QGeoPositionInfo::HorizontalAccuracy)
                                ? info.attribute(QGeoPositionInfo::HorizontalAccuracy)
                                : -1;
    // Without a time from the source, the time of arrival stands in, so the filter always has one
    // to judge by.
    const QDateTime when = info.timestamp().isValid() ? info.timestamp() : QDateTime::currentDateTimeUtc();
    switch (filter_.Judge(lat, lon, accuracy, when.toMSecsSinceEpoch() / 1000.0)) {
        case FixVerdict::Ignore:
            return;
        case FixVerdict::NeedleOnly:
            // Turns the needle without going through the sensor, so the station stays put. A
            // missing firstTickDone_ counts as not done.
            ApplyNeedle(tracker_.TurnNeedle(lat, lon, firstTickDone_ && firstTickDone_()));
            return;
        case FixVerdict::Apply: {
            // A fix without height is passed on with altitude -1.
            const double alt = info.coordinate().type() == QGeoCoordinate::Coordinate3D
                                   ? info.coordinate().altitude()
                                   : -1;
            sensor_.ReportFix(lat, lon, alt);
            return;
        }
    }
}

// Takes each position the sensor reports. The state text is renewed every time, but fixApplied
// goes out only when the tracker says that the station moved.
void LocationController::LocationSensor1LocationChanged(double latitude, double longitude, double altitude) {
    const LocationFixResult r = tracker_.LocationSensor1LocationChanged(
        stations_, latitude, longitude, altitude, firstTickDone_ && firstTickDone_());
    // The position reaches the activity log only when --log asked for one.
    LogLine("location", QString::asprintf("%.4f %.4f", latitude, longitude));
    // A good fix allows the next malformed sentence to be reported again, so a noisy receiver
    // gives at most one message between two fixes.
    malformedShown_ = false;
    const QString text = Q(LocationFixText(latitude, longitude));
    SetState("Following " + Describe(current_) + ": " + text);
    if (r.StationMoved) emit fixApplied(text);
    ApplyNeedle(r);
}

// An action other than Show or Hide leaves the needle as it is.
void LocationController::ApplyNeedle(const LocationFixResult& r) {
    if (r.Needle == NeedleAction::Show) emit needleChanged(true, static_cast<double>(r.Course));
    else if (r.Needle == NeedleAction::Hide) emit needleChanged(false, 0);
}

// --- LocationSettings ------------------------------------------------------------

LocationSettings::LocationSettings(LocationController& controller, QWidget* parent)
    : QGroupBox("Location", parent), ctl_(controller) {
    setObjectName("LocationBox");
    auto* form = new QFormLayout(this);
    choice_ = new QComboBox;
    choice_->setObjectName("ComboBoxLocation");
    choice_->addItems({"Off", "Desktop location service", "GPS receiver"});
    // Only the plug-in is checked here; whether the service answers is asked when the choice is
    // started.
    if (!LocationController::DesktopPluginInstalled()) {
        choice_->setItemText(1, "Desktop location service (not available)");
        if (auto* model = qobject_cast<QStandardItemModel*>(choice_->model())) model->item(1)->setEnabled(false);
    }
    choice_->setToolTip("Where \"My Location\" comes from; the position stays on this computer");
    source_ = new QLineEdit;
    source_->setObjectName("EditLocationSource");
    source_->setPlaceholderText("/dev/ttyACM0, host:port or an NMEA log file");
    source_->setToolTip("The GPS receiver: a serial device, a gpsd or NMEA TCP feed, or an NMEA log replayed");
    state_ = new QLabel;
    state_->setObjectName("LocationState");
    state_->setWordWrap(true);
    form->addRow("Location", choice_);
    form->addRow("Receiver", source_);
    form->addRow(state_);
    // activated fires for the user's own picks only, so setting the box from code does not start a
    // source.
    connect(choice_, &QComboBox::activated, this, [this] { ApplyControls(); });
    connect(source_, &QLineEdit::returnPressed, this, [this] { ApplyControls(); });
    connect(&ctl_, &LocationController::stateChanged, this, &LocationSettings::ShowController);
    ShowController();
}

// Builds a whole choice from the two controls. Index 0 leaves the default, Off. Receiver text that
// cannot be parsed shows its error and returns before Choose(), so the running source and the
// stored choice stay.
void LocationSettings::ApplyControls() {
    source_->setEnabled(choice_->currentIndex() == 2);
    LocationChoice c;
    if (choice_->currentIndex() == 1) c.Kind = LocationKind::Desktop;
    if (choice_->currentIndex() == 2) {
        std::string error;
        const auto parsed = ParseReceiverSource(source_->text().toStdString(), &error);
        if (!parsed) {
            state_->setText("Receiver: " + Q(error));
            return;
        }
        c = *parsed;
    }
    ctl_.Choose(c);
}

void LocationSettings::ShowController() {
    const LocationChoice& c = ctl_.Current();
    // Serial, TCP and file share the third entry; the text in the receiver field tells them apart.
    const int index = c.Kind == LocationKind::Off ? 0 : c.Kind == LocationKind::Desktop ? 1 : 2;
    const QSignalBlocker block(choice_);
    choice_->setCurrentIndex(index);
    // For the other entries the field keeps its text, so a receiver typed earlier is still there
    // when the user switches back.
    if (index == 2) source_->setText(Q(ReceiverSourceText(c)));
    source_->setEnabled(index == 2);
    state_->setText(ctl_.StateText());
}

}  // namespace velmora
