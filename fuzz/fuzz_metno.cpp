// The point forecast's cloud reader and the interpolation over what it read.
#include <cstdint>
#include <string_view>

#include "sources/metno.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::CloudParse c = velmora::ParseLocationForecast(text);
    if (c.ok) {
        const auto& s = c.series.Samples;
        velmora::CloudCoverAt(c.series, (s.front().Time + s.back().Time) / 2);
        velmora::CloudsStillAhead(c.series, s.back().Time);
    }
    return 0;
}
