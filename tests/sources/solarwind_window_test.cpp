// The solar wind in the window: the public service on a loopback server
// serves current one-minute files (with an inactive spacecraft whose rows
// must be ignored), the line on the globe says what L1 measures and when it
// reaches Earth, the forecast tab's panel draws it, and an hour without the
// service keeps the data with its age in amber and the seven days kept.
// The one-minute Kp estimate lifts the night timeline's next two hours; the
// substorm watch notifies once an hour, only while its box is ticked; an
// answer larger than a feed's limit is refused.

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/mainwindow.h"
#include "app/notifier.h"
#include "app/productfeed.h"
#include "app/qtdatetime.h"
#include "app/solarwindfeature.h"
#include "app/stationeditor.h"
#include "app/tabs.h"
#include "app/tonightcontroller.h"
#include "sources/solarwind.h"
#include "spaceweather/solarwind.h"
#include "support/httpserver.h"
#include "support/pixels.h"
#include "support/windowtest.h"
#include "swpc_fixtures.h"

using namespace velmora;
using test::Pump;
using test::PumpUntil;

namespace {

class SolarWindWindow : public test::DataFolderTest {};

// Two instants within a second of each other (whole hours computed two ways differ in the last bits).
bool Near(TDateTime a, TDateTime b) { return std::abs(a - b) * 86400.0 < 1; }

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
    const SolarWindSeries kept = w.SolarWind().Store();
    ASSERT_EQ(kept.size(), 60u);
    const int ticksBefore = w.Engine().State().TickCounter;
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
    // The propagated product still answers, but its arrival is long past:
    // it says nothing of when today's wind arrives.
    EXPECT_TRUE(line->text().contains("arrival unknown")) << line->text().toStdString();
    EXPECT_FALSE(line->text().contains("at Earth")) << line->text().toStdString();
    EXPECT_GE(server.hits(swpc::kMagPath), 2);
    // The tick ran on through the failures, the panel keeps the data with
    // its age, and not a minute is lost from the store or its file.
    EXPECT_EQ(w.Engine().State().TickCounter, ticksBefore + 31);
    EXPECT_EQ(w.Engine().State().ClockTime, clock);
    EXPECT_FALSE(w.SolarWind().Mag()->Error().isEmpty());
    auto* caption = panel->findChild<QLabel*>("SolarWindCaption");
    EXPECT_TRUE(caption->text().contains(QString::fromUtf8("Bz \u22128.0 nT")) && caption->text().contains("(1 h old)"))
        << caption->text().toStdString();
    EXPECT_FALSE(panel->Picture().isNull());
    SolarWindSeries onDisk;
    ASSERT_TRUE(ReadSolarWindStore(File("VLMRSWND.txt").toStdString(), onDisk));
    for (const SolarWindSeries* s : {&w.SolarWind().Store(), static_cast<const SolarWindSeries*>(&onDisk)}) {
        ASSERT_EQ(s->size(), kept.size());
        for (std::size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ((*s)[i].Time, kept[i].Time) << i;
            EXPECT_EQ((*s)[i].Bz, kept[i].Bz) << i;
            EXPECT_EQ((*s)[i].Speed, kept[i].Speed) << i;
        }
    }
    // Back, but no spacecraft active: said so, with the kept data and its age.
    server.setBody(swpc::kMagPath, MagFile(clock - 1 / 1440.0, 0).replace("\"active\":true", "\"active\":false"));
    const int hits = server.hits(swpc::kMagPath);
    for (int k = 0; k < 12 && !line->text().startsWith("No active spacecraft"); ++k) {
        clock += 1 / 1440.0;
        w.Timer1Timer();
        w.Timer().stop();
        PumpUntil([&] { return server.hits(swpc::kMagPath) > hits && line->text().startsWith("No active"); }, 300);
    }
    EXPECT_TRUE(line->text().startsWith(QString::fromUtf8("No active spacecraft at L1 \u00b7 last Bz \u22128.0 nT")))
        << line->text().toStdString();
    EXPECT_TRUE(line->text().contains(" h old)")) << line->text().toStdString();
}

namespace {

// The window on a dark December evening in the north, every product of the
// public service on one loopback server: a forecast with the same Kp in
// every slot, the solar wind and the one-minute Kp as the tests serve them.
class SolarWindNight : public SolarWindWindow {
protected:
    void SetUp() override {
        SolarWindWindow::SetUp();
        server.serveIndex();
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = public\ndata_server = " + server.baseUrl() + "\nswpc = " + server.baseUrl() +
                 "\nmetno = " + server.baseUrl() +
                 "\ncontact = tests@velmora.invalid\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 2000\n")
                    .toUtf8());
    }

    // The 3-day forecast of the samples moved to today, `kp` in every slot.
    void ServeForecast(const char* kp) {
        std::string s = test::ShiftedThreeDay(DateOf(clock));
        for (const char* row : {"00-03UT", "03-06UT", "06-09UT", "09-12UT", "12-15UT", "15-18UT", "18-21UT", "21-00UT"}) {
            const size_t at = s.find(std::string(row) + " ");
            if (at == std::string::npos) continue;
            const size_t end = s.find('\n', at);
            s.replace(at, end - at, std::string(row) + "       " + kp + "         " + kp + "         " + kp);
        }
        server.setBody(swpc::kThreeDayPath, QByteArray::fromStdString(s));
    }

    // The one-minute Kp sample with its newest row a minute before the
    // clock and `kp` as the estimate of every row.
    void ServeKpEstimate(double kp) {
        nlohmann::json rows = nlohmann::json::parse(test::SwpcSample("planetary_k_index_1m.2026_11_23.json"));
        const int n = static_cast<int>(rows.size());
        const int thirds = static_cast<int>(std::lround(kp * 3));
        const int whole = (thirds + 1) / 3;
        const std::string label = std::to_string(whole) + (thirds == 3 * whole ? "Z" : thirds > 3 * whole ? "P" : "M");
        for (int i = 0; i < n; ++i) {
            rows[i]["time_tag"] = Tag(clock - (n - i) / 1440.0).toStdString();
            rows[i]["estimated_kp"] = kp;
            rows[i]["kp_index"] = static_cast<int>(kp);
            rows[i]["kp"] = label;
        }
        server.setBody(swpc::kKp1mPath, QByteArray::fromStdString(rows.dump()));
        newestEstimate = clock - 1 / 1440.0;
    }

    // The magnetometer sample (24 h, an active and an inactive spacecraft)
    // moved so that its newest minute is a minute before the clock, with
    // the active spacecraft's Bz at -7.5 nT for the last `southMinutes`; the
    // plasma sample's row repeated for the last hour at `speed`.
    void ServeWind(int southMinutes, double speed) {
        nlohmann::json mag = nlohmann::json::parse(test::SwpcSample("rtsw_mag_1m.2024_04_24.json"));
        const TDateTime first = ToTDateTime(QDateTime::fromString(
            QString::fromStdString(mag[0]["time_tag"].get<std::string>()), "yyyy-MM-ddTHH:mm:ss"));
        const TDateTime newest = clock - 1 / 1440.0;
        for (nlohmann::json& row : mag) {
            const TDateTime t = ToTDateTime(QDateTime::fromString(QString::fromStdString(row["time_tag"].get<std::string>()),
                                                                  "yyyy-MM-ddTHH:mm:ss")) -
                                first + newest;
            row["time_tag"] = Tag(t).toStdString();
            if (row["active"].get<bool>() && (newest - t) * 1440.0 < southMinutes - 0.5) {
                row["bz_gsm"] = -7.5;
                row["bt"] = 8.0;
            }
        }
        server.setBody(swpc::kMagPath, QByteArray::fromStdString(mag.dump()));
        const nlohmann::json sample = nlohmann::json::parse(test::SwpcSample("rtsw_wind_1m.2026_08_07.row.json"))[0];
        nlohmann::json wind = nlohmann::json::array();
        for (int k = 0; k < 60; ++k) {
            nlohmann::json row = sample;
            row["time_tag"] = Tag(newest - k / 1440.0).toStdString();
            row["proton_speed"] = speed;
            wind.push_back(row);
        }
        server.setBody(swpc::kWindPath, QByteArray::fromStdString(wind.dump()));
    }

    void Ticks(MainWindow& w, int n) {
        for (int k = 0; k < n; ++k) {
            w.Timer1Timer();
            w.Timer().stop();
            Pump(30);
        }
    }
    void HeavyTick(MainWindow& w) {
        w.Engine().RequestHeavyRefresh();
        Ticks(w, 1);
    }
    // Shown, ticking, with the forecast fetched and the night timeline computed.
    void Start(MainWindow& w) {
        w.resize(1280, 800);
        w.show();
        Pump(100);
        w.Timer().stop();
        Ticks(w, 2);
        w.findChild<QToolButton*>("GetKpButton")->click();
        PumpUntil([&] { return w.Kp().ForecastValid; });
        ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
        HeavyTick(w);
        PumpUntil([&] { return !w.Tonight().Hours().empty(); }, 20000);
        ASSERT_FALSE(w.Tonight().Hours().empty());
    }
    // Chooses a station from the settings page's drop-down with the keyboard;
    // the window applies it on the next tick.
    void ChooseStation(MainWindow& w, const char* name) {
        w.findChild<QTabWidget*>("TabControl1")->setCurrentIndex(kTabSettings);
        QComboBox* combo = w.Editor().ComboBoxSite;
        const int target = combo->findText(name, Qt::MatchStartsWith);
        ASSERT_GE(target, 0) << name;
        combo->setFocus();
        for (int guard = 0; combo->currentIndex() != target && guard < 100; ++guard)
            QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
        ASSERT_EQ(combo->currentIndex(), target) << name;
    }
    QString TonightLine(MainWindow& w) {
        return w.findChild<QTabWidget*>("TabControl1")->widget(kTabGlobe)->findChild<QLabel*>("HeadlineDetail")->text();
    }

    TDateTime clock = EncodeDateTime(2026, 12, 14, 21, 10);
    TDateTime newestEstimate = 0;
    test::HttpServer server;
};

}  // namespace

TEST_F(SolarWindNight, TheKpEstimateLiftsTheNextTwoHoursWhenLarger) {
    ServeForecast("3.00");
    ServeKpEstimate(5.33);
    MainWindow w([this] { return clock; });
    Start(w);
    TonightController& t = w.Tonight();
    auto hourKp = [&](std::size_t i) { return t.Hours().size() > i ? t.Hours()[i].Kp : -1.0; };
    PumpUntil([&] { return hourKp(0) == 5.33; }, 20000);
    ASSERT_EQ(w.Core().KpEstimateNow(), (KpEstimate{5.33, newestEstimate}));

    // Larger than the forecast's 3: this hour and the next use it, the one after does not.
    ASSERT_GE(t.Hours().size(), 3u);
    EXPECT_TRUE(Near(t.Hours()[0].Time, EncodeDateTime(2026, 12, 14, 21, 0)));
    EXPECT_EQ(hourKp(0), 5.33);
    EXPECT_TRUE(t.Hours()[0].KpEstimated);
    EXPECT_EQ(hourKp(1), 5.33);
    EXPECT_EQ(hourKp(2), 3.0);
    EXPECT_FALSE(t.Hours()[2].KpEstimated);
    for (int tab : {kTabGlobe, kTabSky}) {
        const QString line =
            w.findChild<QTabWidget*>("TabControl1")->widget(tab)->findChild<QLabel*>("HeadlineDetail")->text();
        EXPECT_TRUE(line.contains(QString::fromUtf8("Kp now (estimate) 5.3"))) << line.toStdString();
        EXPECT_FALSE(line.contains("estimate) 5.3 (")) << "fresh: no age " << line.toStdString();
    }

    // Minutes later the estimate is below the forecast: the forecast's 3 holds, nothing is said.
    clock += 6 / 1440.0;  // the feed asks every five minutes
    ServeKpEstimate(1.67);
    Ticks(w, 1);
    PumpUntil([&] { return hourKp(0) == 3.0; }, 20000);
    EXPECT_EQ(hourKp(0), 3.0);
    EXPECT_EQ(hourKp(1), 3.0);
    EXPECT_FALSE(t.Hours()[0].KpEstimated);
    PumpUntil([&] { return !TonightLine(w).contains("Kp now"); }, 3000);
    EXPECT_FALSE(TonightLine(w).contains("Kp now")) << TonightLine(w).toStdString();

    // Above it again, then the service fails: 21 minutes on it says its age.
    clock += 6 / 1440.0;
    ServeKpEstimate(5.33);
    Ticks(w, 1);
    PumpUntil([&] { return hourKp(0) == 5.33 && TonightLine(w).contains("Kp now"); }, 20000);
    EXPECT_EQ(hourKp(0), 5.33);
    server.set(swpc::kKp1mPath, test::Route{500, "down"});
    clock += 20 / 1440.0;  // 21:42, the newest estimate of 21:21
    HeavyTick(w);
    PumpUntil([&] { return TonightLine(w).contains("(21 min old)"); }, 5000);
    EXPECT_TRUE(TonightLine(w).contains(QString::fromUtf8("Kp now (estimate) 5.3 (21 min old)")))
        << TonightLine(w).toStdString();
    EXPECT_EQ(hourKp(0), 5.33);

    // Past an hour the estimate is not fresh: the forecast alone, and no word of it.
    clock += 41 / 1440.0;  // 22:23, the estimate 62 minutes old
    HeavyTick(w);
    PumpUntil([&] { return !t.Hours().empty() && Near(t.Hours()[0].Time, EncodeDateTime(2026, 12, 14, 22, 0)) &&
                           hourKp(0) == 3.0; },
              20000);
    EXPECT_EQ(hourKp(0), 3.0);
    EXPECT_FALSE(t.Hours()[0].KpEstimated);
    EXPECT_FALSE(TonightLine(w).contains("Kp now")) << TonightLine(w).toStdString();
}

TEST_F(SolarWindNight, SubstormWatchNotifiesOnceAnHourOnlyWhileTicked) {
    ServeForecast("5.00");
    ServeWind(25, 520);
    MainWindow w([this] { return clock; });
    auto recorder = std::make_unique<RecordingNotifier>();
    RecordingNotifier* notes = recorder.get();
    w.SetNotifier(std::move(recorder));
    Start(w);
    TonightController& t = w.Tonight();
    // A station under the oval at this hour (Svalbard lies poleward of it).
    ChooseStation(w, "Tromso");
    const int computed = t.Computations();
    HeavyTick(w);
    PumpUntil([&] { return w.Station().StationName == "Tromso" && t.Computations() > computed; }, 20000);
    ASSERT_EQ(w.Station().StationName, "Tromso");
    // What the watch needs of the night: dark, and this hour's chance at the
    // default threshold (no tonight threshold is set, so no other notification comes).
    const TonightHour hour = t.Hours().front();
    ASSERT_TRUE(Near(hour.Time, EncodeDateTime(2026, 12, 14, 21, 0)));
    ASSERT_LT(hour.SunElevation, kSubstormSunElevation) << w.Station().StationName;
    ASSERT_GE(hour.OvalChance, 50) << w.Station().StationName;
    ASSERT_FALSE(t.Threshold().has_value());
    PumpUntil([&] { return BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true) == 25; }, 10000);
    ASSERT_EQ(BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true), 25);
    Pump(200);
    EXPECT_TRUE(notes->records.empty()) << "the box is not ticked";

    // Tick the box with the pointer on the settings page's Advanced groups.
    auto* tabs = w.findChild<QTabWidget*>("TabControl1");
    tabs->setCurrentIndex(kTabSettings);
    Pump(50);
    QTest::mouseClick(w.findChild<QPushButton*>("ListBoxItem16"), Qt::LeftButton);
    auto* box = w.findChild<QCheckBox*>("SubstormWatch");
    ASSERT_NE(box, nullptr);
    w.findChild<QScrollArea*>("AdvancedScroll")->ensureWidgetVisible(box);
    Pump(50);
    ASSERT_TRUE(box->isVisible());
    auto click = [&] { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2)); };
    click();
    ASSERT_TRUE(box->isChecked());
    PumpUntil([&] { return !notes->records.empty(); }, 3000);
    ASSERT_EQ(notes->records.size(), 1u);
    EXPECT_EQ(notes->records[0].title, "Substorm watch");
    EXPECT_EQ(notes->records[0].text.toStdString(),
              "Bz at or below -5 nT for 25 min, solar wind 520 km/s; oval chance " +
                  std::to_string(hour.OvalChance) + " % this hour");

    // Ten minutes on the field is still south: nothing more within the hour.
    clock += 10 / 1440.0;
    ServeWind(35, 520);
    Ticks(w, 1);
    PumpUntil([&] { return BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true) == 35; }, 10000);
    ASSERT_EQ(BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true), 35);
    Pump(200);
    EXPECT_EQ(notes->records.size(), 1u);

    // Unticked, an hour later, with the same wind over the same dark station: none.
    click();
    ASSERT_FALSE(box->isChecked());
    clock += 55 / 1440.0;  // 22:15
    ServeWind(40, 520);
    HeavyTick(w);
    PumpUntil([&] { return BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true) == 40 &&
                           Near(t.Hours().front().Time, EncodeDateTime(2026, 12, 14, 22, 0)); },
              20000);
    ASSERT_EQ(BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true), 40);
    ASSERT_TRUE(Near(t.Hours().front().Time, EncodeDateTime(2026, 12, 14, 22, 0)));
    ASSERT_LT(t.Hours().front().SunElevation, kSubstormSunElevation);
    ASSERT_GE(t.Hours().front().OvalChance, 50);
    Pump(200);
    EXPECT_EQ(notes->records.size(), 1u);
    // Ticked again, the same conditions send the hour's one notification.
    click();
    PumpUntil([&] { return notes->records.size() > 1; }, 3000);
    EXPECT_EQ(notes->records.size(), 2u);

    // Quiet hours typed over the coming local hour keep the next one back;
    // the same hour in both boxes lets it through.
    const int offset = QDateTime::currentDateTime().offsetFromUtc();
    const int local = DecodeDateTime(clock + 65 / 1440.0 + offset / 86400.0).hour;
    auto type = [&](const char* name, int hour) {
        auto* spin = w.findChild<QSpinBox*>(name);
        ASSERT_NE(spin, nullptr) << name;
        w.findChild<QScrollArea*>("AdvancedScroll")->ensureWidgetVisible(spin);
        QTest::mouseClick(spin, Qt::LeftButton, {}, QPoint(10, spin->height() / 2));
        QTest::keyClick(spin, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(spin, QString::number(hour));
        QTest::keyClick(spin, Qt::Key_Return);
        EXPECT_EQ(spin->value(), hour) << name;
    };
    type("SubstormQuietFrom", local);
    type("SubstormQuietTo", (local + 1) % 24);
    clock += 65 / 1440.0;  // 23:20
    ServeWind(45, 520);
    HeavyTick(w);
    PumpUntil([&] { return BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true) == 45 &&
                           Near(t.Hours().front().Time, EncodeDateTime(2026, 12, 14, 23, 0)); },
              20000);
    ASSERT_EQ(BzRunMinutes(w.SolarWind().Store(), kSubstormBz, true), 45);
    ASSERT_TRUE(Near(t.Hours().front().Time, EncodeDateTime(2026, 12, 14, 23, 0)));
    ASSERT_GE(t.Hours().front().OvalChance, 50);
    Pump(200);
    EXPECT_EQ(notes->records.size(), 2u) << "quiet hours";
    type("SubstormQuietTo", local);
    clock += 6 / 1440.0;  // the feeds ask every five minutes
    ServeWind(50, 520);
    Ticks(w, 1);
    PumpUntil([&] { return notes->records.size() > 2; }, 10000);
    EXPECT_EQ(notes->records.size(), 3u);

    // Its click shows the forecast tab.
    ASSERT_TRUE(notes->Click(1));
    EXPECT_EQ(tabs->currentIndex(), kTabForecast);
}

TEST_F(SolarWindNight, AnAnswerOverTheFeedsLimitIsRefused) {
    ServeForecast("3.00");
    ServeWind(25, 520);
    MainWindow w([this] { return clock; });
    w.show();
    Pump(100);
    w.Timer().stop();
    Ticks(w, 1);
    ProductFeed* mag = w.SolarWind().Mag();
    PumpUntil([&] { return mag->HasValue() && !mag->Running(); }, 10000);
    ASSERT_TRUE(mag->HasValue());
    const std::size_t minutes = w.SolarWind().Store().size();
    ASSERT_GT(minutes, 1000u);
    // 20 MB of rows, told by Content-Length, by chunks and by the closed connection.
    QByteArray big = "[";
    const QByteArray row = R"({"time_tag":"2026-12-14T21:00:00","active":true,"source":"SOLAR1","bt":9,"bz_gsm":-9,"overall_quality":0},)";
    while (big.size() < (20 << 20)) big += row;
    big += R"({"time_tag":"2026-12-14T21:00:00","active":true,"source":"SOLAR1","bt":9,"bz_gsm":-9,"overall_quality":0}])";
    struct Case {
        const char* name;
        test::Route::Framing framing;
    };
    for (const Case& c : {Case{"Content-Length", test::Route::Framing::Length},
                          Case{"chunked", test::Route::Framing::Chunked},
                          Case{"no length, closed", test::Route::Framing::Close}}) {
        test::Route r{200, big};
        r.framing = c.framing;
        server.set(swpc::kMagPath, r);
        const int hits = server.hits(swpc::kMagPath);
        const TDateTime fetched = mag->FetchedAt();
        clock += 6 / 1440.0;  // the feed asks every five minutes
        Ticks(w, 1);
        PumpUntil([&] { return server.hits(swpc::kMagPath) > hits && !mag->Running(); }, 20000);
        EXPECT_FALSE(mag->Running()) << c.name;
        EXPECT_EQ(mag->Error(), "Solar wind magnetometer sent more data than allowed") << c.name;
        EXPECT_EQ(mag->FetchedAt(), fetched) << c.name << ": the last good value stays";
        EXPECT_EQ(w.SolarWind().Store().size(), minutes) << c.name;
    }
}
