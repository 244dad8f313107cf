// The 72-hour timeline for one station (one core), and the readers of its
// inputs: the nowcast (900 KB) and the point forecast.
#include <benchmark/benchmark.h>

#include "common/fileio.h"
#include "ovals/ovals.h"
#include "ovals/paxtonpicture.h"
#include "sky/ovalicon.h"
#include "sources/metno.h"
#include "sources/nowcast.h"
#include "spaceweather/tonight.h"

using namespace velmora;

namespace {
// Returns the named sample from the source tree's test data as one string. The callers read it
// before their loops, so disk access is not timed. The size argument, 8 << 20, is 8 MiB, well
// above the 900 KB nowcast.
std::string Data(const char* name) {
    std::string text;
    ReadSmallFile(std::string(VELMORA_SOURCE_DIR) + "/tests/sources/data/" + name, text, 8 << 20);
    return text;
}
}  // namespace

static void BM_TonightTimeline(benchmark::State& state) {
    // Argument 0 times the Starkov model and any other value the Soraas model.
    const OvalModel model = state.range(0) ? OvalModel::Soraas : OvalModel::Starkov;
    const GeomagneticFrame frame;
    TonightInput in;
    in.Latitude = 69.65;
    in.Longitude = 18.96;
    in.Start = EncodeDateTime(2026, 12, 14, 12);
    for (int j = 0; j < kSlotCount; ++j) {
        // Times are in days, so 0.125 is a three-hour slot and j = 8 falls exactly one day after
        // the start. The Kp values cycle from 2 to 6: j = 4 gives 6 and j = 5 starts again at 2,
        // so the ovals differ from slot to slot.
        in.Forecast.KpTimes[j] = in.Start + j * 0.125;
        in.Forecast.KpValues[j] = 2 + (j % 5);
    }
    // Parsed once and kept in a local, because the callback below refers to it on each call
    // instead of parsing the forecast again.
    const CloudSeries clouds = ParseLocationForecast(Data("locationforecast-compact.tromso.sample.json")).series;
    in.CloudCover = [&](TDateTime t) { return CloudCoverAt(clouds, t); };
    // The callback captures by reference the very input that stores it, so it reads the latitude
    // and longitude as they are when called. A copy of the input would still read them from this
    // object, which therefore has to outlive the copy.
    in.OvalChance = [&](const OvalChanceQuery& q) {
        return IconOvalChance(model, frame, in.Latitude, in.Longitude, q.Kp, q.Time, q.SunRA, q.SunElevation);
    };
    for (auto _ : state) {
        auto hours = TonightTimeline(in);
        benchmark::DoNotOptimize(hours.data());
    }
}
BENCHMARK(BM_TonightTimeline)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_NowcastParse(benchmark::State& state) {
    const std::string text = Data("ovation-aurora.2026_08_01.json");
    for (auto _ : state) {
        NowcastParse n = ParseNowcast(text);
        if (!n.ok) state.SkipWithError(n.error.c_str());
        benchmark::DoNotOptimize(n.nowcast.Values.data());
    }
    // Total bytes are iterations times text length, from which the library reports a parsing rate:
    // 10 iterations over 900 KB count as 9 MB.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_NowcastParse)->Unit(benchmark::kMillisecond);

static void BM_CloudParse(benchmark::State& state) {
    const std::string text = Data("locationforecast-compact.tromso.sample.json");
    for (auto _ : state) {
        CloudParse c = ParseLocationForecast(text);
        benchmark::DoNotOptimize(c.series.Samples.data());
    }
}
BENCHMARK(BM_CloudParse)->Unit(benchmark::kMicrosecond);

// The parts of one hour: 0 the ovals of one Kp and instant, 1 the icon's
// coverage of them at the station, 2 the body table.
static void BM_OneHourParts(benchmark::State& state) {
    const GeomagneticFrame frame;
    OvalState ovals;
    const TDateTime t = EncodeDateTime(2026, 12, 14, 22);
    // Needed for part 1, which only reads the oval points; without this call it would measure
    // empty ovals. Part 0 makes the same ovals again in each iteration.
    MakeOvals(OvalModel::Starkov, ovals, {3, 100, 260}, frame);
    for (auto _ : state) {
        if (state.range(0) == 0) MakeOvals(OvalModel::Starkov, ovals, {3, 100, 260}, frame);
        if (state.range(0) == 1) benchmark::DoNotOptimize(IconOvalCoverage(69.65, 18.96, &ovals.NorthOvalPoints, &ovals.SouthOvalPoints));
        // The table is constructed anew in each iteration, so this part includes setting up and
        // destroying an Ephemeris as well as filling it.
        if (state.range(0) == 2) { Ephemeris e; UpdateBodies(e, t); benchmark::DoNotOptimize(e.Bodies[0].RA); }
    }
}
BENCHMARK(BM_OneHourParts)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The nowcast as the globe's intensity map (the sphere's texture).
static void BM_NowcastSphereMap(benchmark::State& state) {
    // Parsed outside the loop so that only the rendering is timed. The renderer receives a raw
    // pointer into these values, so n must live until the loop ends.
    const NowcastParse n = ParseNowcast(Data("ovation-aurora.2026_08_01.json"));
    const PaxtonInputs in{3, 100, 130, 18};
    for (auto _ : state) {
        QImage map = RenderNowcastImage(n.nowcast.Values.data(), in);
        benchmark::DoNotOptimize(map.bits());
    }
}
BENCHMARK(BM_NowcastSphereMap)->Unit(benchmark::kMillisecond);
