#pragma once
// Reading clocks for the tests of texts that tell a time, made by hand so
// that the pure functions can be checked without the computer's zone: UT,
// a zone of fixed offset, and one that leaves summer time at a given
// instant (CEST before, CET from then on, as central Europe's last Sunday
// of October at 01:00 UT).

#include <cstdio>
#include <string>

#include "common/readingclock.h"

namespace velmora::test {

inline ReadingClock SummerTimeEndsAt(TDateTime change) {
    ReadingClock c;
    c.Offset = [change](TDateTime t) { return t < change ? 7200 : 3600; };
    c.Zone = [change](TDateTime t) { return std::string(t < change ? "CEST" : "CET"); };
    return c;
}

// "hh:mm" moved on by `seconds` around the clock.
inline std::string ShiftedHourMinute(const std::string& hhmm, int seconds) {
    const int m = std::stoi(hhmm.substr(0, 2)) * 60 + std::stoi(hhmm.substr(3, 2));
    const int shifted = ((m + seconds / 60) % 1440 + 1440) % 1440;
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", shifted / 60, shifted % 60);
    return buf;
}

}  // namespace velmora::test
