// Orbit mean-elements messages in JSON form, read, initialised and propagated.
#include "omm_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    return FuzzOmmForm(data, size, &velmora::sources::ReadOmmJson);
}
