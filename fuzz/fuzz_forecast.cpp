// The server forecast file and the local forecast copy.
#include <cstdint>
#include <string_view>

#include "spaceweather/forecast.h"

// The same bytes go to both readers. The server forecast is used only when its code is
// kForecastOk, while the local copy is formatted back whatever the parse made of it.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::ServerForecast f = velmora::ParseServerForecast(text);
    if (f.code == velmora::kForecastOk) {
        velmora::KpState s;
        s.Forecast = f.forecast;
        velmora::GetCurrentKp3Day(s, f.forecast.KpTimes[3] + 0.01);
        velmora::Find3DKpIndexNow(f.forecast, f.forecast.KpTimes[0]);
    }
    velmora::KpForecast copy;
    velmora::ParseForecastFile(text, copy);
    velmora::FormatForecastFile(copy);
    return 0;
}
