// Reading and initialising 10,000 element sets, as the loader thread does:
// the same sets as three-line text and as an OMM CSV table (the service's
// form), and the CSV reader alone. The sets are the shipped "Active" group
// repeated to 10,000.
//
//   bench_omm [benchmark options]
//
// Times are milliseconds per load.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "satellites/catalogue.h"
#include "sources/omm.h"

using namespace velmora;

namespace {

constexpr int kRows = 10000;

const std::string& TwoLineText() {
    static const std::string text = [] {
        std::ifstream in(std::filesystem::path(VELMORA_SOURCE_DIR) / "resources/satgroups/Active.txt");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);)
            if (l.find_first_not_of(" \r") != std::string::npos) lines.push_back(l);
        std::string out;
        const size_t sets = lines.size() / 3;
        for (size_t i = 0; i < kRows; ++i)
            for (size_t k = 0; k < 3; ++k) out += lines[(i % sets) * 3 + k] + "\n";
        return out;
    }();
    return text;
}

const std::string& CsvText() {
    static const std::string text = sources::OmmCsvFromThreeLine(TwoLineText());
    return text;
}

void BM_LoadTwoLine10000(benchmark::State& state) {
    for (auto _ : state) {
        sat::SatelliteLoad l = sat::ReadSatellites(TwoLineText());
        if (!l.ok || l.list.size() != kRows) state.SkipWithError("two-line load failed");
        benchmark::DoNotOptimize(l.list.data());
    }
    state.counters["bytes"] = static_cast<double>(TwoLineText().size());
}

void BM_LoadOmmCsv10000(benchmark::State& state) {
    for (auto _ : state) {
        sat::SatelliteLoad l = sources::ReadOmmSatellites(CsvText());
        if (!l.ok || l.list.size() != kRows) state.SkipWithError("OMM load failed");
        benchmark::DoNotOptimize(l.list.data());
    }
    state.counters["bytes"] = static_cast<double>(CsvText().size());
}

// The CSV reader without the SGP4 initialisation.
void BM_ReadOmmCsvOnly10000(benchmark::State& state) {
    for (auto _ : state) {
        sources::OmmRead r = sources::ReadOmmCsv(CsvText());
        benchmark::DoNotOptimize(r.records.data());
    }
}

}  // namespace

BENCHMARK(BM_LoadTwoLine10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOmmCsv10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadOmmCsvOnly10000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
