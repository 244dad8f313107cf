/*
 * Keeps a series of one-minute solar wind samples, writes it to text and back, and derives from it
 * the run of southward field, the substorm watch decision and the Kp of the coming hour. Merging,
 * trimming, parsing and run counting compare whole minute numbers rather than floating-point
 * times, so they agree on what one minute is. A download enters through UpdateSolarWindStore,
 * which merges it and then cuts the old end. FillSubstormWind has to set the wind values of the
 * input before DecideSubstormWatch reads them. No state is held between calls, and the functions
 * that walk a series rely on it being sorted oldest first.
 */
#include "spaceweather/solarwind.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "common/appformat.h"
#include "common/fileio.h"
#include "spaceweather/tonight.h"

namespace velmora {

namespace {

constexpr double kMinutesPerDay = 1440.0;
constexpr double kOneHour = 1.0 / 24.0;
constexpr const char* kStoreHeading = "# Velmora solar wind store 1";

// Copies the magnetic values and their source as one group, NaN ones included, so a merged sample
// never mixes components from two rows.
void TakeMag(SolarWindSample& to, const SolarWindSample& from) {
    to.HasMag = true;
    to.Bt = from.Bt;
    to.Bx = from.Bx;
    to.By = from.By;
    to.Bz = from.Bz;
    to.MagSource = from.MagSource;
}

void TakePlasma(SolarWindSample& to, const SolarWindSample& from) {
    to.HasPlasma = true;
    to.Speed = from.Speed;
    to.Density = from.Density;
    to.Temperature = from.Temperature;
    to.PlasmaSource = from.PlasmaSource;
}

// A NaN field is below no limit. At a limit of -5 a Bz of exactly -5 counts only when inclusive.
bool Below(double bz, double limit, bool inclusive) { return inclusive ? bz <= limit : bz < limit; }

// ---- store text ----

std::string Number(double v) {
    // Infinities are written as "-" too, so they read back as kNoValue.
    if (!std::isfinite(v)) return "-";
    char buf[32];
    // Without a precision argument to_chars gives the shortest text that reads back as the same
    // double, independent of the locale; 32 characters hold any of them.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// Keeps two cases apart in the text: "-" for no row of the product, "?" for a row whose source has
// no name. Either way a word is written, so the field count stays at ten.
std::string SourceWord(bool has, const std::string& name) {
    if (!has) return "-";
    return name.empty() ? "?" : name;
}

bool ReadNumber(std::string_view w, double& out) {
    if (w == "-") {
        out = kNoValue;
        return true;
    }
    const auto r = std::from_chars(w.data(), w.data() + w.size(), out);
    // The end check refuses trailing characters as in "5x", and the finite check refuses "inf" and
    // "nan", which from_chars itself accepts.
    return r.ec == std::errc() && r.ptr == w.data() + w.size() && std::isfinite(out);
}

bool ReadSource(std::string_view w, bool& has, std::string& name) {
    has = w != "-";
    name = (w == "-" || w == "?") ? std::string() : std::string(w);
    return !w.empty();
}

// "2026-08-07T01:24".
bool ReadMinute(std::string_view w, TDateTime& out) {
    if (w.size() != 16 || w[4] != '-' || w[7] != '-' || w[10] != 'T' || w[13] != ':') return false;
    auto num = [&](size_t at, size_t n, int& v) {
        const auto r = std::from_chars(w.data() + at, w.data() + at + n, v);
        // The number must fill its whole field, so "3-" in a two-digit field is refused although
        // from_chars reads the 3.
        return r.ec == std::errc() && r.ptr == w.data() + at + n;
    };
    DateTimeParts p;
    if (!num(0, 4, p.year) || !num(5, 2, p.month) || !num(8, 2, p.day) || !num(11, 2, p.hour) || !num(14, 2, p.minute))
        return false;
    return TryEncodeDateTime(p, out);
}

// The words are views into the argument, so its text must outlive them. Runs of blanks give no
// empty words, and a carriage return counts as a blank.
std::vector<std::string_view> Words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r')) ++i;
        const size_t start = i;
        while (i < s.size() && s[i] != ' ' && s[i] != '\t' && s[i] != '\r') ++i;
        if (i > start) out.push_back(s.substr(start, i - start));
    }
    return out;
}

// Returns false in every case, so that a caller can store the reason and leave in one statement; a
// null error drops the reason.
bool Fail(std::string* error, std::string why) {
    if (error) *error = std::move(why);
    return false;
}

}  // namespace

long long MinuteNumber(TDateTime t) {
    // Through whole seconds first, so that 10:00 read back as 09:59:59.99999 stays 10:00.
    const double seconds = std::round(t * 86400.0);
    // Floor, not truncation: 30 seconds before the epoch belong to minute -1, not to minute 0.
    return static_cast<long long>(std::floor(seconds / 60.0));
}

TDateTime MinuteTime(long long minute) { return static_cast<double>(minute) / kMinutesPerDay; }

SolarWindSeries MergeSolarWind(const SolarWindSeries& earlier, const SolarWindSeries& later) {
    SolarWindSeries out;
    out.reserve(earlier.size() + later.size());
    size_t i = 0, j = 0;
    while (i < earlier.size() || j < later.size()) {
        // The 0 of a used-up input is never compared, because the conditions below test the
        // indexes before they look at a or b.
        const long long a = i < earlier.size() ? MinuteNumber(earlier[i].Time) : 0;
        const long long b = j < later.size() ? MinuteNumber(later[j].Time) : 0;
        if (j >= later.size() || (i < earlier.size() && a < b)) {
            out.push_back(earlier[i++]);
        } else if (i >= earlier.size() || b < a) {
            out.push_back(later[j++]);
        } else {
            SolarWindSample s = earlier[i++];
            const SolarWindSample& n = later[j++];
            if (n.HasMag) TakeMag(s, n);
            if (n.HasPlasma) TakePlasma(s, n);
            out.push_back(std::move(s));
        }
        // Puts the time exactly on its minute, whatever seconds or rounding the input carried.
        out.back().Time = MinuteTime(MinuteNumber(out.back().Time));
        // An input that repeats a minute folds into the sample already there.
        if (out.size() >= 2 && MinuteNumber(out[out.size() - 2].Time) == MinuteNumber(out.back().Time)) {
            SolarWindSample n = std::move(out.back());
            out.pop_back();
            if (n.HasMag) TakeMag(out.back(), n);
            if (n.HasPlasma) TakePlasma(out.back(), n);
        }
    }
    return out;
}

void UpdateSolarWindStore(SolarWindSeries& store, const SolarWindSeries& fresh, double keepDays) {
    if (!fresh.empty()) store = MergeSolarWind(store, fresh);
    if (store.empty()) return;
    // Counts back from the newest stored minute, not from the clock, so a store without new
    // downloads does not shrink by itself. With 7 days the cutoff is 10080 minutes back, and the
    // sample exactly there is kept.
    const long long oldest = MinuteNumber(store.back().Time) - static_cast<long long>(std::llround(keepDays * kMinutesPerDay));
    const auto first = std::find_if(store.begin(), store.end(),
                                    [&](const SolarWindSample& s) { return MinuteNumber(s.Time) >= oldest; });
    store.erase(store.begin(), first);
}

std::string FormatSolarWindStore(const SolarWindSeries& series) {
    std::string out = std::string(kStoreHeading) + "\n# minute bt bx by bz speed density temperature mag plasma\n";
    out.reserve(out.size() + series.size() * 80);
    for (const SolarWindSample& s : series) {
        const DateTimeParts p = DecodeDateTime(MinuteTime(MinuteNumber(s.Time)));
        char t[32];
        std::snprintf(t, sizeof t, "%04d-%02d-%02dT%02d:%02d", p.year, p.month, p.day, p.hour, p.minute);
        out += t;
        // The order of these values has to match the column line above and the pointer table in
        // ParseSolarWindStore.
        for (double v : {s.Bt, s.Bx, s.By, s.Bz, s.Speed, s.Density, s.Temperature}) out += " " + Number(v);
        out += " " + SourceWord(s.HasMag, s.MagSource) + " " + SourceWord(s.HasPlasma, s.PlasmaSource) + "\n";
    }
    return out;
}

bool ParseSolarWindStore(std::string_view text, SolarWindSeries& out, std::string* error) {
    const auto lines = SplitLines(text);
    if (lines.empty() || AppFormat::Trim(lines[0]) != kStoreHeading) return Fail(error, "not a solar wind store");
    // Rows collect in a local series, so a text refused halfway leaves the caller's series
    // untouched.
    SolarWindSeries series;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string_view line = AppFormat::Trim(lines[i]);
        if (line.empty() || line[0] == '#') continue;
        const auto w = Words(line);
        const std::string where = "line " + std::to_string(i + 1);
        // One minute, seven values and two sources make the ten fields.
        if (w.size() != 10) return Fail(error, where + ": not 10 fields");
        SolarWindSample s;
        if (!ReadMinute(w[0], s.Time)) return Fail(error, where + ": unreadable minute");
        double* values[] = {&s.Bt, &s.Bx, &s.By, &s.Bz, &s.Speed, &s.Density, &s.Temperature};
        for (size_t k = 0; k < 7; ++k)
            if (!ReadNumber(w[k + 1], *values[k])) return Fail(error, where + ": not a number: " + std::string(w[k + 1]));
        // The result can be ignored here, since Words gives no empty word and that is the one
        // thing ReadSource refuses.
        ReadSource(w[8], s.HasMag, s.MagSource);
        ReadSource(w[9], s.HasPlasma, s.PlasmaSource);
        // Strictly rising minutes are demanded because the merge and the backward searches depend
        // on that order.
        if (!series.empty() && MinuteNumber(s.Time) <= MinuteNumber(series.back().Time))
            return Fail(error, where + ": minute repeated or out of order");
        series.push_back(std::move(s));
    }
    out = std::move(series);
    return true;
}

bool WriteSolarWindStore(const std::string& path, const SolarWindSeries& s, std::string* error) {
    return WriteFileAtomically(path, FormatSolarWindStore(s), error);
}

bool ReadSolarWindStore(const std::string& path, SolarWindSeries& out, std::string* error) {
    std::string text;
    if (!ReadSmallFile(path, text, 64 * 1024 * 1024)) return Fail(error, "cannot read '" + path + "'");
    return ParseSolarWindStore(text, out, error);
}

// ---- runs of southward field ----

const SolarWindSample* NewestBz(const SolarWindSeries& s) {
    // Searches from the end past minutes that carry no Bz. The pointer leads into the series and
    // is invalid once the series changes.
    for (auto it = s.rbegin(); it != s.rend(); ++it)
        if (std::isfinite(it->Bz)) return &*it;
    return nullptr;
}

const SolarWindSample* SpeedNear(const SolarWindSeries& s, TDateTime t, double maxMinutes) {
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        if (it->Time > t + 1e-9) continue;
        // The samples only get older from here, so the search can stop. With 15 minutes allowed
        // and t at 10:00, a sample of 09:45 still counts and one of 09:44 ends it.
        if ((t - it->Time) * kMinutesPerDay > maxMinutes + 1e-6) return nullptr;
        if (std::isfinite(it->Speed)) return &*it;
    }
    return nullptr;
}

int BzRunMinutes(const SolarWindSeries& s, double limit, bool inclusive) {
    const SolarWindSample* newest = NewestBz(s);
    if (!newest || !Below(newest->Bz, limit, inclusive)) return 0;
    const long long last = MinuteNumber(newest->Time);
    long long start = last;
    // The pointer difference is the index of the newest Bz; the walk starts one before it, and the
    // test with the decrement ends at index 0 without wrapping.
    for (size_t i = static_cast<size_t>(newest - s.data()); i-- > 0;) {
        if (!std::isfinite(s[i].Bz)) continue;
        const long long m = MinuteNumber(s[i].Time);
        // The difference less one is the number of minutes in between without a Bz. From start 100
        // a sample at 97 leaves two and continues the run; one at 96 leaves three and ends it.
        if (start - m - 1 > 2 || !Below(s[i].Bz, limit, inclusive)) break;
        start = m;
    }
    // Both ends count, so minutes 100 to 119 give 20, and bridged gaps count as part of the run.
    return static_cast<int>(last - start + 1);
}

int SouthRunMinutes(const SolarWindSeries& s) { return BzRunMinutes(s, 0, false); }

// ---- substorm watch ----

bool InQuietHours(const QuietHours& q, int h) {
    if (q.Start == q.End) return false;
    if (q.Start < q.End) return h >= q.Start && h < q.End;
    // For 22 to 7, hour 23 passes the first test and hour 3 the second, while hour 7 passes
    // neither.
    return h >= q.Start || h < q.End;
}

const char* SubstormVetoName(SubstormVeto v) {
    switch (v) {
        case SubstormVeto::None: return "none";
        case SubstormVeto::Daylight: return "daylight";
        case SubstormVeto::Overcast: return "overcast";
        case SubstormVeto::OvalChance: return "oval chance";
        case SubstormVeto::Field: return "field";
        case SubstormVeto::Speed: return "speed";
        case SubstormVeto::Stale: return "stale";
        case SubstormVeto::QuietTime: return "quiet hours";
        case SubstormVeto::RecentWatch: return "recent watch";
        case SubstormVeto::StormThisHour: return "storm this hour";
    }
    return "";
}

SubstormWatchDecision DecideSubstormWatch(const SubstormWatchInput& in) {
    SubstormWatchDecision d;
    // Notify, Title and Text keep their defaults on a veto. The checks run in a fixed order, so
    // Veto names the first one that applies even when several do.
    auto veto = [&](SubstormVeto v) {
        d.Veto = v;
        return d;
    };
    if (!in.NewestWind || in.Now - *in.NewestWind > kSubstormStaleMinutes / kMinutesPerDay ||
        *in.NewestWind - in.Now > 1.0 / kMinutesPerDay)
        return veto(SubstormVeto::Stale);
    if (in.StrongSouthMinutes < kSubstormMinutes) return veto(SubstormVeto::Field);
    // The negated comparison also catches NaN, so an unknown speed is vetoed; the tests of Sun
    // elevation and oval chance are written the same way.
    if (!(in.Speed >= kSubstormSpeed)) return veto(SubstormVeto::Speed);
    if (!(in.SunElevation < kSubstormSunElevation)) return veto(SubstormVeto::Daylight);
    // An unknown cloud cover does not veto.
    if (in.CloudCover && *in.CloudCover >= kOvercastCloudCover) return veto(SubstormVeto::Overcast);
    if (!(in.OvalChance >= in.Threshold)) return veto(SubstormVeto::OvalChance);
    const int localHour = DecodeDateTime(in.Now + in.LocalOffsetSeconds / 86400.0).hour;
    if (in.Quiet && InQuietHours(*in.Quiet, localHour)) return veto(SubstormVeto::QuietTime);
    if (in.LastStorm && std::abs(WholeHour(*in.LastStorm) - WholeHour(in.Now)) < 1e-9)
        return veto(SubstormVeto::StormThisHour);
    // Unlike the storm check, which compares clock hours, this measures elapsed time: a watch at
    // 14:30 blocks until 15:30, and the tolerance lets exactly one hour pass.
    if (in.LastWatch && in.Now - *in.LastWatch < kOneHour - 1e-9) return veto(SubstormVeto::RecentWatch);
    d.Notify = true;
    d.Title = "Substorm watch";
    d.Text = "Bz at or below " + AppFormat::Fixed(kSubstormBz, 0) + " nT for " + std::to_string(in.StrongSouthMinutes) +
             " min, solar wind " + AppFormat::Fixed(in.Speed, 0) + " km/s; oval chance " +
             AppFormat::Fixed(in.OvalChance, 0) + " % this hour";
    return d;
}

void FillSubstormWind(SubstormWatchInput& in, const SolarWindSeries& s) {
    // Inclusive, so a Bz of exactly kSubstormBz extends the run.
    in.StrongSouthMinutes = BzRunMinutes(s, kSubstormBz, true);
    const SolarWindSample* newest = NewestBz(s);
    in.NewestWind = newest ? std::optional<TDateTime>(newest->Time) : std::nullopt;
    // The speed that goes with the newest field, not one kept from hours ago.
    const SolarWindSample* wind = newest ? SpeedNear(s, newest->Time, kSubstormStaleMinutes) : nullptr;
    in.Speed = wind ? wind->Speed : kNoValue;
}

// ---- Kp of the coming hour ----

std::optional<double> NextHourKp(const KpForecast& f, TDateTime hour, TDateTime now, std::optional<double> estimatedKp) {
    const TDateTime h = WholeHour(hour);
    const double ahead = (h - WholeHour(now)) / kOneHour;
    const std::optional<double> forecast = ForecastKpAt(f, h);
    // Day fractions are not exact, hence the tolerance: 0 is the hour of now, 1 the next.
    const bool near = std::abs(ahead) < 1e-6 || std::abs(ahead - 1) < 1e-6;
    if (!near || !estimatedKp || !std::isfinite(*estimatedKp)) return forecast;
    // A forecast of 4 with an estimate of 5.3 gives 5.3, a forecast of 6 stays 6. The age of the
    // estimate is not checked here; KpEstimateFresh is the test for that.
    return forecast ? std::max(*forecast, *estimatedKp) : *estimatedKp;
}

bool KpEstimateFresh(const KpEstimate& e, TDateTime now) {
    const double ageMinutes = (now - e.Time) * kMinutesPerDay;
    return std::isfinite(e.Kp) && ageMinutes <= kKpEstimateFreshMinutes + 1e-6 && ageMinutes >= -1 - 1e-6;
}

std::string KpEstimateText(const KpEstimate& e, TDateTime now) {
    if (!KpEstimateFresh(e, now)) return {};
    std::string text = "Kp now (estimate) " + AppFormat::Fixed(e.Kp, 1);
    // At exactly 15 minutes no age is added yet.
    if ((now - e.Time) * kMinutesPerDay > kKpEstimateAgeMinutes + 1e-6) text += " (" + AgeWords(now, e.Time) + " old)";
    return text;
}

}  // namespace velmora
