// Sounding-rocket trajectory files, line by line as the loader reads them,
// then the sky track seen from a station.
#include <cstdint>
#include <string_view>

#include "satellites/rockets.h"
#include "spaceweather/forecast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velmora::sat::RocketState state;
    int index = 0;
    for (std::string_view line : velmora::SplitLines(text)) {
        velmora::sat::Rocket_rec r;
        if (!velmora::sat::ParseRocketLine(line, index, r)) break;
        state.RocketTrack.push_back(r);
        ++index;
    }
    state.RocketLoaded = !state.RocketTrack.empty();
    velmora::sat::RocketSkyTrack(state, 69.29L, 16.02L, 0.01L);
    return 0;
}
