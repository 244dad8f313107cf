// Screenshots of the sun view for Tromsø on a winter and a summer day, on
// the real (virtual) X display.
#include <gtest/gtest.h>

#include <QPixmap>
#include <QSignalSpy>
#include <QTest>

#include "astro/bodies.h"
#include "common/datetime.h"
#include "sun/sunview.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

QImage Shoot(TDateTime t, const char* file) {
    SunView view;
    view.resize(400, 640);
    view.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    SunViewInput in;
    UpdateBodies(in.Eph, t);
    in.Latitude = 69.65L;
    in.Longitude = 18.96L;
    in.ClockTime = t;
    in.StationLabel = "Tromsø";
    in.Kp = 4;
    QSignalSpy ready(&view, &SunView::dayColourReady);
    view.ComputeSunMoonDay(in);
    EXPECT_TRUE(ready.wait(10000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return view.PerezOpacity() >= 1.0; }, 3000));
    QTest::qWait(50);
    const QImage shot = view.grab().toImage();
    shot.save(QString::fromStdString((test::OutputDir("screenshots") / file).string()));
    return shot;
}

// Mean colour of a box of the shot.
QColor Mean(const QImage& img, QRect r) {
    long rs = 0, gs = 0, bs = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QRgb c = img.pixel(x, y);
            rs += qRed(c);
            gs += qGreen(c);
            bs += qBlue(c);
            ++n;
        }
    return QColor(int(rs / n), int(gs / n), int(bs / n));
}

}  // namespace

TEST(SunViewScreenshot, TromsoWinterAndSummer) {
    const QImage winter = Shoot(EncodeDateTime(2026, 12, 14, 11), "sun_tromso_winter.png");
    const QImage summer = Shoot(EncodeDateTime(2026, 6, 21, 11), "sun_tromso_summer.png");
    ASSERT_FALSE(winter.isNull());
    ASSERT_FALSE(summer.isNull());
    // The sky picture under the frame at local midday, high in the sky: the
    // summer sky is bright blue, the December sky (Sun below the horizon) dark.
    SunView probe;
    probe.resize(400, 640);
    const QRectF plot = probe.PlotRect();
    const auto at = [&](double bx, double by) {
        return QPoint(int(plot.x() + bx * plot.width() / 450.0), int(plot.y() + by * plot.height() / 675.0));
    };
    const QRect box(at(PlotX(10.5), 90), at(PlotX(11.5), 110));
    const QColor s = Mean(summer, box), w = Mean(winter, box);
    EXPECT_GT(s.blue(), 150);
    EXPECT_GT(s.blue(), s.red());
    EXPECT_GT(s.value(), w.value() + 60);
}
