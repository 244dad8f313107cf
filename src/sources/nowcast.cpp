/*
 * Reads the nowcast grid from its JSON body, looks up values between grid points and converts UT
 * times to and from ISO text. ParseNowcast lets the JSON parser drive NowcastSax, which checks
 * each triple as it closes and stores it straight into the grid; a handler that returns false
 * stops the parse. Finish then reports the first error or a missing part, and a rejected body
 * leaves no values behind. NowcastValueAt blends the four grid points around a position.
 */
#include "sources/nowcast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>

namespace velmora {

namespace {

using json = nlohmann::json;

// Streams the body once without building a tree: 65,160 small arrays would
// otherwise cost one allocation each.
class NowcastSax : public nlohmann::json_sax<json> {
public:
    // The grid gets its full size up front because end_array writes by index; out must outlive
    // this handler.
    explicit NowcastSax(Nowcast& out) : out_(out) { out_.Values.assign(kNowcastPoints, 0.0f); }

    bool null() override { return Scalar("null"); }
    bool boolean(bool) override { return Scalar("true or false"); }
    bool number_integer(number_integer_t v) override { return Number(static_cast<double>(v)); }
    bool number_unsigned(number_unsigned_t v) override { return Number(static_cast<double>(v)); }
    bool number_float(number_float_t v, const string_t&) override { return Number(v); }
    bool string(string_t& s) override {
        // Depth 1 is the top-level object, so a time key inside a nested object is ignored. A time
        // given as something other than a string leaves its flag unset, and Finish reports it as
        // missing.
        if (depth_ == 1) {
            TDateTime* target = key_ == "Observation Time" ? &out_.ObservationTime
                              : key_ == "Forecast Time"    ? &out_.ForecastTime
                                                           : nullptr;
            if (target) {
                if (!ParseIsoUtc(s, *target)) return Fail("\"" + key_ + "\" is not a UT time");
                (target == &out_.ObservationTime ? haveObserved_ : haveForecast_) = true;
            }
            return true;
        }
        return Scalar("a string");
    }
    bool binary(binary_t&) override { return Scalar("binary data"); }
    bool start_object(std::size_t) override {
        if (depth_ == 0) {
            ++depth_;
            return true;
        }
        if (InCoordinates()) return Fail(TripleError("an object"));
        ++depth_;
        return true;
    }
    bool end_object() override {
        --depth_;
        return true;
    }
    bool key(string_t& k) override {
        // Deeper keys are not kept, so after a nested value closes key_ still names the top-level
        // member.
        if (depth_ == 1) key_ = k;
        return true;
    }
    bool start_array(std::size_t) override {
        if (depth_ == 0) return Fail("the body is not a JSON object");
        if (depth_ == 1 && key_ == "coordinates") {
            if (sawCoordinates_) return Fail("\"coordinates\" given twice");
            sawCoordinates_ = true;
            // Set before depth_ rises to 2: from here InCoordinates holds until the list closes.
            // Depth 2 is the list itself and depth 3 is inside a triple.
            coordinates_ = true;
        } else if (InCoordinates()) {
            if (depth_ == 3) return Fail(TripleError("a nested array"));
            // This bound keeps the write to Values in end_array inside the grid.
            if (count_ >= kNowcastPoints) return Fail("more than 65160 triples");
            field_ = 0;
        }
        ++depth_;
        return true;
    }
    bool end_array() override {
        --depth_;
        // Depth has already dropped here: 1 means the whole list closed, 2 means one triple did.
        if (!coordinates_) return true;
        if (depth_ == 1) {
            coordinates_ = false;
        } else if (depth_ == 2) {
            if (field_ != 3) return Fail(TripleError(std::to_string(field_) + " numbers"));
            // The place in the list fixes the position, latitude running fastest from -90 to 90.
            // With 181 latitudes, count_ 181 (the 182nd triple) must be longitude 1, latitude -90.
            const int lon = count_ / kNowcastLatitudes, lat = count_ % kNowcastLatitudes - 90;
            // Whole numbers of this size are exact in a double, so plain comparison is enough: 5
            // and 5.0 pass, 5.5 does not.
            if (triple_[0] != lon || triple_[1] != lat) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "triple %d is at (%g, %g), expected (%d, %d)", count_ + 1,
                              triple_[0], triple_[1], lon, lat);
                return Fail(buf);
            }
            if (!(triple_[2] >= 0 && triple_[2] <= 100)) {
                char buf[128];
                std::snprintf(buf, sizeof buf, "value %g at (%d, %d) is outside 0..100", triple_[2], lon, lat);
                return Fail(buf);
            }
            out_.Values[static_cast<std::size_t>(count_)] = static_cast<float>(triple_[2]);
            ++count_;
        }
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&) override {
        if (error_.empty()) error_ = "not complete JSON (broken at byte " + std::to_string(position) + ")";
        return false;
    }

    // An empty string means success. A parse or content error comes first, because after an early
    // stop the missing parts would only be a consequence of it.
    std::string Finish() const {
        if (!error_.empty()) return error_;
        if (!sawCoordinates_) return "no \"coordinates\"";
        if (count_ != kNowcastPoints)
            return std::to_string(count_) + " triples, expected " + std::to_string(kNowcastPoints);
        if (!haveObserved_) return "no \"Observation Time\"";
        if (!haveForecast_) return "no \"Forecast Time\"";
        return {};
    }

private:
    bool InCoordinates() const { return coordinates_ && depth_ >= 2; }
    std::string TripleError(const std::string& what) const {
        return "triple " + std::to_string(count_ + 1) + " holds " + what + " instead of three numbers";
    }
    // Keeps the first message; the false return travels up through the handler and ends the parse.
    bool Fail(std::string message) {
        if (error_.empty()) error_ = std::move(message);
        return false;
    }
    // Other members of the body may hold values of whatever type; only within the coordinates is a
    // non-number an error.
    bool Scalar(const char* what) {
        if (InCoordinates()) return Fail(TripleError(what));
        return true;
    }
    bool Number(double v) {
        if (!InCoordinates()) return true;
        if (depth_ != 3) return Fail(TripleError("a bare number"));
        // Checked before the store, as triple_ has room for three; start_array sets field_ back to
        // 0 for each triple.
        if (field_ >= 3) return Fail(TripleError("more than three numbers"));
        triple_[field_++] = v;
        return true;
    }

    Nowcast& out_;
    int depth_ = 0;
    std::string key_;
    bool coordinates_ = false, sawCoordinates_ = false;
    bool haveObserved_ = false, haveForecast_ = false;
    int count_ = 0, field_ = 0;
    double triple_[3] = {0, 0, 0};
    std::string error_;
};

}  // namespace

NowcastParse ParseNowcast(std::string_view text) {
    NowcastParse r;
    NowcastSax sax(r.nowcast);
    // The final true demands that nothing but blanks follows the object. The returned flag is not
    // needed, since the handler keeps the error for Finish.
    json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json, true);
    r.error = sax.Finish();
    r.ok = r.error.empty();
    if (!r.ok) {
        r.error = "nowcast rejected: " + r.error;
        // Drops the partly filled grid, so a caller cannot mistake its zeros for measured values.
        r.nowcast = Nowcast{};
    }
    return r;
}

double NowcastValueAt(const Nowcast& n, double latitude, double longitude) {
    if (n.Empty() || !std::isfinite(latitude) || !std::isfinite(longitude)) return 0;
    double x = std::fmod(longitude, 360.0);
    // fmod keeps the sign: -0.25 becomes 359.75, which lies between meridians 359 and 0 with fx
    // 0.75.
    if (x < 0) x += 360.0;
    // A minute negative longitude can round to exactly 360 above; the cap then gives i0 359 and fx
    // 1, which is meridian 0.
    const int i0 = std::min(static_cast<int>(std::floor(x)), kNowcastLongitudes - 1);
    const int i1 = (i0 + 1) % kNowcastLongitudes;
    const double fx = x - i0;
    const double y = std::clamp(latitude, -90.0, 90.0) + 90.0;
    // Stops one row short so that the row above exists: at the north pole y is 180, j0 179 and fy
    // 1, so all weight falls on latitude 90.
    const int j0 = std::min(static_cast<int>(std::floor(y)), kNowcastLatitudes - 2);
    const double fy = y - j0;
    const int b0 = j0 - 90, b1 = j0 - 89;
    return (1 - fx) * (1 - fy) * n.At(i0, b0) + fx * (1 - fy) * n.At(i1, b0) + (1 - fx) * fy * n.At(i0, b1) +
           fx * fy * n.At(i1, b1);
}

// Takes "YYYY-MM-DDTHH:MM:SS" with an optional fraction and UT mark. The caller's out is written
// only on success, so a default set beforehand survives a failure.
bool ParseIsoUtc(std::string_view text, TDateTime& out) {
    auto digits = [&](std::size_t at, std::size_t n, int& v) {
        if (at + n > text.size()) return false;
        v = 0;
        for (std::size_t i = at; i < at + n; ++i) {
            if (text[i] < '0' || text[i] > '9') return false;
            v = v * 10 + (text[i] - '0');
        }
        return true;
    };
    DateTimeParts p;
    // The length test must come before the separators are indexed; the digit reader checks its own
    // bounds.
    if (!digits(0, 4, p.year) || text.size() < 19 || text[4] != '-' || !digits(5, 2, p.month) || text[7] != '-' ||
        !digits(8, 2, p.day) || text[10] != 'T' || !digits(11, 2, p.hour) || text[13] != ':' ||
        !digits(14, 2, p.minute) || text[16] != ':' || !digits(17, 2, p.second))
        return false;
    std::size_t i = 19;
    double fraction = 0;
    if (i < text.size() && text[i] == '.') {
        double scale = 0.1;
        ++i;
        const std::size_t first = i;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) fraction += (text[i] - '0') * scale;
        // A point without digits after it is refused.
        if (i == first) return false;
    }
    const std::string_view rest = text.substr(i);
    // No suffix at all counts as UT; an offset such as "+01:00" is rejected, not converted.
    if (rest != "Z" && rest != "+00:00" && !rest.empty()) return false;
    TDateTime t = 0;
    if (!TryEncodeDateTime(p, t)) return false;
    // TDateTime counts days, so the fraction of a second is divided by 86400: ".5" adds 0.5 /
    // 86400.
    out = t + fraction / 86400.0;
    return true;
}

// Writes whole seconds only, in a form ParseIsoUtc accepts.
std::string FormatIsoUtc(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02dZ", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

}  // namespace velmora
