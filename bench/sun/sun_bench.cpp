// Cost of the sun view's computations: the day table (26 hourly and 362
// four-minute samples of the Sun and the Moon) and the two colour grids.
#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include "astro/bodies.h"
#include "common/datetime.h"
#include "sun/sunday.h"
#include "sun/sunpictures.h"

using namespace velmora;

namespace {

const TDateTime kNow = EncodeDateTime(2026, 12, 14, 11, 20);
constexpr long double kLat = 69.65L, kLon = 18.96L;  // Tromsø

// Called ahead of the timed loops, so the cost of UpdateBodies is not part of any figure.
Ephemeris Table() {
    Ephemeris eph;
    UpdateBodies(eph, kNow);
    return eph;
}

void BM_ComputeSunMoonDay(benchmark::State& state) {
    const Ephemeris base = Table();
    SunMoonDay day;
    for (auto _ : state) {
        // Each pass starts from its own copy, so nothing a pass does to eph can carry over to the
        // next one. The copy itself is inside the timed part.
        Ephemeris eph = base;
        ComputeSunMoonDay(day, eph, kLat, kLon, kNow);
        // Marks the result as used, so the optimiser cannot drop the computation.
        benchmark::DoNotOptimize(day.SunRiseText);
    }
}
BENCHMARK(BM_ComputeSunMoonDay)->Unit(benchmark::kMicrosecond);

void BM_DayColourGrid(benchmark::State& state) {
    const Ephemeris base = Table();
    for (auto _ : state) {
        // The grid is created and destroyed within the pass, so its memory handling is timed too.
        auto grid = ComputeDayColourGrid(base, kLat, kLon, DateOf(kNow));
        benchmark::DoNotOptimize(grid.data());
    }
}
BENCHMARK(BM_DayColourGrid)->Unit(benchmark::kMicrosecond);

void BM_DomeColourGrid(benchmark::State& state) {
    const Ephemeris base = Table();
    for (auto _ : state) {
        auto grid = ComputeDomeColourGrid(base, kLat, kLon, kNow);
        benchmark::DoNotOptimize(grid.data());
    }
}
BENCHMARK(BM_DomeColourGrid)->Unit(benchmark::kMicrosecond);

// Pictures need a GUI application (fonts); an off-screen one is enough.
void EnsureApp() {
    // QGuiApplication keeps referring to argc and argv for its whole life, so they must be static.
    static int argc = 1;
    static char name[] = "bench_sun";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        // Must be set before the constructor runs, because that is where Qt picks its platform
        // plugin.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
}

void BM_MakeSunMoonElevationplot(benchmark::State& state) {
    EnsureApp();
    Ephemeris eph = Table();
    SunMoonDay day;
    ComputeSunMoonDay(day, eph, kLat, kLon, kNow);
    SunPlotInput in;
    // The plot gets a newly made table, since eph has already been handed to ComputeSunMoonDay.
    in.Eph = Table();
    in.StationLabel = "Tromso";
    for (auto _ : state) {
        QImage img = MakeSunMoonElevationplot(day, in);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_MakeSunMoonElevationplot)->Unit(benchmark::kMicrosecond);

void BM_DrawDayColourPicture(benchmark::State& state) {
    EnsureApp();
    // Computed once outside the loop, so only the drawing is timed.
    const auto grid = ComputeDayColourGrid(Table(), kLat, kLon, DateOf(kNow));
    for (auto _ : state) {
        QImage img = DrawDayColourPicture(grid, -50);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DrawDayColourPicture)->Unit(benchmark::kMicrosecond);

void BM_DrawDomePicture(benchmark::State& state) {
    EnsureApp();
    const auto grid = ComputeDomeColourGrid(Table(), kLat, kLon, kNow);
    for (auto _ : state) {
        QImage img = DrawDomePicture(grid);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DrawDomePicture)->Unit(benchmark::kMicrosecond);

}  // namespace
