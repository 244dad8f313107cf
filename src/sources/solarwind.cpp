/*
 * Reads five space-weather products into typed rows or samples, rejecting a damaged body with a
 * one-line reason. The four JSON products go through ReadTable, which streams the text into a
 * TableSax; that calls the reader's onRow for each data row, with cells in the order of the
 * reader's wanted list, and a false return stops the parse. The hemispheric power is plain text
 * and is split line by line. Times come from ParseTimeTag at whole minutes. A failed read returns
 * no rows, so callers get either a full result or an error.
 */
#include "sources/solarwind.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <memory>

#include <nlohmann/json.hpp>

#include "common/appformat.h"

namespace velmora::swpc {

const char* const kMagPath = "/json/rtsw/rtsw_mag_1m.json";
const char* const kWindPath = "/json/rtsw/rtsw_wind_1m.json";
const char* const kPropagatedPath = "/products/geospace/propagated-solar-wind-1-hour.json";
const char* const kKp1mPath = "/json/planetary_k_index_1m.json";
const char* const kHemiPowerPath = "/text/aurora-nowcast-hemi-power.txt";

namespace {

using json = nlohmann::json;

// ---- time tags ----

bool Digits(std::string_view s, size_t at, size_t n, int& v) {
    if (at + n > s.size()) return false;
    v = 0;
    for (size_t i = at; i < at + n; ++i) {
        if (s[i] < '0' || s[i] > '9') return false;
        v = v * 10 + (s[i] - '0');
    }
    return true;
}

// "2024-04-24T23:35:00", "2026-08-07T01:24:02", "2024-05-01 18:10:00.000",
// "2026-11-23T13:42:00Z", and "2026-09-11_12:20" of the text products.
// Seconds and their fraction are dropped: the minute is what counts.
bool ParseTimeTag(std::string_view s, TDateTime& out) {
    DateTimeParts p;
    // The length test comes before s[4] is touched and covers the indices up to 15 used here;
    // "2026-09-11_12:20" is exactly 16 long and ends at the minute.
    if (!Digits(s, 0, 4, p.year) || s.size() < 16 || s[4] != '-' || !Digits(s, 5, 2, p.month) || s[7] != '-' ||
        !Digits(s, 8, 2, p.day) || (s[10] != 'T' && s[10] != ' ' && s[10] != '_') || !Digits(s, 11, 2, p.hour) ||
        s[13] != ':' || !Digits(s, 14, 2, p.minute))
        return false;
    size_t i = 16;
    int sec = 0;
    if (i < s.size() && s[i] == ':') {
        // Seconds are checked and then left out of p, so 13:42:00 and 13:42:59 give the same time.
        // A leap second written as 60 is refused.
        if (!Digits(s, 17, 2, sec) || sec > 59) return false;
        i = 19;
        if (i < s.size() && s[i] == '.') {
            const size_t first = ++i;
            while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
            if (i == first) return false;
        }
    }
    if (i < s.size() && s[i] == 'Z') ++i;
    if (i != s.size()) return false;
    return TryEncodeDateTime(p, out);
}

// ---- a table of rows, in either shape ----

struct Cell {
    // Absent means the row had no such column, Null that it was there with a JSON null.
    // ReadOneMinute depends on the difference when it recognises a product.
    enum Kind : unsigned char { Absent, Null, Number, String, Bool } kind = Absent;
    double number = 0;
    bool flag = false;
    std::string text;
};
using Row = std::vector<Cell>;

// The value of a cell as a number: a JSON number or a string holding one;
// null or absent is NaN. False for anything else.
bool CellNumber(const Cell& c, double& out) {
    switch (c.kind) {
        case Cell::Absent:
        // True with NaN: a caller that needs a value must test it, as ReadKpMinutes does with its
        // 0..9 range.
        case Cell::Null: out = kNoValue; return true;
        case Cell::Number: out = c.number; return std::isfinite(out);
        case Cell::String: return AppFormat::TryParseFloat(c.text, out) && std::isfinite(out);
        case Cell::Bool: return false;
    }
    return false;
}

// Fixed by the first row that opens; a later row of the other kind stops the parse.
enum class Shape { Unknown, Objects, HeaderRows };

// Streams a JSON array of flat rows without building a tree and hands each
// row to a callback with the wanted columns in the order of `wanted`: rows
// are objects (keys name the columns) or arrays after a first array of
// column names. Other keys and columns are skipped.
class TableSax : public nlohmann::json_sax<json> {
public:
    using RowFn = bool (*)(void* context, const Row& row, size_t index, std::string& why);

    // wanted is kept by reference and must outlive the reader; fn and context reach the row
    // handler without making this class a template.
    TableSax(const std::vector<std::string_view>& wanted, RowFn fn, void* context)
        : wanted_(wanted), fn_(fn), context_(context), row_(wanted.size()) {}

    Shape shape() const { return shape_; }
    size_t rows() const { return rows_; }
    // True only for the header-row shape, since columns_ stays empty for object rows; ask for
    // shape() first.
    bool header(size_t wantedIndex) const {
        return std::find(columns_.begin(), columns_.end(), static_cast<int>(wantedIndex)) != columns_.end();
    }
    const std::string& error() const { return error_; }
    bool complete() const { return closed_; }

    bool null() override { return Value(Cell::Null, 0, false, nullptr); }
    bool boolean(bool v) override { return Value(Cell::Bool, 0, v, nullptr); }
    bool number_integer(number_integer_t v) override { return Value(Cell::Number, static_cast<double>(v), false, nullptr); }
    bool number_unsigned(number_unsigned_t v) override { return Value(Cell::Number, static_cast<double>(v), false, nullptr); }
    bool number_float(number_float_t v, const string_t&) override { return Value(Cell::Number, v, false, nullptr); }
    bool string(string_t& s) override { return Value(Cell::String, 0, false, &s); }
    bool binary(binary_t&) override { return Fail("binary data"); }

    bool start_object(std::size_t) override {
        if (depth_ == 0) return Fail("not a list of rows");
        if (depth_ == 1) {
            if (shape_ == Shape::HeaderRows) return Fail("an object among rows of columns");
            shape_ = Shape::Objects;
            StartRow();
        } else if (Wanted()) {
            // Nested values matter only in a wanted column. In an unwanted one the depth goes to
            // 3, and Value and key ignore what is inside.
            return Fail("nested value in row " + std::to_string(rows_ + 1));
        }
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return depth_ == 1 ? EndRow() : true;
    }
    bool key(string_t& k) override {
        // Keys inside a skipped nested object sit deeper than 2 and must not change column_.
        if (depth_ != 2) return true;
        column_ = -1;
        for (size_t i = 0; i < wanted_.size(); ++i)
            if (wanted_[i] == k) column_ = static_cast<int>(i);
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 1) {
            if (shape_ == Shape::Objects) return Fail("an array among object rows");
            shape_ = Shape::HeaderRows;
            StartRow();
            field_ = 0;
        } else if (depth_ >= 2 && Wanted()) {
            return Fail("nested value in row " + std::to_string(rows_ + 1));
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        if (depth_ == 0) {
            closed_ = true;
            return true;
        }
        return depth_ == 1 ? EndRow() : true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        // The mark "@" tells ReadTable that this is a byte position, not a reason; an earlier
        // reason is kept.
        if (error_.empty()) error_ = "@" + std::to_string(position);  // worded by the caller
        return false;
    }

private:
    void StartRow() {
        // Only kind is reset, so text and number may still hold the previous row's content. Row
        // handlers must look at kind before they use a cell.
        for (Cell& c : row_) c.kind = Cell::Absent;
    }
    // Whether the value now arriving belongs to a wanted column.
    bool Wanted() {
        if (depth_ != 2) return false;
        if (shape_ == Shape::Objects) return column_ >= 0;
        if (!haveHeader_) return true;
        return field_ < columns_.size() && columns_[field_] >= 0;
    }
    bool Value(Cell::Kind kind, double number, bool flag, string_t* text) {
        if (depth_ == 0) return Fail("not a list of rows");
        if (depth_ == 1) return Fail("a bare value among the rows");
        if (depth_ > 2) return true;  // inside a skipped nested value
        if (shape_ == Shape::HeaderRows && !haveHeader_) {
            if (kind != Cell::String) return Fail("the first row does not name the columns");
            // Each header name is stored as its index in wanted_, or -1. In ReadPropagatedWind,
            // where time_tag is 0 and speed is 2, a header of time_tag, foo, speed makes columns_
            // 0, -1, 2.
            int c = -1;
            for (size_t i = 0; i < wanted_.size(); ++i)
                if (wanted_[i] == *text) c = static_cast<int>(i);
            columns_.push_back(c);
            return true;
        }
        int c = column_;
        if (shape_ == Shape::HeaderRows) {
            // Checked before columns_[field_] is read; a longer row would index past the header.
            if (field_ >= columns_.size()) return Fail("row " + std::to_string(rows_ + 1) + " has more values than columns");
            c = columns_[field_++];
        }
        if (c < 0) return true;
        Cell& cell = row_[static_cast<size_t>(c)];
        cell.kind = kind;
        cell.number = number;
        cell.flag = flag;
        if (text) cell.text = std::move(*text);
        return true;
    }
    bool EndRow() {
        if (shape_ == Shape::HeaderRows && !haveHeader_) {
            // The header row closes here without reaching the handler and without being counted,
            // so row 1 in messages is the first data row.
            haveHeader_ = true;
            return true;
        }
        if (shape_ == Shape::HeaderRows && field_ != columns_.size())
            return Fail("row " + std::to_string(rows_ + 1) + " has fewer values than columns");
        std::string why;
        if (!fn_(context_, row_, rows_++, why)) return Fail(why);
        return true;
    }
    bool Fail(std::string why) {
        // The first reason wins. Returning false makes sax_parse stop.
        if (error_.empty()) error_ = std::move(why);
        return false;
    }

    const std::vector<std::string_view>& wanted_;
    RowFn fn_;
    void* context_;
    Row row_;
    Shape shape_ = Shape::Unknown;
    // 0 outside the list, 1 between rows, 2 inside a row, 3 or more inside a nested value.
    int depth_ = 0;
    // Index in wanted_ for the current object key, -1 when it is not wanted; array rows use field_
    // and columns_ instead.
    int column_ = -1;
    size_t field_ = 0;
    bool haveHeader_ = false, closed_ = false;
    std::vector<int> columns_;
    size_t rows_ = 0;
    std::string error_;
};

bool LooksLikeHtml(std::string_view text) {
    // Blanks and the bytes of a UTF-8 byte order mark are passed over before the first character
    // is judged.
    const size_t i = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    return i != std::string_view::npos && text[i] == '<';
}

// Runs the table reader; an empty string on success, else the reason.
template <class Fn>
std::string ReadTable(std::string_view text, const std::vector<std::string_view>& wanted, Fn& onRow, TableSax*& out,
                      std::unique_ptr<TableSax>& holder) {
    // The captureless lambda turns the context pointer back into the handler's own type, so onRow
    // must stay alive until the parse ends.
    holder = std::make_unique<TableSax>(
        wanted,
        [](void* c, const Row& r, size_t i, std::string& why) { return (*static_cast<Fn*>(c))(r, i, why); }, &onRow);
    // Set before the HTML test returns, because ReadOneMinute asks sax for its shape even after an
    // error.
    out = holder.get();
    if (LooksLikeHtml(text)) return "an HTML page, not JSON";
    // The final true asks for strict parsing: anything but blanks after the closing bracket is an
    // error.
    json::sax_parse(text.begin(), text.end(), holder.get(), nlohmann::detail::input_format_t::json, true);
    const std::string& e = holder->error();
    if (!e.empty() && e[0] == '@') {
        // A position at or beyond the size is taken as the text having run out. With 5,000 bytes,
        // position 5,001 is reported as cut short and position 120 as broken there.
        const size_t at = std::stoul(e.substr(1));
        if (at >= text.size()) return text.find_first_not_of(" \t\r\n") == std::string_view::npos
                                          ? std::string("empty body")
                                          : "cut short: the JSON ends before it is complete (" +
                                                std::to_string(text.size()) + " bytes)";
        return "not JSON (broken at byte " + std::to_string(at) + ")";
    }
    if (!e.empty()) return e;
    if (!holder->complete()) return "not a list of rows";
    // An empty list reaches this point: it closed properly, but no row set a shape.
    if (holder->shape() == Shape::Unknown) return "no rows";
    return {};
}

// ---- one-minute magnetometer and plasma ----

enum class Quantity { Mag, Plasma };

// Columns of both products: time and status first, then the values.
// Fills a place of the column list that no product uses.
constexpr std::string_view kNoColumn = "\x01 unused";
// These are positions in the list WantedColumns returns, so both lists there must keep this order
// and fill unused places with kNoColumn. kAlt0 to kAlt2 are the older plasma names for kV0 to kV2.
enum Col { kTime, kActive, kSource, kQuality, kV0, kV1, kV2, kV3, kAlt0, kAlt1, kAlt2, kColCount };

std::vector<std::string_view> WantedColumns(Quantity q) {
    if (q == Quantity::Mag)
        return {"time_tag", "active", "source", "overall_quality", "bt", "bx_gsm", "by_gsm", "bz_gsm", kNoColumn, kNoColumn, kNoColumn};
    // The plasma values were renamed in 2026; the older names stay readable.
    return {"time_tag", "active", "source", "overall_quality", "proton_speed", "proton_density", "proton_temperature",
            kNoColumn,  "speed",  "density", "temperature"};
}

struct Candidate {
    long long minute;
    int values;
    SolarWindSample sample;
};

SolarWindRead ReadOneMinute(std::string_view text, Quantity q) {
    const std::vector<std::string_view> wanted = WantedColumns(q);
    const char* what = q == Quantity::Mag ? "magnetometer data" : "plasma data";
    SolarWindRead out;
    std::vector<Candidate> rows;
    rows.reserve(text.size() / 400 + 16);
    bool anyActive = false;
    Shape shape = Shape::Unknown;
    TableSax* sax = nullptr;
    auto onRow = [&](const Row& r, size_t index, std::string& why) {
        const std::string where = "row " + std::to_string(index + 1);
        // The quantity's columns must be there, even when null.
        const bool present = q == Quantity::Mag
                                 ? r[kV0].kind != Cell::Absent && r[kV3].kind != Cell::Absent
                                 : r[kV0].kind != Cell::Absent || r[kAlt0].kind != Cell::Absent ||
                                       r[kV1].kind != Cell::Absent || r[kAlt1].kind != Cell::Absent;
        // Runs before the status test, so even an inactive row must carry the columns.
        // Magnetometer rows need both bt and bz_gsm; for plasma one of speed or density under
        // either name is enough.
        if (!present) {
            why = std::string("not ") + what + " (" + where + " lacks " + (q == Quantity::Mag ? "bt or bz_gsm" : "speed or density") + ")";
            return false;
        }
        if (r[kTime].kind != Cell::String) {
            why = where + " has no time_tag";
            return false;
        }
        SolarWindSample s;
        if (!ParseTimeTag(r[kTime].text, s.Time)) {
            why = where + ": unreadable time_tag \"" + r[kTime].text.substr(0, 30) + "\"";
            return false;
        }
        // Rows of the header-row shape have no status: they all count.
        const bool active = r[kActive].kind == Cell::Absent || (r[kActive].kind == Cell::Bool && r[kActive].flag);
        double quality = 0;
        // Quality 0 or no quality column is good; null, a string or another number drops the row
        // without an error.
        const bool good = r[kQuality].kind == Cell::Absent ||
                          (r[kQuality].kind == Cell::Number && CellNumber(r[kQuality], quality) && quality == 0);
        // Noted before the quality test, so an active spacecraft with poor data does not count as
        // none active.
        anyActive = anyActive || active;
        // Returning true skips the row and carries on. The value columns of a skipped row are not
        // checked, so odd text there does not stop the read.
        if (!active || !good) return true;
        double v[4] = {kNoValue, kNoValue, kNoValue, kNoValue};
        const Col cols[4] = {kV0, kV1, kV2, kV3};
        const Col alts[4] = {kAlt0, kAlt1, kAlt2, kV3};
        for (int k = 0; k < (q == Quantity::Mag ? 4 : 3); ++k) {
            // The choice goes by presence, not by value: proton_speed given as null still wins
            // over speed, and the result is NaN.
            const Col col = r[cols[k]].kind != Cell::Absent || q == Quantity::Mag ? cols[k] : alts[k];
            if (!CellNumber(r[col], v[k])) {
                why = where + ": " + std::string(wanted[col]) + " is not a number";
                return false;
            }
        }
        const std::string source = r[kSource].kind == Cell::String ? r[kSource].text : std::string();
        int values = 0;
        // Absent and null values are NaN and do not count; a row with none at all is still kept as
        // a sample.
        for (double x : v) values += std::isfinite(x) ? 1 : 0;
        if (q == Quantity::Mag) {
            s.HasMag = true;
            s.Bt = v[0];
            s.Bx = v[1];
            s.By = v[2];
            s.Bz = v[3];
            s.MagSource = source;
        } else {
            s.HasPlasma = true;
            s.Speed = v[0];
            s.Density = v[1];
            s.Temperature = v[2];
            s.PlasmaSource = source;
        }
        rows.push_back({MinuteNumber(s.Time), values, std::move(s)});
        return true;
    };
    std::unique_ptr<TableSax> holder;
    std::string error = ReadTable(text, wanted, onRow, sax, holder);
    shape = sax->shape();
    if (error.empty() && shape == Shape::HeaderRows) {
        // Data rows have already failed on an absent cell by now, so this catches a header with no
        // rows below it.
        const bool columns = q == Quantity::Mag ? sax->header(kV0) && sax->header(kV3)
                                                : sax->header(kV0) || sax->header(kAlt0) || sax->header(kV1) ||
                                                      sax->header(kAlt1);
        if (!sax->header(kTime)) error = "no time_tag column";
        else if (!columns) error = std::string("not ") + what + " (no " + (q == Quantity::Mag ? "bt and bz_gsm" : "speed or density") + " columns)";
    }
    if (!error.empty()) {
        out.error = error;
        return out;
    }
    // Oldest first; of the rows of one minute the one with most values, the first on a tie.
    std::stable_sort(rows.begin(), rows.end(), [](const Candidate& a, const Candidate& b) { return a.minute < b.minute; });
    out.samples.reserve(rows.size());
    for (size_t i = 0; i < rows.size();) {
        // The stable sort kept the text's order within a minute and > lets an earlier row stand,
        // so counts of 3, 4, 4 pick the second row.
        size_t best = i, j = i + 1;
        for (; j < rows.size() && rows[j].minute == rows[i].minute; ++j)
            if (rows[j].values > rows[best].values) best = j;
        out.samples.push_back(std::move(rows[best].sample));
        // Moving the sample out leaves minute intact. Writing the time back from the whole minute
        // gives both products equal times for the same minute.
        out.samples.back().Time = MinuteTime(rows[best].minute);
        i = j;
    }
    // Set only when rows were read and none was active; the read still succeeds, with no samples.
    out.noActiveSpacecraft = sax->rows() > 0 && !anyActive;
    out.ok = true;
    return out;
}

}  // namespace

SolarWindRead ReadSolarWindMag(std::string_view text) { return ReadOneMinute(text, Quantity::Mag); }
SolarWindRead ReadSolarWindPlasma(std::string_view text) { return ReadOneMinute(text, Quantity::Plasma); }

// ---- propagated solar wind ----

PropagatedWindRead ReadPropagatedWind(std::string_view text) {
    // The handler uses these positions: 0 and 1 are the times, and 2 to 5 must match the order of
    // values[] below.
    static const std::vector<std::string_view> wanted = {"time_tag", "propagated_time_tag", "speed", "density", "bz", "bt"};
    PropagatedWindRead out;
    auto onRow = [&](const Row& r, size_t index, std::string& why) {
        const std::string where = "row " + std::to_string(index + 1);
        PropagatedWindRow p;
        if (r[0].kind != Cell::String || !ParseTimeTag(r[0].text, p.Time)) {
            why = where + ": no readable time_tag";
            return false;
        }
        if (r[1].kind != Cell::String || !ParseTimeTag(r[1].text, p.Arrival)) {
            why = where + ": no readable propagated_time_tag";
            return false;
        }
        double* values[] = {&p.Speed, &p.Density, &p.Bz, &p.Bt};
        // Null or a missing column passes as NaN; text that is not a number fails the whole read.
        for (int k = 0; k < 4; ++k)
            if (!CellNumber(r[static_cast<size_t>(k + 2)], *values[k])) {
                why = where + ": " + std::string(wanted[static_cast<size_t>(k + 2)]) + " is not a number";
                return false;
            }
        out.rows.push_back(p);
        return true;
    };
    TableSax* sax = nullptr;
    std::unique_ptr<TableSax> holder;
    std::string error = ReadTable(text, wanted, onRow, sax, holder);
    if (error.empty() && sax->shape() == Shape::HeaderRows && !(sax->header(0) && sax->header(1)))
        error = "not the propagated solar wind (no time_tag and propagated_time_tag columns)";
    if (error.empty() && out.rows.empty()) error = "no rows";
    if (!error.empty()) {
        out.rows.clear();
        out.error = error;
        return out;
    }
    out.ok = true;
    return out;
}

std::optional<TDateTime> ArrivingNow(const PropagatedWindRead& p, TDateTime now) {
    // A row that arrived more than 10 minutes ago says nothing about now.
    const TDateTime limit = 10.0 / 1440.0;
    // best carries the row's measurement time while arrivals are compared. With now at 12:00 and
    // arrivals at 11:45, 11:52, 11:58 and 12:03, the 11:58 row wins: the first is too old, the
    // last still to come. On equal arrivals the earlier row stays.
    std::optional<TDateTime> best;
    TDateTime bestArrival = 0;
    for (const PropagatedWindRow& r : p.rows)
        if (r.Arrival <= now + 1e-9 && now - r.Arrival <= limit + 1e-9 && (!best || r.Arrival > bestArrival)) {
            best = r.Time;
            bestArrival = r.Arrival;
        }
    return best;
}

// ---- one-minute Kp ----

KpMinuteRead ReadKpMinutes(std::string_view text) {
    static const std::vector<std::string_view> wanted = {"time_tag", "estimated_kp", "kp_index", "kp"};
    KpMinuteRead out;
    auto onRow = [&](const Row& r, size_t index, std::string& why) {
        const std::string where = "row " + std::to_string(index + 1);
        KpMinuteRow k;
        if (r[0].kind != Cell::String || !ParseTimeTag(r[0].text, k.Time)) {
            why = where + ": no readable time_tag";
            return false;
        }
        // CellNumber gives NaN for a missing or null value; written with !, the range test refuses
        // NaN as well.
        if (!CellNumber(r[1], k.EstimatedKp) || !(k.EstimatedKp >= 0 && k.EstimatedKp <= 9)) {
            why = where + ": estimated_kp missing or outside 0..9";
            return false;
        }
        double whole = kNoValue;
        // kp_index is optional: a missing, unreadable or out-of-range value leaves KpIndex at its
        // default, and 3.7 would be cut to 3.
        if (CellNumber(r[2], whole) && whole >= 0 && whole <= 9) k.KpIndex = static_cast<int>(whole);
        if (r[3].kind == Cell::String) k.Kp = r[3].text;
        // Times are whole minutes here, so two rows that differ only in seconds count as repeated.
        if (!out.rows.empty() && k.Time <= out.rows.back().Time) {
            why = where + ": time repeated or out of order";
            return false;
        }
        out.rows.push_back(std::move(k));
        return true;
    };
    TableSax* sax = nullptr;
    std::unique_ptr<TableSax> holder;
    std::string error = ReadTable(text, wanted, onRow, sax, holder);
    if (error.empty() && out.rows.empty()) error = "no rows";
    if (!error.empty()) {
        out.rows.clear();
        out.error = error;
        return out;
    }
    out.ok = true;
    return out;
}

// ---- hemispheric power ----

HemiPowerRead ReadHemiPower(std::string_view text) {
    HemiPowerRead out;
    // Returns out by value after dropping the rows read so far, so one bad line rejects the whole
    // text.
    auto fail = [&](std::string why) {
        out.rows.clear();
        out.error = std::move(why);
        return out;
    };
    if (LooksLikeHtml(text)) return fail("an HTML page, not the hemispheric power");
    const auto lines = SplitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = AppFormat::Trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        const std::string where = "line " + std::to_string(i + 1);
        std::vector<std::string_view> w;
        for (size_t a = 0; a < line.size();) {
            while (a < line.size() && std::isspace(static_cast<unsigned char>(line[a]))) ++a;
            const size_t b = a;
            while (a < line.size() && !std::isspace(static_cast<unsigned char>(line[a]))) ++a;
            if (a > b) w.push_back(line.substr(b, a - b));
        }
        if (w.size() != 4) return fail(where + ": not 4 fields");
        HemiPowerRow r;
        // ParseTimeTag would also accept seconds, so the length of 16 holds the text product to
        // minutes.
        if (w[0].size() != 16 || !ParseTimeTag(w[0], r.Observation) || w[1].size() != 16 ||
            !ParseTimeTag(w[1], r.Forecast))
            return fail(where + ": unreadable time");
        double* values[] = {&r.North, &r.South};
        for (int k = 0; k < 2; ++k) {
            const std::string_view v = w[static_cast<size_t>(k + 2)];
            // "n/a" leaves the default of HemiPowerRow in place, and the line still gives a row.
            if (v == "n/a") continue;
            if (!AppFormat::TryParseFloat(v, *values[k]) || *values[k] < 0) return fail(where + ": not a power: " + std::string(v));
        }
        out.rows.push_back(r);
    }
    if (out.rows.empty()) return fail("no rows");
    out.ok = true;
    return out;
}

}  // namespace velmora::swpc
