// Opt-in location: an NMEA log replayed through the window, a TCP feed and
// a serial device (a pseudo-terminal) through the controller, the choice
// "off" and the desktop service where it is missing.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGeoPositionInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>
#include <numbers>
#include <fcntl.h>
#include <unistd.h>

#include "app/locationcontroller.h"
#include "app/locationsensor.h"
#include "app/mainwindow.h"
#include "app/stationeditor.h"
#include "app/statuslog.h"
#include "common/keyvaluefile.h"
#include "sky/courseneedle.h"
#include "sky/skyview.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;
using velmora::test::PumpUntil;

namespace {

QString DrivePath() { return QString::fromStdString((test::SourceDir() / "tests/app/data/tromso_drive.nmea").string()); }

QList<QByteArray> DriveLines() {
    QFile f(DrivePath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll().split('\n');
}

// Latitude and longitude of an RMC or GGA line of the log.
std::pair<double, double> LineFix(const QByteArray& line) {
    const QList<QByteArray> f = line.split(',');
    const int at = line.startsWith("$GPRMC") ? 3 : 2;
    const double lat = f[at].left(2).toDouble() + f[at].mid(2).toDouble() / 60;
    const double lon = f[at + 2].left(3).toDouble() + f[at + 2].mid(3).toDouble() / 60;
    return {lat, lon};
}

// Every address of the window fails at once: nothing leaves the machine.
class LocationTest : public test::DataFolderTest {
protected:
    void SetUp() override {
        test::DataFolderTest::SetUp();
        QFile hosts(File("VLMRHOST.txt"));
        ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
        hosts.write("sources = server\ndata_server = https://data.invalid\nswpc = https://swpc.invalid\n"
                    "celestrak = https://celestrak.invalid\nmetno = https://metno.invalid\n");
    }
    std::string StoredLocation() {
        return ReadKeyValueFile(File(kWindowStateFileName).toStdString())["location"];
    }
};

// Angle (degrees from up, clockwise) of the amber pixels' centre seen
// from the middle of the picture; NaN when there are none.
double AmberBearing(const QImage& img) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() > 140 && c.green() < 210 && c.blue() < 60) {
                sx += x - img.width() / 2.0;
                sy += y - img.height() / 2.0;
                ++n;
            }
        }
    if (n == 0) return NAN;
    const double a = std::atan2(sx, -sy) * 180 / std::numbers::pi;
    return a < 0 ? a + 360 : a;
}

}  // namespace

TEST_F(LocationTest, ReplayedDriveMovesMyLocationAndTurnsTheNeedle) {
    ASSERT_TRUE(OpenStatusLog(File("activity.log")));
    {
        MainWindow w;
        w.resize(1024, 768);  // the compass at full size, so the needle's pixels show its bearing
        // A pace a loaded machine keeps up with: a burst of late sentences
        // reaches the source as one update.
        w.Location().SetReplaySpeed(15);
        w.Location().SetOverride(*ParseLocationChoice(("file:" + DrivePath()).toStdString()));
        w.show();
        Pump(100);
        w.Timer().stop();
        w.Editor().SelectItem(0);  // "My Location" is the current station
        w.Tabs()->setCurrentIndex(kTabSky);
        auto* needle = w.findChild<CourseNeedle*>("Image64");
        ASSERT_NE(needle, nullptr);
        EXPECT_TRUE(needle->isHidden());
        w.Timer1Timer();  // the first tick starts the chosen source
        w.Timer().stop();
        ASSERT_NE(w.Location().Source(), nullptr);

        struct Seen { double t; bool needle; double course; double lat, lon; double pictureBearing; };
        std::vector<Seen> seen;
        const QDateTime start(QDate(2026, 12, 14), QTime(12, 0), Qt::UTC);
        QObject::connect(w.Location().Source(), &QGeoPositionInfoSource::positionUpdated, &w,
                         [&](const QGeoPositionInfo& info) {
                             const bool shown = !needle->isHidden();
                             static bool saved = false;
                             if (shown && !saved && start.msecsTo(info.timestamp()) >= 100000) {
                                 saved = true;  // a picture of the sky tab with the needle
                                 w.grab().save(QString::fromStdString(
                                     (test::OutputDir("screenshots") / "sky-course-needle.png").string()));
                             }
                             seen.push_back({start.msecsTo(info.timestamp()) / 1000.0, shown, needle->course(),
                                             double(w.Stations()[0].latitude), double(w.Stations()[0].Longitude),
                                             shown ? AmberBearing(needle->grab().toImage()) : NAN});
                         });
        PumpUntil([&] { return w.Location().StateText().startsWith("End of the NMEA log"); }, 20000);
        ASSERT_TRUE(w.Location().StateText().startsWith("End of the NMEA log")) << w.Location().StateText().toStdString();
        ASSERT_GE(seen.size(), 150u);

        // Needle: along the course while driving (grid bearings, zone 34 is
        // centred on 21 E, so about 2 degrees more than the true course),
        // hidden while standing still; the picture points the same way.
        struct Leg { double from, to; bool needle; double course; };
        for (const Leg leg : {Leg{5, 59, true, 22}, Leg{63, 89, false, 0}, Leg{95, 149, true, 97}, Leg{155, 179, true, 152}}) {
            int n = 0;
            for (const Seen& s : seen) {
                if (s.t < leg.from || s.t > leg.to) continue;
                ++n;
                EXPECT_EQ(s.needle, leg.needle) << "at " << s.t << " s";
                if (!leg.needle || !s.needle) continue;
                EXPECT_NEAR(s.course, leg.course, 2.0) << "at " << s.t << " s";
                EXPECT_NEAR(s.pictureBearing, leg.course, 6.0) << "at " << s.t << " s";
            }
            EXPECT_GE(n, (leg.to - leg.from) / 2) << "fixes seen from " << leg.from << " s";
        }
        // "My Location" moved in steps of at least 10 s, and never to the
        // position of the sentence with the bad checksum (79 N).
        int moves = 0;
        for (std::size_t i = 1; i < seen.size(); ++i) {
            EXPECT_LT(seen[i].lat, 69.7) << "at " << seen[i].t << " s";
            if (seen[i].lat != seen[i - 1].lat || seen[i].lon != seen[i - 1].lon) ++moves;
        }
        EXPECT_GE(moves, 10);
        EXPECT_LE(moves, 18);
        // The views follow the current station; the end of the log keeps it.
        const double lastLat = w.Stations()[0].latitude, lastLon = w.Stations()[0].Longitude;
        const auto [endLat, endLon] = LineFix(DriveLines()[358]);
        EXPECT_LT(SurfaceDistanceMetres(lastLat, lastLon, endLat, endLon), 14 * 10 + 1);
        EXPECT_NEAR(static_cast<double>(w.Observer().ObserverLatitude), lastLat, 1e-9);
        EXPECT_TRUE(needle->isHidden());  // no location any more
        for (int k = 0; k < 3; ++k) {
            w.Timer1Timer();
            w.Timer().stop();
            Pump(30);
        }
        EXPECT_EQ(w.Stations()[0].latitude, lastLat);
        EXPECT_EQ(w.Stations()[0].Longitude, lastLon);
        // The compass calibration click turns the course back to 0.
        EXPECT_NEAR(static_cast<double>(w.Location().Tracker().SensorCourse), 152, 2.0);
        w.findChild<SkyView*>()->dialClicked();
        EXPECT_EQ(w.Location().Tracker().SensorCourse, 0.0L);
        EXPECT_EQ(needle->course(), 0.0);
        EXPECT_TRUE(needle->isHidden());
    }
    CloseStatusLog();

    // The log holds each applied fix with four decimals, one malformed
    // sentence message and the end of the log.
    QFile log(File("activity.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n');
    const QRegularExpression fix("^\\S+Z location (-?\\d+\\.\\d{4}) (-?\\d+\\.\\d{4})$");
    int fixes = 0, malformed = 0, ended = 0;
    for (const QString& l : lines) {
        if (fix.match(l).hasMatch()) ++fixes;
        else EXPECT_FALSE(l.contains(" location ")) << l.toStdString();
        if (l.endsWith("status Location: malformed NMEA sentence skipped")) ++malformed;
        if (l.contains("status End of the NMEA log")) ++ended;
    }
    EXPECT_GE(fixes, 11);
    EXPECT_EQ(malformed, 1);
    EXPECT_EQ(ended, 1);
}

TEST_F(LocationTest, OffIsTheDefaultAndCreatesNoSource) {
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    w.Timer1Timer();
    w.Timer().stop();
    Pump(50);
    EXPECT_EQ(w.Location().Current().Kind, LocationKind::Off);
    EXPECT_EQ(w.Location().Source(), nullptr);
    EXPECT_TRUE(w.findChildren<QGeoPositionInfoSource*>().isEmpty());
    EXPECT_FALSE(w.Sensor().Active());
    EXPECT_TRUE(w.findChild<CourseNeedle*>("Image64")->isHidden());

    // The settings page: a receiver (the log), stored with the window state;
    // then off again, which closes the source.
    auto* choice = w.findChild<QComboBox*>("ComboBoxLocation");
    auto* source = w.findChild<QLineEdit*>("EditLocationSource");
    auto* state = w.findChild<QLabel*>("LocationState");
    ASSERT_TRUE(choice && source && state);
    EXPECT_EQ(choice->currentIndex(), 0);
    EXPECT_EQ(state->text(), "Off");
    choice->setCurrentIndex(2);
    source->setText(DrivePath());
    emit source->returnPressed();
    EXPECT_EQ(StoredLocation(), ("file:" + DrivePath()).toStdString());
    EXPECT_NE(w.Location().Source(), nullptr);
    EXPECT_TRUE(w.Sensor().Active());
    EXPECT_TRUE(state->text().startsWith("Waiting for the first fix")) << state->text().toStdString();
    choice->setCurrentIndex(0);
    emit choice->activated(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(StoredLocation(), "off");
    EXPECT_TRUE(w.findChildren<QGeoPositionInfoSource*>().isEmpty());
    EXPECT_FALSE(w.Sensor().Active());

    // A source the page cannot read stays unapplied and says why.
    choice->setCurrentIndex(2);
    source->setText("gps:port");
    emit source->returnPressed();
    EXPECT_EQ(StoredLocation(), "off");
    EXPECT_TRUE(state->text().startsWith("Receiver: ")) << state->text().toStdString();
}

// The controller on its own: a sensor, a station list and the state file.
class LocationControllerTest : public LocationTest {
protected:
    LocationSensor sensor;
    TStation stations = DefaultStations();
    std::unique_ptr<LocationController> ctl;
    std::vector<QString> statuses;
    void SetUp() override {
        LocationTest::SetUp();
        ctl = std::make_unique<LocationController>(sensor, stations, File(kWindowStateFileName), [] { return true; });
        QObject::connect(ctl.get(), &LocationController::status, [this](const QString& s) { statuses.push_back(s); });
    }
    int Count(const QString& text) const { return static_cast<int>(std::count(statuses.begin(), statuses.end(), text)); }
};

TEST_F(LocationControllerTest, TcpFeedMovesMyLocationAndAClosedFeedKeepsIt) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });
    const QList<QByteArray> lines = DriveLines();

    LocationChoice c;
    c.Kind = LocationKind::Tcp;
    c.Host = "127.0.0.1";
    c.Port = server.serverPort();
    ctl->Choose(c);
    EXPECT_EQ(StoredLocation(), "tcp:127.0.0.1:" + std::to_string(c.Port));
    PumpUntil([&] { return peer != nullptr; });
    ASSERT_NE(peer, nullptr);
    // 25 s of the drive, two broken lines among them, in pieces that split
    // sentences.
    QByteArray feed;
    for (int i = 0; i < 50; ++i) {
        feed += lines[i] + "\n";
        if (i == 7) feed += "$GPRMC,120003.00,A,6937.3,N*7F\r\nnot a sentence\r\n";
    }
    for (int at = 0; at < feed.size(); at += 97) peer->write(feed.mid(at, 97));
    const auto [lat20, lon20] = LineFix(lines[40]);  // the fix of 12:00:20, the last applied
    PumpUntil([&] { return std::fabs(double(stations[0].latitude) - lat20) < 1e-9; });
    EXPECT_NEAR(double(stations[0].latitude), lat20, 1e-9);
    EXPECT_NEAR(double(stations[0].Longitude), lon20, 1e-9);
    EXPECT_EQ(Count("Location: malformed NMEA sentence skipped"), 1);
    EXPECT_TRUE(ctl->StateText().startsWith("Following the NMEA feed 127.0.0.1:")) << ctl->StateText().toStdString();

    peer->disconnectFromHost();
    PumpUntil([&] { return ctl->Source() == nullptr; });
    EXPECT_EQ(ctl->Source(), nullptr);
    EXPECT_EQ(Count("Location feed closed"), 1);
    EXPECT_EQ(ctl->StateText(), "Location feed closed");
    EXPECT_EQ(ctl->Current().Kind, LocationKind::Tcp);  // the choice stays
    EXPECT_NEAR(double(stations[0].latitude), lat20, 1e-9);
    EXPECT_FALSE(sensor.Active());
}

TEST_F(LocationControllerTest, SerialReceiverAndItsLoss) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const std::string device = ::ptsname(master);

    ctl->Choose(*ParseLocationChoice("serial:" + device));
    ASSERT_NE(ctl->Source(), nullptr) << ctl->StateText().toStdString();
    const QList<QByteArray> lines = DriveLines();
    QByteArray feed;
    for (int i = 0; i < 24; ++i) feed += lines[i] + "\n";
    ASSERT_EQ(::write(master, feed.constData(), feed.size()), feed.size());
    const auto [lat10, lon10] = LineFix(lines[20]);
    PumpUntil([&] { return std::fabs(double(stations[0].latitude) - lat10) < 1e-9; });
    EXPECT_NEAR(double(stations[0].latitude), lat10, 1e-9);
    EXPECT_NEAR(double(stations[0].Longitude), lon10, 1e-9);

    ::close(master);  // the receiver is unplugged
    PumpUntil([&] { return ctl->Source() == nullptr; });
    EXPECT_EQ(statuses.empty() ? QString() : statuses.back().left(17), "GPS receiver lost");
    EXPECT_NEAR(double(stations[0].latitude), lat10, 1e-9);

    // A device that cannot be opened says so at once.
    statuses.clear();
    ctl->Choose(*ParseLocationChoice("serial:/nonexistent/ttyGPS"));
    EXPECT_EQ(ctl->Source(), nullptr);
    ASSERT_EQ(statuses.size(), 1u);
    EXPECT_TRUE(statuses[0].startsWith("Cannot open the GPS receiver /nonexistent/ttyGPS")) << statuses[0].toStdString();
}

TEST_F(LocationControllerTest, InaccurateFixesAreIgnoredAndNearOnesOnlyTurnTheNeedle) {
    sensor.SetActive(true);
    std::vector<std::pair<bool, double>> needle;
    QObject::connect(ctl.get(), &LocationController::needleChanged,
                     [&](bool visible, double course) { needle.emplace_back(visible, course); });
    const QDateTime t0(QDate(2026, 12, 14), QTime(18, 0), Qt::UTC);
    auto fix = [&](double dNorthMetres, double accuracy, int seconds) {
        QGeoPositionInfo info(QGeoCoordinate(69.65 + dNorthMetres / 111195.0, 18.95), t0.addSecs(seconds));
        if (accuracy > 0) info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, accuracy);
        ctl->PositionUpdated(info);
    };
    fix(0, 6000, 0);  // worse than 5 km: nothing
    EXPECT_EQ(stations[0].latitude, 71.0L);
    EXPECT_EQ(ctl->Tracker().SensorFixCount, 0);
    fix(0, 20, 0);
    EXPECT_NEAR(double(stations[0].latitude), 69.65, 1e-9);
    fix(20, 20, 2);  // near: the tracker counts it, "My Location" stays
    fix(40, 20, 4);
    EXPECT_NEAR(double(stations[0].latitude), 69.65, 1e-9);
    EXPECT_EQ(ctl->Tracker().SensorFixCount, 3);
    ASSERT_FALSE(needle.empty());
    EXPECT_TRUE(needle.back().first);  // heading north
    EXPECT_NEAR(needle.back().second, 1.9, 0.2);
    fix(160, 20, 12);
    EXPECT_NEAR(double(stations[0].latitude), 69.65 + 160 / 111195.0, 1e-9);
}

TEST_F(LocationControllerTest, MissingDesktopServiceSaysSoAndStaysOff) {
    // No system bus here: the desktop's location service cannot answer.
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/system_bus_socket");
    ctl->Choose(*ParseLocationChoice("desktop"));
    PumpUntil([&] { return ctl->Source() == nullptr; }, 8000);
    EXPECT_EQ(ctl->Source(), nullptr);
    EXPECT_EQ(ctl->Current().Kind, LocationKind::Off);
    EXPECT_EQ(ctl->StateText(), "Desktop location service not available");
    EXPECT_EQ(Count("Desktop location service not available"), 1);
    EXPECT_FALSE(sensor.Active());
}
