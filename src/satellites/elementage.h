#pragma once
// How old the loaded element sets are: the epoch range of a group, the
// text the satellites panel shows for it, and the age past which positions
// are no longer worth trusting.

#include <string>

#include "common/datetime.h"
#include "satellites/catalogue.h"

namespace velmora::sat {

struct EpochRange {
    bool any = false;        // false for an empty group
    TDateTime oldest = 0;    // UT
    TDateTime newest = 0;
};
EpochRange GroupEpochRange(const TSatellites& list);

// Newest epoch older than this many days: positions are unreliable.
inline constexpr double kUnreliableAgeDays = 14.0;
bool ElementsUnreliable(const EpochRange& r, TDateTime nowUtc);

// Whole days from the newest epoch to now (0 for a future epoch).
int ElementAgeDays(const EpochRange& r, TDateTime nowUtc);

// "elements from 12.02.2016, 3958 days old", or with a range of dates
// "elements from 10.02.2016 to 12.02.2016, 3958 days old"; "1 day old";
// empty for an empty group.
std::string ElementAgeText(const EpochRange& r, TDateTime nowUtc);

inline constexpr const char* kUnreliableText = "positions unreliable: element sets more than 14 days old";

// The epoch of a record as a TDateTime (UT).
TDateTime EpochOf(const ElSetRec& rec);

}  // namespace velmora::sat
