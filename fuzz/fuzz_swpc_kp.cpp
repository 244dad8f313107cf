// The public K-index forecast JSON (both shapes).
#include <cstdint>
#include <string_view>

#include "sources/swpc.h"

// An ok result must hold at least one row, because rows.back() relies on it. The lookup falls just
// after that row's time.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::swpc::KpIndexForecast f = velmora::swpc::ParseKpIndexForecast(text);
    if (f.ok) velmora::swpc::KpRowAt(f, f.rows.back().time + 0.01);
    return 0;
}
