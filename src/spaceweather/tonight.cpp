/*
 * Turns a Kp forecast, the places of the Sun and Moon and optional cloud cover into hourly aurora
 * chances, and these into a best window, a line of text and a decision whether to notify.
 * TonightTimeline builds the hours; the functions after it read that vector in time order and take
 * an entry to cover one hour from its Time. DecideTonightNotification picks the night first,
 * narrows the hours to it and then looks for a window. Nothing is kept between calls: the last
 * notification comes in with the input and the new one goes out in Remember.
 */
#include "spaceweather/tonight.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "astro/bodies.h"
#include "spaceweather/solarwind.h"

namespace velmora {

namespace {
constexpr double kHour = 1.0 / 24.0;
constexpr double kSlotLength = 3.0 / 24.0;

int HourOf(TDateTime t) { return DecodeDateTime(t).hour; }
}  // namespace

// Halfway along the slope, at -9 degrees, the result is (-6 + 9) / 6 = 0.5; the slope meets both
// constant parts without a jump.
double DarknessFactor(double sunElevation) {
    if (sunElevation <= -12) return 1;
    if (sunElevation >= -6) return 0;
    return (-6 - sunElevation) / 6.0;
}

// A full Moon above the horizon gives 0.5 and a half-lit one 0.75, however high it stands. The
// clamp holds the result within 0.5 to 1 for a percentage out of range.
double MoonlightFactor(double moonElevation, double illuminatedPercent) {
    if (moonElevation <= 0) return 1;
    return 1 - 0.5 * std::clamp(illuminatedPercent, 0.0, 100.0) / 100.0;
}

std::optional<double> ForecastKpAt(const KpForecast& f, TDateTime t) {
    for (int j = 0; j < kSlotCount; ++j) {
        const TDateTime start = f.KpTimes[static_cast<std::size_t>(j)];
        TDateTime end = start + kSlotLength;
        // Ending a slot at its successor's start keeps neighbours from overlapping, while the
        // three-hour limit leaves a longer gap uncovered, so a time in it falls through to
        // nullopt.
        if (j + 1 < kSlotCount) end = std::min(end, f.KpTimes[static_cast<std::size_t>(j + 1)]);
        // A small tolerance: slot starts read back from the local copy are
        // rounded to microseconds of a day.
        if (t >= start - 1e-7 && t < end - 1e-7) return static_cast<double>(f.KpValues[static_cast<std::size_t>(j)]);
    }
    return std::nullopt;
}

TDateTime WholeHour(TDateTime t) {
    // Through whole seconds first, so that 21:59:59.9999 read as 22:00 stays 22:00.
    const double seconds = std::round(t * 86400.0);
    return std::floor(seconds / 3600.0) * kHour;
}

std::vector<TonightHour> TonightTimeline(const TonightInput& in) {
    std::vector<TonightHour> out;
    if (in.Hours <= 0 || !in.OvalChance) return out;
    out.reserve(static_cast<std::size_t>(in.Hours));
    Ephemeris eph;
    for (int i = 0; i < in.Hours; ++i) {
        TonightHour h;
        h.Time = in.Start + i * kHour;
        // This call has to come first: it brings eph to h.Time, and the Moon's and Sun's values
        // read from eph.Bodies below are taken from that state.
        const AzEl sun = BodyAzEl(eph, kSun, h.Time, in.Latitude, in.Longitude);
        const AzEl moon = EquatorialToHorizontal(eph.Bodies[kMoon].RA, eph.Bodies[kMoon].DEC, h.Time, in.Latitude,
                                                 in.Longitude);
        h.SunElevation = static_cast<double>(sun.Elevation);
        h.MoonElevation = static_cast<double>(moon.Elevation);
        h.MoonIlluminated = static_cast<double>(eph.Bodies[kMoon].Phase);
        h.Darkness = DarknessFactor(h.SunElevation);
        h.Moonlight = MoonlightFactor(h.MoonElevation, h.MoonIlluminated);
        if (in.CloudCover) {
            if (const auto c = in.CloudCover(h.Time)) {
                h.CloudsKnown = true;
                h.CloudCover = std::clamp(*c, 0.0, 100.0);
                h.Clear = 1 - h.CloudCover / 100.0;
            }
        }
        const std::optional<double> forecast = ForecastKpAt(in.Forecast, h.Time);
        const std::optional<double> kp =
            in.KpOverride ? in.KpOverride : NextHourKp(in.Forecast, h.Time, in.Start, in.KpEstimate);
        if (kp) {
            h.HasForecast = true;
            h.Kp = *kp;
            // The plain forecast is looked up separately for this test: a Kp of 5 over a forecast
            // of 4 came from the estimate, a Kp equal to the forecast did not.
            h.KpEstimated = !in.KpOverride && in.KpEstimate && (!forecast || *kp > *forecast);
            // Daylight makes every factor after it zero: skip the oval there.
            if (h.Darkness > 0)
                h.OvalChance = in.OvalChance({h.Time, *kp, eph.Bodies[kSun].RA, sun.Elevation});
            // An oval chance of 60 with the Sun at -9 degrees, a full Moon up and 40 % cloud gives
            // 60 x 0.5 x 0.5 x 0.6 = 9 percent.
            h.Chance = h.OvalChance * h.Darkness * h.Moonlight * h.Clear;
        }
        out.push_back(h);
    }
    return out;
}

TonightWindow BestWindow(const std::vector<TonightHour>& hours, double threshold, TDateTime from) {
    TonightWindow best;
    TonightWindow run;
    auto close = [&] {
        // The strict comparison lets the earlier run win a tie. With no run open this changes
        // nothing, so close may be called on each failing hour.
        if (run.Found && (!best.Found || run.Chance > best.Chance)) best = run;
        run = {};
    };
    for (const TonightHour& h : hours) {
        // An hour counts until its end, so the one under way at from still does. The 1e-9 day,
        // about 0.1 ms, keeps out an hour that ends at from but for rounding.
        const bool in = h.HasForecast && h.Chance >= threshold && h.Time + kHour > from + 1e-9;
        if (!in) {
            close();
            continue;
        }
        if (!run.Found) {
            run.Found = true;
            run.Start = h.Time;
        }
        run.End = h.Time + kHour;
        run.Chance = std::max(run.Chance, h.Chance);
    }
    // A run that lasts to the end of the list has met no failing hour to close it.
    close();
    return best;
}

std::string WindowHoursText(const TonightWindow& w, const ReadingClock& clock) {
    // One end off the whole hour puts both into hours and minutes: an offset of 19800 s leaves
    // 1800, a half hour.
    const bool whole = clock.OffsetAt(w.Start) % 3600 == 0 && clock.OffsetAt(w.End) % 3600 == 0;
    auto at = [&](TDateTime t) {
        if (!whole) return ClockHourMinute(clock, t);
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d", HourOf(clock.Wall(t)));
        return std::string(buf);
    };
    const std::string zone = clock.ZoneAt(w.Start), endZone = clock.ZoneAt(w.End);
    if (zone == endZone) return at(w.Start) + "\u2013" + at(w.End) + " " + zone;
    return at(w.Start) + " " + zone + "\u2013" + at(w.End) + " " + endZone;
}

bool HasForecastAhead(const std::vector<TonightHour>& hours, TDateTime from) {
    return std::any_of(hours.begin(), hours.end(),
                       [from](const TonightHour& h) { return h.HasForecast && h.Time + kHour > from + 1e-9; });
}

std::string TonightSummary(const TonightWindow& w, const std::string& station, double longitude, TDateTime now,
                           int hours, bool forecastAhead) {
    if (!w.Found) {
        const std::string span = std::to_string(hours) + " h at " + station;
        return forecastAhead ? "No aurora expected in the next " + span : "No Kp forecast for the next " + span;
    }
    std::string day = "Tonight";
    // Nights are compared, not dates, so a window opening after midnight is still "Tonight". The
    // date below is in UT, like the hours from WindowHoursText with its default clock.
    if (NightOf(w.Start, longitude) != NightOf(now, longitude)) {
        const DateTimeParts p = DecodeDateTime(w.Start);
        char buf[16];
        std::snprintf(buf, sizeof buf, "%02d.%02d.", p.day, p.month);
        day = buf;
    }
    return day + " " + WindowHoursText(w) + ": " + std::to_string(std::lround(w.Chance)) + " % at " + station;
}

// At longitude 0, 100.75 (18:00) and 101.25 (06:00 the next day) both give 100.
long NightOf(TDateTime t, double longitude) {
    // Local solar time, shifted by half a day so that a night falls in one block.
    return static_cast<long>(std::floor(t + longitude / 360.0 - 0.5));
}

NotificationNight NightToNotify(double longitude, TDateTime now, const std::vector<TonightHour>& hours) {
    NotificationNight out;
    // Local solar time as a fraction of the day, 0 at midnight.
    const double local = now + longitude / 360.0;
    const double clock = local - std::floor(local);
    long night = NightOf(now, longitude);
    if (clock >= 0.25 && clock < 0.5) ++night;  // morning: the coming night
    for (int k = 0; k < 2; ++k, ++night) {
        int inBlock = 0, dark = 0;
        bool reachesNoon = false;  // the hours go on past the night's closing noon
        const TonightHour* first = nullptr;
        const TonightHour* last = nullptr;
        for (const TonightHour& h : hours) {
            const long of = NightOf(h.Time, longitude);
            // A list that stops before noon cannot show that the night stays dark up to it; an
            // hour of a later block proves that the list goes on.
            reachesNoon = reachesNoon || of > night;
            if (of != night) continue;
            ++inBlock;
            if (!(h.Darkness > 0)) continue;
            ++dark;
            // Hours already over are counted as dark before they are skipped here, so a polar
            // night is still recognised late in its block.
            if (h.Time + kHour <= now + 1e-9) continue;
            if (!first) first = &h;
            last = &h;
        }
        if (!first) continue;
        // Dark up to local noon: the Sun does not rise.
        out.kind = reachesNoon && dark == inBlock ? NotificationNight::Kind::PolarNight : NotificationNight::Kind::Night;
        out.Night = night;
        out.Start = first->Time;
        out.End = last->Time + kHour;
        return out;
    }
    return out;
}

TonightNotifyDecision DecideTonightNotification(const TonightNotifyInput& in) {
    TonightNotifyDecision d;
    if (!in.Hours || in.Hours->empty()) return d;
    d.Night = NightToNotify(in.Longitude, in.Now, *in.Hours);
    if (d.Night.kind == NotificationNight::Kind::NoNight) {
        d.Text = "No night at " + in.Station + ": the Sun stays too high";
        return d;
    }
    const long night = d.Night.Night;
    std::vector<TonightHour> tonight;
    for (const TonightHour& h : *in.Hours)
        if (NightOf(h.Time, in.Longitude) == night) tonight.push_back(h);
    const double threshold = in.Threshold ? *in.Threshold : kTonightWindowChance;
    // With a threshold of 40 the window is still cut at 20, so hours of 25, 45 and 30 form one
    // window whose peak of 45 then passes the test below. A threshold of 10 widens the window
    // instead.
    d.Window = BestWindow(tonight, std::min(threshold, kTonightWindowChance), in.Now);
    if (!in.Threshold || !d.Window.Found || d.Window.Chance < *in.Threshold) return d;
    if (in.Last && in.Last->Station == in.Station && in.Last->Night == night) return d;
    d.Notify = true;
    d.Title = "Aurora tonight at " + in.Station;
    d.Text = WindowHoursText(d.Window, in.Clock) + ": " + std::to_string(std::lround(d.Window.Chance)) + " % chance";
    d.Remember = {in.Station, night};
    return d;
}

}  // namespace velmora
