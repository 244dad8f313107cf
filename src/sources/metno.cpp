/*
 * Turns a point forecast body into an ascending series of cloud values, looks values up in it, and
 * writes and reads the text form in which answers are kept. ParseLocationForecast and
 * ParseKeptClouds both enforce ascending times and cover within 0..100; CloudCoverAt and
 * CloudsStillAhead rely on that order without checking it again. LocationForecastPath and
 * CloudStationKey share one coordinate rounding, so a key matches what was sent. CloudFetchDue
 * decides from times the caller supplies; nothing here keeps state.
 */
#include "sources/metno.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <sstream>

#include "sources/nowcast.h"

namespace velmora {

namespace {

using json = nlohmann::json;

CloudParse Reject(std::string why) {
    // Starting from a fresh result drops samples already read, so a rejected forecast carries
    // none.
    CloudParse r;
    r.error = "cloud forecast rejected: " + std::move(why);
    return r;
}

std::string Coordinate(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4f", v);
    std::string s = buf;
    // -0.00003 prints as "-0.0000"; without this, points on either side of zero would get
    // different paths and keys for the same rounded place.
    if (s == "-0.0000") s = "0.0000";
    return s;
}

}  // namespace

CloudParse ParseLocationForecast(std::string_view text) {
    const json doc = json::parse(text.begin(), text.end(), nullptr, false);
    if (doc.is_discarded()) return Reject("not complete JSON");
    if (!doc.is_object()) return Reject("not a JSON object");
    const auto props = doc.find("properties");
    if (props == doc.end() || !props->is_object()) return Reject("no \"properties\"");
    const auto series = props->find("timeseries");
    if (series == props->end() || !series->is_array()) return Reject("no \"timeseries\"");

    CloudParse r;
    // The result of ParseIsoUtc is ignored here, so a missing or unreadable updated_at does not
    // reject the forecast.
    if (const auto meta = props->find("meta"); meta != props->end() && meta->is_object())
        if (const auto u = meta->find("updated_at"); u != meta->end() && u->is_string())
            ParseIsoUtc(u->get_ref<const std::string&>(), r.series.Updated);

    for (std::size_t i = 0; i < series->size(); ++i) {
        const json& step = (*series)[i];
        const std::string where = "step " + std::to_string(i + 1);
        if (!step.is_object()) return Reject(where + " is not an object");
        const auto time = step.find("time");
        TDateTime t = 0;
        if (time == step.end() || !time->is_string() || !ParseIsoUtc(time->get_ref<const std::string&>(), t))
            return Reject(where + " has no UT \"time\"");
        // Equal times are refused too, because CloudCoverAt divides by the difference of
        // neighbouring times.
        if (!r.series.Samples.empty() && t <= r.series.Samples.back().Time)
            return Reject(where + " is not later than the step before");
        const json* v = &step;
        // Walks down one key at a time; a missing key or a non-object on the way gives null, and
        // the step is skipped. A key that is present with a JSON null is different: it reaches the
        // number check and rejects the forecast.
        for (const char* k : {"data", "instant", "details", "cloud_area_fraction"}) {
            if (!v->is_object()) { v = nullptr; break; }
            const auto f = v->find(k);
            if (f == v->end()) { v = nullptr; break; }
            v = &*f;
        }
        if (!v) continue;  // no cloud value at this step
        if (!v->is_number()) return Reject(where + ": cloud_area_fraction is not a number");
        const double c = v->get<double>();
        if (!(c >= 0 && c <= 100)) return Reject(where + ": cloud_area_fraction outside 0..100");
        r.series.Samples.push_back({t, c});
    }
    if (r.series.Samples.empty()) return Reject("no cloud values");
    r.ok = true;
    return r;
}

std::optional<double> CloudCoverAt(const CloudSeries& s, TDateTime t) {
    const auto& v = s.Samples;
    if (v.empty() || t < v.front().Time || t > v.back().Time) return std::nullopt;
    std::size_t hi = 0;
    while (v[hi].Time < t) ++hi;
    if (v[hi].Time == t || hi == 0) return v[hi].Cover;
    const CloudSample& a = v[hi - 1];
    const CloudSample& b = v[hi];
    // With 40 % at 12:00 and 70 % at 18:00, 14:00 gives 40 + 30 * 2 / 6 = 50 %.
    return a.Cover + (b.Cover - a.Cover) * (t - a.Time) / (b.Time - a.Time);
}

CloudSeries CloudsStillAhead(const CloudSeries& s, TDateTime now) {
    CloudSeries out;
    out.Updated = s.Updated;
    if (s.Samples.empty() || s.Samples.back().Time < now) return out;
    // Finds the last step at or before now: with hourly steps from 10:00 and now at 11:30, the
    // result starts at 11:00. If the whole series lies ahead, first stays 0 and nothing is
    // dropped.
    std::size_t first = 0;
    while (first + 1 < s.Samples.size() && s.Samples[first + 1].Time <= now) ++first;
    out.Samples.assign(s.Samples.begin() + static_cast<std::ptrdiff_t>(first), s.Samples.end());
    return out;
}

std::string LocationForecastPath(double latitude, double longitude, double altitude) {
    return "/weatherapi/locationforecast/2.0/compact?lat=" + Coordinate(latitude) + "&lon=" + Coordinate(longitude) +
           "&altitude=" + std::to_string(std::lround(altitude));
}

std::string CloudStationKey(double latitude, double longitude) {
    return Coordinate(latitude) + "," + Coordinate(longitude);
}

bool CloudFetchDue(TDateTime now, TDateTime lastRequest, TDateTime expires) {
    constexpr double kHour = 1.0 / 24.0;
    // Both limits must pass. After a request at 12:00, Expires 12:30 still waits until 13:00, and
    // Expires 13:20 until 13:20. The 1e-9 day, about 0.09 ms, absorbs rounding in the sum.
    if (lastRequest != 0 && now < lastRequest + kHour - 1e-9) return false;
    return expires == 0 || now >= expires;
}

namespace {

std::string Number(double v) {
    char buf[40];
    // Seventeen significant digits restore the same double, so times that ascend when written
    // still ascend when read.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// The whole of `text` as a finite number.
bool ReadNumber(std::string_view text, double& v) {
    const std::string s(text);
    if (s.empty()) return false;
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    // Text left over after the number fails, and so do "inf" and "nan", which strtod accepts.
    return end == s.c_str() + s.size() && std::isfinite(v);
}

bool ReadSamples(std::string_view text, std::vector<CloudSample>& out) {
    std::istringstream in{std::string(text)};
    std::string pair;
    while (in >> pair) {
        const std::size_t colon = pair.find(':');
        CloudSample c;
        if (colon == std::string::npos || !ReadNumber(std::string_view(pair).substr(0, colon), c.Time) ||
            !ReadNumber(std::string_view(pair).substr(colon + 1), c.Cover))
            return false;
        if (c.Cover < 0 || c.Cover > 100) return false;
        // Checked against out, so a second clouds line in a block must carry on after the first.
        if (!out.empty() && c.Time <= out.back().Time) return false;
        out.push_back(c);
    }
    return !out.empty();
}

}  // namespace

std::string FormatKeptClouds(const std::vector<KeptClouds>& kept) {
    std::string out = "# Velmora: the last cloud forecast of each station\n";
    for (const KeptClouds& k : kept) {
        if (k.Series.Samples.empty()) continue;
        out += "station " + k.Station + "\n";
        out += "expires " + Number(k.Expires) + "\n";
        if (!k.LastModified.empty()) out += "last_modified " + k.LastModified + "\n";
        out += "updated " + Number(k.Series.Updated) + "\n";
        out += "clouds";
        for (const CloudSample& c : k.Series.Samples) out += " " + Number(c.Time) + ":" + Number(c.Cover);
        out += "\n";
    }
    return out;
}

std::vector<KeptClouds> ParseKeptClouds(std::string_view text) {
    std::vector<KeptClouds> out;
    KeptClouds block;
    bool inBlock = false, broken = false;
    // Closes the block being read, both at the next station line and at the end of the text.
    // Resetting broken here keeps one bad block from spoiling the next.
    auto finish = [&] {
        if (inBlock && !broken && !block.Station.empty() && !block.Series.Samples.empty()) out.push_back(block);
        block = KeptClouds{};
        inBlock = broken = false;
    };
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string_view key = line.substr(0, space);
        const std::string_view value = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        if (key == "station") {
            finish();
            inBlock = true;
            block.Station = std::string(value);
            continue;
        }
        if (!inBlock) continue;
        // The |= still runs the reader when broken is already set, and one failure sticks until
        // the block ends. Keys not listed here are ignored.
        if (key == "expires") broken |= !ReadNumber(value, block.Expires);
        else if (key == "last_modified") block.LastModified = std::string(value);
        else if (key == "updated") broken |= !ReadNumber(value, block.Series.Updated);
        else if (key == "clouds") broken |= !ReadSamples(value, block.Series.Samples);
    }
    finish();
    return out;
}

}  // namespace velmora
