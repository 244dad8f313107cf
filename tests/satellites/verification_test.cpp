// Every set of the published verification file with the WGS-72 constants,
// compared line by line with the reference program's listing.

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "satellites/elset.h"
#include "support/testdirs.h"

using namespace velmora::sat;

namespace {

struct RefLine {
    double t, r[3], v[3];
};
struct RefSet {
    int satnum;
    std::vector<RefLine> lines;
};

std::vector<RefSet> LoadReference() {
    std::ifstream in(velmora::test::SourceDir() / "tests/satellites/data/tcppver.out");
    std::vector<RefSet> sets;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<std::string> w;
        for (std::string s; ls >> s;) w.push_back(s);
        if (w.empty()) continue;
        if (w.size() == 2 && w[1] == "xx") {
            sets.push_back({std::stoi(w[0]), {}});
            continue;
        }
        RefLine r{};
        r.t = std::stod(w.at(0));
        for (int i = 0; i < 3; ++i) r.r[i] = std::stod(w.at(1 + i));
        for (int i = 0; i < 3; ++i) r.v[i] = std::stod(w.at(4 + i));
        sets.back().lines.push_back(r);
    }
    return sets;
}

// Lines where a deliberate property of this propagator moves the result
// away from the reference listing. Each was traced by switching that one
// property back to the reference behaviour, which brought the lines within
// the 1 mm / 1e-6 km/s tolerance; the bounds here are the observed sizes
// rounded up, so the exception cannot hide anything larger.
struct Excepted {
    int satnum;
    double from, to;  // minutes since epoch, inclusive
    double maxKm, maxKmPerS;
    const char* reason;
};
const Excepted kExcepted[] = {
    {23333, 0, 720, 5.0e-6, 3.0e-9,
     "80-bit epoch: the reference keeps the epoch as one double Julian date (rounded by up to "
     "4.7e-10 d); rounding our epoch the same way removes the difference (4.2 mm at t=0, "
     "1.1 mm at 720 min)"},
    {23599, 420, 720, 1.0, 4.0e-4,
     "node normalisation: in the Lyddane branch the node is always raised by 2 pi when "
     "negative; the reference listing was made without that step (0.26..0.96 km)"},
    {33334, 0, 0, 1.0e30, 1.0e30,
     "error 3 already at t = 0: the reference program printed the stale vector of the "
     "previous set because its propagation returned without computing one"},
    {33335, 0, 1440, 5.0e-2, 2.0e-6,
     "mean eccentricity: only a negative value is replaced by 1e-6; the reference also "
     "raised this set's 4e-7 to 1e-6 (2.0..4.6 cm, 1.3e-6..1.9e-6 km/s)"},
};

const Excepted* FindExcepted(int satnum, double t) {
    for (const Excepted& e : kExcepted)
        if (e.satnum == satnum && t >= e.from - 1e-9 && t <= e.to + 1e-9) return &e;
    return nullptr;
}

}  // namespace

TEST(Verification, EverySetMatchesTheReferenceListing) {
    std::ifstream in(velmora::test::SourceDir() / "tests/satellites/data/SGP4-VER.TLE");
    ASSERT_TRUE(in) << "verification file missing";
    const std::vector<VerificationCase> cases = ReadVerificationFile(in);
    const std::vector<RefSet> ref = LoadReference();
    ASSERT_EQ(cases.size(), 33u);
    ASSERT_EQ(cases.size(), ref.size());

    int compared = 0, excepted = 0;
    for (size_t k = 0; k < cases.size(); ++k) {
        const VerificationRun run = RunVerificationCase(cases[k], wgs72_SGP4);
        const RefSet& rs = ref[k];
        ASSERT_EQ(run.SatNum, rs.satnum);
        // The same number of lines: every set stops where the reference stops.
        ASSERT_EQ(run.points.size(), rs.lines.size()) << "set " << rs.satnum;
        for (size_t i = 0; i < rs.lines.size(); ++i) {
            const RefLine& r = rs.lines[i];
            const VerificationPoint& p = run.points[i];
            ASSERT_NEAR(static_cast<double>(p.tsince), r.t, 1e-8);
            double dr = 0, dv = 0;
            dr = std::max({std::fabs(double(p.r.x) - r.r[0]), std::fabs(double(p.r.y) - r.r[1]),
                           std::fabs(double(p.r.z) - r.r[2])});
            dv = std::max({std::fabs(double(p.v.x) - r.v[0]), std::fabs(double(p.v.y) - r.v[1]),
                           std::fabs(double(p.v.z) - r.v[2])});
            const Excepted* e = FindExcepted(rs.satnum, r.t);
            // The listing prints 8 decimals of km and 9 of km/s: allow half a
            // unit of its last digit on top of the tolerance.
            if (!e) {
                EXPECT_LE(dr, 1.0e-6 + 5e-9) << "set " << rs.satnum << " t=" << r.t;
                EXPECT_LE(dv, 1.0e-6 + 5e-10) << "set " << rs.satnum << " t=" << r.t;
                ++compared;
            } else {
                EXPECT_LE(dr, e->maxKm) << "set " << rs.satnum << " t=" << r.t << ": " << e->reason;
                EXPECT_LE(dv, e->maxKmPerS) << "set " << rs.satnum << " t=" << r.t;
                ++excepted;
            }
        }
    }
    // 700 listing lines less the 33 set headers.
    EXPECT_EQ(compared + excepted, 667);
    EXPECT_EQ(excepted, 7 + 16 + 1 + 73);
}

TEST(Verification, ErrorCodesEndTheSetsLikeTheReference) {
    std::ifstream in(velmora::test::SourceDir() / "tests/satellites/data/SGP4-VER.TLE");
    const std::vector<VerificationCase> cases = ReadVerificationFile(in);
    struct Expect {
        int satnum;
        int initError, stopError;
        double stopTime;
    };
    // Sub-orbital, decaying and degenerate sets of the file.
    const Expect table[] = {
        {28872, 5, 6, 55.0},             // perigee -51 km: initialises with 5, decays at 55 min
        {29141, 0, 6, 440.0},            // last stage of decay
        {22312, 0, 1, 494.2028672},      // mean elements break down before decay
        {28350, 0, 1, 1560.0},
        {33333, 5, 4, 25.0},             // e = 0.995: semi-latus rectum < 0
        {33334, 3, 3, 0.0},              // perturbed eccentricity outside 0..1 at epoch
    };
    for (const Expect& x : table) {
        bool found = false;
        for (const VerificationCase& c : cases) {
            const ParsedElementSet p = ParseElementSet(c.line1, c.line2, wgs72_SGP4);
            if (p.SatRec.SatNum != x.satnum) continue;
            found = true;
            EXPECT_EQ(p.SatRec.Error, x.initError) << x.satnum;
            const VerificationRun run = RunVerificationCase(c, wgs72_SGP4);
            EXPECT_EQ(run.stopError, x.stopError) << x.satnum;
            EXPECT_NEAR(static_cast<double>(run.stopTime), x.stopTime, 1e-6) << x.satnum;
        }
        EXPECT_TRUE(found) << x.satnum;
    }
}
