// The camera list, as saved and as downloaded.
#include <cstdint>
#include <string>
#include <string_view>

#include "sites/cameras.h"

// The saved-list reader's result is formatted back for every input. The address check and the
// nearby search run only on a list that the download reader has accepted.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    velmora::TCameras list = velmora::ParseCameraFile(text);
    velmora::FormatCameras(list);
    std::string error;
    velmora::TCameras strict;
    if (velmora::ParseDownloadedCameras(text, strict, error)) {
        for (const auto& c : strict) velmora::MayOpenAddress(c.CameraURL);
        velmora::NearbyCamera(strict, 69.65L, 18.96L);
    }
    return 0;
}
