// The sky tab on a real X display: Tromso on a dark winter night with Kp 5,
// the aurora overlay and the oval icon; screenshots kept in the build folder.

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QTest>

#include "app/tabs.h"
#include "astro/stars.h"
#include "astro/timescales.h"
#include "ovals/ovals.h"
#include "sky/ovalicon.h"
#include "sky/skyview.h"
#include "support/testdirs.h"

using namespace velmora;

// Builds the sky tab by hand, without the main window, and photographs it. One instant and one
// place are used for everything: the bodies are computed first, the ovals from the Sun's position,
// then SkyView renders the stars and receives the oval image as an overlay, while the icon is made
// separately from the same ovals. The test then checks the state text, saves three pictures and
// samples one pixel for the aurora's colour.
TEST(SkyTabScreenshot, TromsoWinterNightKp5) {
    const TDateTime t = EncodeDateTime(2026, 12, 14, 22, 0, 0);
    const double lat = 69.65, lon = 18.96;
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    ChooseFigure(cat, "Orion");
    Ephemeris eph;
    UpdateBodies(eph, t);
    SetBodyLinks(eph);
    OvalState ovals;
    GeomagneticFrame frame;
    // Needs UpdateBodies to have run, because the Sun's right ascension is read from eph here.
    MakeStarkovOvals(ovals, OvalInputs{5, GreenwichSiderealTimeDeg(JulianDate(t)), eph.Bodies[kSun].RA}, frame);

    SkyTab tab;
    auto* view = new SkyView;
    tab.setView(view);
    // The state text checked at the end arrives through this signal, so it is connected before the
    // view gets its input and renders.
    QObject::connect(view, &SkyView::stateTextChanged, tab.stormText(), &QLabel::setText);
    QObject::connect(view, &SkyView::statusText, tab.statusText(), &QLabel::setText);
    tab.resize(1024, 760);
    tab.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tab));
    // The view is given pointers to locals; both are declared before the tab, so they are
    // destroyed after it.
    view->setSources(&eph, &cat);
    SkyViewInput in;
    in.ObserverLatitude = lat;
    in.ObserverLongitude = lon;
    in.ClockTime = t;
    in.Kp = 5;
    view->setInput(in);
    // Tag 0 goes with figure lines switched on, as the view's own toggle button reports it.
    view->setFigureLinesTag(0);
    ASSERT_TRUE(view->MakeSkyView());

    OvalSkyInput oi;
    oi.ObserverLatitude = lat;
    oi.ObserverLongitude = lon;
    oi.ClockTime = t;
    oi.NorthOvalPoints = &ovals.NorthOvalPoints;
    oi.SouthOvalPoints = &ovals.SouthOvalPoints;
    view->setOverlay(MakeOvalSkyImage(oi, eph));
    OvalIconInput ii;
    ii.ObserverLatitude = lat;
    ii.ObserverLongitude = lon;
    ii.ClockTime = t;
    ii.Kp = 5;
    ii.NorthOvalPoints = &ovals.NorthOvalPoints;
    ii.SouthOvalPoints = &ovals.SouthOvalPoints;
    const OvalIconResult icon = MakeOvalIcon(ii, eph);
    view->setAuroraChanceText(QString::fromStdString(icon.ChanceText));
    // Replaces whatever the status signal wrote during the render, so the screenshot shows a fixed
    // line; the numbers are not counted from the catalogue.
    tab.statusText()->setText(QStringLiteral("89 Constellations with 765 Stars"));
    tab.stormText()->show();
    tab.relayout();
    // Lets the event loop run so that the new layout and texts are painted before the grabs.
    QTest::qWait(300);

    EXPECT_TRUE(tab.stormText()->text().startsWith(QStringLiteral("Sun down - Night - ")));
    const QImage shot = tab.grab().toImage();
    ASSERT_FALSE(shot.isNull());
    const auto dir = test::OutputDir("screenshots");
    EXPECT_TRUE(shot.save(QString::fromStdString((dir / "sky-tab-tromso-kp5.png").string())));
    EXPECT_TRUE(icon.Image.save(QString::fromStdString((dir / "oval-icon-tromso-kp5.png").string())));
    // Window 0 is the whole screen, so this picture shows what the display really holds, unlike
    // the tab's own rendering above.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    EXPECT_TRUE(screen.save(QString::fromStdString((dir / "sky-tab-tromso-kp5-display.png").string())));
    // The aurora overlay tints the picture green at its centre.
    const QPointF c = view->mapTo(&tab, view->pictureRect().center().toPoint());
    // The centre was mapped to tab coordinates because shot covers the whole tab. The comparison
    // is strict: a black or grey pixel, with green equal to red, fails.
    const QColor centre = shot.pixelColor(c.toPoint() + QPoint(30, 30));
    EXPECT_GT(centre.green(), centre.red());
}
