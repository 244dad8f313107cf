#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "astro/bodies.h"
#include "common/appformat.h"
#include "common/datetime.h"
#include "sun/sunday.h"
#include "support/clocks.h"

using namespace velmora;

namespace {

SunMoonDay Compute(long double lat, long double lon, TDateTime t, const ReadingClock& clock = {}) {
    Ephemeris eph;
    UpdateBodies(eph, t);
    SunMoonDay day;
    ComputeSunMoonDay(day, eph, lat, lon, t, clock);
    return day;
}

// "hh:mm UT" to minutes of the day.
int Minutes(const std::string& text) {
    EXPECT_EQ(text.size(), 8u) << text;
    if (text.size() != 8) return -10000;
    return std::stoi(text.substr(0, 2)) * 60 + std::stoi(text.substr(3, 2));
}

// Independent reference: the NOAA solar calculator's equations (after Meeus,
// Astronomical Algorithms), sunrise/sunset for a zenith of 90.833 degrees,
// iterated on the event time. Returns minutes of the UT day.
namespace noaa {
constexpr double kPi = 3.14159265358979323846;
double Rad(double d) { return d * kPi / 180; }
double Deg(double r) { return r * 180 / kPi; }

struct SolarState {
    double declination;  // degrees
    double eqTime;       // minutes
};

SolarState Solar(double julianDay) {
    const double T = (julianDay - 2451545.0) / 36525.0;
    const double L0 = std::fmod(280.46646 + T * (36000.76983 + T * 0.0003032), 360.0);
    const double M = 357.52911 + T * (35999.05029 - 0.0001537 * T);
    const double e = 0.016708634 - T * (0.000042037 + 0.0000001267 * T);
    const double C = std::sin(Rad(M)) * (1.914602 - T * (0.004817 + 0.000014 * T)) +
                     std::sin(Rad(2 * M)) * (0.019993 - 0.000101 * T) + std::sin(Rad(3 * M)) * 0.000289;
    const double trueLong = L0 + C;
    const double omega = 125.04 - 1934.136 * T;
    const double appLong = trueLong - 0.00569 - 0.00478 * std::sin(Rad(omega));
    const double eps0 = 23 + (26 + (21.448 - T * (46.815 + T * (0.00059 - T * 0.001813))) / 60) / 60;
    const double eps = eps0 + 0.00256 * std::cos(Rad(omega));
    const double decl = Deg(std::asin(std::sin(Rad(eps)) * std::sin(Rad(appLong))));
    const double y = std::pow(std::tan(Rad(eps / 2)), 2);
    const double eqTime = 4 * Deg(y * std::sin(2 * Rad(L0)) - 2 * e * std::sin(Rad(M)) +
                                  4 * e * y * std::sin(Rad(M)) * std::cos(2 * Rad(L0)) -
                                  0.5 * y * y * std::sin(4 * Rad(L0)) - 1.25 * e * e * std::sin(2 * Rad(M)));
    return {decl, eqTime};
}

// Julian day of 0h UT of a calendar date (Meeus 7.1).
double JulianDay0(int year, int month, int day) {
    if (month <= 2) {
        year -= 1;
        month += 12;
    }
    const int A = year / 100;
    const int B = 2 - A + A / 4;
    return std::floor(365.25 * (year + 4716)) + std::floor(30.6001 * (month + 1)) + day + B - 1524.5;
}

// rising: true for sunrise. Minutes of the UT day.
double RiseSet(bool rising, int year, int month, int day, double lat, double lon) {
    const double jd0 = JulianDay0(year, month, day);
    double minutes = 720;
    for (int iter = 0; iter < 4; ++iter) {
        const SolarState s = Solar(jd0 + minutes / 1440.0);
        const double cosHA = std::cos(Rad(90.833)) / (std::cos(Rad(lat)) * std::cos(Rad(s.declination))) -
                             std::tan(Rad(lat)) * std::tan(Rad(s.declination));
        const double ha = Deg(std::acos(cosHA));
        const double delta = rising ? ha : -ha;
        minutes = 720 - 4 * (lon + delta) - s.eqTime;
    }
    return minutes;
}
}  // namespace noaa

}  // namespace

TEST(SunMoonDay, PolarDayAt78North) {
    // Svalbard in June: the Sun circles above the horizon all day.
    const SunMoonDay day = Compute(78.2L, 15.6L, EncodeDateTime(2026, 6, 20, 10, 30));
    EXPECT_EQ(day.SunSetText, "No set");
    EXPECT_EQ(day.SunRiseText, "-");
    EXPECT_FALSE(day.DarkKnown);
    EXPECT_LE(ElevationScaleBottom(day.MinElevation), -10);
    EXPECT_GT(day.MinElevation, -90);
    EXPECT_EQ(day.SelectedHour, 10);  // 10:30 rounds half to even
}

TEST(SunMoonDay, TableLayout) {
    const TDateTime t = EncodeDateTime(2026, 3, 20, 17, 31);
    const SunMoonDay day = Compute(60.0L, 10.0L, t);
    for (int k = 0; k < kDayHours; ++k) EXPECT_DOUBLE_EQ(day.HourTime[k], EncodeDateTime(2026, 3, 20) + k / 24.0);
    EXPECT_EQ(day.SelectedHour, 18);
    long double lo = 90, hi = -90;
    for (int k = 0; k < kDayHours; ++k) {
        lo = std::min({lo, day.SunElevation[k], day.MoonElevation[k]});
        hi = std::max({hi, day.SunElevation[k], day.MoonElevation[k]});
        EXPECT_GE(day.MoonPhasePercent[k], 0);
        EXPECT_LE(day.MoonPhasePercent[k], 100);
    }
    EXPECT_EQ(day.MinElevation, lo);
    EXPECT_EQ(day.MaxElevation, hi);
    // Equinox at 60 N: the Sun goes below -10 in the evening and comes up
    // through it in the morning.
    ASSERT_TRUE(day.DarkKnown);
    EXPECT_NEAR(static_cast<double>(day.DarkEnd) * 24, 4.10, 0.1) << static_cast<double>(day.DarkEnd) * 24;
    EXPECT_NEAR(static_cast<double>(day.DarkStart) * 24, 18.81, 0.1) << static_cast<double>(day.DarkStart) * 24;
}

TEST(SunMoonDay, SunRiseSetAgreesWithNoaaEquations) {
    struct Case {
        int y, m, d;
        double lat, lon;
    };
    const Case cases[] = {
        {2026, 3, 20, 48.14, 11.58},   // Munich, equinox
        {2026, 6, 21, 48.14, 11.58},   // Munich, summer solstice
        {2026, 12, 14, 48.14, 11.58},  // Munich, winter
        {2026, 9, 5, 40.71, -74.01},   // New York
        {2027, 1, 15, -33.87, 151.21}, // Sydney (crossings near the UT date line)
        {2026, 5, 1, 52.52, 13.40},    // Berlin
    };
    double worst = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.y) + "-" + std::to_string(c.m) + "-" + std::to_string(c.d) + " lat " +
                     std::to_string(c.lat));
        const SunMoonDay day = Compute(c.lat, c.lon, EncodeDateTime(c.y, c.m, c.d, 12));
        const auto wrap = [](double m) { return std::fmod(m + 1440.0 * 2, 1440.0); };
        const double rise = wrap(noaa::RiseSet(true, c.y, c.m, c.d, c.lat, c.lon));
        const double set = wrap(noaa::RiseSet(false, c.y, c.m, c.d, c.lat, c.lon));
        // The texts truncate to whole minutes: compare with the minute's middle.
        const auto diff = [](double a, double b) {
            double d = std::fabs(a - b);
            return std::min(d, 1440 - d);
        };
        const double dr = diff(Minutes(day.SunRiseText) + 0.5, rise);
        const double ds = diff(Minutes(day.SunSetText) + 0.5, set);
        EXPECT_LE(dr, 2.0) << day.SunRiseText << " vs " << rise;
        EXPECT_LE(ds, 2.0) << day.SunSetText << " vs " << set;
        worst = std::max({worst, dr, ds});
    }
    std::printf("largest rise/set difference from the reference: %.2f min\n", worst);
}

TEST(SunMoonDay, PolarNightAndMoonTexts) {
    // Tromsø in mid-December: the Sun stays below -0.833 all day.
    const SunMoonDay day = Compute(69.65L, 18.96L, EncodeDateTime(2026, 12, 14, 11));
    EXPECT_EQ(day.SunRiseText, "No rise");
    EXPECT_EQ(day.SunSetText, "-");
    EXPECT_LT(day.MaxElevation, 90);
    // The Moon's texts are always one of the forms.
    for (const std::string& s : {day.MoonRiseText, day.MoonSetText}) {
        const bool ok = s == "-" || s == "No rise" || s == "No set" || (s.size() == 8 && s.substr(5) == " UT");
        EXPECT_TRUE(ok) << s;
    }
}

// Rise and set are written on the clock the caller passes, each at its own
// instant's offset; the day sampled stays the UT day.
TEST(SunMoonDay, RiseAndSetReadOnTheChosenClock) {
    struct Case {
        const char* name;
        double lat, lon;
        TDateTime day;
        ReadingClock clock;
    };
    const TDateTime oct25 = EncodeDateTime(2026, 10, 25);
    const Case cases[] = {
        {"UT", 59.91, 10.75, EncodeDateTime(2026, 12, 14), {}},
        {"CET in winter", 59.91, 10.75, EncodeDateTime(2026, 12, 14), FixedReadingClock(3600, "CET")},
        {"CEST in summer", 59.91, 10.75, EncodeDateTime(2026, 6, 21), FixedReadingClock(7200, "CEST")},
        {"summer time ends at 01 UT, before sunrise", 59.91, 10.75, oct25, test::SummerTimeEndsAt(oct25 + 1.0 / 24)},
        {"the clock changes between rise and set", 59.91, 10.75, oct25, test::SummerTimeEndsAt(oct25 + 0.5)},
        {"a half-hour zone", 28.61, 77.21, EncodeDateTime(2026, 3, 20), FixedReadingClock(19800, "IST")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SunMoonDay ut = Compute(c.lat, c.lon, c.day + 0.5);
        const SunMoonDay local = Compute(c.lat, c.lon, c.day + 0.5, c.clock);
        EXPECT_EQ(local.HourTime, ut.HourTime) << "the UT day on every clock";
        const std::pair<std::string, std::string> texts[] = {{ut.SunRiseText, local.SunRiseText},
                                                              {ut.SunSetText, local.SunSetText},
                                                              {ut.MoonRiseText, local.MoonRiseText},
                                                              {ut.MoonSetText, local.MoonSetText}};
        int converted = 0;
        for (const auto& [inUt, onClock] : texts) {
            if (inUt.size() != 8) {  // "-", "No rise", "No set" read alike on every clock
                EXPECT_EQ(onClock, inUt);
                continue;
            }
            ASSERT_EQ(inUt.substr(5), " UT") << inUt;
            const TDateTime at = ut.HourTime[0] + Minutes(inUt) / 1440.0 + 30 / 86400.0;
            EXPECT_EQ(onClock, test::ShiftedHourMinute(inUt, c.clock.OffsetAt(at)) + " " + c.clock.ZoneAt(at)) << inUt;
            ++converted;
        }
        EXPECT_GE(converted, 2) << "the Sun rises and sets on these days";
    }
    // Between rise and set the clock went back: the rise is read in CEST, the set in CET.
    const SunMoonDay changing = Compute(59.91, 10.75, oct25 + 0.5, test::SummerTimeEndsAt(oct25 + 0.5));
    EXPECT_EQ(changing.SunRiseText.substr(5), " CEST");
    EXPECT_EQ(changing.SunSetText.substr(5), " CET");
}

TEST(SunMoonDay, ElevationScale) {
    struct Case {
        long double minEl;
        int bottom, step;
    };
    const Case cases[] = {
        {30, -10, 20},    // never above -10
        {0, -10, 20},     // r = 0
        {-5, -10, 20},    // r = -8 (half to even): 10*0 - 10
        {-7, -20, 20},    // r = -10 (10.5 to even): -10 - 10
        {-25, -40, 40},   // r = -38 (37.5 to even); (90+40)/10 = 13
        {-40, -70, 40},   // r = -60
        {-60, -90, 40},   // r = -90: -100 is below -91
        {-90, -90, 40},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ElevationScaleBottom(c.minEl), c.bottom) << static_cast<double>(c.minEl);
        EXPECT_EQ(ElevationLabelStep(ElevationScaleBottom(c.minEl)), c.step) << static_cast<double>(c.minEl);
    }
    EXPECT_EQ(ElevationLabelStep(30), 10);  // (90-30)/10 = 6
    EXPECT_EQ(ElevationLabelStep(20), 20);  // 7
    EXPECT_EQ(ElevationLabelStep(-40), 40); // 13
}

TEST(SunMoonDay, DayPhaseNames) {
    const SunMoonDay day = Compute(48.14L, 11.58L, EncodeDateTime(2026, 3, 20, 12));
    const TDateTime morning = day.HourTime[4] + 0.5 / 24;  // Sun rising at 04:30 UT
    const TDateTime evening = day.HourTime[18] + 0.5 / 24; // Sun setting
    ASSERT_GT(day.SunElevation[5], day.SunElevation[4]);
    ASSERT_LT(day.SunElevation[19], day.SunElevation[18]);
    struct Case {
        long double e;
        TDateTime t;
        const char* name;
    };
    const Case cases[] = {
        {40, morning, "Daytime"},     {6.0001L, morning, "Daytime"}, {6, morning, "Golden hour"},
        {0, evening, "Golden hour"},  {-3.99L, morning, "Golden hour"}, {-4, morning, "Blue hour"},
        {-5, evening, "Blue hour"},   {-6, morning, "Blue hour"},   {-6.5L, morning, "Dawn"},
        {-6.5L, evening, "Dusk"},     {-18, evening, "Dusk"},       {-18.01L, morning, "Nighttime"},
        {-6.5L, day.HourTime[25] + 1, ""},  // outside the day: cannot tell
    };
    for (const Case& c : cases)
        EXPECT_EQ(DayPhaseName(day, c.e, c.t), c.name) << static_cast<double>(c.e);
}

TEST(SunMoonDay, ClearSkyIrradiance) {
    EXPECT_NEAR(static_cast<double>(AirMass(90)), 0.99971, 0.000005);
    struct Case {
        long double e;
        double expected, tol;
    };
    const Case cases[] = {{90, 1041.9, 0.05}, {30, 842, 1}, {10, 474, 1}, {1, 56, 1}};
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(ClearSkyIrradiance(c.e)), c.expected, c.tol) << static_cast<double>(c.e);
    EXPECT_EQ(AppFormat::Fixed(ClearSkyIrradiance(90), 0), "1042");
    EXPECT_EQ(ClearSkyIrradiance(0), 0);
    EXPECT_EQ(ClearSkyIrradiance(-20), 0);
    EXPECT_GT(ClearSkyIrradiance(0.01L), 0);
}

TEST(SunMoonDay, HourSelectionByClick) {
    SunMoonDay day = Compute(48.14L, 11.58L, EncodeDateTime(2026, 3, 20, 9));
    ASSERT_EQ(day.SelectedHour, 9);

    // Above the frame: only the click height is recorded.
    EXPECT_EQ(SelectHourByClick(day, PlotPoint{200, 40}), -1);
    EXPECT_EQ(day.SelectedHour, 9);
    ASSERT_TRUE(day.PendingClickY.has_value());
    EXPECT_EQ(*day.PendingClickY, 40);

    // Inside the frame: the column under the click.
    struct Case {
        int x, y, hour;
    };
    const Case cases[] = {
        {71, 200, 0}, {70 + 320 * 5 / 24 + 3, 100, 5}, {389, 300, 23}, {393, 200, 24},
        {70, 200, -1},  // on the first boundary
        {200, 311, -1}, // below the frame
        {396, 200, -1}, // right of the hit area
    };
    for (const Case& c : cases) {
        SunMoonDay d = day;
        EXPECT_EQ(SelectHourByClick(d, PlotPoint{c.x, c.y}), c.hour) << c.x << "," << c.y;
        EXPECT_EQ(d.SelectedHour, c.hour >= 0 ? c.hour : 9);
        EXPECT_EQ(*d.PendingClickY, c.y);
    }

    // Control pixels to bitmap pixels: a control of 320 x 480 shows the plot stretched.
    const PlotPoint corner = PlotClickToBitmap(319, 479, 320, 480);
    EXPECT_EQ(corner.x, 449);
    EXPECT_EQ(corner.y, 674);
    const PlotPoint mid = PlotClickToBitmap(160, 240, 320, 480);
    EXPECT_EQ(mid.x, 225);
    EXPECT_EQ(mid.y, 338);
}

TEST(SunMoonDay, CallerTableIsLeftAtLastSample) {
    // The grids take their table by value: the caller's stays as it was.
    Ephemeris eph;
    const TDateTime now = EncodeDateTime(2026, 6, 21, 12);
    UpdateBodies(eph, now);
    const long double ra = eph.Bodies[kMoon].RA;
    const auto grid = ComputeDayColourGrid(eph, 60, 10, EncodeDateTime(2026, 6, 21));
    const auto dome = ComputeDomeColourGrid(eph, 60, 10, now + 0.3);
    EXPECT_EQ(eph.Bodies[kMoon].RA, ra);
    EXPECT_EQ(eph.Time, now);
    ASSERT_EQ(grid.size(), 90u * 30u);
    ASSERT_EQ(dome.size(), 121u * 31u);
    for (TAlphaColor c : grid) EXPECT_EQ(c >> 24, 0xFFu);
    // Midsummer noon at 60 N towards the Sun: the zenith row is bluer than red.
    const TAlphaColor noonTop = grid[45 * 30 + 29];
    EXPECT_GT(noonTop & 0xFF, (noonTop >> 16) & 0xFF);
}

TEST(SunMoonDay, WeatherMapPath) {
    struct Case {
        long double lat, lon;
        const char* path;
    };
    const Case cases[] = {
        {78.15L, 16.04L, "/en/map/weather/78.150,16.040"},
        {69.6492L, 18.9553L, "/en/map/weather/69.650,18.960"},  // four significant digits
        {-33.8688L, 151.2093L, "/en/map/weather/-33.870,151.200"},
        {0, -5.5L, "/en/map/weather/0.000,-5.500"},
    };
    for (const Case& c : cases) EXPECT_EQ(WeatherMapPath(c.lat, c.lon), c.path);
}
