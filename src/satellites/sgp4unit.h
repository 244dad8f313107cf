#pragma once
// SGP4/SDP4 orbit propagator for two-line element sets: near-Earth drag
// model, and for periods of 225 minutes or more the lunar-solar periodics
// and the 12-hour and one-day geopotential resonances. Output is position
// (km) and velocity (km/s) in the TEME frame. 80-bit arithmetic throughout.

#include <cstdint>

#include "satellites/sgp4ext.h"

namespace velmora::sat {

enum gravconsttype : int {
    wgs721_SGP4 = 0,
    wgs72_SGP4 = 1,
    wgs84_SGP4 = 2,
};

struct GravityConstants {
    Real tumin;          // minutes per time unit, 1 / xke
    Real mu;             // km^3 / s^2
    Real radiusearthkm;  // km
    Real xke;            // Earth radii^1.5 / min
    Real j2, j3, j4;
    Real j3oj2;
};

const GravityConstants& GetGravityConstants(gravconsttype whichconst);

// Element set and propagator state of one satellite. A plain value: copy it
// freely; propagate a copy when the stored record must stay untouched.
struct ElSetRec {
    std::int32_t SatNum = 0;
    std::uint8_t EpochYr = 0;
    Real a = 0, Altp = 0, Alta = 0;
    Real EpochDays = 0, JDSatEpoch = 0;
    Real NDDot = 0, NDot = 0, BStar = 0, RCSe = 0;
    Real Inclo = 0, nodeo = 0, Ecco = 0, Argpo = 0, Mo = 0, No = 0;
    std::int32_t EpochTyNumRev = 0;
    char Init = 'n';
    std::int32_t Isimp = 0;
    std::int32_t Error = 0;
    char Method = 'n';

    Real Aycof = 0, CON41 = 0, Cc1 = 0, Cc4 = 0, Cc5 = 0, D2 = 0, D3 = 0, D4 = 0, Delmo = 0, Eta = 0,
         ArgpDot = 0, Omgcof = 0, Sinmao = 0, T = 0, T2cof = 0, T3cof = 0, T4cof = 0, T5cof = 0,
         X1mth2 = 0, X7thm1 = 0, MDot = 0, nodeDot = 0, Xlcof = 0, Xmcof = 0, nodeCF = 0;
    std::int32_t IRez = 0;
    Real D2201 = 0, D2211 = 0, D3210 = 0, D3222 = 0, D4410 = 0, D4422 = 0, D5220 = 0, D5232 = 0,
         D5421 = 0, D5433 = 0, Dedt = 0, Del1 = 0, Del2 = 0, Del3 = 0, Didt = 0, Dmdt = 0, Dnodt = 0,
         Domdt = 0, E3 = 0, Ee2 = 0, Peo = 0, Pgho = 0, Pho = 0, Pinco = 0, Plo = 0, Se2 = 0, Se3 = 0,
         Sgh2 = 0, Sgh3 = 0, Sgh4 = 0, Sh2 = 0, Sh3 = 0, Si2 = 0, Si3 = 0, Sl2 = 0, Sl3 = 0, Sl4 = 0,
         GSTo = 0, Xfact = 0, Xgh2 = 0, Xgh3 = 0, Xgh4 = 0, Xh2 = 0, Xh3 = 0, Xi2 = 0, Xi3 = 0,
         Xl2 = 0, Xl3 = 0, Xl4 = 0, Xlamo = 0, Zmol = 0, Zmos = 0, Atime = 0, Xli = 0, Xni = 0;
};

// Error codes left in ElSetRec::Error.
enum Sgp4Error : std::int32_t {
    kSgp4Ok = 0,
    kSgp4MeanElements = 1,    // mean eccentricity out of range or semi-major axis < 0.95
    kSgp4MeanMotion = 2,      // mean motion <= 0
    kSgp4PerturbedEcc = 3,    // perturbed eccentricity outside 0..1 (deep space)
    kSgp4SemiLatusRectum = 4, // r and v not computed
    kSgp4SubOrbital = 5,      // perigee below the surface at epoch
    kSgp4Decayed = 6,         // |r| below one Earth radius
};

// Initialises `rec` from mean elements. epoch: days since 1949-12-31 00:00 UT
// (Julian date - 2433281.5); angles in radians; xno in radians per minute
// (Kozai); xbstar in 1/Earth radii. Leaves Error 5 for elements whose perigee
// lies below the surface, otherwise the error of the propagation to t = 0.
void InitPropagator(gravconsttype whichconst, std::int32_t satn, Real epoch, Real xbstar, Real xecco,
                    Real xargpo, Real xinclo, Real xmo, Real xno, Real xnodeo, ElSetRec& rec);

// Propagates `rec` to tsince minutes after epoch. r in km, v in km/s, with
// their magnitudes in .mag. Sets rec.Error (0 on success) and rec.T; for
// resonant deep-space objects also Atime, Xli and Xni. Returns Error == 0.
bool Propagate(gravconsttype whichconst, ElSetRec& rec, Real tsince, Vector& r, Vector& v);

// Greenwich mean sidereal time (IAU 1982) of a Julian date, radians in [0, 2pi).
Real GreenwichMeanSiderealTime(Real jd);

// Newton solution of Kepler's equation in the long-period variables:
// E + aynl cos E - axnl sin E = u. At most 10 steps, ending when a step is
// below 1e-12; a step larger than 1 rad is cut to +-1 rad. When `steps` is
// given it receives each step taken (up to 10) and `count` their number.
struct KeplerResult {
    Real eo1, sineo1, coseo1;
};
KeplerResult SolveKepler(Real u, Real axnl, Real aynl, Real* steps = nullptr, int* count = nullptr);

}  // namespace velmora::sat
