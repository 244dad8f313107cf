#include "satellites/passes.h"

#include <algorithm>
#include <cmath>

#include "astro/bodies.h"
#include "satellites/tracking.h"

namespace velmora::sat {

namespace {

constexpr Real kDeg = kPi / 180.0L;
constexpr Real kSecondsPerDay = 86400.0L;
constexpr Real kEarthPolarRadiusKm = kEarthRadiusKm * (1.0L - kEarthFlattening);
constexpr Real kEarthRotation = 7.2921158553e-5L;  // rad/s
constexpr Real kLookaround = kSecondsPerDay;       // how far a pass under way is followed outside the window
constexpr Real kPeakTolerance = 4e-3L;             // s: 0.004 degrees at 1 degree/s

Real Clamp(Real x, Real lo, Real hi) { return std::min(std::max(x, lo), hi); }

// The elevation and the rest of one look at the satellite, t in seconds
// after the whole-second start.
struct Look {
    Real t = 0;
    Real el = -90, az = 0;
    Vector r;
    Real psi = kPi;   // angle at the Earth's centre between site and satellite, rad
    bool ok = false;  // a position above the surface
};

// Samples the satellite for one observer. Positions come from copies of a
// base record whose resonance integrator is kept at or before every time
// asked for, so a resonant deep-space set is not integrated from epoch on
// every look.
class Scanner {
public:
    Scanner(const ElSetRec& rec, const PassObserver& obs, TDateTime start)
        : base_(rec), work_(rec), site_(MakeObserverSite(obs.Latitude, obs.Longitude, obs.AltitudeM)) {
        const DateTimeParts p = DecodeDateTime(start);
        start_ = EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second);
        jd0_ = WholeSecondJulianDate(start_);
        const Real periodMin = rec.No > 0 ? kTwoPi / rec.No : 1440.0L;
        step_ = Clamp(periodMin * 60.0L / 100.0L, 10.0L, 900.0L);
        // Largest radius the orbit reaches and fastest angular motion over
        // the ground: bounds for how soon a satellite below the horizon can
        // rise.
        const GravityConstants& g = GetGravityConstants(wgs84_SGP4);
        const Real e = Clamp(rec.Ecco, 0.0L, 0.99L);
        const Real aKm = std::pow(g.xke / std::max(rec.No, 1e-9L), 2.0L / 3.0L) * g.radiusearthkm;
        const Real rApo = aKm * (1.0L + e) * 1.02L + 50.0L;
        const Real nRad = std::sqrt(g.mu / (aKm * aKm * aKm));
        omegaMax_ = 1.2L * nRad * std::sqrt(1.0L + e) / std::pow(1.0L - e, 1.5L) + kEarthRotation;
        const Real siteR = kEarthPolarRadiusKm + std::min<Real>(obs.AltitudeM, 0.0L) / 1000.0L;
        horizonAngle_ = std::acos(Clamp(siteR / rApo, -1.0L, 1.0L)) + 1.0L * kDeg;
        deepSpace_ = rec.Method == 'd';
        if (rec.IRez != 0) Prime(-kLookaround - step_);
    }

    TDateTime ToTime(Real t) const { return start_ + static_cast<double>(t / kSecondsPerDay); }
    TDateTime Start() const { return start_; }
    Real Step() const { return step_; }

    // Moves the resonance integrator on to t (in steps of half a day or
    // more); every later look must be at t or after.
    void Prime(Real t) {
        if (base_.IRez == 0 || t < primedAt_ + 43200.0L) return;
        Vector r, v;
        ElSetRec copy = base_;
        Propagate(wgs84_SGP4, copy, (jd0_ + t / kSecondsPerDay - copy.JDSatEpoch) * 1440.0L, r, v);
        base_.Atime = copy.Atime;
        base_.Xli = copy.Xli;
        base_.Xni = copy.Xni;
        primedAt_ = t;
    }

    Look At(Real t) const {
        Look k;
        k.t = t;
        const Real jd = jd0_ + t / kSecondsPerDay;
        Vector v;
        if (deepSpace_) {
            // The deep-space branch rewrites some constants of the record
            // it propagates: a copy of the primed record every time.
            ElSetRec copy = base_;
            Propagate(wgs84_SGP4, copy, (jd - copy.JDSatEpoch) * 1440.0L, k.r, v);
        } else {
            // The near-Earth branch writes only the time and the error code.
            Propagate(wgs84_SGP4, work_, (jd - work_.JDSatEpoch) * 1440.0L, k.r, v);
        }
        if (!(k.r.mag > kEarthRadiusKm)) return k;  // not computed, or below the surface
        k.ok = true;
        const ObserverFrame site = MakeObserverFrame(site_, GreenwichMeanSiderealTime(jd));
        const Topocentric topo = ToTopocentric(site, k.r);
        k.el = TopocentricElevation(topo);
        if (!TopocentricAzimuth(topo, k.az)) k.az = 0;  // overhead: any direction
        if (k.el <= 0) {
            const Real sr = std::sqrt(site.siteX * site.siteX + site.siteY * site.siteY + site.siteZ * site.siteZ);
            const double c = static_cast<double>((k.r.x * site.siteX + k.r.y * site.siteY + k.r.z * site.siteZ) /
                                                 (k.r.mag * sr));
            k.psi = std::acos(std::clamp(c, -1.0, 1.0));
        }
        return k;
    }

    // A step from a look below the horizon that cannot jump over a rise.
    Real StepFrom(const Look& k) const {
        if (!k.ok || k.el > 0) return step_;
        return std::max(step_, (k.psi - horizonAngle_) / omegaMax_);
    }

private:
    ElSetRec base_;          // deep space: resonance integrator primed
    mutable ElSetRec work_;  // near-Earth: propagated in place
    ObserverSite site_;
    TDateTime start_ = 0;
    Real jd0_ = 0;
    Real step_ = 60;
    Real omegaMax_ = 1e-3L;
    Real horizonAngle_ = 0.5L;
    bool deepSpace_ = false;
    Real primedAt_ = -1e300L;
};

// A zero of f between a and b, where f has opposite signs, by false
// position with the Illinois change. Returns the last bracket: `below`
// where f <= 0, `above` where f > 0, less than `tolerance` apart.
struct Bracket {
    Real below, above;
    Real Middle() const { return 0.5L * (below + above); }
};
template <class F>
Bracket FindZero(F&& f, Real a, Real fa, Real b, Real fb, Real tolerance) {
    int side = 0;
    for (int i = 0; i < 100 && std::fabs(b - a) > tolerance; ++i) {
        Real x = (a * fb - b * fa) / (fb - fa);
        const Real w = std::fabs(b - a);
        if (!(std::fabs(x - a) > 1e-3L * w && std::fabs(b - x) > 1e-3L * w)) x = 0.5L * (a + b);
        const Real fx = f(x);
        if ((fx > 0) == (fb > 0)) {
            b = x;
            fb = fx;
            if (side == -1) fa *= 0.5L;
            side = -1;
        } else {
            a = x;
            fa = fx;
            if (side == +1) fb *= 0.5L;
            side = +1;
        }
    }
    return fa > 0 ? Bracket{b, a} : Bracket{a, b};
}

// The maximum of the elevation in [a, b] starting from an interior look x
// at least as high as both ends (Brent's method on the negated elevation).
Look FindPeak(const Scanner& s, Real a, Real b, const Look& x0) {
    constexpr Real kGold = 0.3819660112501051518L;
    Look x = x0, w = x0, v = x0;
    Real d = 0, e = 0;
    for (int i = 0; i < 100; ++i) {
        const Real m = 0.5L * (a + b);
        const Real tol = kPeakTolerance;
        if (std::fabs(x.t - m) <= 2 * tol - 0.5L * (b - a)) break;
        bool golden = true;
        if (std::fabs(e) > tol) {
            // Parabola through x, w, v (on -el).
            const Real fx = -x.el, fw = -w.el, fv = -v.el;
            Real r = (x.t - w.t) * (fx - fv);
            Real q = (x.t - v.t) * (fx - fw);
            Real p = (x.t - v.t) * q - (x.t - w.t) * r;
            q = 2 * (q - r);
            if (q > 0) p = -p;
            q = std::fabs(q);
            const Real etemp = e;
            e = d;
            if (std::fabs(p) < std::fabs(0.5L * q * etemp) && p > q * (a - x.t) && p < q * (b - x.t)) {
                d = p / q;
                const Real u = x.t + d;
                if (u - a < 2 * tol || b - u < 2 * tol) d = (m >= x.t) ? tol : -tol;
                golden = false;
            }
        }
        if (golden) {
            e = (x.t >= m) ? a - x.t : b - x.t;
            d = kGold * e;
        }
        const Real ut = std::fabs(d) >= tol ? x.t + d : x.t + (d > 0 ? tol : -tol);
        const Look u = s.At(ut);
        if (u.el >= x.el) {
            if (ut >= x.t) a = x.t; else b = x.t;
            v = w;
            w = x;
            x = u;
        } else {
            if (ut < x.t) a = ut; else b = ut;
            if (u.el >= w.el || w.t == x.t) {
                v = w;
                w = u;
            } else if (u.el >= v.el || v.t == x.t || v.t == w.t) {
                v = u;
            }
        }
    }
    return x;
}

// The top of the parabola through three looks (the middle one highest):
// a cheap estimate of how high the satellite gets between them.
Real ParabolaTop(const Look& a, const Look& b, const Look& c) {
    const Real d1 = (b.el - a.el) / (b.t - a.t), d2 = (c.el - b.el) / (c.t - b.t);
    const Real curv = (d2 - d1) / (c.t - a.t);
    if (!(curv < 0)) return b.el;
    const Real t = 0.5L * (a.t + b.t) - d1 / (2 * curv);
    return a.el + d1 * (t - a.t) + curv * (t - a.t) * (t - b.t);
}

// The horizon crossing between a look below (or on) the horizon and one
// above it: the whole second above the horizon next to it, as the tick
// would first (or last) show the satellite up.
Look Crossing(const Scanner& s, const Look& lo, const Look& hi) {
    const Bracket br = FindZero([&](Real x) { return s.At(x).el; }, lo.t, lo.el, hi.t, hi.el, 0.9L);
    const Real dir = br.above > br.below ? 1 : -1;
    const Real k = dir > 0 ? std::floor(br.below) + 1 : std::ceil(br.below) - 1;  // next whole second towards `above`
    if ((k - br.above) * dir >= 0) return s.At(k);
    const Look x = s.At(k);
    return x.el > 0 ? x : s.At(k + dir);
}

// Sunlight of the satellite as a sign: positive in sunlight.
Real LightMargin(const Vector& r, const SunPlace& sun) {
    const Real cd = std::cos(sun.DEC * kDeg);
    const Real sx = cd * std::cos(sun.RA * kDeg), sy = cd * std::sin(sun.RA * kDeg), sz = std::sin(sun.DEC * kDeg);
    const Real along = r.x * sx + r.y * sy + r.z * sz;
    if (along >= 0) return r.mag;  // day side
    const Real px = r.x - along * sx, py = r.y - along * sy, pz = r.z - along * sz;
    return std::sqrt(px * px + py * py + pz * pz) - kEarthRadiusKm;
}

// Whether the satellite is seen at some moment of [t1, t2] (it is at least
// the visibility height throughout): lit while the Sun is low enough.
bool VisibleWithin(const Scanner& s, const PassObserver& obs, Real t1, Real t2, Real sunMax) {
    auto sunElevation = [&](Real t) {
        const TDateTime when = s.ToTime(t);
        const SunPlace sun = SunPosition(when);
        return EquatorialToHorizontal(sun.RA, sun.DEC, when, obs.Latitude, obs.Longitude).Elevation;
    };
    auto light = [&](Real t) {
        const Look k = s.At(t);
        return k.ok ? LightMargin(k.r, SunPosition(s.ToTime(t))) : -1.0L;
    };
    return SeenWithin(t1, t2, light, sunElevation, sunMax);
}

// A pass being assembled from looks.
struct OpenPass {
    Look aos, los;
    Look top;    // the highest look so far
    Look topIn;  // the highest look up to the end of the search
    bool upAtStart = false, upAtEnd = false;
    void Consider(const Look& k, Real end) {
        if (k.el > top.el) top = k;
        if (k.t <= end && k.el > topIn.el) topIn = k;
    }
};

}  // namespace

bool SeenWithin(Real t1, Real t2, const std::function<Real(Real)>& light,
                const std::function<Real(Real)>& sunElevation, Real sunMax) {
    if (!(t2 >= t1)) return false;
    struct State {
        Real t, lit, dark;
    };
    auto stateAt = [&](Real t) { return State{t, light(t), sunMax - sunElevation(t)}; };
    const Real width = t2 - t1;
    // Over an hour the Sun's elevation moves by a few degrees at most, and
    // around its lowest point by far less: a Sun a degree too high at both
    // ends stays too high in between.
    if (width <= 3600 && sunElevation(t1) > sunMax + 1 && sunElevation(t2) > sunMax + 1) return false;
    // Samples two minutes apart (more for long passes): neither the Sun's
    // elevation nor the shadow of a satellite changes twice in between.
    const int n = std::max(1, static_cast<int>(std::ceil(width / std::max(120.0L, width / 500.0L))));
    std::vector<Real> cuts{t1, t2};
    State prev = stateAt(t1);
    if (prev.lit > 0 && prev.dark > 0) return true;
    for (int i = 1; i <= n; ++i) {
        const State cur = stateAt(t1 + width * i / n);
        if (cur.lit > 0 && cur.dark > 0) return true;
        // Where either condition changes between the samples, the moments
        // on both sides of the change are tested too.
        if ((prev.lit > 0) != (cur.lit > 0))
            cuts.push_back(FindZero([&](Real x) { return stateAt(x).lit; }, prev.t, prev.lit, cur.t, cur.lit, 0.1L).Middle());
        if ((prev.dark > 0) != (cur.dark > 0))
            cuts.push_back(FindZero([&](Real x) { return stateAt(x).dark; }, prev.t, prev.dark, cur.t, cur.dark, 0.1L).Middle());
        prev = cur;
    }
    std::sort(cuts.begin(), cuts.end());
    for (size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (cuts[i + 1] - cuts[i] < 1e-3L) continue;
        const State m = stateAt(0.5L * (cuts[i] + cuts[i + 1]));
        if (m.lit > 0 && m.dark > 0) return true;
    }
    return false;
}

bool SatelliteSunlit(const Vector& r, TDateTime t) {
    Vector rr = r;
    VectorMagnitude(rr);
    return LightMargin(rr, SunPosition(t)) > 0;
}

PassPoint LookAngles(const ElSetRec& rec, const PassObserver& observer, TDateTime t) {
    const Scanner s(rec, observer, t);
    const Look k = s.At(0);
    return {s.Start(), k.az, k.el};
}

std::vector<SatellitePass> FindPasses(const ElSetRec& rec, const PassObserver& observer, TDateTime start,
                                      Real days, const PassOptions& options) {
    std::vector<SatellitePass> out;
    if (!(days > 0)) return out;
    Scanner s(rec, observer, start);
    const Real end = days * kSecondsPerDay;

    auto finish = [&](OpenPass& p) {
        SatellitePass r;
        r.AOS = s.ToTime(p.aos.t);
        r.LOS = s.ToTime(p.los.t);
        r.TCA = s.ToTime(std::round(p.top.t));
        r.MaxElevation = p.top.el;
        r.AzimuthAOS = p.aos.az;
        r.AzimuthTCA = p.top.az;
        r.AzimuthLOS = p.los.az;
        r.UpAtStart = p.upAtStart;
        r.UpAtEnd = p.upAtEnd;
        if (p.top.el >= options.VisibleMinElevation) {
            // The part of the pass at the visibility height or above.
            const Real lv = options.VisibleMinElevation;
            const Real a = p.aos.el >= lv ? p.aos.t
                                          : FindZero([&](Real x) { return s.At(x).el - lv; }, p.aos.t,
                                                     p.aos.el - lv, p.top.t, p.top.el - lv, 0.5L).Middle();
            const Real b = p.los.el >= lv ? p.los.t
                                          : FindZero([&](Real x) { return s.At(x).el - lv; }, p.top.t,
                                                     p.top.el - lv, p.los.t, p.los.el - lv, 0.5L).Middle();
            r.Visible = VisibleWithin(s, observer, a, b, options.SunMaxElevation);
        }
        if (!r.Visible) {
            if (p.top.el < options.VisibleMinElevation) {
                r.WhyNotVisible = SatellitePass::Unseen::TooLow;
            } else {
                const TDateTime when = s.ToTime(p.top.t);
                const SunPlace sun = SunPosition(when);
                const Real sunEl =
                    EquatorialToHorizontal(sun.RA, sun.DEC, when, observer.Latitude, observer.Longitude).Elevation;
                r.WhyNotVisible = sunEl > options.SunMaxElevation ? SatellitePass::Unseen::Daylight
                                                                  : SatellitePass::Unseen::Shadow;
            }
        }
        out.push_back(r);
    };
    auto enough = [&] { return options.MaxPasses > 0 && static_cast<int>(out.size()) >= options.MaxPasses; };

    Look prev = s.At(0);
    bool inPass = false;
    OpenPass open;
    Look before = prev;  // the look before `prev`
    bool haveBefore = false;
    if (prev.el > 0) {
        // Under way at the start: follow it back to its rise.
        inPass = true;
        std::vector<Look> back{prev};
        while (back.back().el > 0 && back.back().t > -kLookaround)
            back.push_back(s.At(std::max(back.back().t - s.Step(), -kLookaround)));
        std::reverse(back.begin(), back.end());  // oldest first
        if (back.front().el > 0) {
            open.aos = back.back();  // up all along: the search starts with it
            open.upAtStart = true;
        } else {
            open.aos = Crossing(s, back[0], back[1]);
        }
        // The highest point before the start; a pass clipped at the start
        // has its maximum searched from the start on.
        size_t top = back.size() - 1;
        if (!open.upAtStart) {
            for (size_t i = 0; i < back.size(); ++i)
                if (back[i].el > back[top].el) top = i;
        }
        open.Consider(back[top], end);
        if (top > 0 && top + 1 < back.size())
            open.Consider(FindPeak(s, back[top - 1].t, back[top + 1].t, back[top]), end);
        if (back.size() >= 2 && !open.upAtStart) {
            before = back[back.size() - 2];
            haveBefore = true;
        }
    }
    const int maxLooks = 5000000;
    for (int guard = 0; guard < maxLooks; ++guard) {
        if (!inPass && prev.t >= end) break;
        if (inPass && prev.t >= end + kLookaround) {
            open.los = s.At(end);
            open.upAtEnd = true;
            open.Consider(open.los, end);
            open.top = open.topIn;
            finish(open);
            inPass = false;
            break;
        }
        s.Prime(haveBefore ? before.t : prev.t);
        const Look cur = s.At(prev.t + s.StepFrom(prev));
        if (!inPass && cur.el > 0) {
            if (cur.t >= end && prev.t >= end) break;
            inPass = true;
            open = OpenPass{};
            open.aos = Crossing(s, prev, cur);
            if (open.aos.t >= end) break;
            open.Consider(cur, end);
        }
        // A maximum between `before` and `cur`.
        if (haveBefore && before.el < prev.el && prev.el >= cur.el) {
            if (inPass || prev.el > 0) {
                const Look peak = FindPeak(s, before.t, cur.t, prev);
                open.Consider(peak, end);
            } else if (cur.el <= 0 && prev.ok && ParabolaTop(before, prev, cur) > -3) {
                // Below the horizon at every look; a short pass may still
                // rise between them.
                const Look peak = FindPeak(s, before.t, cur.t, prev);
                if (peak.el > 0 && peak.t >= 0 && peak.t < end) {
                    OpenPass g;
                    g.aos = Crossing(s, before, peak);
                    g.los = Crossing(s, cur, peak);
                    g.top = peak;
                    finish(g);
                    if (enough()) return out;
                }
            }
        }
        if (inPass) open.Consider(cur, end);
        if (inPass && cur.el <= 0) {
            open.los = Crossing(s, cur, prev);
            inPass = false;
            if (open.los.t >= 0) finish(open);
            if (enough()) return out;
        }
        before = prev;
        haveBefore = true;
        prev = cur;
    }
    std::sort(out.begin(), out.end(), [](const SatellitePass& a, const SatellitePass& b) { return a.AOS < b.AOS; });
    return out;
}

std::vector<PassPoint> PassTrack(const ElSetRec& rec, const PassObserver& observer, const SatellitePass& pass,
                                 int stepSeconds) {
    std::vector<PassPoint> out;
    const Scanner s(rec, observer, pass.AOS);
    const Real length = std::round((pass.LOS - pass.AOS) * kSecondsPerDay);
    const Real step = std::max(1, stepSeconds);
    for (Real t = 0;; t += step) {
        const Real tt = std::min(t, length);
        const Look k = s.At(tt);
        out.push_back({s.ToTime(tt), k.az, k.el});
        if (tt >= length) break;
    }
    return out;
}

}  // namespace velmora::sat
