/*
 * Makes clocks of constant offset and name, and writes an instant as text by shifting it to wall
 * time before decoding it.
 */
#include "common/readingclock.h"

#include <cstdio>
#include <utility>

namespace velmora {

ReadingClock FixedReadingClock(int offsetSeconds, std::string zone) {
    ReadingClock c;
    c.Offset = [offsetSeconds](TDateTime) { return offsetSeconds; };
    c.Zone = [zone = std::move(zone)](TDateTime) { return zone; };
    return c;
}

std::string ClockHourMinute(const ReadingClock& clock, TDateTime t) {
    const DateTimeParts p = DecodeDateTime(clock.Wall(t));
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute);
    return buf;
}

// Both parts are asked for at the same UT instant, so the name matches the offset.
std::string ClockHourMinuteZone(const ReadingClock& clock, TDateTime t) {
    return ClockHourMinute(clock, t) + " " + clock.ZoneAt(t);
}

}  // namespace velmora
