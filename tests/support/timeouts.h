#pragma once
// Client time-outs short enough that a test of a silent or slow loopback
// server finishes quickly.

#include "net/dataserverclient.h"

namespace velmora::test {

inline ClientOptions ShortTimeouts(int connectMs = 1000, int responseMs = 600) {
    ClientOptions o;
    o.connectTimeoutMs = connectMs;
    o.responseTimeoutMs = responseMs;
    return o;
}

}  // namespace velmora::test
