// The pass finder: ten days of passes of the space station (and of a
// polar orbiter, a Molniya and a geosynchronous set) over one station, and
// one day of passes for every set of the shipped "Active" group (about
// 1,500 sets, near-Earth and deep-space alike) over the same station.
//
//   bench_passes [benchmark options]
//
// Times are milliseconds per search; "passes" counts what was found.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "satellites/catalogue.h"
#include "satellites/passes.h"

using namespace velmora;
using namespace velmora::sat;

namespace {

const TDateTime kStart = EncodeDateTime(2016, 2, 17, 0, 0, 0);
const PassObserver kTromso{69.65L, 18.96L, 100};

const TSatellites& Group(const char* file) {
    static std::map<std::string, TSatellites> groups;
    auto it = groups.find(file);
    if (it == groups.end()) {
        SatelliteLoad load =
            ReadSatelliteFile((std::filesystem::path(VELMORA_SOURCE_DIR) / "resources/satgroups" / file).string());
        it = groups.emplace(file, std::move(load.list)).first;
    }
    return it->second;
}

const ElSetRec& Set(const char* file, int norad) {
    for (const Satellites_rec& s : Group(file))
        if (s.NORADID == norad) return s.SatRec;
    static const ElSetRec none;
    return none;
}

void BM_TenDays(benchmark::State& state) {
    static const std::pair<const char*, int> sets[] = {
        {"stations.txt", 25544}, {"noaa.txt", 33591}, {"molniya.txt", 25485}, {"geo.txt", 22871}};
    const auto& [file, norad] = sets[state.range(0)];
    const ElSetRec& rec = Set(file, norad);
    size_t n = 0;
    for (auto _ : state) {
        const std::vector<SatellitePass> p = FindPasses(rec, kTromso, kStart, 10);
        n = p.size();
        benchmark::DoNotOptimize(p.data());
    }
    state.counters["passes"] = static_cast<double>(n);
}

void BM_OneDayWholeGroup(benchmark::State& state) {
    const TSatellites& group = Group("Active.txt");
    size_t n = 0;
    for (auto _ : state) {
        n = 0;
        for (const Satellites_rec& s : group) n += FindPasses(s.SatRec, kTromso, kStart, 1).size();
    }
    state.counters["sets"] = static_cast<double>(group.size());
    state.counters["passes"] = static_cast<double>(n);
}

}  // namespace

// 0 space station, 1 polar orbiter, 2 Molniya, 3 geosynchronous.
BENCHMARK(BM_TenDays)->DenseRange(0, 3)->ArgName("set")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneDayWholeGroup)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
