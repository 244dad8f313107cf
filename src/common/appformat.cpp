/*
 * Turns dates and numbers into text and back with fixed separators. The date writers split a
 * TDateTime with DecodeDateTime and pad the parts, while TryParseDateTime walks the text with one
 * shared position and leaves the range checks to TryEncodeDateTime. Number output goes through
 * Printf, which switches the calling thread to a C numeric locale and back; the floating-point
 * parser makes the same switch around its own conversion. The parsers write their result only on
 * success, so a caller can preset a default.
 */
#include "common/appformat.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace velmora::AppFormat {

namespace {

std::string TwoDigit(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

// Reads an unsigned decimal field of 1..maxDigits digits at text[pos].
bool ReadField(std::string_view text, size_t& pos, int maxDigits, int& value, int& digits) {
    value = 0;
    digits = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        // One digit too many fails at once instead of being left for the caller, so "123" in a
        // two-digit field is refused.
        if (digits == maxDigits) return false;
        value = value * 10 + (text[pos] - '0');
        ++digits;
        ++pos;
    }
    return digits > 0;
}

// C-locale formatting that does not depend on the process locale.
locale_t CLocale() {
    // Created on first use and kept for the life of the process, since every later conversion
    // shares it.
    static locale_t loc = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// The format has to consume an int precision through ".*" and then a long double, in that order.
// uselocale affects only the calling thread, so other threads keep their locale meanwhile.
std::string Printf(const char* fmt, int prec, long double v) {
    locale_t old = uselocale(CLocale());
    char buf[128];
    std::snprintf(buf, sizeof buf, fmt, prec, v);
    uselocale(old);
    return buf;
}

}  // namespace

// Drops control characters as well as blanks. The result is a view into the caller's text and
// lives no longer than that text.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') text.remove_prefix(1);
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.remove_suffix(1);
    return text;
}

std::string ShortDate(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return TwoDigit(p.day) + "." + TwoDigit(p.month) + "." + TwoDigit(p.year % 100);
}

std::string LongDate(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d.%02d.%04d", p.day, p.month, p.year);
    return buf;
}

std::string Time(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    return TwoDigit(p.hour) + ":" + TwoDigit(p.minute) + ":" + TwoDigit(p.second);
}

std::string DateTime(TDateTime t) {
    return ShortDate(t) + " " + Time(t);
}

std::string LongDateTime(TDateTime t) {
    return LongDate(t) + " " + Time(t);
}

bool TryParseDateTime(std::string_view text, TDateTime& out) {
    text = Trim(text);
    size_t pos = 0;
    DateTimeParts p;
    int digits = 0;
    if (!ReadField(text, pos, 2, p.day, digits)) return false;
    if (pos >= text.size() || text[pos] != '.') return false;
    ++pos;
    if (!ReadField(text, pos, 2, p.month, digits)) return false;
    if (pos >= text.size() || text[pos] != '.') return false;
    ++pos;
    if (!ReadField(text, pos, 4, p.year, digits)) return false;
    // One or two digits get a century: 49 becomes 2049 and 50 becomes 1950. Three digits are
    // refused, four are taken as written.
    if (digits <= 2) p.year += p.year < 50 ? 2000 : 1900;
    else if (digits != 4) return false;
    // A date alone keeps the zero time of DateTimeParts, which is midnight. Once a blank follows,
    // hour and minute are required and seconds stay optional.
    if (pos < text.size()) {
        if (text[pos] != ' ') return false;
        while (pos < text.size() && text[pos] == ' ') ++pos;
        if (!ReadField(text, pos, 2, p.hour, digits)) return false;
        if (pos >= text.size() || text[pos] != ':') return false;
        ++pos;
        if (!ReadField(text, pos, 2, p.minute, digits)) return false;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            if (!ReadField(text, pos, 2, p.second, digits)) return false;
            if (pos < text.size() && text[pos] == '.') {
                ++pos;
                // The digits are a decimal fraction, not a count, so they are scaled up to three
                // places: ".25" is read as 25 with two digits and becomes 250 ms.
                if (!ReadField(text, pos, 3, p.millisecond, digits)) return false;
                while (digits++ < 3) p.millisecond *= 10;
            }
        }
        if (pos != text.size()) return false;
    }
    return TryEncodeDateTime(p, out);
}

std::string Fixed(long double value, int decimals) {
    if (decimals < 0) decimals = 0;
    std::string s = Printf("%.*Lf", decimals, value);
    if (s == "-0" || (s.size() > 1 && s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos))
        s.erase(0, 1);  // no "-0.00"
    return s;
}

// Rounds twice, first to significant digits and then to decimals. With precision 3 and 2 decimals,
// 9.996 becomes "1.00e+01" and is written as "10.00".
std::string Fixed(long double value, int precision, int decimals) {
    if (precision < 1) precision = 1;
    if (precision > 18) precision = 18;
    if (!std::isfinite(value)) return Printf("%.*Lf", 0, value);
    if (value == 0) return Fixed(0.0L, decimals);
    // Round to `precision` significant digits through the exponent form,
    // which also tells how many integer digits the rounded value has.
    std::string e = Printf("%.*Le", precision - 1, value);
    const size_t epos = e.find('e');
    const int exponent = std::atoi(e.c_str() + epos + 1);
    // The exponent is taken after rounding, so a carry into a new digit is counted. With precision
    // 4, 12346 gives "1.235e+04"; its five integer digits exceed 4 and the result is "1.235E+004".
    if (exponent + 1 > precision) {
        // Too many integer digits for fixed notation: d.dddE+ddd.
        std::string mantissa = e.substr(0, epos);
        char buf[32];
        std::snprintf(buf, sizeof buf, "E%c%03d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return mantissa + buf;
    }
    const long double rounded = std::strtold(e.c_str(), nullptr);
    return Fixed(rounded, decimals);
}

std::string General(long double value) {
    if (!std::isfinite(value)) return std::isnan(value) ? "NAN" : (value > 0 ? "INF" : "-INF");
    // The g conversion drops trailing zeros and changes to exponent form from 1E15 upwards, so
    // 123456 stays plain.
    std::string s = Printf("%.*Lg", 15, value);
    const size_t epos = s.find('e');
    if (epos == std::string::npos) return s;
    // "1e-05" -> "1E-5"
    std::string mant = s.substr(0, epos);
    const int exponent = std::atoi(s.c_str() + epos + 1);
    return mant + "E" + (exponent < 0 ? "-" : "") + std::to_string(std::abs(exponent));
}

bool TryParseFloat(std::string_view text, long double& out) {
    text = Trim(text);
    // The limit keeps the text and its terminator within the 72-byte buffer below.
    if (text.empty() || text.size() > 64) return false;
    // Only digits, one sign at the front, a point and an exponent.
    size_t i = 0;
    if (text[i] == '+' || text[i] == '-') ++i;
    size_t mantDigits = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++mantDigits;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++mantDigits;
    }
    // A digit on either side of the point is enough: "5." and ".5" pass, "." and "+" do not. The
    // scan is needed because strtold alone would also take hexadecimal, "inf" and "nan".
    if (mantDigits == 0) return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        size_t expDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) ++i, ++expDigits;
        if (expDigits == 0) return false;
    }
    if (i != text.size()) return false;
    char buf[72];
    std::memcpy(buf, text.data(), text.size());
    // A string_view need not end in a zero byte, which strtold relies on to stop.
    buf[text.size()] = 0;
    locale_t old = uselocale(CLocale());
    errno = 0;
    char* end = nullptr;
    const long double v = std::strtold(buf, &end);
    const int err = errno;
    uselocale(old);
    // ERANGE is reported for underflow too. A tiny or zero result is therefore accepted, while a
    // large one is refused.
    if (end != buf + text.size() || !std::isfinite(v) || (err == ERANGE && std::fabs(v) > 1)) return false;
    out = v;
    return true;
}

bool TryParseFloat(std::string_view text, double& out) {
    long double v = 0;
    if (!TryParseFloat(text, v)) return false;
    // The long double range can be wider than that of double, so 1e400 may parse above and still
    // has to be refused before the cast.
    if (std::fabs(v) > 1.7976931348623157e308L) return false;
    out = static_cast<double>(v);
    return true;
}

bool TryParseInt(std::string_view text, int& out) {
    text = Trim(text);
    // from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return false;
    int v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Stopping early counts as failure, so "12a" and "1.5" are refused, as is a value beyond the
    // range of int.
    if (ec != std::errc() || ptr != text.data() + text.size()) return false;
    out = v;
    return true;
}

}  // namespace velmora::AppFormat
