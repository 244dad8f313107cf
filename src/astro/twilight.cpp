/*
 * Sorts a solar elevation into a twilight name or a plot colour, and finds rise and set times in a
 * sampled curve. The vector form of the search passes its data to the pointer form, which
 * interpolates between neighbouring samples. The reading clock then turns each crossing into text.
 */
#include "astro/twilight.h"

#include <algorithm>
#include <cmath>

#include "astro/timescales.h"

namespace velmora {

std::string TwilightName(long double e) {
    if (std::isnan(e)) return "NA";
    if (e >= 0) return "Day";
    if (e >= -6) return "Civil Twilight";
    if (e >= -12) return "Nautical Twilight";
    if (e >= -18) return "Astronomical Twilight";
    return "Night";
}

TAlphaColor TwilightTint(long double e) {
    if (e >= 0) return 0xFF6495EDu;
    // Written as a negation so that NaN takes the night colour too and never reaches the blend.
    if (!(e >= -6)) return 0xFF001837u;
    // Here e is in [-6, 0), so both channels fit a byte: -6 gives green 24 and blue 95.
    const long g = std::lround(64.0L + (20.0L / 3.0L) * e);
    const long b = std::lround(150.0L + (55.0L / 6.0L) * e);
    return 0xFF000000u | (static_cast<TAlphaColor>(g) << 8) | static_cast<TAlphaColor>(b);
}

HorizonCrossings FindHorizonCrossings(const TDateTime* t, const long double* el, int count,
                                      long double h0, const ReadingClock& clock) {
    HorizonCrossings out;
    bool found = false;
    for (int k = 0; k + 1 < count; ++k) {
        const bool up = el[k] <= h0 && el[k + 1] >= h0;
        const bool down = el[k] >= h0 && el[k + 1] <= h0;
        if (!up && !down) continue;
        const long double dt = static_cast<long double>(t[k]) - t[k + 1];
        if (dt == 0) continue;
        const long double s = (el[k] - el[k + 1]) / dt;
        if (s == 0) continue;  // a flat segment lying on the threshold has no single crossing
        const long double b = el[k] - s * t[k];
        // Solves h0 = s * t + b: from -1 at 0.25 to 3 at 0.5, s is 16 and b is -5, so h0 = 0 is
        // met at 0.3125, which is 07:30.
        const TDateTime tc = static_cast<TDateTime>((h0 - b) / s);
        const std::string text = ClockHourMinuteZone(clock, tc);
        if (s > 0) out.Rise = text;
        else out.Set = text;
        found = true;
    }
    if (!found && count > 0) {
        if (el[0] > 0) out.Set = "No set";
        else out.Rise = "No rise";
    }
    return out;
}

HorizonCrossings FindHorizonCrossings(const std::vector<TDateTime>& times,
                                      const std::vector<long double>& elevations, long double h0,
                                      const ReadingClock& clock) {
    const int n = static_cast<int>(std::min(times.size(), elevations.size()));
    return FindHorizonCrossings(times.data(), elevations.data(), n, h0, clock);
}

}  // namespace velmora
