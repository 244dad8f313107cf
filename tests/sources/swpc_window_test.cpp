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

class SwpcWindow : public test::DataFolderTest {};

void Ticks(MainWindow& w, int n) {
    for (int k = 0; k < n; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
        Pump(30);
    }
}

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
    const TDateTime day1 = DateOf(now);
    test::HttpServer server;
    const std::string threeDay = test::ShiftedThreeDay(day1);
    server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(threeDay));
    server.setBody(swpc::kKpIndexPath, QByteArray::fromStdString(test::ShiftedKpIndex(now)));
    server.setBody(swpc::kAlertsPath, QByteArray::fromStdString(test::CurrentAlerts(now)));
    {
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
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    EXPECT_EQ(w.Kp().ForecastStatus, "Data valid #1");
    EXPECT_EQ(w.findChild<QLabel*>("Label11")->text(), "Data valid #1");
    EXPECT_TRUE(tabs->isTabEnabled(kTabForecast));
    EXPECT_EQ(server.hits("/index.html"), 0);
    EXPECT_EQ(server.hits(swpc::kThreeDayPath), 1);
    EXPECT_TRUE(QFile::exists(File("VLMRFCST.txt")));

    // Kp follows the forecast's slot of now.
    Ticks(w, 1);
    const swpc::ThreeDayForecast expected = swpc::ParseThreeDayForecast(threeDay);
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
    const QRect strip(int(KpPlotGeometry::kObservedLeft), 80, int(KpPlotGeometry::kObservedSlotWidth * 8), 229);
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
    choice->setCurrentIndex(choice->findData("server"));
    PumpUntil([&] { return w.Kp().DownloadCount == 2; });
    EXPECT_EQ(w.Hosts().sources, "server");
    EXPECT_EQ(ReadHostConfig(File("VLMRHOST.txt")).sources, "server");
    EXPECT_EQ(w.Kp().ForecastStatus, "No connection to forecast server");  // the placeholder data server
    EXPECT_EQ(server.hits(swpc::kThreeDayPath), 1);
    EXPECT_EQ(w.Kp().Forecast.KpValues, expected.forecast.KpValues);  // the slots stay
}
