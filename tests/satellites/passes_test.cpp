// The pass finder against a dense-sampling reference: every second of the
// window is looked at with the tick's propagation and topocentric
// arithmetic, the maximum of each pass again every 10 ms, and visibility
// is judged second by second. Station, polar, Molniya and geosynchronous
// element sets, from a high-latitude and a southern station.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "astro/bodies.h"
#include "satellites/elset.h"
#include "satellites/passes.h"
#include "satellites/tracking.h"
#include "support/testdirs.h"

using namespace velmora;
using namespace velmora::sat;

namespace {

const std::map<int, ElSetRec>& Sets() {
    static const std::map<int, ElSetRec> sets = [] {
        std::ifstream in(test::SourceDir() / "tests/satellites/data/passes.tle");
        std::map<int, ElSetRec> m;
        for (const NamedElementSet& s : ReadThreeLineSets(in, wgs84_SGP4)) m[s.NORADID] = s.SatRec;
        return m;
    }();
    return sets;
}

constexpr int kIss = 25544, kNoaa19 = 33591, kMolniya = 25485, kIntelsat701 = 22871, kGoes3 = 10953;

const PassObserver kTromso{69.65L, 18.96L, 100};       // high latitude
const PassObserver kLongyearbyen{78.22L, 15.65L, 0};   // higher still
const PassObserver kDunedin{-45.87L, 170.50L, 50};     // southern
const PassObserver kPuntaArenas{-53.16L, -70.91L, 0};  // southern
const PassObserver kResolute{74.70L, -94.83L, 60};     // high latitude, under an inclined geosynchronous orbit

struct RefPass {
    Real aos = 0, los = 0;  // seconds after the start: first and last second up
    Real tca = 0, maxEl = -90;
    bool visible = false;
    bool terminator = false;  // seen at some second and lit-but-bright or dark-but-shadowed at another
    bool upAtStart = false, upAtEnd = false;
};

// Elevation and position by the tick's arithmetic at `sec` seconds after
// the Julian date jd0; `work` is propagated forward (its resonance state
// carries on).
struct RefLook {
    Real el = -90;
    Vector r;
};
RefLook LookAt(ElSetRec& work, const PassObserver& o, Real jd0, Real sec) {
    const Real jd = jd0 + sec / 86400.0L;
    RefLook k;
    Vector v;
    Propagate(wgs84_SGP4, work, (jd - work.JDSatEpoch) * 1440.0L, k.r, v);
    if (!(k.r.mag > kEarthRadiusKm)) return k;
    const ObserverFrame f = MakeObserverFrame(GreenwichMeanSiderealTime(jd), o.Latitude, o.Longitude, o.AltitudeM);
    k.el = TopocentricElevation(ToTopocentric(f, k.r));
    return k;
}

// day; a pass still up after that day is cut at the window's edge, and so
// is the search for its maximum.
std::vector<RefPass> DensePasses(const ElSetRec& rec, const PassObserver& o, TDateTime start, Real days) {
    ElSetRec work = rec;
    const Real jd0 = WholeSecondJulianDate(start);
    const long n = std::lround(days * 86400);
    const long day = 86400;
    const long lo = LookAt(work, o, jd0, 0).el > 0 ? -day : 0;
    work = rec;
    std::vector<RefPass> out;
    bool up = false;
    RefPass cur;
    Real maxAll = -90, tcaAll = 0;
    bool sawLitBright = false, sawDarkShadow = false;
    auto close = [&](bool upAtEnd) {
        cur.upAtEnd = upAtEnd;
        if (!cur.upAtStart && !cur.upAtEnd) {
            cur.maxEl = maxAll;
            cur.tca = tcaAll;
        }
        cur.terminator = cur.visible && (sawLitBright || sawDarkShadow);
        if (cur.los >= 0 && cur.aos <= n) out.push_back(cur);
    };
    for (long s = lo;; ++s) {
        if (s > n && !up) break;
        if (s > n + day) {
            cur.los = n;
            close(true);
            up = false;
            break;
        }
        const RefLook k = LookAt(work, o, jd0, s);
        const bool u = k.el > 0;
        if (u && !up) {
            cur = RefPass{};
            maxAll = -90;
            cur.aos = s;
            cur.upAtStart = s == lo && lo < 0;
            if (cur.upAtStart) cur.aos = 0;
            sawLitBright = sawDarkShadow = false;
        }
        if (u) {
            if (k.el > maxAll) {
                maxAll = k.el;
                tcaAll = s;
            }
            if (s >= 0 && s <= n && k.el > cur.maxEl) {
                cur.maxEl = k.el;
                cur.tca = s;
            }
            if (k.el >= 10) {
                const TDateTime t = start + s / 86400.0;
                const SunPlace sun = SunPosition(t);
                const bool dark = EquatorialToHorizontal(sun.RA, sun.DEC, t, o.Latitude, o.Longitude).Elevation < -6;
                const bool lit = SatelliteSunlit(k.r, t);
                if (lit && dark) cur.visible = true;
                if (lit && !dark) sawLitBright = true;
                if (!lit && dark) sawDarkShadow = true;
            }
            cur.los = s;
        }
        if (!u && up) close(false);
        up = u;
    }
    // The maximum of each pass again, every 10 ms around the best second.
    for (RefPass& p : out) {
        ElSetRec w = rec;
        const bool clipped = p.upAtStart || p.upAtEnd;
        const Real best = p.tca;
        for (int i = -100; i <= 100; ++i) {
            const Real s = best + i / 100.0L;
            if (clipped && (s < 0 || s > n)) continue;
            const RefLook k = LookAt(w, o, jd0, s);
            if (k.el > p.maxEl) {
                p.maxEl = k.el;
                p.tca = s;
            }
        }
    }
    return out;
}

Real SecondsAfter(TDateTime start, TDateTime t) { return std::round((t - start) * 86400.0); }

struct Case {
    const char* name;
    int norad;
    PassObserver station;
    TDateTime start;
    double days;
    bool sharpMaximum;  // low orbits: TCA is checked to the second
    int minPasses;      // the table's cases are worth their name
};

const TDateTime kFeb17 = EncodeDateTime(2016, 2, 17, 0, 0, 0);

const Case kCases[] = {
    {"station set, high latitude", kIss, kTromso, kFeb17, 3, true, 5},
    {"station set, southern", kIss, kDunedin, kFeb17, 3, true, 15},
    {"polar orbiter, high latitude", kNoaa19, kLongyearbyen, kFeb17, 2, true, 20},
    {"polar orbiter, southern", kNoaa19, kPuntaArenas, kFeb17, 2, true, 10},
    {"Molniya, high latitude", kMolniya, kTromso, kFeb17, 3, false, 5},
    {"Molniya, southern", kMolniya, kDunedin, kFeb17, 3, false, 3},
    {"inclined geosynchronous, high latitude", kGoes3, kResolute, kFeb17, 3, false, 3},
    {"geosynchronous, southern", kIntelsat701, kPuntaArenas, kFeb17, 2, false, 1},
    {"geosynchronous, high latitude", kIntelsat701, kLongyearbyen, kFeb17, 2, false, 3},
};

class PassTable : public ::testing::TestWithParam<Case> {};

}  // namespace

TEST_P(PassTable, MatchesTheDenseReference) {
    const Case& c = GetParam();
    const ElSetRec& rec = Sets().at(c.norad);
    const std::vector<RefPass> ref = DensePasses(rec, c.station, c.start, c.days);
    const std::vector<SatellitePass> got = FindPasses(rec, c.station, c.start, c.days);
    ASSERT_GE(static_cast<int>(ref.size()), c.minPasses) << c.name;
    ASSERT_EQ(got.size(), ref.size()) << c.name;
    for (size_t i = 0; i < ref.size(); ++i) {
        const RefPass& r = ref[i];
        const SatellitePass& p = got[i];
        SCOPED_TRACE(std::string(c.name) + ", pass " + std::to_string(i));
        EXPECT_NEAR(SecondsAfter(c.start, p.AOS), r.aos, 1.0);
        EXPECT_NEAR(SecondsAfter(c.start, p.LOS), r.los, 1.0);
        EXPECT_EQ(p.UpAtStart, r.upAtStart);
        EXPECT_EQ(p.UpAtEnd, r.upAtEnd);
        EXPECT_NEAR(double(p.MaxElevation), double(r.maxEl), 0.01);
        if (c.sharpMaximum) {
            EXPECT_NEAR(SecondsAfter(c.start, p.TCA), double(r.tca), 1.0);
        } else {
            // A flat maximum: the reported instant stands within 0.01 degrees of it.
            ElSetRec w = rec;
            const RefLook k = LookAt(w, c.station, WholeSecondJulianDate(c.start), SecondsAfter(c.start, p.TCA));
            EXPECT_NEAR(double(k.el), double(r.maxEl), 0.01);
        }
        EXPECT_EQ(p.Visible, r.visible);
        EXPECT_GE(p.MaxElevation, 0);
        EXPECT_LE(p.AOS, p.TCA);
        EXPECT_LE(p.TCA, p.LOS);
    }
}

INSTANTIATE_TEST_SUITE_P(Passes, PassTable, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             std::string n = i.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(Passes, AzimuthsAreThoseOfTheRiseCulminationAndSet) {
    const ElSetRec& rec = Sets().at(kIss);
    const std::vector<SatellitePass> got = FindPasses(rec, kDunedin, kFeb17, 1);
    ASSERT_FALSE(got.empty());
    for (const SatellitePass& p : got) {
        const PassPoint a = LookAngles(rec, kDunedin, p.AOS);
        const PassPoint m = LookAngles(rec, kDunedin, p.TCA);
        const PassPoint l = LookAngles(rec, kDunedin, p.LOS);
        EXPECT_NEAR(double(p.AzimuthAOS), double(a.Azimuth), 0.1);
        EXPECT_NEAR(double(p.AzimuthTCA), double(m.Azimuth), 0.5);
        EXPECT_NEAR(double(p.AzimuthLOS), double(l.Azimuth), 0.1);
        EXPECT_NEAR(double(a.Elevation), 0.0, 0.2);
        EXPECT_NEAR(double(l.Elevation), 0.0, 0.2);
    }
}

TEST(Passes, ThePassUnderWayAtTheStartIsReportedWhole) {
    const ElSetRec& rec = Sets().at(kIss);
    const std::vector<SatellitePass> day = FindPasses(rec, kDunedin, kFeb17, 1);
    ASSERT_GE(day.size(), 2u);
    const SatellitePass& second = day[1];
    // Start half-way through the second pass.
    const TDateTime mid = second.TCA;
    const std::vector<SatellitePass> from = FindPasses(rec, kDunedin, mid, 0.5);
    ASSERT_FALSE(from.empty());
    EXPECT_DOUBLE_EQ(from[0].AOS, second.AOS);
    EXPECT_DOUBLE_EQ(from[0].LOS, second.LOS);
    EXPECT_FALSE(from[0].UpAtStart);
}

TEST(Passes, MaxPassesStopsTheSearch) {
    const ElSetRec& rec = Sets().at(kIss);
    PassOptions o;
    o.MaxPasses = 10;
    const std::vector<SatellitePass> ten = FindPasses(rec, kDunedin, kFeb17, 10, o);
    const std::vector<SatellitePass> all = FindPasses(rec, kDunedin, kFeb17, 10);
    ASSERT_EQ(ten.size(), 10u);
    ASSERT_GT(all.size(), 10u);
    for (size_t i = 0; i < ten.size(); ++i) EXPECT_DOUBLE_EQ(ten[i].AOS, all[i].AOS);
}

TEST(Passes, ANeverSettingGeosynchronousSetGivesOneAlwaysUpEntry) {
    const std::vector<SatellitePass> got = FindPasses(Sets().at(kIntelsat701), kPuntaArenas, kFeb17, 2);
    // Whether it is up at all from there decides between one entry and none.
    const PassPoint now = LookAngles(Sets().at(kIntelsat701), kPuntaArenas, kFeb17);
    if (now.Elevation > 0) {
        ASSERT_EQ(got.size(), 1u);
        EXPECT_TRUE(got[0].AlwaysUp());
        EXPECT_DOUBLE_EQ(got[0].AOS, kFeb17);
        EXPECT_NEAR(got[0].LOS, kFeb17 + 2, 1e-9);
    } else {
        EXPECT_TRUE(got.empty());
    }
}

TEST(Passes, VisibilityCasesAtTheTerminatorAreCovered) {
    // Over the table's low-orbit cases, some visible passes are lit only
    // for part of their high arc, or seen only once the sky is dark enough:
    // the rule is decided at the shadow edge or the -6 degree line there.
    int terminator = 0, visible = 0, hidden = 0;
    for (const Case& c : kCases) {
        if (!c.sharpMaximum) continue;
        for (const RefPass& r : DensePasses(Sets().at(c.norad), c.station, c.start, c.days)) {
            terminator += r.terminator;
            visible += r.visible;
            hidden += !r.visible && r.maxEl >= 10;
        }
    }
    EXPECT_GT(terminator, 0);
    EXPECT_GT(visible, 0);
    EXPECT_GT(hidden, 0);
}

TEST(Passes, APassThatIsNotVisibleSaysWhy) {
    // Low passes are too low; the others are hidden by a bright sky at
    // their highest point or by the Earth's shadow; visible ones give no reason.
    int tooLow = 0, daylight = 0, shadow = 0;
    for (const Case& c : kCases) {
        for (const SatellitePass& p : FindPasses(Sets().at(c.norad), c.station, c.start, c.days)) {
            SCOPED_TRACE(c.name);
            if (p.Visible) {
                EXPECT_EQ(p.WhyNotVisible, SatellitePass::Unseen::No);
                continue;
            }
            switch (p.WhyNotVisible) {
                case SatellitePass::Unseen::TooLow:
                    EXPECT_LT(p.MaxElevation, 10);
                    ++tooLow;
                    break;
                case SatellitePass::Unseen::Daylight: ++daylight; EXPECT_GE(p.MaxElevation, 10); break;
                case SatellitePass::Unseen::Shadow: ++shadow; EXPECT_GE(p.MaxElevation, 10); break;
                case SatellitePass::Unseen::No: ADD_FAILURE() << "a hidden pass without a reason"; break;
            }
        }
    }
    EXPECT_GT(tooLow, 0);
    EXPECT_GT(daylight, 0);
    EXPECT_GT(shadow, 0);
}

TEST(Passes, VisibilityFollowsTheSunAndTheShadowCylinder) {
    // The Sun's direction at noon of 2016-03-20 is close to the vernal
    // equinox direction (+x of the equatorial frame).
    const TDateTime t = EncodeDateTime(2016, 3, 20, 12, 0, 0);
    struct Row {
        Real x, y, z;
        bool lit;
    } rows[] = {
        {7000, 0, 0, true},      // towards the Sun
        {-7000, 0, 0, false},    // behind the Earth, on the axis
        {-7000, 0, 6300, false}, // behind, just inside the cylinder
        {-7000, 0, 6500, true},  // behind, just outside it
        {-7000, 6500, 0, true},
        {0, 0, 7000, true},      // over the pole
        {-42164, 0, 0, false},   // geosynchronous distance in the shadow
    };
    for (const Row& r : rows) {
        Vector v{r.x, r.y, r.z, 0};
        EXPECT_EQ(SatelliteSunlit(v, t), r.lit) << r.x << " " << r.y << " " << r.z;
    }
}

TEST(Passes, PassTrackRunsFromRiseToSet) {
    const ElSetRec& rec = Sets().at(kIss);
    const std::vector<SatellitePass> got = FindPasses(rec, kDunedin, kFeb17, 1);
    ASSERT_FALSE(got.empty());
    const std::vector<PassPoint> track = PassTrack(rec, kDunedin, got[0], 10);
    ASSERT_GE(track.size(), 3u);
    EXPECT_DOUBLE_EQ(track.front().Time, got[0].AOS);
    EXPECT_NEAR(track.back().Time, got[0].LOS, 1e-9);
    Real best = -90;
    for (const PassPoint& p : track) best = std::max(best, p.Elevation);
    EXPECT_LE(best, got[0].MaxElevation + 1e-9);
    EXPECT_GT(best, got[0].MaxElevation - 1.0);
}

TEST(Passes, NoWindowNoPasses) {
    EXPECT_TRUE(FindPasses(Sets().at(kIss), kDunedin, kFeb17, 0).empty());
    EXPECT_TRUE(FindPasses(Sets().at(kIss), kDunedin, kFeb17, -1).empty());
}

TEST(Passes, SeenWhenSunlightAndDarknessMeetAtAnyMomentOfTheHighPart) {
    // Synthetic passes over [0, len] seconds: the Sun's elevation and the
    // satellite's light margin (km; positive: sunlit) as straight lines.
    struct Line {
        Real at0, at1;  // value at 0 and at len
        Real operator()(Real t, Real len) const { return at0 + (at1 - at0) * t / len; }
    };
    struct Case {
        const char* name;
        Real len;
        Line sun, light;
        bool seen;
    };
    const Case cases[] = {
        // Begins in bright twilight, ends in darkness, lit throughout.
        {"three minutes from twilight into darkness", 180, {-3.0L, -7.0L}, {500, 400}, true},
        {"five minutes from twilight into darkness", 300, {-2.0L, -6.5L}, {800, 700}, true},
        {"from darkness into twilight", 240, {-8.0L, -4.0L}, {300, 300}, true},
        {"long pass, dark only at its very end", 3000, {-1.0L, -6.2L}, {900, 800}, true},
        {"dark and lit", 240, {-12, -12}, {200, 100}, true},
        {"twilight throughout", 300, {-3.0L, -5.9L}, {500, 500}, false},
        {"daylight throughout", 300, {10, 9}, {500, 500}, false},
        {"dark but in the shadow throughout", 300, {-15, -15}, {-50, -10}, false},
        // Darkness comes at 2/3 of the pass; the shadow at 1/2.
        {"shadow before darkness", 360, {-4.0L, -7.0L}, {100, -100}, false},
        // Darkness at 2/3 of the pass, the shadow a few seconds later: a
        // moment between two samples.
        {"a short moment between the samples", 240, {-4.0L, -7.0L}, {300, -100}, true},
    };
    for (const Case& c : cases) {
        auto sun = [&](Real t) { return c.sun(t, c.len); };
        auto light = [&](Real t) { return c.light(t, c.len); };
        EXPECT_EQ(SeenWithin(0, c.len, light, sun, -6.0L), c.seen) << c.name;
        // The same pass on another time scale (seconds from some start).
        EXPECT_EQ(SeenWithin(5000, 5000 + c.len, [&](Real t) { return light(t - 5000); },
                             [&](Real t) { return sun(t - 5000); }, -6.0L),
                  c.seen)
            << c.name << " later";
    }
    EXPECT_FALSE(SeenWithin(10, 5, [](Real) { return Real(1); }, [](Real) { return Real(-10); }, -6.0L));
}
