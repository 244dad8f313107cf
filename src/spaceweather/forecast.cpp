/*
 * Handles the three-day Kp forecast from text to display: parses the server's answer, works out
 * the current slot and storm figures, and words the status, age and colour shown for a Kp.
 * ApplyForecastResult is the step that puts a parsed forecast into KpState, and it relies on
 * GetCurrentKp3Day to decide whether the data covers the present. A second, simpler text format
 * stores the slots in a local file, written and read back by the functions at the end.
 */
#include "spaceweather/forecast.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <vector>

#include "astro/timescales.h"
#include "common/appformat.h"
#include "common/fileio.h"
#include "common/kprange.h"

namespace velmora {

// A tie goes to the even neighbour: 4.5 gives 4, but 5.5 gives 6. Colour and storm text both round
// here, so they change level at the same Kp.
int RoundHalfEven(long double x) {
    return static_cast<int>(std::nearbyint(static_cast<double>(x)));  // default rounding mode: ties to even
}

std::uint32_t KPColor(std::uint8_t alpha, long double kp) {
    // NaN has to be caught before the conversion to int, which is undefined for it. This fallback
    // is opaque and ignores alpha, as is the one for values outside 0 to 9.
    if (std::isnan(kp)) return 0xFF00FF00u;
    const int k = RoundHalfEven(kp);
    std::uint32_t rgb;
    switch (k) {
        case 0: case 1: case 2: rgb = 0x00FF00; break;
        case 3: rgb = 0xFFFF00; break;
        case 4: rgb = 0xFFA500; break;
        case 5: rgb = 0xFF4500; break;
        case 6: case 7: case 8: case 9: rgb = 0xFF0000; break;
        default: return 0xFF00FF00u;
    }
    return (static_cast<std::uint32_t>(alpha) << 24) | rgb;
}

std::string StormLevelText(long double kp) {
    if (std::isnan(kp)) return {};
    switch (RoundHalfEven(kp)) {
        case 0: case 1: case 2: case 3: return "Quiet to low geomagnetic conditions";
        case 4: return "Normal geomagnetic conditions";
        case 5: return "(G1) Minor geomagnetic storm ";
        case 6: return "(G2) Moderate geomagnetic storm ";
        case 7: return "(G3) Strong geomagnetic storm ";
        case 8: return "(G4) Severe geomagnetic storm ";
        case 9: return "(G5) Extreme geomagnetic storm ";
        default: return {};
    }
}

// Two exponential fits that meet at Kp 5, where both give about 69.4; changing a constant in one
// opens a step there.
long double HemisphericalPower(long double kp) {
    if (kp <= 5) return 38.66L * std::exp(0.1967L * kp) - 33.99L;
    return 20.47L + 4.592L * std::exp(0.4731L * kp);
}

// A slot includes its start and excludes its end, so a time on a boundary belongs to the later
// slot. The last slot has no following start to end it and is never returned.
int Find3DKpIndex(const KpForecast& f, TDateTime t) {
    for (int j = 0; j + 1 < kSlotCount; ++j)
        if (f.KpTimes[j] <= t && t < f.KpTimes[j + 1]) return j;
    return -1;
}

long double Find3DKp(const KpForecast& f, TDateTime t) {
    const int j = Find3DKpIndex(f, t);
    return j < 0 ? 0.0L : f.KpValues[j];
}

int Find3DKpIndexNow(const KpForecast& f, TDateTime now) {
    const int j = Find3DKpIndex(f, now);
    if (j < 0) return -1;
    // Where the next start is more than three hours away, the slot still counts only for its first
    // 180 minutes.
    return (now - f.KpTimes[j]) * 1440.0 <= 180.0 ? j : -1;
}

bool GetCurrentKp3Day(KpState& s, TDateTime now) {
    const KpForecast& f = s.Forecast;
    double best = 3.0;
    int index = -1;
    // The loop below stops one short because it looks at the following start, so the last value
    // seeds the storm count, minimum and maximum here.
    const long double last = f.KpValues[kSlotCount - 1];
    s.StormSlots = last >= 5 ? 1 : 0;
    s.KpMin = s.KpMax = last;
    for (int j = 0; j + 1 < kSlotCount; ++j) {
        if (f.KpTimes[j] <= now && now < f.KpTimes[j + 1]) {
            best = std::fabs(now - f.KpTimes[j]);
            index = j;
        }
        const long double v = f.KpValues[j];
        if (v >= 5) ++s.StormSlots;
        if (v < s.KpMin) s.KpMin = v;
        if (v > s.KpMax) s.KpMax = v;
    }
    // Two further slots are needed for the +3 h and +6 h values. On this return the storm count
    // and extremes are already updated, while the current values keep their old contents.
    if (index < 0 || best * 1440.0 > 180.0 || index + 2 > kSlotCount - 1) return false;
    s.KpNow = f.KpValues[index];
    s.KpPlus3 = f.KpValues[index + 1];
    s.KpPlus6 = f.KpValues[index + 2];
    s.CurrentSlot = index;
    s.SlotLabel = TwoDigits(DecodeDateTime(f.KpTimes[index]).hour) + " UT";
    s.Kp = s.KpNow;
    return true;
}

std::string ForecastStatusText(int code) {
    switch (code) {
        case kForecastIncomplete: return "3-day not complete";
        case kForecastInvalid: return "Invalid 3-day";
        case kForecastNoServer: return "No connection to forecast server";
        case kForecastNoInternet: return "No Internet 3-day forecast";
        default: return {};
    }
}

std::string DownloadFailureText(const std::string& source, DownloadFailure kind, int httpStatus) {
    std::string text;
    switch (kind) {
        case DownloadFailure::NotReachable: text = source + " not reachable"; break;
        case DownloadFailure::ErrorAnswer:
            text = source + " answered with an error" +
                   (httpStatus > 0 ? " (HTTP " + std::to_string(httpStatus) + ")" : std::string());
            break;
        case DownloadFailure::Damaged: text = "the file " + source + " sent was damaged"; break;
    }
    // Only an ASCII lower-case first letter is raised, so "the file ..." starts with "The".
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

// The views point into the caller's text, which must outlive them. Empty lines are kept, since
// callers address lines by position, but a final line break adds no empty line: "a\r\n\r\nb\n"
// gives "a", "" and "b".
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            lines.push_back(text.substr(start, i - start));
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            start = i + 1;
        }
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

ServerForecast ParseServerForecast(std::string_view text) {
    ServerForecast out;
    const auto lines = SplitLines(text);
    // The count must match exactly, so a cut-off answer is reported as incomplete rather than
    // invalid.
    if (lines.size() != 49) {
        out.code = kForecastIncomplete;
        return out;
    }
    out.code = kForecastInvalid;
    TDateTime check = 0;
    if (!AppFormat::TryParseDateTime(lines[0], check)) return out;
    for (int i = 0; i < kSlotCount; ++i) {
        TDateTime t = 0;
        long double v = 0;
        if (!AppFormat::TryParseDateTime(lines[2 * i], t)) return out;
        if (!AppFormat::TryParseFloat(lines[2 * i + 1], v)) return out;
        if (v < 0 || v > 9) return out;  // not a Kp value: the file is broken
        out.forecast.KpTimes[i] = t;
        out.forecast.KpValues[i] = v;
    }
    out.code = kForecastOk;
    return out;
}

ForecastApplied ApplyForecastResult(KpState& s, int code, const KpForecast& f, TDateTime now) {
    ForecastApplied r;
    // Failed attempts count too, so the number in the status text is that of the attempt, not of
    // the successes.
    s.DownloadCount += 1;
    if (code == kForecastOk) {
        s.Forecast = f;
        if (GetCurrentKp3Day(s, now)) {
            s.ForecastTime = now;
            s.ForecastStatus = "Data valid #" + std::to_string(s.DownloadCount);
        } else {
            // The forecast parsed but does not cover now with two slots to follow. It has already
            // replaced the stored one, yet it is reported as a failure and ForecastTime keeps its
            // earlier value.
            code = kForecastNoInternet;
            s.ForecastStatus = "3-day forecast down";
        }
    } else {
        s.ForecastStatus = ForecastStatusText(code);
    }
    s.ForecastValid = code == kForecastOk;
    r.code = code;
    r.success = s.ForecastValid;
    return r;
}

long long ForecastAgeSeconds(TDateTime now, TDateTime forecastTime) {
    const long long age = std::llround((now - forecastTime) * 86400.0);
    // A forecast time in the future gives an age of one year, so it counts as very old instead of
    // fresh.
    return age < 0 ? 86400LL * 365 : age;
}

std::string ForecastAgeText(TDateTime now, TDateTime forecastTime) {
    if (forecastTime <= kNeverDownloaded + 0.5) return "No forecast downloaded";
    const std::string age = AgeWords(now, forecastTime);
    return age.empty() ? "Forecast age unknown" : "Forecast " + age + " old";
}

// Rewrites C's exponent form with four exponent digits and a blank in place of a plus sign: 5
// becomes " 5.00000000000000E+0000".
std::string FormatDefaultReal(long double x) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14Le", x);  // d.dddddddddddddde+XX
    std::string s = buf;
    const size_t e = s.find('e');
    // Infinity and NaN print without an exponent and are returned unchanged.
    if (e == std::string::npos) return s;
    const int exponent = std::atoi(s.c_str() + e + 1);
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%04d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string mant = s.substr(0, e);
    if (mant[0] != '-') mant = " " + mant;
    return mant + exp;
}

std::string FormatForecastFile(const KpForecast& f) {
    std::string out;
    for (int i = 0; i < kSlotCount; ++i) {
        out += AppFormat::Fixed(f.KpTimes[i], 10, 6) + "\n";
        out += FormatDefaultReal(f.KpValues[i]) + "\n";
    }
    return out;
}

// Returns how many leading slots were read in full and stops at the first missing or unreadable
// line. Later slots keep what the caller had in f, and the slot where reading stopped may already
// have its new time but not its value.
int ParseForecastFile(std::string_view text, KpForecast& f) {
    const auto lines = SplitLines(text);
    int slots = 0;
    for (int i = 0; i < kSlotCount; ++i) {
        long double t = 0, v = 0;
        if (static_cast<size_t>(2 * i) >= lines.size() || !AppFormat::TryParseFloat(lines[2 * i], t)) break;
        f.KpTimes[i] = static_cast<TDateTime>(t);
        if (static_cast<size_t>(2 * i + 1) >= lines.size() ||
            !AppFormat::TryParseFloat(lines[2 * i + 1], v))
            break;
        f.KpValues[i] = ClampKp(v);
        ++slots;
    }
    return slots;
}

int ReadForecastFile(const std::string& path, KpForecast& f) {
    std::string text;
    // An unreadable file gives 0, the same as one without a complete slot.
    if (!ReadSmallFile(path, text, 256 * 1024)) return 0;
    return ParseForecastFile(text, f);
}

bool WriteForecastFile(const std::string& path, const KpForecast& f, std::string* error) {
    return WriteFileAtomically(path, FormatForecastFile(f), error);
}

}  // namespace velmora
