#pragma once
// Built-in stations by the name people type: without case and accents, so
// that "Tromsø" and "tromso" find the built-in "Tromso".

#include <string>

#include "sites/stations.h"

namespace velmora::cli {

// The built-in station of that name; UsageError when there is none.
Station_rec BuiltInStation(const std::string& name);

}  // namespace velmora::cli
