/*
 * Pins the texts in which dates and numbers are written and the inputs accepted when they are read
 * back. Dates are day first and numbers use a decimal point whatever the process locale says. The
 * parsers report success as a bool and deliver the value through a reference, so the tables pair
 * each input with both.
 */
#include <gtest/gtest.h>

#include <clocale>

#include "common/appformat.h"

using namespace velmora;

TEST(AppFormat, DateAndTimeTexts) {
    const TDateTime t = EncodeDateTime(2026, 12, 13, 8, 15, 0);
    EXPECT_EQ(AppFormat::ShortDate(t), "13.12.26");
    EXPECT_EQ(AppFormat::LongDate(t), "13.12.2026");
    EXPECT_EQ(AppFormat::Time(t), "08:15:00");
    EXPECT_EQ(AppFormat::DateTime(t), "13.12.26 08:15:00");
}

TEST(AppFormat, ParsesDayFirstDatesAndRejectsOthers) {
    struct Case { const char* text; bool ok; double expected; };
    const double d14 = EncodeDateTime(2026, 12, 14);
    // A TDateTime counts days, so three hours add 3 / 24. Two-digit years fall in different
    // centuries: 26 is read as 2026 and 66 as 1966. Outer spaces are accepted, trailing text is
    // not.
    const Case cases[] = {
        {"14.12.2026 03:00:00", true, d14 + 3 / 24.0},
        {"14.12.2026 03:00", true, d14 + 3 / 24.0},
        {"14.12.2026", true, d14},
        {" 14.12.26 03:00:00 ", true, d14 + 3 / 24.0},
        {"10.12.1966", true, EncodeDateTime(1966, 12, 10)},
        {"10.12.66", true, EncodeDateTime(1966, 12, 10)},
        {"2026-12-14 03:00", false, 0},
        {"2026.12.14", false, 0},
        {"14/12/2026", false, 0},
        {"31.02.2026", false, 0},
        {"14.12.2026 24:00:00", false, 0},
        {"14.12.2026 03:00:00 x", false, 0},
        {"", false, 0},
        {"garbage", false, 0},
    };
    for (const Case& c : cases) {
        // The -1 is a marker: a failed parse must leave the caller's variable as it was.
        TDateTime t = -1;
        EXPECT_EQ(AppFormat::TryParseDateTime(c.text, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(t, c.expected, 1e-9) << c.text;
        } else {
            EXPECT_EQ(t, -1) << c.text;
        }
    }
}

TEST(AppFormat, FixedNotation) {
    EXPECT_EQ(AppFormat::Fixed(3.0L, 2), "3.00");
    // Rounding to two places leaves zero, and the minus sign must go with it.
    EXPECT_EQ(AppFormat::Fixed(-0.001L, 2), "0.00");
    struct Case { long double v; int p, d; const char* text; };
    // p limits the digits before the point and d sets the decimals. With p = 4, 1270 has four
    // digits and stays in fixed form, while 10000 has five and switches to an exponent with four
    // significant digits.
    const Case cases[] = {
        {78.15L, 10, 6, "78.150000"},
        {3.0L, 4, 2, "3.00"},
        {44131.778010L, 10, 6, "44131.778010"},
        {520.0L, 4, 1, "520.0"},
        {1270.0L, 4, 1, "1270.0"},
        {-72.0547L, 10, 6, "-72.054700"},
        {10000.0L, 4, 1, "1.000E+004"},
        {12345.6L, 4, 1, "1.235E+004"},
        {2.345678L, 4, 2, "2.35"},
        {0.0L, 4, 1, "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(AppFormat::Fixed(c.v, c.p, c.d), c.text) << c.text;
}

TEST(AppFormat, NumbersIgnoreTheProcessLocale) {
    // A user locale with a decimal comma must not change files or texts.
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    // Copied because a later setlocale call may overwrite the string behind the pointer.
    std::string saved = old ? old : "C";
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) std::setlocale(LC_NUMERIC, "C");
    long double v = 0;
    EXPECT_TRUE(AppFormat::TryParseFloat("3.25", v));
    EXPECT_EQ(v, 3.25L);
    EXPECT_EQ(AppFormat::Fixed(3.25L, 2), "3.25");
    // The locale belongs to the whole process, so later tests would inherit it. The EXPECT checks
    // above do not return early, so this is reached even when they fail.
    std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(AppFormat, ParsesNumbers) {
    struct Case { const char* text; bool ok; long double v; };
    // inf, nan and 0x10 are refused although the C library's strtold accepts them, and 1e99999 is
    // refused because it overflows a long double.
    const Case cases[] = {
        {"3.0", true, 3.0L},      {" -72.7 ", true, -72.7L}, {"1.000E+004", true, 10000.0L},
        {"1e-5", true, 1e-5L},    {"+4", true, 4.0L},        {".5", true, 0.5L},
        {"3,5", false, 0},        {"abc", false, 0},         {"", false, 0},
        {"1e", false, 0},         {"inf", false, 0},         {"nan", false, 0},
        {"0x10", false, 0},       {"1e99999", false, 0},     {"5 5", false, 0},
    };
    for (const Case& c : cases) {
        long double v = -1;
        EXPECT_EQ(AppFormat::TryParseFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(static_cast<double>(v), static_cast<double>(c.v), 1e-12) << c.text;
        }
    }
    int i = 0;
    EXPECT_TRUE(AppFormat::TryParseInt(" 25 ", i));
    EXPECT_EQ(i, 25);
    EXPECT_FALSE(AppFormat::TryParseInt("2a", i));
    // Too large for a 32-bit int, so it must be refused and not wrapped.
    EXPECT_FALSE(AppFormat::TryParseInt("99999999999", i));
}
