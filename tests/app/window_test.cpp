// The real window on a real display (Xvfb in CI).

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>

#include "app/mainwindow.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dataDir.isValid());
        qputenv("VELMORA_DATA_FOLDER", dataDir.path().toLocal8Bit());
    }
    QTemporaryDir dataDir;
};

}  // namespace

TEST_F(WindowTest, StartsWithSixTabsAndTicks) {
    MainWindow w;
    w.resize(480, 800);
    w.show();
    Pump(300);

    EXPECT_EQ(w.windowTitle(), "Velmora");
    QTabWidget* tabs = w.findChild<QTabWidget*>("TabControl1");
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 6);
    const QStringList captions = {"", "GLOBE", "SKY", "SUN", "FCST", "?"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(tabs->tabText(i), captions[i]) << i;
    EXPECT_FALSE(tabs->tabIcon(0).isNull());
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_FALSE(tabs->isTabEnabled(4));  // no valid forecast yet

    // The data folder is created at the first show.
    EXPECT_TRUE(QDir(dataDir.path()).exists());

    QLabel* text3 = w.findChild<QLabel*>("Text3");
    QLabel* text5 = w.findChild<QLabel*>("Text5");
    ASSERT_NE(text3, nullptr);
    ASSERT_NE(text5, nullptr);
    Pump(1300);
    const QString first = text3->text();
    EXPECT_TRUE(first.endsWith(" AST")) << first.toStdString();
    EXPECT_TRUE(first.contains(" UT\n")) << first.toStdString();
    EXPECT_EQ(text5->text(), "Kp = 3.00");
    Pump(2200);
    EXPECT_NE(text3->text(), first) << "the date-time text did not change in two seconds";
    EXPECT_GE(w.Engine().State().StartupState, 1);

    // A real screenshot of the display, kept in the build folder.
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    ASSERT_FALSE(shot.isNull());
    const auto out = test::OutputDir("screenshots") / "window-globe-tab.png";
    EXPECT_TRUE(shot.save(QString::fromStdString(out.string())));
    // The window's pixels are not one flat colour: tab bar, texts and view differ.
    const QImage win = w.grab().toImage();
    QSet<QRgb> colours;
    for (int y = 0; y < win.height(); y += 7)
        for (int x = 0; x < win.width(); x += 7) colours.insert(win.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
}

TEST_F(WindowTest, SnapsBackToTheMinimumSize) {
    MainWindow w;
    w.show();
    Pump(200);
    w.resize(300, 400);
    Pump(300);
    EXPECT_GE(w.width(), 320);
    EXPECT_GE(w.height(), 529);
}

TEST_F(WindowTest, ChosenTimeDrivesTheClock) {
    MainWindow w;
    w.show();
    Pump(1200);  // first tick done
    ASSERT_GE(w.Engine().State().StartupState, 1);
    // The globe slider at 23:59:59 shows 23:59 and becomes the instant shown.
    w.TimeOfDay1Click(86399);
    w.Timer1Timer();
    const ClockState& s = w.Engine().State();
    EXPECT_EQ(s.TimeMode, 3);
    EXPECT_TRUE(s.ManualOverride);
    EXPECT_EQ(SecondsOfDay(s.ClockTime), 86399);
    EXPECT_EQ(w.findChild<QLabel*>("Text15")->text(), "23:59");
    // "Now" returns to real time.
    w.Image29Click();
    w.Timer1Timer();
    EXPECT_FALSE(w.Engine().State().ManualOverride);
    EXPECT_EQ(w.Engine().State().TimeMode, 0);
}
