// The age of the loaded element sets and the "unreliable" threshold.

#include <gtest/gtest.h>

#include "satellites/elementage.h"
#include "satellites/elset.h"

using namespace velmora;
using namespace velmora::sat;

namespace {

Satellites_rec At(int year, int month, int day, int hour = 0) {
    MeanElements e;
    e.epochYear = year;
    // Days of the year count from 1, hence the added day: 12 February 2016 at 06:00 is 42.25 days
    // after New Year and becomes 43.25.
    e.epochDays = (EncodeDateTime(year, month, day, hour) - EncodeDateTime(year, 1, 1)) + 1.0;
    e.revPerDay = 15.5;
    e.inclinationDeg = 51.6;
    Satellites_rec s;
    s.SatRec = InitElementSet(e, wgs84_SGP4).SatRec;
    return s;
}

}  // namespace

TEST(ElementAge, RangeTextAndThreshold) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 12);
    const struct {
        TSatellites list;
        const char* text;
        bool unreliable;
    } rows[] = {
        {{At(2016, 2, 12, 6)}, "elements from 12.02.2016, 3958 days old", true},
        {{At(2016, 2, 12, 6), At(2016, 2, 10), At(2016, 2, 11)}, "elements from 10.02.2016 to 12.02.2016, 3958 days old",
         true},
        {{At(2026, 12, 13, 6)}, "elements from 13.12.2026, 1 day old", false},
        {{At(2026, 11, 30, 11)}, "elements from 30.11.2026, 14 days old", true},  // 14 days and an hour
        {{At(2026, 11, 30, 13)}, "elements from 30.11.2026, 13 days old", false},
        {{At(2026, 12, 15)}, "elements from 15.12.2026, 0 days old", false},  // a future epoch
        {{}, "", false},
    };
    for (const auto& r : rows) {
        const EpochRange range = GroupEpochRange(r.list);
        EXPECT_EQ(ElementAgeText(range, now), r.text);
        EXPECT_EQ(ElementsUnreliable(range, now), r.unreliable) << r.text;
    }
}

TEST(ElementAge, UnreliableOnlyPastFourteenDays) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 12);
    const struct {
        double age;  // days from the newest epoch to now
        bool unreliable;
    } rows[] = {
        {14.0, false},  // exactly 14 days: not yet
        {14.0 + 1.0 / 86400, true},
        {14.0 - 1.0 / 86400, false},
        {30.0, true},
    };
    for (const auto& r : rows) {
        // The oldest epoch lies a day before the newest. Judging by the oldest would make the row
        // of exactly 14 days come out as 15 and fail.
        const EpochRange range{true, now - r.age - 1.0, now - r.age};
        EXPECT_EQ(ElementsUnreliable(range, now), r.unreliable) << r.age;
    }
    // A default range stands for no elements at all, which does not count as unreliable.
    EXPECT_FALSE(ElementsUnreliable(EpochRange{}, now));
}

TEST(ElementAge, EpochOfARecord) {
    const Satellites_rec s = At(2026, 8, 6, 1);
    // The epoch passes through year and day of year and back; the tolerance in days is just under
    // a tenth of a millisecond.
    EXPECT_NEAR(EpochOf(s.SatRec), EncodeDateTime(2026, 8, 6, 1), 1e-9);
}
