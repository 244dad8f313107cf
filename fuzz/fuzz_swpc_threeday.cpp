// The public 3-day forecast text and the summary it gives the alerts.
#include <cstdint>
#include <string_view>

#include "sources/swpc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::swpc::ThreeDayForecast f = velmora::swpc::ParseThreeDayForecast(text);
    if (f.code == velmora::kForecastOk) {
        velmora::KpState s;
        velmora::ApplyForecastResult(s, f.code, f.forecast, f.forecast.KpTimes[2] + 0.01);
        velmora::swpc::FormatIso(f.issued);
    }
    return 0;
}
