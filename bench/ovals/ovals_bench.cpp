// Time of one whole intensity map (one core) and of one oval refresh.
#include <benchmark/benchmark.h>

#include "ovals/ovals.h"
#include "ovals/paxton.h"

using namespace velmora;

static void BM_PaxtonWholeMap(benchmark::State& state) {
    // Benchmark arguments are integers, so the first input is passed in tenths: Arg(30) becomes
    // 3.0 and Arg(90) becomes 9.0. Dividing by 10.0, not 10, would keep a fraction such as 35
    // giving 3.5.
    const PaxtonInputs in{state.range(0) / 10.0, 123.0, 250.0, -23.0};
    // Allocated once before the loop, so every iteration overwrites the same pixels and the
    // allocation is not timed.
    std::vector<std::uint32_t> px(std::size_t(kPaxtonWidth) * kPaxtonHeight);
    for (auto _ : state) {
        FillPaxtonMap(in, px.data(), kPaxtonWidth);
        benchmark::DoNotOptimize(px.data());
    }
}
BENCHMARK(BM_PaxtonWholeMap)->Arg(0)->Arg(30)->Arg(90)->Unit(benchmark::kMillisecond);

static void BM_StarkovOvals(benchmark::State& state) {
    const GeomagneticFrame f;
    // The state outlives the iterations: from the second one on, the refresh works on a state that
    // is already filled, not on a new one.
    OvalState s;
    for (auto _ : state) {
        MakeStarkovOvals(s, {3, 100, 200}, f);
        benchmark::DoNotOptimize(s.NorthOvalPoints.data());
    }
}
BENCHMARK(BM_StarkovOvals)->Unit(benchmark::kMicrosecond);

static void BM_SoraasOvals(benchmark::State& state) {
    const GeomagneticFrame f;
    OvalState s;
    for (auto _ : state) {
        MakeSoraasOvals(s, {3, 100, 200}, f);
        benchmark::DoNotOptimize(s.NorthOvalPoints.data());
    }
}
BENCHMARK(BM_SoraasOvals)->Unit(benchmark::kMicrosecond);
