/*
 * Samples the Sun and the Moon over one UT day and derives from the samples what the sun view
 * shows. ComputeSunMoonDay has to run first: it fills the SunMoonDay table with hourly values for
 * the curves and, from a separate four-minute series, with rise, set and the -10 degree crossings.
 * The table's minimum sets the plot's scale, and DayPhaseName reads its hourly trend. A press goes
 * through PlotClickToBitmap to SelectHourByClick, which writes the chosen hour back into the
 * table.
 */
#include "sun/sunday.h"

#include <algorithm>
#include <cmath>

#include "astro/timescales.h"
#include "astro/twilight.h"
#include "common/appformat.h"

namespace velmora {

namespace {

// Pascal-style rounding (halves to even), as used for the scale and the hour.
long RoundHalfEven(long double x) { return std::lrint(static_cast<double>(x)); }

long double TimeOfDay(TDateTime t) { return static_cast<long double>(t - DateOf(t)); }

}  // namespace

void ComputeSunMoonDay(SunMoonDay& day, Ephemeris& eph, long double latitude, long double longitude,
                       TDateTime t, const ReadingClock& clock) {
    // The limits start at opposite ends so that the samples pull them in; the Moon and the hour 25
    // sample count as well.
    day.MaxElevation = -90;
    day.MinElevation = 90;
    day.Latitude = latitude;
    day.Longitude = longitude;
    const TDateTime d0 = DateOf(t);

    for (int k = 0; k < kDayHours; ++k) {
        const TDateTime tk = d0 + k / 24.0;
        day.HourTime[k] = tk;
        const AzEl sun = BodyAzEl(eph, kSun, tk, latitude, longitude);
        const AzEl moon = BodyAzEl(eph, kMoon, tk, latitude, longitude);
        day.SunElevation[k] = sun.Elevation;
        day.SunAzimuth[k] = sun.Azimuth;
        day.MoonElevation[k] = moon.Elevation;
        day.MoonAzimuth[k] = moon.Azimuth;
        day.MoonPhasePercent[k] = eph.Bodies[kMoon].Phase;
        for (long double e : {sun.Elevation, moon.Elevation}) {
            day.MaxElevation = std::max(day.MaxElevation, e);
            day.MinElevation = std::min(day.MinElevation, e);
        }
    }

    // Four-minute samples for rise and set (j = 0..361), the Sun and the
    // Moon from the same update of the table.
    std::array<TDateTime, kDaySamples> times{};
    std::array<long double, kDaySamples> sunEl{}, moonEl{};
    for (int j = 0; j < kDaySamples; ++j) {
        times[j] = d0 + j / 360.0;
        sunEl[j] = BodyAzEl(eph, kSun, times[j], latitude, longitude).Elevation;
        moonEl[j] = EquatorialToHorizontal(eph.Bodies[kMoon].RA, eph.Bodies[kMoon].DEC, times[j],
                                           latitude, longitude)
                        .Elevation;
    }
    // Crossings over the pairs j = 0..360 (the last sample closes the last pair).
    const HorizonCrossings sun = FindHorizonCrossings(times.data(), sunEl.data(), kDaySamples, kSunRiseThreshold, clock);
    day.SunRiseText = sun.Rise;
    day.SunSetText = sun.Set;

    day.DarkKnown = false;
    day.DarkStart = day.DarkEnd = 0;
    for (int j = 0; j + 1 < kDaySamples; ++j) {
        const long double a = sunEl[j], b = sunEl[j + 1];
        // Both bounds are inclusive, so a sample at exactly -10 counts with either neighbour, and
        // both pairs solve to the same time. Equal values are skipped because the slope would be
        // zero.
        const bool crosses = (a <= kDarkThreshold && b >= kDarkThreshold) ||
                             (a >= kDarkThreshold && b <= kDarkThreshold);
        if (!crosses || a == b) continue;
        // Straight line through the two samples, its slope in degrees per day: from -10.4 to -9.6
        // in four minutes s is 0.8 * 360 = 288 and tc falls two minutes after times[j]. A later
        // crossing in the same direction replaces the earlier one.
        const long double s = (a - b) / static_cast<long double>(times[j] - times[j + 1]);
        const long double icpt = a - s * times[j];
        const TDateTime tc = static_cast<TDateTime>((kDarkThreshold - icpt) / s);
        if (s > 0) day.DarkEnd = TimeOfDay(tc);
        else day.DarkStart = TimeOfDay(tc);
        day.DarkKnown = true;
    }

    const HorizonCrossings moon =
        FindHorizonCrossings(times.data(), moonEl.data(), kDaySamples, kMoonRiseThreshold, clock);
    day.MoonRiseText = moon.Rise;
    day.MoonSetText = moon.Set;

    const DateTimeParts p = DecodeDateTime(t);
    // 22:30 gives 22.5 and rounds to 22; 23:30 gives 23.5 and rounds to 24, the midnight that
    // closes the day and still a valid index.
    const long hour = RoundHalfEven((p.hour * 60 + p.minute) / 60.0L);
    if (hour >= 0 && hour <= 24) day.SelectedHour = static_cast<int>(hour);
}

int ElevationScaleBottom(long double minElevation) {
    // The scale reaches about half as deep again as the lowest sample: -35 gives -52.5, r = -52,
    // and b = -50 - 10 = -60. At -61 b comes to -100 and is held at -90; a minimum of 20 gives 20
    // and becomes -10, which keeps the horizon on the plot.
    const long r = RoundHalfEven(1.5L * minElevation);
    long b = 10 * (r / 10) - 10;  // integer division truncates toward zero
    if (b < -91) b = -90;
    if (b >= 0) b = -10;
    return static_cast<int>(b);
}

int ElevationLabelStep(int bottom) {
    const int n = (90 - bottom) / 10;
    if (n > 12) return 40;
    if (n > 6) return 20;
    return 10;
}

std::string DayPhaseName(const SunMoonDay& day, long double e, TDateTime t) {
    std::string text;
    if (e >= 6) text = "Daytime";
    if (e > -4 && e <= 6) text = "Golden hour";
    if (e >= -6 && e <= -4) text = "Blue hour";
    if (e >= -18 && e < -6) {
        text.clear();
        for (int k = 0; k + 1 < kDayHours; ++k) {
            // A time on a full hour first matches the pair that ends there, so the trend into that
            // hour decides; only hour 0 uses the pair that follows it.
            if (day.HourTime[k] <= t && t <= day.HourTime[k + 1]) {
                if (day.SunElevation[k + 1] > day.SunElevation[k]) text = "Dawn";
                else if (day.SunElevation[k + 1] < day.SunElevation[k]) text = "Dusk";
                break;
            }
        }
    }
    if (e < -18) text = "Nighttime";
    return text;
}

long double AirMass(long double sunElevation) {
    const long double z = 90.0L - sunElevation;
    // The power needs a positive base, so the elevation must be above about -6.08 degrees. The
    // result runs from about 1 at the zenith to about 38 at the horizon.
    return 1.0L / (std::cos(z * kDeg) + 0.50572L * std::pow(96.07995L - z, -1.6364L));
}

long double ClearSkyIrradiance(long double sunElevation) {
    if (!(sunElevation > 0)) return 0;
    return 1488.3L * std::pow(0.7L, std::pow(AirMass(sunElevation), 0.678L));
}

std::vector<TAlphaColor> ComputeDayColourGrid(Ephemeris eph, long double latitude,
                                              long double longitude, TDateTime date0) {
    std::vector<TAlphaColor> grid(kDayGridTimes * kDayGridElevations);
    for (int i = 0; i < kDayGridTimes; ++i) {
        const AzEl sun = BodyAzEl(eph, kSun, date0 + i / 90.0, latitude, longitude);
        for (int k = 0; k < kDayGridElevations; ++k)
            grid[i * kDayGridElevations + k] =
                DaylightSkyColor(sun.Elevation, sun.Azimuth, 3.0L * k, sun.Azimuth);
    }
    return grid;
}

std::vector<TAlphaColor> ComputeDomeColourGrid(Ephemeris eph, long double latitude,
                                               long double longitude, TDateTime t) {
    std::vector<TAlphaColor> grid(kDomeGridAzimuths * kDomeGridElevations);
    const AzEl sun = BodyAzEl(eph, kSun, t, latitude, longitude);
    for (int j = 0; j < kDomeGridAzimuths; ++j)
        for (int i = 0; i < kDomeGridElevations; ++i)
            grid[j * kDomeGridElevations + i] =
                DaylightSkyColor(sun.Elevation, sun.Azimuth, 3.0L * i, 3.0L * j);
    return grid;
}

double PlotX(double hour) { return kFrameLeft + 320.0 * hour / 24.0; }

double PlotY(double elevation, int bottom) {
    return kFrameTop + 240.0 * (90.0 - elevation) / (90.0 - bottom);
}

PlotPoint PlotClickToBitmap(double x, double y, double w, double h) {
    PlotPoint p;
    p.x = w > 1 ? static_cast<int>(std::lround(x * (kPlotWidth - 1) / (w - 1))) : 0;
    p.y = h > 1 ? static_cast<int>(std::lround(y * (kPlotHeight - 1) / (h - 1))) : 0;
    return p;
}

int PlotHourAt(PlotPoint p) {
    // The right limit lies 5 pixels past the frame so that hour 24, whose column begins at x =
    // 390, can be picked.
    if (p.y < kFrameTop || p.y > kFrameBottom || p.x < kFrameLeft || p.x > 395) return -1;
    for (int k = 0; k <= 24; ++k) {
        if (kFrameLeft + 320.0 * k / 24 < p.x && p.x < kFrameLeft + 320.0 * (k + 1) / 24) return k;
    }
    return -1;
}

int SelectHourByClick(SunMoonDay& day, PlotPoint p) {
    // Set even when the press selects no hour; MakeSunMoonElevationplot uses it to choose which
    // body gets the ring.
    day.PendingClickY = p.y;
    const int k = PlotHourAt(p);
    if (k >= 0) day.SelectedHour = k;
    return k;
}

std::string WeatherMapPath(long double latitude, long double longitude) {
    return "/en/map/weather/" + AppFormat::Fixed(latitude, 4, 3) + "," + AppFormat::Fixed(longitude, 4, 3);
}

}  // namespace velmora
