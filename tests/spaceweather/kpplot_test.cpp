#include <gtest/gtest.h>

#include <QColor>

#include "spaceweather/fixtures.h"
#include "spaceweather/kpgauge.h"
#include "spaceweather/kpplot.h"
#include "support/testdirs.h"

using namespace velmora;
using G = KpPlotGeometry;

namespace {
const TDateTime kStart = EncodeDateTime(2026, 12, 14, 0, 0, 0);

KpPlotInput Input(std::vector<double> kp, int current, int nowSlot) {
    KpState s;
    s.Forecast = ParseServerForecast(test::ServerForecastText(kStart, kp)).forecast;
    GetCurrentKp3Day(s, kStart + 0.01);
    s.CurrentSlot = current;
    KpPlotInput in = KpPlotInputFrom(s, kStart + 0.01);
    in.NowSlot = nowSlot;
    return in;
}
QColor At(const QImage& img, double x, double y) {
    return QColor::fromRgba(img.pixel(static_cast<int>(x), static_cast<int>(y)));
}
int MidX(int slot) { return static_cast<int>((G::X(slot) + G::X(slot + 1)) / 2); }
}  // namespace

TEST(KpPlot, BarsAndFrame) {
    std::vector<double> kp(24, 2.0);
    kp[5] = 9.0;
    kp[7] = 0.0;
    const QImage img = Make3DayKpPlot(Input(kp, -1, -1));
    ASSERT_EQ(img.size(), QSize(450, 675));
    img.save(QString::fromStdString((test::OutputDir("pictures") / "kp-plot-bars.png").string()));
    // Outside the frame the picture is transparent.
    EXPECT_EQ(qAlpha(img.pixel(5, 200)), 0);
    // Kp 9 reaches y = 94: red fill below, frame background above.
    const QColor in9 = At(img, MidX(5), 100);
    EXPECT_GT(in9.red(), 100);
    EXPECT_LT(in9.green(), 60);
    const QColor above9 = At(img, MidX(5), 88);
    EXPECT_EQ(above9.rgb() & 0xFFFFFF, 0x001837u);
    // Kp 0 has no visible bar: the frame shows through just above the axis.
    EXPECT_EQ(At(img, MidX(7), 300).rgb() & 0xFFFFFF, 0x001837u);
    // A Kp 2 bar is green over the dark frame.
    const QColor in2 = At(img, MidX(0), 300);
    EXPECT_GT(in2.green(), in2.red() + 60);
}

TEST(KpPlot, OpaqueCurrentPeriodAndPickedOutline) {
    const std::vector<double> kp(24, 2.0);
    struct Case { int nowSlot; std::vector<int> opaque; };
    const Case cases[] = {{22, {22, 23}}, {-1, {0, 1}}, {4, {4, 5, 6}}};
    for (const Case& c : cases) {
        const QImage img = Make3DayKpPlot(Input(kp, 10, c.nowSlot));
        for (int i = 0; i < 24; ++i) {
            const bool opaque = std::find(c.opaque.begin(), c.opaque.end(), i) != c.opaque.end();
            const QColor px = At(img, MidX(i), 295);
            // Full green is 255; half over the dark frame is much less.
            if (opaque) EXPECT_EQ(px.green(), 255) << "slot " << i << " now " << c.nowSlot;
            else EXPECT_LT(px.green(), 200) << "slot " << i << " now " << c.nowSlot;
        }
    }
    // The picked slot's outline: red up to Kp 3, yellow above.
    for (auto [value, red] : {std::pair{3.0, true}, std::pair{3.33, false}}) {
        std::vector<double> k(24, 2.0);
        k[10] = value;
        const QImage img = Make3DayKpPlot(Input(k, 10, -1));
        const QColor edge = At(img, G::X(10), 250);
        EXPECT_GT(edge.red(), 200);
        if (red) EXPECT_LT(edge.green(), 80) << value;
        else EXPECT_GT(edge.green(), 200) << value;
    }
    const QImage full = Make3DayKpPlot(Input(test::SampleKp(), 1, 0));
    full.save(QString::fromStdString((test::OutputDir("pictures") / "kp-plot.png").string()));
}

TEST(KpPlot, ClicksMapToSlots) {
    EXPECT_EQ(KpPlotClickToBitmap(0, 0, 451, 676), QPoint(0, 0));
    EXPECT_EQ(KpPlotClickToBitmap(450, 675, 451, 676), QPoint(450, 675));
    EXPECT_EQ(KpPlotClickToBitmap(449, 674, 900, 1350), QPoint(225, 337));
    struct Case { QPoint p; int slot; };
    const Case cases[] = {
        {{69, 200}, -1}, {{200, 311}, -1}, {{200, 69}, -1}, {{391, 200}, -1},
        {{71, 200}, 0},  {{389, 200}, 23}, {{90, 200}, 1},  {{155, 310}, 6},
    };
    for (const Case& c : cases) EXPECT_EQ(KpPlotSlotAt(c.p), c.slot) << c.p.x() << "," << c.p.y();
    // Exactly on a slot border: slot 3 starts at 70 + 40 = 110.
    EXPECT_EQ(KpPlotSlotAt(QPoint(110, 200)), -1);
}

TEST(KpGauge, PointerToKp) {
    struct Case { double x, y; bool hit; double kp; };
    const Case cases[] = {
        {50, 10, true, 4.5},   // straight up
        {10, 50, true, 0.0},   // left
        {90, 50, true, 9.0},   // right
        {50, 47, false, 0},    // closer than 5 px
        {50, 60, false, 0},    // below the centre
        {50, -5, false, 0},    // farther than 50 px
    };
    for (const Case& c : cases) {
        const auto kp = GaugeKpFromPoint(c.x, c.y, 100, 100);
        EXPECT_EQ(kp.has_value(), c.hit) << c.x << "," << c.y;
        if (c.hit && kp) {
            EXPECT_NEAR(static_cast<double>(*kp), c.kp, 1e-9);
        }
    }
    EXPECT_DOUBLE_EQ(KpNeedleAngle(0), -90);
    EXPECT_DOUBLE_EQ(KpNeedleAngle(4.5L), 0);
    const QImage g = MakeKpGauge(7, 100);
    // The needle at Kp 7 points up and right (50 degrees): red pixels there.
    const QColor tip = QColor::fromRgba(g.pixel(50 + static_cast<int>(30 * std::sin(50 * M_PI / 180)),
                                                50 - static_cast<int>(30 * std::cos(50 * M_PI / 180))));
    EXPECT_GT(tip.red(), 150);
    EXPECT_GT(tip.alpha(), 150);
}
