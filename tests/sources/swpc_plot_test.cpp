// Measured Kp on the forecast plot: the strip of the day before day one,
// narrow bars over the forecast slots and the legend, by their pixels.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/forecastcontroller.h"
#include "app/spaceweathersource.h"
#include "common/fileio.h"
#include "net/dataserverclient.h"
#include "sources/swpc_fixtures.h"
#include "spaceweather/fixtures.h"
#include "spaceweather/kpplot.h"
#include "support/testdirs.h"
#include "support/timeouts.h"

using namespace velmora;
using G = KpPlotGeometry;

namespace {
const TDateTime kDay1 = EncodeDateTime(2026, 12, 14);

KpPlotInput Input() {
    KpState s;
    s.Forecast = ParseServerForecast(test::ServerForecastText(kDay1, std::vector<double>(24, 1.0))).forecast;
    return KpPlotInputFrom(s, kDay1 + 0.2);
}

bool Measured(QRgb p) {
    return qAlpha(p) == 255 && (p & 0xFFFFFF) == (kObservedKpColor & 0xFFFFFF);
}

// Pixels of the measured colour in a rectangle.
int Count(const QImage& img, QRectF r) {
    int n = 0;
    for (int y = int(r.top()); y < int(r.bottom()); ++y)
        for (int x = int(r.left()); x < int(r.right()); ++x) n += Measured(img.pixel(x, y));
    return n;
}

QRectF StripBar(int k, double kp) {
    const double x = G::kObservedLeft + G::kObservedSlotWidth * k;
    return QRectF(QPointF(x + 1.5, G::Y(kp) + 2), QPointF(x + G::kObservedSlotWidth - 1.5, G::kBottom - 2));
}
}  // namespace

TEST(SwpcPlot, MeasuredKpLeftOfAndOverTheForecast) {
    KpPlotInput in = Input();
    for (int k = 0; k < 8; ++k) in.Observed.push_back({kDay1 - 1 + 0.125 * k, 4.0, k >= 7});
    in.Observed.push_back({kDay1, 6.0, false});
    in.Observed.push_back({kDay1 + 0.125, 6.0, true});
    const QImage img = Make3DayKpPlot(in);
    img.save(QString::fromStdString((test::OutputDir("pictures") / "kp-plot-measured.png").string()));
    const QImage plain = Make3DayKpPlot(Input());

    // Observed: solid bars in the strip, up to Kp 4 (y 214) and no higher.
    const QRectF solid = StripBar(0, 4.0);
    const int area = (int(solid.right()) - int(solid.left())) * (int(solid.bottom()) - int(solid.top()));
    EXPECT_EQ(Count(img, solid), area);
    EXPECT_EQ(Count(img, QRectF(QPointF(solid.left(), G::Y(4.0) - 10), QPointF(solid.right(), G::Y(4.0) - 2))), 0);
    EXPECT_EQ(Count(plain, solid), 0);
    EXPECT_EQ(qAlpha(plain.pixel(int(solid.center().x()), int(solid.center().y()))), 0);
    // Estimated: hatched, so only part of the bar.
    const int hatched = Count(img, StripBar(7, 4.0));
    EXPECT_GT(hatched, area / 8);
    EXPECT_LT(hatched, area * 3 / 4);
    // Over slot 0 of the forecast a narrow bar reaches Kp 6 (the forecast bar only Kp 1).
    const double mid = (G::X(0) + G::X(1)) / 2;
    EXPECT_TRUE(Measured(img.pixel(int(mid), int(G::Y(5.5)))));
    EXPECT_FALSE(Measured(img.pixel(int(G::X(0) + 1.5), int(G::Y(0.5)))));  // the forecast bar beside it
    EXPECT_FALSE(Measured(plain.pixel(int(mid), int(G::Y(5.5)))));
    // The legend along the top of the frame.
    EXPECT_GT(Count(img, QRectF(G::kLeft + 30, G::kTop + 4, 11, 11)), 50);
    EXPECT_EQ(Count(plain, QRectF(G::kLeft, G::kTop, 320, 20)), 0);
}

TEST(SwpcPlot, AStaleProductsPredictionsAreNoMeasuredBars) {
    // The K-index kept from a run two days back: its estimates end on the
    // afternoon of 12 December; what it predicted for the days since lies
    // in the past now.
    const TDateTime now = kDay1 + 0.7;
    struct Case { const char* name; TDateTime productTime; bool bars; };
    const Case cases[] = {
        {"fresh product", now, true},
        {"product from two days back", kDay1 - 2, false},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const std::string product = test::ShiftedKpIndex(c.productTime);
        ASSERT_TRUE(WriteFileAtomically(dir.filePath(kKIndexCopyFileName).toStdString(), product));
        int predictedInView = 0;
        for (const swpc::KpRow& r : swpc::ParseKpIndexForecast(product).rows)
            predictedInView += r.kind == swpc::KpKind::Predicted && r.time >= kDay1 - 1 && r.time <= now;
        if (!c.bars) {
            ASSERT_GT(predictedInView, 8) << "the stale product predicts the days now shown";
        }

        KpState state;
        HostConfig hosts;  // the public sources
        DataServerClient client{"http://127.0.0.1:9", test::ShortTimeouts()};
        ForecastController ctl{state, client, dir.filePath("VLMRFCST.txt"), [now] { return now; }};
        SpaceWeatherSource source{hosts, client, ctl, [now] { return now; }, nullptr, dir.path()};
        ASSERT_TRUE(source.KIndex().ok) << c.name;

        KpPlotInput in = Input();
        in.Observed = source.ObservedFor(in.Forecast, now);
        const QImage img = Make3DayKpPlot(in);
        // The strip of the day before and the slots up to now.
        const int strip = Count(img, QRectF(QPointF(G::kObservedLeft, G::kTop + 20),
                                            QPointF(G::kObservedLeft + 8 * G::kObservedSlotWidth, G::kBottom)));
        const int overSlots = Count(img, QRectF(QPointF(G::X(0), G::kTop + 20), QPointF(G::X(6), G::kBottom)));
        if (c.bars) {
            EXPECT_GT(strip + overSlots, 100) << c.name;
        } else {
            EXPECT_TRUE(in.Observed.empty()) << c.name;
            EXPECT_EQ(strip, 0) << c.name;
            EXPECT_EQ(overSlots, 0) << c.name;
        }
    }
}
