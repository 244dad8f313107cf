#pragma once
// Tonight at a station: hour by hour, the chance of seeing aurora from the
// forecast Kp, the auroral oval over the station, darkness, moonlight and
// clouds; the best window of the coming hours; and when to tell the user.
//
// The heuristic, per whole hour t:
//   oval(t)  the oval icon's chance for the station at t with the forecast
//            Kp of t (0.75 x the share of the sky the oval covers, 0 while
//            the Sun is above -6 degrees), supplied by the caller; for the
//            first hour and the next, the one-minute Kp estimate of now
//            instead when it is larger
//   d        1 with the Sun below -12 degrees, 0 above -6, linear between
//   m        1 - 0.5 x the Moon's illuminated fraction while the Moon is up
//            (elevation above 0), else 1
//   c        1 - cloud cover / 100, or 1 (and "clouds unknown") without a value
//   chance = oval x d x m x c, percent.
// No Qt here; the oval chance and the clouds come in as functions so that
// this file needs neither the pictures nor the readers.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/datetime.h"
#include "common/readingclock.h"
#include "spaceweather/forecast.h"

namespace velmora {

inline constexpr int kTonightHours = 72;
inline constexpr double kTonightWindowChance = 20.0;  // percent

// What the oval chance of one hour depends on.
struct OvalChanceQuery {
    TDateTime Time = 0;
    long double Kp = 0;
    long double SunRA = 0;         // degrees, of the ephemeris at Time
    long double SunElevation = 0;  // degrees, at the station
};
using OvalChanceFn = std::function<int(const OvalChanceQuery&)>;
using CloudCoverFn = std::function<std::optional<double>(TDateTime)>;

struct TonightInput {
    double Latitude = 0, Longitude = 0;  // degrees, north and east positive
    TDateTime Start = 0;                 // the first hour
    int Hours = kTonightHours;
    KpForecast Forecast;
    std::optional<double> KpOverride;  // a Kp set by hand holds for every hour
    // The one-minute Kp estimate of now, when fresh: the hour of Start and
    // the next use the larger of it and the forecast (NextHourKp).
    std::optional<double> KpEstimate;
    OvalChanceFn OvalChance;           // required
    CloudCoverFn CloudCover;           // optional: none means clouds unknown
};

struct TonightHour {
    TDateTime Time = 0;
    bool HasForecast = false;  // false: no Kp for this hour ("no forecast"), no chance
    double Kp = 0;
    bool KpEstimated = false;  // Kp is the one-minute estimate, above the forecast's
    double SunElevation = 0, MoonElevation = 0;
    double MoonIlluminated = 0;  // percent
    bool CloudsKnown = false;
    double CloudCover = 0;       // percent, when known
    int OvalChance = 0;          // percent
    double Darkness = 0, Moonlight = 1, Clear = 1;
    double Chance = 0;           // percent
};

struct TonightWindow {
    bool Found = false;
    TDateTime Start = 0, End = 0;  // End: one hour after the last hour of the window
    double Chance = 0;             // the highest hourly chance in it
};

// Darkness factor of a solar elevation.
double DarknessFactor(double sunElevation);
// Moonlight factor of the Moon's elevation and illuminated fraction (percent).
double MoonlightFactor(double moonElevation, double illuminatedPercent);

// The Kp of an instant: the slot holding it, where slot j spans from its
// start to the next slot's start but no more than three hours (the last
// slot included). None in a gap or outside the forecast.
std::optional<double> ForecastKpAt(const KpForecast& f, TDateTime t);

// t rounded down to the whole hour.
TDateTime WholeHour(TDateTime t);

std::vector<TonightHour> TonightTimeline(const TonightInput& in);

// The best run of consecutive hours with a chance of at least `threshold`
// (hours without a forecast break a run): the run with the highest hourly
// chance, the earlier one on a tie. Only hours from `from` on count.
TonightWindow BestWindow(const std::vector<TonightHour>& hours, double threshold = kTonightWindowChance,
                         TDateTime from = -1e9);

// "Tonight 22–01 UT: 60 % at Tromsø" ("15.12. 22–01 UT: …" for a window
// of a later night than the one of `now`), or "No aurora expected in the
// next 72 h at Tromsø"; without a window and with no forecast for any hour
// still to come (an outdated saved copy), "No Kp forecast for the next 72 h
// at Tromsø": nothing is known, so nothing is promised either way.
std::string TonightSummary(const TonightWindow& w, const std::string& station, double longitude, TDateTime now,
                           int hours = kTonightHours, bool forecastAhead = true);
// Whether any hour not over at `from` has a forecast.
bool HasForecastAhead(const std::vector<TonightHour>& hours, TDateTime from);
// "22–01 UT" on the UT clock; on another clock its hours and name
// ("23–02 CET"), each end at its own offset: "01 CEST–03 CET" across a
// change of summer time, "03:30–06:30 IST" on a clock off the whole hour.
std::string WindowHoursText(const TonightWindow& w, const ReadingClock& clock = {});

// ---- Notification ------------------------------------------------------

// The local-solar noon-to-noon block an instant belongs to, as a day number:
// every hour of one night shares it.
long NightOf(TDateTime t, double longitude);

// The night a notification speaks of, from the station's longitude, the
// clock and the darkness of the coming hours. Nights run from local solar
// noon to noon (NightOf). Until local solar 06:00 it is the night under way
// (before and after midnight); from 06:00 to noon what is left of that
// night is its dawn, and the coming one is meant. A night whose dark hours
// are all over gives way to the next. Every hour of it dark: a polar night,
// up to the next local solar noon. No dark hour in either: no night (the
// midnight sun, or summer nights too light), and no notification.
struct NotificationNight {
    enum class Kind { Night, PolarNight, NoNight };
    Kind kind = Kind::NoNight;
    long Night = 0;                // NightOf of its hours
    TDateTime Start = 0, End = 0;  // its first dark hour not over, and one hour after its last dark hour
};
NotificationNight NightToNotify(double longitude, TDateTime now, const std::vector<TonightHour>& hours);

// The last notification sent, kept between runs.
struct TonightNotified {
    std::string Station;
    long Night = 0;
};

struct TonightNotifyInput {
    std::optional<double> Threshold;  // none: notifications off
    std::string Station;
    double Longitude = 0;
    TDateTime Now = 0;
    const std::vector<TonightHour>* Hours = nullptr;
    std::optional<TonightNotified> Last;
    ReadingClock Clock;  // the clock the text's hours are read on (UT by default)
};

struct TonightNotifyDecision {
    bool Notify = false;
    TonightWindow Window;  // the coming night's best window
    NotificationNight Night;
    std::string Title, Text;  // with no night: Text says so (and nothing is sent)
    TonightNotified Remember;  // store when Notify
};

// One notification per station and night: when the best window of the
// coming night (NightToNotify) reaches the
// threshold and is not over yet, and nothing was sent for that station and
// night before.
TonightNotifyDecision DecideTonightNotification(const TonightNotifyInput& in);

}  // namespace velmora
