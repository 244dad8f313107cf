/*
 * Reads satellite element sets from CSV or JSON text with named fields, and rewrites three-line
 * text as the same CSV. Both readers reduce a record to the raw text of its known fields and pass
 * that to Convert, so number rounding and range checks are the same for either form. ReadOmm
 * chooses the reader; ReadOmmElementSets and ReadOmmSatellites then take each record through
 * OmmMeanElements and sat::InitElementSet. A bad field travels as a thrown FieldError up to the
 * reader, which adds the row and stops there. Field views point into the caller's text or into
 * storage reused for the next record, so Convert copies what a record keeps.
 */
#include "sources/omm.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <optional>
#include <sstream>

#include <nlohmann/json.hpp>

namespace velmora::sources {

namespace {

using sat::Real;

// The values index kFieldNames, kRequired and the row array in OmmCsvFromThreeLine, so a new field
// needs an entry at the same place in each of them. kFieldCount gives their size and must stay
// last.
enum Field {
    kObjectName, kObjectId, kEpoch, kMeanMotion, kEccentricity, kInclination, kRaan, kArgPericenter,
    kMeanAnomaly, kEphemerisType, kClassification, kNoradCatId, kElementSetNo, kRevAtEpoch, kBstar,
    kMeanMotionDot, kMeanMotionDdot, kFieldCount
};

// In the service's column order.
constexpr std::array<std::string_view, kFieldCount> kFieldNames = {
    "OBJECT_NAME", "OBJECT_ID", "EPOCH", "MEAN_MOTION", "ECCENTRICITY", "INCLINATION", "RA_OF_ASC_NODE",
    "ARG_OF_PERICENTER", "MEAN_ANOMALY", "EPHEMERIS_TYPE", "CLASSIFICATION_TYPE", "NORAD_CAT_ID",
    "ELEMENT_SET_NO", "REV_AT_EPOCH", "BSTAR", "MEAN_MOTION_DOT", "MEAN_MOTION_DDOT"};

// Fields without which a record does not describe an orbit (or a satellite).
constexpr std::array<bool, kFieldCount> kRequired = {
    true, false, true, true, true, true, true, true, true, false, false, true, false, false, true, false, false};

// Must list the names of kFieldNames in the same order. OmmCsvFromThreeLine writes values by
// position under this line, while ReadOmmCsv goes by the names it finds, so two swapped names
// would put values into the wrong fields without an error.
constexpr std::string_view kHeader =
    "OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
    "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,"
    "MEAN_MOTION_DOT,MEAN_MOTION_DDOT";

// The match is exact, including case. -1 stands for an unknown name, which the readers take as
// "skip this column or member".
int FieldOf(std::string_view key) {
    for (int i = 0; i < kFieldCount; ++i)
        if (kFieldNames[static_cast<size_t>(i)] == key) return i;
    return -1;
}

// The text of each field of one record (absent: not in the record).
using FieldViews = std::array<std::optional<std::string_view>, kFieldCount>;
using FieldTexts = std::array<std::optional<std::string>, kFieldCount>;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The result is a view into the same characters, so it lives no longer than they do. Text of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// Shortened copy of outside text for a message.
std::string Quote(std::string_view s) {
    std::string out(s.substr(0, 40));
    // Control characters become blanks so that the message stays on one line. The cast keeps bytes
    // from 0x80 up, as in UTF-8 names, from counting as negative and being blanked too.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    return "'" + out + (s.size() > 40 ? "...'" : "'");
}

// Thrown by the converters, which do not know the row they work on; ReadOmmCsv and ReadOmmJson
// catch it and put the RowLabel in front. It does not derive from std::exception, so a handler for
// that type would miss it.
struct FieldError {
    std::string text;
};

// Decimal number: optional sign, digits with at most one point (".18" and
// "-.2" allowed), optional exponent. Not locale-dependent.
// Powers of ten that long double holds exactly (10^27 < 2^64 * 2^27).
constexpr int kExactPowers = 27;
const std::array<Real, kExactPowers + 1>& PowersOfTen() {
    // Built once, on first use. Each step multiplies an exact power by 10 and the product is still
    // exact, so no rounding error builds up along the table.
    static const std::array<Real, kExactPowers + 1> p = [] {
        std::array<Real, kExactPowers + 1> t{};
        t[0] = 1;
        for (int i = 1; i <= kExactPowers; ++i) t[static_cast<size_t>(i)] = t[static_cast<size_t>(i - 1)] * 10;
        return t;
    }();
    return p;
}

// [sign] digits [. digits] [e [sign] digits], at least one digit before the
// exponent. With at most 19 significant digits and a small exponent the
// value is one exact integer times or divided by an exact power of ten, a
// single correctly rounded operation (the result strtold gives); anything
// else goes through from_chars.
std::optional<Real> DecimalNumber(std::string_view s) {
    size_t i = 0;
    const size_t n = s.size();
    bool negative = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) negative = s[i++] == '-';
    std::uint64_t mantissa = 0;
    int digits = 0, scale = 0;  // significant digits taken; digits after the point
    bool anyDigit = false, exact = true, point = false;
    for (; i < n; ++i) {
        const char c = s[i];
        if (c >= '0' && c <= '9') {
            anyDigit = true;
            // Leading zeros use up none of the 19 digits, but those after the point still move the
            // scale: "0.0012" ends with mantissa 12 and scale 4.
            if (mantissa == 0 && c == '0') {
                if (point) ++scale;
                continue;
            }
            // Any 19 digits fit in 64 bits, while a 20th could overflow. From here on the scan
            // only checks the form, and from_chars reads the value again from the text.
            if (digits == 19) {
                exact = false;
                continue;
            }
            mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
            ++digits;
            if (point) ++scale;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            // A second point ends up here as well: "1.2.3" stops at it and is refused by the check
            // that the whole text was used.
            break;
        }
    }
    if (!anyDigit) return std::nullopt;
    int exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < n && (s[i] == '-' || s[i] == '+')) eneg = s[i++] == '-';
        if (i == n) return std::nullopt;
        for (; i < n; ++i) {
            if (s[i] < '0' || s[i] > '9') return std::nullopt;
            // Growth stops once the exponent reaches 100000, so it never exceeds 999999 and cannot
            // overflow an int. The remaining characters are still checked to be digits.
            if (exponent < 100000) exponent = exponent * 10 + (s[i] - '0');
        }
        if (eneg) exponent = -exponent;
    }
    if (i != n) return std::nullopt;
    // For "12.5e-3" the mantissa is 125, the scale 1 and the exponent -3, so the power is -4 and
    // the value 125 / 10^4 = 0.0125.
    const int power = exponent - scale;
    if (exact && power >= -kExactPowers && power <= kExactPowers) {
        const Real m = static_cast<Real>(mantissa);
        // A negative power divides by the positive one, because 10^-4 and the like have no exact
        // binary form and multiplying by them would round twice.
        const Real v = power < 0 ? m / PowersOfTen()[static_cast<size_t>(-power)]
                                 : m * PowersOfTen()[static_cast<size_t>(power)];
        return negative ? -v : v;
    }
    // from_chars does not accept a leading plus, but does take a minus. s[0] exists because at
    // least one digit was seen. A value outside the range of Real sets res.ec and is refused like
    // bad text.
    const std::string_view body = s.substr(s[0] == '+' ? 1 : 0);
    Real v = 0;
    const auto res = std::from_chars(body.data(), body.data() + body.size(), v);
    if (res.ec != std::errc() || res.ptr != body.data() + body.size()) return std::nullopt;
    return v;
}

// Blanks around the value are allowed, blanks inside it are not. The message quotes the untrimmed
// text, so the user sees what the source holds.
Real ToNumber(std::string_view raw, int field) {
    const std::optional<Real> v = DecimalNumber(Trim(raw));
    if (!v || !std::isfinite(*v))
        throw FieldError{std::string(kFieldNames[static_cast<size_t>(field)]) + " " + Quote(raw) +
                         " is not a number"};
    return *v;
}

// Both bounds are inclusive. Text such as "1.0" fails because parsing stops at the point, and a
// number too large for 64 bits is reported as not a whole number, since there is no value to
// compare with the range.
std::int64_t ToInteger(std::string_view raw, int field, std::int64_t lo, std::int64_t hi) {
    std::string_view s = Trim(raw);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    std::int64_t v = 0;
    const auto res = std::from_chars(s.data(), s.data() + s.size(), v);
    const std::string name(kFieldNames[static_cast<size_t>(field)]);
    if (s.empty() || res.ec != std::errc() || res.ptr != s.data() + s.size())
        throw FieldError{name + " " + Quote(raw) + " is not a whole number"};
    if (v < lo || v > hi)
        throw FieldError{name + " " + std::to_string(v) + " is out of range " + std::to_string(lo) + ".." +
                         std::to_string(hi)};
    return v;
}

// Agrees with the Gregorian calendar over 1950..2099, the years ParseEpoch accepts: 2000 is a leap
// year, and 1900 and 2100, where the rule differs, lie outside.
bool CountsAsLeapYear(int year) { return (year - 1900) % 4 == 0; }  // as sat::DayOfYearToDate counts

int MonthLength(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && CountsAsLeapYear(year) ? 29 : kDays[month - 1];
}

// YYYY-MM-DDTHH:MM:SS[.ffffff][Z]
void ParseEpoch(std::string_view raw, OmmRecord& r) {
    const std::string_view s = Trim(raw);
    const auto bad = [&] { return FieldError{"EPOCH " + Quote(raw) + " is not a date and time YYYY-MM-DDTHH:MM:SS"}; };
    // The length test comes first because the fixed positions after it, and those read by num,
    // need 19 characters. A blank is accepted in place of the T.
    if (s.size() < 19 || s[4] != '-' || s[7] != '-' || (s[10] != 'T' && s[10] != ' ') || s[13] != ':' ||
        s[16] != ':')
        throw bad();
    // Takes digits only, so a sign or blank inside a number is an error and not a shorter number.
    const auto num = [&](size_t pos, size_t len) {
        int v = 0;
        for (size_t i = pos; i < pos + len; ++i) {
            if (s[i] < '0' || s[i] > '9') throw bad();
            v = v * 10 + (s[i] - '0');
        }
        return v;
    };
    r.year = num(0, 4);
    r.month = num(5, 2);
    r.day = num(8, 2);
    r.hour = num(11, 2);
    r.minute = num(14, 2);
    std::string_view sec = s.substr(17);
    if (!sec.empty() && sec.back() == 'Z') sec.remove_suffix(1);
    if (sec.size() < 2 || sec[0] < '0' || sec[0] > '9' || sec[1] < '0' || sec[1] > '9') throw bad();
    // After two digits there may be nothing, or a point with at least one digit; the size of 3 is
    // the case of a point alone. With the form settled here, the from_chars call below needs no
    // check of its result.
    if (sec.size() > 2 && (sec[2] != '.' || sec.size() == 3)) throw bad();
    for (size_t i = 3; i < sec.size(); ++i)
        if (sec[i] < '0' || sec[i] > '9') throw bad();
    Real second = 0;
    std::from_chars(sec.data(), sec.data() + sec.size(), second);
    r.second = second;
    // The month must be tested before the day, as MonthLength uses it as an array index. Seconds
    // below 61 let a leap second such as 23:59:60 through.
    if (r.year < 1950 || r.year > 2099 || r.month < 1 || r.month > 12 || r.day < 1 ||
        r.day > MonthLength(r.year, r.month) || r.hour > 23 || r.minute > 59 || !(r.second < 61))
        throw FieldError{"EPOCH " + Quote(raw) + " is not a valid date and time"};
    // Keeps the trimmed source text, with its Z if it had one, next to the parsed numbers.
    r.EPOCH = std::string(s);
}

// Turns the texts of one record into an OmmRecord or throws FieldError for the first fault found.
// The presence check runs before the conversions, so an empty required field is reported as
// missing and not as a bad number.
OmmRecord Convert(const FieldViews& f) {
    for (int i = 0; i < kFieldCount; ++i)
        if (kRequired[static_cast<size_t>(i)] && (!f[static_cast<size_t>(i)] || Trim(*f[static_cast<size_t>(i)]).empty()))
            throw FieldError{std::string(kFieldNames[static_cast<size_t>(i)]) + " is missing"};
    const auto text = [&](int i) -> std::string_view { 
        return f[static_cast<size_t>(i)].value_or(std::string_view());
    };
    // An optional field that is absent or blank is not assigned, and the record keeps its initial
    // value for it.
    const auto has = [&](int i) { return f[static_cast<size_t>(i)] && !Trim(*f[static_cast<size_t>(i)]).empty(); };
    OmmRecord r;
    r.OBJECT_NAME = std::string(Trim(text(kObjectName)));
    r.OBJECT_ID = std::string(Trim(text(kObjectId)));
    ParseEpoch(text(kEpoch), r);
    r.NORAD_CAT_ID = static_cast<std::int32_t>(ToInteger(text(kNoradCatId), kNoradCatId, 0, kMaxCatalogueNumber));
    r.MEAN_MOTION = ToNumber(text(kMeanMotion), kMeanMotion);
    r.ECCENTRICITY = ToNumber(text(kEccentricity), kEccentricity);
    r.INCLINATION = ToNumber(text(kInclination), kInclination);
    r.RA_OF_ASC_NODE = ToNumber(text(kRaan), kRaan);
    r.ARG_OF_PERICENTER = ToNumber(text(kArgPericenter), kArgPericenter);
    r.MEAN_ANOMALY = ToNumber(text(kMeanAnomaly), kMeanAnomaly);
    r.BSTAR = ToNumber(text(kBstar), kBstar);
    if (has(kMeanMotionDot)) r.MEAN_MOTION_DOT = ToNumber(text(kMeanMotionDot), kMeanMotionDot);
    if (has(kMeanMotionDdot)) r.MEAN_MOTION_DDOT = ToNumber(text(kMeanMotionDdot), kMeanMotionDdot);
    if (has(kEphemerisType)) r.EPHEMERIS_TYPE = static_cast<int>(ToInteger(text(kEphemerisType), kEphemerisType, 0, 9));
    r.CLASSIFICATION_TYPE = std::string(Trim(text(kClassification)));
    if (has(kElementSetNo))
        r.ELEMENT_SET_NO = ToInteger(text(kElementSetNo), kElementSetNo, 0, std::int64_t{1} << 40);
    if (has(kRevAtEpoch)) r.REV_AT_EPOCH = ToInteger(text(kRevAtEpoch), kRevAtEpoch, 0, std::int64_t{1} << 40);
    // Zero, a circular orbit, is accepted; 1 is not, because the orbit would no longer be closed.
    // Only the eccentricity and the mean motion are checked for range here; the angles just have
    // to be finite.
    if (!(r.ECCENTRICITY >= 0 && r.ECCENTRICITY < 1))
        throw FieldError{"ECCENTRICITY " + Quote(text(kEccentricity)) + " is not in 0..1"};
    if (!(r.MEAN_MOTION > 0)) throw FieldError{"MEAN_MOTION " + Quote(text(kMeanMotion)) + " is not positive"};
    return r;
}

// Rows are data records counted from 1, without the header. JSON records have no line number and
// leave the default 0, which drops that part.
std::string RowLabel(size_t row, long line = 0) {
    std::string s = "row " + std::to_string(row);
    if (line > 0) s += " (line " + std::to_string(line) + ")";
    return s;
}

std::string_view SkipBom(std::string_view text) {
    // Left in place, the UTF-8 byte order mark would become part of the first column name, which
    // would then match no field.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text;
}

// The next ',' or line end from `from`, npos at the end.
size_t FieldEnd(std::string_view text, size_t from) {
    for (size_t i = from; i < text.size(); ++i)
        if (text[i] == ',' || text[i] == '\n') return i;
    return std::string_view::npos;
}

// One CSV record at `pos` (which moves past it and its line end). Fields
// are views into the text; a quoted field ("" for a quote inside, commas
// and line ends allowed) is unescaped into `store`. `lines` counts the line
// ends consumed. Returns false for an unterminated quote.
bool NextCsvRecord(std::string_view text, size_t& pos, std::vector<std::string_view>& fields,
                   std::deque<std::string>& store, long& lines) {
    fields.clear();
    // This destroys the text behind quoted fields of the previous record, so the caller must be
    // done with the old views before it calls again.
    store.clear();
    const size_t n = text.size();
    while (true) {
        // Blanks are passed over only to see whether a quote follows. An unquoted field is read
        // from pos again and keeps them.
        size_t p = pos;
        while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
        if (p < n && text[p] == '"') {
            // A deque leaves its earlier strings where they are when it grows. In a vector they
            // could move, and the views already in fields would dangle.
            std::string& buf = store.emplace_back();
            ++p;
            bool closed = false;
            while (p < n) {
                const char c = text[p++];
                if (c == '"') {
                    if (p < n && text[p] == '"') {
                        buf += '"';
                        ++p;
                        continue;
                    }
                    closed = true;
                    break;
                }
                if (c == '\n') ++lines;
                buf += c;
            }
            if (!closed) return false;
            // Anything after the closing quote up to the separator is kept.
            const size_t end = FieldEnd(text, p);
            // In a file with CRLF line ends the kept text includes the '\r' after a closing quote
            // at the end of a line; it goes when the field is trimmed later.
            buf.append(text.substr(p, (end == std::string_view::npos ? n : end) - p));
            // The view is taken after the last append, because an append may move the characters.
            fields.push_back(buf);
            p = end == std::string_view::npos ? n : end;
        } else {
            const size_t end = FieldEnd(text, pos);
            const size_t stop = end == std::string_view::npos ? n : end;
            std::string_view f = text.substr(pos, stop - pos);
            if (!f.empty() && f.back() == '\r') f.remove_suffix(1);
            fields.push_back(f);
            p = stop;
        }
        // The last record needs no line end. Setting pos to the end stops the caller's loop.
        if (p >= n) {
            pos = n;
            return true;
        }
        // If a comma was the last character, pos is now the end of the text and the next round
        // adds an empty field, so "a," gives two fields.
        pos = p + 1;
        if (text[p] == '\n') {
            ++lines;
            return true;
        }
    }
}

// A line of commas is not blank: it has several empty fields and is checked like any other row.
bool IsBlankRecord(const std::vector<std::string_view>& fields) {
    return fields.size() == 1 && Trim(fields[0]).empty();
}

// The nlohmann SAX interface: records are the objects of the top-level
// array (or a single top-level object); their scalar members are kept as
// text so that numbers convert exactly as in the CSV form.
class JsonRecords {
public:
    using json = nlohmann::json;
    std::vector<FieldTexts> rows;
    std::string error;

    bool null() { return Value(std::nullopt); }
    bool boolean(bool v) { return Value(std::string(v ? "true" : "false")); }
    bool number_integer(json::number_integer_t v) { return Value(std::to_string(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Value(std::to_string(v)); }
    // Uses the number as written in the source and not the parsed double, so DecimalNumber sees
    // the same digits it would get from CSV.
    bool number_float(json::number_float_t, const std::string& s) { return Value(s); }
    bool string(std::string& s) { return Value(s); }
    bool binary(json::binary_t&) { return Value(std::nullopt); }
    bool start_object(std::size_t) {
        // In "[{...}]" the array raises depth_ to 1 and the object starts a record whose members
        // are at depth 2. A lone top-level object has its members at depth 1.
        if (depth_ == 0 || (depth_ == 1 && topArray_)) {
            rows.emplace_back();
            recordDepth_ = depth_ + 1;
        }  // objects nested in a record are skipped
        ++depth_;
        return true;
    }
    bool key(std::string& k) {
        // Keys of nested objects are ignored and leave key_ alone. An unknown key of the record
        // sets it to -1, so that its value is dropped.
        if (depth_ == recordDepth_) key_ = FieldOf(k);
        return true;
    }
    bool end_object() {
        --depth_;
        // depth_ + 1 is the depth inside the object just closed, so this holds only when the
        // record itself ends and not for an object nested in it.
        if (depth_ + 1 == recordDepth_) recordDepth_ = -1;
        return true;
    }
    bool start_array(std::size_t) {
        // Returning false makes the parser stop, and the message set here is the one ReadOmmJson
        // reports.
        if (depth_ == 1 && topArray_) {
            error = RowLabel(rows.size() + 1) + ": not an object";
            return false;
        }
        if (depth_ == 0) topArray_ = true;
        ++depth_;
        return true;
    }
    bool end_array() {
        --depth_;
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) {
        error = "not valid JSON near byte " + std::to_string(position);
        return false;
    }

private:
    bool Value(std::optional<std::string> v) {
        // A scalar at the top level or directly in the top array stands where a record should be.
        if (depth_ == 0 || (depth_ == 1 && topArray_)) {
            error = RowLabel(rows.size() + 1) + ": not an object";
            return false;
        }
        // A null arrives as nullopt and leaves the field absent. If a key occurs twice in a
        // record, the later value replaces the earlier one.
        if (depth_ == recordDepth_ && key_ >= 0) rows.back()[static_cast<size_t>(key_)] = std::move(v);
        return true;
    }
    int depth_ = 0;
    int recordDepth_ = -1;
    int key_ = -1;
    bool topArray_ = false;
};

sat::SatelliteLoad Fail(std::string error) {
    sat::SatelliteLoad out;
    out.error = std::move(error);
    return out;
}

std::string ReadWholeFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    if (!ok) return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file sets only the fail bit of ss and not the bad bit of in, so it counts as read,
    // and ReadOmm then reports it as empty.
    ok = !in.bad();
    return ss.str();
}

// --- three-line text to CSV --------------------------------------------------

std::string_view Cols(std::string_view line, size_t first, size_t last) {
    // first and last are column numbers counted from 1, both included: 19 and 20 give substr(18,
    // 2). A line that ends early gives a shorter or empty result, not an exception.
    if (line.size() < first) return {};
    return Trim(line.substr(first - 1, last - first + 1));
}

// Mantissa with an implied leading point and an exponent ("-11606-4").
std::string ImpliedDecimal(std::string_view mantissa, std::string_view exponent) {
    // "-11606" with "-4" becomes "-0.11606e-4", and two blank inputs become "0.00000e0". Trimming
    // drops leading blanks that held a digit's place, so the mantissa is filled up to five digits
    // from the left again.
    std::string m(Trim(mantissa)), e(Trim(exponent));
    std::string sign;
    if (!m.empty() && (m[0] == '-' || m[0] == '+')) {
        if (m[0] == '-') sign = "-";
        m.erase(0, 1);
    }
    if (m.empty()) m = "0";
    if (e.empty()) e = "0";
    while (m.size() < 5) m.insert(m.begin(), '0');
    return sign + "0." + m + "e" + e;
}

// Whole numbers as the service writes them: "00694" -> "694".
std::string WholeNumber(std::string_view s) {
    while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
    // The last character always stays, so "0000" gives "0"; empty text stays empty.
    return std::string(s);
}

// The reverse of the unescaping in NextCsvRecord: quotes inside are doubled and the whole is put
// in quotes, but only when a comma, quote or line end makes it necessary.
std::string CsvField(std::string_view s) {
    if (s.find_first_of(",\"\n") == std::string_view::npos) return std::string(s);
    std::string out = "\"";
    for (char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Turns a day of the year with a fraction into a calendar date and time. Year 2008 with
// "264.51782528" gives 2008-09-20T12:25:40.104192. Integer arithmetic keeps the digits free of
// binary rounding.
std::string EpochText(int year, std::string_view dayText) {
    // Whole day and microseconds of the day, counted exactly from the text.
    const size_t point = dayText.find('.');
    const std::string_view whole = dayText.substr(0, point);
    std::string frac(point == std::string_view::npos ? "" : dayText.substr(point + 1));
    int doy = 0;
    std::from_chars(whole.data(), whole.data() + whole.size(), doy);
    // Filled up or cut to 12 digits, so that the number counts units of 1e-12 day whatever the
    // length of the text.
    frac.resize(12, '0');
    long long fracUnits = 0;  // 1e-12 day
    std::from_chars(frac.data(), frac.data() + 12, fracUnits);
    // 1e-12 day = 86.4 ns: microseconds = units * 86400e6 / 1e12, rounded.
    long long micro = (fracUnits * 864 + 5000) / 10000;
    // Rounding can reach a full day: .999999999999 gives exactly 86,400,000,000 microseconds,
    // which is midnight of the next day. The day is raised before the month is worked out, so that
    // it can carry into the next month.
    if (micro >= 86'400'000'000LL) {
        micro -= 86'400'000'000LL;
        ++doy;
    }
    // Takes off whole months until the rest fits: day 264 of 2008 less the 244 days up to the end
    // of August leaves 20 September.
    int month = 1;
    while (month < 12 && doy > MonthLength(year, month)) doy -= MonthLength(year, month++);
    const long long secs = micro / 1'000'000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%06lld", year, month, doy, secs / 3600,
                  secs / 60 % 60, secs % 60, micro % 1'000'000);
    return buf;
}

}  // namespace

std::string_view OmmCsvHeader() { return kHeader; }

// A cheap look at the first character or the first line only. CSV needs a comma and one of two
// known column names; whether the header is complete is left to ReadOmmCsv.
OmmForm DetectOmmForm(std::string_view text) {
    text = Trim(SkipBom(text));
    if (text.empty()) return OmmForm::Unknown;
    if (text.front() == '[' || text.front() == '{') return OmmForm::Json;
    const std::string_view first = text.substr(0, text.find('\n'));
    if (first.find(',') != std::string_view::npos &&
        (first.find("NORAD_CAT_ID") != std::string_view::npos || first.find("OBJECT_NAME") != std::string_view::npos))
        return OmmForm::Csv;
    return OmmForm::Unknown;
}

// The first record that is not blank is the header, and columns may come in any order. After an
// error ok stays false, but records read before the bad row are still in the result, so callers
// must test ok first.
OmmRead ReadOmmCsv(std::string_view textIn) {
    OmmRead out;
    const std::string_view text = SkipBom(textIn);
    size_t pos = 0;
    long line = 1;
    std::vector<std::string_view> fields;
    std::deque<std::string> store;
    std::vector<int> columnField;  // field of each column, -1 for others
    bool haveHeader = false;
    size_t row = 0;
    out.records.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')));
    while (pos < text.size()) {
        // Taken before the call because a quoted field may span lines; messages name the line
        // where the record begins.
        const long startLine = line;
        if (!NextCsvRecord(text, pos, fields, store, line)) {
            out.error = "line " + std::to_string(startLine) + ": a quoted field is not closed";
            return out;
        }
        if (IsBlankRecord(fields)) continue;
        if (!haveHeader) {
            haveHeader = true;
            std::array<bool, kFieldCount> seen{};
            for (const std::string_view name : fields) {
                const int f = FieldOf(Trim(name));
                // Only known columns must be unique, since a second one would overwrite the first
                // value. Unknown columns may repeat.
                if (f >= 0 && seen[static_cast<size_t>(f)]) {
                    out.error = "line " + std::to_string(startLine) + ": column " + std::string(Trim(name)) +
                                " appears twice";
                    return out;
                }
                if (f >= 0) seen[static_cast<size_t>(f)] = true;
                columnField.push_back(f);
            }
            for (int f = 0; f < kFieldCount; ++f) {
                if (kRequired[static_cast<size_t>(f)] && !seen[static_cast<size_t>(f)]) {
                    out.error = "line " + std::to_string(startLine) + ": column " +
                                std::string(kFieldNames[static_cast<size_t>(f)]) + " is missing from the header";
                    return out;
                }
            }
            continue;
        }
        ++row;
        // The loop below indexes columnField by field number, so the counts must agree before it
        // runs.
        if (fields.size() != columnField.size()) {
            out.error = RowLabel(row, startLine) + ": " + std::to_string(fields.size()) + " fields, the header has " +
                        std::to_string(columnField.size());
            return out;
        }
        FieldViews f;
        for (size_t i = 0; i < fields.size(); ++i)
            if (columnField[i] >= 0) f[static_cast<size_t>(columnField[i])] = fields[i];
        try {
            out.records.push_back(Convert(f));
        } catch (const FieldError& e) {
            out.error = RowLabel(row, startLine) + ": " + e.text;
            return out;
        }
    }
    // Reached when the text is empty or holds blank lines only. A header without rows is not an
    // error and gives an empty list.
    if (!haveHeader) {
        out.error = "empty: no header line";
        return out;
    }
    out.ok = true;
    return out;
}

OmmRead ReadOmmJson(std::string_view text) {
    OmmRead out;
    JsonRecords sax;
    // The whole text is parsed before any record is converted, so a syntax error near the end is
    // reported ahead of a bad value in the first record.
    const bool parsed = nlohmann::json::sax_parse(text.begin(), text.end(), &sax);
    if (!parsed || !sax.error.empty()) {
        out.error = sax.error.empty() ? "not valid JSON" : sax.error;
        return out;
    }
    out.records.reserve(sax.rows.size());
    for (size_t i = 0; i < sax.rows.size(); ++i) {
        try {
            FieldViews f;
            // The views point into sax.rows, which outlives the call to Convert.
            for (size_t k = 0; k < f.size(); ++k)
                if (sax.rows[i][k]) f[k] = *sax.rows[i][k];
            out.records.push_back(Convert(f));
        } catch (const FieldError& e) {
            out.error = RowLabel(i + 1) + ": " + e.text;
            // Here a bad record empties the list, unlike in ReadOmmCsv.
            out.records.clear();
            return out;
        }
    }
    out.ok = true;
    return out;
}

OmmRead ReadOmm(std::string_view text) {
    switch (DetectOmmForm(text)) {
        case OmmForm::Csv: return ReadOmmCsv(text);
        case OmmForm::Json: return ReadOmmJson(text);
        case OmmForm::Unknown: break;
    }
    // The form is unknown at this point and only the message is left to choose. A leading '<' is
    // told apart because servers often answer with an HTML page in place of data.
    OmmRead out;
    const std::string_view t = Trim(SkipBom(text));
    if (t.empty()) out.error = "empty: no element sets";
    else if (t.front() == '<') out.error = "a web page, not element sets";
    else out.error = "not element sets in CSV or JSON form: " + Quote(t.substr(0, t.find('\n')));
    return out;
}

sat::MeanElements OmmMeanElements(const OmmRecord& r) {
    sat::MeanElements e;
    e.satnum = r.NORAD_CAT_ID;
    e.epochYear = r.year;
    // Day of the year counted from 1: 1 March 2024 gives 1 + 31 + 29 = 61, and noon on that day
    // makes epochDays 61.5.
    int doy = r.day;
    for (int m = 1; m < r.month; ++m) doy += MonthLength(r.year, m);
    e.epochDays = static_cast<Real>(doy) +
                  ((static_cast<Real>(r.hour) * 60.0L + static_cast<Real>(r.minute)) * 60.0L + r.second) / 86400.0L;
    e.ndot = r.MEAN_MOTION_DOT;
    e.nddot = r.MEAN_MOTION_DDOT;
    e.bstar = r.BSTAR;
    e.inclinationDeg = r.INCLINATION;
    e.nodeDeg = r.RA_OF_ASC_NODE;
    e.eccentricity = r.ECCENTRICITY;
    e.argPerigeeDeg = r.ARG_OF_PERICENTER;
    e.meanAnomalyDeg = r.MEAN_ANOMALY;
    e.revPerDay = r.MEAN_MOTION;
    return e;
}

// Reports failure by throwing sat::ElementSetError, where ReadOmmSatellites returns it in the
// result. The caller chooses the gravity constants.
std::vector<sat::NamedElementSet> ReadOmmElementSets(std::string_view text, sat::gravconsttype whichconst) {
    OmmRead read = ReadOmm(text);
    if (!read.ok) throw sat::ElementSetError(read.error);
    std::vector<sat::NamedElementSet> out;
    out.reserve(read.records.size());
    for (size_t i = 0; i < read.records.size(); ++i) {
        OmmRecord& r = read.records[i];
        try {
            sat::ParsedElementSet p = sat::InitElementSet(OmmMeanElements(r), whichconst);
            sat::NamedElementSet s;
            s.Name = std::move(r.OBJECT_NAME);
            s.NORADID = p.SatRec.SatNum;
            s.INTCODE = std::move(r.OBJECT_ID);
            s.SatRec = p.SatRec;
            s.Period = p.Period;
            out.push_back(std::move(s));
        } catch (const sat::ElementSetError& e) {
            // InitElementSet sees one element set only, so the row is added here.
            throw sat::ElementSetError(RowLabel(i + 1) + ": " + e.what());
        }
    }
    return out;
}

// Failures of reading and of building a satellite both come back in error with ok false. The
// gravity constants are fixed to WGS 84.
sat::SatelliteLoad ReadOmmSatellites(std::string_view text, const sat::LoadControl& control) {
    OmmRead read = ReadOmm(text);
    if (!read.ok) return Fail(std::move(read.error));
    sat::SatelliteLoad out;
    const int total = static_cast<int>(read.records.size());
    out.list.reserve(read.records.size());
    if (control.progress) control.progress(0, total);
    for (size_t i = 0; i < read.records.size(); ++i) {
        // Checked before each record. Relaxed order is enough, as the flag carries no other data
        // with it. The satellites built so far remain in the list, but ok stays false.
        if (control.cancel && control.cancel->load(std::memory_order_relaxed)) {
            out.cancelled = true;
            out.error = "cancelled";
            return out;
        }
        OmmRecord& r = read.records[i];
        try {
            // OmmMeanElements must read the record before its name and identifier are moved out
            // below.
            sat::ParsedElementSet p = sat::InitElementSet(OmmMeanElements(r), sat::wgs84_SGP4);
            p.INTCODE = std::move(r.OBJECT_ID);
            // The number passed is the place the satellite is about to take in the list, counted
            // from 0.
            out.list.push_back(sat::MakeSatellite(std::move(r.OBJECT_NAME), std::move(p),
                                                  static_cast<int>(out.list.size())));
        } catch (const std::exception& e) {
            out.error = RowLabel(i + 1) + ": " + e.what();
            return out;
        }
        const int done = static_cast<int>(out.list.size());
        // An interval of 0 or less turns the steps in between off and also keeps the remainder
        // from dividing by zero. The calls at the start and the end are made regardless.
        if (control.progress && control.progressEvery > 0 && done % control.progressEvery == 0)
            control.progress(done, total);
    }
    if (control.progress) control.progress(total, total);
    out.ok = true;
    return out;
}

sat::SatelliteLoad ReadOmmSatelliteFile(const std::string& path, const sat::LoadControl& control) {
    bool ok = false;
    const std::string text = ReadWholeFile(path, ok);
    if (!ok) return Fail("cannot read " + path);
    return ReadOmmSatellites(text, control);
}

std::string OmmCsvFromThreeLine(std::string_view text) {
    std::string out(kHeader);
    out += "\n";
    std::vector<std::string_view> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view l = text.substr(pos, end - pos);
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        // Blank lines are dropped before the lines are grouped by three, so they cannot shift a
        // set.
        if (!Trim(l).empty()) lines.push_back(l);
        pos = end + 1;
    }
    if (lines.size() % 3 != 0) throw sat::ElementSetError("three-line text: an incomplete set at the end");
    for (size_t i = 0; i < lines.size(); i += 3) {
        const std::string_view name = lines[i], l1 = lines[i + 1], l2 = lines[i + 2];
        if (Trim(l1).substr(0, 1) != "1" || Trim(l2).substr(0, 1) != "2")
            throw sat::ElementSetError("three-line text: set " + std::to_string(i / 3 + 1) + " is not lines 1 and 2");
        int yy = 0;
        const std::string_view yyText = Cols(l1, 19, 20);
        std::from_chars(yyText.data(), yyText.data() + yyText.size(), yy);
        // The columns hold digits with the point left out: "0006703" becomes ".0006703", a form
        // DecimalNumber accepts.
        std::string ecc = "." + std::string(Cols(l2, 27, 33));
        // The entries stand in the order of Field and so of kHeader. For the launch designator,
        // substr(9, 8) is columns 10 to 17, and the size check keeps its start within the line.
        const std::array<std::string, kFieldCount> row = {
            CsvField(Trim(name)),
            sat::LaunchIdFromDesignator(l1.size() >= 10 ? l1.substr(9, 8) : std::string_view()),
            EpochText(sat::EpochFullYear(yy), Cols(l1, 21, 32)),
            std::string(Cols(l2, 53, 63)),
            ecc,
            std::string(Cols(l2, 9, 16)),
            std::string(Cols(l2, 18, 25)),
            std::string(Cols(l2, 35, 42)),
            std::string(Cols(l2, 44, 51)),
            std::string(Cols(l1, 63, 63)),
            std::string(Cols(l1, 8, 8)),
            WholeNumber(Cols(l1, 3, 7)),
            WholeNumber(Cols(l1, 65, 68)),
            WholeNumber(Cols(l2, 64, 68)),
            ImpliedDecimal(Cols(l1, 54, 59), Cols(l1, 60, 61)),
            std::string(Cols(l1, 34, 43)),
            ImpliedDecimal(Cols(l1, 45, 50), Cols(l1, 51, 52)),
        };
        for (size_t f = 0; f < row.size(); ++f) {
            if (f) out += ',';
            out += row[f];
        }
        out += '\n';
    }
    return out;
}

}  // namespace velmora::sources
