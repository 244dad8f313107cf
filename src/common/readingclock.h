#pragma once
// The clock a person reads times on: how many seconds it is ahead of UT at
// an instant and its name then ("CET", "CEST", "UT"). Instants stay UT
// everywhere; only the text made for a reader goes through this clock.
// Model and picture code takes one in its plain input; the app core makes
// the one of the user's choice (local time or UT). A default-made clock is
// UT. No Qt here.

#include <functional>
#include <string>

#include "common/datetime.h"

namespace velmora {

struct ReadingClock {
    // Seconds ahead of UT at a (UT) instant; empty: 0.
    std::function<int(TDateTime)> Offset;
    // The clock's name at a (UT) instant; empty: "UT".
    std::function<std::string(TDateTime)> Zone;

    int OffsetAt(TDateTime t) const { return Offset ? Offset(t) : 0; }
    std::string ZoneAt(TDateTime t) const { return Zone ? Zone(t) : std::string("UT"); }
    // The instant's wall time on this clock, as a TDateTime to decode.
    TDateTime Wall(TDateTime t) const { return t + OffsetAt(t) / 86400.0; }
    // True when the clock reads UT at t (no offset, named UT).
    bool IsUTAt(TDateTime t) const { return OffsetAt(t) == 0 && ZoneAt(t) == "UT"; }
};

// A clock of fixed offset and name (a test's, or a zone without changes).
ReadingClock FixedReadingClock(int offsetSeconds, std::string zone);

// "hh:mm" of an instant on the clock (seconds dropped, not rounded).
std::string ClockHourMinute(const ReadingClock& clock, TDateTime t);
// "hh:mm ZONE".
std::string ClockHourMinuteZone(const ReadingClock& clock, TDateTime t);

}  // namespace velmora
