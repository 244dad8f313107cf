// The sun view inside the running window (real display, Xvfb in CI).
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTcpServer>
#include <QTemporaryDir>

#include "app/mainwindow.h"
#include "app/tabs.h"
#include "sun/sunday.h"
#include "sun/sunview.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

template <typename Pred>
bool PumpUntil(Pred pred, int ms) {
    // A condition that already holds returns without processing events, so pred runs at least
    // twice on every call and must have no side effects.
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more because the last round of events may have met the condition just as the time
    // ran out.
    return pred();
}

// SetUp runs before each test body, so the environment variable and host file are in place before
// a MainWindow exists. The window is a local of the body and is destroyed before dataDir removes
// the folder.
class SunTabWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        qputenv("VELMORA_DATA_FOLDER", dataDir.path().toLocal8Bit());
        // Any download goes to a closed port on the loopback.
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Its number has to be read before close(), after
        // which serverPort() returns 0.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        QFile f(dataDir.path() + "/VLMRHOST.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QString("data_server = http://127.0.0.1:%1\n").arg(port).toUtf8());
    }
    QTemporaryDir dataDir;
};

}  // namespace

TEST_F(SunTabWindowTest, TabShowsThePlotAndClicksChooseTheHour) {
    MainWindow w;
    w.resize(480, 800);
    w.show();
    ASSERT_TRUE(PumpUntil([&] { return w.Engine().State().StartupState >= 1; }, 20000));
    // With the timer stopped, the clock moves on only through the explicit Timer1Timer() call
    // below.
    w.Timer().stop();

    SunTab* tab = w.findChild<SunTab*>();
    ASSERT_NE(tab, nullptr);
    SunView* view = tab->view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->PlotImage().isNull());  // nothing computed before the tab is opened

    w.Tabs()->setCurrentIndex(kTabSun);
    ASSERT_FALSE(view->PlotImage().isNull());
    // Drawn at the size it is shown at, for the screen's pixel ratio.
    const QSizeF shown = view->PlotRect().size();
    EXPECT_EQ(view->PlotImage().deviceIndependentSize().toSize(), shown.toSize());
    EXPECT_DOUBLE_EQ(view->PlotImage().devicePixelRatio(), view->devicePixelRatioF());
    // A larger window draws a larger plot.
    w.resize(900, 1000);
    // The redraw follows from events after the resize, so the test has to pump; the 50 px margin
    // keeps rounding from passing as growth.
    ASSERT_TRUE(PumpUntil([&] { return view->PlotImage().deviceIndependentSize().width() > shown.width() + 50; }, 5000));
    EXPECT_EQ(view->PlotImage().deviceIndependentSize().toSize(), view->PlotRect().size().toSize());
    w.resize(480, 800);
    ASSERT_TRUE(PumpUntil([&] { return view->PlotImage().deviceIndependentSize().toSize() == shown.toSize(); }, 5000));
    EXPECT_EQ(QString::fromStdString(view->Day().PlotLabel), w.findChild<QLabel*>("Text2")->text());
    EXPECT_DOUBLE_EQ(view->Day().HourTime[0], DateOf(w.Engine().State().ClockTime));
    // Waits for full opacity too, so the screenshot does not catch the sky picture half faded in.
    ASSERT_TRUE(PumpUntil([&] { return !view->DayColourImage().isNull() && view->PerezOpacity() >= 1; }, 5000));
    const QImage shot = w.grab().toImage();
    EXPECT_TRUE(shot.save(QString::fromStdString((test::OutputDir("screenshots") / "window-sun-tab.png").string())));

    // A click in the 5 h column makes 05:00 of that day the chosen time.
    const QRectF r = view->PlotRect();
    // 5.5 is the middle of the column from 5 to 6 h, so rounding cannot tip the click into a
    // neighbouring hour.
    const double x = PlotX(5.5) * (r.width() - 1) / (kPlotWidth - 1);
    const double y = 200.0 * (r.height() - 1) / (kPlotHeight - 1);
    view->Image59MouseDown(x, y);
    // Must stay a reference: ClockTime is read through it again after the tick.
    const ClockState& s = w.Engine().State();
    EXPECT_EQ(view->Day().SelectedHour, 5);
    EXPECT_EQ(s.TimeMode, TimeMode::Chosen);
    EXPECT_EQ(SecondsOfDay(s.ChosenTime), 5 * 3600);
    EXPECT_DOUBLE_EQ(DateOf(s.ChosenTime), view->Day().HourTime[0]);

    // The next tick shows 05:00; the heavy refresh keeps hour 5 selected.
    w.Timer1Timer();
    w.Timer().stop();
    EXPECT_EQ(SecondsOfDay(s.ClockTime), 5 * 3600);
    EXPECT_EQ(view->Day().SelectedHour, 5);
}

TEST_F(SunTabWindowTest, SkyTabStartsTheDaylightDome) {
    MainWindow w;
    w.resize(480, 800);
    w.show();
    ASSERT_TRUE(PumpUntil([&] { return w.Engine().State().StartupState >= 1; }, 20000));
    w.Timer().stop();
    w.Tabs()->setCurrentIndex(kTabSky);
    ASSERT_TRUE(PumpUntil([&] { return !PerezAllskyImage().isNull(); }, 5000));
    const QImage dome = PerezAllskyImage();
    EXPECT_EQ(dome.size(), QSize(640, 640));
    // The horizon circle has radius 640/2.7, about 237 px, around (320, 320). This corner is about
    // 450 px away, while (320, 200) is 120 px above the centre and so inside the sky.
    EXPECT_EQ(qAlpha(dome.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(dome.pixel(320, 200)), 255);
}
