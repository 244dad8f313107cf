// Cost of one UpdateBodies call (all ten bodies), of the phase name and of
// one sky colour; the allocation counter shows heap allocations per call.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "astro/bodies.h"
#include "astro/moon.h"
#include "sun/skycolor.h"

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t n) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

static void BM_UpdateBodies(benchmark::State& state) {
    velmora::Ephemeris eph;
    velmora::TDateTime t = velmora::EncodeDateTime(2026, 12, 14, 12);
    velmora::UpdateBodies(eph, t);  // names in place
    const long before = gAllocations.load();
    for (auto _ : state) {
        velmora::UpdateBodies(eph, t);
        benchmark::DoNotOptimize(eph.Bodies[velmora::kPluto].RA);
        t += 1.0 / 96;  // a new instant each call, as for the day curves
    }
    state.counters["allocs_per_call"] =
        benchmark::Counter(static_cast<double>(gAllocations.load() - before) / state.iterations());
}
BENCHMARK(BM_UpdateBodies);

static void BM_MoonPhase(benchmark::State& state) {
    velmora::TDateTime t = velmora::EncodeDateTime(2026, 12, 14, 12);
    for (auto _ : state) {
        benchmark::DoNotOptimize(velmora::MoonPhase(t));
        t += 0.37;
    }
}
BENCHMARK(BM_MoonPhase);

// The sky dome grid: 121 azimuths x 31 elevations.
static void BM_DaylightSkyDome(benchmark::State& state) {
    // Allocations of one whole grid, counted outside the timing loop.
    const long before = gAllocations.load();
    std::uint32_t grid = 0;
    for (int e = 0; e < 31; ++e)
        for (int a = 0; a < 121; ++a) grid ^= velmora::DaylightSkyColor(25, 140, e * 3, a * 3);
    benchmark::DoNotOptimize(grid);
    const long allocations = gAllocations.load() - before;
    for (auto _ : state) {
        std::uint32_t acc = 0;
        for (int e = 0; e < 31; ++e)
            for (int a = 0; a < 121; ++a) acc ^= velmora::DaylightSkyColor(25, 140, e * 3, a * 3);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 31 * 121);
    state.counters["allocs_per_grid"] = benchmark::Counter(static_cast<double>(allocations));
}
BENCHMARK(BM_DaylightSkyDome);
