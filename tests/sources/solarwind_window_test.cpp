// The solar wind in the window: the public service on a loopback server
// serves current one-minute files (with an inactive spacecraft whose rows
// must be ignored), the line on the globe says what L1 measures and when it
// reaches Earth, the forecast tab's panel draws it, and an hour without the
// service keeps the data with its age in amber.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/mainwindow.h"
#include "app/qtdatetime.h"
#include "app/solarwindfeature.h"
#include "app/tabs.h"
#include "sources/solarwind.h"
#include "spaceweather/solarwind.h"
#include "support/httpserver.h"
#include "support/pixels.h"
#include "support/windowtest.h"

using namespace velmora;
using test::Pump;
using test::PumpUntil;

namespace {

class SolarWindWindow : public test::DataFolderTest {};

QString Tag(TDateTime t) {
    return ToQDateTime(t).toString("yyyy-MM-ddTHH:mm:ss");
}

// An hour of one-minute rows, newest first: the active spacecraft's Bz is
// north, then south (-8 nT) for the last `southMinutes`; an inactive one
// reports +9 nT throughout.
QByteArray MagFile(TDateTime newest, int southMinutes) {
    QByteArray out = "[";
    for (int k = 0; k < 60; ++k) {
        const TDateTime t = newest - k / 1440.0;
        const double bz = k < southMinutes ? -8.0 : 3.0;
        if (k) out += ",";
        out += QString(R"({"time_tag":"%1","active":false,"source":"ACE","bt":9.5,"bx_gsm":1,"by_gsm":1,)"
                       R"("bz_gsm":9.0,"max_data_flag":-9999,"overall_quality":0},)")
                   .arg(Tag(t))
                   .toUtf8();
        out += QString(R"({"time_tag":"%1","active":true,"source":"SOLAR1","bt":9.0,"bx_gsm":1,"by_gsm":2,)"
                       R"("bz_gsm":%2,"max_data_flag":-9999,"overall_quality":0})")
                   .arg(Tag(t))
                   .arg(bz, 0, 'f', 2)
                   .toUtf8();
    }
    return out + "]";
}

QByteArray WindFile(TDateTime newest) {
    QByteArray out = "[";
    for (int k = 0; k < 60; ++k) {
        if (k) out += ",";
        out += QString(R"({"time_tag":"%1","active":true,"source":"SOLAR1","proton_speed":612.4,)"
                       R"("proton_density":4.2,"proton_temperature":120000,"overall_quality":0})")
                   .arg(Tag(newest - k / 1440.0))
                   .toUtf8();
    }
    return out + "]";
}

QByteArray PropagatedFile(TDateTime measured, TDateTime arrival) {
    return QString(R"([["time_tag","speed","density","temperature","bx","by","bz","bt","vx","vy","vz",)"
                   R"("propagated_time_tag"],["%1","612.4","4.2","120000","1","2","-8","9","-610","0","0","%2"]])")
        .arg(ToQDateTime(measured).toString("yyyy-MM-dd HH:mm:ss.zzz"),
             ToQDateTime(arrival).toString("yyyy-MM-dd HH:mm:ss.zzz"))
        .toUtf8();
}

}  // namespace

TEST_F(SolarWindWindow, LineAndPanelFromTheActiveSpacecraftThenAgeWhenTheServiceIsDown) {
    TDateTime clock = MinuteTime(MinuteNumber(NowUT()));
    const TDateTime newest = clock - 2 / 1440.0;
    const TDateTime arrival = newest + 41 / 1440.0;
    test::HttpServer server;
    server.setBody(swpc::kMagPath, MagFile(newest, 42));
    server.setBody(swpc::kWindPath, WindFile(newest));
    server.setBody(swpc::kPropagatedPath, PropagatedFile(newest, arrival));
    {
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = public\nswpc = " + server.baseUrl() +
                 "\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 800\n")
                    .toUtf8());
    }
    MainWindow w([&clock] { return clock; });
    w.resize(1280, 800);
    w.show();
    Pump(100);
    w.Timer().stop();
    w.Timer1Timer();
    w.Timer().stop();
    auto* line = w.findChild<QLabel*>("SolarWindLine");
    ASSERT_NE(line, nullptr);
    PumpUntil([&] { return line->text().contains("km/s") && line->text().contains("at Earth"); }, 8000);
    ASSERT_TRUE(line->text().contains("at Earth")) << line->text().toStdString();
    EXPECT_EQ(server.hits(swpc::kMagPath), 1);
    EXPECT_EQ(server.hits(swpc::kWindPath), 1);
    const DateTimeParts a = DecodeDateTime(arrival);
    const QString hm = QString("%1:%2").arg(a.hour, 2, 10, QChar('0')).arg(a.minute, 2, 10, QChar('0'));
    // The inactive spacecraft's +9 nT never shows; 42 minutes south, inclusive.
    EXPECT_TRUE(line->text().startsWith(QString::fromUtf8("Bz \u22128.0 nT, south 42 min \u00b7 612 km/s \u00b7 at Earth \u2248 ") + hm + " UT"))
        << line->text().toStdString();
    EXPECT_TRUE(line->text().contains("(2 min old)")) << line->text().toStdString();
    EXPECT_FALSE(line->styleSheet().contains("#ffb020"));
    EXPECT_TRUE(QFile::exists(File("VLMRSWND.txt")));

    // The panel on the forecast tab: drawn at its size; "2 h" with a real click.
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    tabs->setTabEnabled(kTabForecast, true);
    tabs->setCurrentIndex(kTabForecast);
    Pump(100);
    SolarWindPanel* panel = w.SolarWind().Panel();
    PumpUntil([&] { return !panel->Picture().isNull(); }, 3000);
    ASSERT_FALSE(panel->Picture().isNull());
    EXPECT_EQ(panel->WindowHours(), 6);
    const QImage six = panel->Picture();
    QTest::mouseClick(panel->SpanButton(2), Qt::LeftButton);
    EXPECT_EQ(panel->WindowHours(), 2);
    EXPECT_NE(panel->Picture(), six);
    EXPECT_GE(panel->Picture().width(), 300);

    // The service goes down for an hour: the data stays, with its age, amber.
    server.set(swpc::kMagPath, test::Route{500, "down"});
    server.set(swpc::kWindPath, test::Route{500, "down"});
    clock += 60 / 1440.0;
    for (int k = 0; k < 31; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
    }
    Pump(300);
    EXPECT_TRUE(line->text().startsWith(QString::fromUtf8("Bz \u22128.0 nT"))) << line->text().toStdString();
    EXPECT_TRUE(line->text().contains("(1 h old)")) << line->text().toStdString();
    EXPECT_TRUE(line->styleSheet().contains("#ffb020"));
    EXPECT_GE(server.hits(swpc::kMagPath), 2);
}
