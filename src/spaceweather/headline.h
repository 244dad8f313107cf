#pragma once
// The one sentence that answers a watcher's question for the station: is
// there a chance of aurora tonight, when, and how strong. Pure: the hours
// of the night timeline, the alert in force and a clock formatter in,
// the text out.

#include <functional>
#include <string>
#include <vector>

#include "common/datetime.h"
#include "spaceweather/tonight.h"

namespace velmora {

// Writes an instant as a person reads it: "17:00" in local time (with its
// zone where the caller wants it) or "17:00 UT".
using ClockFormatter = std::function<std::string(TDateTime)>;

struct HeadlineInput {
    std::string Station;
    double Longitude = 0;           // degrees east: the local solar night
    TDateTime Now = 0;              // UT
    bool ForecastKnown = false;     // a live or saved forecast covers hours still to come
    std::vector<TonightHour> Hours; // the night timeline
    std::string Notice;             // the alert in force ("WATCH: Geomagnetic Storm Category G2 Predicted"), or empty
    ClockFormatter Clock;           // local or UT
    // Seconds the reading clock is ahead of UT at an instant (none: UT);
    // it says on which day of that clock an hour falls.
    std::function<int(TDateTime)> ClockOffsetSeconds;
    std::string Zone;               // written once after the window's end ("CET", "UT"), or empty
};

// "G2 watch", "G3 warning", "Kp 5 warning", "G1 alert" from an alert's
// first line; empty when the line names no storm level.
std::string ShortNotice(const std::string& notice);

// The night the headline speaks of: the night under way or the coming one
// (the notification's night, see NightToNotify), limited to hours still
// to come.
// Texts:
//   "Waiting for the first forecast…"                   no forecast ahead
//   "Tonight at Tromsø: 64 % from 17:00 to 06:00 CET · G2 watch · Kp up to 6"
//   "No aurora expected tonight at Tromsø (Kp ≤ 3, cloudy from 20:00)"
//   "Polar night at Longyearbyen: 26 % from 09:00 to 10:00 CET · Kp up to 8"
//                                                     (the night lasts all day)
//   "No dark sky at Longyearbyen in the next 24 h"     midnight sun
std::string MakeHeadline(const HeadlineInput& in);

}  // namespace velmora
