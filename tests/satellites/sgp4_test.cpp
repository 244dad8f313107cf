// Model and helper behaviour of the propagator.

#include <gtest/gtest.h>

#include <cmath>

#include "satellites/elset.h"
#include "satellites/sgp4ext.h"
#include "satellites/sgp4unit.h"

using namespace velmora::sat;

namespace {
// Mean motion enters the model in radians per minute and angles in radians, so the two helpers
// below convert table values first. For example, 15.5023 rev/day becomes 15.5023 * 2 pi / 1440 =
// 0.06764 rad/min.
constexpr Real kMinPerDay = 1440.0L;
Real RevPerDay(Real n) { return n * kTwoPi / kMinPerDay; }
Real Deg(Real d) { return d * kPi / 180.0L; }

// Element sets are read by column, so the runs of blanks belong to the data and must survive any
// reformatting. The epoch field 23172.18986747 means day 172.18986747 of 2023.
const char* kIssLine1 = "1 25544U 98067A   23172.18986747  .00012456  00000-0  22456-3 0  9991";
const char* kIssLine2 = "2 25544  51.6416 333.4517 0005341  74.5391  37.3447 15.50230369401645";
}  // namespace

TEST(Sgp4Ext, JulianDayAndSiderealTimeOfJ2000) {
    // Julian days begin at noon, so this date is a whole number and can be compared exactly.
    EXPECT_EQ(JulianDayFromDate(2000, 1, 1, 12, 0, 0), 2451545.0L);
    const Real gmst = GreenwichMeanSiderealTime(2451545.0L);
    // The angle comes back in radians; the next check states the same value in degrees.
    EXPECT_NEAR(static_cast<double>(gmst), 4.894961212823059, 1e-13);
    EXPECT_NEAR(static_cast<double>(gmst * 180.0L / kPi), 280.460618375, 1e-10);
    // One sidereal day later the angle is back within a hair.
    const Real later = GreenwichMeanSiderealTime(2451545.0L + 0.99726958L);
    // In that time the Earth turns by almost exactly 2 pi. Comparing with the unchanged start
    // value therefore also shows that the result is reduced to one turn; unreduced it would be
    // about 11.18.
    EXPECT_NEAR(static_cast<double>(later), 4.894961212823059, 1e-6);
}

TEST(Sgp4Ext, DayOfYearToDate) {
    // Day 1 is 1 January. January to May of 2023 have 151 days, so day 172 is 21 June. The
    // fraction .18986747 is 16404.549 s, which splits into 4 h, 33 min and 24.549 s.
    const DayOfYearDate d = DayOfYearToDate(2023, 172.18986747L);
    EXPECT_EQ(d.year, 2023);
    EXPECT_EQ(d.month, 6);
    EXPECT_EQ(d.day, 21);
    EXPECT_EQ(d.hour, 4);
    EXPECT_EQ(d.minute, 33);
    EXPECT_NEAR(static_cast<double>(d.second), 24.549, 5e-4);

    struct Case {
        int year;
        Real days;
        int y, mo, dd, h, mi;
        double s;
    };
    const Case table[] = {
        // 59.99995 s carries into the next minute.
        {2023, 172.0L + (4 * 3600 + 33 * 60 + 59.99995L) / 86400.0L, 2023, 6, 21, 4, 34, 0.0},
        // ... and on into the hour and the day.
        {2023, 172.0L + (23 * 3600 + 59 * 60 + 59.99995L) / 86400.0L, 2023, 6, 22, 0, 0, 0.0},
        // The last instant of the year becomes 1 January of the next one.
        {2023, 365.0L + 86399.99995L / 86400.0L, 2024, 1, 1, 0, 0, 0.0},
        // 59.9998 s stays.
        {2023, 1.0L + 59.9998L / 86400.0L, 2023, 1, 1, 0, 0, 59.9998},
        // Leap years: (year - 1900) divisible by 4.
        {2000, 60.5L, 2000, 2, 29, 12, 0, 0.0},
        {2023, 60.5L, 2023, 3, 1, 12, 0, 0.0},
        {2024, 366.0L, 2024, 12, 31, 0, 0, 0.0},
    };
    // The day value is printed on failure because the rows share the same checks and could not be
    // told apart otherwise.
    for (const Case& c : table) {
        const DayOfYearDate r = DayOfYearToDate(c.year, c.days);
        EXPECT_EQ(r.year, c.y) << static_cast<double>(c.days);
        EXPECT_EQ(r.month, c.mo) << static_cast<double>(c.days);
        EXPECT_EQ(r.day, c.dd) << static_cast<double>(c.days);
        EXPECT_EQ(r.hour, c.h) << static_cast<double>(c.days);
        EXPECT_EQ(r.minute, c.mi) << static_cast<double>(c.days);
        // A carried row must give 0 seconds and not the -0.00005 s left over from rounding up;
        // 2e-6 is tight enough to tell these apart.
        EXPECT_NEAR(static_cast<double>(r.second), c.s, 2e-6) << static_cast<double>(c.days);
    }
}

TEST(Sgp4Ext, PowerRemainderArcTanMagnitude) {
    struct P {
        Real b, e, expect;
    };
    // Besides plain powers the rows fix the special cases. 7 to the 1e-12 must give 1, although
    // the true value is about 2e-12 larger, so a tiny exponent counts as zero. For a negative
    // base, whole exponents keep their usual sign and 1/3 gives the real root -2, while 2/3 and
    // 0.5 give 0 instead of NaN.
    const P table[] = {
        {2.0L, 3.0L, 8.0L},          {4.0L, 0.5L, 2.0L},        {5e-12L, 2.0L, 0.0L},
        {7.0L, 1e-12L, 1.0L},        {-2.0L, 3.0L, -8.0L},      {-2.0L, 2.0L, 4.0L},
        {-8.0L, 1.0L / 3.0L, -2.0L}, {-8.0L, 2.0L / 3.0L, 0.0L}, {-4.0L, 0.5L, 0.0L},
    };
    for (const P& p : table)
        EXPECT_NEAR(static_cast<double>(Power(p.b, p.e)), static_cast<double>(p.expect), 1e-15)
            << static_cast<double>(p.b) << "^" << static_cast<double>(p.e);

    // The quotient is cut towards zero, so the remainder takes the sign of the dividend: -7.5 -
    // (-3 * 2) = -1.5, not 0.5.
    EXPECT_NEAR(static_cast<double>(Remainder(7.5L, 2.0L)), 1.5, 1e-18);
    EXPECT_NEAR(static_cast<double>(Remainder(-7.5L, 2.0L)), -1.5, 1e-18);

    EXPECT_NEAR(static_cast<double>(ArcTan2Pos(-1.0L, 0.0L)), 1.5 * M_PI, 1e-15);
    EXPECT_NEAR(static_cast<double>(ArcTan2Pos(0.0L, -1.0L)), M_PI, 1e-15);
    // The plain arc tangent here is -1e-30. Adding 2 pi to it rounds to exactly 2 pi, which lies
    // outside the half-open range [0, 2 pi), so this input needs care at both ends.
    EXPECT_GE(ArcTan2Pos(-1e-30L, 1.0L), 0.0L);
    EXPECT_LT(ArcTan2Pos(-1e-30L, 1.0L), kTwoPi);

    // The fourth member is the magnitude. Starting it at -1 shows that the call really writes it.
    Vector v{3, 4, 12, -1};
    VectorMagnitude(v);
    EXPECT_EQ(v.mag, 13.0L);
    // A length of 1e-7 has a squared sum of 1e-14, which is treated as zero, so the stored
    // magnitude is exactly 0.
    Vector tiny{1e-7L, 0, 0, -1};
    VectorMagnitude(tiny);
    EXPECT_EQ(tiny.mag, 0.0L);
}

TEST(Sgp4Unit, GravityConstantSets) {
    const GravityConstants& a = GetGravityConstants(wgs721_SGP4);
    const GravityConstants& b = GetGravityConstants(wgs72_SGP4);
    const GravityConstants& c = GetGravityConstants(wgs84_SGP4);
    EXPECT_EQ(a.xke, 0.0743669161L);
    EXPECT_EQ(a.radiusearthkm, 6378.135L);
    EXPECT_EQ(a.mu, 398600.79964L);
    // The first two xke values differ by about 3.3e-11 and the third by about 6e-8, so a tolerance
    // of 1e-16 would expose a mix-up between the sets.
    EXPECT_NEAR(static_cast<double>(b.xke), 0.07436691613317342, 1e-16);
    EXPECT_NEAR(static_cast<double>(c.xke), 0.07436685316871385, 1e-16);
    EXPECT_EQ(c.radiusearthkm, 6378.137L);
    EXPECT_EQ(c.j2, 0.00108262998905L);
    EXPECT_EQ(c.j3, -0.00000253215306L);
    EXPECT_EQ(c.j4, -0.00000161098761L);
    for (const GravityConstants* g : {&a, &b, &c}) {
        // Both sides perform the same single division on the same stored values, so exact equality
        // is fair.
        EXPECT_EQ(g->tumin, 1.0L / g->xke);
        EXPECT_EQ(g->j3oj2, g->j3 / g->j2);
    }
}

TEST(Sgp4Unit, TimeZeroReproducesTheInitialisedState) {
    // A near-Earth and a resonant deep-space set.
    const char* sets[][2] = {
        {kIssLine1, kIssLine2},
        {"1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
         "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380"},
    };
    // Member pointers let one loop compare these fields between two records. Atime is the time the
    // resonance integration has reached and T the time of the last propagation.
    Real ElSetRec::*fields[] = {&ElSetRec::No,    &ElSetRec::Aycof, &ElSetRec::Xlcof,
                                &ElSetRec::CON41, &ElSetRec::X1mth2, &ElSetRec::X7thm1,
                                &ElSetRec::Xli,   &ElSetRec::Xni,   &ElSetRec::Atime,
                                &ElSetRec::T,     &ElSetRec::GSTo,  &ElSetRec::MDot};
    for (auto& s : sets) {
        const ParsedElementSet p = ParseElementSet(s[0], s[1], wgs84_SGP4);
        const ElSetRec& init = p.SatRec;
        EXPECT_EQ(init.Init, 'n');
        EXPECT_EQ(init.Error, 0);
        // Propagate writes T, Error and Atime into the record it is given, so it works on a copy
        // and init stays as the reference.
        ElSetRec copy = init;
        Vector r0, v0;
        ASSERT_TRUE(Propagate(wgs84_SGP4, copy, 0.0L, r0, v0));
        for (auto f : fields) EXPECT_EQ(copy.*f, init.*f);

        // Both directions from epoch are valid and continuous.
        for (Real dt : {0.001L, -0.001L}) {
            ElSetRec c2 = init;
            Vector r, v;
            ASSERT_TRUE(Propagate(wgs84_SGP4, c2, dt, r, v));
            EXPECT_EQ(c2.T, dt);
            // The straight distance has no sign, so one expectation serves both directions. 0.001
            // min is 0.06 s, or about 0.46 km at 7.7 km/s, and the result must agree to one metre.
            const Real moved = std::sqrt((r.x - r0.x) * (r.x - r0.x) + (r.y - r0.y) * (r.y - r0.y) +
                                         (r.z - r0.z) * (r.z - r0.z));
            EXPECT_NEAR(static_cast<double>(moved), static_cast<double>(v0.mag * 0.06L), 1e-3);
        }
        // Magnitudes are stored with the vectors.
        EXPECT_NEAR(static_cast<double>(r0.mag),
                    std::sqrt(double(r0.x * r0.x + r0.y * r0.y + r0.z * r0.z)), 1e-9);
    }
}

TEST(Sgp4Unit, ResultsDoNotDependOnEarlierCalls) {
    // The resonance integration starts again at epoch on every call.
    const ParsedElementSet p = ParseElementSet(
        "1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
        "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380", wgs84_SGP4);
    // Without the half-day resonance there would be no integrator state to carry over, and the
    // comparison below would prove nothing.
    ASSERT_EQ(p.SatRec.IRez, 2);
    ElSetRec fresh = p.SatRec, used = p.SatRec;
    Vector r1, v1, r2, v2, scratch, scratchV;
    // The two scratch calls leave the integrator first far after epoch and then before it, so the
    // third call has to cross epoch with used state.
    Propagate(wgs84_SGP4, used, 5000.0L, scratch, scratchV);
    Propagate(wgs84_SGP4, used, -3000.0L, scratch, scratchV);
    Propagate(wgs84_SGP4, used, 4320.0L, r1, v1);
    Propagate(wgs84_SGP4, fresh, 4320.0L, r2, v2);
    EXPECT_EQ(r1.x, r2.x);
    EXPECT_EQ(r1.y, r2.y);
    EXPECT_EQ(v1.z, v2.z);
    // 4320 minutes is exactly six steps of 720, so the integrator has to stop on the requested
    // time itself.
    EXPECT_EQ(used.Atime, 6.0L * 720.0L);
}

TEST(Sgp4Unit, ResumedResonanceIntegrationMatchesAFreshStart) {
    // A kept record resumes from its last whole step; every answer must be
    // bit-identical to integrating from epoch, for both resonance kinds,
    // forwards, backwards and across epoch.
    struct Case {
        const char* l1;
        const char* l2;
        int irez;
    };
    const Case cases[] = {
        {"1 09880U 77021A   06176.56157475  .00000421  00000-0  10000-3 0  9814",
         "2 09880  64.5968 349.3786 7069051 270.0229  16.3320  2.00813614112380", 2},
        {"1 28626U 05008A   06176.46683397 -.00000205  00000-0  10000-3 0  2190",
         "2 28626   0.0019 286.9433 0000335  13.7918  55.6504  1.00270176  4891", 1},
    };
    // The order matters, since the kept record starts each entry where the one before left it. 719
    // and 720 lie on both sides of the first step, and 1500 and 1500.5 share the step at 1440.
    // 90000 to 89000 goes back from step 125 to step 123, and the signs change twice to cross
    // epoch.
    const Real times[] = {1.0L,    719.0L,   720.0L,  1500.0L, 1500.5L, 90000.0L,
                          89000.0L, -10.0L,  -2000.0L, -1999.0L, 3000.0L, 525600.0L};
    for (const Case& c : cases) {
        const ParsedElementSet p = ParseElementSet(c.l1, c.l2, wgs84_SGP4);
        ASSERT_EQ(p.SatRec.IRez, c.irez);
        // This record lives through the whole list of times, while fresh is copied anew for each
        // of them.
        ElSetRec kept = p.SatRec;
        for (Real t : times) {
            ElSetRec fresh = p.SatRec;
            Vector r1, v1, r2, v2;
            Propagate(wgs84_SGP4, kept, t, r1, v1);
            Propagate(wgs84_SGP4, fresh, t, r2, v2);
            EXPECT_EQ(r1.x, r2.x) << c.irez << " t=" << static_cast<double>(t);
            EXPECT_EQ(r1.y, r2.y);
            EXPECT_EQ(r1.z, r2.z);
            EXPECT_EQ(v1.x, v2.x);
            EXPECT_EQ(v1.z, v2.z);
            // The stopping step must match as well, because the next entry resumes from it.
            EXPECT_EQ(kept.Atime, fresh.Atime);
        }
    }
}

TEST(Sgp4Unit, SubOrbitalElementsStillPropagate) {
    // Perigee 51 km below the surface.
    const ParsedElementSet p = ParseElementSet(
        "1 28872U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
        "2 28872  96.4736 157.9986 0303955 244.0492 110.6523 16.46015938 10708", wgs84_SGP4);
    // Initialisation reports the low perigee through Error but still leaves a usable record;
    // Propagate then clears the code and succeeds.
    EXPECT_EQ(p.SatRec.Error, kSgp4SubOrbital);
    EXPECT_LT(p.SatRec.Altp, 0.0L);
    ElSetRec rec = p.SatRec;
    Vector r, v;
    EXPECT_TRUE(Propagate(wgs84_SGP4, rec, 5.0L, r, v));
    EXPECT_EQ(rec.Error, 0);
    // Five minutes add about 20.6 degrees to the mean anomaly of 110.65, giving about 131. That is
    // much nearer apogee than perigee, so the satellite is above the surface.
    EXPECT_GT(r.mag, 6378.137L);
    EXPECT_GT(v.mag, 7.0L);
}

TEST(Sgp4Unit, MethodAndResonanceOfExampleOrbits) {
    struct Case {
        Real revPerDay, ecc, inclDeg;
        char method;
        int irez;
    };
    const Case table[] = {
        {15.50230369L, 0.0005341L, 51.64L, 'n', 0},  // space station
        {1.48410059L, 0.7873881L, 63.0L, 'd', 0},    // deep space, outside both bands
        {1.00270000L, 0.0003L, 0.05L, 'd', 1},       // geosynchronous: one-day band
        {2.00600000L, 0.7100000L, 63.4L, 'd', 2},    // Molniya: half-day band, e >= 0.5
        {2.00600000L, 0.0050000L, 55.0L, 'd', 0},    // GPS-like: half-day but e < 0.5
    };
    for (const Case& c : table) {
        ElSetRec rec;
        // Only mean motion, eccentricity and inclination vary between rows, so these alone decide
        // the method and the resonance. Periods from 225 minutes up count as deep space: 15.5
        // rev/day is 92.9 minutes, 1.484 rev/day about 970.
        InitPropagator(wgs84_SGP4, 1, 20000.0L, 1e-4L, c.ecc, Deg(40), Deg(c.inclDeg), Deg(10),
                       RevPerDay(c.revPerDay), Deg(100), rec);
        EXPECT_EQ(rec.Method, c.method) << static_cast<double>(c.revPerDay);
        EXPECT_EQ(rec.IRez, c.irez) << static_cast<double>(c.revPerDay);
        EXPECT_EQ(rec.Error, 0);
        // Deep space uses the simplified drag terms.
        if (c.method == 'd') {
            EXPECT_EQ(rec.Isimp, 1);
        }
    }
}

TEST(Sgp4Unit, KeplerStepIsCutAtOneRadian) {
    // SolveKepler stores its corrections here from index 0 and their number in n, so the array
    // must hold the maximum of 10.
    Real steps[10];
    int n = 0;
    // Raw first step axnl sin u / (1 - axnl cos u) = 6.6 rad: cut to +1.
    KeplerResult k = SolveKepler(0.1L, 0.99L, 0.0L, steps, &n);
    ASSERT_GE(n, 2);
    EXPECT_EQ(steps[0], 1.0L);
    // Putting the answer back into the equation checks the solution itself, however many steps the
    // cut has cost.
    EXPECT_NEAR(static_cast<double>(k.eo1 - 0.99L * std::sin(k.eo1)), 0.1, 1e-12);
    // Mirror image: cut to -1.
    k = SolveKepler(-0.1L, 0.99L, 0.0L, steps, &n);
    EXPECT_EQ(steps[0], -1.0L);
    // A raw step of 0.98 rad is taken as it is.
    const Real raw = 0.8L * std::sin(1.3L) / (1.0L - 0.8L * std::cos(1.3L));
    // These two bounds keep the example useful: the raw step is about 0.981, so a limit of 0.95 in
    // place of 1 would be noticed.
    ASSERT_GT(raw, 0.95L);
    ASSERT_LT(raw, 1.0L);
    SolveKepler(1.3L, 0.8L, 0.0L, steps, &n);
    EXPECT_NEAR(static_cast<double>(steps[0]), static_cast<double>(raw), 1e-18);
    // Never more than 10 steps, and the last one is tiny when converged.
    EXPECT_LE(n, 10);
    EXPECT_LT(std::fabs(steps[n - 1]), 1e-12L);
}

TEST(Sgp4Unit, ErrorCodes) {
    // A low orbit with drag large enough to bring it down within a week.
    ElSetRec rec;
    InitPropagator(wgs84_SGP4, 2, 20000.0L, 0.5L, 0.001L, Deg(30), Deg(50), Deg(0),
                   RevPerDay(15.9L), Deg(10), rec);
    EXPECT_EQ(rec.Error, 0);
    Vector r, v;
    ElSetRec c = rec;
    EXPECT_FALSE(Propagate(wgs84_SGP4, c, 10000.0L, r, v));
    // Any nonzero code will do, as the point is that failure shows both in the return value and in
    // the record.
    EXPECT_NE(c.Error, 0);
    // The next call starts clean.
    c = rec;
    EXPECT_TRUE(Propagate(wgs84_SGP4, c, 1.0L, r, v));
    EXPECT_EQ(c.Error, 0);

    // Error 4 leaves zero vectors rather than stale ones.
    const ParsedElementSet p = ParseElementSet(
        "1 33333U 05037B   05333.02012661  .25992681  00000-0  24476-3 0  1534",
        "2 33333  96.4736 157.9986 9950000 244.0492 110.6523  4.00004038 10708", wgs72_SGP4);
    c = p.SatRec;
    // Nonzero start values make the zeros below proof that the failing call wrote the vector.
    r = Vector{1, 2, 3, 4};
    EXPECT_FALSE(Propagate(wgs72_SGP4, c, 25.0L, r, v));
    EXPECT_EQ(c.Error, kSgp4SemiLatusRectum);
    EXPECT_EQ(r.x, 0.0L);
    EXPECT_EQ(r.mag, 0.0L);
}
