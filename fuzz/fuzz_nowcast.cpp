// The public aurora nowcast reader and the bilinear value over what it read.
#include <cstdint>
#include <string_view>

#include "sources/nowcast.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::NowcastParse n = velmora::ParseNowcast(text);
    if (n.ok) {
        velmora::NowcastValueAt(n.nowcast, 69.65, 18.96);
        velmora::NowcastValueAt(n.nowcast, 90, -0.5);
        velmora::FormatIsoUtc(n.nowcast.ObservationTime);
    }
    velmora::TDateTime t = 0;
    velmora::ParseIsoUtc(text, t);
    return 0;
}
