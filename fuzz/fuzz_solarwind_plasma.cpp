// The one-minute plasma file (both shapes).
#include <cstdint>
#include <string_view>

#include "sources/solarwind.h"

// Reads the bytes as plasma samples and, after a good read, merges them with themselves, so both
// inputs hold identical times.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::swpc::SolarWindRead r = velmora::swpc::ReadSolarWindPlasma(text);
    if (r.ok) velmora::MergeSolarWind(r.samples, r.samples);
    return 0;
}
