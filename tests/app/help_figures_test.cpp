// Renders the figures of the help document from the running application.
// Always writes them to build/test-output/help-figures; scripts/help-figures
// runs this with VELMORA_HELP_FIGURES_OUT pointing at resources/help to
// refresh the committed figures.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/mainwindow.h"
#include "app/satellitecontroller.h"
#include "app/stationeditor.h"
#include "globe/globeview.h"
#include "app/qtdatetime.h"
#include "spaceweather/fixtures.h"
#include "support/httpserver.h"
#include "support/testdirs.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;

// Two windows supply the pictures: the first runs on the real time with a forecast from the local
// server, the second on a fixed clock for satellites and rockets. The grabs are collected in one
// table and saved at the end, scaled down where needed.
TEST(HelpFigures, RenderAllNineteen) {
    QTemporaryDir dir;
    // The data folder and the hosts file in it must be ready before MainWindow is built, so that
    // the window works in the temporary folder and asks the local server.
    qputenv("VELMORA_DATA_FOLDER", dir.path().toLocal8Bit());
    test::HttpServer server;
    server.serveIndex();
    const TDateTime now = NowUT();
    // Rounds down to the current three-hour slot and goes back one more, so that now falls in the
    // second slot. At 10:20 the day fraction times 8 is 3.4, giving 3/8 or 09:00, and the forecast
    // starts at 06:00.
    const TDateTime start = DateOf(now) + std::floor((now - DateOf(now)) * 8) / 8 - 0.125;
    server.setBody("/Quicklooks/Orbelin/Kp3DsDecimal.txt",
                   QByteArray::fromStdString(test::ServerForecastText(start, test::SampleKp())));
    QFile hosts(dir.path() + "/VLMRHOST.txt");
    ASSERT_TRUE(hosts.open(QIODevice::WriteOnly));
    hosts.write(("sources = server\ndata_server = " + server.baseUrl() + "\n").toUtf8());
    hosts.close();

    MainWindow w;
    w.resize(420, 760);
    w.show();
    Pump(300);
    // With the timer stopped, ticks come only from the direct Timer1Timer() calls; stopping it
    // again after each one keeps others from slipping in between grabs.
    w.Timer().stop();
    for (int k = 0; k < 4; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
        Pump(50);
    }
    w.findChild<QToolButton*>("GetKpButton")->click();
    QElapsedTimer t;
    t.start();
    while (!w.Kp().ForecastValid && t.elapsed() < 5000) Pump(20);
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");

    auto tab = [&](int index) {
        tabs->setCurrentIndex(index);
        w.Timer1Timer();
        w.Timer().stop();
        Pump(300);
        return tabs->currentWidget()->grab().toImage();
    };
    // Position and size are fractions of the image, so the crops hold at any screen scaling. For
    // an image 400 pixels wide, x = 0.45 starts at pixel 180.
    auto crop = [](const QImage& img, double x, double y, double wf, double hf) {
        return img.copy(QRect(int(x * img.width()), int(y * img.height()), int(wf * img.width()),
                              int(hf * img.height())));
    };
    // The grabs run from left to right, each switching the tab. Tab 0 is grabbed last because the
    // second settings page is then opened on that same tab.
    const QImage globe = tab(1), sky = tab(2), sun = tab(3), fcst = tab(4);
    const QImage settings1 = tab(0);
    w.findChild<QStackedWidget*>("TabControl2")->setCurrentIndex(1);
    Pump(200);
    const QImage settings2 = tabs->currentWidget()->grab().toImage();
    const QImage icon = QIcon(":/desktop/velmora.svg").pixmap(256, 256).toImage();

    w.close();
    w.Timer().stop();

    // Satellites and rockets with a clock at the built-in element sets'
    // epoch (February 2016), when the low orbits are still where the sets
    // put them: the "Space Stations" group (the server has none) tracked
    // with every icon shown and the ISS followed, then the sky over
    // Churchill with the ISS 18 degrees up.
    const TDateTime setsEpoch = EncodeDateTime(2016, 2, 18, 21, 27, 0);
    // This clock returns the same moment on every call, so the satellites do not move on between
    // grabs.
    MainWindow w2([setsEpoch] { return setsEpoch; });
    w2.resize(420, 760);
    w2.show();
    Pump(300);
    w2.Timer().stop();
    for (int k = 0; k < 2; ++k) {
        w2.Timer1Timer();
        w2.Timer().stop();
        Pump(50);
    }
    auto* tabs2 = w2.findChild<QTabWidget*>("TabControl1");
    auto tab2 = [&](int index) {
        tabs2->setCurrentIndex(index);
        w2.Timer1Timer();
        w2.Timer().stop();
        Pump(300);
        return tabs2->currentWidget()->grab().toImage();
    };
    // Selects the station by name and then calls the change handler directly. A name that is not
    // in the list leaves the station as it was.
    auto station = [&](const char* name) {
        for (std::size_t i = 0; i < w2.Stations().size(); ++i)
            if (w2.Stations()[i].Name == name) {
                w2.Editor().SelectItem(static_cast<int>(i));
                w2.Editor().ComboSiteBoxChange(nullptr);
            }
    };
    SatellitePanel& panel = w2.Satellites();
    panel.GetSatelliteData();
    t.restart();
    while ((!panel.Catalogue().SatellitesLoaded || panel.Controller().Busy()) && t.elapsed() < 5000) Pump(20);
    EXPECT_TRUE(panel.Catalogue().SatellitesLoaded);
    station("Churchill");
    panel.CheckSatellites()->setChecked(true);
    panel.ShowAllSatellites()->setChecked(true);
    panel.ComboBoxSatellites()->setCurrentIndex(0);
    w2.Timer1Timer();
    w2.Timer().stop();
    panel.GotoSat()->click();
    Pump(1300);
    const QImage satGlobe = tab2(1);
    // Undoes the move to the satellite made by GotoSat before the sky is grabbed.
    w2.findChild<GlobeView*>()->GoHome1();
    Pump(1300);
    const QImage satSky = tab2(2);
    // A rocket from Ny-Ålesund, seen from Longyearbyen next door.
    panel.CheckSatellites()->setChecked(false);
    station("Longyearbyen");
    auto* rockets = w2.findChild<QComboBox*>("ComboBoxRockets");
    // findText gives -1 for a name that is missing, which would clear the selection instead of
    // failing here.
    rockets->setCurrentIndex(rockets->findText("VISIONS-1"));
    w2.findChild<QCheckBox*>("CheckRockets")->setChecked(true);
    tabs2->setCurrentIndex(1);
    Pump(1300);
    const QImage rocketGlobe = tab2(1);

    // The position in this table sets the file number: entry n - 1 becomes Figure n, so satGlobe
    // is Figure 13. Some pictures serve several figures, and the globe stands in if the icon could
    // not be rendered.
    const QImage figures[19] = {
        globe, crop(globe, 0.45, 0, 0.55, 0.35), fcst, globe, globe, sky, sky, crop(globe, 0, 0, 0.6, 0.35),
        sun, crop(sun, 0, 0.5, 1, 0.5), settings1, settings2, satGlobe, satSky, rocketGlobe, globe, globe, settings1,
        icon.isNull() ? globe : icon,
    };
    const QString out = qEnvironmentVariableIsSet("VELMORA_HELP_FIGURES_OUT")
                            ? qEnvironmentVariable("VELMORA_HELP_FIGURES_OUT")
                            : QString::fromStdString(test::OutputDir("help-figures").string());
    QDir().mkpath(out);
    for (int n = 1; n <= 19; ++n) {
        const QImage& f = figures[n - 1];
        ASSERT_FALSE(f.isNull()) << n;
        // Images are only ever made smaller; the 256-pixel icon keeps its size.
        const QImage scaled = f.width() > 300 ? f.scaledToWidth(300, Qt::SmoothTransformation) : f;
        // JPEG has no transparency, so the alpha channel is dropped before saving.
        EXPECT_TRUE(scaled.convertToFormat(QImage::Format_RGB32).save(out + QString("/Figure%1j.png").arg(n)))
            << n;
    }
}
