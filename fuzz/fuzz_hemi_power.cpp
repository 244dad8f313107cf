// The hemispheric power text.
#include <cstdint>
#include <string_view>

#include "sources/solarwind.h"

// Feeds the raw bytes to the hemispheric power reader and ignores whatever it returns.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velmora::swpc::ReadHemiPower(text);
    return 0;
}
