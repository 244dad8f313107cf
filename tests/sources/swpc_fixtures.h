#pragma once
// The real products of tests/sources/data/swpc moved in time, so that a
// test running now sees a current forecast, measured Kp up to now and an
// alert still in force.

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "common/datetime.h"
#include "common/fileio.h"
#include "sources/swpc.h"

namespace velmora::test {

inline std::string SwpcSample(const std::string& name) {
    std::string text;
    ReadSmallFile(std::string(VELMORA_SOURCE_DIR) + "/tests/sources/data/swpc/" + name, text);
    return text;
}

// "Aug 01" of an instant.
inline std::string SwpcMonthDay(TDateTime t) {
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const DateTimeParts p = DecodeDateTime(t);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%s %02d", kMonths[p.month - 1], p.day);
    return buf;
}

inline void ReplaceEvery(std::string& s, const std::string& from, const std::string& to) {
    for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
}

// The 3-day forecast of 2026-08-01 with day one on the date of `day1`,
// issued at 00:30 that day.
inline std::string ShiftedThreeDay(TDateTime day1) {
    std::string s = SwpcSample("3-day-forecast.2026_08_01.txt");
    const DateTimeParts last = DecodeDateTime(day1 + 2);
    const DateTimeParts first = DecodeDateTime(day1);
    ReplaceEvery(s, "Aug 01-Aug 03 2026",
                 SwpcMonthDay(day1) + "-" + SwpcMonthDay(day1 + 2) + " " + std::to_string(last.year));
    ReplaceEvery(s, "Aug 01       Aug 02       Aug 03",
                 SwpcMonthDay(day1) + "       " + SwpcMonthDay(day1 + 1) + "       " + SwpcMonthDay(day1 + 2));
    ReplaceEvery(s, "2026 Aug 01 0030 UTC", std::to_string(first.year) + " " + SwpcMonthDay(day1) + " 0030 UTC");
    return s;
}

// The K-index forecast of 2026-08-01 moved by whole 3-hour slots so that
// its first estimated row covers `now`.
inline std::string ShiftedKpIndex(TDateTime now) {
    const swpc::KpIndexForecast f =
        swpc::ParseKpIndexForecast(SwpcSample("noaa-planetary-k-index-forecast.2026_08_01.json"));
    TDateTime firstEstimated = 0;
    for (const swpc::KpRow& r : f.rows)
        if (r.kind == swpc::KpKind::Estimated) {
            firstEstimated = r.time;
            break;
        }
    const TDateTime slotNow = std::floor(now * 8 + 1e-9) / 8;
    const double shift = std::round((slotNow - firstEstimated) * 8) / 8;
    nlohmann::json j = nlohmann::json::array();
    for (const swpc::KpRow& r : f.rows)
        j.push_back({{"time_tag", swpc::FormatIso(r.time + shift)},
                     {"kp", r.kp},
                     {"observed", swpc::KpKindName(r.kind)},
                     {"noaa_scale", nullptr}});
    return j.dump();
}

// "2026 Aug 01 0900 UTC" of an instant.
inline std::string SwpcTime(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d %s %02d%02d UTC", p.year, SwpcMonthDay(t).c_str(), p.hour, p.minute);
    return buf;
}

// The alerts of 2025-04-17 with their newest message (an extended K-index 6
// warning, serial 576) issued an hour before `now` and valid for three more
// hours.
inline std::string CurrentAlerts(TDateTime now) {
    nlohmann::json j = nlohmann::json::parse(SwpcSample("alerts.2025_04_17.json"));
    std::string m = j[0]["message"].get<std::string>();
    ReplaceEvery(m, "Now Valid Until: 2025 Apr 17 0600 UTC", "Now Valid Until: " + SwpcTime(now + 3.0 / 24));
    j[0]["message"] = m;
    j[0]["issue_datetime"] = swpc::FormatIso(now - 1.0 / 24).replace(10, 1, " ") + ".000";
    return j.dump();
}

}  // namespace velmora::test
