#pragma once
// Calendar arithmetic on TDateTime values: days since 1899-12-30 00:00 as a
// double, the fraction being the time of day. Every instant in Velmora is UT.

#include <cstdint>
#include <string>

namespace velmora {

using TDateTime = double;

struct DateTimeParts {
    int year = 1899;
    int month = 12;
    int day = 30;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);

// Whole days from 1899-12-30 to the given date (proleptic Gregorian).
// Returns false for an invalid date (month 1..12, day within the month,
// year 1..9999).
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out);
// Date plus time of day. Invalid parts give false and leave out untouched.
bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out);
TDateTime EncodeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                         int second = 0, int millisecond = 0);

// Splits an instant into calendar parts. Milliseconds are rounded to the
// nearest one first, so 0.5 s below a whole second never shows as :59.
DateTimeParts DecodeDateTime(TDateTime t);

// Whole days (the date, midnight) and the time-of-day fraction, valid for
// negative values as well (dates before 1899-12-30).
TDateTime DateOf(TDateTime t);
int SecondsOfDay(TDateTime t);

// How long ago `then` was at `now`, in words for a label: "< 1 min",
// "25 min", "3 h" (below two days), "9 days". Empty when `then` lies more
// than a minute after `now` (the clock set back): no age can be given.
std::string AgeWords(TDateTime now, TDateTime then);

// Conversions to and from Unix time (seconds since 1970-01-01 00:00 UT).
TDateTime FromUnixSeconds(double unixSeconds);
double ToUnixSeconds(TDateTime t);

}  // namespace velmora
