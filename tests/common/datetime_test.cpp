/*
 * Checks the conversions between calendar fields, Unix seconds and TDateTime, a floating-point
 * count of days from 1899-12-30 00:00 whose fraction is the time of day. One table drives encoding
 * and decoding, so the two must agree on the same instants.
 */
#include <gtest/gtest.h>

#include "common/datetime.h"

using namespace velmora;

TEST(DateTime, KnownInstants) {
    struct Case { int y, mo, d, h, mi, s; double expected; };
    const Case cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1899, 12, 31, 0, 0, 0, 1.0},
        {1900, 1, 1, 12, 0, 0, 2.5},
        {1966, 12, 10, 0, 0, 0, 24451.0},
        {1970, 1, 1, 0, 0, 0, 25569.0},
        {2000, 1, 1, 12, 0, 0, 36526.5},
        {2023, 6, 21, 0, 0, 0, 45098.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(EncodeDateTime(c.y, c.mo, c.d, c.h, c.mi, c.s), c.expected)
            << c.y << "-" << c.mo << "-" << c.d;
        const DateTimeParts p = DecodeDateTime(c.expected);
        EXPECT_EQ(p.year, c.y);
        EXPECT_EQ(p.month, c.mo);
        EXPECT_EQ(p.day, c.d);
        EXPECT_EQ(p.hour, c.h);
    }
}

TEST(DateTime, RoundTripEverySecondBoundaryOfADay) {
    // Steps of 37 share no factor with 60, so seconds and minutes both vary. Most of these
    // fractions of a day are inexact in binary, yet SecondsOfDay must return the exact whole
    // second.
    for (int s = 0; s < 86400; s += 37) {
        const TDateTime t = EncodeDateTime(2026, 12, 14, s / 3600, (s / 60) % 60, s % 60);
        EXPECT_EQ(SecondsOfDay(t), s);
    }
    // Rounding to the millisecond carries into the next day cleanly.
    const DateTimeParts p = DecodeDateTime(EncodeDateTime(2026, 12, 31) + 1.0 - 1e-12);
    EXPECT_EQ(p.year, 2027);
    EXPECT_EQ(p.month, 1);
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.hour, 0);
}

TEST(DateTime, InvalidDatesAreRejected) {
    TDateTime t = 42;
    EXPECT_FALSE(TryEncodeDate(2026, 2, 29, t));
    EXPECT_TRUE(TryEncodeDate(2024, 2, 29, t));
    EXPECT_FALSE(TryEncodeDate(2026, 13, 1, t));
    EXPECT_FALSE(TryEncodeDate(2026, 0, 1, t));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, t));
    EXPECT_FALSE(TryEncodeTime(23, 60, 0, 0, t));
}

TEST(DateTime, UnixSeconds) {
    EXPECT_DOUBLE_EQ(FromUnixSeconds(0), 25569.0);
    // 36526.5 - 25569 = 10957.5 days, times 86400 gives 946728000 seconds.
    EXPECT_NEAR(ToUnixSeconds(EncodeDateTime(2000, 1, 1, 12)), 946728000.0, 1e-3);
}

TEST(DateTime, AgeWords) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 15, 10);
    const double second = 1.0 / 86400;
    // Units are rounded down: 3599 s is 59 min, and hours run on until 48 h turns into 2 days. A
    // negative age lies in the future: 30 s ahead still counts as fresh, 61 s ahead gives no text.
    const struct {
        double ago;  // seconds
        const char* words;
    } cases[] = {
        {0, "< 1 min"},       {59, "< 1 min"},      {60, "1 min"},      {3599, "59 min"},
        {3600, "1 h"},        {47.99 * 3600, "47 h"}, {48 * 3600, "2 days"}, {-30, "< 1 min"},
        {-61, ""},            {-86400, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(AgeWords(now, now - c.ago * second), c.words) << c.ago;
}
