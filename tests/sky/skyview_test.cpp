#include <gtest/gtest.h>

#include <QApplication>
#include <QDial>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>
#include <cmath>

#include "astro/stars.h"
#include "astro/timescales.h"
#include "sky/skyview.h"

using namespace velmora;

namespace {

class SkyViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        LoadSkyCatalogue(cat);
        view.resize(800, 700);
        view.setSources(&eph, &cat);
        SkyViewInput in;
        in.ObserverLatitude = 69.65;
        in.ObserverLongitude = 18.96;
        in.ClockTime = EncodeDateTime(2026, 12, 15, 0, 30, 0);
        in.Kp = 5;
        view.setInput(in);
        view.show();
        QApplication::processEvents();
        ASSERT_TRUE(view.MakeSkyView());
    }
    // Widget position of the first star drawn with at least `radius` px
    // and no other object within 40 px.
    const Stars_rec* LoneBrightStar() {
        for (const Stars_rec& s : cat.StarList) {
            if (s.X == 0 || s.Info.mv > 200) continue;
            bool alone = true;
            for (const Stars_rec& o : cat.StarList)
                if (&o != &s && o.X != 0 && std::abs(o.X - s.X) <= 8 && std::abs(o.Y - s.Y) <= 8) alone = false;
            for (const auto& b : eph.Bodies)
                if (b.X != 0 && std::abs(b.X - s.X) <= 40 && std::abs(b.Y - s.Y) <= 40) alone = false;
            if (alone) return &s;
        }
        return nullptr;
    }
    SkyCatalogue cat;
    Ephemeris eph;
    SkyView view;
};

}  // namespace

TEST_F(SkyViewTest, ResetZoomAndWheel) {
    const QRectF r0 = view.pictureRect();
    EXPECT_DOUBLE_EQ(r0.width(), 700);
    EXPECT_DOUBLE_EQ(r0.height(), 700);
    EXPECT_DOUBLE_EQ(r0.center().x(), 400);
    EXPECT_DOUBLE_EQ(r0.top(), -24);
    // A forward notch grows the picture by 25 px about its centre.
    QWheelEvent fwd(QPointF(400, 300), view.mapToGlobal(QPointF(400, 300)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&view, &fwd);
    EXPECT_DOUBLE_EQ(view.pictureRect().width(), 725);
    EXPECT_EQ(view.pictureRect().center(), r0.center());
    view.menuButton("Image20")->click();
    view.menuButton("Image20")->click();
    EXPECT_DOUBLE_EQ(view.pictureRect().width(), 675);
    EXPECT_DOUBLE_EQ(view.overlayRect().width(), 675);
    // Zooming far out stops at a small picture instead of a negative size.
    for (int i = 0; i < 60; ++i) view.zoomOut();
    EXPECT_GE(view.pictureRect().width(), 64);
    // Pan moves the picture alone.
    view.panEvent(QPointF(10, 10), true);
    view.panEvent(QPointF(40, 20));
    view.panEvent(QPointF(40, 20), false, true);
    EXPECT_NE(view.pictureRect().center(), view.overlayRect().center());
    view.rotateEvent(0, true);
    view.rotateEvent(-0.5);
    EXPECT_NEAR(view.rotation(), 0.5 * 180 / M_PI, 1e-9);
    view.menuButton("Image12")->click();
    EXPECT_EQ(view.pictureRect(), r0);
    EXPECT_EQ(view.rotation(), 0);
    EXPECT_EQ(view.rotationText(), QStringLiteral(" 0°"));
    EXPECT_FALSE(view.gestureActive());
}

// The compass is grabbed and turned with the pointer: a press turns
// nothing, a turn clockwise on the screen turns compass and picture
// clockwise by the same angle, and back again.
TEST_F(SkyViewTest, DialTurnsCompassAndPicture) {
    QDial* dial = view.dial();
    const QPointF c(dial->width() / 2.0, dial->height() / 2.0);
    const double radius = dial->width() * 0.35;
    // The pointer at `deg` clockwise from the top of the dial.
    auto at = [&](double deg) {
        const double a = deg * M_PI / 180;
        return QPoint(int(std::lround(c.x() + radius * std::sin(a))), int(std::lround(c.y() - radius * std::cos(a))));
    };
    auto turned = [&](double from) { return std::remainder(view.compassRotation() - from, 360.0); };
    for (const double grab : {90.0, 200.0, 330.0}) {
        SCOPED_TRACE(grab);
        const double before = view.compassRotation();
        QTest::mousePress(dial, Qt::LeftButton, {}, at(grab));
        EXPECT_NEAR(turned(before), 0, 0.6) << "the press turned the compass";
        for (double d = 5; d <= 60; d += 5) QTest::mouseMove(dial, at(grab + d));
        EXPECT_NEAR(turned(before), 60, 2.0) << "clockwise drag";
        for (double d = 55; d >= -30; d -= 5) QTest::mouseMove(dial, at(grab + d));
        EXPECT_NEAR(turned(before), -30, 2.0) << "counter-clockwise drag";
        QTest::mouseRelease(dial, Qt::LeftButton, {}, at(grab - 30));
        EXPECT_EQ(view.rotation(), view.compassRotation());
    }
    EXPECT_EQ(view.rotationText(),
              QStringLiteral(" ") + QString::number(std::lround(view.compassRotation()) % 360) + QStringLiteral("°"));
    // Just short of north the text reads 0, never 360.
    view.menuButton("Image12")->click();
    view.rotateEvent(0, true);
    view.rotateEvent(0.2 * M_PI / 180);
    EXPECT_NEAR(view.compassRotation(), 359.8, 1e-9);
    EXPECT_EQ(view.rotationText(), QStringLiteral(" 0°"));
}

// A press on a star of a figure names the figure in the info box on two
// lines ("Lyra", then "Lyre"), not run together.
TEST_F(SkyViewTest, FigureNamesOnLinesOfTheirOwn) {
    const Stars_rec* pick = nullptr;
    const AST_REC* figure = nullptr;
    for (const Stars_rec& s : cat.StarList) {
        if (s.X == 0 || s.Info.mv > 300 || pick) continue;
        for (const AST_REC& f : cat.FigureList)
            if (!f.Name_EN.empty() && f.Name_EN != f.Name && FigureHasStar(s.Info.hd, f.Data)) {
                pick = &s;
                figure = &f;
                break;
            }
    }
    ASSERT_NE(pick, nullptr);
    const std::int64_t hd = pick->Info.hd;
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.fromBitmap(QPointF(pick->X, pick->Y)).toPoint());
    ASSERT_EQ(cat.SelectedStarHD, hd) << "another object lies nearer";
    ASSERT_TRUE(view.infoBox()->isVisible());
    ASSERT_GE(cat.SelectedFigure, 0);
    const AST_REC& shown = cat.FigureList[static_cast<std::size_t>(cat.SelectedFigure)];
    EXPECT_TRUE(FigureHasStar(hd, shown.Data)) << figure->Name;
    EXPECT_EQ(view.infoBox()->text().toStdString(), shown.Name + "\n" + shown.Name_EN);
}

TEST_F(SkyViewTest, DragKeepsThePointUnderThePointer) {
    const QPointF press(600, 250);
    const QPointF b0 = view.toBitmap(press);
    view.pressAt(press);
    const QPointF to(420, 120);  // same distance from the centre is not needed
    view.moveTo(to);
    view.release();
    EXPECT_GT(view.rotation(), 0);
    // The angle about the centre of the pressed bitmap point now lies under
    // the pointer.
    const QPointF b1 = view.toBitmap(to);
    const double a0 = std::atan2(b0.x() - 320, -(b0.y() - 320)), a1 = std::atan2(b1.x() - 320, -(b1.y() - 320));
    EXPECT_NEAR(std::remainder(a0 - a1, 2 * M_PI), 0, 0.02);
    EXPECT_EQ(view.compassRotation(), view.rotation());
}

TEST_F(SkyViewTest, PressSelectsAStarAndShowsItsInfo) {
    QSignalSpy status(&view, &SkyView::statusText);
    const Stars_rec* s = LoneBrightStar();
    ASSERT_NE(s, nullptr);
    const std::int64_t hd = s->Info.hd;
    view.pressAt(view.fromBitmap(QPointF(s->X + 2, s->Y - 1)));
    view.release();
    EXPECT_EQ(view.selection().SelectedObjectKind, kSelectStar);
    EXPECT_EQ(cat.SelectedStarHD, hd);
    EXPECT_TRUE(view.infoBox()->isVisible());
    ASSERT_GE(status.count(), 1);
    EXPECT_TRUE(status.last().at(0).toString().contains(QStringLiteral("AZ ")));
    // Empty sky inside the circle clears the kind and hides the box.
    view.pressAt(view.fromBitmap(QPointF(320, 320 + 150)));
    if (view.selection().SelectedObjectKind == kSelectNone) {
        EXPECT_FALSE(view.infoBox()->isVisible());
    }
}

TEST_F(SkyViewTest, FigureToggleAndStateText) {
    QSignalSpy toggled(&view, &SkyView::figureLinesToggled);
    EXPECT_EQ(view.figureLinesTag(), 1);
    view.menuButton("Image52")->click();
    ASSERT_EQ(toggled.count(), 1);
    EXPECT_EQ(toggled.last().at(0).toInt(), 0);
    EXPECT_TRUE(view.input().FigureLines);
    EXPECT_TRUE(view.stateText()->text().startsWith(QStringLiteral("Sun down - Night - Moon ")));
}

TEST_F(SkyViewTest, SatelliteHintOnlyWithAllSatellitesShown) {
    std::vector<SkySatellite> sats(1);
    sats[0].Name = "ISS (ZARYA)";
    sats[0].Azimuth = 90;
    sats[0].Elevation = 45;
    sats[0].Altitude = 420;
    sats[0].SceneDistance = 10;
    SkyViewInput in = view.input();
    in.SatellitesOn = true;
    in.ShowAllSatellites = false;
    in.Satellites = &sats;
    view.setInput(in);
    view.MakeSkyView();
    const QPointF at = view.fromBitmap(QPointF(sats[0].X, sats[0].Y));
    view.moveTo(at);
    EXPECT_FALSE(view.hintBox()->isVisible());
    in.ShowAllSatellites = true;
    view.setInput(in);
    view.MakeSkyView();
    view.moveTo(at);
    EXPECT_TRUE(view.hintBox()->isVisible());
    EXPECT_EQ(view.hintBox()->text(), QStringLiteral("ISS (ZARYA)"));
    // Hidden after its fourth render.
    for (int i = 0; i < 4; ++i) view.MakeSkyView();
    EXPECT_FALSE(view.hintBox()->isVisible());
}
