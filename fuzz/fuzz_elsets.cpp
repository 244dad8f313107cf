// Element-set group files (three-line format), initialised and propagated.
#include <cstdint>
#include <sstream>
#include <string>

#include "satellites/elset.h"
#include "satellites/sgp4unit.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        auto sets = velmora::sat::ReadThreeLineSets(in, velmora::sat::wgs84_SGP4);
        for (auto& s : sets) {
            velmora::sat::ElSetRec rec = s.SatRec;
            velmora::sat::Vector r{}, v{};
            velmora::sat::Propagate(velmora::sat::wgs84_SGP4, rec, 4320.0L, r, v);
        }
    } catch (const std::exception&) {
        // A broken file is reported by the reader; that is the expected path.
    }
    return 0;
}
