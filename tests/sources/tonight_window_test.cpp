// Tonight in the real window (Xvfb in CI): the nowcast and the clouds from
// a loopback server, the strip on the forecast tab, the line on the globe
// and the sky, the nowcast on the intensity sphere, the notification.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDateTime>
#include <QHelpEvent>
#include <QToolTip>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/mainwindow.h"
#include "app/notifier.h"
#include "app/stationeditor.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "common/fileio.h"
#include "net/dataserverclient.h"
#include "common/keyvaluefile.h"
#include "sources/metno.h"
#include "sources/nowcast.h"
#include "sources/swpc.h"
#include "spaceweather/fixtures.h"
#include "swpc_fixtures.h"
#include "spaceweather/kpplot.h"
#include "spaceweather/tonightstrip.h"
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

// The public service's 3-day forecast with day one today and the same Kp in
// every slot of a day.
std::string StormyThreeDay(TDateTime day1, const char* const day[3]) {
    std::string s = test::ShiftedThreeDay(day1);
    for (const char* row : {"00-03UT", "03-06UT", "06-09UT", "09-12UT", "12-15UT", "15-18UT", "18-21UT", "21-00UT"}) {
        const size_t at = s.find(std::string(row) + " ");
        if (at == std::string::npos) continue;
        const size_t end = s.find('\n', at);
        s.replace(at, end - at, std::string(row) + "       " + day[0] + "         " + day[1] + "         " + day[2]);
    }
    return s;
}

// Where the centre of hour i's cell is shown in the strip (widget pixels),
// for the picture on show at whatever size it was drawn.
QPoint HourPoint(PictureView* strip, int hours, int i) {
    const QImage pic = strip->picture();
    const QSizeF logical = pic.deviceIndependentSize();
    const TonightStripGeometry g = TonightStripGeometryFor(logical.toSize(), hours);
    const QRectF r = strip->pictureRect();
    const QPointF p = g.Cell(i).center() * g.Scale;
    return (r.topLeft() + QPointF(p.x() / logical.width() * r.width(), p.y() / logical.height() * r.height()))
        .toPoint();
}

class TonightWindowTest : public test::DataFolderTest {
protected:
    void SetUp() override {
        test::DataFolderTest::SetUp();
        server.serveIndex();
        // A stormy forecast from today 00 UT, so that the oval reaches the station.
        static const char* const kStorm[3] = {"7.00", "8.00", "7.67"};
        server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(StormyThreeDay(DateOf(now), kStorm)));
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
    void HeavyTick(MainWindow& w) {
        w.Engine().RequestHeavyRefresh();
        Ticks(w, 1);
    }

    TDateTime now = EncodeDateTime(2026, 12, 14, 15, 10);
    test::HttpServer server;
};

}  // namespace

TEST_F(TonightWindowTest, StripLineNowcastCloudsAndOneNotification) {
    MainWindow w([this] { return now; });
    auto recorder = std::make_unique<RecordingNotifier>();
    RecordingNotifier* notes = recorder.get();
    w.SetNotifier(std::move(recorder));
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 2);
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;

    // The first refresh: the nowcast arrives, the clouds answer 404.
    HeavyTick(w);
    TonightController& t = w.Tonight();
    PumpUntil([&] { return t.HasNowcast() && t.Computations() > 0 && server.totalHits() >= 4; }, 20000);
    ASSERT_TRUE(t.HasNowcast());
    ASSERT_EQ(t.Hours().size(), 72u);
    EXPECT_EQ(t.Hours().front().Time, EncodeDateTime(2026, 12, 14, 15));
    EXPECT_FALSE(t.CloudsKnown());
    const auto& st = w.Station();
    const QString cloudPath = QString::fromStdString(LocationForecastPath(
        double(st.StationLatitude), double(st.StationLongitude), double(st.StationAltitude)));
    EXPECT_EQ(server.hits(cloudPath), 1) << server.requested().join(" ").toStdString();
    for (const test::Request& r : server.requests())
        EXPECT_EQ(r.headers.value("user-agent"), UserAgentFor("tests@velmora.invalid"))
            << r.path.toStdString();

    // The headline on both tabs names the best window; the line under it
    // the nowcast's value at the station, with its observation time and age
    // (the sample is from August).
    const NowcastParse sample = ParseNowcast(Data("ovation-aurora.2026_08_01.json").toStdString());
    const long nowcastValue =
        std::lround(NowcastValueAt(sample.nowcast, double(st.StationLatitude), double(st.StationLongitude)));
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    for (int tab : {kTabGlobe, kTabSky}) {
        auto* detail = tabs->widget(tab)->findChild<QLabel*>("HeadlineDetail");
        auto* headline = tabs->widget(tab)->findChild<QLabel*>("Headline");
        ASSERT_NE(detail, nullptr);
        ASSERT_NE(headline, nullptr);
        const std::string text = detail->text().toStdString();
        EXPECT_NE(text.find("Aurora nowcast at " + st.StationName + ": " + std::to_string(nowcastValue) +
                            " % (observed 18:16 UT, 134 days old)"),
                  std::string::npos)
            << text;
        const std::string answer = headline->text().toStdString();
        EXPECT_TRUE(answer.rfind("Tonight at ", 0) == 0 || answer.rfind("Polar night at ", 0) == 0 ||
                    answer.rfind("No aurora", 0) == 0)
            << answer;
    }
    ASSERT_TRUE(t.Best().Found) << "a stormy forecast gives the station a window: "
                                << tabs->widget(kTabGlobe)->findChild<QLabel*>("Headline")->text().toStdString();

    // The strip: one cell per hour, coloured by the chance (drawn at its
    // plain size while the tab is not on screen).
    auto* strip = w.findChild<PictureView*>("ImageTonight");
    ASSERT_NE(strip, nullptr);
    const QImage pic = strip->picture();
    ASSERT_EQ(pic.size(), TonightStripSize(72));
    ASSERT_EQ(pic.height(), 3 * kTonightRowHeight + kTonightCreditHeight);
    int best = 0;
    for (int i = 0; i < 72; ++i)
        if (t.Hours()[i].Chance > t.Hours()[best].Chance) best = i;
    const QPoint cell = TonightCellOrigin(best) + QPoint(5, 10);
    EXPECT_EQ(pic.pixel(cell), TonightCellColor(t.Hours()[best]));
    EXPECT_NE(TonightCellColor(t.Hours()[best]), TonightCellColor(TonightHour{.HasForecast = true}));

    // A click on that hour sets the chosen time, as a click on the plot does.
    tabs->setCurrentIndex(kTabForecast);
    Pump(100);
    // On screen the strip is drawn for its own size.
    EXPECT_EQ(strip->picture().deviceIndependentSize().toSize(), strip->size());
    const int computedBefore = t.Computations();
    QTest::mouseClick(strip, Qt::LeftButton, {}, HourPoint(strip, 72, best));
    EXPECT_EQ(w.Engine().State().ChosenTime, t.Hours()[best].Time);
    EXPECT_EQ(w.Engine().State().TimeMode, TimeMode::Chosen);
    // Once the views show that hour (the next tick), the strip outlines it.
    auto outlined = [&](int i) {
        // In the picture on show, at whatever size the strip area allows.
        const QImage shown = strip->picture();
        const TonightStripGeometry g = TonightStripGeometryFor(shown.deviceIndependentSize().toSize(), 72);
        const QPointF o = (g.Cell(i).topLeft() + QPointF(0, 5)) * g.Scale * shown.devicePixelRatio();
        return shown.pixel(int(o.x() + 0.5), int(o.y() + 0.5)) == 0xFFFFFFFFu;
    };
    Ticks(w, 1);
    EXPECT_TRUE(outlined(best));
    if (best != 0) {
        EXPECT_FALSE(outlined(0));
    }
    // The chosen slot's Kp now holds for every hour: the timeline is
    // computed again (in the background).
    PumpUntil([&] { return t.Computations() > computedBefore; }, 20000);
    EXPECT_GT(t.Computations(), computedBefore);
    // Another hour of the same forecast slot changes no input of the
    // timeline: the outline still follows the shown hour on the next tick.
    const int other = best % 3 == 2 ? best - 1 : best + 1;
    QTest::mouseClick(strip, Qt::LeftButton, {}, HourPoint(strip, 72, other));
    const int computations = t.Computations();
    Ticks(w, 1);
    EXPECT_EQ(t.Computations(), computations);
    EXPECT_TRUE(outlined(other));
    EXPECT_FALSE(outlined(best));
    w.grab().toImage().save(QString::fromStdString((test::OutputDir("screenshots") / "tonight-strip.png").string()));
    tabs->setCurrentIndex(kTabGlobe);
    Pump(300);
    w.grab().toImage().save(QString::fromStdString((test::OutputDir("screenshots") / "tonight-globe.png").string()));

    // The nowcast on the globe's intensity sphere.
    auto* showNowcast = w.findChild<QCheckBox*>("ShowNowcast");
    auto* showPaxton = w.findChild<QCheckBox*>("ShowPaxton");
    showPaxton->setChecked(true);
    showNowcast->setChecked(true);
    EXPECT_FALSE(showPaxton->isChecked());
    HeavyTick(w);
    ASSERT_FALSE(w.PaxtonMap().isNull());
    EXPECT_EQ(w.PaxtonMap(), t.NowcastMap());

    // An hour later the clouds are asked again and arrive.
    server.setBody(cloudPath, Data("locationforecast-compact.tromso.sample.json"));
    server.setHeaders(cloudPath, {{"Last-Modified", "Mon, 14 Dec 2026 11:42:10 GMT"},
                                  {"Expires", "Mon, 14 Dec 2026 17:40:00 GMT"}});
    now += 30.0 / 1440;
    HeavyTick(w);
    Pump(300);
    EXPECT_EQ(server.hits(cloudPath), 1);  // not within the hour
    now += 31.0 / 1440;
    HeavyTick(w);
    PumpUntil([&] { return t.CloudsKnown() && t.Hours().front().CloudsKnown; }, 20000);
    EXPECT_EQ(server.hits(cloudPath), 2);
    EXPECT_TRUE(t.Hours().front().CloudsKnown);
    EXPECT_EQ(tabs->widget(kTabGlobe)->findChild<QLabel*>("Headline")->toolTip(),
              "Clouds: MET Norway (CC BY 4.0)");
    // Another hour on, the answer's Expires still holds them back; after it
    // the request says since when its copy is.
    now += 61.0 / 1440;  // 17:12
    HeavyTick(w);
    Pump(300);
    EXPECT_EQ(server.hits(cloudPath), 2);
    now += 30.0 / 1440;  // 17:42
    HeavyTick(w);
    PumpUntil([&] { return server.hits(cloudPath) == 3; });
    ASSERT_EQ(server.hits(cloudPath), 3);
    // Other products ask the same server: the newest request for the clouds.
    QByteArray since;
    for (const test::Request& r : server.requests())
        if (r.path.startsWith(cloudPath)) since = r.headers.value("if-modified-since");
    EXPECT_EQ(since, "Mon, 14 Dec 2026 11:42:10 GMT");

    // The notification: off by default; one when a threshold is set and the
    // window reaches it; none more the same night.
    EXPECT_TRUE(notes->records.empty());
    auto* threshold = w.findChild<QSpinBox*>("TonightThreshold");
    EXPECT_EQ(threshold->value(), 0);
    threshold->setValue(1);
    PumpUntil([&] { return !notes->records.empty(); }, 2000);
    if (t.Best().Found && notes->records.empty())
        ADD_FAILURE() << "no notification for a window of " << t.Best().Chance << " %";
    ASSERT_EQ(notes->records.size(), 1u);
    EXPECT_EQ(notes->records[0].title, QString::fromStdString("Aurora tonight at " + st.StationName));
    threshold->setValue(2);
    HeavyTick(w);
    Pump(200);
    EXPECT_EQ(notes->records.size(), 1u);
    const KeyValues kv = ReadKeyValueFile(File(kWindowStateFileName).toStdString());
    EXPECT_EQ(kv.at("tonight.threshold"), "2");
    EXPECT_EQ(kv.at("tonight.notified.station"), st.StationName);
    // Clicking it shows the forecast tab.
    tabs->setCurrentIndex(kTabGlobe);
    ASSERT_TRUE(notes->Click(0));
    EXPECT_EQ(tabs->currentIndex(), kTabForecast);
}

TEST_F(TonightWindowTest, ABrokenNowcastKeepsThePreviousOne) {
    MainWindow w([this] { return now; });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 2);
    HeavyTick(w);
    TonightController& t = w.Tonight();
    QStringList messages;
    QObject::connect(&t, &TonightController::message, [&](const QString& m) { messages << m; });
    PumpUntil([&] { return t.HasNowcast(); }, 20000);
    ASSERT_TRUE(t.HasNowcast());
    const TDateTime observed = t.LastNowcast().ObservationTime;

    struct Case { const char* name; test::Route route; const char* status; };
    const QByteArray good = Data("ovation-aurora.2026_08_01.json");
    const Case cases[] = {
        {"truncated", {200, good.left(good.size() / 2), 0, false, false}, "nowcast rejected: not complete JSON"},
        {"value out of range", {200, QByteArray(good).replace("[0, -90, 4]", "[0, -90, 104]"), 0, false, false}, "outside 0..100"},
        {"server error", {500, "oops", 0, false, false}, "Nowcast not fetched: NOAA answered with an error (HTTP 500)"},
        {"cut short", {200, good, 0, true, false}, "Nowcast not fetched: NOAA sent an incomplete answer"},
    };
    for (const Case& c : cases) {
        server.set(kNowcastPath, c.route);
        now += 31.0 / 1440;  // the next half-hourly fetch
        messages.clear();
        HeavyTick(w);
        PumpUntil([&] { return messages.join("|").contains(c.status); }, 8000);
        EXPECT_TRUE(messages.join("|").contains(c.status)) << c.name << ": " << messages.join("|").toStdString();
        EXPECT_TRUE(messages.join("|").contains("keeping the previous one")) << c.name;
        EXPECT_FALSE(messages.join("|").contains("Error transferring")) << c.name;
        EXPECT_TRUE(t.HasNowcast()) << c.name;
        EXPECT_EQ(t.LastNowcast().ObservationTime, observed) << c.name;
    }
}

TEST_F(TonightWindowTest, AnOutdatedSavedForecastPromisesNothing) {
    // Offline with a saved forecast whose three days ended a week ago: every
    // hour is grey, and the line says there is no forecast rather than that
    // no aurora is expected.
    const KpForecast saved = ParseServerForecast(test::ServerForecastText(now - 10, {7.0})).forecast;
    ASSERT_TRUE(WriteForecastFile(File("VLMRFCST.txt").toStdString(), saved));
    server.set(swpc::kThreeDayPath, test::Route{404, "gone", 0, false, false});
    MainWindow w([this] { return now; });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 3);
    HeavyTick(w);
    TonightController& t = w.Tonight();
    PumpUntil([&] { return t.Computations() > 0 && t.Hours().size() == 72u; }, 20000);
    ASSERT_EQ(t.Hours().size(), 72u);
    for (const TonightHour& h : t.Hours()) EXPECT_FALSE(h.HasForecast);
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    for (int tab : {kTabGlobe, kTabSky}) {
        const QString text = tabs->widget(tab)->findChild<QLabel*>("Headline")->text();
        EXPECT_TRUE(text.startsWith(QString::fromStdString("No Kp forecast for tonight at " + w.Station().StationName)))
            << text.toStdString();
    }
}

TEST_F(TonightWindowTest, ALargeWindowDrawsTheStripLargerAndClicksStillFindTheirHour) {
    MainWindow w([this] { return now; });
    w.resize(1920, 1080);
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 2);
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    HeavyTick(w);
    TonightController& t = w.Tonight();
    PumpUntil([&] { return t.Computations() > 0 && t.Hours().size() == 72u; }, 20000);
    ASSERT_EQ(t.Hours().size(), 72u);
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    tabs->setCurrentIndex(kTabForecast);
    auto* strip = w.findChild<PictureView*>("ImageTonight");
    PumpUntil([&] { return strip->picture().width() > TonightStripSize(72).width(); }, 5000);
    const QImage pic = strip->picture();
    const double scale = TonightStripGeometryFor(pic.deviceIndependentSize().toSize(), 72).Scale;
    EXPECT_GE(scale, 1.25) << "a strip area of " << strip->width() << "x" << strip->height();
    // A real click in the middle of the second day's 06 UT cell chooses that hour.
    const int hour = 24 + 6 - 15;  // the strip starts at 15 UT
    QTest::mouseClick(strip, Qt::LeftButton, {}, HourPoint(strip, 72, hour));
    EXPECT_EQ(w.Engine().State().ChosenTime, t.Hours()[hour].Time);
    EXPECT_EQ(DecodeDateTime(t.Hours()[hour].Time).hour, 6);
    w.grab().toImage().save(QString::fromStdString((test::OutputDir("screenshots") / "tonight-strip-large.png").string()));
}

TEST_F(TonightWindowTest, AtFullHdTheForecastTabGivesThePlotAndTheStripTheRoom) {
    MainWindow w([this] { return now; });
    w.resize(1920, 1080);
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 2);
    w.findChild<QToolButton*>("GetKpButton")->click();
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    HeavyTick(w);
    TonightController& t = w.Tonight();
    PumpUntil([&] { return t.Computations() > 0 && t.Hours().size() == 72u; }, 20000);
    ASSERT_EQ(t.Hours().size(), 72u);
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    tabs->setCurrentIndex(kTabForecast);
    auto* plot = w.findChild<PictureView*>("Image58");
    auto* strip = w.findChild<PictureView*>("ImageTonight");
    PumpUntil([&] {
        return plot->picture().deviceIndependentSize().toSize() == plot->size() &&
               strip->picture().deviceIndependentSize().toSize() == strip->size();
    });
    ASSERT_EQ(w.size(), QSize(1920, 1080));

    // The Kp plot is drawn at its view's size and pixel ratio, landscape,
    // and takes at least two fifths of the window's width.
    const QImage pic = plot->picture();
    const double ratio = plot->devicePixelRatioF();
    EXPECT_EQ(pic.size(), plot->size() * ratio);
    const KpPlotLayout layout = KpPlotLayoutFor(pic.deviceIndependentSize());
    EXPECT_EQ(layout.Arrangement, KpPlotArrangement::Landscape);
    const QRectF drawn = plot->pictureRect();
    EXPECT_GE(drawn.width(), 0.4 * w.width()) << "the Kp plot is drawn " << drawn.width() << " wide";
    int first = pic.width(), last = -1;  // the columns the drawing covers
    for (int x = 0; x < pic.width(); ++x)
        for (int y = 0; y < pic.height(); y += 2)
            if (qAlpha(pic.pixel(x, y)) > 0) {
                first = std::min(first, x);
                last = x;
                break;
            }
    EXPECT_GE((last - first + 1) / ratio, 0.4 * w.width());
    // Plot and panel in the upper three fifths, the strip below across the width.
    auto* tab = tabs->widget(kTabForecast);
    const QRect plotArea(plot->mapTo(tab, QPoint(0, 0)), plot->size());
    const QRect stripArea(strip->mapTo(tab, QPoint(0, 0)), strip->size());
    EXPECT_GT(stripArea.top(), plotArea.bottom());
    EXPECT_GE(stripArea.width(), tab->width() * 0.95);
    EXPECT_NEAR(double(plotArea.height()) / (plotArea.height() + stripArea.height()), 0.6, 0.06);
    EXPECT_LT(plotArea.width(), tab->width() * 0.8) << "room for the solar-wind panel beside the plot";

    // A real click on slot 20's bar picks that slot.
    const QPointF bar(KpPlotGeometry::X(20) + KpPlotGeometry::kSlotWidth / 2, KpPlotGeometry::kBottom - 6);
    const QPoint at = (drawn.topLeft() + bar * (drawn.width() / layout.Design().width())).toPoint();
    QTest::mouseClick(plot, Qt::LeftButton, {}, at);
    EXPECT_EQ(w.Kp().CurrentSlot, 20);
    EXPECT_EQ(w.Engine().State().ChosenTime, w.Kp().Forecast.KpTimes[20]);

    // The strip at its size, with a tooltip per hour.
    const QImage stripPic = strip->picture();
    EXPECT_EQ(stripPic.size(), strip->size() * strip->devicePixelRatioF());
    EXPECT_GE(TonightStripGeometryFor(strip->size(), 72).Scale, 1.5);
    const int hour = 30;
    QHelpEvent help(QEvent::ToolTip, HourPoint(strip, 72, hour), strip->mapToGlobal(HourPoint(strip, 72, hour)));
    QApplication::sendEvent(strip, &help);
    const QString tip = QToolTip::text();
    EXPECT_EQ(tip, TonightHourText(t.Hours()[hour], w.Core().ReaderClock())) << tip.toStdString();
    EXPECT_TRUE(tip.contains("Chance") || tip.contains("No Kp forecast")) << tip.toStdString();
    w.grab().toImage().save(QString::fromStdString((test::OutputDir("screenshots") / "forecast-tab-1920.png").string()));
}

namespace {

// Chooses a station from the settings page's drop-down with the keyboard,
// as a user would; the window applies it on the next tick.
void ChooseStation(MainWindow& w, const char* name) {
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    tabs->setCurrentIndex(kTabSettings);
    QComboBox* combo = w.Editor().ComboBoxSite;
    const int target = combo->findText(name, Qt::MatchStartsWith);
    ASSERT_GE(target, 0) << name;
    combo->setFocus();
    for (int guard = 0; combo->currentIndex() != target && guard < 100; ++guard)
        QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    ASSERT_EQ(combo->currentIndex(), target) << name;
}

QString CloudPathOf(const MainWindow& w) {
    const auto& st = w.Station();
    return QString::fromStdString(LocationForecastPath(double(st.StationLatitude), double(st.StationLongitude),
                                                       double(st.StationAltitude)));
}

}  // namespace

TEST_F(TonightWindowTest, AStationsCloudsOutliveARoundTripAndARestart) {
    const QByteArray overcast = Data("locationforecast-compact.tromso.sample.json");
    auto cloudsShown = [](MainWindow& w) {
        const TonightController& t = w.Tonight();
        auto* line = w.findChild<QTabWidget*>("TabControl1")->widget(kTabGlobe)->findChild<QLabel*>("Headline");
        return t.CloudsKnown() && !t.Hours().empty() && t.Hours().front().CloudsKnown &&
               line->toolTip() == "Clouds: MET Norway (CC BY 4.0)";
    };
    QString tromso, kiruna;
    {
        MainWindow w([this] { return now; });
        w.show();
        Pump(100);
        w.Timer().stop();
        Ticks(w, 2);
        TonightController& t = w.Tonight();
        // Each station's clouds are served from the moment it is chosen.
        ChooseStation(w, "Tromso");
        tromso = CloudPathOf(w);
        server.setBody(tromso, overcast);
        server.setHeaders(tromso, {{"Last-Modified", "Mon, 14 Dec 2026 11:42:10 GMT"}});
        HeavyTick(w);
        PumpUntil([&] { return cloudsShown(w); }, 20000);
        ASSERT_TRUE(cloudsShown(w));
        ASSERT_EQ(server.hits(tromso), 1);

        now += 10.0 / 1440;
        ChooseStation(w, "Kiruna");
        kiruna = CloudPathOf(w);
        ASSERT_NE(kiruna, tromso);
        server.setBody(kiruna, overcast);
        HeavyTick(w);
        PumpUntil([&] { return server.hits(kiruna) == 1 && cloudsShown(w); }, 20000);
        EXPECT_EQ(server.hits(kiruna), 1);

        // Back within the hour: no new request, and Tromsø's clouds are
        // those of its last answer.
        now += 10.0 / 1440;
        ChooseStation(w, "Tromso");
        HeavyTick(w);
        PumpUntil([&] { return t.Computations() > 0 && w.Station().StationName == "Tromso" && cloudsShown(w); },
                  5000);
        Ticks(w, 2);
        EXPECT_TRUE(cloudsShown(w));
        EXPECT_EQ(server.hits(tromso), 1);
        EXPECT_EQ(server.hits(kiruna), 1);
    }
    ASSERT_TRUE(QFile::exists(File(kCloudCopyFileName)));

    // A restart while the service fails: the kept answer still covers the
    // coming hours. The request is made (the copy has no Expires) and sends
    // since when the copy is.
    server.set(tromso, test::Route{500, "down", 0, false, false});
    now += 30.0 / 1440;
    MainWindow w([this] { return now; });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 2);
    ChooseStation(w, "Tromso");
    HeavyTick(w);
    PumpUntil([&] { return server.hits(tromso) == 2 && cloudsShown(w); }, 20000);
    EXPECT_EQ(server.hits(tromso), 2);
    EXPECT_TRUE(cloudsShown(w));
    QByteArray since;
    for (const test::Request& r : server.requests())
        if (r.path == tromso) since = r.headers.value("if-modified-since");
    EXPECT_EQ(since, "Mon, 14 Dec 2026 11:42:10 GMT");
}
