#pragma once
// The day table of the sun view: the Sun's and the Moon's elevation over
// one UT day for an observer, rise and set times, the -10 degree crossings
// that bound the dark period, the elevation scale of the plot, the phase of
// the day, the clear-sky irradiance and the two colour grids painted from
// the daylight sky model. No Qt here: everything is a plain function of its
// arguments and of a body table the caller passes (a copy, when the work
// runs off the main thread).

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "astro/bodies.h"
#include "common/datetime.h"
#include "common/readingclock.h"
#include "sun/skycolor.h"

namespace velmora {

constexpr int kDayHours = 26;          // samples at hour 0 .. 25 of the day
constexpr int kDaySamples = 362;       // four-minute samples for rise and set
constexpr long double kSunRiseThreshold = -0.833L;
constexpr long double kMoonRiseThreshold = 0.0L;
constexpr long double kDarkThreshold = -10.0L;

struct SunMoonDay {
    std::array<TDateTime, kDayHours> HourTime{};
    std::array<long double, kDayHours> SunElevation{}, SunAzimuth{};
    std::array<long double, kDayHours> MoonElevation{}, MoonAzimuth{};
    std::array<long double, kDayHours> MoonPhasePercent{};
    long double MaxElevation = -90;
    long double MinElevation = 90;
    std::string SunRiseText = "-", SunSetText = "-";
    std::string MoonRiseText = "-", MoonSetText = "-";
    // Times of day (fraction of a day) where the Sun passes -10 degrees
    // going down (DarkStart) and going up (DarkEnd).
    long double DarkStart = 0, DarkEnd = 0;
    bool DarkKnown = false;
    int SelectedHour = 0;  // 0..24
    std::string PlotLabel; // station text of the last colour-over-the-day picture
    // Height (plot bitmap pixels) of a click not yet answered by a
    // selection ring.
    std::optional<int> PendingClickY;
    // Observer of the last computation.
    long double Latitude = 0, Longitude = 0;
};

// Fills the table for the UT day of `t` seen from latitude/longitude
// (degrees, north and east positive). `eph` is used as scratch and is left
// at the last sample time. The plot label, the pending click and (when the
// current hour is outside 0..24, which cannot happen for a valid time) the
// selected hour are kept. The day sampled stays the UT day whatever the
// clock; the rise and set texts are written on `clock` ("06:12 CET").
void ComputeSunMoonDay(SunMoonDay& day, Ephemeris& eph, long double latitude, long double longitude,
                       TDateTime t, const ReadingClock& clock = {});

// Bottom of the elevation scale (the top is 90) for the smallest sampled
// elevation: always -10 or lower, never below -90.
int ElevationScaleBottom(long double minElevation);
// Spacing of the elevation labels for a scale bottom: 10, 20 or 40 degrees.
int ElevationLabelStep(int bottom);

// Phase of the day for a solar elevation at time t, using the day table to
// tell dawn from dusk: "Daytime", "Golden hour", "Blue hour", "Dawn",
// "Dusk", "Nighttime" (empty when dawn and dusk cannot be told).
std::string DayPhaseName(const SunMoonDay& day, long double sunElevation, TDateTime t);

// Relative optical air mass for a solar elevation in degrees (Kasten and
// Young 1989).
long double AirMass(long double sunElevation);
// Global clear-sky irradiance on a surface facing the Sun, W/m2 (Meinel,
// 1.1 x 1353 W/m2); 0 when the Sun is not above the horizon.
long double ClearSkyIrradiance(long double sunElevation);

// Colour of the sky towards the Sun's azimuth over the day: 90 time steps
// of 16 minutes from `date0` (midnight UT) by 30 elevation steps of 3
// degrees, index [i * 30 + k].
constexpr int kDayGridTimes = 90;
constexpr int kDayGridElevations = 30;
std::vector<TAlphaColor> ComputeDayColourGrid(Ephemeris eph, long double latitude,
                                              long double longitude, TDateTime date0);

// Colour of the whole sky dome at t: 121 azimuth steps (0..360 by 3) by 31
// elevation steps (0..90 by 3), index [j * 31 + i].
constexpr int kDomeGridAzimuths = 121;
constexpr int kDomeGridElevations = 31;
std::vector<TAlphaColor> ComputeDomeColourGrid(Ephemeris eph, long double latitude,
                                               long double longitude, TDateTime t);

// --- the plot's geometry (450 x 675 bitmap, frame (70, 70)-(390, 310)) ---

constexpr int kPlotWidth = 450;
constexpr int kPlotHeight = 675;
constexpr int kFrameLeft = 70, kFrameTop = 70, kFrameRight = 390, kFrameBottom = 310;

// x of an hour (0..24, may be fractional) and y of an elevation.
double PlotX(double hour);
double PlotY(double elevation, int bottom);

// A press on the plot control of size w x h at (x, y) in control pixels,
// converted to plot bitmap pixels (rounded).
struct PlotPoint {
    int x = 0, y = 0;
};
PlotPoint PlotClickToBitmap(double x, double y, double w, double h);
// Hour column (0..24) under a bitmap point inside the frame, or -1.
int PlotHourAt(PlotPoint p);
// Records the press height for the selection ring and, inside the frame,
// selects the hour under it. Returns the selected hour or -1 when the
// press selected nothing (the selection is then unchanged).
int SelectHourByClick(SunMoonDay& day, PlotPoint p);

// Path of the weather-map page for an observer, appended to the weather
// service's host: "/en/map/weather/78.150,16.040" (each coordinate to four
// significant digits, written with three decimals).
std::string WeatherMapPath(long double latitude, long double longitude);

}  // namespace velmora
