// The sky view inside the real window on a real display: the oval icon on
// the globe tab leads to the SKY tab, whose view the clock tick renders.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

#include "app/mainwindow.h"
#include "app/tabs.h"
#include "astro/stars.h"
#include "sky/ovaliconview.h"
#include "sky/skyview.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;

// Runs the real main window on a fixed clock and a fresh data folder, and checks what reaches the
// sky tab. Each test sets the folder's environment variable before the window is built, waits
// until the window is exposed, then pumps the event loop so that the window's own timer does the
// rendering; no test calls the tick itself. Widgets are looked up by object name, so renaming one
// fails its null check. The first test goes from the icon click to a rendered sky, the second from
// a choice in the asterism list to the highlighted figure.
TEST(WindowSky, OvalIconOpensTheSkyTabAndTheTickRendersIt) {
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    qputenv("VELMORA_DATA_FOLDER", dataDir.path().toLocal8Bit());
    // A dark winter night.
    MainWindow w([] { return EncodeDateTime(2026, 12, 14, 22, 0, 0); });
    w.resize(900, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Pump(2500);
    ASSERT_GE(w.Engine().State().StartupState, 1);
    // Kp 5 by hand (no forecast in this folder): the icon gives its numbers
    // for it after the heavy refresh the gauge asks for.
    w.GaugeKpChosen(5, true, true);
    Pump(1500);

    auto* icon = w.findChild<OvalIconView*>("Image10");
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->icon().isNull());
    EXPECT_TRUE(icon->coverageText()->text().endsWith("%\nof sky")) << icon->coverageText()->text().toStdString();
    EXPECT_TRUE(icon->chanceText()->text().endsWith('%'));
    const QImage globe = w.grab().toImage();
    // The result of this save is not checked, so a full or read-only disk does not fail the test
    // here; the sky tab's screenshot below is checked.
    globe.save(QString::fromStdString((test::OutputDir("screenshots") / "window-globe-oval-icon.png").string()));

    QTest::mouseClick(icon, Qt::LeftButton, Qt::NoModifier, QPoint(60, 60));
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->currentIndex(), 2);
    Pump(2200);
    auto* sky = w.findChild<SkyView*>("Image6");
    ASSERT_NE(sky, nullptr);
    EXPECT_FALSE(sky->lastResult().Image.isNull());
    EXPECT_TRUE(w.Catalogue().StarsReady);
    auto* state = w.findChild<QLabel*>("Rectext6");
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->text().startsWith("Sun down - ")) << state->text().toStdString();
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(
        QString::fromStdString((test::OutputDir("screenshots") / "window-sky-tab.png").string())));
}

TEST(WindowSky, ChoosingOrionHighlightsOrion) {
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    qputenv("VELMORA_DATA_FOLDER", dataDir.path().toLocal8Bit());
    MainWindow w([] { return EncodeDateTime(2026, 12, 15, 0, 30, 0); });
    w.resize(900, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    Pump(1500);
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(0);  // the chooser acts only on the settings tab
    Pump(200);
    auto* chooser = w.findChild<QComboBox*>("ComboBoxAsterism");
    ASSERT_NE(chooser, nullptr);
    ASSERT_GT(chooser->count(), 80);
    // Stays -1 when no entry matches; the assertion after the loop stops the test before the index
    // is cast to an unsigned type.
    int orion = -1;
    for (int i = 0; i < chooser->count(); ++i)
        if (chooser->itemText(i).trimmed() == "Orion") orion = i;
    ASSERT_GE(orion, 0);
    chooser->setCurrentIndex(orion);
    // The row in the chooser is used directly as the index into FigureList, so both must keep the
    // same order. Sorting the chooser alone would break this line and the highlight check below.
    const AST_REC& fig = w.Catalogue().FigureList[static_cast<std::size_t>(orion)];
    EXPECT_EQ(w.Catalogue().SelectedStarHD, fig.Data[1].HD);
    auto* globeStatus = w.findChild<QLabel*>("Text1");
    ASSERT_NE(globeStatus, nullptr);
    EXPECT_TRUE(globeStatus->text().contains(" DEC ")) << globeStatus->text().toStdString();

    tabs->setCurrentIndex(2);
    // The figure was chosen while the settings tab was in front, so the pump must leave time for a
    // render after the switch before lastResult is read.
    Pump(1200);
    auto* sky = w.findChild<SkyView*>("Image6");
    ASSERT_NE(sky, nullptr);
    EXPECT_EQ(sky->lastResult().HighlightedFigure, orion);
    auto* info = w.findChild<QLabel*>("AsterismInfo");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->text().contains("Hunter"));
}
