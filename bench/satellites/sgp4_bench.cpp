// Cost of one propagation the way the clock tick does it: copy the
// initialised record, propagate the copy three days after epoch.
//
//   bench_sgp4 [--elsets=DIR] [benchmark options]
//
// DIR defaults to the shipped element sets in resources/elsets; every time
// reported is nanoseconds per propagation.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "satellites/elset.h"
#include "satellites/sgp4unit.h"

using namespace velmora::sat;

namespace {

std::string g_elsetDir = std::string(VELMORA_SOURCE_DIR) + "/resources/elsets";
constexpr Real kThreeDays = 3.0L * 1440.0L;

std::vector<NamedElementSet> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p);
    return ReadThreeLineSets(in, wgs84_SGP4);
}

const std::vector<ElSetRec>& Catalogue() {
    static const std::vector<ElSetRec> all = [] {
        std::vector<std::filesystem::path> files;
        for (const auto& e : std::filesystem::directory_iterator(g_elsetDir))
            if (e.path().extension() == ".txt") files.push_back(e.path());
        std::sort(files.begin(), files.end());
        std::vector<ElSetRec> out;
        for (const auto& f : files)
            for (const auto& s : ReadFile(f)) out.push_back(s.SatRec);
        return out;
    }();
    return all;
}

ElSetRec First(const char* file) {
    const auto sets = ReadFile(std::filesystem::path(g_elsetDir) / file);
    if (sets.empty()) throw std::runtime_error(std::string("no sets in ") + file);
    return sets.front().SatRec;
}

void Run(benchmark::State& state, const ElSetRec& stored) {
    Vector r, v;
    for (auto _ : state) {
        ElSetRec copy = stored;
        Propagate(wgs84_SGP4, copy, kThreeDays, r, v);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
    }
}

// Space station, near-Earth branch.
void BM_PropagateNearEarth(benchmark::State& state) { Run(state, First("stations.txt")); }
// First geosynchronous set: deep space with the one-day resonance.
void BM_PropagateGeosynchronous(benchmark::State& state) { Run(state, First("geo.txt")); }

// Every set of every shipped group file in turn; one iteration = one set.
void BM_PropagateCatalogue(benchmark::State& state) {
    const std::vector<ElSetRec>& all = Catalogue();
    size_t i = 0;
    Vector r, v;
    for (auto _ : state) {
        ElSetRec copy = all[i];
        Propagate(wgs84_SGP4, copy, kThreeDays, r, v);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(v);
        if (++i == all.size()) i = 0;
    }
    state.counters["sets"] = static_cast<double>(all.size());
}

}  // namespace

BENCHMARK(BM_PropagateNearEarth)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PropagateGeosynchronous)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_PropagateCatalogue)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--elsets=", 9) == 0)
            g_elsetDir = argv[i] + 9;
        else
            rest.push_back(argv[i]);
    }
    int n = static_cast<int>(rest.size());
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
