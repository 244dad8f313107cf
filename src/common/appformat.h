#pragma once
// The one number and date format of the application: "." as decimal
// separator, "." as date separator, ":" as time separator, dates day first
// ("dd.mm.yy" short, "dd.mm.yyyy" long) and times "hh:nn:ss". Every
// conversion between text and numbers or dates goes through here, so files
// written on one machine read back the same on any other, whatever the
// user's locale.

#include <string>
#include <string_view>

#include "common/datetime.h"

namespace velmora::AppFormat {

// "dd.mm.yy", "dd.mm.yyyy", "hh:nn:ss".
std::string ShortDate(TDateTime t);
std::string LongDate(TDateTime t);
std::string Time(TDateTime t);
// Short date, a blank and the time: "13.12.26 08:15:00".
std::string DateTime(TDateTime t);
// Long date, a blank and the time: "13.12.2026 08:15:00".
std::string LongDateTime(TDateTime t);

// Day-first date with an optional time of day: "14.12.2026",
// "14.12.26 03:00", "14.12.2026 03:00:00", "14.12.2026 03:00:00.250".
// Surrounding blanks are ignored. A two-digit year is taken as 1950..2049.
// Anything else (year first, other separators, invalid dates or times,
// trailing text) gives false and leaves out untouched.
bool TryParseDateTime(std::string_view text, TDateTime& out);

// Fixed notation with `decimals` digits after the point: "3.00".
std::string Fixed(long double value, int decimals);
// fixed(p, d): the value rounded to p significant digits, then written
// with d decimals; a value needing more than p integer digits is written
// in exponent form with p significant digits ("1.000E+004").
std::string Fixed(long double value, int precision, int decimals);
// Shortest general form with up to 15 significant digits ("3", "0.25",
// "1E-5").
std::string General(long double value);

// Decimal number with "." as separator and an optional exponent; blanks
// around it are ignored. No thousands separators, no "," decimal point, no
// infinities or NaN.
bool TryParseFloat(std::string_view text, long double& out);
bool TryParseFloat(std::string_view text, double& out);
bool TryParseInt(std::string_view text, int& out);

std::string_view Trim(std::string_view text);

}  // namespace velmora::AppFormat
