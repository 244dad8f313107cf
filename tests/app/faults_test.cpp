// Controls of the running window driven as a user drives them (pointer
// clicks and keys on the real widgets, on the X display), and what they
// must leave behind: the chosen time, the message line, the one selection,
// the info buttons on a fresh configuration, the globe's leftovers after
// navigation, the alert strip, the Kp gauge and the snapshot script.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <algorithm>
#include <cmath>
#include <QDir>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimeEdit>
#include <QToolButton>

#include "app/alertbanner.h"
#include "net/hostconfig.h"
#include "app/mainwindow.h"
#include "app/qtdatetime.h"
#include "app/satellitecontroller.h"
#include "app/selection.h"
#include "app/statuslog.h"
#include "app/tabs.h"
#include "astro/bodies.h"
#include "astro/timescales.h"
#include "common/appformat.h"
#include "globe/globemath.h"
#include "globe/globeview.h"
#include "satellites/catalogue.h"
#include "sites/settingsfiles.h"
#include "sky/skymodel.h"
#include "sky/skyview.h"
#include "spaceweather/forecast.h"
#include "spaceweather/kpgauge.h"
#include "sun/sunview.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;
using velmora::test::PumpUntil;

namespace {

class FaultsTest : public test::DataFolderTest {
protected:
    // A data server on loopback without an index page: every download fails at once.
    void UseServer() {
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = server\ndata_server = " + server.baseUrl() + "\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 800\n")
                    .toUtf8());
    }
    test::HttpServer server;
};

// Ticks by hand: the window's own timer is stopped after each tick.
void Ticks(MainWindow& w, int n) {
    for (int k = 0; k < n; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
        Pump(20);
    }
}

void Start(MainWindow& w) {
    w.show();
    PumpUntil([&] { return w.Engine().State().StartupState == 0; });
    w.Timer().stop();
    Ticks(w, 1);
}

template <class T>
T* Find(const QWidget& w, const char* name) {
    T* c = w.findChild<T*>(name);
    EXPECT_NE(c, nullptr) << name;
    return c;
}

QString Text(const QWidget& w, const char* label) {
    const QLabel* l = w.findChild<QLabel*>(label);
    return l ? l->text() : QString("<no %1>").arg(label);
}

// The green body beam on the globe after a fresh frame, if drawn.
std::optional<QVector3D> BodyBeam(GlobeView* gv) {
    gv->grabFramebuffer();
    const auto& all = gv->Scene().lastLines();
    const auto it = all.find("SphereEarth");
    if (it == all.end()) return std::nullopt;
    for (const scene::SceneLine& l : it->second)
        if (l.color == QColor(Qt::green)) return l.to;
    return std::nullopt;
}

}  // namespace

// Ticking "Show this time instead of now" shows the instant in the editors,
// not the start-up instant.
TEST_F(FaultsTest, TickingTheDateBoxShowsTheEditorsTime) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 20, 0, 0);
    MainWindow w([now] { return now; });
    Start(w);
    w.Tabs()->setCurrentIndex(kTabSettings);
    auto* date = Find<QDateEdit>(w, "DateEdit1");
    auto* time = Find<QTimeEdit>(w, "TimeEdit1");
    auto* box = Find<QCheckBox>(w, "DateEdit1Check");
    // The editors show the saved forecast's time, far from now.
    const TDateTime shown = EncodeDateTime(date->date().year(), date->date().month(), date->date().day(),
                                           time->time().hour(), time->time().minute(), time->time().second());
    ASSERT_GT(std::abs(shown - now), 1.0);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    ASSERT_TRUE(box->isChecked());
    Ticks(w, 1);
    EXPECT_NEAR(w.Engine().State().ClockTime, shown, 1.0 / 86400);
    EXPECT_TRUE(w.Engine().State().ManualOverride);
    // Unticking returns to the clock.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    Ticks(w, 1);
    EXPECT_NEAR(w.Engine().State().ClockTime, now, 1e-9);
}

// A message on the settings page keeps its five ticks while the forecast is
// not valid; focus changes never overwrite the status lines.
TEST_F(FaultsTest, MessagesLiveTheirTicks) {
    MainWindow w;
    Start(w);
    w.Tabs()->setCurrentIndex(kTabSettings);
    ASSERT_FALSE(w.Kp().ForecastValid);
    auto* latitude = Find<QLineEdit>(w, "NumberBox1");
    latitude->setFocus();
    latitude->selectAll();
    QTest::keyClicks(latitude, "95");
    QTest::keyClick(latitude, Qt::Key_Return);
    const QString message = Text(w, "Label11");
    ASSERT_TRUE(message.startsWith("Latitude")) << message.toStdString();
    for (int k = 1; k <= 4; ++k) {
        Ticks(w, 1);
        EXPECT_EQ(Text(w, "Label11"), message) << "after " << k << " ticks";
    }
    Ticks(w, 2);
    EXPECT_EQ(Text(w, "Label11").toStdString(), w.Kp().ForecastStatus);

    // An object's description stays on the status lines when the window
    // loses and regains focus.
    w.findChild<GlobeView*>()->ClickBody(kMoon);
    const QString description = Text(w, "Text1");
    ASSERT_TRUE(description.startsWith("Moon")) << description.toStdString();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(Text(w, "Text1"), description);
}

// One selection: a body picked on the globe ends the satellite's highlight,
// following and track; its beam follows the body and comes back after a
// restart; a satellite from the list takes the beam away.
TEST_F(FaultsTest, OneSelectionForEveryView) {
    UseServer();
    TDateTime clock = EncodeDateTime(2016, 2, 18, 21, 27, 0);
    auto w = std::make_unique<MainWindow>([&clock] { return clock; });
    w->resize(1000, 760);
    Start(*w);
    SatellitePanel& panel = w->Satellites();
    panel.GetSatelliteData();
    PumpUntil([&] { return panel.Catalogue().SatellitesLoaded && !panel.Controller().Busy(); }, 20000);
    ASSERT_TRUE(panel.Catalogue().SatellitesLoaded);
    panel.CheckSatellites()->setChecked(true);
    Ticks(*w, 1);
    QTest::mouseClick(panel.GotoSat(), Qt::LeftButton);
    ASSERT_EQ(w->Picked().Kind(), kSelectSatellite);
    ASSERT_TRUE(panel.FollowSatellite);
    PumpUntil([] { return false; }, 1300);  // the flight
    Ticks(*w, 1);
    ASSERT_FALSE(panel.OrbitTrack().empty());

    // Look at the Moon from beside it and click it.
    auto* gv = w->findChild<GlobeView*>();
    const TOrbital_Elements& moon = w->Bodies().Bodies[kMoon];
    long double lon = WrapAngle(moon.RA - w->Sky().GST, 360.0L);
    if (lon > 180) lon -= 360;
    const long double lat = moon.DEC > 0 ? moon.DEC - 30 : moon.DEC + 30;
    const FlyToStops stops = FlyToStopValues(lat, lon, -20);
    gv->Rig() = CameraRig{stops.RotationX, stops.RotationY, -20};
    gv->SetObserver(lat, lon);
    gv->grabFramebuffer();
    const auto px = gv->BodyPixel(kMoon);
    ASSERT_TRUE(px && gv->rect().contains(px->toPoint()));
    QTest::mouseClick(gv, Qt::LeftButton, {}, px->toPoint());
    Ticks(*w, 1);
    EXPECT_EQ(w->Picked().Kind(), kSelectBody);
    EXPECT_EQ(w->Picked().State().Body, int(kMoon));
    EXPECT_EQ(w->Picked().Kind(), kSelectBody);
    EXPECT_FALSE(panel.FollowSatellite);
    EXPECT_TRUE(panel.OrbitTrack().empty());
    for (const GlobeSatelliteIcon& icon : gv->SatelliteIcons()) EXPECT_FALSE(icon.selected) << icon.index;
    EXPECT_EQ(w->findChild<SkyView*>()->selection().SelectedObjectKind, kSelectBody);
    EXPECT_EQ(w->findChild<SkyView*>()->selection().SelectedBody, int(kMoon));
    const auto beam = BodyBeam(gv);
    ASSERT_TRUE(beam.has_value()) << "no body beam";

    // Three hours on, the heavy refresh re-places the Moon and the beam with it.
    clock += 3.0 / 24;
    w->Engine().RequestHeavyRefresh();
    Ticks(*w, 1);
    const auto later = BodyBeam(gv);
    ASSERT_TRUE(later.has_value());
    EXPECT_GT((*later - *beam).length(), 0.01f * beam->length()) << "the beam still points where the Moon was";

    // Saved and read again: the Moon is still picked and its beam drawn.
    w->close();
    w.reset();
    auto again = std::make_unique<MainWindow>([&clock] { return clock; });
    Start(*again);
    EXPECT_EQ(again->Picked().Kind(), kSelectBody);
    EXPECT_EQ(again->Picked().State().Body, int(kMoon));
    EXPECT_TRUE(BodyBeam(again->findChild<GlobeView*>()).has_value());

    // A satellite chosen from the list ends the body beam.
    SatellitePanel& p2 = again->Satellites();
    p2.GetSatelliteData();
    PumpUntil([&] { return p2.Catalogue().SatellitesLoaded && !p2.Controller().Busy(); }, 20000);
    ASSERT_TRUE(p2.ComboBoxSatellites()->isEnabled());
    p2.ComboBoxSatellites()->setFocus();
    QTest::keyClick(p2.ComboBoxSatellites(), Qt::Key_Down);
    EXPECT_EQ(again->Picked().Kind(), kSelectSatellite);
    EXPECT_EQ(again->Picked().State().Satellite, p2.Catalogue().SelectedSatellite);
    EXPECT_FALSE(BodyBeam(again->findChild<GlobeView*>()).has_value());
}

// Hosts left at their placeholders: the video button is not offered, and the
// info button says "not configured" instead of "No Internet" and stays usable.
TEST_F(FaultsTest, UnconfiguredHostsKeepTheInfoButtons) {
    MainWindow w;
    std::vector<QUrl> opened;
    w.SetUrlOpener([&](const QUrl& u) { opened.push_back(u); });
    Start(w);
    w.Tabs()->setCurrentIndex(kTabInfo);
    Pump(50);
    EXPECT_FALSE(Find<QToolButton>(w, "Image61")->isVisible());
    w.Tabs()->setCurrentIndex(kTabGlobe);
    Pump(50);
    w.SetInfoLink("https://satellite-info.invalid/satellite/?s=25544");  // a satellite's page
    auto* info = w.findChild<GlobeView*>()->findChild<QWidget*>("Image2");
    ASSERT_NE(info, nullptr);
    QTest::mouseClick(info, Qt::LeftButton, {}, info->rect().center());
    Pump(300);
    EXPECT_EQ(Text(w, "Text1"), "satellite-info.invalid not configured (VLMRHOST.txt)");
    EXPECT_TRUE(info->isEnabled());
    EXPECT_TRUE(Find<QWidget>(w, "Image22")->isEnabled());
    EXPECT_TRUE(Find<QToolButton>(w, "Image61")->isEnabled());
    EXPECT_TRUE(opened.empty());
}

// What navigation leaves behind: hints go with the wheel, the zoom buttons
// and home; home ends the orbit track; GLOBE redraws the ovals; the overlay
// button switches the overlay; the refresh button fetches the camera list.
TEST_F(FaultsTest, NavigationLeavesNothingBehind) {
    UseServer();
    server.setBody("/Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt", "");
    // The built-in element sets' days, so that the space station can be tracked.
    const TDateTime clock = EncodeDateTime(2016, 2, 18, 21, 27, 0);
    MainWindow w([clock] { return clock; });
    w.resize(1000, 760);
    Start(w);
    auto* gv = w.findChild<GlobeView*>();
    auto hintShown = [gv] {
        gv->ShowHint("ISS", QPointF(50, 50));
        return gv->HintVisible();
    };
    ASSERT_TRUE(hintShown());
    QWheelEvent wheel(QPointF(200, 200), gv->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(gv, &wheel);
    EXPECT_FALSE(gv->HintVisible()) << "wheel";
    for (const char* button : {"Image3", "Image4", "Image1"}) {
        ASSERT_TRUE(hintShown());
        auto* b = gv->findChild<QWidget*>(button);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
        EXPECT_FALSE(gv->HintVisible()) << button;
    }
    ASSERT_TRUE(hintShown());
    QTest::mousePress(gv, Qt::LeftButton, {}, QPoint(300, 300));
    QTest::mouseMove(gv, QPoint(340, 320));
    QTest::mouseRelease(gv, Qt::LeftButton, {}, QPoint(340, 320));
    EXPECT_FALSE(gv->HintVisible()) << "drag";

    // Home takes the orbit track away.
    SatellitePanel& panel = w.Satellites();
    panel.GetSatelliteData();
    PumpUntil([&] { return panel.Catalogue().SatellitesLoaded && !panel.Controller().Busy(); }, 20000);
    ASSERT_TRUE(panel.Catalogue().SatellitesLoaded);
    panel.CheckSatellites()->setChecked(true);
    Ticks(w, 1);
    QTest::mouseClick(panel.GotoSat(), Qt::LeftButton);
    ASSERT_FALSE(panel.OrbitTrack().empty());
    auto* home = gv->findChild<QWidget*>("Image1");
    QTest::mouseClick(home, Qt::LeftButton, {}, home->rect().center());
    EXPECT_TRUE(panel.OrbitTrack().empty());
    Ticks(w, 16);  // past a heavy refresh
    EXPECT_TRUE(panel.OrbitTrack().empty());

    // Switching to GLOBE draws the ovals for the Kp of now.
    w.Tabs()->setCurrentIndex(kTabSky);
    Ticks(w, 1);
    const TOvalPoints before = w.Ovals().NorthOvalPoints;
    w.GaugeKpChosen(8.0, false, false);  // the sky's gauge, still held
    w.Tabs()->setCurrentIndex(kTabGlobe);
    ASSERT_EQ(w.Ovals().NorthOvalPoints.size(), before.size());
    EXPECT_NE(w.Ovals().NorthOvalPoints[0].latitude, before[0].latitude);

    // The overlay button switches the aurora overlay off and on.
    w.Tabs()->setCurrentIndex(kTabSky);
    auto* sky = w.findChild<SkyView*>();
    auto* overlay = sky->menuButton("Image26");
    ASSERT_TRUE(sky->overlayShown());
    QTest::mouseClick(overlay, Qt::LeftButton);
    EXPECT_FALSE(sky->overlayShown());
    QTest::mouseClick(overlay, Qt::LeftButton);
    EXPECT_TRUE(sky->overlayShown());

    // The element-set refresh button refreshes the camera list too.
    server.serveIndex();
    const int cameras = server.hits("/Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt");
    w.Tabs()->setCurrentIndex(kTabSettings);
    QTest::mouseClick(panel.TLEButton(), Qt::LeftButton);
    PumpUntil([&] { return server.hits("/Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt") > cameras; }, 5000);
    EXPECT_EQ(server.hits("/Quicklooks/Orbelin/ALLSKY/VLMRCAM.txt"), cameras + 1);
}

// The sun plot keeps its selection ring through the redraws of later ticks.
TEST_F(FaultsTest, SunPlotRingStays) {
    MainWindow w;
    w.resize(480, 800);
    Start(w);
    w.Tabs()->setCurrentIndex(kTabSun);
    Ticks(w, 1);
    auto* sun = w.findChild<SunView*>();
    auto redRing = [sun] {
        const QImage img = sun->PlotImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qRgb(255, 0, 0)) ++n;
        return n;
    };
    const int without = redRing();
    // Noon on the plot: half-way along the hour axis, in the middle.
    const QRectF r = sun->PlotRect();
    QTest::mouseClick(sun, Qt::LeftButton, {}, QPoint(int(r.x() + r.width() * 0.5), int(r.y() + r.height() * 0.3)));
    const int with = redRing();
    ASSERT_GT(with, without + 20) << "no ring after the click";
    Ticks(w, 16);  // the next heavy refresh redraws the plot
    EXPECT_GT(redRing(), without + 20) << "the ring is gone";
}

// The alert text begins at the bottom of the strip at any window size.
// The text stands at the left end of the strip and in its middle at
// whatever size the layout gave it, not at the size it was made with.
TEST(AlertStrip, TextStartsAtTheLeftOfAResizedStrip) {
    for (const QSize size : {QSize(416, 32), QSize(1200, 48)}) {
        SCOPED_TRACE(size.width());
        AlertBanner banner;
        banner.setGeometry(QRect(QPoint(0, 0), size));
        banner.Show("G1 storm watch tonight");
        EXPECT_LT(banner.textY(), 0);  // drops in from above
        Pump(800);  // slid in
        const QImage img = banner.grab().toImage();
        int left = img.width(), top = img.height(), bottom = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qRed(img.pixel(x, y)) > 200 && qGreen(img.pixel(x, y)) > 200 && qBlue(img.pixel(x, y)) > 200) {
                    left = std::min(left, x);
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        ASSERT_GE(bottom, 0) << "no text drawn";
        EXPECT_LT(left, 16) << "text starts at " << left;
        EXPECT_NEAR((top + bottom) / 2.0, img.height() / 2.0, 5) << top << ".." << bottom << " of " << img.height();
    }
}

// The gauge's bands have the colours of the forecast bars: band k..k+1 is
// the colour of Kp k.
TEST(KpGaugeColours, BandsMatchTheForecastBars) {
    const QImage g = MakeKpGauge(0, 100);
    for (int k = 0; k < 9; ++k) {
        // The middle of band k on the scale's arc (radius 42 around 50, 50).
        const double a = (180.0 - 20.0 * (k + 0.5)) * M_PI / 180.0;
        const QColor got = g.pixelColor(int(std::lround(50 + 42 * std::cos(a))), int(std::lround(50 - 42 * std::sin(a))));
        const QColor want = QColor::fromRgba(KPColor(255, k));
        EXPECT_NEAR(got.hueF(), want.hueF(), 0.02) << "band " << k;
        EXPECT_GT(got.saturationF(), 0.8) << "band " << k;
    }
}

// A snapshot script without its run bit is reported on the status line.
TEST_F(FaultsTest, TransferScriptWithoutRunBitIsReported) {
    server.serveIndex();
    TDateTime clock = DateOf(NowUT()) + 12.0 / 24;
    const TDateTime start = DateOf(clock) + std::floor((clock - DateOf(clock)) * 8) / 8 - 0.125;
    std::string forecast;
    for (int i = 0; i < 24; ++i)
        forecast += AppFormat::LongDateTime(start + i * 0.125) + "\n3.00\n";
    server.setBody("/Quicklooks/Orbelin/Kp3DsDecimal.txt", QByteArray::fromStdString(forecast + "End\n"));
    UseServer();
    QFile st(File("VLMRLOCA.txt"));
    ASSERT_TRUE(st.open(QIODevice::WriteOnly));
    st.write("My Location\n71.0 \n24.0 \n0.0 \n-6.0 \nMagnetic NP\n80.7 \n-72.7 \n0.0 \n-10.0 \n"
             "Tromso\n69.6 \n18.9 \n0.0 \n-6.0 \n");
    st.close();
    QDir().mkpath(File("Snapshots"));
    QFile script(File("Snapshots/Transfer.sh"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nexit 0\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner);

    // The status lines are shared with other news; the activity log keeps each.
    const QString log = File("activity.log");
    ASSERT_TRUE(OpenStatusLog(log));
    MainWindow w([&] { return clock; });
    Start(w);
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid);
    w.Image24DblClick();
    auto logged = [&log] {
        QFile f(log);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains(" status Transfer.sh is not executable (chmod +x)\n");
    };
    for (int k = 0; k < 12 && !logged(); ++k) {
        clock += 15.0 / 86400;
        Ticks(w, 1);
    }
    CloseStatusLog();
    EXPECT_TRUE(logged());
}

namespace {
// The links of a document with the text they stand on.
std::vector<std::pair<QString, QString>> Links(const QTextDocument* doc) {
    std::vector<std::pair<QString, QString>> out;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor() && !it.fragment().charFormat().anchorHref().isEmpty())
                out.emplace_back(it.fragment().charFormat().anchorHref(), it.fragment().text());
    return out;
}
}  // namespace

TEST_F(FaultsTest, TheHelpLinksOnlyToConfiguredAddresses) {
    struct Case { const char* name; QString hosts; QString videoHref; };
    const Case cases[] = {
        {"built-in placeholder", "", ""},
        {"configured video", "demo_video = https://video.example.org/velmora\n", "https://video.example.org/velmora"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(("sources = server\ndata_server = " + server.baseUrl() + "\n" + c.hosts).toUtf8());
        f.close();
        MainWindow w;
        Start(w);
        // The "?" tab, clicked.
        QTabBar* bar = w.Tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(kTabInfo).center());
        Pump(100);
        ASSERT_EQ(w.Tabs()->currentIndex(), kTabInfo);
        auto* browser = Find<QTextBrowser>(w, "WebBrowser1");
        ASSERT_TRUE(browser->isVisible());
        EXPECT_TRUE(browser->toPlainText().contains("demonstration video"));
        const auto links = Links(browser->document());
        for (const auto& [href, text] : links) EXPECT_TRUE(HostConfigured(href) || QUrl(href).isRelative()) << href.toStdString();
        const auto video = std::find_if(links.begin(), links.end(), [](const auto& l) { return l.second == "demonstration video"; });
        if (c.videoHref.isEmpty()) {
            EXPECT_EQ(video, links.end());
        } else {
            ASSERT_NE(video, links.end());
            EXPECT_EQ(video->first.toStdString(), c.videoHref.toStdString());
        }
    }
}

// A new user adds a station with "+", types its name, clicks into the
// latitude box, types, tabs to the longitude, types and clicks Save: the
// station is applied everywhere (the core's station, the station texts of
// globe and sky) before "Settings saved" is said, and the station file
// holds it. "+" never adds a second "My Location".
TEST_F(FaultsTest, StationEditIsAppliedBeforeItIsSaved) {
    MainWindow w;
    Start(w);
    w.Tabs()->setCurrentIndex(kTabSettings);
    Pump(50);
    QTest::mouseClick(Find<QToolButton>(w, "Image38"), Qt::LeftButton);
    auto* name = Find<QLineEdit>(w, "Edit10");
    ASSERT_TRUE(name->isVisible());
    EXPECT_EQ(name->text(), "New station");
    QTest::keyClicks(name, "Tromso camp");
    QTest::keyClick(name, Qt::Key_Return);
    auto* latitude = Find<QLineEdit>(w, "NumberBox1");
    QTest::mouseClick(latitude, Qt::LeftButton);
    QTest::keyClick(latitude, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(latitude, "69.65");
    auto* longitude = Find<QLineEdit>(w, "NumberBox2");
    QTest::mouseClick(longitude, Qt::LeftButton);
    QTest::keyClick(longitude, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(longitude, "18.96");
    QTest::mouseClick(Find<QToolButton>(w, "Image27"), Qt::LeftButton);
    Pump(50);

    EXPECT_TRUE(Text(w, "Label11").startsWith("Settings saved")) << Text(w, "Label11").toStdString();
    const CurrentStation& st = w.Core().Station();
    EXPECT_EQ(st.StationName, "Tromso camp");
    EXPECT_NEAR(static_cast<double>(st.StationLatitude), 69.65, 1e-9);
    EXPECT_NEAR(static_cast<double>(st.StationLongitude), 18.96, 1e-9);
    EXPECT_EQ(Text(w, "Text2"), "Tromso camp");
    EXPECT_EQ(Text(w, "RecText1"), "Tromso camp");

    QFile file(File("VLMRLOCA.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString stored = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(stored.contains("Tromso camp")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("69.65")) << stored.toStdString();
    EXPECT_EQ(stored.count("My Location"), 1) << stored.toStdString();
}

// A second start after a stormy evening: the settings saved Kp 6 with the
// storm slot. From the first moment the window is shown, the gauge and the
// storm text say what the saved forecast holds for the clock's time, or the
// quiet default when the forecast does not reach it, never the saved storm.
TEST_F(FaultsTest, NoStaleStormAtStart) {
    const TDateTime saved = EncodeDateTime(2026, 12, 14, 18, 0, 0);
    KpForecast forecast;
    for (int i = 0; i < kSlotCount; ++i) {
        forecast.KpTimes[i] = saved - 0.25L + i * 0.125L;  // 3-hour slots from 12:00 UT
        forecast.KpValues[i] = i == 2 ? 6.0L : 2.33L;     // the storm slot 18-21 UT
    }
    struct Case {
        const char* what;
        TDateTime clock;
        double kp;
        bool storm;
        const char* kpText;
    };
    const Case cases[] = {
        {"same evening", static_cast<TDateTime>(saved + 1.0L / 24), 6.0, true, "Kp = 6.00"},
        {"next morning", static_cast<TDateTime>(saved + 0.5L), 2.33, false, "Kp = 2.33"},
        // No forecast for now: the quiet default, and no value shown as current.
        {"after the forecast's end", static_cast<TDateTime>(saved + 4.0L), 3.0, false, "Kp: no forecast yet"},
    };
    for (const Case& c : cases) {
        Settings s = DefaultSettings();
        s.Kp = s.KpNow = 6.0L;
        s.ForecastTime = saved;
        ASSERT_EQ(WriteSettings(File("VLMRINID.txt").toStdString(), s), "");
        ASSERT_TRUE(WriteForecastFile(File("VLMRFCST.txt").toStdString(), forecast));
        TDateTime clock = c.clock;
        MainWindow w([&clock] { return clock; });
        w.show();
        EXPECT_NEAR(static_cast<double>(w.Kp().Kp), c.kp, 1e-9) << c.what;
        EXPECT_EQ(!Text(w, "Text10").isEmpty(), c.storm) << c.what << ": " << Text(w, "Text10").toStdString();
        Start(w);
        EXPECT_NEAR(static_cast<double>(w.Kp().Kp), c.kp, 1e-9) << c.what;
        EXPECT_EQ(!Text(w, "Text10").isEmpty(), c.storm) << c.what << ": " << Text(w, "Text10").toStdString();
        EXPECT_EQ(Text(w, "Text5"), c.kpText) << c.what;
    }
}
