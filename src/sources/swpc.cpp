/*
 * Turns the three downloaded products, a text forecast and two JSON lists, into checked records
 * and derives the banner message from the alerts. The three parsers are independent of each other
 * and report failure in the returned object, through a code or an ok flag plus an error text.
 * ToAlertMessage joins their results: it takes the parsed alert list, which must be sorted newest
 * first as ParseAlerts leaves it, and optionally a parsed forecast for the summary. Times are
 * TDateTime day counts throughout, so 1.0 is a day and 0.125 is three hours.
 */
#include "sources/swpc.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include <nlohmann/json.hpp>

#include "common/appformat.h"

namespace velmora::swpc {

const char* const kThreeDayPath = "/text/3-day-forecast.txt";
const char* const kKpIndexPath = "/products/noaa-planetary-k-index-forecast.json";
const char* const kAlertsPath = "/products/alerts.json";

using AppFormat::Trim;

std::string FormatIso(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    // Nineteen characters and the terminator for a four-digit year. Milliseconds are dropped, not
    // rounded.
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

namespace {

// ---- small text helpers ----

bool StartsWith(std::string_view s, std::string_view prefix) {
    return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

std::vector<std::string_view> Words(std::string_view s) {
    // The words are views into s, so the text behind s must outlive the result. Runs of blanks
    // yield no empty words, and a blank line yields an empty list.
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        const size_t start = i;
        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

bool IsBlank(std::string_view s) { return Trim(s).empty(); }

// "Jan" .. "Dec" -> 1 .. 12, else 0.
int MonthNumber(std::string_view name) {
    static const char* const kNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int i = 0; i < 12; ++i)
        if (name == kNames[i]) return i + 1;
    return 0;
}

bool ParseDigits(std::string_view s, size_t count, int& out) {
    // The length must match exactly, so "1" is refused where two digits are expected. After a
    // false return, out may hold the digits read so far and must not be used.
    if (s.size() != count) return false;
    out = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        out = out * 10 + (c - '0');
    }
    return true;
}

// "Aug 01" as two words.
bool ParseMonthDay(std::string_view mon, std::string_view day, int& m, int& d) {
    // Bounds the day at 31 whatever the month. Callers then encode the date or compare it with
    // another one, so the result alone does not prove that the day exists.
    m = MonthNumber(mon);
    return m != 0 && ParseDigits(day, 2, d) && d >= 1 && d <= 31;
}

// "2026 Aug 01 0030 UTC" (the service's time of messages and products).
bool ParseServiceTime(std::string_view text, TDateTime& out) {
    const auto w = Words(text);
    if (w.size() != 5 || w[4] != "UTC") return false;
    int y = 0, m = 0, d = 0, hm = 0;
    if (!ParseDigits(w[0], 4, y) || !ParseMonthDay(w[1], w[2], m, d) || !ParseDigits(w[3], 4, hm)) return false;
    // The four digits split by division: "0030" gives 30, so hour 0 and minute 30.
    return TryEncodeDateTime({y, m, d, hm / 100, hm % 100, 0, 0}, out);
}

// "2026-08-28 20:40:30.257", "2026-08-28T18:00:00" (seconds required;
// milliseconds only where `millis` allows them).
bool ParseIsoTime(std::string_view s, bool millis, TDateTime& out) {
    // The length test comes first because the fixed positions below are read without further
    // checks: 19 characters up to the seconds, 23 with a point and three digits.
    if (s.size() != 19 && !(millis && s.size() == 23)) return false;
    if (s[4] != '-' || s[7] != '-' || (s[10] != ' ' && s[10] != 'T') || s[13] != ':' || s[16] != ':') return false;
    DateTimeParts p;
    if (!ParseDigits(s.substr(0, 4), 4, p.year) || !ParseDigits(s.substr(5, 2), 2, p.month) ||
        !ParseDigits(s.substr(8, 2), 2, p.day) || !ParseDigits(s.substr(11, 2), 2, p.hour) ||
        !ParseDigits(s.substr(14, 2), 2, p.minute) || !ParseDigits(s.substr(17, 2), 2, p.second))
        return false;
    if (s.size() == 23 && (s[19] != '.' || !ParseDigits(s.substr(20, 3), 3, p.millisecond))) return false;
    return TryEncodeDateTime(p, out);
}

// "4.67", "4" (no sign, no exponent): the Kp values of the text products.
bool ParseKpWord(std::string_view w, long double& out) {
    // The character test runs before the number parser so that signs, exponents and words such as
    // "nan" never reach it. Both 0 and 9 are accepted.
    if (w.empty() || !std::isdigit(static_cast<unsigned char>(w[0]))) return false;
    for (char c : w)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.') return false;
    return AppFormat::TryParseFloat(w, out) && out >= 0 && out <= 9;
}

bool IsScaleWord(std::string_view w) {
    return w.size() == 4 && w[0] == '(' && w[1] == 'G' && w[2] >= '1' && w[2] <= '5' && w[3] == ')';
}

// "00-03UT": a row label of the breakdown table.
bool IsRowLabel(std::string_view w) {
    // Checks the form and not the hours, so "03-09UT" passes too. The table reader uses this to
    // tell a misplaced row from ordinary text.
    int a = 0, b = 0;
    return w.size() == 7 && ParseDigits(w.substr(0, 2), 2, a) && w[2] == '-' &&
           ParseDigits(w.substr(3, 2), 2, b) && w.substr(5) == "UT";
}

// The value after "Key:" when the trimmed line starts with it.
bool FieldValue(std::string_view line, std::string_view key, std::string_view& value) {
    // The value is left untouched when the key does not match, which lets callers try several keys
    // in a chain with one variable. Matching is case-sensitive.
    const std::string_view t = Trim(line);
    if (!StartsWith(t, key)) return false;
    value = Trim(t.substr(key.size()));
    return true;
}

ThreeDayForecast Fail(int code, std::string why) {
    // A fresh object is returned, so values already read into the caller's half-filled forecast do
    // not leave with the error.
    ThreeDayForecast f;
    f.code = code;
    f.error = std::move(why);
    return f;
}

}  // namespace

// ---- 3-day forecast ----

ThreeDayForecast ParseThreeDayForecast(std::string_view text) {
    const auto lines = SplitLines(text);
    ThreeDayForecast out;
    // The whole text is scanned for its markers before any table is read. There must be exactly
    // one issue time and one breakdown heading, while the product line may be absent but not
    // repeated. A headingLine of -1 means no heading was seen.
    int issuedLines = 0, productLines = 0, headingLine = -1, headings = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view v;
        // Both spellings are tried because trimming removes blanks but not the leading colon.
        if (FieldValue(lines[i], ":Issued:", v) || FieldValue(lines[i], "Issued:", v)) {
            ++issuedLines;
            if (!ParseServiceTime(v, out.issued)) return Fail(kForecastInvalid, "unreadable issue time");
        } else if (FieldValue(lines[i], ":Product:", v) || FieldValue(lines[i], "Product:", v)) {
            ++productLines;
        } else if (FieldValue(lines[i], "NOAA Kp index breakdown", v)) {
            ++headings;
            headingLine = static_cast<int>(i);
        }
    }
    // A rewrite in place can leave pieces of the older, longer product.
    if (issuedLines != 1 || productLines > 1 || headings > 1)
        return Fail(kForecastInvalid, "not one forecast product");
    if (headingLine < 0) return Fail(kForecastInvalid, "no Kp breakdown");

    // Heading "Dec 31-Jan 02 2025": the year belongs to the last day.
    std::string_view range;
    // The match is known from the scan above, so the return value is not needed. "Dec 31-Jan 02
    // 2025" splits into the four words "Dec", "31-Jan", "02" and "2025"; the dash is therefore
    // looked for in the second word, giving day 31 on its left and month Jan on its right.
    FieldValue(lines[headingLine], "NOAA Kp index breakdown", range);
    const auto hw = Words(range);
    int m1 = 0, d1 = 0, m3 = 0, d3 = 0, year = 0;
    const size_t dash = hw.size() == 4 ? hw[1].find('-') : std::string_view::npos;
    if (dash == std::string_view::npos || !ParseMonthDay(hw[0], hw[1].substr(0, dash), m1, d1) ||
        !ParseMonthDay(hw[1].substr(dash + 1), hw[2], m3, d3) || !ParseDigits(hw[3], 4, year))
        return Fail(kForecastInvalid, "unreadable breakdown heading");
    TDateTime last = 0;
    if (!TryEncodeDate(year, m3, d3, last)) return Fail(kForecastInvalid, "invalid last day");

    // The column header: "Aug 01       Aug 02       Aug 03".
    size_t li = headingLine + 1;
    while (li < lines.size() && IsBlank(lines[li])) ++li;
    if (li >= lines.size()) return Fail(kForecastIncomplete, "no day columns");
    // Each day takes two words, so three columns are six words. An odd count is invalid, a smaller
    // even count is incomplete, and a larger one is invalid again.
    const auto cw = Words(lines[li]);
    if (cw.size() % 2 != 0) return Fail(kForecastInvalid, "unreadable day columns");
    const size_t columns = cw.size() / 2;
    if (columns < 3) return Fail(kForecastIncomplete, "fewer than 3 day columns");
    if (columns > 3) return Fail(kForecastInvalid, "more than 3 day columns");
    TDateTime first = 0;
    for (size_t c = 0; c < 3; ++c) {
        int m = 0, d = 0;
        if (!ParseMonthDay(cw[2 * c], cw[2 * c + 1], m, d)) return Fail(kForecastInvalid, "unreadable day column");
        // Counting back from the last day carries the check across month and year ends. With a
        // last day of Jan 02 2025, column 0 must be two days earlier, Dec 31, although the columns
        // themselves show no year.
        const DateTimeParts expect = DecodeDateTime(last - static_cast<double>(2 - c));
        if (m != expect.month || d != expect.day) return Fail(kForecastInvalid, "days not consecutive");
        if (c == 0) {
            if (m != m1 || d != d1) return Fail(kForecastInvalid, "first day differs from the heading");
            first = last - 2.0;
        }
    }

    // Eight rows "00-03UT" .. "21-00UT", three values each with an optional
    // "(Gn)" after any of them.
    for (int r = 0; r < 8; ++r) {
        // li stands on the column header at first, so it is advanced before each read and rests on
        // the last row after the loop; the checks below rely on that. A blank line ends the table.
        ++li;
        if (li >= lines.size() || IsBlank(lines[li])) return Fail(kForecastIncomplete, "breakdown lacks rows");
        const auto w = Words(lines[li]);
        char label[8];
        // The modulo turns the last label into "21-00UT" (r = 7: 21 and 24 % 24). Seven characters
        // and the terminator fill the buffer exactly.
        std::snprintf(label, sizeof label, "%02d-%02dUT", 3 * r, (3 * r + 3) % 24);
        if (w[0] != label) {
            // Another well-formed label means that the rows are out of order, which is invalid.
            // Any other text means that the table stopped early, which is incomplete. The line is
            // not blank here, so w[0] exists.
            if (IsRowLabel(w[0])) return Fail(kForecastInvalid, "row " + std::string(w[0]) + " where " + label + " belongs");
            return Fail(kForecastIncomplete, "breakdown lacks rows");
        }
        int values = 0;
        bool afterValue = false;
        for (size_t k = 1; k < w.size(); ++k) {
            // One scale word may follow each value. A leading or second one falls through to
            // ParseKpWord, which refuses it because it does not start with a digit.
            if (IsScaleWord(w[k]) && afterValue) {
                afterValue = false;
                continue;
            }
            long double kp = 0;
            if (!ParseKpWord(w[k], kp)) return Fail(kForecastInvalid, "not a Kp value: " + std::string(w[k]));
            if (values >= 3) return Fail(kForecastInvalid, "more than 3 values in a row");
            // The table has a column per day but the slots run in time, hence eight slots per
            // column. The second value of row "06-09UT" (values = 1, r = 2) goes to slot 10.
            out.forecast.KpValues[values * 8 + r] = kp;
            ++values;
            afterValue = true;
        }
        if (values < 3) return Fail(kForecastIncomplete, "row " + std::string(label) + " lacks columns");
    }
    // Other text directly below the table is accepted; only a further row label shows that the
    // table is too long.
    if (li + 1 < lines.size()) {
        const auto w = Words(lines[li + 1]);
        if (!w.empty() && IsRowLabel(w[0])) return Fail(kForecastInvalid, "more than 8 rows");
    }
    // Must match the slot order used for KpValues: slot 10 lies 1.25 days after the first
    // midnight, which is 06:00 on the second day.
    for (int i = 0; i < kSlotCount; ++i) out.forecast.KpTimes[i] = first + 0.125 * i;

    // Sections "A. ", "B. ", "C. " follow in order, and the product ends
    // with the paragraph of the first "Rationale:" of the last one. Text
    // after it, or a section again, is left over from an older version of
    // the file.
    size_t lastSection = li;
    char letter = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view l = lines[i];
        // The line is tested untrimmed, so an indented "A. " does not count as a section.
        if (l.size() < 3 || l[0] < 'A' || l[0] > 'Z' || l[1] != '.' || l[2] != ' ') continue;
        // Letters must rise but may skip: A then C passes, while a second B or an A after B is
        // refused.
        if (l[0] <= letter) return Fail(kForecastInvalid, "section " + std::string(1, l[0]) + " again");
        letter = l[0];
        // Starting from the last table row keeps the search below from beginning above the table,
        // even if the sections stand there or are absent.
        lastSection = std::max(lastSection, i);
    }
    bool ended = false;
    for (size_t i = lastSection; i < lines.size() && !ended; ++i) {
        // The inner loops share i with the outer one: the first runs to the end of the paragraph,
        // the second requires everything after it to be blank. If no such paragraph starts at or
        // after the last section, the text counts as cut short.
        if (!StartsWith(Trim(lines[i]), "Rationale:")) continue;
        while (i < lines.size() && !IsBlank(lines[i])) ++i;
        for (; i < lines.size(); ++i)
            if (!IsBlank(lines[i])) return Fail(kForecastInvalid, "text after the end of the product");
        ended = true;
    }
    if (!ended) return Fail(kForecastInvalid, "product cut short");

    // "The greatest expected 3 hr Kp for Aug 01-Aug 03 2026 is 5.67 (NOAA Scale\nG2)."
    for (size_t i = 0; i < lines.size(); ++i) {
        if (!StartsWith(Trim(lines[i]), "The greatest expected 3 hr Kp")) continue;
        std::string s;
        // Joins the wrapped sentence with single blanks. It stops at a line ending in a full stop
        // or at a blank line, so "(NOAA Scale" is followed by "G2)." and nothing more. A product
        // without the sentence still succeeds.
        for (size_t j = i; j < lines.size() && !IsBlank(lines[j]); ++j) {
            for (std::string_view w : Words(lines[j])) {
                if (!s.empty()) s += ' ';
                s += w;
            }
            if (!s.empty() && s.back() == '.') break;
        }
        out.summary = s;
        break;
    }
    out.code = kForecastOk;
    return out;
}

// ---- K-index forecast ----

const char* KpKindName(KpKind k) {
    switch (k) {
        case KpKind::Observed: return "observed";
        case KpKind::Estimated: return "estimated";
        case KpKind::Predicted: return "predicted";
    }
    return "";
}

namespace {

using nlohmann::json;

// Errors come back as a discarded value instead of an exception, so callers must test
// is_discarded() first.
json ParseJson(std::string_view text) {
    // Strict: a complete value followed by anything but blanks is refused.
    return json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
}

// A failed read of a JSON product (KpIndexForecast, AlertList).
template <class Product>
Product Refused(std::string why) {
    Product p;
    p.error = std::move(why);
    return p;
}
const auto KpFail = Refused<KpIndexForecast>;

bool ReadKpRow(const json& time, const json& kp, const json& kind, KpRow& row, std::string& why) {
    if (!time.is_string() || !ParseIsoTime(time.get_ref<const std::string&>(), false, row.time)) {
        why = "unreadable time " + time.dump();
        return false;
    }
    // The starting value lies outside the range, so null, a boolean or an unreadable string ends
    // in the same refusal as a number beyond 0 to 9. The negated test below also refuses NaN.
    long double v = -1;
    if (kp.is_number()) v = kp.get<double>();
    else if (kp.is_string() && !AppFormat::TryParseFloat(kp.get_ref<const std::string&>(), v)) v = -1;
    if (!(v >= 0 && v <= 9)) {
        why = "Kp " + kp.dump() + " outside 0..9";
        return false;
    }
    row.kp = static_cast<double>(v);
    // A kind that is not a string is dumped so that the error can show it.
    const std::string k = kind.is_string() ? kind.get<std::string>() : kind.dump();
    if (k == "observed") row.kind = KpKind::Observed;
    else if (k == "estimated") row.kind = KpKind::Estimated;
    else if (k == "predicted") row.kind = KpKind::Predicted;
    else {
        why = "unknown kind " + k;
        return false;
    }
    return true;
}

}  // namespace

KpIndexForecast ParseKpIndexForecast(std::string_view text) {
    const json j = ParseJson(text);
    if (j.is_discarded()) return KpFail("not JSON");
    if (!j.is_array()) return KpFail("not a list of rows");
    KpIndexForecast out;
    std::string why;
    // Shared by both shapes, so they obey the same rules. Times must rise strictly, which excludes
    // duplicates as well as disorder; gaps are allowed. On false, why holds the reason.
    auto add = [&](const json& t, const json& kp, const json& kind) {
        KpRow row;
        if (!ReadKpRow(t, kp, kind, row, why)) return false;
        if (!out.rows.empty() && row.time <= out.rows.back().time) {
            why = "time " + t.get<std::string>() + " repeated or out of order";
            return false;
        }
        out.rows.push_back(row);
        return true;
    };
    // The first element decides the shape for the whole list. An empty list takes the other
    // branch, adds nothing and fails at the final row check.
    if (!j.empty() && j[0].is_array()) {
        // [["time_tag","kp","observed","noaa_scale"], ["2025-04-03 00:00:00","3.67","observed",null], ...]
        const json& head = j[0];
        // Columns are found by name, so their order may change and unknown ones are ignored. A row
        // needs to reach only as far as the last column used: with indexes 0, 1 and 2 three cells
        // suffice.
        int it = -1, ik = -1, io = -1;
        for (size_t c = 0; c < head.size(); ++c) {
            if (head[c] == "time_tag") it = static_cast<int>(c);
            else if (head[c] == "kp") ik = static_cast<int>(c);
            else if (head[c] == "observed") io = static_cast<int>(c);
        }
        if (it < 0 || ik < 0 || io < 0) return KpFail("no time_tag, kp and observed columns");
        const size_t need = static_cast<size_t>(std::max({it, ik, io})) + 1;
        for (size_t r = 1; r < j.size(); ++r) {
            const json& row = j[r];
            if (!row.is_array() || row.size() < need) return KpFail("row " + std::to_string(r) + " is not a row");
            if (!add(row[it], row[ik], row[io])) return KpFail(why);
        }
    } else {
        // [{"time_tag":"2026-08-28T18:00:00","kp":4.67,"observed":"estimated","noaa_scale":"G1"}, ...]
        for (const json& row : j) {
            // The keys are checked before the lookups below because operator[] on a const object
            // requires the key to exist.
            if (!row.is_object() || !row.contains("time_tag") || !row.contains("kp") || !row.contains("observed"))
                return KpFail("not a K-index row: " + row.dump().substr(0, 60));
            if (!add(row["time_tag"], row["kp"], row["observed"])) return KpFail(why);
        }
    }
    if (out.rows.empty()) return KpFail("no rows");
    out.ok = true;
    return out;
}

const KpRow* KpRowAt(const KpIndexForecast& f, TDateTime now) {
    // The interval is half open, so at exactly 03:00 the row of 03:00 applies and not the one of
    // 00:00. The pointer refers into f.rows and is valid only while that list lives unchanged.
    for (const KpRow& r : f.rows)
        if (r.kind != KpKind::Predicted && r.time <= now && now < r.time + 0.125) return &r;
    return nullptr;
}

// ---- alerts ----

bool Alert::Geomagnetic() const {
    // Works on a lower-case copy so that the capitals of the headline do not matter. The lambda
    // takes unsigned char because tolower is undefined for negative values other than EOF.
    std::string h = headline;
    std::transform(h.begin(), h.end(), h.begin(), [](unsigned char c) { return std::tolower(c); });
    return h.find("geomagnetic") != std::string::npos;
}

namespace {

// An alert's end: the end of its synoptic period ("Threshold Reached: 2025
// Apr 16 2136 UTC", "Synoptic Period: 2100-2400 UTC").
bool SynopticEnd(TDateTime reached, std::string_view period, TDateTime& out) {
    const auto w = Words(period);
    int a = 0, b = 0;
    if (w.empty() || w[0].size() != 9 || w[0][4] != '-' || !ParseDigits(w[0].substr(0, 4), 4, a) ||
        !ParseDigits(w[0].substr(5, 4), 4, b) || b % 100 >= 60 || b > 2400)
        return false;
    // Counted from the midnight of the day the threshold was reached. "2100-2400" adds 24 hours
    // directly; "2100-0000" adds none, and the wrap below supplies the day, so both end at the
    // next midnight.
    double end = DateOf(reached) + (b / 100) / 24.0 + (b % 100) / 1440.0;
    if (b <= a) end += 1.0;  // "2100-0000"
    out = end;
    return true;
}

// A watch's end: the end of the last day of "Jul 31:  None (Below G1)   Aug 01: ...".
bool WatchEnd(TDateTime issued, std::string_view days, TDateTime& out) {
    const auto w = Words(days);
    bool found = false;
    const DateTimeParts ip = DecodeDateTime(issued);
    for (size_t i = 0; i + 1 < w.size(); ++i) {
        int m = 0, d = 0;
        // Looks for a month word followed by two digits and a colon, as in "Jul 31:"; the levels
        // in between are passed over.
        if (w[i + 1].size() != 3 || w[i + 1][2] != ':' || !ParseMonthDay(w[i], w[i + 1].substr(0, 2), m, d)) continue;
        int y = ip.year;
        // The days carry no year. For a watch issued in December, January gives 1 < 12 - 6 and so
        // moves to the next year.
        if (m < ip.month - 6) ++y;  // Dec 31 .. Jan 02
        TDateTime day = 0;
        if (TryEncodeDate(y, m, d, day)) {
            // Each readable day overwrites the one before, so the last one listed wins. Adding a
            // day gives the midnight at which it ends.
            out = day + 1.0;
            found = true;
        }
    }
    return found;
}

bool ParseMessage(std::string_view text, TDateTime issued, Alert& a) {
    a.issued = issued;
    const auto lines = SplitLines(text);
    TDateTime reached = 0;
    bool hasReached = false;
    std::string_view period;
    // afterIssue keeps lines above the issue time from being taken as the headline. watchDays is
    // set for one line only, the one directly below its heading.
    bool afterIssue = false, watchDays = false;
    for (std::string_view line : lines) {
        std::string_view v;
        if (FieldValue(line, "Space Weather Message Code:", v)) {
            a.code = std::string(v);
        } else if (FieldValue(line, "Serial Number:", v)) {
            if (!AppFormat::TryParseInt(v, a.serial)) return false;
        } else if (FieldValue(line, "Issue Time:", v)) {
            afterIssue = true;
        } else if (FieldValue(line, "Valid To:", v) || FieldValue(line, "Now Valid Until:", v) ||
                   FieldValue(line, "End Time:", v)) {
            // An unreadable end does not reject the message. A readable one takes precedence over
            // the watch days and the synoptic period, which are used only while hasUntil is false.
            if (ParseServiceTime(v, a.until)) a.hasUntil = true;
        } else if (FieldValue(line, "Cancel Serial Number:", v)) {
            AppFormat::TryParseInt(v, a.cancels);
        } else if (FieldValue(line, "Threshold Reached:", v)) {
            hasReached = ParseServiceTime(v, reached);
        } else if (FieldValue(line, "Synoptic Period:", v)) {
            period = v;
        } else if (FieldValue(line, "Highest Storm Level Predicted by Day:", v)) {
            watchDays = true;
            continue;
        } else if (watchDays) {
            TDateTime end = 0;
            if (!a.hasUntil && WatchEnd(issued, line, end)) {
                a.until = end;
                a.hasUntil = true;
            }
        } else if (afterIssue && a.headline.empty() && !IsBlank(line)) {
            const std::string_view t = Trim(line);
            const size_t colon = t.find(':');
            // The headline is the first line after the issue time whose part before the colon
            // consists of capitals and blanks, as in "EXTENDED WARNING: ...". Lines without such a
            // prefix are passed over.
            if (colon == std::string_view::npos) continue;
            const std::string_view kind = t.substr(0, colon);
            if (kind.empty() || !std::all_of(kind.begin(), kind.end(), [](char c) { return (c >= 'A' && c <= 'Z') || c == ' '; }))
                continue;
            a.kind = std::string(kind);
            a.headline = std::string(t);
        }
        watchDays = false;
    }
    // Done after the loop because the period and the threshold time may come in either order.
    if (!a.hasUntil && hasReached && !period.empty()) a.hasUntil = SynopticEnd(reached, period, a.until);
    return !a.code.empty() && a.serial >= 0 && !a.headline.empty();
}

const auto AlertFail = Refused<AlertList>;

}  // namespace

AlertList ParseAlerts(std::string_view text) {
    const json j = ParseJson(text);
    if (j.is_discarded()) return AlertFail("not JSON");
    if (!j.is_array()) return AlertFail("not a list of messages");
    AlertList out;
    for (const json& e : j) {
        // An entry of the wrong structure refuses the whole list, unlike a message that merely
        // lacks its fields.
        if (!e.is_object() || !e.contains("message") || !e["message"].is_string() || !e.contains("issue_datetime") ||
            !e["issue_datetime"].is_string())
            return AlertFail("not an alert message: " + e.dump().substr(0, 60));
        TDateTime issued = 0;
        if (!ParseIsoTime(e["issue_datetime"].get_ref<const std::string&>(), true, issued))
            return AlertFail("unreadable issue_datetime " + e["issue_datetime"].dump());
        Alert a;
        // A message without code, serial or headline is skipped; the others still count.
        if (ParseMessage(e["message"].get_ref<const std::string&>(), issued, a)) out.alerts.push_back(std::move(a));
    }
    if (out.alerts.empty()) return AlertFail("no messages");
    // ToAlertMessage depends on this order. The stable sort keeps messages with equal times as the
    // service listed them.
    std::stable_sort(out.alerts.begin(), out.alerts.end(),
                     [](const Alert& x, const Alert& y) { return x.issued > y.issued; });
    out.ok = true;
    return out;
}

AlertMessage ToAlertMessage(const AlertList& alerts, const ThreeDayForecast* forecast, TDateTime now) {
    AlertMessage m;
    if (!alerts.ok || alerts.alerts.empty()) return m;  // kAlertFailed
    m.code = kAlertOk;
    m.number = alerts.alerts.front().serial;
    // The issue time and summary are set together, since ApplyAlert judges the age of the summary
    // by that time.
    if (forecast && forecast->code == kForecastOk && !forecast->summary.empty()) {
        m.issue = forecast->issued;
        m.summary = forecast->summary;
    }
    // The newest message of each code decides that code's state: an
    // extension or a cancellation replaces the warning it follows. A watch
    // supersedes every earlier watch.
    std::set<std::string> decided;
    for (const Alert& a : alerts.alerts) {
        const std::string key = a.kind == "WATCH" ? std::string("WATCH") : a.code;
        // The key is recorded before the message is judged. If the newest message of a code is a
        // cancellation, it is not shown itself, yet an older warning with that code is skipped
        // here.
        if (!decided.insert(key).second) continue;
        const bool kindShown = a.kind == "WARNING" || a.kind == "EXTENDED WARNING" || a.kind == "WATCH" ||
                               a.kind == "ALERT";
        if (kindShown && a.Geomagnetic() && a.hasUntil && a.until > now) {
            m.notice = a.headline;
            m.expiry = a.until;
            break;
        }
    }
    return m;
}

}  // namespace velmora::swpc
