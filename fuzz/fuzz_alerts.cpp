// The alert message file.
#include <cstdint>
#include <string_view>

#include "spaceweather/alerts.h"

// The parsed message is applied to an empty state at a fixed time. No result is checked; a run
// fails by crashing.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::AlertMessage m = velmora::ParseAlertMessage(text);
    velmora::AlertState s;
    velmora::ApplyAlert(s, m, 46000.5);
    velmora::AlertBannerText(s);
    return 0;
}
