// The whole application on a fresh data folder whose host file chooses
// the public sources, the forecasting service being a loopback server with
// the real products moved to now: a live forecast, measured Kp on the
// forecast tab and an alert banner, with no data server at all.

#include <gtest/gtest.h>

#include <QDateTime>
#include <QImage>
#include <cstdlib>

#include "appprocess.h"
#include "common/appformat.h"
#include "sources/swpc_fixtures.h"
#include "spaceweather/kpplot.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "xinput.h"

using namespace velmora;
using namespace velmora::test;

namespace {

constexpr int kTickWaitMs = 90000;
constexpr int kMessageWaitMs = 30000;

TDateTime NowUtcE2e() {
    return FromUnixSeconds(QDateTime::currentMSecsSinceEpoch() / 1000.0);
}

// Pixels within a few levels of the measured-Kp colour.
int MeasuredPixels(const QImage& img) {
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QRgb p = img.pixel(x, y);
            if (std::abs(qRed(p) - qRed(kObservedKpColor)) < 10 && std::abs(qGreen(p) - qGreen(kObservedKpColor)) < 10 &&
                std::abs(qBlue(p) - qBlue(kObservedKpColor)) < 10)
                ++n;
        }
    return n;
}

}  // namespace

TEST(EndToEnd, PublicSourcesOutOfTheBox) {
    const TDateTime now = NowUtcE2e();
    const std::string threeDay = ShiftedThreeDay(DateOf(now));
    const swpc::ThreeDayForecast expected = swpc::ParseThreeDayForecast(threeDay);
    ASSERT_EQ(expected.code, kForecastOk);
    HttpServer server;
    server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(threeDay));
    server.setBody(swpc::kKpIndexPath, QByteArray::fromStdString(ShiftedKpIndex(now)));
    server.setBody(swpc::kAlertsPath, QByteArray::fromStdString(CurrentAlerts(now)));

    AppRun run("public-sources");
    run.setPublicService(server.baseUrl(), 3000, 5000);
    ASSERT_TRUE(run.start());
    const auto win = run.window();
    ASSERT_TRUE(win.has_value()) << "no window; " << run.errorOutput().toStdString();
    ASSERT_TRUE(PointerInputAvailable());

    // The forecast on the sixth tick: "Data valid #1", saved, and Kp follows it.
    ASSERT_TRUE(run.waitFor("tick", "6 forecast", kTickWaitMs)) << run.errorOutput().toStdString();
    ASSERT_TRUE(run.waitFor("message", "Data valid #1", kMessageWaitMs))
        << run.texts("message").join(" / ").toStdString();
    KpForecast copy;
    EXPECT_EQ(ReadForecastFile(run.path("VLMRFCST.txt").toStdString(), copy), 24);
    EXPECT_EQ(copy.KpValues, expected.forecast.KpValues);
    QStringList allowed;  // the slot of now, or the next one when a boundary passes meanwhile
    for (double later : {0.0, 0.01}) {
        const int slot = Find3DKpIndex(expected.forecast, NowUtcE2e() + later);
        if (slot >= 0)
            allowed << "Kp = " + QString::fromStdString(AppFormat::Fixed(expected.forecast.KpValues[slot], 2));
    }
    const auto kp = run.waitFor("kp", allowed.value(0), 5000);
    EXPECT_TRUE(kp || run.find("kp", allowed.value(1))) << run.texts("kp").join(", ").toStdString();

    // The forecast tab is enabled and shows the measured Kp beside the forecast.
    ASSERT_TRUE(WheelAt(win->x + 12, win->y + 8, 3));
    const auto shown = run.waitFor("tab", "4 FCST", kMessageWaitMs);
    ASSERT_TRUE(shown) << "forecast tab not reached; tabs: " << run.texts("tab").join(", ").toStdString();
    for (int k = 0; k < 20; ++k) Pump(100);
    const QImage fcst = run.screenshot();
    fcst.save(QString::fromStdString((OutputDir("e2e") / "public-sources-fcst.png").string()));
    EXPECT_GT(MeasuredPixels(fcst), 100);

    // Back on the globe, the alert button shows the warning in force and the summary.
    ASSERT_TRUE(WheelAt(win->x + 12, win->y + 8, -3));
    ASSERT_TRUE(run.waitFor("tab", "1 GLOBE", kMessageWaitMs));
    Pump(300);
    ASSERT_TRUE(ClickAt(win->x + 12, win->y + win->height - 12));
    const QString bannerText =
        "EXTENDED WARNING: Geomagnetic K-Index of 6 expected   NOAA 3-day FCST: " + QString::fromStdString(expected.summary);
    EXPECT_TRUE(run.waitFor("banner", bannerText, kMessageWaitMs)) << run.texts("banner").join(" / ").toStdString();

    // One GET per product, never the data server's probe.
    EXPECT_EQ(server.hits("/index.html"), 0);
    EXPECT_EQ(server.hits(swpc::kThreeDayPath), 1);
    EXPECT_EQ(server.hits(swpc::kKpIndexPath), 1);
    EXPECT_EQ(server.hits(swpc::kAlertsPath), 1);
    EXPECT_TRUE(run.running());
    EXPECT_EQ(run.terminate(), 0);
}
