/*
 * Derives the age of a satellite group from the epochs of its records. GroupEpochRange reduces the
 * list to its oldest and newest epoch, and the other functions work on that range alone; both age
 * and reliability are measured from the newest epoch.
 */
#include "satellites/elementage.h"

#include <cmath>
#include <cstdio>

namespace velmora::sat {

namespace {

std::string DateText(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", p.day, p.month, p.year);
    return buf;
}

}  // namespace

// TDateTime counts days from 1899-12-30 00:00, Julian date 2415018.5.
TDateTime EpochOf(const ElSetRec& rec) { return static_cast<TDateTime>(rec.JDSatEpoch - 2415018.5L); }

EpochRange GroupEpochRange(const TSatellites& list) {
    EpochRange r;
    for (const Satellites_rec& s : list) {
        const TDateTime e = EpochOf(s.SatRec);
        // The first record sets both ends, because the default 0 is itself a valid date and would
        // win as the oldest.
        if (!r.any) {
            r.any = true;
            r.oldest = r.newest = e;
            continue;
        }
        if (e < r.oldest) r.oldest = e;
        if (e > r.newest) r.newest = e;
    }
    return r;
}

bool ElementsUnreliable(const EpochRange& r, TDateTime nowUtc) {
    // Exactly 14.0 days still counts as reliable.
    return r.any && nowUtc - r.newest > kUnreliableAgeDays;
}

int ElementAgeDays(const EpochRange& r, TDateTime nowUtc) {
    // Returning 0 here keeps floor from giving negative days for a future epoch; 1.9 days counts
    // as 1.
    if (!r.any || !(nowUtc > r.newest)) return 0;
    return static_cast<int>(std::floor(nowUtc - r.newest));
}

std::string ElementAgeText(const EpochRange& r, TDateTime nowUtc) {
    if (!r.any) return {};
    const std::string from = DateText(r.oldest), to = DateText(r.newest);
    const int days = ElementAgeDays(r, nowUtc);
    std::string s = "elements from " + from;
    // The formatted dates are compared, so epochs at different times of one day show a single
    // date.
    if (to != from) s += " to " + to;
    return s + ", " + std::to_string(days) + (days == 1 ? " day old" : " days old");
}

}  // namespace velmora::sat
