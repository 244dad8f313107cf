#include <gtest/gtest.h>

#include <QColor>
#include <cmath>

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
    // The landscape design is 830 x 375 with the chart at the same design pixels.
    EXPECT_EQ(KpPlotClickToBitmap(830, 375, 831, 376, KpPlotArrangement::Landscape), QPoint(830, 375));
    EXPECT_EQ(KpPlotClickToBitmap(90 * 2, 200 * 2, 1661, 751, KpPlotArrangement::Landscape), QPoint(90, 200));
}

namespace {
// Kp 2, 5 and 8 in turn: green, yellow and red bars side by side.
std::vector<double> ThreeColours() {
    std::vector<double> kp(24);
    for (int i = 0; i < 24; ++i) kp[i] = 2.0 + 3.0 * (i % 3);
    return kp;
}

// Rows of a rectangle (device pixels) holding near-white text pixels.
int InkHeight(const QImage& img, QRect r) {
    int top = -1, bottom = -1;
    r = r.intersected(img.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = QColor::fromRgba(img.pixel(x, y));
            if (c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    return top < 0 ? 0 : bottom - top + 1;
}

// A design point's device pixel in a picture drawn with `layout`.
QPoint Device(const KpPlotLayout& layout, QPointF design, double ratio) {
    const QPointF p = layout.ToPicture(design) * ratio;
    return QPoint(int(std::floor(p.x())), int(std::floor(p.y())));
}
}  // namespace

TEST(KpPlot, DrawnAtTheRequestedSizeWithClicksOnTheirBars) {
    // The fixed form keeps the old geometry: the reference colours.
    KpPlotInput in = Input(ThreeColours(), -1, -1);
    const QImage fixed = Make3DayKpPlot(in);
    ASSERT_EQ(fixed.size(), QSize(kKpPlotWidth, kKpPlotHeight));
    struct Case {
        QSize size;
        double ratio;
        KpPlotArrangement arrangement;
    };
    const Case cases[] = {
        {{450, 675}, 1, KpPlotArrangement::Portrait},    {{900, 1350}, 1, KpPlotArrangement::Portrait},
        {{500, 900}, 2, KpPlotArrangement::Portrait},    {{1265, 576}, 1, KpPlotArrangement::Landscape},
        {{1140, 560}, 2, KpPlotArrangement::Landscape},  {{640, 400}, 1.5, KpPlotArrangement::Landscape},
        {{300, 200}, 1, KpPlotArrangement::Landscape},
    };
    for (const Case& c : cases) {
        const std::string where = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height()) + " @" +
                                  std::to_string(c.ratio);
        in.Size = c.size;
        in.PixelRatio = c.ratio;
        const QImage img = Make3DayKpPlot(in);
        EXPECT_EQ(img.size(), QSize(int(std::lround(c.size.width() * c.ratio)),
                                    int(std::lround(c.size.height() * c.ratio))))
            << where;
        EXPECT_DOUBLE_EQ(img.devicePixelRatio(), c.ratio) << where;
        const KpPlotLayout layout = KpPlotLayoutFor(QSizeF(c.size));
        EXPECT_EQ(layout.Arrangement, c.arrangement) << where;
        // Centred and as large as the room allows along one side.
        const QRectF content = layout.Content;
        EXPECT_TRUE(std::abs(content.width() - c.size.width()) < 1e-6 ||
                    std::abs(content.height() - c.size.height()) < 1e-6)
            << where;
        EXPECT_NEAR(content.center().x(), c.size.width() / 2.0, 1e-6) << where;
        // A click in the view anywhere over a bar chooses its slot, and the
        // picture shows that slot's bar there.
        for (int slot = 0; slot < 24; ++slot) {
            for (double fx : {0.3, 0.7}) {
                const QPointF design(G::X(slot) + fx * G::kSlotWidth, G::kBottom - 8);
                const QPointF view = layout.ToPicture(design);  // the view is as large as the picture
                const QPointF inContent = view - content.topLeft();
                const QPoint bitmap = KpPlotClickToBitmap(inContent.x(), inContent.y(), content.width() + 1,
                                                          content.height() + 1, layout.Arrangement);
                EXPECT_EQ(KpPlotSlotAt(bitmap), slot) << where << " at " << fx;
            }
            const QPointF centre(G::X(slot) + G::kSlotWidth / 2, G::kBottom - 8);
            const QColor want = At(fixed, centre.x(), centre.y());
            const QColor got = QColor::fromRgba(img.pixel(Device(layout, centre, c.ratio)));
            EXPECT_NEAR(got.red(), want.red(), 6) << where << " slot " << slot;
            EXPECT_NEAR(got.green(), want.green(), 6) << where << " slot " << slot;
            EXPECT_NEAR(got.blue(), want.blue(), 6) << where << " slot " << slot;
        }
        // Outside the design the picture is transparent.
        if (content.left() > 2) EXPECT_EQ(qAlpha(img.pixel(0, img.height() / 2)), 0) << where;
    }
    in.Size = {1265, 576};
    in.PixelRatio = 1;
    Make3DayKpPlot(in).save(QString::fromStdString((test::OutputDir("pictures") / "kp-plot-1265x576.png").string()));
}

TEST(KpPlot, LabelsGrowWithTheScaleAndNeverShrinkBelowElevenPixels) {
    const KpPlotInput base = Input(ThreeColours(), 10, 4);
    // "G1" stands over the Kp 5 line at the left of the frame.
    auto gLabelHeight = [&](QSize size, double ratio) {
        KpPlotInput in = base;
        in.Size = size;
        in.PixelRatio = ratio;
        const QImage img = Make3DayKpPlot(in);
        const KpPlotLayout l = KpPlotLayoutFor(size.isEmpty() ? QSizeF() : QSizeF(size));
        // Above the Kp 5 line, below the Kp 6 line: only the label is white there.
        const QPoint a = Device(l, QPointF(G::kLeft + 2, G::Y(6) + 3), ratio);
        const QPoint b = Device(l, QPointF(G::kLeft + 3 + G::kSlotWidth * 2, G::Y(5) - 2), ratio);
        return InkHeight(img, QRect(a, b)) / ratio;  // logical pixels
    };
    const double plain = gLabelHeight({}, 1);
    EXPECT_GE(plain, 7) << "a 12 px label";
    // The plot at the size the forecast tab gives it at 1920 x 1080.
    const double large = gLabelHeight({1265, 576}, 1);
    EXPECT_GE(large, 12) << "G labels at 1920 x 1080";
    EXPECT_GE(large, plain * 1.3);
    // The same at a pixel ratio of 2: as tall in logical pixels, twice the device pixels.
    EXPECT_NEAR(gLabelHeight({1265, 576}, 2), large, 1.0);
    // A small room scales the design down, but not the text below 11 px:
    // the weekday's capital under the axis (left of the day's tick) stays
    // as tall as an 11 px label's.
    auto weekdayHeight = [&](QSize size) {
        KpPlotInput in = base;
        in.Size = size;
        const QImage img = Make3DayKpPlot(in);
        const KpPlotLayout l = KpPlotLayoutFor(size.isEmpty() ? QSizeF() : QSizeF(size));
        return InkHeight(img, QRect(Device(l, QPointF(G::kLeft - 25, G::kBottom + 11), 1),
                                    Device(l, QPointF(G::kLeft - 2, G::kBottom + 48), 1)));
    };
    EXPECT_GE(weekdayHeight({}), 12) << "an 18 px label";
    EXPECT_GE(weekdayHeight({300, 200}), 7) << "at a scale of " << KpPlotLayoutFor(QSizeF(300, 200)).Scale;
}

TEST(KpPlot, FiguresBelowOrBesideTheChart) {
    // White text pixels in a design rectangle.
    auto text = [](const QImage& img, const KpPlotLayout& l, QRectF design) {
        const QRect r(Device(l, design.topLeft(), 1), Device(l, design.bottomRight(), 1));
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = QColor::fromRgba(img.pixel(x, y));
                n += c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200;
            }
        return n;
    };
    const QRectF below(60, 370, 380, 230), beside(430, 60, 390, 250);
    for (const QSize size : {QSize(450, 675), QSize(1265, 576)}) {
        const KpPlotLayout l = KpPlotLayoutFor(QSizeF(size));
        const QRectF where = l.Arrangement == KpPlotArrangement::Landscape ? beside : below;
        KpPlotInput in = Input(ThreeColours(), 10, 4);
        in.Size = size;
        EXPECT_GT(text(Make3DayKpPlot(in), l, where), 400) << size.width();
        in.CurrentSlot = -1;  // no figures
        EXPECT_EQ(text(Make3DayKpPlot(in), l, where), 0) << size.width();
    }
}

TEST(KpPlot, TheTimeAxisInLocalTime) {
    KpPlotInput in = Input(std::vector<double>(24, 0.0), -1, -1);
    EXPECT_EQ(KpPlotTimeAxisTitle(in), "Universal time (UT)");
    // Day two begins at slot 8 (00 UT); at UT + 1 h it begins an hour earlier.
    auto gridAt = [](const QImage& img, double x) {
        int red = 0;  // a faint white line over the dark frame, antialiased over two columns
        for (int dx = -1; dx <= 1; ++dx) red = std::max(red, At(img, std::floor(x) + dx, 120).red());
        return red > 0x20;
    };
    const double utMidnight = G::X(8), cetMidnight = G::X(8) - G::kSlotWidth / 3;
    const QImage utPlot = Make3DayKpPlot(in);
    EXPECT_TRUE(gridAt(utPlot, utMidnight));
    EXPECT_FALSE(gridAt(utPlot, cetMidnight));
    in.LocalOffsetSeconds = 3600;
    in.ZoneLabel = "CET";
    EXPECT_EQ(KpPlotTimeAxisTitle(in), "Local time (CET)");
    const QImage local = Make3DayKpPlot(in);
    EXPECT_TRUE(gridAt(local, cetMidnight));
    EXPECT_FALSE(gridAt(local, utMidnight));
    // The picked slot's hours are local too: 00-03 UT is 01-04 CET.
    in.CurrentSlot = 0;
    const QImage picked = Make3DayKpPlot(in);
    in.ZoneLabel = "UT";
    in.LocalOffsetSeconds = 0;
    EXPECT_NE(picked, Make3DayKpPlot(in));
    local.save(QString::fromStdString((test::OutputDir("pictures") / "kp-plot-cet.png").string()));
}

TEST(KpPlot, TheSlotOfNowOnThePlotsClock) {
    KpPlotInput in;
    for (int i = 0; i < kSlotCount; ++i) in.Forecast.KpTimes[i] = EncodeDateTime(2026, 12, 14, 0, 0, 0) + i * 0.125;
    in.SlotLabel = "15 UT";
    const struct {
        int nowSlot, offset;
        const char* zone;
        const char* want;
    } cases[] = {
        {5, 0, "UT", "15 UT"},     // the stored label on the UT clock
        {5, 3600, "CET", "16 CET"},
        {7, 3600, "CET", "22 CET"},
        {5, 19800, "IST", "20 IST"},  // half an hour past the hour: the hour
        {-1, 3600, "CET", "15 UT"},   // no slot of now: the stored label
    };
    for (const auto& c : cases) {
        in.NowSlot = c.nowSlot;
        in.LocalOffsetSeconds = c.offset;
        in.ZoneLabel = c.zone;
        EXPECT_EQ(KpPlotNowSlotLabel(in), c.want) << c.nowSlot << " " << c.zone;
    }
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
