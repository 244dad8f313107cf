// Accuracy report: the mean-element positions of the Sun, Moon and planets
// against an independent high-precision ephemeris (libnova: VSOP87 for the
// Sun and planets, ELP 2000-82B for the Moon, the 43-term Pluto theory),
// over 101 dates from 1950 to 2050. It prints the largest and the mean
// angular error per body in degrees; the figures are informative and are
// not checked against a limit. The reference ignores the difference between
// UT and dynamical time (under 0.02 degrees for the Moon, far less for the
// rest).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

#include "astro/bodies.h"
#include "astro/timescales.h"

#ifdef VELMORA_HAVE_LIBNOVA
#include <libnova/libnova.h>
#endif

namespace {

[[maybe_unused]] double Separation(double ra1, double de1, double ra2, double de2) {
    const double r = M_PI / 180.0;
    const double c = std::sin(de1 * r) * std::sin(de2 * r) +
                     std::cos(de1 * r) * std::cos(de2 * r) * std::cos((ra1 - ra2) * r);
    return std::acos(std::fmin(1.0, std::fmax(-1.0, c))) / r;
}

#ifdef VELMORA_HAVE_LIBNOVA
// Geocentric RA/DEC (degrees) referred to the equinox of date, as the
// mean-element method gives them, and distance (AU). The library's
// positions are referred to J2000 and are precessed to the date.
void Reference(int body, double jd, double& ra, double& de, double& dist) {
    ln_equ_posn j2000{}, p{};
    switch (body) {
        case velmora::kSun: ln_get_solar_equ_coords(jd, &p); dist = ln_get_earth_solar_dist(jd); break;
        case velmora::kMoon: ln_get_lunar_equ_coords(jd, &p); dist = ln_get_lunar_earth_dist(jd) / 149597870.7; break;
        case velmora::kMercury: ln_get_mercury_equ_coords(jd, &p); dist = ln_get_mercury_earth_dist(jd); break;
        case velmora::kVenus: ln_get_venus_equ_coords(jd, &p); dist = ln_get_venus_earth_dist(jd); break;
        case velmora::kMars: ln_get_mars_equ_coords(jd, &p); dist = ln_get_mars_earth_dist(jd); break;
        case velmora::kJupiter: ln_get_jupiter_equ_coords(jd, &p); dist = ln_get_jupiter_earth_dist(jd); break;
        case velmora::kSaturn: ln_get_saturn_equ_coords(jd, &p); dist = ln_get_saturn_earth_dist(jd); break;
        case velmora::kUranus: ln_get_uranus_equ_coords(jd, &p); dist = ln_get_uranus_earth_dist(jd); break;
        case velmora::kNeptune: ln_get_neptune_equ_coords(jd, &p); dist = ln_get_neptune_earth_dist(jd); break;
        default: ln_get_pluto_equ_coords(jd, &p); dist = ln_get_pluto_earth_dist(jd);
    }
    j2000 = p;
    ln_get_equ_prec(&j2000, jd, &p);
    ra = p.ra;
    de = p.dec;
}
#endif

void BM_AccuracyReport(benchmark::State& state) {
#ifndef VELMORA_HAVE_LIBNOVA
    std::printf("accuracy report skipped: the reference ephemeris needs the Debian package libnova-dev\n");
    state.SkipWithError("libnova-dev not installed");
    for (auto _ : state) {
    }
#else
    double maxErr[velmora::kBodyCount] = {}, sumErr[velmora::kBodyCount] = {};
    double maxDist[velmora::kBodyCount] = {};
    int worstYear[velmora::kBodyCount] = {};
    int n = 0;
    for (auto _ : state) {
        velmora::Ephemeris eph;
        n = 0;
        for (int k = 0; k <= 100; ++k) {
            // 1950-01-01 to 2050-01-01 in steps of 365.24 days plus a drift
            // that moves the sample through the months and times of day.
            const velmora::TDateTime t = velmora::EncodeDateTime(1950, 1, 1) + k * 365.2422 + k * 3.71 - (k == 100 ? 371 : 0);
            velmora::UpdateBodies(eph, t);
            const double jd = static_cast<double>(velmora::JulianDate(t));
            for (int b = 0; b < velmora::kBodyCount; ++b) {
                double ra, de, dist;
                Reference(b, jd, ra, de, dist);
                const auto& body = eph.Bodies[b];
                const double err = Separation(static_cast<double>(body.RA), static_cast<double>(body.DEC), ra, de);
                sumErr[b] += err;
                if (err > maxErr[b]) {
                    maxErr[b] = err;
                    worstYear[b] = 1950 + k;
                }
                maxDist[b] = std::fmax(maxDist[b], std::fabs(static_cast<double>(body.DISTANCE) - dist) / dist);
            }
            ++n;
        }
    }
    std::printf("\nMean-element positions against VSOP87 / ELP 2000-82B (libnova), %d dates 1950-2050\n", n);
    std::printf("%-8s %12s %12s %10s %16s\n", "body", "max err deg", "mean err deg", "worst year", "max dist err %");
    const char* names[] = {"Sun", "Moon", "Mercury", "Venus", "Mars", "Jupiter", "Saturn", "Uranus", "Neptune", "Pluto"};
    for (int b = 0; b < velmora::kBodyCount; ++b) {
        // The Sun's DISTANCE is fixed at 1 AU by design; its error is not a position error.
        std::printf("%-8s %12.4f %12.4f %10d %16.3f\n", names[b], maxErr[b], sumErr[b] / (n * state.iterations()),
                    worstYear[b], 100.0 * maxDist[b]);
        state.counters[std::string("max_deg_") + names[b]] = maxErr[b];
    }
#endif
}
BENCHMARK(BM_AccuracyReport)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
