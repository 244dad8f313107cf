// The settings file VLMRINID.txt and the station list VLMRLOCA.txt.
#include <cstdint>
#include <string_view>

#include "sites/settingsfiles.h"

// The same bytes are read as either file, and both results are formatted back unchecked, so the
// writers also meet what a broken file leaves.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const velmora::InitFileResult r = velmora::ParseInitFile(text, 20);
    velmora::FormatInitFile(r.Values);
    const velmora::TStation stations = velmora::ParseStationFile(text);
    velmora::FormatStations(stations);
    return 0;
}
