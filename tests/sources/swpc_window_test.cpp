// The window on a fresh data folder with the public sources pointed at a
// loopback server that serves the real products, moved to now.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>

#include "app/alertbanner.h"
#include "app/mainwindow.h"
#include "app/qtdatetime.h"
#include "app/spaceweathersource.h"
#include "app/tabs.h"
#include "common/appformat.h"
#include "sources/swpc_fixtures.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using test::Pump;
using test::PumpUntil;

namespace {

// The fixture base supplies the data folder behind File(), so the host settings a test writes
// there are the ones the window reads at start.
class SwpcWindow : public test::DataFolderTest {};

// Calls the timer handler by hand, n times. Stopping the timer after each call keeps a real
// timeout from adding ticks while Pump runs the event loop, so the tests can count on exactly n.
void Ticks(MainWindow& w, int n) {
    for (int k = 0; k < n; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
        Pump(30);
    }
}

// Counts the fully opaque pixels in the measured-Kp colour. The bounds of a QRect are inclusive,
// hence <=, and the rectangle must lie inside the image, because QImage::pixel gives no usable
// value outside it.
int MeasuredPixels(const QImage& img, QRect r) {
    int n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += (img.pixel(x, y) & 0xFFFFFF) == (kObservedKpColor & 0xFFFFFF) && qAlpha(img.pixel(x, y)) == 255;
    return n;
}

}  // namespace

TEST_F(SwpcWindow, FreshStartShowsLiveForecastMeasuredKpAndAlerts) {
    const TDateTime now = NowUT();
    // The served forecast starts on today's date, so one of its slots covers the present;
    // otherwise the slot lookup below would find nothing.
    const TDateTime day1 = DateOf(now);
    test::HttpServer server;
    const std::string threeDay = test::ShiftedThreeDay(day1);
    server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(threeDay));
    server.setBody(swpc::kKpIndexPath, QByteArray::fromStdString(test::ShiftedKpIndex(now)));
    server.setBody(swpc::kAlertsPath, QByteArray::fromStdString(test::CurrentAlerts(now)));
    {
        // The block ends the QFile's life, which flushes and closes the file before the window is
        // built and reads its settings.
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = public\nswpc = " + server.baseUrl() + "\nconnect_timeout_ms = 1000\n"
                 "response_timeout_ms = 800\n").toUtf8());
    }
    MainWindow w;
    w.show();
    Pump(100);
    w.Timer().stop();
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    EXPECT_FALSE(tabs->isTabEnabled(kTabForecast));
    Ticks(w, 6);  // the first forecast refresh
    // The download completes in the event loop, so the test has to pump. The condition is asserted
    // once more afterwards so that a failure prints the status text.
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    EXPECT_EQ(w.Kp().ForecastStatus, "Data valid #1");
    EXPECT_EQ(w.findChild<QLabel*>("Label11")->text(), "Data valid #1");
    EXPECT_TRUE(tabs->isTabEnabled(kTabForecast));
    // The public source must not touch /index.html, and the ticks so far must lead to a single
    // fetch of the product.
    EXPECT_EQ(server.hits("/index.html"), 0);
    EXPECT_EQ(server.hits(swpc::kThreeDayPath), 1);
    EXPECT_TRUE(QFile::exists(File("VLMRFCST.txt")));

    // Kp follows the forecast's slot of now.
    Ticks(w, 1);
    // Parsing the served text here gives the expected values; fixed numbers would not do, since
    // the slot depends on when the test runs.
    const swpc::ThreeDayForecast expected = swpc::ParseThreeDayForecast(threeDay);
    // Uses the window's own clock instead of `now`, which was read earlier: a slot border passed
    // in between would select another slot.
    const int slot = Find3DKpIndex(expected.forecast, w.Engine().State().ClockTime);
    ASSERT_GE(slot, 0);
    EXPECT_NEAR(double(w.Kp().Kp), double(expected.forecast.KpValues[slot]), 1e-9);
    EXPECT_EQ(w.findChild<QLabel*>("Text5")->text(),
              "Kp = " + QString::fromStdString(AppFormat::Fixed(expected.forecast.KpValues[slot], 2)));

    // Measured Kp: bars in the strip left of the forecast and "Kp now" from the estimate.
    PumpUntil([&] { return w.SpaceWeather().KIndex().ok; });
    ASSERT_TRUE(w.SpaceWeather().KIndex().ok);
    long double estimate = 0;
    EXPECT_TRUE(w.SpaceWeather().KpEstimateAt(now, estimate));
    tabs->setCurrentIndex(kTabForecast);
    Pump(100);
    const QImage plot = w.findChild<PictureView*>("Image58")->picture();
    ASSERT_FALSE(plot.isNull());
    // The last two arguments are width and height, so this covers eight slot widths and rows 80 to
    // 308.
    const QRect strip(int(KpPlotGeometry::kObservedLeft), 80, int(KpPlotGeometry::kObservedSlotWidth * 8), 229);
    // Only a lower limit, as the area of the bars depends on the served values.
    EXPECT_GT(MeasuredPixels(plot, strip), 100);
    w.grab().toImage().save(
        QString::fromStdString((test::OutputDir("screenshots") / "window-forecast-public.png").string()));

    // The alert button shows the warning in force and the forecast's summary.
    tabs->setCurrentIndex(kTabGlobe);
    Pump(50);
    w.findChild<QToolButton*>("Image45")->click();
    PumpUntil([&] { return w.Alerts().AlertNumber == 576; });
    EXPECT_EQ(w.Alerts().AlertNumber, 576);
    auto* banner = w.findChild<AlertBanner*>("Rectangle3");
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text().toStdString(), "   EXTENDED WARNING: Geomagnetic K-Index of 6 expected   NOAA 3-day FCST: " +
                                                expected.summary + "   ");

    // The settings control switches to the data server at once and saves the choice.
    auto* choice = w.findChild<QComboBox*>("SourcesChoice");
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->currentData().toString(), "public");
    // Finding the entry by its data keeps the test independent of the label shown to the user.
    choice->setCurrentIndex(choice->findData("server"));
    // The count includes failed attempts: the first was the public forecast, the second is the try
    // at the data server that ends without a connection.
    PumpUntil([&] { return w.Kp().DownloadCount == 2; });
    EXPECT_EQ(w.Hosts().sources, "server");
    EXPECT_EQ(ReadHostConfig(File("VLMRHOST.txt")).sources, "server");
    EXPECT_EQ(w.Kp().ForecastStatus, "No connection to forecast server");  // the placeholder data server
    EXPECT_EQ(server.hits(swpc::kThreeDayPath), 1);
    EXPECT_EQ(w.Kp().Forecast.KpValues, expected.forecast.KpValues);  // the slots stay
}

TEST_F(SwpcWindow, TheViewsShowHowOldTheForecastIs) {
    TDateTime now = EncodeDateTime(2026, 12, 14, 15, 10);
    test::HttpServer server;
    server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(test::ShiftedThreeDay(DateOf(now))));
    {
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = public\nswpc = " + server.baseUrl() + "\nconnect_timeout_ms = 1000\n"
                 "response_timeout_ms = 800\n").toUtf8());
    }
    // The clock lambda holds `now` by reference, so changing the variable later moves the window's
    // time. It must therefore be declared before the window and outlive it.
    MainWindow w([&now] { return now; });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 6);
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    // The views share the object name KpAge, so the search starts at the tab's own page. The
    // result is null if the page has no such label.
    auto age = [&](int tab) { return tabs->widget(tab)->findChild<QLabel*>("KpAge"); };
    // Amber text: the warning colour of an outdated forecast.
    auto amberPixels = [&](QLabel* l) {
        // Ranges are used instead of one exact colour, because smoothing blends the edges of the
        // letters with the background.
        const QImage img = l->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                n += c.red() > 180 && c.green() > 110 && c.green() < 200 && c.blue() < 110;
            }
        return n;
    };

    Ticks(w, 1);
    for (int tab : {kTabGlobe, kTabSky}) {
        ASSERT_NE(age(tab), nullptr);
        // isVisible() would be false for a label on a tab that is not in front; isHidden() looks
        // only at the label's own state.
        EXPECT_FALSE(age(tab)->isHidden());
        EXPECT_EQ(age(tab)->text(), "Forecast < 1 min old");
    }
    EXPECT_EQ(amberPixels(age(kTabGlobe)), 0);

    // The service fails from now on: four hours later the views say how old
    // the forecast is, in the warning colour, and no layout puts it on top of
    // another overlay.
    server.set(swpc::kThreeDayPath, test::Route{500, "down", 0, false, false});
    // Times count in days, so this adds four hours: 15:10 becomes 19:10.
    now += 4.0 / 24;
    Ticks(w, 1);
    PumpUntil([&] { return w.Kp().DownloadCount >= 2; });
    // A further tick after the failed download lets the labels show the result. Their 4 h also
    // proves that a failure does not restart the age.
    Ticks(w, 1);
    for (int tab : {kTabGlobe, kTabSky}) EXPECT_EQ(age(tab)->text(), "Forecast 4 h old");
    EXPECT_GT(amberPixels(age(kTabGlobe)), 10);
    const QRect r = age(kTabGlobe)->geometry();
    for (QLabel* other : tabs->widget(kTabGlobe)->findChildren<QLabel*>()) {
        // geometry() is relative to the parent, so only rectangles of labels with the same parent
        // can be compared.
        if (other != age(kTabGlobe) && other->isVisible() && other->parentWidget() == tabs->widget(kTabGlobe)) {
            EXPECT_FALSE(r.intersects(other->geometry())) << other->objectName().toStdString();
        }
    }
}
