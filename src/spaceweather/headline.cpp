#include "spaceweather/headline.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <regex>

namespace velmora {

namespace {

constexpr double kHour = 1.0 / 24.0;
constexpr double kOvercast = 70;  // percent cloud cover that hides the sky

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Kp to the reader's precision: whole values plain, thirds with one decimal.
std::string KpText(double kp) {
    const double whole = std::round(kp);
    if (std::fabs(kp - whole) < 0.05) return std::to_string(static_cast<int>(whole));
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", kp);
    return buf;
}

}  // namespace

std::string ShortNotice(const std::string& notice) {
    const std::size_t colon = notice.find(':');
    if (colon == std::string::npos) return {};
    std::string kind = Lower(notice.substr(0, colon));
    // "extended warning" reads as a warning; a cancellation announces nothing.
    if (kind.find("cancel") != std::string::npos) return {};
    const std::size_t space = kind.rfind(' ');
    if (space != std::string::npos) kind = kind.substr(space + 1);
    if (kind != "watch" && kind != "warning" && kind != "alert" && kind != "summary") return {};
    std::smatch m;
    static const std::regex g("Category G([1-5])", std::regex::icase);
    static const std::regex k("K-index of ([0-9])", std::regex::icase);
    if (std::regex_search(notice, m, g)) return "G" + m[1].str() + " " + kind;
    if (std::regex_search(notice, m, k)) return "Kp " + m[1].str() + " " + kind;
    return {};
}

std::string MakeHeadline(const HeadlineInput& in) {
    const auto clock = [&in](TDateTime t) { return in.Clock ? in.Clock(t) : std::string(); };
    if (!in.ForecastKnown || in.Hours.empty()) return "Waiting for the first forecast\u2026";
    const NotificationNight night = NightToNotify(in.Longitude, in.Now, in.Hours);
    if (night.kind == NotificationNight::Kind::NoNight)
        return "No dark sky at " + in.Station + " in the next 24 h";

    // The hours of that night still to come.
    std::vector<TonightHour> hours;
    for (const TonightHour& h : in.Hours)
        if (h.Time + kHour > in.Now && h.Time >= night.Start - 1e-9 && h.Time < night.End - 1e-9) hours.push_back(h);
    double kpMax = 0;
    bool anyForecast = false;
    for (const TonightHour& h : hours)
        if (h.HasForecast) {
            kpMax = std::max(kpMax, h.Kp);
            anyForecast = true;
        }
    if (!anyForecast) return "No Kp forecast for tonight at " + in.Station;

    const std::string notice = ShortNotice(in.Notice);
    const TonightWindow best = BestWindow(hours);
    if (best.Found) {
        // In the polar night the best hours may lie in the day: no "tonight".
        const bool polar = night.kind == NotificationNight::Kind::PolarNight;
        const char* when = polar ? "Polar night at " : "Tonight at ";
        // A polar night's best hours on the next day of the reading clock say so.
        const auto day = [&in](TDateTime t) {
            return std::floor(t + (in.ClockOffsetSeconds ? in.ClockOffsetSeconds(t) : 0) / 86400.0);
        };
        const char* tomorrow = polar && day(best.Start) > day(in.Now) ? "tomorrow " : "";
        std::string text = when + in.Station + ": " + std::to_string(std::lround(best.Chance)) + " % from " +
                           tomorrow + clock(best.Start) + " to " + clock(best.End) +
                           (in.Zone.empty() ? "" : " " + in.Zone);
        if (!notice.empty()) text += " \u00b7 " + notice;
        text += " \u00b7 Kp up to " + KpText(kpMax);
        return text;
    }
    std::string why = "Kp \u2264 " + KpText(std::ceil(kpMax - 1e-9));
    // Overcast from some hour on for the rest of the night: say from when.
    for (std::size_t i = 0; i < hours.size(); ++i) {
        const bool restCloudy = std::all_of(hours.begin() + static_cast<long>(i), hours.end(), [](const TonightHour& h) {
            return h.CloudsKnown && h.CloudCover >= kOvercast;
        });
        if (restCloudy) {
            why += i == 0 ? ", cloudy" : ", cloudy from " + clock(hours[i].Time);
            break;
        }
    }
    std::string text = "No aurora expected tonight at " + in.Station + " (" + why + ")";
    if (!notice.empty()) text += " \u00b7 " + notice;
    return text;
}

}  // namespace velmora
