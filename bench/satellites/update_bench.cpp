// One clock tick's satellite update for a group of 10,000 satellites (after
// the loader has primed the resonance integrators), the load of such a
// group and its priming, and the orbit track of a low and a geosynchronous
// satellite. The group file is made from the shipped "Active" group by
// repeating its sets with the mean anomaly turned by a different angle for
// every copy (and a catalogue number of its own), and written to
// <build>/bench-output/satellites-10000.txt.
//
//   bench_satellite_update [benchmark options]
//
// Times are milliseconds per tick / load / track.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "satellites/catalogue.h"
#include "satellites/tracking.h"

using namespace velmora;
using namespace velmora::sat;

namespace {

constexpr int kGroupSize = 10000;

std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Lines of the shipped group, grouped as (name, line 1, line 2).
std::vector<std::array<std::string, 3>> ShippedSets() {
    std::istringstream in(ReadText(std::filesystem::path(VELMORA_SOURCE_DIR) / "resources/satgroups/Active.txt"));
    std::vector<std::array<std::string, 3>> out;
    std::string a, b, c;
    while (std::getline(in, a) && std::getline(in, b) && std::getline(in, c)) {
        for (std::string* s : {&a, &b, &c})
            if (!s->empty() && s->back() == '\r') s->pop_back();
        out.push_back({a, b, c});
    }
    return out;
}

const std::string& GroupFile() {
    static const std::string path = [] {
        const auto sets = ShippedSets();
        const auto dir = std::filesystem::path(VELMORA_BENCH_OUTPUT_DIR);
        std::filesystem::create_directories(dir);
        const auto file = dir / "satellites-10000.txt";
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < kGroupSize; ++i) {
            const auto& s = sets[static_cast<size_t>(i) % sets.size()];
            const int copy = i / static_cast<int>(sets.size());
            std::string l1 = s[1], l2 = s[2];
            char num[8];
            std::snprintf(num, sizeof num, "%05d", 10000 + i % 89999);
            l1.replace(2, 5, num);
            l2.replace(2, 5, num);
            const double mo = std::stod(l2.substr(43, 8)) + 37.0 * copy;
            char field[16];
            std::snprintf(field, sizeof field, "%8.4f", mo - 360.0 * static_cast<int>(mo / 360.0));
            l2.replace(43, 8, field);
            out << s[0] << "\r\n" << l1 << "\r\n" << l2 << "\r\n";
        }
        return file.string();
    }();
    return path;
}

SatelliteCatalogue LoadGroup() {
    SatelliteCatalogue c;
    SatelliteLoad l = ReadSatelliteFile(GroupFile());
    if (!l.ok) throw std::runtime_error(l.error);
    ApplySatelliteLoad(c, std::move(l), false);
    return c;
}

const TDateTime kStart = EncodeDateTime(2016, 2, 20, 12, 0, 0);

void BM_UpdateSatellites10000(benchmark::State& state) {
    SatelliteCatalogue c = LoadGroup();
    const TrackSettings settings{state.range(0) != 0, 3};
    c.SelectedSatellite = 0;
    // Days after the element sets' epochs (February 2016): 3, or ten years
    // for a clock of today with the built-in sets.
    TDateTime t = kStart + (state.range(1) != 0 ? 3650.0 : 0.0);
    PrimeResonance(c.SatelliteList, t);  // as the loader thread does
    for (auto _ : state) {
        UpdateOutcome o = UpdateSatellites(c, t, 69.65, 18.96, 0, settings);
        benchmark::DoNotOptimize(o);
        t += 1.0 / 86400;  // one tick later
    }
    state.counters["satellites"] = static_cast<double>(c.SatelliteList.size());
}

// The built-in groups as they stand: "Active" (1500 sets) and
// "Geosynchronous" (428, many of them resonant), ten years after their
// epochs, which is what a clock of today computes until a download succeeds.
void BM_UpdateShippedGroup(benchmark::State& state) {
    SatelliteCatalogue c;
    const char* file = state.range(0) == 0 ? "Active.txt" : "geo.txt";
    ApplySatelliteLoad(c, ReadSatelliteFile(std::string(VELMORA_SOURCE_DIR) + "/resources/satgroups/" + file), false);
    TDateTime t = kStart + 3650.0;
    PrimeResonance(c.SatelliteList, t);
    for (auto _ : state) {
        UpdateOutcome o = UpdateSatellites(c, t, 69.65, 18.96, 0, TrackSettings{});
        benchmark::DoNotOptimize(o);
        t += 1.0 / 86400;
    }
    state.counters["satellites"] = static_cast<double>(c.SatelliteList.size());
}

// The loader thread's extra work after reading the 10,000 sets: the
// resonance integrators brought from epoch to three days or ten years later.
void BM_PrimeResonance10000(benchmark::State& state) {
    const SatelliteCatalogue loaded = LoadGroup();
    const TDateTime t = kStart + (state.range(0) != 0 ? 3650.0 : 3.0);
    for (auto _ : state) {
        state.PauseTiming();
        TSatellites list = loaded.SatelliteList;
        state.ResumeTiming();
        PrimeResonance(list, t);
        benchmark::DoNotOptimize(list.data());
    }
}

void BM_LoadGroup10000(benchmark::State& state) {
    GroupFile();
    for (auto _ : state) {
        SatelliteLoad l = ReadSatelliteFile(GroupFile());
        benchmark::DoNotOptimize(l.list.data());
    }
}

void BM_OrbitTrack(benchmark::State& state) {
    SatelliteCatalogue c;
    const char* file = state.range(0) == 0 ? "stations.txt" : "geo.txt";
    ApplySatelliteLoad(c, ReadSatelliteFile(std::string(VELMORA_SOURCE_DIR) + "/resources/satgroups/" + file), false);
    c.SelectedSatellite = 0;
    TSatelliteOrbit track;
    for (auto _ : state) {
        ComputeOrbitTrack(c, kStart, track);
        benchmark::DoNotOptimize(track.data());
    }
    state.counters["samples"] = static_cast<double>(track.size());
}

// The orbit track of each resonant satellite (geosynchronous and Molniya
// sets) ten years after its epoch, the record primed to now as the loader
// and the tick leave it: the track's earliest samples lie before the
// integrator's stored time. The main thread computes one such track when a
// satellite is picked and again every fifteen ticks; milliseconds per track.
void BM_OrbitTrackResonantOldSets(benchmark::State& state) {
    SatelliteCatalogue c;
    const char* file = state.range(0) == 0 ? "geo.txt" : "molniya.txt";
    ApplySatelliteLoad(c, ReadSatelliteFile(std::string(VELMORA_SOURCE_DIR) + "/resources/satgroups/" + file), false);
    const TDateTime t = kStart + 3650.0;
    PrimeResonance(c.SatelliteList, t);
    std::vector<int> resonant;
    for (const Satellites_rec& s : c.SatelliteList)
        if (s.SatRec.IRez != 0) resonant.push_back(s.index);
    if (resonant.empty()) {
        state.SkipWithError("no resonant set in the group");
        return;
    }
    TSatelliteOrbit track;
    std::size_t k = 0;
    for (auto _ : state) {
        c.SelectedSatellite = resonant[k++ % resonant.size()];
        ComputeOrbitTrack(c, t, track);
        benchmark::DoNotOptimize(track.data());
    }
    state.counters["resonant"] = static_cast<double>(resonant.size());
    state.counters["samples"] = static_cast<double>(track.size());
}

}  // namespace

BENCHMARK(BM_OrbitTrackResonantOldSets)->Arg(0)->Arg(1)->ArgName("molniya")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateSatellites10000)->ArgsProduct({{0, 1}, {0, 1}})->ArgNames({"showAll", "tenYears"})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateShippedGroup)->Arg(0)->Arg(1)->ArgName("geo")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrimeResonance10000)->Arg(0)->Arg(1)->ArgName("tenYears")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadGroup10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OrbitTrack)->Arg(0)->Arg(1)->ArgName("geo")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
