// Every tab at five window sizes: the overlays of the views neither overlap
// nor leave the view nor cover the sky disc or the plots, texts are not cut,
// buttons say what they do. A screenshot per tab and size goes to the test
// output (layout/). Also: the window's first start, its remembered state
// and the desktop keys.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextStream>
#include <QToolButton>

#include "app/kpgaugewidget.h"
#include "app/mainwindow.h"
#include "app/tabs.h"
#include "globe/globebutton.h"
#include "globe/globeview.h"
#include "sky/skyview.h"
#include "sun/sunview.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;
using velmora::test::PumpUntil;

namespace {

// Drives a main window through resizes, tab switches, restarts and key presses, then checks the
// geometry and state that result. OverlaysOf gathers the floating widgets of a view tab in the
// tab's coordinates, CheckViewTab compares their rectangles with the tab, a keep-free area and one
// another, and CutOff judges the labels inside them. Layouts and state changes need event loop
// turns, so the tests pump events before they measure. Windows created one after another in a test
// hand their state on through files in the fixture's data folder.
struct Overlay {
    QWidget* widget;
    QRect rect;  // in the tab's coordinates
};

// The class name stands in when no object name is set, so a failure message still points at
// something.
QString Name(const QWidget* w) {
    return w->objectName().isEmpty() ? QString(w->metaObject()->className()) : w->objectName();
}

// The controls floating over a view tab: the tab's own children and the
// view's children, without the pointer's short-lived hint boxes.
std::vector<Overlay> OverlaysOf(ViewTab* tab) {
    std::vector<Overlay> out;
    // Direct children only: a panel and a label inside it would otherwise be reported as
    // overlapping. The view is left out because the overlays lie on top of it.
    for (QWidget* w : tab->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != tab->view() && !w->isHidden()) out.push_back({w, w->geometry()});
    const QStringList transient = {"HintText", "Rectangle1", "Rectangle4", "SkyStateText"};
    // These positions are relative to the view, so mapTo() brings them into the tab's system. With
    // the view at (0, 40), a child at (10, 10) becomes (10, 50).
    for (QWidget* w : tab->view()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->isHidden() && !transient.contains(w->objectName()))
            out.push_back({w, QRect(w->mapTo(tab, QPoint(0, 0)), w->size())});
    return out;
}

// A text that does not show whole in its label.
bool CutOff(QLabel* l) {
    if (l->text().isEmpty()) return false;
    // A wrapped text trades width for height, so the test is the height it needs at the label's
    // present width. One pixel of slack: a label 40 high passes with a need of 41 and fails with
    // 42.
    if (l->wordWrap()) return l->heightForWidth(l->width()) > l->height() + 1;
    const QSize need = l->sizeHint();
    return need.width() > l->width() + 1 || need.height() > l->height() + 1;
}

// An empty keepFree switches the cover check off. The ASSERT leaves only this function, so the
// caller goes on with its next checks; the minimum of six keeps the loops from passing on a nearly
// empty list.
void CheckViewTab(ViewTab* tab, const QRect& keepFree, const std::string& where) {
    const std::vector<Overlay> overlays = OverlaysOf(tab);
    ASSERT_GE(overlays.size(), 6u) << where;
    for (size_t i = 0; i < overlays.size(); ++i) {
        const Overlay& a = overlays[i];
        const std::string name = Name(a.widget).toStdString();
        EXPECT_TRUE(tab->rect().contains(a.rect)) << name << " leaves the view at " << where;
        if (!keepFree.isEmpty()) {
            EXPECT_FALSE(a.rect.intersects(keepFree)) << name << " covers the sky disc at " << where;
        }
        // Starting at i + 1 compares each pair once and no widget with itself. Rectangles that
        // merely touch pass: one covering x 0 to 9 does not intersect one that starts at 10.
        for (size_t j = i + 1; j < overlays.size(); ++j)
            EXPECT_FALSE(a.rect.intersects(overlays[j].rect))
                << name << " overlaps " << Name(overlays[j].widget).toStdString() << " at " << where;
        for (QLabel* l : a.widget->findChildren<QLabel*>()) {
            if (!l->isHidden()) {
                EXPECT_FALSE(CutOff(l)) << Name(l).toStdString() << " cut off at " << where;
            }
        }
        // findChildren() does not return the widget it is called on, so an overlay that is itself
        // a label is checked here.
        if (auto* l = qobject_cast<QLabel*>(a.widget)) {
            EXPECT_FALSE(CutOff(l)) << name << " cut off at " << where;
        }
        // Every button says what it does.
        std::vector<QWidget*> buttons;
        for (QWidget* w : a.widget->findChildren<QWidget*>()) buttons.push_back(w);
        buttons.push_back(a.widget);
        for (QWidget* b : buttons) {
            if (!b->isHidden() && (qobject_cast<QAbstractButton*>(b) || qobject_cast<GlobeButton*>(b) ||
                                   qobject_cast<KpGaugeWidget*>(b))) {
                EXPECT_FALSE(b->toolTip().isEmpty()) << Name(b).toStdString() << " has no tooltip";
            }
        }
    }
}

class LayoutTest : public velmora::test::DataFolderTest {};

}  // namespace

// One window goes through all sizes, so each layout also has to recover from the one before it.
TEST_F(LayoutTest, EveryTabAtFiveSizes) {
    MainWindow w;
    w.show();
    // PumpUntil may run out of time, so the condition is asserted again afterwards.
    PumpUntil([&] { return w.Engine().State().StartupState >= 1; }, 10000);
    ASSERT_GE(w.Engine().State().StartupState, 1);
    QTabWidget* tabs = w.Tabs();
    tabs->setTabEnabled(kTabForecast, true);
    w.Make3DayKpPlot();
    auto* globe = static_cast<ViewTab*>(tabs->widget(kTabGlobe));
    auto* sky = static_cast<SkyTab*>(tabs->widget(kTabSky));
    // A long status and a storm: the texts that used to run over the views.
    w.ShowStatus("Failed loading Satellites! The element-set service did not answer in time");
    globe->stormText()->setText("Strong storm (G3): aurora may be seen far from the oval");
    globe->stormText()->show();
    sky->stormText()->setText("Sun down - Night - Clear sky expected - Moon below the horizon");
    sky->stormText()->show();

    const auto out = test::OutputDir("layout");
    // Indexed by tab number: the entries must keep the order of the tabs and cover all of them.
    const char* names[] = {"settings", "globe", "sky", "sun", "forecast", "info"};
    for (const QSize size : {QSize(320, 529), QSize(480, 800), QSize(800, 600), QSize(1280, 800), QSize(1920, 1080)}) {
        w.resize(size);
        for (int t = 0; t < tabs->count(); ++t) {
            tabs->setCurrentIndex(t);
            // Lets the resize and the tab change reach the layouts; without it the old geometry
            // would be measured.
            Pump(250);
            const std::string where =
                std::string(names[t]) + " " + std::to_string(size.width()) + "x" + std::to_string(size.height());
            // A window may end up at another size than requested, for example because of its
            // minimum size. The results would then carry the wrong size in their messages, so the
            // test stops.
            ASSERT_EQ(w.size(), size) << where;
            if (t == kTabGlobe) CheckViewTab(globe, {}, where);
            if (t == kTabSky) {
                const QRect disc = sky->skyView()->pictureRect().toAlignedRect();
                EXPECT_EQ(disc, sky->freeSquare()) << where;
                EXPECT_GE(disc.width(), 160) << where;
                // toAlignedRect() rounds outwards: edges at 10.4 and 170.2 become 10 and 171.
                // Trimming a pixel per side keeps an overlay at the rim from counting as covering
                // the disc.
                CheckViewTab(sky, disc.adjusted(1, 1, -1, -1), where);
            }
            if (t == kTabSun) {
                auto* view = tabs->widget(t)->findChild<SunView*>();
                auto* button = view->findChild<QToolButton*>("Image67");
                EXPECT_FALSE(button->geometry().intersects(view->PlotRect().toAlignedRect())) << where;
                EXPECT_TRUE(view->rect().contains(button->geometry())) << where;
            }
            if (t == kTabForecast) {
                auto* ft = static_cast<ForecastTab*>(tabs->widget(t));
                // pictureRect() is relative to the plot widget, so its position is added before
                // comparing with the button. This relies on plot and button sharing a parent.
                const QRect plot = ft->plot()->pictureRect().toAlignedRect().translated(ft->plot()->pos());
                EXPECT_FALSE(ft->webButton()->geometry().intersects(plot)) << where;
            }
            if (t == kTabInfo) {
                auto* info = static_cast<InfoTab*>(tabs->widget(t));
                // The browser can still be hidden when the tab opens; the scroll range means
                // something only once it is shown and laid out.
                PumpUntil([&] { return !info->browser()->isHidden(); }, 3000);
                Pump(100);
                EXPECT_EQ(info->browser()->horizontalScrollBar()->maximum(), 0)
                    << "the help page scrolls sideways at " << where;
            }
            // Taken after the checks, whose EXPECTs do not end the loop, so a failed layout still
            // leaves its picture, such as globe-480x800.png.
            const QImage shot = w.grab().toImage();
            EXPECT_TRUE(shot.save(QString::fromStdString(
                (out / (std::string(names[t]) + "-" + std::to_string(size.width()) + "x" +
                        std::to_string(size.height()) + ".png"))
                    .string())));
        }
    }
}

TEST_F(LayoutTest, FirstStartUsesTheScreenAndTheWindowComesBack) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    {
        MainWindow w;
        w.show();
        Pump(300);
        // About two thirds of the available area, not the phone-sized minimum.
        EXPECT_NEAR(w.width(), avail.width() * 2 / 3, 2);
        EXPECT_NEAR(w.height(), avail.height() * 2 / 3, 2);
        w.setGeometry(100, 80, 700, 600);
        w.Tabs()->setCurrentIndex(kTabSky);
        // Local time is the default; UT is the choice to keep.
        EXPECT_TRUE(w.findChild<QCheckBox*>("LocalTimeCheck")->isChecked());
        w.findChild<QCheckBox*>("LocalTimeCheck")->setChecked(false);
        Pump(200);
        w.close();
    }
    ASSERT_TRUE(QFile::exists(File("VLMRWIN.txt")));
    {
        MainWindow w;
        w.show();
        Pump(300);
        EXPECT_EQ(w.geometry(), QRect(100, 80, 700, 600));
        EXPECT_EQ(w.Tabs()->currentIndex(), kTabSky);
        EXPECT_FALSE(w.findChild<QCheckBox*>("LocalTimeCheck")->isChecked());
        PumpUntil([&] { return w.findChild<QLabel*>("Text3")->text().contains(" UT\n"); }, 5000);
        EXPECT_TRUE(w.findChild<QLabel*>("Text3")->text().contains(" UT\n"));
        w.setWindowState(Qt::WindowMaximized);
        Pump(300);
        w.close();
    }
    {
        MainWindow w;
        w.show();
        Pump(300);
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        w.close();
    }
    // Settings lines 20-23 (top, left, width, height) far off every screen:
    // the saved window is ignored.
    QFile f(File("VLMRINID.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    const QString eol = text.contains("\r\n") ? "\r\n" : text.contains("\n") ? "\n" : "\r";
    QStringList lines = text.split(eol);
    f.close();
    ASSERT_GT(lines.size(), 23);
    lines[19] = "50";
    lines[20] = "5000";
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(lines.join(eol).toUtf8());
    f.close();
    QFile::remove(File("VLMRWIN.txt"));
    MainWindow w;
    w.show();
    Pump(300);
    EXPECT_TRUE(avail.contains(w.geometry())) << w.geometry().x();
    EXPECT_NEAR(w.width(), avail.width() * 2 / 3, 2);
}

TEST_F(LayoutTest, DesktopKeys) {
    MainWindow w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    PumpUntil([&] { return w.Engine().State().StartupState >= 1; }, 10000);
    for (int t : {kTabSky, kTabSun, kTabInfo, kTabSettings, kTabGlobe}) {
        QTest::keyClick(&w, Qt::Key(Qt::Key_1 + t), Qt::ControlModifier);
        Pump(50);
        EXPECT_EQ(w.Tabs()->currentIndex(), t);
    }
    // Zoom keys move the globe camera; N returns to the current time.
    auto* gv = w.findChild<GlobeView*>();
    ASSERT_NE(gv, nullptr);
    w.TimeOfDay1Click(3600);
    ASSERT_EQ(w.Engine().State().TimeMode, TimeMode::Chosen);
    QTest::keyClick(&w, Qt::Key_N);
    Pump(50);
    EXPECT_EQ(w.Engine().State().TimeMode, TimeMode::RealTime);
    w.Tabs()->setCurrentIndex(kTabSky);
    Pump(100);
    auto* sv = w.findChild<SkyView*>();
    // A shortcut runs inside keyClick, so the width is read before any event
    // loop turn: a late relayout (status texts arriving on a loaded machine)
    // resets the picture and must not be taken for the key's effect.
    const double before = sv->pictureRect().width();
    QTest::keyClick(&w, Qt::Key_Plus);
    const double zoomed = sv->pictureRect().width();
    EXPECT_GT(zoomed, before);
    QTest::keyClick(&w, Qt::Key_Minus);
    EXPECT_LT(sv->pictureRect().width(), zoomed);
    Pump(100);
    QTest::keyClick(&w, Qt::Key_F11);
    Pump(200);
    EXPECT_TRUE(w.windowState() & Qt::WindowFullScreen);
    QTest::keyClick(&w, Qt::Key_F11);
    Pump(200);
    EXPECT_FALSE(w.windowState() & Qt::WindowFullScreen);
    QTest::keyClick(&w, Qt::Key_Q, Qt::ControlModifier);
    Pump(1500);
    EXPECT_FALSE(w.isVisible());
}

TEST_F(LayoutTest, ARelayoutWithNothingChangedRepaintsNoOverlay) {
    MainWindow w;
    w.resize(1280, 800);
    w.show();
    PumpUntil([&] { return w.Engine().State().StartupState >= 1; }, 10000);
    w.Tabs()->setCurrentIndex(kTabGlobe);
    auto* globe = static_cast<ViewTab*>(w.Tabs()->widget(kTabGlobe));
    auto* gv = w.findChild<GlobeView*>();
    ASSERT_NE(gv, nullptr);
    // Once the start-up flight is over the globe stands still (a new globe
    // frame repaints what lies over it, rightly).
    PumpUntil([&] { return !gv->FlyToRunning(); }, 10000);
    Pump(300);
    // Paint events of overlays whose content does not change on a tick:
    // the Kp gauge, the oval icon and the globe's buttons.
    struct Counter : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) ++paints;
            return false;
        }
    } counter;
    std::vector<QWidget*> watched{globe->findChild<QWidget*>("Image7"), globe->findChild<QWidget*>("Image10")};
    for (QWidget* b : static_cast<GlobeTab*>(globe)->globeButtons()) watched.push_back(b);
    for (QWidget* wd : watched) {
        ASSERT_NE(wd, nullptr);
        wd->installEventFilter(&counter);
    }
    globe->relayout();
    Pump(50);
    // Three relayouts, as ticks do: the overlays keep their places and their
    // stacking, so nothing is painted again. A globe frame in between (a
    // tick moving the Sun's marker) repaints them rightly: such a try is
    // taken again.
    bool quiet = false;
    for (int attempt = 0; attempt < 10 && !quiet; ++attempt) {
        const int frames = gv->FramesDrawn();
        counter.paints = 0;
        for (int i = 0; i < 3; ++i) {
            globe->relayout();
            Pump(20);
        }
        quiet = gv->FramesDrawn() == frames;
        if (quiet) EXPECT_EQ(counter.paints, 0);
    }
    EXPECT_TRUE(quiet) << "the globe never stood still for the relayouts";
}
