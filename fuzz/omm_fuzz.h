#pragma once
// One OMM form read by its reader, then (when it reads) initialised and
// propagated as the satellite loader does.
#include <cstdint>
#include <string_view>

#include "satellites/sgp4unit.h"
#include "sources/omm.h"

inline int FuzzOmmForm(const std::uint8_t* data, size_t size,
                       velmora::sources::OmmRead (*reader)(std::string_view)) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!reader(text).ok) return 0;
    velmora::sat::SatelliteLoad load = velmora::sources::ReadOmmSatellites(text);
    for (auto& s : load.list) {
        velmora::sat::ElSetRec rec = s.SatRec;
        velmora::sat::Vector r{}, v{};
        velmora::sat::Propagate(velmora::sat::wgs84_SGP4, rec, 4320.0L, r, v);
    }
    return 0;
}
