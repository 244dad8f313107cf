// Each shared fact changed from one view with the pointer, on the running
// window, and every other view that shows it in step with the core: the Kp
// (both gauges and the Kp plot), the station (the settings drop-down and
// the globe's view marker), the selection (a click on the sky or on the
// globe), the oval model (the settings control and the settings file), the
// chosen time (either slider, "Now") and local time (the settings check box).

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QSlider>
#include <QFile>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <cmath>
#include <optional>

#include "app/appcore.h"
#include "app/kpgaugewidget.h"
#include "app/mainwindow.h"
#include "app/qtdatetime.h"
#include "app/satellitecontroller.h"
#include "app/selection.h"
#include "app/stationeditor.h"
#include "app/tabs.h"
#include "astro/bodies.h"
#include "astro/timescales.h"
#include "common/kprange.h"
#include "globe/globemath.h"
#include "globe/globeview.h"
#include "ovals/ovals.h"
#include "sky/skymodel.h"
#include "sky/skyview.h"
#include "spaceweather/fixtures.h"
#include "spaceweather/kpgauge.h"
#include "spaceweather/kpplot.h"
#include "support/httpserver.h"
#include "support/windowtest.h"

using namespace velmora;
using velmora::test::Pump;
using velmora::test::PumpUntil;

namespace {

class SyncTest : public test::DataFolderTest {
protected:
    // The data server on loopback: the forecast when one is set, nothing else.
    void UseServer() {
        QFile f(File("VLMRHOST.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("sources = server\ndata_server = " + server.baseUrl() +
                 "\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 800\n")
                    .toUtf8());
    }
    test::HttpServer server;
};

// Ticks by hand: the window's own timer is stopped after each tick.
void Ticks(MainWindow& w, int n) {
    for (int k = 0; k < n; ++k) {
        w.Timer1Timer();
        w.Timer().stop();
        Pump(20);
    }
}

void Start(MainWindow& w) {
    w.resize(1000, 800);
    w.show();
    PumpUntil([&] { return w.Engine().State().StartupState == 0; });
    w.Timer().stop();
    Ticks(w, 1);
}

GlobeTab* Globe(MainWindow& w) { return w.findChild<GlobeTab*>(); }
SkyTab* Sky(MainWindow& w) { return w.findChild<SkyTab*>(); }

void ShowTab(MainWindow& w, int tab) {
    QTabBar* bar = w.Tabs()->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(tab).center());
    Pump(50);
    ASSERT_EQ(w.Tabs()->currentIndex(), tab);
}

// Where the needle of a gauge points at `kp`, `radius` design pixels from
// the centre (the gauge is drawn in 100 x 100 design pixels).
QPoint GaugePoint(const KpGaugeWidget* g, double kp, double radius = 35) {
    const double a = (20.0 * kp - 90.0) * M_PI / 180.0;
    const double scale = std::min(g->width(), g->height()) / 100.0;
    return QPoint(int(std::lround((50 + radius * std::sin(a)) * scale)),
                  int(std::lround((50 - radius * std::cos(a)) * scale)));
}

// The Kp the gauge reads at a pixel, by its own rule.
double GaugeKpAt(const KpGaugeWidget* g, QPoint p) {
    const double scale = 100.0 / std::min(g->width(), g->height());
    const auto kp = GaugeKpFromPoint(p.x() * scale, p.y() * scale, 100, 100);
    EXPECT_TRUE(kp.has_value());
    return kp ? double(ClampKp(*kp)) : -1;
}

// The Kp a "Kp = 4.50" text shows.
double KpOfText(const QLabel* l) {
    const QString t = l->text();
    return t.startsWith("Kp = ") ? t.mid(5).toDouble() : -1;
}

// Opens a drop-down with the pointer and clicks its item `index`.
void ChooseWithPointer(QComboBox* combo, int index) {
    QTest::mouseClick(combo, Qt::LeftButton, {}, combo->rect().center());
    QAbstractItemView* view = combo->view();
    PumpUntil([&] { return view->isVisible(); }, 2000);
    ASSERT_TRUE(view->isVisible()) << combo->objectName().toStdString() << ": no popup";
    // A release soon after the popup opened belongs to the opening click.
    Pump(2 * QApplication::doubleClickInterval() + 100);
    const QModelIndex item = view->model()->index(index, combo->modelColumn(), view->rootIndex());
    // The pointer over the item makes it the popup's current one; the
    // popup may still be settling into place, so the pointer moves there
    // until it is.
    QPoint at = view->visualRect(item).center();
    for (int tries = 0; tries < 20 && view->currentIndex() != item; ++tries) {
        view->scrollTo(item);
        Pump(50);
        at = view->visualRect(item).center();
        QTest::mouseMove(view->viewport(), at);
        PumpUntil([&] { return view->currentIndex() == item; }, 200);
    }
    ASSERT_EQ(view->currentIndex(), item) << combo->objectName().toStdString() << ": the pointer does not reach the item";
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    PumpUntil([&] { return !view->isVisible(); }, 2000);
    ASSERT_EQ(combo->currentIndex(), index) << combo->objectName().toStdString();
}

// A body drawn inside the sky disc, where a press finds it (the Moon
// last); none: -1.
std::pair<int, QPoint> BodyInTheSky(MainWindow& w, SkyView* sky) {
    for (int k : {int(kJupiter), int(kVenus), int(kMars), int(kSaturn), int(kMoon)}) {
        const TOrbital_Elements& b = w.Bodies().Bodies[k];
        // Above the horizon, inside the disc a press tests.
        if (std::hypot(b.X - kSkyCentre, b.Y - kSkyCentre) > kSkyHorizonRadius - 4) continue;
        const QPoint p = sky->fromBitmap(QPointF(b.X, b.Y)).toPoint();
        if (sky->rect().contains(p)) return {k, p};
    }
    return {-1, QPoint()};
}

// The globe's north oval band as the ovals of `model` give it for the
// core's instant, Kp and frame.
std::vector<float> NorthBandOf(OvalModel model, MainWindow& w) {
    struct Keep : OvalMeshBuilder {
        std::vector<float> north;
        void SetProtonOvalsVisible(bool) override {}
        void BuildOvalBand(const OvalBand& band) override {
            if (band.hemisphere() == Hemisphere::North) north = BuildOvalBandMeshes(band).Band.Vertices;
        }
        void BuildProtonOval(const OvalBand&) override {}
    } keep;
    OvalState state;
    const SkyNow& sky = w.Sky();
    MakeOvals(model, state, {ClampKp(w.Kp().Kp), sky.GST, sky.RA_Sun}, w.Frame(), &keep);
    return keep.north;
}

std::vector<float> GlobeNorthBand(MainWindow& w) {
    const scene::SceneNode* oval = w.findChild<GlobeView*>()->Scene().find("OvalN");
    return oval ? oval->meshVertices() : std::vector<float>{};
}

}  // namespace

// Kp set on either gauge, by a drag or a click: the core holds it, and the
// other gauge and both Kp texts show it.
TEST_F(SyncTest, KpFromEitherGaugeReachesTheOtherGaugeAndTheCore) {
    UseServer();
    MainWindow w;
    Start(w);
    KpGaugeWidget* globeGauge = Globe(w)->gauge();
    KpGaugeWidget* skyGauge = Sky(w)->gauge();
    struct Case {
        const char* what;
        bool globe;    // the globe's gauge, else the sky's
        bool drag;     // from the other end of the scale, else one click
        double kp;
    } cases[] = {
        {"drag on the globe", true, true, 6.2},
        {"click on the sky", false, false, 1.8},
        {"click on the globe", true, false, 7.6},
        {"drag on the sky", false, true, 3.4},
    };
    double before = double(w.Kp().Kp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ShowTab(w, c.globe ? kTabGlobe : kTabSky);
        KpGaugeWidget* g = c.globe ? globeGauge : skyGauge;
        KpGaugeWidget* other = c.globe ? skyGauge : globeGauge;
        const QPoint to = GaugePoint(g, c.kp);
        const double want = GaugeKpAt(g, to);
        ASSERT_GT(std::abs(want - before), 0.5) << "the case must move the Kp";
        if (c.drag) {
            const QPoint from = GaugePoint(g, c.kp > 4.5 ? 0.5 : 8.5);
            QTest::mousePress(g, Qt::LeftButton, {}, from);
            for (int step = 1; step <= 4; ++step) QTest::mouseMove(g, from + (to - from) * step / 4);
            QTest::mouseRelease(g, Qt::LeftButton, {}, to);
        } else {
            QTest::mouseClick(g, Qt::LeftButton, {}, to);
        }
        Pump(20);
        EXPECT_NEAR(double(w.Kp().Kp), want, 1e-9);
        EXPECT_EQ(w.Core().Source(), KpSource::Gauge);
        EXPECT_NEAR(double(g->kp()), want, 1e-9);
        EXPECT_NEAR(double(other->kp()), want, 1e-9);
        // The globe's gauge also marks the time as set by the gauge.
        if (c.globe) {
            EXPECT_EQ(w.Core().Mode(), TimeMode::Gauge);
        }
        Ticks(w, 1);
        EXPECT_NEAR(KpOfText(Globe(w)->kpText()), want, 0.006) << Globe(w)->kpText()->text().toStdString();
        EXPECT_NEAR(KpOfText(Sky(w)->kpText()), want, 0.006) << Sky(w)->kpText()->text().toStdString();
        EXPECT_NEAR(double(other->kp()), want, 1e-9) << "the tick put the old Kp back";
        before = want;
    }
}

// A click on a bar of the Kp plot: the core takes that slot's Kp and time,
// and both gauges show it.
TEST_F(SyncTest, ABarOfTheKpPlotMovesBothGauges) {
    const TDateTime now = NowUT();
    const TDateTime start = DateOf(now) + std::floor((now - DateOf(now)) * 8) / 8 - 0.125;  // slot 1 holds now
    server.serveIndex();
    server.setBody("/Quicklooks/Orbelin/Kp3DsDecimal.txt",
                   QByteArray::fromStdString(test::ServerForecastText(start, test::SampleKp())));
    UseServer();
    MainWindow w;
    Start(w);
    QTest::mouseClick(w.findChild<QToolButton*>("GetKpButton"), Qt::LeftButton);
    PumpUntil([&] { return w.Kp().ForecastValid; });
    ASSERT_TRUE(w.Kp().ForecastValid) << w.Kp().ForecastStatus;
    ShowTab(w, kTabForecast);
    PictureView* plot = w.findChild<ForecastTab*>()->plot();
    ASSERT_FALSE(plot->picture().isNull());
    const KpForecast& f = w.Kp().Forecast;
    // Slots whose Kp differs from the one before.
    int previous = w.Kp().CurrentSlot;
    int clicked = 0;
    for (int slot : {20, 4, 13, 21, 7}) {
        if (std::abs(double(f.KpValues[slot] - f.KpValues[previous])) < 0.3) continue;
        SCOPED_TRACE("slot " + std::to_string(slot));
        using G = KpPlotGeometry;
        const QRectF r = plot->pictureRect();
        // In the arrangement the plot was drawn in for its view (the chart
        // keeps its place in both).
        const QSizeF design = KpPlotLayoutFor(plot->picture().deviceIndependentSize()).Design();
        const double bx = (G::X(slot) + G::X(slot + 1)) / 2, by = (G::kTop + G::kBottom) / 2;
        const QPoint at(int(std::lround(r.x() + bx / design.width() * (r.width() - 1))),
                        int(std::lround(r.y() + by / design.height() * (r.height() - 1))));
        QTest::mouseClick(plot, Qt::LeftButton, {}, at);
        Pump(20);
        const double want = double(ClampKp(f.KpValues[slot]));
        EXPECT_EQ(w.Kp().CurrentSlot, slot);
        EXPECT_NEAR(double(w.Kp().Kp), want, 1e-9);
        EXPECT_EQ(w.Core().Mode(), TimeMode::Chosen);
        EXPECT_NEAR(double(Globe(w)->gauge()->kp()), want, 1e-9);
        EXPECT_NEAR(double(Sky(w)->gauge()->kp()), want, 1e-9);
        Ticks(w, 1);
        EXPECT_EQ(w.Engine().State().ClockTime, f.KpTimes[slot]);
        EXPECT_NEAR(double(Globe(w)->gauge()->kp()), want, 1e-9);
        EXPECT_NEAR(KpOfText(Sky(w)->kpText()), want, 0.006);
        previous = slot;
        ++clicked;
    }
    EXPECT_GE(clicked, 3);
}

// A station chosen in the settings drop-down: the core, the observer and
// the station lines of the globe and the sky. A double click on the
// globe's view marker makes the view location "My Location".
TEST_F(SyncTest, StationFromTheDropDownAndFromTheGlobesMarker) {
    UseServer();
    MainWindow w;
    Start(w);
    ShowTab(w, kTabSettings);
    QComboBox* sites = w.Editor().ComboBoxSite;
    ASSERT_GE(sites->count(), 4);
    int chosen = 0;
    for (int index : {3, 1, 2}) {
        if (sites->currentIndex() == index) continue;  // the start's station
        SCOPED_TRACE("station " + std::to_string(index));
        ++chosen;
        ChooseWithPointer(sites, index);
        const Station_rec& st = w.Stations()[static_cast<size_t>(index)];
        const QString name = QString::fromStdString(st.Name);
        EXPECT_EQ(w.Station().StationName, st.Name);
        EXPECT_NEAR(double(w.Station().StationLatitude), double(st.latitude), 1e-9);
        EXPECT_NEAR(double(w.Station().StationLongitude), double(st.Longitude), 1e-9);
        EXPECT_EQ(Globe(w)->stationText()->text(), name);
        EXPECT_EQ(Sky(w)->stationText()->text(), name);
        Ticks(w, 1);
        EXPECT_NEAR(double(w.Observer().ObserverLatitude), double(st.latitude), 1e-6);
        EXPECT_NEAR(double(w.Observer().ObserverLongitude), double(st.Longitude), 1e-6);
        EXPECT_EQ(Globe(w)->stationText()->text(), name);
        EXPECT_EQ(Sky(w)->stationText()->text(), name);
    }
    EXPECT_GE(chosen, 2);

    // The view moved away from the station; a double click on its marker.
    ShowTab(w, kTabGlobe);
    auto* gv = w.findChild<GlobeView*>();
    // The flight home of the last choice ends first (on a loaded machine it
    // can outlast a fixed wait and move the camera after it was set).
    PumpUntil([] { return false; }, 1300);
    PumpUntil([&] { return !gv->FlyToRunning(); }, 10000);
    const long double lat = 47.5L, lon = -52.25L;
    const FlyToStops stops = FlyToStopValues(lat, lon, -6);
    gv->Rig() = CameraRig{stops.RotationX, stops.RotationY, -6};
    gv->SetObserver(lat, lon);
    gv->grabFramebuffer();
    scene::SceneNode* marker = gv->Scene().find("Ball2");
    ASSERT_NE(marker, nullptr);
    const auto px = gv->ProjectToPixels(marker->worldPosition());
    ASSERT_TRUE(px && gv->rect().contains(px->toPoint())) << "the marker is off the view";
    QTest::mouseDClick(gv, Qt::LeftButton, {}, px->toPoint());
    Pump(20);
    const std::string myLocation = w.Stations()[0].Name;
    EXPECT_EQ(sites->currentIndex(), 0);
    EXPECT_EQ(w.Station().StationName, myLocation);
    EXPECT_NEAR(double(w.Station().StationLatitude), double(lat), 1e-6);
    EXPECT_NEAR(double(w.Station().StationLongitude), double(lon), 1e-6);
    EXPECT_EQ(Globe(w)->stationText()->text(), QString::fromStdString(myLocation));
    EXPECT_EQ(Sky(w)->stationText()->text(), QString::fromStdString(myLocation));
}

// A body picked with a click on the sky is the globe's selection (its beam)
// and the satellite panel's; a body clicked on the globe is the sky's.
TEST_F(SyncTest, ABodyPickedOnTheSkyOrOnTheGlobeIsPickedInBoth) {
    UseServer();
    TDateTime clock = EncodeDateTime(2016, 2, 18, 21, 27, 0);
    MainWindow w([&clock] { return clock; });
    Start(w);
    ShowTab(w, kTabSky);
    Ticks(w, 1);
    SkyView* sky = Sky(w)->skyView();
    ASSERT_TRUE(w.Catalogue().StarsReady);
    const auto [body, at] = BodyInTheSky(w, sky);
    ASSERT_GE(body, 0) << "no body above the horizon";
    auto* gv = w.findChild<GlobeView*>();
    QTest::mouseClick(sky, Qt::LeftButton, {}, at);
    Pump(20);
    EXPECT_EQ(w.Picked().Kind(), kSelectBody);
    EXPECT_EQ(w.Picked().State().Body, body);
    EXPECT_EQ(w.Picked().Kind(), kSelectBody);
    ShowTab(w, kTabGlobe);
    Ticks(w, 1);
    // The globe draws the picked body's beam (green) from the Earth to it.
    gv->grabFramebuffer();
    bool beam = false;
    if (auto it = gv->Scene().lastLines().find("SphereEarth"); it != gv->Scene().lastLines().end())
        for (const scene::SceneLine& l : it->second) beam = beam || l.color == QColor(Qt::green);
    EXPECT_TRUE(beam) << "no beam to the body picked on the sky";

    // The other way: another body clicked on the globe, seen from beside it.
    int other = -1;
    std::optional<QPointF> px;
    for (int k : {int(kMoon), int(kSun), int(kJupiter), int(kVenus), int(kMars), int(kSaturn)}) {
        if (k == body) continue;
        const TOrbital_Elements& o = w.Bodies().Bodies[k];
        long double lon = WrapAngle(o.RA - w.Sky().GST, 360.0L);
        if (lon > 180) lon -= 360;
        const long double lat = o.DEC > 0 ? o.DEC - 30 : o.DEC + 30;
        const FlyToStops stops = FlyToStopValues(lat, lon, -20);
        gv->Rig() = CameraRig{stops.RotationX, stops.RotationY, -20};
        gv->SetObserver(lat, lon);
        gv->grabFramebuffer();
        px = gv->BodyPixel(k);
        if (px && gv->rect().adjusted(20, 20, -20, -20).contains(px->toPoint())) {
            other = k;
            break;
        }
    }
    ASSERT_GE(other, 0) << "no other body in the globe's view";
    QTest::mouseClick(gv, Qt::LeftButton, {}, px->toPoint());
    Ticks(w, 1);
    EXPECT_EQ(w.Picked().State().Body, other);
    EXPECT_EQ(sky->selection().SelectedObjectKind, kSelectBody);
    EXPECT_EQ(sky->selection().SelectedBody, other);
    EXPECT_EQ(w.Picked().Kind(), kSelectBody);
}

// A satellite chosen in the satellite list with the pointer is the one the
// sky, the globe and the tracking mark; a body then picked on the sky ends
// it everywhere (no icon marked, no orbit track), and the list picks it
// again.
TEST_F(SyncTest, ASatelliteFromTheListAndABodyFromTheSkyKeepTheTrackingInStep) {
    UseServer();
    server.serveIndex();
    const char* l1 = "1 25544U 98067A   16048.17168590  .00011403  00000-0  17503-3 0  9994";
    const char* l2 = "2 25544  51.6439 301.5066 0006812 123.3252  32.9543 15.54773665986150";
    QByteArray group;
    for (const char* name : {"ONE", "TWO", "THREE"}) group += QByteArray(name) + "\r\n" + l1 + "\r\n" + l2 + "\r\n";
    server.setBody("/Quicklooks/Orbelin/TLE/stations.txt", group);
    TDateTime clock = EncodeDateTime(2016, 2, 18, 21, 27, 0);
    MainWindow w([&clock] { return clock; });
    Start(w);
    SatellitePanel& panel = w.Satellites();
    Ticks(w, 11);  // the group is fetched on the eleventh tick
    PumpUntil([&] { return panel.Catalogue().SatellitesLoaded && !panel.Controller().Busy(); });
    ASSERT_EQ(panel.ComboBoxSatellites()->count(), 3);
    panel.CheckSatellites()->setChecked(true);
    ShowTab(w, kTabSettings);
    if (auto* page = w.findChild<QWidget*>("TabitemSetting2"))
        if (auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget())) stack->setCurrentWidget(page);
    Pump(50);
    auto* gv = w.findChild<GlobeView*>();
    SkyView* sky = Sky(w)->skyView();
    // Which satellite each view marks as the picked one (-1: none).
    const auto marked = [&] {
        std::vector<int> inIcons;
        for (const GlobeSatelliteIcon& icon : gv->SatelliteIcons())
            if (icon.selected) inIcons.push_back(icon.index);
        EXPECT_LE(inIcons.size(), 1u);
        const int sel = w.Picked().Kind() == kSelectSatellite ? w.Picked().State().Satellite : -1;
        const int skySel = sky->selection().SelectedObjectKind == kSelectSatellite ? sky->selection().SelectedSatellite : -1;
        EXPECT_EQ(skySel, sel) << "the sky and the core";
        EXPECT_EQ(inIcons.empty() ? -1 : inIcons.front(), sel) << "the globe's icons and the core";
        return sel;
    };
    for (int index : {2, 1}) {
        SCOPED_TRACE("list item " + std::to_string(index));
        ChooseWithPointer(panel.ComboBoxSatellites(), index);
        Ticks(w, 1);
        EXPECT_EQ(marked(), index);
        EXPECT_EQ(gv->SelectedObjectKind(), kSelectSatellite);

        // A body on the sky: no satellite is marked any more, in any view.
        ShowTab(w, kTabSky);
        Ticks(w, 1);
        const auto [body, at] = BodyInTheSky(w, sky);
        ASSERT_GE(body, 0) << "no body above the horizon";
        QTest::mouseClick(sky, Qt::LeftButton, {}, at);
        Ticks(w, 1);
        EXPECT_EQ(w.Picked().Kind(), kSelectBody);
        EXPECT_EQ(marked(), -1);
        EXPECT_TRUE(panel.OrbitTrack().empty());
        ShowTab(w, kTabSettings);
    }
}

// The oval model chosen on the settings page: the core and the globe's
// ovals follow; the settings file read again brings the saved model back
// to the control, the core and the globe.
TEST_F(SyncTest, OvalModelFromTheControlAndFromTheSettingsFile) {
    UseServer();
    MainWindow w;
    Start(w);
    Ticks(w, 2);  // the heavy refresh builds the ovals
    ASSERT_EQ(w.Core().Model(), OvalModel::Starkov);
    ASSERT_EQ(GlobeNorthBand(w), NorthBandOf(OvalModel::Starkov, w));
    ASSERT_NE(NorthBandOf(OvalModel::Starkov, w), NorthBandOf(OvalModel::Soraas, w));
    w.SaveButtonClick();  // the settings file holds Starkov

    ShowTab(w, kTabSettings);
    SettingsTab* settings = w.findChild<SettingsTab*>();
    settings->ListBoxItem16Click();  // the "Advanced" page
    QComboBox* model = settings->ovalModel();
    if (auto* scroll = w.findChild<QScrollArea*>("AdvancedScroll")) scroll->ensureWidgetVisible(model);
    Pump(50);
    ChooseWithPointer(model, 1);
    EXPECT_EQ(w.Core().Model(), OvalModel::Soraas);
    Ticks(w, 1);  // the change asks for a heavy refresh
    EXPECT_EQ(GlobeNorthBand(w), NorthBandOf(OvalModel::Soraas, w));

    w.ReadSettingsFolder();
    EXPECT_EQ(w.Core().Model(), OvalModel::Starkov);
    EXPECT_EQ(model->currentIndex(), 0);
    Ticks(w, 1);
    EXPECT_EQ(GlobeNorthBand(w), NorthBandOf(OvalModel::Starkov, w));
}

// The chosen time from the sky tab's slider: the globe's slider, both time
// texts and the core show it; "Now" on the globe brings both back.
TEST_F(SyncTest, TimeFromEitherSliderReachesTheOtherAndNowReturnsBoth) {
    UseServer();
    const TDateTime clock = EncodeDateTime(2026, 12, 14, 15, 10, 0);
    MainWindow w([clock] { return clock; });
    Start(w);
    Ticks(w, 2);
    // UT on the views, so that the slider's seconds are the clock's.
    w.Core().SetLocalTime(false);
    ShowTab(w, kTabSky);
    QSlider* skySlider = Sky(w)->timeSlider();
    QSlider* globeSlider = Globe(w)->timeSlider();
    // A click near the right end of the sky's groove: an evening hour.
    QTest::mouseClick(skySlider, Qt::LeftButton, {}, QPoint(skySlider->width() * 7 / 8, skySlider->height() / 2));
    Pump(50);
    Ticks(w, 1);
    ASSERT_TRUE(w.Core().TimeChosen());
    // A click on the groove pages the handle towards the pointer.
    const int chosen = SecondsOfDay(w.Core().Clock().ChosenTime);
    EXPECT_GT(chosen, 15 * 3600 + 10 * 60);
    EXPECT_EQ(skySlider->value(), chosen);
    EXPECT_EQ(globeSlider->value(), chosen);
    EXPECT_EQ(Globe(w)->timeText()->text(), Sky(w)->timeText()->text());
    EXPECT_EQ(Globe(w)->timeText()->text(), w.Core().ClockText(w.Core().Clock().ChosenTime));

    ShowTab(w, kTabGlobe);
    QTest::mouseClick(w.findChild<QToolButton*>("Image29"), Qt::LeftButton);
    Ticks(w, 1);
    EXPECT_FALSE(w.Core().TimeChosen());
    EXPECT_EQ(globeSlider->value(), 15 * 3600 + 10 * 60);
    EXPECT_EQ(skySlider->value(), 15 * 3600 + 10 * 60);
    EXPECT_EQ(Sky(w)->timeText()->text(), "15:10");
}

// Local time from the settings page's check box: the core and the clock
// texts of both views follow it both ways.
TEST_F(SyncTest, LocalTimeFromTheCheckBoxReachesBothViews) {
    UseServer();
    const QByteArray oldTz = qgetenv("TZ");
    qputenv("TZ", "Europe/Oslo");
    tzset();
    {
        const TDateTime clock = EncodeDateTime(2026, 12, 14, 15, 10, 0);  // 16:10 CET
        MainWindow w([clock] { return clock; });
        Start(w);
        Ticks(w, 2);
        ASSERT_TRUE(w.Core().LocalTime());
        EXPECT_EQ(Globe(w)->timeText()->text(), "16:10");
        EXPECT_EQ(Sky(w)->timeText()->text(), "16:10");
        ShowTab(w, kTabSettings);
        auto* box = w.findChild<QCheckBox*>("LocalTimeCheck");
        ASSERT_NE(box, nullptr);
        if (auto* scroll = box->parentWidget() ? w.findChild<QScrollArea*>() : nullptr) scroll->ensureWidgetVisible(box);
        Pump(50);
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        Ticks(w, 1);
        EXPECT_FALSE(w.Core().LocalTime());
        EXPECT_EQ(Globe(w)->timeText()->text(), "15:10");
        EXPECT_EQ(Sky(w)->timeText()->text(), "15:10");
        EXPECT_TRUE(Globe(w)->dateText()->text().contains(" UT")) << Globe(w)->dateText()->text().toStdString();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        Ticks(w, 1);
        EXPECT_TRUE(w.Core().LocalTime());
        EXPECT_EQ(Sky(w)->timeText()->text(), "16:10");
        EXPECT_TRUE(Sky(w)->dateText()->text().contains(" CET")) << Sky(w)->dateText()->text().toStdString();
    }
    if (oldTz.isNull()) qunsetenv("TZ");
    else qputenv("TZ", oldTz);
    tzset();
}
