// The solar wind propagated to Earth.
#include <cstdint>
#include <string_view>

#include "sources/solarwind.h"

// Reads the bytes as propagated wind and, only when that succeeds, asks what arrives at the last
// row's own arrival time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::swpc::PropagatedWindRead r = velmora::swpc::ReadPropagatedWind(text);
    if (r.ok) velmora::swpc::ArrivingNow(r, r.rows.back().Arrival);
    return 0;
}
