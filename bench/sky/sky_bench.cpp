// Time of one sky-view render with the full catalogue (765 stars, 1101
// figure vertices, ten bodies) and of one oval icon, for a winter night at
// Tromso with Kp 5. Pictures need a QGuiApplication (offscreen platform).

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>

#include "astro/stars.h"
#include "astro/timescales.h"
#include "ovals/ovals.h"
#include "sky/ovalicon.h"
#include "sky/skypictures.h"

using namespace velmora;

namespace {

// Creates the application on the first call and returns the same object afterwards, so each
// benchmark can call it without caring which runs first. argc and argv are static because Qt keeps
// referring to them for as long as the application lives.
QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_sky";
    static char* argv[] = {name, nullptr};
    // Must come before the constructor below, which is where Qt picks its platform plugin. A value
    // already set in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

const TDateTime kNight = EncodeDateTime(2026, 12, 15, 0, 30, 0);

void BM_MakeSkyView(benchmark::State& state) {
    App();
    // The catalogue, ephemeris and selection are set up once and shared by all iterations, so
    // loading the stars is not part of the measured time.
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    ChooseFigure(cat, "Orion");
    Ephemeris eph;
    SkySelection sel;
    SkyViewInput in;
    in.ObserverLatitude = 69.65;
    in.ObserverLongitude = 18.96;
    in.ClockTime = kNight;
    in.Kp = 5;
    // Argument 0 renders without the figure lines and 1 with them; the difference between the two
    // results is what the lines cost.
    in.FigureLines = state.range(0) != 0;
    for (auto _ : state) {
        SkyViewResult r = MakeSkyView(in, eph, cat, sel);
        benchmark::DoNotOptimize(r.Image.constBits());
    }
}
BENCHMARK(BM_MakeSkyView)->Arg(0)->Arg(1)->ArgName("lines")->Unit(benchmark::kMillisecond);

void BM_MakeOvalIcon(benchmark::State& state) {
    App();
    Ephemeris eph;
    // Has to run before the ovals are made, because they take the Sun's right ascension from this
    // table.
    UpdateBodies(eph, kNight);
    OvalState ovals;
    GeomagneticFrame frame;
    MakeStarkovOvals(ovals, OvalInputs{5, GreenwichSiderealTimeDeg(JulianDate(kNight)), eph.Bodies[kSun].RA}, frame);
    OvalIconInput in;
    in.ObserverLatitude = 69.65;
    in.ObserverLongitude = 18.96;
    in.ClockTime = kNight;
    in.Kp = 5;
    // The input holds pointers to the point lists, not copies, so ovals must stay in scope and
    // unchanged until the loop ends. Building the ovals stays outside the timing.
    in.NorthOvalPoints = &ovals.NorthOvalPoints;
    in.SouthOvalPoints = &ovals.SouthOvalPoints;
    for (auto _ : state) {
        OvalIconResult r = MakeOvalIcon(in, eph);
        benchmark::DoNotOptimize(r.OvalCoverage);
    }
}
BENCHMARK(BM_MakeOvalIcon)->Unit(benchmark::kMillisecond);

void BM_MakeOvalSkyImage(benchmark::State& state) {
    App();
    Ephemeris eph;
    UpdateBodies(eph, kNight);
    OvalState ovals;
    GeomagneticFrame frame;
    MakeStarkovOvals(ovals, OvalInputs{5, GreenwichSiderealTimeDeg(JulianDate(kNight)), eph.Bodies[kSun].RA}, frame);
    // Unlike the icon's input, no Kp is set here; the value 5 enters only through the oval points
    // made above.
    OvalSkyInput in;
    in.ObserverLatitude = 69.65;
    in.ObserverLongitude = 18.96;
    in.ClockTime = kNight;
    in.NorthOvalPoints = &ovals.NorthOvalPoints;
    in.SouthOvalPoints = &ovals.SouthOvalPoints;
    for (auto _ : state) {
        OvalSkyResult r = MakeOvalSkyImage(in, eph);
        benchmark::DoNotOptimize(r.Image.constBits());
    }
}
BENCHMARK(BM_MakeOvalSkyImage)->Unit(benchmark::kMillisecond);

}  // namespace
