// The whole application, launched as its own process on the X display
// (Xvfb in CI) with a fresh data folder and loopback data servers, and
// watched from outside: its --log file, the requests reaching the servers,
// the files in its data folder and the pixels of its window.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QTimeZone>
#include <array>
#include <cmath>
#include <csignal>
#include <map>

#include "appprocess.h"
#include "common/appformat.h"
#include "common/datetime.h"
#include "spaceweather/fixtures.h"
#include "spaceweather/forecast.h"
#include "support/testdirs.h"
#include "xinput.h"

using namespace velmora;
using namespace velmora::test;

namespace {

const QString kForecastPath = "/Quicklooks/Orbelin/Kp3DsDecimal.txt";
const QString kTlePath = "/Quicklooks/Orbelin/TLE/stations.txt";  // the group of the default settings
const QString kCameraPath = "/Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt";
const QString kAlertPath = "/Quicklooks/Orbelin/Message.txt";

// Generous bounds: the suite also runs under sanitizers on a busy machine.
constexpr int kTickWaitMs = 90000;
constexpr int kMessageWaitMs = 30000;

TDateTime NowUtc() {
    const QDateTime n = QDateTime::currentDateTimeUtc();
    return EncodeDateTime(n.date().year(), n.date().month(), n.date().day(), n.time().hour(), n.time().minute(),
                          n.time().second(), n.time().msec());
}

// A forecast whose slot 1 holds now; slots 1 and 2 carry the same Kp, so a
// slot boundary passing during the test changes nothing.
struct ForecastFixture {
    TDateTime start = 0;
    std::vector<double> kp;
};
ForecastFixture MakeForecast(double kpNow) {
    const TDateTime now = NowUtc();
    ForecastFixture f;
    f.start = DateOf(now) + std::floor((now - DateOf(now)) * 8) / 8 - 0.125;
    f.kp = {2, kpNow, kpNow, 3, 4, 2, 3, 2, 3, 3.33, 3, 2, 5.33, 6, 2, 2, 3, 2, 2, 2, 9, 2, 2, 0};
    return f;
}
QByteArray ServerForecastBody(const ForecastFixture& f) {
    return QByteArray::fromStdString(ServerForecastText(f.start, f.kp));
}
QByteArray SavedForecastCopy(const ForecastFixture& f, const QString& folder) {
    const KpForecast parsed = ParseServerForecast(ServerForecastText(f.start, f.kp)).forecast;
    const std::string path = (folder + "/VLMRFCST.txt").toStdString();
    EXPECT_TRUE(WriteForecastFile(path, parsed));
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Three element sets of the built-in space-station group.
const QByteArray kElementSets =
    "ISS (ZARYA)             \n"
    "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994\n"
    "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150\n"
    "TIANGONG 1              \n"
    "1 37820U 11053A   16048.03330391  .00018208  00000-0  22976-3 0  9999\n"
    "2 37820  42.7642 250.0196 0011644 293.3165 203.9619 15.59163356251647\n"
    "SPINSAT                 \n"
    "1 40314U 98067FL  16048.20148689  .00046774  00000-0  36219-3 0  9991\n"
    "2 40314  51.6379 279.4379 0003366 307.4200  52.6491 15.71368798121040\n";

const QByteArray kServerCameras =
    "Tromso Camera\n69.662200 \n18.941900 \n1 \nhttps://cameras.example/tromso.html\n"
    "Skibotn Sky\n69.348150 \n20.363310 \n1 \nhttps://cameras.example/skibotn.html\n";
const QByteArray kSavedCameras =
    "Kevo Dome\n69.760000 \n27.010000 \n1 \nhttps://cameras.example/kevo.html\n";

QByteArray AlertMessage() {
    const TDateTime now = NowUtc();
    return QByteArray::fromStdString("642\n" + AppFormat::LongDateTime(now - 0.1) + "\nG1 storm watch tonight\n" +
                                     AppFormat::LongDateTime(now + 1) + "\nNew camera at Skibotn\n");
}
const QString kBannerText = "New camera at Skibotn   NOAA 3-day FCST: G1 storm watch tonight";

// The built-in settings file with some lines (1-based) replaced.
QByteArray SettingsWith(const std::map<int, QString>& lines) {
    QFile f(QString::fromStdString((SourceDir() / "resources/defaults/VLMRINID.txt").string()));
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList all = QString::fromLatin1(f.readAll()).split("\r\n");
    for (const auto& [line, value] : lines)
        if (line >= 1 && line <= all.size()) all[line - 1] = value;
    return all.join("\r\n").toLatin1();
}
QStringList SettingsLines(const AppRun& run) {
    QStringList lines = QString::fromLatin1(run.readFile("VLMRINID.txt")).split('\n');
    for (QString& l : lines) l = l.trimmed();
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    return lines;
}

// Gives a file the date of the built-in element sets, so the first use of
// its group downloads it.
void MakeOld(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const QDateTime old(QDate(2023, 6, 21), QTime(0, 0), Qt::UTC);
    ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
}

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Byte-for-byte equality of a file's contents, with a short report.
::testing::AssertionResult SameBytes(const QByteArray& actual, const QByteArray& expected) {
    if (actual == expected) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.size() << " bytes instead of " << expected.size()
                                         << ", beginning \"" << actual.left(48).toStdString() << "\"";
}

void SaveShot(const QImage& img, const QString& name) {
    img.save(QString::fromStdString((OutputDir("e2e") / (name.toStdString() + ".png")).string()));
}

// Mean of one channel over a rectangle of the picture.
double MeanChannel(const QImage& img, const QRect& r, int (*channel)(QRgb)) {
    double sum = 0;
    int n = 0;
    const QRect c = r.intersected(img.rect());
    for (int y = c.top(); y <= c.bottom(); ++y)
        for (int x = c.left(); x <= c.right(); ++x) {
            sum += channel(img.pixel(x, y));
            ++n;
        }
    return n ? sum / n : 0;
}

// Clicks the alert button at the left end of the globe's status line.
// Waits for a milestone of the clock ("heavy refresh", "downloads") at
// whichever tick it comes: they count the clock's seconds, so on a loaded
// machine a skipped tick brings them one tick earlier.
bool WaitForMilestone(const AppRun& run, const QString& what, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        for (const QString& text : run.texts("tick"))
            if (text.endsWith(" " + what)) return true;
        if (t.elapsed() > timeoutMs || !run.running()) return false;
        Pump(50);
    }
}

bool ClickAlertButton(const XWindowInfo& w) { return ClickAt(w.x + 12, w.y + w.height - 12); }
// Wheel steps over the tab bar (positive: towards the last tab).
bool WheelOnTabs(const XWindowInfo& w, int steps) { return WheelAt(w.x + 12, w.y + 8, steps); }

// Time of the first tick-start line `n`, if logged.
std::optional<QDateTime> TickTime(const AppRun& run, int n) {
    if (auto e = run.find("tick", QString::number(n))) return e->at;
    return std::nullopt;
}

// The request `path` reached the server during tick `n`: after the tick
// began and before tick n + 2 began (one tick of slack for a busy machine).
void ExpectRequestDuringTick(AppRun& run, RecordingServer& server, const QString& path, int n) {
    SCOPED_TRACE(run.name().toStdString() + " " + path.toStdString());
    const auto request = server.first(path);
    ASSERT_TRUE(request.has_value()) << "never requested";
    const auto begin = TickTime(run, n);
    ASSERT_TRUE(begin.has_value());
    // The test sees a request a few milliseconds after it arrives.
    EXPECT_GE(begin->msecsTo(request->at), -100) << "requested before tick " << n;
    if (const auto late = TickTime(run, n + 2)) {
        EXPECT_LT(request->at, *late) << "requested after tick " << n + 1;
    }
    const qint64 sinceStart = run.sinceStart(request->at);
    EXPECT_GT(sinceStart, 1000 * (n - 1) - 500);
    EXPECT_LT(sinceStart, 180000);
    std::printf("[ %s ] %s requested %.1f s after the start (tick %d began at %.1f s)\n",
                run.name().toUtf8().constData(), path.toUtf8().constData(), sinceStart / 1000.0, n,
                run.sinceStart(*begin) / 1000.0);
}

// Waits until the application has run a whole tick after log line `index`
// (so the view shown then has been drawn), plus a moment for the display.
void SettleAfter(const AppRun& run, int index) {
    if (const auto tick = run.waitFor("tick", "", kTickWaitMs, true, index + 1))
        run.waitFor("tick", "", kTickWaitMs, true, tick->index + 1);
    Pump(300);
}

void ExpectUsablePicture(const QImage& img, const XWindowInfo& w, const QString& what) {
    SCOPED_TRACE(what.toStdString());
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), w.width);
    EXPECT_EQ(img.height(), w.height);
    EXPECT_GT(DistinctColours(img), 12) << "nearly uniform";
}

}  // namespace

// A first start fills an empty data folder from the built-in files; a
// SIGTERM (as at logout) saves the settings, and the next start reads what
// was changed in them and saves it again.
TEST(EndToEnd, FreshFolderAndSettingsAcrossRestarts) {
    AppRun first("fresh-start");
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(WaitForMilestone(first, "heavy refresh", kTickWaitMs)) << first.errorOutput().toStdString();
    for (const char* name : {"VLMRINID", "VLMRLOCA", "VLMRFCST", "VLMRCAM"}) {
        const QByteArray builtIn =
            ReadBytes(QString::fromStdString((SourceDir() / "resources/defaults" / (std::string(name) + ".txt")).string()));
        ASSERT_FALSE(builtIn.isEmpty()) << name;
        EXPECT_TRUE(SameBytes(first.readFile(QString(name) + ".txt"), builtIn)) << name << " differs from the built-in file";
    }
    const QString hosts = QString::fromUtf8(first.readFile("VLMRHOST.txt"));
    for (const char* line : {"\ndata_server = ", "\nconnect_timeout_ms = 5000\n", "\nresponse_timeout_ms = 15000\n"})
        EXPECT_TRUE(hosts.contains(line)) << line << " missing from\n" << hosts.toStdString();
    for (const char* image : {"EarthMap_2048x1024.png", "EarthMapNight_2048x1024.png", "TychoII_2048x1024.png",
                              "Asterism_2048x1024.png", "ICON64x64.png"}) {
        QImage img(first.path(image));
        EXPECT_FALSE(img.isNull()) << image;
    }
    EXPECT_TRUE(QFileInfo(first.path("stations.txt")).size() > 0) << "built-in element sets not installed";
    // The default host is a placeholder; the run ends before any download.
    ASSERT_FALSE(first.find("tick", "6 forecast"));

    EXPECT_EQ(first.terminate(), 0);
    EXPECT_TRUE(first.find("signal", "15"));
    EXPECT_TRUE(first.find("status", "Save settings"));
    EXPECT_TRUE(first.find("status", "Shutdown"));
    EXPECT_TRUE(first.find("message", "Settings saved (#4)"));
    QStringList saved = SettingsLines(first);
    ASSERT_EQ(saved.size(), 30) << first.readFile("VLMRINID.txt").toStdString();
    EXPECT_EQ(saved[0], "4");

    // Edited between the runs: Tromso, Kp 6, the second oval model.
    AppRun second("restart", &first);
    saved[0] = "8";
    saved[2] = "6.00";
    saved[28] = "1";
    second.writeFile("VLMRINID.txt", (saved.join("\n") + "\n").toLatin1());
    second.setDataServer(RefusedAddress());
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitForTick(2, kTickWaitMs)) << second.errorOutput().toStdString();
    EXPECT_TRUE(second.waitFor("station", "Tromso", 5000));
    // Kp 6 in the file belongs to a moment no forecast reaches any more (the
    // built-in forecast is years old): the quiet default stands, and no Kp
    // is shown as the current one.
    EXPECT_TRUE(second.waitFor("kp", "Kp: no forecast yet", 5000)) << second.texts("kp").join(", ").toStdString();
    EXPECT_EQ(second.terminate(30000, SIGINT), 0);  // Ctrl+C in a terminal
    EXPECT_TRUE(second.find("signal", QString::number(SIGINT)));
    EXPECT_TRUE(second.find("status", "Save settings"));
    const QStringList again = SettingsLines(second);
    ASSERT_EQ(again.size(), 30);
    EXPECT_EQ(again[0], "8");
    EXPECT_EQ(again[2], "3.00");
    EXPECT_EQ(again[28], "1");
    EXPECT_EQ(again[14], "-1");  // the alert number restarts at every start
    EXPECT_EQ(again[29], "DeviceToken");
}

// The road of a day online: the alert banner on request, the forecast on
// the sixth tick (which enables the forecast tab), the element sets and
// cameras on the eleventh, every view on screen, and the snapshot cycle
// photographing the globe.
TEST(EndToEnd, OnlineRoad) {
    RecordingServer server;
    server.http().serveIndex();
    const ForecastFixture forecast = MakeForecast(5.67);
    server.http().setBody(kForecastPath, ServerForecastBody(forecast));
    server.http().setBody(kTlePath, kElementSets);
    server.http().setBody(kCameraPath, kServerCameras);
    server.http().setBody(kAlertPath, AlertMessage());

    AppRun run("online");
    run.setDataServer(server.baseUrl(), 3000, 5000);
    run.writeFile("VLMRINID.txt", SettingsWith({{2, "1"}}));  // the snapshot cycle starts on the eleventh tick

    ASSERT_TRUE(run.start());
    const auto win = run.window();
    ASSERT_TRUE(win.has_value()) << "no window; " << run.errorOutput().toStdString();
    // A first start (lines 20-23 as the defaults wrote them) takes about two
    // thirds of the 1280 x 1024 screen.
    EXPECT_NEAR(win->width, 1280 * 2 / 3, 20);
    EXPECT_NEAR(win->height, 1024 * 2 / 3, 40);
    ASSERT_TRUE(run.waitForTick(2, kTickWaitMs)) << run.errorOutput().toStdString();
    EXPECT_TRUE(run.find("station", "Longyearbyen"));
    Pump(300);
    const QImage globe = run.screenshot();
    ExpectUsablePicture(globe, *win, "globe");
    SaveShot(globe, "online-globe");
    const bool pointer = PointerInputAvailable();
    ASSERT_TRUE(pointer) << "no X test extension: the window cannot be used from outside";

    // The alert button fetches the message and the banner scrolls it.
    ASSERT_TRUE(ClickAlertButton(*win));
    const auto banner = run.waitFor("banner", kBannerText, kMessageWaitMs);
    ASSERT_TRUE(banner) << run.texts("banner").join(" / ").toStdString();
    EXPECT_EQ(server.http().hits(kAlertPath), 1);
    Pump(800);  // the slide-in is over
    const QImage bannerShot = run.screenshot();
    SaveShot(bannerShot, "online-alert-banner");
    // The strip across the lower part of the globe is tinted blue (FF4CB2F9
    // at 0.4): rows whose blue rose over most of the width, together at
    // least 20 rows high.
    int tinted = 0, tintedTop = -1;
    for (int y = bannerShot.height() / 2; y < bannerShot.height(); ++y) {
        const QRect row(bannerShot.width() / 8, y, bannerShot.width() * 3 / 4, 1);
        const double rise = MeanChannel(bannerShot, row, qBlue) - MeanChannel(globe, row, qBlue);
        if (rise > 25 && MeanChannel(bannerShot, row, qBlue) > MeanChannel(bannerShot, row, qRed) + 20) {
            if (tintedTop < 0) tintedTop = y;
            ++tinted;
        }
    }
    EXPECT_GE(tinted, 20) << "tinted rows from " << tintedTop;

    // The forecast: downloaded on the sixth tick, saved, and Kp follows it.
    ASSERT_TRUE(run.waitFor("tick", "6 forecast", kTickWaitMs));
    ASSERT_TRUE(run.waitFor("message", "Data valid #1", kMessageWaitMs))
        << run.texts("message").join(" / ").toStdString();
    ExpectRequestDuringTick(run, server, kForecastPath, 6);
    KpForecast copy;
    EXPECT_EQ(ReadForecastFile(run.path("VLMRFCST.txt").toStdString(), copy), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_NEAR(copy.KpTimes[i], forecast.start + i * 0.125, 1e-6) << i;
        EXPECT_NEAR(static_cast<double>(copy.KpValues[i]), forecast.kp[i], 1e-9) << i;
    }
    EXPECT_TRUE(run.waitFor("kp", "Kp = 5.67", 5000)) << run.texts("kp").join(", ").toStdString();

    // Every view in turn, the forecast plot included now that it is enabled.
    std::map<QString, QImage> shots{{"GLOBE", globe}};
    int from = 0;
    const std::pair<int, const char*> tour[] = {{1, "2 SKY"}, {1, "3 SUN"}, {1, "4 FCST"}, {-3, "1 GLOBE"}};
    for (const auto& [steps, tab] : tour) {
        ASSERT_TRUE(WheelOnTabs(*win, steps));
        const auto shown = run.waitFor("tab", tab, kMessageWaitMs, false, from);
        ASSERT_TRUE(shown) << "wheel did not reach " << tab << "; tabs: " << run.texts("tab").join(", ").toStdString();
        from = shown->index + 1;
        if (steps < 0) break;
        SettleAfter(run, shown->index);
        const QString name = QString(tab).section(' ', 1);
        shots[name] = run.screenshot();
        ExpectUsablePicture(shots[name], *win, name);
        SaveShot(shots[name], "online-" + name.toLower());
    }
    for (const auto& [a, imgA] : shots)
        for (const auto& [b, imgB] : shots)
            if (a < b) {
                EXPECT_GT(DifferingFraction(imgA, imgB), 0.05) << a.toStdString() << " looks like " << b.toStdString();
            }

    // Element sets and cameras on the eleventh tick.
    ASSERT_TRUE(WaitForMilestone(run, "downloads", kTickWaitMs));
    EXPECT_TRUE(run.waitFor("advanced", "3 Satellites updated.", kMessageWaitMs))
        << run.texts("advanced").join(" / ").toStdString();
    ExpectRequestDuringTick(run, server, kTlePath, 11);
    ExpectRequestDuringTick(run, server, kCameraPath, 11);
    EXPECT_TRUE(SameBytes(run.readFile("stations.txt"), kElementSets)) << "stations.txt";
    QString cameras;
    for (int k = 0; k < 50 && !cameras.contains("Skibotn Sky"); ++k) {
        Pump(100);
        cameras = QString::fromLatin1(run.readFile("VLMRCAM.txt"));
    }
    EXPECT_TRUE(cameras.contains("Tromso Camera") && cameras.contains("Skibotn Sky")) << cameras.toStdString();

    // The snapshot cycle photographs the view every fifteen seconds of the
    // clock, moving through the stations: the second picture is of the
    // first station.
    const QString picture = run.path("Snapshots/My Location.jpg");
    for (int k = 0; k < 1200 && !QFileInfo::exists(picture); ++k) Pump(100);
    Pump(300);
    const QImage snap(picture);
    ASSERT_FALSE(snap.isNull()) << "no snapshot of the globe";
    EXPECT_EQ(snap.width(), win->width);
    EXPECT_GT(snap.height(), win->height - 80);  // the window below the tab bar
    EXPECT_LT(snap.height(), win->height);
    EXPECT_GT(DistinctColours(snap), 12);
    EXPECT_TRUE(run.find("station", "My Location"));

    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.terminate(), 0);
    // Kp and the download times are kept for the next start.
    const QStringList settings = SettingsLines(run);
    ASSERT_EQ(settings.size(), 30);
    EXPECT_EQ(settings[2], "5.67");  // Kp
    EXPECT_EQ(settings[6], "5.67");  // KpNow
    double forecastTime = 0, elementSetTime = 0;
    ASSERT_TRUE(AppFormat::TryParseFloat(settings[4].toStdString(), forecastTime));
    ASSERT_TRUE(AppFormat::TryParseFloat(settings[5].toStdString(), elementSetTime));
    EXPECT_NEAR(forecastTime, NowUtc(), 0.05);
    EXPECT_NEAR(elementSetTime, NowUtc(), 0.05);
}

// Offline (connection refused): the saved forecast drives Kp, the saved
// element sets are loaded, failures are reported, the clock keeps running,
// and every tab can still be opened.
TEST(EndToEnd, OfflineStartUsesTheSavedCopies) {
    AppRun run("offline");
    run.setDataServer(RefusedAddress());
    const QByteArray forecastCopy = SavedForecastCopy(MakeForecast(4.33), run.folder());
    run.writeFile("stations.txt", kElementSets);
    MakeOld(run.path("stations.txt"));
    ASSERT_TRUE(run.start());
    const auto win = run.window();
    ASSERT_TRUE(win.has_value()) << run.errorOutput().toStdString();

    // The third tick's heavy refresh takes Kp from the saved copy.
    ASSERT_TRUE(WaitForMilestone(run, "heavy refresh", kTickWaitMs)) << run.errorOutput().toStdString();
    EXPECT_TRUE(run.waitFor("kp", "Kp = 4.33", 5000)) << run.texts("kp").join(", ").toStdString();
    const QImage globe = run.screenshot();
    ExpectUsablePicture(globe, *win, "globe");
    SaveShot(globe, "offline-globe");

    // The other tabs, by wheel steps over the tab bar; the forecast tab
    // stays disabled without a valid forecast and is skipped.
    std::map<QString, QImage> shots{{"GLOBE", globe}};
    if (PointerInputAvailable()) {
        ASSERT_TRUE(ClickAlertButton(*win));
        EXPECT_TRUE(run.waitFor("globe-status", "Alerts: The data server not reachable", kMessageWaitMs))
            << run.texts("globe-status").join(" / ").toStdString();
        const std::pair<int, const char*> tour[] = {{-1, "0 Settings"}, {2, "2 SKY"}, {1, "3 SUN"}, {1, "5 ?"},
                                                    {-3, "1 GLOBE"}};
        int from = 0;
        for (const auto& [steps, tab] : tour) {
            ASSERT_TRUE(WheelOnTabs(*win, steps));
            const auto shown = run.waitFor("tab", tab, kMessageWaitMs, false, from);
            ASSERT_TRUE(shown) << "wheel did not reach " << tab << "; tabs: " << run.texts("tab").join(", ").toStdString();
            from = shown->index + 1;
            SettleAfter(run, shown->index);
            const QString name = QString(tab).section(' ', 1) == "?" ? QString("INFO") : QString(tab).section(' ', 1);
            if (name == "GLOBE") continue;
            shots[name] = run.screenshot();
            ExpectUsablePicture(shots[name], *win, name);
            SaveShot(shots[name], "offline-" + name.toLower());
        }
        for (const auto& [a, imgA] : shots)
            for (const auto& [b, imgB] : shots)
                if (a < b) {
                    EXPECT_GT(DifferingFraction(imgA, imgB), 0.05) << a.toStdString() << " ~ " << b.toStdString();
                }
    } else {
        ADD_FAILURE() << "no X test extension: the tabs cannot be switched from outside";
    }

    ASSERT_TRUE(run.waitFor("tick", "6 forecast", kTickWaitMs));
    EXPECT_TRUE(run.waitFor("message", "No connection to forecast server", kMessageWaitMs))
        << run.texts("message").join(" / ").toStdString();
    ASSERT_TRUE(WaitForMilestone(run, "downloads", kTickWaitMs));
    EXPECT_TRUE(run.waitFor("status", "Failed loading Satellites!", kMessageWaitMs));
    EXPECT_TRUE(run.waitFor("advanced", "3 Satellites loaded.", kMessageWaitMs))
        << run.texts("advanced").join(" / ").toStdString();
    // Still ticking, still on the saved forecast, the saved copies intact.
    ASSERT_TRUE(run.waitForTick(15, kTickWaitMs));
    EXPECT_EQ(run.texts("kp").last(), "Kp = 4.33");
    EXPECT_TRUE(SameBytes(run.readFile("VLMRFCST.txt"), forecastCopy)) << "VLMRFCST.txt";
    EXPECT_TRUE(SameBytes(run.readFile("stations.txt"), kElementSets)) << "stations.txt";
    EXPECT_EQ(run.terminate(), 0);
    EXPECT_TRUE(SameBytes(run.readFile("VLMRFCST.txt"), forecastCopy)) << "VLMRFCST.txt";
    EXPECT_TRUE(SameBytes(run.readFile("stations.txt"), kElementSets)) << "stations.txt";
}

// Every download path (forecast, element sets, cameras, alerts) through a
// server that fails in one way: the application reports it, keeps its
// clock running and leaves every saved copy as it was.
TEST(EndToEnd, DownloadFaultsLeaveTheSavedCopiesAlone) {
    struct Fault {
        const char* name;
        Route probe;     // /index.html
        bool fileFault;  // the data files answer as `file` below
        Route file;      // body replaced per file when empty
        bool garbage;
        const char* forecastMessage;
        const char* alertStatus;  // what "!" says, in plain words
    };
    const Route ok{200, "<html>ok</html>"};
    const Route slow{200, {}, 3000};  // the client gives up after 800 ms
    const Fault faults[] = {
        {"probe-404", Route{404, "not found"}, false, {}, false, "The data server answered with an error (HTTP 404)", "Alerts: The data server answered with an error (HTTP 404)"},
        {"probe-500", Route{500, "error"}, false, {}, false, "The data server answered with an error (HTTP 500)", "Alerts: The data server answered with an error (HTTP 500)"},
        {"probe-slow", Route{200, "<html>ok</html>", 3000}, false, {}, false, "No connection to forecast server", "Alerts: The data server not reachable"},
        {"file-404", ok, true, Route{404, "not found"}, false, "The data server answered with an error (HTTP 404)", "Alerts: The data server answered with an error (HTTP 404)"},
        {"file-500", ok, true, Route{500, "error"}, false, "The data server answered with an error (HTTP 500)", "Alerts: The data server answered with an error (HTTP 500)"},
        {"file-cut-short", ok, true, Route{200, {}, 0, true}, false, "Invalid 3-day", "Alerts: The file the data server sent was damaged"},
        {"file-garbage", ok, true, Route{200, {}}, true, "Invalid 3-day", "Alerts: The file the data server sent was damaged"},
        {"file-slow", ok, true, slow, false, "Invalid 3-day", "Alerts: The data server not reachable"},
        {"file-dropped", ok, true, Route{200, {}, 0, false, true}, false, "Invalid 3-day", "Alerts: The data server not reachable"},
    };
    const bool pointer = PointerInputAvailable();
    EXPECT_TRUE(pointer) << "no X test extension: the alert path is not exercised";

    struct Scenario {
        const Fault* fault;
        std::unique_ptr<RecordingServer> server;
        std::unique_ptr<AppRun> run;
        QByteArray forecastCopy;
        std::optional<XWindowInfo> win;
    };
    // Four at a time, side by side on the screen so each window can be clicked.
    constexpr int kBatch = 4;
    const int count = static_cast<int>(std::size(faults));
    for (int first = 0; first < count; first += kBatch) {
        std::vector<Scenario> batch;
        for (int i = first; i < std::min(count, first + kBatch); ++i) {
            Scenario s;
            s.fault = &faults[i];
            s.server = std::make_unique<RecordingServer>();
            s.run = std::make_unique<AppRun>(QString("fault-") + faults[i].name);
            HttpServer& http = s.server->http();
            http.set("/index.html", faults[i].probe);
            const ForecastFixture fresh = MakeForecast(7.0);
            const std::pair<QString, QByteArray> files[] = {
                {kForecastPath, ServerForecastBody(fresh)},
                {kTlePath, kElementSets},
                {kCameraPath, kServerCameras},
                {kAlertPath, AlertMessage()},
            };
            for (const auto& [path, good] : files) {
                Route r{200, good};
                if (faults[i].fileFault) {
                    r = faults[i].file;
                    if (faults[i].garbage) {
                        QByteArray junk;
                        for (int line = 0; line < 49; ++line) junk += "#%&? no data here " + QByteArray::number(line) + "\n";
                        r.body = junk;
                    } else if (r.body.isEmpty()) {
                        r.body = good;
                    }
                }
                http.set(path, r);
            }
            AppRun& run = *s.run;
            run.setDataServer(s.server->baseUrl(), 1000, 800);
            s.forecastCopy = SavedForecastCopy(MakeForecast(4.33), run.folder());
            run.writeFile("stations.txt", kElementSets);
            MakeOld(run.path("stations.txt"));
            run.writeFile("VLMRCAM.txt", kSavedCameras);
            const int slot = i - first;
            run.writeFile("VLMRINID.txt", SettingsWith({{20, "0"}, {21, QString::number(320 * slot)}}));
            EXPECT_TRUE(run.start()) << faults[i].name;
            batch.push_back(std::move(s));
        }
        for (Scenario& s : batch) {
            SCOPED_TRACE(s.fault->name);
            AppRun& run = *s.run;
            s.win = run.window();
            ASSERT_TRUE(s.win.has_value()) << run.errorOutput().toStdString();
        }
        // The alert button of each window, once its clock runs; one at a
        // time, since a click elsewhere replaces the status text with
        // "Lost focus".
        for (Scenario& s : batch) {
            SCOPED_TRACE(s.fault->name);
            ASSERT_TRUE(s.run->waitForTick(2, kTickWaitMs)) << s.run->errorOutput().toStdString();
            if (!pointer) continue;
            ASSERT_TRUE(ClickAlertButton(*s.win));
            EXPECT_TRUE(s.run->waitFor("globe-status", s.fault->alertStatus, kMessageWaitMs))
                << s.run->texts("globe-status").join(" / ").toStdString();
        }
        for (Scenario& s : batch) {
            SCOPED_TRACE(s.fault->name);
            AppRun& run = *s.run;
            ASSERT_TRUE(run.waitFor("tick", "6 forecast", kTickWaitMs)) << run.errorOutput().toStdString();
            EXPECT_TRUE(run.waitFor("message", s.fault->forecastMessage, kMessageWaitMs))
                << run.texts("message").join(" / ").toStdString();
            EXPECT_FALSE(run.find("banner", "", true));
        }
        for (Scenario& s : batch) {
            SCOPED_TRACE(s.fault->name);
            AppRun& run = *s.run;
            ASSERT_TRUE(WaitForMilestone(run, "downloads", kTickWaitMs));
            EXPECT_TRUE(run.waitFor("status", "Failed loading Satellites!", kMessageWaitMs));
            // The saved element sets are loaded instead.
            EXPECT_TRUE(run.waitFor("advanced", "3 Satellites loaded.", kMessageWaitMs))
                << run.texts("advanced").join(" / ").toStdString();
        }
        for (Scenario& s : batch) {
            SCOPED_TRACE(s.fault->name);
            AppRun& run = *s.run;
            // The clock keeps running and Kp stays on the saved forecast.
            ASSERT_TRUE(run.waitForTick(15, kTickWaitMs)) << run.errorOutput().toStdString();
            EXPECT_TRUE(run.running());
            EXPECT_EQ(run.texts("kp").value(run.texts("kp").size() - 1), "Kp = 4.33");
            EXPECT_FALSE(run.find("message", "Data valid", true));
            if (s.fault->probe.status < 400 && s.fault->probe.delayMs == 0) {
                EXPECT_GE(s.server->http().hits(kForecastPath), 1);
            } else {
                EXPECT_EQ(s.server->http().hits(kForecastPath), 0);  // no file request after a failed probe
            }
            EXPECT_TRUE(SameBytes(run.readFile("VLMRFCST.txt"), s.forecastCopy)) << "VLMRFCST.txt";
            EXPECT_TRUE(SameBytes(run.readFile("stations.txt"), kElementSets)) << "stations.txt";
            EXPECT_TRUE(SameBytes(run.readFile("VLMRCAM.txt"), kSavedCameras)) << "VLMRCAM.txt";
        }
        for (Scenario& s : batch) {
            SCOPED_TRACE(s.fault->name);
            EXPECT_EQ(s.run->terminate(), 0);
            EXPECT_TRUE(SameBytes(s.run->readFile("VLMRFCST.txt"), s.forecastCopy)) << "VLMRFCST.txt";
            EXPECT_TRUE(SameBytes(s.run->readFile("stations.txt"), kElementSets)) << "stations.txt";
        }
    }
}

// The log option: listed by --help; a log that cannot be opened is an
// error at start, before any window.
// A high-density screen (scale 2): the window doubles in pixels and the
// globe's OpenGL picture fills the whole view, not a corner of it.
TEST(EndToEnd, HighDensityScreen) {
    AppRun run("scale2");
    run.setDataServer(RefusedAddress());
    run.setEnvironment("QT_SCALE_FACTOR", "2");
    // Not a first start: no station chooser over the globe.
    run.writeFile("VLMRLOCA.txt",
                  ReadBytes(QString::fromStdString((SourceDir() / "resources/defaults/VLMRLOCA.txt").string())));
    ASSERT_TRUE(run.start());
    const auto win = run.window();
    ASSERT_TRUE(win.has_value()) << run.errorOutput().toStdString();
    // At least two thirds of the screen's pixels at any scale, and never
    // below the minimum size in pixels (2 x 320 wide; the height of 2 x 529
    // may run past a 1024-pixel screen).
    EXPECT_GE(win->width, 2 * 320);
    EXPECT_GE(win->width, 1280 * 2 / 3 - 20);
    EXPECT_GE(win->height, 1024 * 2 / 3 - 40);
    ASSERT_TRUE(WaitForMilestone(run, "heavy refresh", kTickWaitMs)) << run.errorOutput().toStdString();
    Pump(500);
    const QImage shot = run.screenshot();
    ExpectUsablePicture(shot, *win, "globe at scale 2");
    SaveShot(shot, "scale2-globe");
    // The globe is aimed at the station, whose orange view marker therefore
    // sits in the middle of the view (below the 56 px tab bar). A picture
    // drawn for the unscaled size would put it in the lower left quarter.
    const QPoint centre(shot.width() / 2, 56 + (shot.height() - 56) / 2);
    int orange = 0;
    for (int y = centre.y() - 30; y <= centre.y() + 30; ++y)
        for (int x = centre.x() - 30; x <= centre.x() + 30; ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 60 && c.green() < 170 && c.blue() < 90) ++orange;
        }
    EXPECT_GT(orange, 200) << "no view marker in the middle of the globe view";
    EXPECT_EQ(run.terminate(), 0);
}

TEST(EndToEnd, LogOption) {
    QProcess help;
    help.start(VELMORA_APP_EXE, {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("--log <file>"));

    QTemporaryDir dir;
    QProcess bad;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELMORA_DATA_FOLDER", dir.path());
    bad.setProcessEnvironment(env);
    bad.start(VELMORA_APP_EXE, {"--log", dir.path() + "/no/such/folder/velmora.log"});
    ASSERT_TRUE(bad.waitForFinished(30000));
    EXPECT_EQ(bad.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(bad.exitCode(), 2);
    EXPECT_TRUE(bad.readAllStandardError().contains("cannot open the log"));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/VLMRINID.txt"));  // no window was created
}

// A hostile data folder: Kp far outside 0..9 in the settings and in the
// forecast copy (50, 1e400, -1, NaN) with the Søraas model, which has no
// ovals above Kp 22. The program starts, ticks through its heavy refresh
// with Kp held at 9 or 0, and still ends within 5 s of a SIGTERM.
TEST(EndToEnd, HostileFolderStartsTicksAndStops) {
    struct Case {
        const char* name;
        const char* kpLine;       // settings line 3
        const char* forecastNow;  // the forecast copy's slot of now
        const char* kpShown;      // what the views show after the heavy refresh
    };
    const Case cases[] = {
        {"hostile-kp50", "50", "1e400", "Kp = 9.00"},
        {"hostile-kp1e400", "1e400", "-1", "Kp = 0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun run(c.name);
        run.setDataServer(RefusedAddress());
        run.writeFile("VLMRINID.txt", SettingsWith({{3, c.kpLine}, {7, "NaN"}, {8, "1e400"}, {9, "-1"}, {29, "1"}}));
        // The forecast copy: now in slot 1; a NaN slot ends the file.
        const ForecastFixture f = MakeForecast(3);
        QByteArray copy;
        for (int i = 0; i < 24; ++i) {
            copy += QByteArray::fromStdString(AppFormat::Fixed(f.start + i * 0.125, 10, 6)) + "\n";
            copy += i == 23 ? QByteArray("NaN") : i == 1 || i == 2 ? QByteArray(c.forecastNow) : QByteArray("50");
            copy += "\n";
        }
        run.writeFile("VLMRFCST.txt", copy);
        ASSERT_TRUE(run.start());
        // From the start the views show what the saved forecast says for
        // now (not the saved Kp of an earlier moment), held inside 0..9.
        EXPECT_TRUE(run.waitFor("kp", c.kpShown, kTickWaitMs)) << run.texts("kp").join(", ").toStdString();
        ASSERT_TRUE(WaitForMilestone(run, "heavy refresh", kTickWaitMs)) << run.errorOutput().toStdString();
        ASSERT_TRUE(run.waitForTick(5, kTickWaitMs)) << "the clock stopped after the heavy refresh";
        EXPECT_TRUE(run.find("kp", c.kpShown)) << run.texts("kp").join(", ").toStdString();
        QElapsedTimer stop;
        stop.start();
        EXPECT_EQ(run.terminate(5000), 0) << "no clean exit within 5 s of SIGTERM";
        std::printf("[ %s ] exited %.1f s after SIGTERM\n", c.name, stop.elapsed() / 1000.0);
        const QStringList saved = SettingsLines(run);
        ASSERT_EQ(saved.size(), 30);
        EXPECT_EQ(saved[2], QString(c.kpShown).mid(5));  // Kp saved inside 0..9
    }
}

// A station list the program cannot use is moved aside, never overwritten:
// the start says where it went, and the shutdown saves the built-in list
// beside it.
TEST(EndToEnd, UnusableStationFileIsKeptAside) {
    AppRun run("stations-aside");
    run.setDataServer(RefusedAddress());
    const QByteArray mine = "Alpha\n69.5 \n20.0 \n10.0 \n-6.0 \nBeta\n70.0 \n21.0 \n10.0 \n-6.0 \n";
    run.writeFile("VLMRLOCA.txt", mine);
    ASSERT_TRUE(run.start());
    const auto message = run.waitFor("message", "VLMRLOCA.txt cannot be used: kept as VLMRLOCA.txt.bad-", kTickWaitMs,
                                     true);
    ASSERT_TRUE(message) << run.texts("message").join(" / ").toStdString();
    const QString kept = message->text.section(' ', -1);
    ASSERT_TRUE(run.waitForTick(2, kTickWaitMs));
    EXPECT_EQ(run.terminate(), 0);
    EXPECT_TRUE(SameBytes(run.readFile(kept), mine)) << kept.toStdString();
    const QByteArray builtIn =
        ReadBytes(QString::fromStdString((SourceDir() / "resources/defaults/VLMRLOCA.txt").string()));
    EXPECT_EQ(QString::fromLatin1(run.readFile("VLMRLOCA.txt")).count('\n'), QString::fromLatin1(builtIn).count('\n'));
}
