/*
 * Converts between calendar parts and day numbers. Encoding validates the parts, counts days
 * through DaysFromCivil and adds the time as a fraction; decoding rounds the fraction to
 * milliseconds and sends the whole days through CivilFromDays. Both helpers count from 1970, so
 * kUnixDay0 is added on the way in and subtracted on the way out. There is no shared mutable
 * state.
 */
#include "common/datetime.h"

#include <cmath>

namespace velmora {

namespace {
// Days from 1899-12-30 to 1970-01-01.
constexpr long kUnixDay0 = 25569;
constexpr double kMsPerDay = 86400000.0;
constexpr double kUnixEpoch = kUnixDay0;  // 1970-01-01 as TDateTime

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
long DaysFromCivil(int y, int m, int d) {
    // The year is made to start in March, which puts the leap day at its end; January and February
    // belong to the year before.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to get the floor and
    // keep yoe within 0..399.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 584388 + 135080 - 719468
    // gives 0.
    return era * 146097 + static_cast<long>(doe) - 719468;
}

void CivilFromDays(long z, int& y, int& m, int& d) {
    z += 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The leap days are taken out of the day count before dividing by 365, otherwise late days of
    // the 400-year cycle would land in a wrong year.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long yy = static_cast<long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yy + (m <= 2));
}
}  // namespace

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
    static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An invalid month gives 0 days, and the check also guards the table index.
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out) {
    if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
    if (day < 1 || day > DaysInMonth(year, month)) return false;
    out = static_cast<double>(DaysFromCivil(year, month, day) + kUnixDay0);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& out) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999)
        return false;
    // The checked ranges keep this below 1, so a time never spills into the next day; 06:00 gives
    // 21600000 / 86400000 = 0.25.
    out = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMsPerDay;
    return true;
}

bool TryEncodeDateTime(const DateTimeParts& p, TDateTime& out) {
    TDateTime d = 0, t = 0;
    if (!TryEncodeDate(p.year, p.month, p.day, d)) return false;
    if (!TryEncodeTime(p.hour, p.minute, p.second, p.millisecond, t)) return false;
    // Before 1899-12-30 the time of day counts away from zero, as in the
    // TDateTime convention (the fraction is always the time of day).
    out = d < 0 ? d - t : d + t;
    return true;
}

// Invalid parts give 0, which cannot be told from a real 1899-12-30 00:00. Callers that need the
// difference use TryEncodeDateTime.
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
    TDateTime out = 0;
    TryEncodeDateTime({year, month, day, hour, minute, second, millisecond}, out);
    return out;
}

DateTimeParts DecodeDateTime(TDateTime t) {
    DateTimeParts p;
    // NaN and infinities would make the integer conversions below undefined, so they return the
    // default parts, the same as for 0.
    if (!std::isfinite(t)) return p;
    // Milliseconds since 1899-12-30 00:00, with the fraction always the time of day.
    const double wholeDays = std::trunc(t);
    // The fraction counts forward even for negative values: -1.25 is 1899-12-29 at 06:00.
    double frac = std::fabs(t - wholeDays);
    long long ms = std::llround(frac * kMsPerDay);
    long days = static_cast<long>(wholeDays);
    // Rounding can reach a full day, which would decode as hour 24. So 1.9999999999 becomes day 2,
    // 1900-01-01 at 00:00.
    if (ms >= static_cast<long long>(kMsPerDay)) {
        ms -= static_cast<long long>(kMsPerDay);
        days += t < 0 ? -1 : 1;
    }
    CivilFromDays(days - kUnixDay0, p.year, p.month, p.day);
    p.millisecond = static_cast<int>(ms % 1000);
    long long s = ms / 1000;
    p.second = static_cast<int>(s % 60);
    p.minute = static_cast<int>((s / 60) % 60);
    p.hour = static_cast<int>(s / 3600);
    return p;
}

TDateTime DateOf(TDateTime t) {
    // Truncation matches the encoding of negative dates: -1.25 belongs to day -1, where a floor
    // would give -2.
    return std::trunc(t);
}

int SecondsOfDay(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return p.hour * 3600 + p.minute * 60 + p.second;
}

TDateTime FromUnixSeconds(double unixSeconds) {
    return kUnixEpoch + unixSeconds / 86400.0;
}

double ToUnixSeconds(TDateTime t) {
    return (t - kUnixEpoch) * 86400.0;
}

std::string AgeWords(TDateTime now, TDateTime then) {
    // Later divisions drop the remainder, so 3599 s reads "59 min" and 172799 s "47 h", while
    // 172800 s gives "2 days".
    const long long age = std::llround((now - then) * 86400.0);
    if (age < -60) return {};
    if (age < 60) return "< 1 min";
    if (age < 3600) return std::to_string(age / 60) + " min";
    if (age < 48 * 3600) return std::to_string(age / 3600) + " h";
    return std::to_string(age / 86400) + " days";
}

}  // namespace velmora
