#include <gtest/gtest.h>

#include <QColor>
#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QToolButton>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <cmath>

#include "astro/bodies.h"
#include "common/appformat.h"
#include "common/datetime.h"
#include "sun/sunday.h"
#include "sun/sunpictures.h"
#include "sun/sunview.h"
#include "support/clocks.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

struct Fixture {
    Ephemeris eph;
    SunMoonDay day;
};

Fixture Compute(long double lat, long double lon, TDateTime t) {
    Fixture f;
    UpdateBodies(f.eph, t);
    Ephemeris scratch = f.eph;
    ComputeSunMoonDay(f.day, scratch, lat, lon, t);
    return f;
}

QImage Plot(const Fixture& f, const QString& label = "Station") {
    SunPlotInput in;
    in.Eph = f.eph;
    in.Kp = 3;
    in.StationLabel = label;
    return MakeSunMoonElevationplot(f.day, in);
}

bool IsBrownish(QRgb c) {
    // Brown FFA52A2A at half opacity over nothing: red clearly above green and blue.
    return qAlpha(c) > 100 && qRed(c) > qGreen(c) + 40 && qRed(c) > qBlue(c) + 40;
}

int CountColour(const QImage& img, QRect area, bool (*pred)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += pred(img.pixel(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(SunPictures, PlotAtPolarDayKeepsGroundBand) {
    const Fixture f = Compute(78.2L, 15.6L, EncodeDateTime(2026, 6, 20, 10, 30));
    const QImage img = Plot(f, "Longyearbyen");
    ASSERT_EQ(img.size(), QSize(kPlotWidth, kPlotHeight));
    img.save(QString::fromStdString((test::OutputDir("sun") / "plot_78N_june.png").string()));
    const int b = ElevationScaleBottom(f.day.MinElevation);
    ASSERT_LE(b, -10);
    // The band between 0 and the bottom of the scale is brown over most of the frame's width.
    const int y0 = static_cast<int>(PlotY(0, b)) + 4;
    const int y1 = kFrameBottom - 4;
    ASSERT_GE(y1 - y0, 5);  // at least 10 degrees: 240*10/100 px minus margins
    const int brown = CountColour(img, QRect(QPoint(kFrameLeft + 4, y0), QPoint(kFrameRight - 4, y1)),
                                  IsBrownish);
    EXPECT_GT(brown, (kFrameRight - kFrameLeft - 8) * (y1 - y0 + 1) / 2);
    // Above the horizon, far from the curves, nothing brown.
    EXPECT_FALSE(IsBrownish(img.pixel(kFrameLeft + 10, kFrameTop + 10)));
    // The frame is white and opaque; outside it the bitmap is transparent.
    const QRgb frame = img.pixel(kFrameLeft, (kFrameTop + kFrameBottom) / 2 + 3);
    EXPECT_GT(qAlpha(frame), 200);
    EXPECT_GT(qRed(frame), 200);
    EXPECT_GT(qBlue(frame), 200);
    EXPECT_EQ(qAlpha(img.pixel(kPlotWidth - 2, kPlotHeight - 2)), 0);
}

TEST(SunPictures, SunMarkerAtSelectedHourAndSelectionRing) {
    Fixture f = Compute(48.14L, 11.58L, EncodeDateTime(2026, 6, 21, 11));
    ASSERT_EQ(f.day.SelectedHour, 11);
    const int b = ElevationScaleBottom(f.day.MinElevation);
    const QPointF sun(PlotX(11), PlotY(static_cast<double>(f.day.SunElevation[11]), b));
    QImage img = Plot(f);
    // Centre of the Sun's disc: orange.
    const QRgb c = img.pixel(sun.toPoint() + QPoint(0, 6));
    EXPECT_GT(qRed(c), 200);
    EXPECT_GT(qGreen(c), 120);
    EXPECT_LT(qBlue(c), 80);
    // No ring without a click; with a click near the Sun a red ring of radius 24.
    const QPoint ringPoint = sun.toPoint() + QPoint(-24, 0);
    const auto isRed = [](QRgb p) { return qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90 && qAlpha(p) > 150; };
    bool redBefore = false, redAfter = false;
    for (int dx = -2; dx <= 2; ++dx) redBefore |= isRed(img.pixel(ringPoint + QPoint(dx, 0)));
    f.day.PendingClickY = static_cast<int>(sun.y());
    img = Plot(f);
    for (int dx = -2; dx <= 2; ++dx) redAfter |= isRed(img.pixel(ringPoint + QPoint(dx, 0)));
    EXPECT_FALSE(redBefore);
    EXPECT_TRUE(redAfter);
}

TEST(SunPictures, PlotDrawnAtItsSizeWithALegendAndNoSidewaysText) {
    const Fixture f = Compute(48.14L, 11.58L, EncodeDateTime(2026, 6, 21, 11));
    const int b = ElevationScaleBottom(f.day.MinElevation);
    const QPointF sun(PlotX(11), PlotY(static_cast<double>(f.day.SunElevation[11]), b) + 6);
    const QPointF frame(kFrameLeft, (kFrameTop + kFrameBottom) / 2.0 + 3);
    const auto white = [](QRgb p) { return qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) > 200; };
    // Rows holding white pixels in a design rectangle.
    const auto inkRows = [&](const QImage& img, QRectF content, double k, QRectF design) {
        const double sc = content.width() / kPlotWidth;
        const auto dev = [&](double origin, double d) { return int((origin + d * sc) * k); };
        int rows = 0;
        for (int y = dev(content.y(), design.top()); y < dev(content.y(), design.bottom()); ++y)
            for (int x = dev(content.x(), design.left()); x < dev(content.x(), design.right()); ++x)
                if (white(img.pixel(x, y))) {
                    ++rows;
                    break;
                }
        return rows;
    };
    const QImage fixed = Plot(f);
    const int titleRows = inkRows(fixed, QRectF(0, 0, kPlotWidth, kPlotHeight), 1, QRectF(0, 8, kPlotWidth, 32));
    EXPECT_GE(titleRows, 11);
    const struct {
        QSize size;
        double ratio;
    } cases[] = {{{450, 675}, 1}, {{900, 1350}, 1}, {{600, 900}, 2}, {{700, 800}, 1}, {{300, 450}, 1}};
    for (const auto& c : cases) {
        const std::string where = std::to_string(c.size.width()) + "x" + std::to_string(c.size.height());
        SunPlotInput in;
        in.Eph = f.eph;
        in.StationLabel = "Munich";
        in.Size = c.size;
        in.PixelRatio = c.ratio;
        const QImage img = MakeSunMoonElevationplot(f.day, in);
        ASSERT_EQ(img.size(), c.size * c.ratio) << where;
        const QRectF content = SunPlotContent(QSizeF(c.size));
        EXPECT_NEAR(content.width() / content.height(), double(kPlotWidth) / kPlotHeight, 1e-9);
        const double s = content.width() / kPlotWidth;
        const auto at = [&](QPointF design) {
            return img.pixel(QPoint(int((content.x() + design.x() * s) * c.ratio), int((content.y() + design.y() * s) * c.ratio)));
        };
        // The frame and the Sun's disc where the design puts them.
        EXPECT_TRUE(white(at(frame))) << where;
        EXPECT_GT(qRed(at(sun)), 180) << where;
        EXPECT_GT(qGreen(at(sun)), 100) << where;
        EXPECT_LT(qBlue(at(sun)), 80) << where;
        // The curves' legend right of the frame: an orange and a yellow sample.
        bool orange = false, yellow = false;
        for (double y = kFrameTop; y < kFrameTop + 60; y += 0.5) {
            const QRgb p = qUnpremultiply(at(QPointF(kFrameRight + 11, y)));  // half transparent
            orange |= qAlpha(p) > 80 && qRed(p) > 200 && qGreen(p) > 130 && qGreen(p) < 200 && qBlue(p) < 60;
            yellow |= qAlpha(p) > 80 && qRed(p) > 200 && qGreen(p) > 230 && qBlue(p) < 60;
        }
        EXPECT_TRUE(orange) << where;
        EXPECT_TRUE(yellow) << where;
        // Nothing written sideways along the frame's sides any more.
        const double k = c.ratio;
        EXPECT_EQ(inkRows(img, content, k, QRectF(kFrameRight + 4, kFrameTop + 70, 50, 160)), 0) << where;
        EXPECT_EQ(inkRows(img, content, k, QRectF(0, kFrameTop + 20, 16, 200)), 0) << where;
        // The title grows with the plot (and never shrinks under 11 px).
        const double grown = inkRows(img, content, k, QRectF(0, 8, kPlotWidth, 32)) / k;
        EXPECT_GE(grown, std::max(8.0, titleRows * s - 2)) << where;
        img.save(QString::fromStdString((test::OutputDir("sun") / ("plot_" + where + ".png")).string()));
    }
}

// Every time the plot prints is read on its clock, each instant at its own
// offset: the hour labels, the -10 degree line and the table's time; the
// caption names the clock. The UT clock keeps the UT texts.
TEST(SunPictures, TimeTextsReadTheChosenClock) {
    const TDateTime oct25 = EncodeDateTime(2026, 10, 25);
    struct Case {
        const char* name;
        TDateTime t;
        double lat, lon;
        ReadingClock clock;
        const char* caption;
    };
    const Case cases[] = {
        {"UT", EncodeDateTime(2026, 12, 14, 15, 10), 59.91, 10.75, {}, "Universal time (UT)"},
        {"CET in winter", EncodeDateTime(2026, 12, 14, 15, 10), 59.91, 10.75, FixedReadingClock(3600, "CET"),
         "Local time (CET)"},
        {"CEST in summer", EncodeDateTime(2026, 5, 1, 21, 0), 59.91, 10.75, FixedReadingClock(7200, "CEST"),
         "Local time (CEST)"},
        {"summer time ends during the day", oct25 + 17.0 / 24, 59.91, 10.75, test::SummerTimeEndsAt(oct25 + 1.0 / 24),
         "Local time (CEST/CET)"},
        {"a half-hour zone", EncodeDateTime(2026, 3, 20, 4, 0), 28.61, 77.21, FixedReadingClock(19800, "IST"),
         "Local time (IST)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fixture f = Compute(c.lat, c.lon, c.t);
        const SunPlotTimeTexts ut = SunPlotTimes(f.day, {});
        const SunPlotTimeTexts on = SunPlotTimes(f.day, c.clock);
        EXPECT_EQ(on.AxisCaption.toStdString(), c.caption);
        for (int k = 0; k < 5; ++k) {
            const TDateTime at = f.day.HourTime[static_cast<std::size_t>(6 * k)];
            EXPECT_EQ(ut.HourLabels[k].toStdString(), AppFormat::Time(at).substr(0, 5)) << "hour " << 6 * k;
            EXPECT_EQ(on.HourLabels[k].toStdString(), test::ShiftedHourMinute(ut.HourLabels[k].toStdString(), c.clock.OffsetAt(at)))
                << "hour " << 6 * k;
        }
        // The table's time of the selected hour.
        const TDateTime sel = f.day.HourTime[static_cast<std::size_t>(f.day.SelectedHour)];
        EXPECT_EQ(ut.TimeRow.toStdString(), AppFormat::Time(sel) + " UT");
        EXPECT_EQ(on.TimeRow.toStdString(),
                  test::ShiftedHourMinute(AppFormat::Time(sel), c.clock.OffsetAt(sel)) + AppFormat::Time(sel).substr(5) + " " +
                      c.clock.ZoneAt(sel));
        // The -10 degree crossings: T1 and T2 each on its own offset.
        ASSERT_TRUE(f.day.DarkKnown);
        std::string expected = "Sun at -10° at";
        for (const auto& [name, timeOfDay] : {std::pair{"T1", f.day.DarkEnd}, std::pair{"T2", f.day.DarkStart}}) {
            const TDateTime at = f.day.HourTime[0] + static_cast<TDateTime>(timeOfDay);
            const std::string hhmm = AppFormat::Time(at).substr(0, 5);
            EXPECT_NE(ut.DarkLine.toStdString().find(std::string(name) + " " + hhmm + " UT"), std::string::npos)
                << ut.DarkLine.toStdString();
            expected += std::string(name == std::string("T1") ? " " : ", ") + name + " " +
                        test::ShiftedHourMinute(hhmm, c.clock.OffsetAt(at)) + " " + c.clock.ZoneAt(at);
        }
        EXPECT_EQ(on.DarkLine.toStdString(), expected);
    }
    // The plot draws these texts: another clock, another picture.
    const Fixture f = Compute(59.91, 10.75, EncodeDateTime(2026, 12, 14, 15, 10));
    SunPlotInput in;
    in.Eph = f.eph;
    const QImage inUt = MakeSunMoonElevationplot(f.day, in);
    in.Clock = FixedReadingClock(3600, "CET");
    EXPECT_NE(MakeSunMoonElevationplot(f.day, in), inUt);
}

TEST(SunPictures, DayColourPicture) {
    Ephemeris eph;
    UpdateBodies(eph, EncodeDateTime(2026, 6, 21));
    const auto grid = ComputeDayColourGrid(eph, 69.65L, 18.96L, EncodeDateTime(2026, 6, 21));
    const int bottom = -40;
    const QImage img = DrawDayColourPicture(grid, bottom);
    ASSERT_EQ(img.size(), QSize(320, 240));
    img.save(QString::fromStdString((test::OutputDir("sun") / "daycolour_tromso_june.png").string()));
    // Cell (i, k) is drawn at x = 320/90*i.., y from 240*(90-el)/130.
    for (int i : {0, 30, 45, 89}) {
        for (int k : {0, 10, 29}) {
            const double x = 320.0 / 90 * (i + 0.5);
            const double y = 240.0 * (90 - (3 * k + 1.5)) / (90 - bottom);
            EXPECT_EQ(img.pixel(static_cast<int>(x), static_cast<int>(y)), grid[i * 30 + k]) << i << "," << k;
        }
    }
    // Below 0 degrees: transparent.
    EXPECT_EQ(qAlpha(img.pixel(160, 239)), 0);
    EXPECT_EQ(qAlpha(img.pixel(10, static_cast<int>(240.0 * 90 / 130) + 2)), 0);
    // A wrong-sized grid gives an empty (transparent) picture rather than reading past it.
    const QImage none = DrawDayColourPicture({1, 2, 3}, -10);
    EXPECT_EQ(qAlpha(none.pixel(100, 100)), 0);
}

TEST(SunPictures, DomePictureInSkyProjection) {
    Ephemeris eph;
    const TDateTime t = EncodeDateTime(2026, 6, 21, 10);
    UpdateBodies(eph, t);
    const auto grid = ComputeDomeColourGrid(eph, 60, 10, t);
    const QImage img = DrawDomePicture(grid);
    ASSERT_EQ(img.size(), QSize(640, 640));
    img.save(QString::fromStdString((test::OutputDir("sun") / "dome_60N.png").string()));
    // Projection: zenith at the centre, north up, east right, horizon at 640/2.7.
    EXPECT_NEAR(DomeProject(0, 90).x(), 320, 1e-9);
    EXPECT_NEAR(DomeProject(0, 0).y(), 320 - 640 / 2.7, 1e-9);
    EXPECT_GT(DomeProject(90, 0).x(), 320);
    // Cells: the pixel at the middle of cell (j, i) carries its colour.
    for (int j : {0, 31, 60, 100}) {
        for (int i : {2, 10, 15}) {  // near the zenith cells shrink below the outline width
            const QPointF pt = DomeProject(3 * j + 1.5, 3 * i + 1.5);
            EXPECT_EQ(img.pixel(pt.toPoint()), grid[j * 31 + i]) << j << "," << i;
        }
    }
    // Outside the horizon and in the corners: transparent.
    EXPECT_EQ(qAlpha(img.pixel(2, 2)), 0);
    const QPointF below = DomeProject(45, -6);
    EXPECT_EQ(qAlpha(img.pixel(below.toPoint())), 0);
}

TEST(SunView, BackgroundJobsAndSelection) {
    SunView view;
    view.resize(320, 520);
    SunViewInput in;
    const TDateTime t = EncodeDateTime(2026, 6, 21, 12);
    UpdateBodies(in.Eph, t);
    in.Latitude = 69.65L;
    in.Longitude = 18.96L;
    in.ClockTime = t;
    in.StationLabel = "Tromsø";
    const Ephemeris before = in.Eph;
    QSignalSpy ready(&view, &SunView::dayColourReady);
    view.ComputeSunMoonDay(in);
    EXPECT_FALSE(view.PlotImage().isNull());
    EXPECT_EQ(view.Day().PlotLabel, "Tromsø");
    ASSERT_TRUE(ready.wait(10000));
    EXPECT_FALSE(view.DayColourImage().isNull());
    EXPECT_FALSE(view.PerezJobRunning());
    EXPECT_EQ(in.Eph.Bodies[kSun].RA, before.Bodies[kSun].RA);

    // Same station and date again: the picture is kept, no new job.
    view.ComputeSunMoonDay(in);
    EXPECT_FALSE(view.PerezJobRunning());

    // The observer moves under the same label: the picture is rebuilt.
    in.Latitude = 50;
    ready.clear();
    view.ComputeSunMoonDay(in);
    EXPECT_TRUE(view.PerezJobRunning());
    ASSERT_TRUE(ready.wait(10000));
    // A new day under the same label and place: rebuilt as well.
    in.ClockTime += 1;
    ready.clear();
    view.ComputeSunMoonDay(in);
    EXPECT_TRUE(view.PerezJobRunning());
    ASSERT_TRUE(ready.wait(10000));

    // Two quick station changes: only the newest result is installed.
    in.StationLabel = "A";
    view.ComputeSunMoonDay(in);
    in.StationLabel = "B";
    in.Latitude = -45;
    view.ComputeSunMoonDay(in);
    ready.clear();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !view.PerezJobRunning(); }, 10000));
    EXPECT_EQ(ready.count(), 1);
    const QImage expected = DrawDayColourPicture(
        ComputeDayColourGrid(in.Eph, -45, in.Longitude, view.Day().HourTime[0]),
        ElevationScaleBottom(view.Day().MinElevation));
    EXPECT_TRUE(view.DayColourImage() == expected);

    // A click on the plot picks an hour and reports its time.
    QSignalSpy chosen(&view, &SunView::hourChosen);
    const QRectF r = view.PlotRect();
    const double x = (PlotX(15.5)) * (r.width() - 1) / (kPlotWidth - 1);
    const double y = 200.0 * (r.height() - 1) / (kPlotHeight - 1);
    view.Image59MouseDown(x, y);
    ASSERT_EQ(chosen.count(), 1);
    EXPECT_EQ(view.Day().SelectedHour, 15);
    EXPECT_DOUBLE_EQ(chosen.at(0).at(0).value<TDateTime>(), view.Day().HourTime[15]);
    // The selection ring stays through the redraws of the same day and place.
    EXPECT_TRUE(view.Day().PendingClickY.has_value());
    view.MakeSunMoonElevationplot();
    EXPECT_TRUE(view.Day().PendingClickY.has_value());
    // Above the frame: no hour chosen.
    view.Image59MouseDown(x, 10);
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_EQ(view.Day().SelectedHour, 15);
    // Another place drops it.
    in.Latitude = 60;
    view.ComputeSunMoonDay(in);
    EXPECT_FALSE(view.Day().PendingClickY.has_value());
}

TEST(SunView, DomeJob) {
    SunDome dome;
    Ephemeris eph;
    const TDateTime t = EncodeDateTime(2026, 6, 21, 10);
    UpdateBodies(eph, t);
    QSignalSpy ready(&dome, &SunDome::domeReady);
    dome.MakePerezAllskyImage(eph, 60, 10, t);
    dome.MakePerezAllskyImage(eph, 60, 10, t + 0.25);  // supersedes the first
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dome.Running(); }, 10000));
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(dome.DomeImage().size(), QSize(640, 640));
    // The newest request (16:00 UT) wins: its grid paints the picture.
    const auto grid = ComputeDomeColourGrid(eph, 60, 10, t + 0.25);
    const QPointF pt = DomeProject(3 * 40 + 1.5, 3 * 10 + 1.5);
    EXPECT_EQ(dome.DomeImage().pixel(pt.toPoint()), grid[40 * 31 + 10]);
}

TEST(SunView, WeatherButtonBrightensUnderThePointer) {
    SunView view;
    QToolButton* button = view.WeatherButton();
    ASSERT_EQ(button->objectName(), "Image67");
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(button->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_DOUBLE_EQ(effect->opacity(), 0.5);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(button, &enter);
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect->opacity() >= 1.0; }, 2000));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(button, &leave);
    EXPECT_TRUE(QTest::qWaitFor([&] { return effect->opacity() <= 0.5; }, 2000));
    QSignalSpy clicked(&view, &SunView::weatherMapRequested);
    button->click();
    EXPECT_EQ(clicked.count(), 1);
}
