// What a new user sees first, in the real window on the X display, with
// the public services on a loopback server and the computer in Oslo's time
// zone: the chooser at the first start, the headline in local time, no
// built-in value shown as current, the alerts fetched at start and shown
// under the headline, and the banner while the views are not live.

#include <gtest/gtest.h>

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QCheckBox>
#include <QHelpEvent>
#include <QSlider>
#include <QTabBar>
#include <QToolTip>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cstdlib>
#include <iostream>
#include <ctime>

#include "app/kpgaugewidget.h"
#include "app/appcore.h"
#include "app/mainwindow.h"
#include "app/stationchooser.h"
#include "app/statuslog.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "common/fileio.h"
#include "net/dataserverclient.h"
#include "sources/nowcast.h"
#include "sources/swpc.h"
#include "spaceweather/tonightstrip.h"
#include "sun/sunday.h"
#include "sun/sunview.h"
#include "swpc_fixtures.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;
using velmora::test::PumpUntil;

namespace {

QByteArray Data(const char* name) {
    std::string text;
    EXPECT_TRUE(ReadSmallFile((test::SourceDir() / "tests/sources/data" / name).string(), text, 8 << 20));
    return QByteArray::fromStdString(text);
}

QString Text(const QWidget& w, const char* name) {
    const QLabel* l = w.findChild<QLabel*>(name);
    return l ? l->text() : QString("<no %1>").arg(name);
}

class AnswerWindowTest : public test::DataFolderTest {
protected:
    void SetUp() override {
        test::DataFolderTest::SetUp();
        oldTz_ = qgetenv("TZ");
        qputenv("TZ", "Europe/Oslo");
        tzset();
    }
    void TearDown() override {
        CloseStatusLog();
        if (oldTz_.isNull()) qunsetenv("TZ");
        else qputenv("TZ", oldTz_);
        tzset();
    }
    // The public services on loopback: a stormy forecast from today, the
    // nowcast and the alerts with a warning in force.
    void Serve() {
        server.serveIndex();
        std::string three = test::ShiftedThreeDay(DateOf(now));
        for (const char* row : {"00-03UT", "03-06UT", "06-09UT", "09-12UT", "12-15UT", "15-18UT", "18-21UT", "21-00UT"}) {
            const size_t at = three.find(std::string(row) + " ");
            if (at == std::string::npos) continue;
            three.replace(at, three.find('\n', at) - at, std::string(row) + "       7.00         8.00         7.67");
        }
        server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(three));
        server.setBody(swpc::kAlertsPath, QByteArray::fromStdString(test::CurrentAlerts(now)));
        server.setBody(kNowcastPath, Data("ovation-aurora.2026_08_01.json"));
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("data_server = " + server.baseUrl() + "\nswpc = " + server.baseUrl() + "\nmetno = " +
                 server.baseUrl() + "\ncontact = tests@velmora.invalid\nconnect_timeout_ms = 1000\n"
                 "response_timeout_ms = 2000\n").toUtf8());
    }
    void Ticks(MainWindow& w, int n) {
        for (int k = 0; k < n; ++k) {
            w.Timer1Timer();
            w.Timer().stop();
            Pump(30);
        }
    }
    void Start(MainWindow& w) {
        w.show();
        Pump(100);
        w.Timer().stop();
        Ticks(w, 1);
    }
    void HeavyTick(MainWindow& w) {
        w.Engine().RequestHeavyRefresh();
        Ticks(w, 1);
    }

    TDateTime now = EncodeDateTime(2026, 12, 14, 15, 10);  // 16:10 CET
    test::HttpServer server;
    QByteArray oldTz_;
};

}  // namespace

// A first start asks where the user is, with the station nearest to the
// time zone's main city offered; typing finds a station; the station name
// on the globe opens the chooser again; coordinates become "My Location".
// A second start does not ask.
TEST_F(AnswerWindowTest, FirstStartAsksWhereYouAre) {
    {
        MainWindow w([this] { return now; });
        Start(w);
        auto* chooser = w.findChild<StationChooser*>("StationChooser");
        ASSERT_NE(chooser, nullptr);
        PumpUntil([&] { return chooser->isVisible(); });
        ASSERT_TRUE(chooser->isVisible());
        // Oslo's zone: the nearest built-in station is offered.
        ASSERT_NE(chooser->List()->currentItem(), nullptr);
        EXPECT_TRUE(chooser->List()->currentItem()->text().startsWith("Kiruna")) << chooser->List()->currentItem()->text().toStdString();
        QTest::keyClicks(chooser->Search(), "troms");
        ASSERT_EQ(chooser->List()->count(), 1);
        QTest::keyClick(chooser->Search(), Qt::Key_Return);
        PumpUntil([&] { return !w.findChild<StationChooser*>("StationChooser"); });
        EXPECT_EQ(w.Core().Station().StationName, "Tromso");
        EXPECT_EQ(Text(w, "Text2"), "Tromso");

        // The station name on the globe opens it again.
        w.Tabs()->setCurrentIndex(kTabGlobe);
        Pump(50);
        QTest::mouseClick(w.findChild<QLabel*>("Text2"), Qt::LeftButton);
        chooser = w.findChild<StationChooser*>("StationChooser");
        ASSERT_NE(chooser, nullptr);
        // Now the current station is offered, not the time zone's.
        ASSERT_NE(chooser->List()->currentItem(), nullptr);
        EXPECT_TRUE(chooser->List()->currentItem()->text().startsWith("Tromso"))
            << chooser->List()->currentItem()->text().toStdString();
        auto* lat = chooser->findChild<QLineEdit*>("ChooserLatitude");
        auto* lon = chooser->findChild<QLineEdit*>("ChooserLongitude");
        QTest::keyClicks(lat, "95");
        QTest::keyClicks(lon, "18.96");
        QTest::mouseClick(chooser->findChild<QPushButton*>("UseCoordinates"), Qt::LeftButton);
        EXPECT_EQ(Text(*chooser, "ChooserError"), "Latitude error!");
        lat->clear();
        QTest::keyClicks(lat, "69.65");
        QTest::mouseClick(chooser->findChild<QPushButton*>("UseCoordinates"), Qt::LeftButton);
        PumpUntil([&] { return !w.findChild<StationChooser*>("StationChooser"); });
        EXPECT_EQ(w.Core().Station().StationName, "My Location");
        EXPECT_NEAR(static_cast<double>(w.Core().Station().StationLatitude), 69.65, 1e-9);
        w.close();
    }
    MainWindow again([this] { return now; });
    Start(again);
    Ticks(again, 2);
    EXPECT_EQ(again.findChild<StationChooser*>("StationChooser"), nullptr);
    EXPECT_EQ(again.Core().Station().StationName, "My Location");
}

// Before any forecast: no value of the built-in forecast is shown as the
// current one, and the headline says it is waiting.
TEST_F(AnswerWindowTest, NothingBuiltInIsShownAsCurrent) {
    MainWindow w([this] { return now; });
    Start(w);
    Ticks(w, 2);
    EXPECT_EQ(Text(w, "Text5"), "Kp: no forecast yet");
    for (ViewTab* v : w.findChildren<ViewTab*>()) EXPECT_FALSE(v->gauge()->known());
    EXPECT_EQ(Text(w, "Headline"), QString::fromUtf8("Waiting for the first forecast\u2026"));
    EXPECT_TRUE(Text(w, "Text10").isEmpty()) << Text(w, "Text10").toStdString();
    // Nor the oval icon's share of the sky and chance, which the oval of the
    // built-in forecast would give.
    HeavyTick(w);
    EXPECT_EQ(Text(w, "Text7"), "no forecast yet");
    EXPECT_EQ(Text(w, "Text9"), "Kp\nunknown");
    EXPECT_EQ(Text(w, "Text8"), QString::fromUtf8("chance\n\u2013"));
    // The forecast tab waits for a forecast and says so.
    EXPECT_FALSE(w.Tabs()->isTabEnabled(kTabForecast));
    EXPECT_EQ(w.Tabs()->tabToolTip(kTabForecast), "Opens when the first Kp forecast has arrived");
}

// With the services answering: the alerts come with the first forecast
// (no "!" pressed), the headline answers in local time and goes to the
// log, the warning stands under it with its validity, and every time the
// views show is local.
TEST_F(AnswerWindowTest, HeadlineInLocalTimeWithTheAlertsOfTheStart) {
    Serve();
    const QString log = File("activity.log");
    ASSERT_TRUE(OpenStatusLog(log));
    MainWindow w([this] { return now; });
    Start(w);
    if (auto* c = w.findChild<StationChooser*>("StationChooser")) c->close();
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    PumpUntil([&] { return server.hits(swpc::kAlertsPath) > 0; });
    EXPECT_EQ(server.hits(swpc::kAlertsPath), 1);

    HeavyTick(w);
    // With the forecast the oval icon gives its numbers again.
    EXPECT_TRUE(Text(w, "Text7").startsWith("chance ")) << Text(w, "Text7").toStdString();
    EXPECT_TRUE(Text(w, "Text9").endsWith("of sky")) << Text(w, "Text9").toStdString();
    TonightController& t = w.Tonight();
    PumpUntil([&] { return t.Computations() > 0 && !t.Hours().empty(); }, 20000);
    Ticks(w, 1);
    const QString headline = Text(w, "Headline");
    // Longyearbyen in December: the polar night.
    EXPECT_TRUE(headline.startsWith("Polar night at " + QString::fromStdString(w.Station().StationName) + ": "))
        << headline.toStdString();
    EXPECT_TRUE(headline.contains(" CET")) << headline.toStdString();
    EXPECT_FALSE(headline.contains(" UT")) << headline.toStdString();
    EXPECT_TRUE(headline.contains("Kp 6 warning")) << headline.toStdString();
    EXPECT_EQ(Text(w, "ForecastHeadline"), headline);

    // The warning, readable, with its end in local time: issued an hour
    // ago, valid three hours more (18:10 CET).
    const QString notice = Text(w, "AlertNoticeText");
    EXPECT_TRUE(notice.startsWith("Kp 6 warning until Mon 19:10 CET")) << notice.toStdString();
    QTest::mouseClick(w.findChild<QToolButton*>("AlertNoticeClose"), Qt::LeftButton);
    EXPECT_TRUE(w.findChild<QWidget*>("AlertNotice")->isHidden());

    // The clock of the views: local, with the sun's own time spelled out.
    const QString date = Text(w, "Text3");
    EXPECT_TRUE(date.contains("16:1")) << date.toStdString();
    EXPECT_TRUE(date.contains(" CET")) << date.toStdString();
    EXPECT_TRUE(date.contains("apparent solar time")) << date.toStdString();
    EXPECT_EQ(Text(w, "Text15"), "16:10");

    CloseStatusLog();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(" headline " + headline)) << text.right(2000).toStdString();
}

namespace {
// A real click on a tab's title.
void ClickTab(MainWindow& w, int index) {
    QTabBar* bar = w.Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    Pump(50);
    ASSERT_EQ(w.Tabs()->currentIndex(), index);
}
// The strip's tooltip of hour i, as a pointer resting on its cell asks it.
QString StripTip(PictureView* strip, int i) {
    const QImage pic = strip->picture();
    const QSizeF logical = pic.deviceIndependentSize();
    const TonightStripGeometry g = TonightStripGeometryFor(logical.toSize(), 72);
    const QRectF r = strip->pictureRect();
    const QPointF c = g.Cell(i).center() * g.Scale;
    const QPoint at = (r.topLeft() + QPointF(c.x() / logical.width() * r.width(), c.y() / logical.height() * r.height()))
                          .toPoint();
    QHelpEvent help(QEvent::ToolTip, at, strip->mapToGlobal(at));
    QApplication::sendEvent(strip, &help);
    return QToolTip::text().section('\n', 0, 0);
}
// Light pixels where the strip's first row names its lower hour line.
int ClockLineNameInk(PictureView* strip) {
    const QImage pic = strip->picture();
    const TonightStripGeometry g = TonightStripGeometryFor(pic.deviceIndependentSize().toSize(), 72);
    const double k = g.Scale * pic.devicePixelRatio();
    const int top = kTonightCellTop + kTonightCellHeight + 14;
    int ink = 0;
    for (int y = int(top * k); y < int((top + 13) * k); ++y)
        for (int x = int(2 * k); x < int((kTonightDateWidth - 6) * k); ++x) ink += qGreen(pic.pixel(x, y)) > 100;
    return ink;
}
}  // namespace

// In Oslo's zone the sun tab and the night strip read local time; the
// settings page's box switches both to UT. A click on the plot still
// chooses the UT instant of the hour under it.
TEST_F(AnswerWindowTest, SunTabAndNightStripReadLocalTimeUntilUTIsChosen) {
    Serve();
    MainWindow w([this] { return now; });
    w.resize(1920, 1080);
    Start(w);
    if (auto* c = w.findChild<StationChooser*>("StationChooser")) c->close();
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    HeavyTick(w);
    TonightController& t = w.Tonight();
    PumpUntil([&] { return t.Computations() > 0 && !t.Hours().empty(); }, 20000);
    ASSERT_EQ(t.Hours().size(), 72u);

    // The sun tab: a click in the 5 h column.
    ClickTab(w, kTabSun);
    SunView* view = w.findChild<SunTab*>()->view();
    const QRectF r = view->PlotRect();
    const QPoint at = (r.topLeft() + QPointF(PlotX(5.5) * r.width() / kPlotWidth, 200.0 * r.height() / kPlotHeight)).toPoint();
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    const TDateTime day = view->Day().HourTime[0];
    EXPECT_EQ(w.Engine().State().ChosenTime, day + 5.0 / 24) << "05:00 UT, the instant under the click";
    Ticks(w, 1);
    ASSERT_EQ(view->Day().SelectedHour, 5);
    SunPlotTimeTexts texts = view->TimeTexts();
    EXPECT_EQ(texts.AxisCaption, "Local time (CET)");
    EXPECT_EQ(texts.TimeRow, "06:00:00 CET");
    EXPECT_EQ(texts.HourLabels[1], "07:00");  // under 06 UT
    for (const std::string& rs : {view->Day().SunRiseText, view->Day().MoonRiseText, view->Day().MoonSetText})
        if (rs.size() > 5 && rs[2] == ':') {
            EXPECT_EQ(rs.substr(5), " CET") << rs;
        }
    const QImage localPlot = view->PlotImage();

    // The strip: the lower line named CET, the hours' tooltips local.
    ClickTab(w, kTabForecast);
    PictureView* strip = w.findChild<ForecastTab*>()->tonightStrip();
    Pump(50);
    const TDateTime first = t.Hours()[0].Time;
    const DateTimeParts ut = DecodeDateTime(first);
    char line[64];
    std::snprintf(line, sizeof line, "%02d:00\u2013%02d:00 CET (%02d:00\u2013%02d:00 UT)", (ut.hour + 1) % 24,
                  (ut.hour + 2) % 24, ut.hour, (ut.hour + 1) % 24);
    EXPECT_TRUE(StripTip(strip, 0).endsWith(QString::fromUtf8(line))) << StripTip(strip, 0).toStdString() << " vs " << line;
    EXPECT_GT(ClockLineNameInk(strip), 0);
    const QImage localStrip = strip->picture();
    w.grab().toImage().save(QString::fromStdString((test::OutputDir("screenshots") / "forecast-tab-oslo-local.png").string()));

    // Untick local time on the settings page.
    ClickTab(w, kTabSettings);
    auto* box = w.findChild<QCheckBox*>("LocalTimeCheck");
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    ASSERT_FALSE(box->isChecked());
    ASSERT_FALSE(w.Core().LocalTime());

    ClickTab(w, kTabForecast);
    std::snprintf(line, sizeof line, "%02d:00\u2013%02d:00 UT", ut.hour, (ut.hour + 1) % 24);
    EXPECT_TRUE(StripTip(strip, 0).endsWith(QString::fromUtf8(line))) << StripTip(strip, 0).toStdString();
    EXPECT_FALSE(StripTip(strip, 0).contains("CET"));
    EXPECT_EQ(ClockLineNameInk(strip), 0) << "one hour line, UT";
    EXPECT_NE(strip->picture(), localStrip);
    w.grab().toImage().save(QString::fromStdString((test::OutputDir("screenshots") / "forecast-tab-oslo-ut.png").string()));

    ClickTab(w, kTabSun);
    texts = view->TimeTexts();
    EXPECT_EQ(texts.AxisCaption, "Universal time (UT)");
    EXPECT_EQ(texts.TimeRow, "05:00:00 UT");
    EXPECT_EQ(texts.HourLabels[1], "06:00");
    EXPECT_NE(view->PlotImage(), localPlot);
    EXPECT_EQ(w.Engine().State().ChosenTime, day + 5.0 / 24) << "the chosen instant stays";
}

// A click on the slider shows another time: a banner says so, the headline
// keeps answering for now, and "Back to now" returns everything, the
// slider too.
TEST_F(AnswerWindowTest, NotLiveBannerAndBackToNow) {
    MainWindow w([this] { return now; });
    Start(w);
    if (auto* c = w.findChild<StationChooser*>("StationChooser")) c->close();
    const QString headline = Text(w, "Headline");
    auto* slider = w.findChild<QSlider*>("TimeOfDay1");
    ASSERT_NE(slider, nullptr);
    auto* banner = w.findChild<QWidget*>("NotLiveBanner");
    ASSERT_NE(banner, nullptr);
    EXPECT_TRUE(banner->isHidden());
    // A click on the groove near its right end: an evening hour.
    QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() * 7 / 8, slider->height() / 2));
    Pump(100);
    Ticks(w, 1);
    EXPECT_FALSE(banner->isHidden());
    const QString text = Text(w, "NotLiveText");
    EXPECT_TRUE(text.startsWith("Showing Mon ")) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QString::fromUtf8("CET \u2014 not live"))) << text.toStdString();
    EXPECT_EQ(Text(w, "Headline"), headline);

    QTest::mouseClick(banner->findChild<QToolButton*>("BackToNow"), Qt::LeftButton);
    Ticks(w, 1);
    EXPECT_TRUE(banner->isHidden());
    // 16:10 local time on the slider, not 15:10 UT.
    EXPECT_EQ(slider->value(), 16 * 3600 + 10 * 60);
}

// The line under the headline says when the forecast was issued and
// fetched; after a failed download it says why in plain words, in red.
TEST_F(AnswerWindowTest, TheForecastsAgeAndAFailedDownloadUnderTheHeadline) {
    Serve();
    MainWindow w([this] { return now; });
    Start(w);
    if (auto* c = w.findChild<StationChooser*>("StationChooser")) c->close();
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid);
    Ticks(w, 1);
    auto* detail = w.findChild<QLabel*>("HeadlineDetail");
    ASSERT_NE(detail, nullptr);
    const auto redPixels = [&] {
        const QImage img = detail->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 180 && c.green() < 140 && c.blue() < 140;
            }
        return n;
    };
    QString text = detail->text();
    EXPECT_TRUE(text.contains("Kp forecast issued ")) << text.toStdString();
    EXPECT_TRUE(text.contains(" CET, fetched ")) << text.toStdString();
    EXPECT_FALSE(text.contains("failed")) << text.toStdString();
    EXPECT_EQ(redPixels(), 0);

    // The service answers with an error an hour later.
    server.set(swpc::kThreeDayPath, test::Route{500, "oops"});
    now += 1.0 / 24;
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return detail->text().contains("failed"); });
    text = detail->text();
    EXPECT_TRUE(text.contains("fetched 1 h ago")) << text.toStdString();
    EXPECT_TRUE(text.contains("last download failed: NOAA answered with an error (HTTP 500)")) << text.toStdString();
    EXPECT_FALSE(text.contains("Internal Server Error")) << text.toStdString();
    EXPECT_GT(redPixels(), 20);
    // The forecast tab says the same under its headline.
    EXPECT_EQ(Text(w, "ForecastHeadlineDetail"), text);
}

// Nothing pressed: the forecast the clock fetches on its own brings the
// alerts with it, and the warning in force stands under the headline.
TEST_F(AnswerWindowTest, TheAlertsComeWithTheFirstForecastOfTheClock) {
    Serve();
    MainWindow w([this] { return now; });
    Start(w);
    if (auto* c = w.findChild<StationChooser*>("StationChooser")) c->close();
    EXPECT_EQ(server.hits(swpc::kAlertsPath), 0);
    for (int k = 0; k < 8 && !w.Kp().ForecastValid; ++k) {
        Ticks(w, 1);
        PumpUntil([&] { return w.Kp().ForecastValid; }, 500);
    }
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    PumpUntil([&] { return server.hits(swpc::kAlertsPath) > 0; });
    EXPECT_EQ(server.hits(swpc::kAlertsPath), 1);
    PumpUntil([&] { return !Text(w, "AlertNoticeText").isEmpty(); });
    EXPECT_TRUE(Text(w, "AlertNoticeText").startsWith("Kp 6 warning until ")) << Text(w, "AlertNoticeText").toStdString();
    EXPECT_FALSE(w.findChild<QWidget*>("AlertNotice")->isHidden());
}
