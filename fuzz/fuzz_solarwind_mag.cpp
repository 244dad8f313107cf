// The one-minute magnetometer file (both shapes), merged and stored.
#include <cstdint>
#include <string_view>

#include "sources/solarwind.h"

// Reads the bytes as magnetometer samples and, if that works, merges them into an empty store,
// measures the southward run, then formats the store and parses that text back into a second
// series.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::swpc::SolarWindRead r = velmora::swpc::ReadSolarWindMag(text);
    if (r.ok) {
        velmora::SolarWindSeries store;
        velmora::UpdateSolarWindStore(store, r.samples);
        velmora::SouthRunMinutes(store);
        velmora::SolarWindSeries back;
        velmora::ParseSolarWindStore(velmora::FormatSolarWindStore(store), back);
    }
    return 0;
}
