// The public alerts JSON and the banner state made from it.
#include <cstdint>
#include <string_view>

#include "sources/swpc.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::swpc::AlertList a = velmora::swpc::ParseAlerts(text);
    if (a.ok) {
        const velmora::AlertMessage m = velmora::swpc::ToAlertMessage(a, nullptr, a.alerts.front().issued);
        velmora::AlertState s;
        velmora::ApplyAlert(s, m, a.alerts.front().issued);
    }
    return 0;
}
