// Reading a whole day of the one-minute magnetometer file (the real 1 MB
// sample) and of a plasma file of the same shape and size (generated here:
// two spacecraft per minute, newest first), and drawing the solar wind
// picture at a size that suits a 1920 x 1080 screen. Pictures need a
// QGuiApplication (offscreen platform).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "common/fileio.h"
#include "sources/solarwind.h"
#include "spaceweather/solarwindplot.h"

using namespace velmora;

namespace {

QGuiApplication& App() {
    static int argc = 1;
    static char name[] = "bench_solarwind";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(argc, argv);
    return app;
}

std::string MagDay() {
    std::string text;
    ReadSmallFile(std::string(VELMORA_SOURCE_DIR) + "/tests/sources/data/swpc/rtsw_mag_1m.2024_04_24.json", text, 8 << 20);
    return text;
}

// 24 h of rtsw_wind_1m.json rows as the service writes them: every minute
// an active SOLAR1 row and an inactive ACE one, all the fields of a row.
std::string WindDay() {
    std::string out = "[";
    const TDateTime end = EncodeDateTime(2026, 8, 7, 12, 0);
    char row[1024];
    for (int m = 0; m < 1440; ++m) {
        const DateTimeParts p = DecodeDateTime(end - m / 1440.0);
        const double speed = 420 + 80 * std::sin(m / 200.0), density = 4 + 3 * std::cos(m / 90.0);
        for (int sc = 0; sc < 2; ++sc) {
            std::snprintf(row, sizeof row,
                          "%s{\"time_tag\":\"%04d-%02d-%02dT%02d:%02d:00\",\"active\":%s,\"source\":\"%s\","
                          "\"proton_speed\":%.1f,\"proton_temperature\":%d,\"proton_density\":%.2f,"
                          "\"proton_vx_gse\":%.1f,\"proton_vy_gse\":-3,\"proton_vz_gse\":-20.6,"
                          "\"proton_vx_gsm\":%.1f,\"proton_vy_gsm\":-6.4,\"proton_vz_gsm\":-19.8,"
                          "\"proton_sample_size\":1,\"alpha_speed\":null,\"alpha_density\":null,"
                          "\"max_convergence_flag\":0,\"max_data_flag\":0,\"max_error_count_flag\":0,"
                          "\"max_processing_flag\":0,\"max_range_flag\":0,\"max_sample_count_flag\":0,"
                          "\"max_telemetry_flag\":0,\"overall_quality\":0}",
                          m || sc ? "," : "", p.year, p.month, p.day, p.hour, p.minute, sc ? "false" : "true",
                          sc ? "ACE" : "SOLAR1", speed + sc, 24000 + m, density, -speed, -speed);
            out += row;
        }
    }
    return out + "]";
}

void BM_ReadMagDay(benchmark::State& state) {
    const std::string text = MagDay();
    for (auto _ : state) {
        swpc::SolarWindRead r = swpc::ReadSolarWindMag(text);
        if (!r.ok || r.samples.size() != 1412) state.SkipWithError("magnetometer day not read");
        benchmark::DoNotOptimize(r.samples.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadMagDay)->Unit(benchmark::kMillisecond);

void BM_ReadPlasmaDay(benchmark::State& state) {
    const std::string text = WindDay();
    state.counters["bytes"] = static_cast<double>(text.size());
    for (auto _ : state) {
        swpc::SolarWindRead r = swpc::ReadSolarWindPlasma(text);
        if (!r.ok || r.samples.size() != 1440) state.SkipWithError("plasma day not read");
        benchmark::DoNotOptimize(r.samples.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadPlasmaDay)->Unit(benchmark::kMillisecond);

// Both files and the merge: what one download costs.
void BM_ReadBothAndMerge(benchmark::State& state) {
    const std::string mag = MagDay(), wind = WindDay();
    for (auto _ : state) {
        const SolarWindSeries s =
            MergeSolarWind(swpc::ReadSolarWindMag(mag).samples, swpc::ReadSolarWindPlasma(wind).samples);
        benchmark::DoNotOptimize(s.data());
    }
}
BENCHMARK(BM_ReadBothAndMerge)->Unit(benchmark::kMillisecond);

// The picture at 1200 x 700 for a 2, 6 and 24 hour window.
void BM_DrawPlot(benchmark::State& state) {
    App();
    SolarWindPlotInput in;
    in.Series = MergeSolarWind(swpc::ReadSolarWindMag(MagDay()).samples, {});
    in.Now = in.Series.back().Time;
    in.WindowHours = static_cast<int>(state.range(0));
    in.Spacecraft = "ACE";
    in.ArrivingNow = in.Now - 45 / 1440.0;
    for (SolarWindSample& s : in.Series) {
        s.HasPlasma = true;
        s.Speed = 450 + 300 * std::sin(s.Time * 20);
        s.Density = 8 + 6 * std::cos(s.Time * 30);
        s.Bz -= 8;
    }
    in.Size = QSize(1200, 700);
    for (auto _ : state) {
        QImage img = DrawSolarWindPlot(in);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_DrawPlot)->Arg(2)->Arg(6)->Arg(24)->Unit(benchmark::kMillisecond);

}  // namespace
