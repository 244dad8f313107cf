/*
 * Holds two checks, one for a band with its magnetic and geographic edges and one for the flat
 * point list made of two rings in a row. Both use ASSERT inside a void function, so a failure
 * leaves only the check and the calling test goes on.
 */
#pragma once
// Checks shared by the oval model tests: a ring of one band is complete,
// closed, finite and does not cross itself.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "ovals/ovals.h"

namespace velmora::test {

inline void ExpectSoundBand(const OvalBand& b, const std::string& what) {
    const bool south = b.hemisphere() == Hemisphere::South;
    for (int i = 0; i < kOvalSamples; ++i) {
        const auto k = static_cast<std::size_t>(i);
        const long double ce = b.EquatorwardColatitude[k], cp = b.PolewardColatitude[k];
        ASSERT_TRUE(std::isfinite(double(ce)) && std::isfinite(double(cp))) << what << " i=" << i;
        ASSERT_LT(cp, ce) << what << " i=" << i;  // poleward nearer the magnetic pole
        ASSERT_GT(cp, 0) << what << " i=" << i;
        ASSERT_LT(ce, 90) << what << " i=" << i;
        for (const GeoPoint* g : {&b.Equatorward[k], &b.Poleward[k]}) {
            ASSERT_TRUE(std::isfinite(double(g->Latitude)) && std::isfinite(double(g->Longitude)))
                << what << " i=" << i;
            ASSERT_GE(g->Longitude, -180.0L) << what;
            ASSERT_LT(g->Longitude, 180.0L) << what;
            if (south) {
                ASSERT_LT(g->Latitude, 0) << what;
            }
        }
    }
    // Samples 0 and 240 are both magnetic noon: the ring closes.
    EXPECT_NEAR(double(b.EquatorwardColatitude[0]), double(b.EquatorwardColatitude[240]), 1e-9) << what;
    EXPECT_NEAR(double(b.PolewardColatitude[0]), double(b.PolewardColatitude[240]), 1e-9) << what;
    for (const auto* pts : {&b.Equatorward, &b.Poleward}) {
        EXPECT_NEAR(double((*pts)[0].Latitude), double((*pts)[240].Latitude), 1e-9) << what;
        // Two equal places can lie on either side of the antimeridian. Longitudes -180 and
        // 179.9999 differ by 359.9999, and the smaller of this and its complement to 360 is the
        // true gap of 0.0001.
        const double dlon = std::fabs(double((*pts)[0].Longitude - (*pts)[240].Longitude));
        EXPECT_LT(std::min(dlon, 360 - dlon), 1e-9) << what;
    }
}

inline void ExpectSoundList(const TOvalPoints& pts, bool south, const std::string& what) {
    // Has to stop here on a wrong size, because the closing test below indexes up to point 481.
    ASSERT_EQ(pts.size(), std::size_t(kOvalPointCount)) << what;
    for (const TOvalPoint& p : pts) {
        ASSERT_TRUE(std::isfinite(p.latitude) && std::isfinite(p.Longitude)) << what;
        ASSERT_GE(p.Longitude, -180.0f) << what;
        ASSERT_LT(p.Longitude, 180.0f) << what;
        ASSERT_EQ(p.latitude < 0, south) << what;
    }
    // The rings start at 0 and 241 and have 241 points each, so their last points are 240 and 481.
    // The tolerance is wider than for a band because floats near 180 are about 0.000015 apart.
    for (int first : {0, 241}) {
        const TOvalPoint a = pts[std::size_t(first)], b = pts[std::size_t(first + 240)];
        EXPECT_NEAR(a.latitude, b.latitude, 1e-4) << what;
        const float d = std::fabs(a.Longitude - b.Longitude);
        EXPECT_LT(std::min(d, 360.0f - d), 1e-4) << what;
    }
}

}  // namespace velmora::test
