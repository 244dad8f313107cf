/*
 * Computes a satellite's position and velocity at a number of minutes from epoch, using the SGP4
 * model with its deep-space extension. InitPropagator must run first: it turns mean elements into
 * coefficients in an ElSetRec, which Propagate then evaluates for a requested time. Periods of 225
 * minutes or more take the deep-space path, where lunar-solar and resonance terms are prepared
 * once and applied in each Propagate call. The record is also working storage: Propagate writes
 * the time, the error and, for deep space, integrator and inclination fields, so concurrent calls
 * need separate records.
 */
#include "satellites/sgp4unit.h"

#include <cmath>

#include "satellites/fastmath.h"

namespace velmora::sat {

namespace {

constexpr Real kX2o3 = 2.0L / 3.0L;

// Lengths are in km and mu in km^3/s^2. xke is the square root of mu expressed in Earth radii and
// minutes, about 0.0744; the wgs721 set gives it as a literal and the others derive it. An unknown
// selector gets the WGS84 values, and the two derived ratios are computed after the switch for
// whichever set was chosen.
GravityConstants MakeConstants(gravconsttype whichconst) {
    GravityConstants g{};
    switch (whichconst) {
        case wgs721_SGP4:
            g.mu = 398600.79964L;
            g.radiusearthkm = 6378.135L;
            g.xke = 0.0743669161L;
            g.j2 = 0.001082616L;
            g.j3 = -0.00000253881L;
            g.j4 = -0.00000165597L;
            break;
        case wgs72_SGP4:
            g.mu = 398600.8L;
            g.radiusearthkm = 6378.135L;
            g.xke = 60.0L / std::sqrt(g.radiusearthkm * g.radiusearthkm * g.radiusearthkm / g.mu);
            g.j2 = 0.001082616L;
            g.j3 = -0.00000253881L;
            g.j4 = -0.00000165597L;
            break;
        case wgs84_SGP4:
        default:
            g.mu = 398600.5L;
            g.radiusearthkm = 6378.137L;
            g.xke = 60.0L / std::sqrt(g.radiusearthkm * g.radiusearthkm * g.radiusearthkm / g.mu);
            g.j2 = 0.00108262998905L;
            g.j3 = -0.00000253215306L;
            g.j4 = -0.00000161098761L;
            break;
    }
    g.tumin = 1.0L / g.xke;
    g.j3oj2 = g.j3 / g.j2;
    return g;
}


// x^(2/3) and x^1.5 for the positive bases of a healthy orbit; anything else
// goes through Power with its conventions for degenerate input.
inline Real PowTwoThirds(Real x) {
    // NaN fails both comparisons, so it takes the Power route together with zero, negative and
    // huge values.
    if (x > 1.0e-11L && x < 1.0e300L) return fast::PowTwoThirdsPositive(x);
    return Power(x, kX2o3);
}
inline Real PowThreeHalves(Real x) {
    if (x > 1.0e-11L) return x * std::sqrt(x);
    return Power(x, 1.5L);
}

using fast::RotateBySmallAngle;
using fast::SinCos;

// Outputs of the deep-space common routine that InitPropagator needs besides
// the record's own fields.
struct DsCommon {
    Real snodm, cnodm, sinim, cosim, sinomm, cosomm, day, em, emsq, gam, rtemsq;
    // s1 to s7 are rewritten in each pass of DeepSpaceCommon and end with the lunar values, while
    // ss1 to ss7 keep the solar ones. The z and sz groups are split in the same way.
    Real s1, s2, s3, s4, s5, s6, s7, ss1, ss2, ss3, ss4, ss5, ss6, ss7;
    Real sz1, sz2, sz3, sz11, sz12, sz13, sz21, sz22, sz23, sz31, sz32, sz33;
    Real nm, z1, z2, z3, z11, z12, z13, z21, z22, z23, z31, z32, z33;
};

// Lengths are in Earth radii and angles in radians. `no` is the corrected mean motion, not the one
// passed in.
struct InitValues {
    Real ainv, ao, con41, con42, cosio, cosio2, eccsq, omeosq, posq, rp, rteosq, sinio, gsto, no;
};

// Brouwer mean motion and the auxiliary quantities of the initialisation,
// and the sidereal time at epoch from the 1970-based expression.
InitValues InitCommon(const GravityConstants& g, Real ecco, Real epoch, Real inclo, Real no) {
    InitValues iv{};
    iv.eccsq = ecco * ecco;
    iv.omeosq = 1.0L - iv.eccsq;
    iv.rteosq = std::sqrt(iv.omeosq);
    iv.cosio = std::cos(inclo);
    iv.cosio2 = iv.cosio * iv.cosio;

    // The mean motion of an element set has to be converted before the model can use it. Kepler's
    // third law gives a first semi-major axis, which is corrected for J2, and the second del then
    // scales the mean motion. For no = 0.067 rad/min, a period of about 94 minutes, ak is about
    // 1.072 Earth radii.
    const Real ak = Power(g.xke / no, kX2o3);
    const Real d1 = 0.75L * g.j2 * (3.0L * iv.cosio2 - 1.0L) / (iv.rteosq * iv.omeosq);
    Real del = d1 / (ak * ak);
    const Real adel = ak * (1.0L - del * del - del * (1.0L / 3.0L + 134.0L * del * del / 81.0L));
    del = d1 / (adel * adel);
    iv.no = no / (1.0L + del);

    iv.ao = Power(g.xke / iv.no, kX2o3);
    iv.sinio = std::sin(inclo);
    const Real po = iv.ao * iv.omeosq;
    iv.con42 = 1.0L - 5.0L * iv.cosio2;
    // Works out to 3 cosio2 - 1, since -(1 - 5c) - 2c = 3c - 1. Propagate uses that form directly
    // when it recomputes the value for deep space.
    iv.con41 = -iv.con42 - iv.cosio2 - iv.cosio2;
    iv.ainv = 1.0L / iv.ao;
    iv.posq = po * po;
    iv.rp = iv.ao * (1.0L - ecco);

    // epoch counts days from 0h on 31 December 1949. The 7305 days are 20 years of 365 days plus 5
    // leap days, which moves the origin to 1970.
    const Real ts70 = epoch - 7305.0L;
    // The small addition keeps an epoch that rounding left just under midnight in the new day.
    // tfrac may then be slightly negative: 99.999999999 gives ds70 = 100 and tfrac = -1e-9.
    const Real ds70 = std::floor(ts70 + 1.0e-8L);
    const Real tfrac = ts70 - ds70;
    const Real c1 = 1.72027916940703639e-2L;
    const Real thgr70 = 1.7321343856509374L;
    const Real fk5r = 5.07551419432269442e-15L;
    const Real c1p2p = c1 + kTwoPi;
    iv.gsto = Remainder(thgr70 + c1 * ds70 + c1p2p * tfrac + ts70 * ts70 * fk5r, kTwoPi);
    // Remainder keeps the sign of its first argument, so a negative angle has to be lifted into
    // the range from 0 to 2 pi.
    if (iv.gsto < 0.0L) iv.gsto += kTwoPi;
    return iv;
}

// Lunar and solar terms that depend only on the epoch and the elements.
void DeepSpaceCommon(Real epoch, Real ep, Real argpp, Real tc, Real inclp, Real nodep, Real np,
                     ElSetRec& rec, DsCommon& o) {
    const Real zes = 0.01675L, zel = 0.05490L, c1ss = 2.9864797e-6L, c1l = 4.7968065e-7L,
               zsinis = 0.39785416L, zcosis = 0.91744867L, zcosgs = 0.1945905L,
               zsings = -0.98088458L;

    o.nm = np;
    o.em = ep;
    o.snodm = std::sin(nodep);
    o.cnodm = std::cos(nodep);
    o.sinomm = std::sin(argpp);
    o.cosomm = std::cos(argpp);
    o.sinim = std::sin(inclp);
    o.cosim = std::cos(inclp);
    o.emsq = o.em * o.em;
    const Real betasq = 1.0L - o.emsq;
    o.rtemsq = std::sqrt(betasq);

    rec.Peo = 0;
    rec.Pinco = 0;
    rec.Plo = 0;
    rec.Pgho = 0;
    rec.Pho = 0;
    // Shifts the day count to an origin at noon on 31 December 1899, which the lunar and solar
    // expressions below are written for. tc is in minutes, hence the division by 1440.
    o.day = epoch + 18261.5L + tc / 1440.0L;
    const Real xnodce = Remainder(4.5236020L - 9.2422029e-4L * o.day, kTwoPi);
    const Real stem = std::sin(xnodce);
    const Real ctem = std::cos(xnodce);
    // Cosine of the inclination of the Moon's orbit to the equator, which varies with the lunar
    // node. It runs from about 0.878 to 0.949, or 28.6 to 18.3 degrees, so zsinil stays well away
    // from zero in the divisions below.
    const Real zcosil = 0.91375164L - 0.03568096L * ctem;
    const Real zsinil = std::sqrt(1.0L - zcosil * zcosil);
    const Real zsinhl = 0.089683511L * stem / zsinil;
    const Real zcoshl = std::sqrt(1.0L - zsinhl * zsinhl);
    o.gam = 5.8351514L + 0.0019443680L * o.day;
    // zx is reused: first a sine-like component, then the angle from ArcTan2Pos, and finally the
    // angle whose cosine and sine feed the lunar pass.
    Real zx = 0.39785416L * stem / zsinil;
    const Real zy = zcoshl * ctem + 0.91744867L * zsinhl * stem;
    zx = ArcTan2Pos(zx, zy);
    zx = o.gam + zx - xnodce;
    const Real zcosgl = std::cos(zx);
    const Real zsingl = std::sin(zx);

    Real zcosg = zcosgs, zsing = zsings, zcosi = zcosis, zsini = zsinis;
    Real zcosh = o.cnodm, zsinh = o.snodm, cc = c1ss;
    const Real xnoi = 1.0L / o.nm;

    // The first pass computes the solar terms and the second the lunar ones with the same
    // formulas. At the end of pass one the results are copied to the ss and sz fields and the
    // direction cosines and strength are replaced. The s and z fields therefore hold lunar values
    // after the loop, and the lunar coefficients below depend on that.
    for (int lsflg = 1; lsflg <= 2; ++lsflg) {
        const Real a1 = zcosg * zcosh + zsing * zcosi * zsinh;
        const Real a3 = -zsing * zcosh + zcosg * zcosi * zsinh;
        const Real a7 = -zcosg * zsinh + zsing * zcosi * zcosh;
        const Real a8 = zsing * zsini;
        const Real a9 = zsing * zsinh + zcosg * zcosi * zcosh;
        const Real a10 = zcosg * zsini;
        const Real a2 = o.cosim * a7 + o.sinim * a8;
        const Real a4 = o.cosim * a9 + o.sinim * a10;
        const Real a5 = -o.sinim * a7 + o.cosim * a8;
        const Real a6 = -o.sinim * a9 + o.cosim * a10;

        // x1 to x8 turn the a terms by the satellite's argument of perigee, so a new argpp means
        // new values for everything derived from them.
        const Real x1 = a1 * o.cosomm + a2 * o.sinomm;
        const Real x2 = a3 * o.cosomm + a4 * o.sinomm;
        const Real x3 = -a1 * o.sinomm + a2 * o.cosomm;
        const Real x4 = -a3 * o.sinomm + a4 * o.cosomm;
        const Real x5 = a5 * o.sinomm;
        const Real x6 = a6 * o.sinomm;
        const Real x7 = a5 * o.cosomm;
        const Real x8 = a6 * o.cosomm;

        o.z31 = 12.0L * x1 * x1 - 3.0L * x3 * x3;
        o.z32 = 24.0L * x1 * x2 - 6.0L * x3 * x4;
        o.z33 = 12.0L * x2 * x2 - 3.0L * x4 * x4;
        o.z1 = 3.0L * (a1 * a1 + a2 * a2) + o.z31 * o.emsq;
        o.z2 = 6.0L * (a1 * a3 + a2 * a4) + o.z32 * o.emsq;
        o.z3 = 3.0L * (a3 * a3 + a4 * a4) + o.z33 * o.emsq;
        o.z11 = -6.0L * a1 * a5 + o.emsq * (-24.0L * x1 * x7 - 6.0L * x3 * x5);
        o.z12 = -6.0L * (a1 * a6 + a3 * a5) +
                o.emsq * (-24.0L * (x2 * x7 + x1 * x8) - 6.0L * (x3 * x6 + x4 * x5));
        o.z13 = -6.0L * a3 * a6 + o.emsq * (-24.0L * x2 * x8 - 6.0L * x4 * x6);
        o.z21 = 6.0L * a2 * a5 + o.emsq * (24.0L * x1 * x5 - 6.0L * x3 * x7);
        o.z22 = 6.0L * (a4 * a5 + a2 * a6) +
                o.emsq * (24.0L * (x2 * x5 + x1 * x6) - 6.0L * (x4 * x7 + x3 * x8));
        o.z23 = 6.0L * a4 * a6 + o.emsq * (24.0L * x2 * x6 - 6.0L * x4 * x8);
        // The right-hand z1 is still the value set above, so this yields twice that value plus (1
        // - e^2) times z31. Moving it ahead of the first assignment to z1 would use the previous
        // pass.
        o.z1 = o.z1 + o.z1 + betasq * o.z31;
        o.z2 = o.z2 + o.z2 + betasq * o.z32;
        o.z3 = o.z3 + o.z3 + betasq * o.z33;
        o.s3 = cc * xnoi;
        o.s2 = -0.5L * o.s3 / o.rtemsq;
        // s4 must be set before s1, which is built from it.
        o.s4 = o.s3 * o.rtemsq;
        o.s1 = -15.0L * o.em * o.s4;
        o.s5 = x1 * x3 + x2 * x4;
        o.s6 = x2 * x3 + x1 * x4;
        o.s7 = x2 * x4 - x1 * x3;

        if (lsflg == 1) {
            o.ss1 = o.s1;
            o.ss2 = o.s2;
            o.ss3 = o.s3;
            o.ss4 = o.s4;
            o.ss5 = o.s5;
            o.ss6 = o.s6;
            o.ss7 = o.s7;
            o.sz1 = o.z1;
            o.sz2 = o.z2;
            o.sz3 = o.z3;
            o.sz11 = o.z11;
            o.sz12 = o.z12;
            o.sz13 = o.z13;
            o.sz21 = o.z21;
            o.sz22 = o.z22;
            o.sz23 = o.z23;
            o.sz31 = o.z31;
            o.sz32 = o.z32;
            o.sz33 = o.z33;
            zcosg = zcosgl;
            zsing = zsingl;
            zcosi = zcosil;
            zsini = zsinil;
            // Cosine and sine of the satellite's node measured from the lunar node, by the
            // subtraction formulas. In the solar pass the reference node is zero, so the plain
            // cosine and sine of nodep served.
            zcosh = zcoshl * o.cnodm + zsinhl * o.snodm;
            zsinh = o.snodm * zcoshl - o.cnodm * zsinhl;
            cc = c1l;
        }
    }

    // Mean anomalies of the Moon and the Sun at epoch, advanced later by DeepSpacePeriodics. The
    // rates agree: 0.22997150 less the 0.0019443680 inside gam is about 0.228027 rad per day,
    // which is 1440 times znl there.
    rec.Zmol = Remainder(4.7199672L + 0.22997150L * o.day - o.gam, kTwoPi);
    rec.Zmos = Remainder(6.2565837L + 0.017201977L * o.day, kTwoPi);

    // Solar terms.
    rec.Se2 = 2.0L * o.ss1 * o.ss6;
    // The final digit tells how DeepSpacePeriodics weights a coefficient: 2 goes with f2, 3 with
    // f3 and 4 with sinzf. The lunar group below follows the same pattern.
    rec.Se3 = 2.0L * o.ss1 * o.ss7;
    rec.Si2 = 2.0L * o.ss2 * o.sz12;
    rec.Si3 = 2.0L * o.ss2 * (o.sz13 - o.sz11);
    rec.Sl2 = -2.0L * o.ss3 * o.sz2;
    rec.Sl3 = -2.0L * o.ss3 * (o.sz3 - o.sz1);
    rec.Sl4 = -2.0L * o.ss3 * (-21.0L - 9.0L * o.emsq) * zes;
    rec.Sgh2 = 2.0L * o.ss4 * o.sz32;
    rec.Sgh3 = 2.0L * o.ss4 * (o.sz33 - o.sz31);
    rec.Sgh4 = -18.0L * o.ss4 * zes;
    rec.Sh2 = -2.0L * o.ss2 * o.sz22;
    rec.Sh3 = -2.0L * o.ss2 * (o.sz23 - o.sz21);

    // Lunar terms.
    rec.Ee2 = 2.0L * o.s1 * o.s6;
    rec.E3 = 2.0L * o.s1 * o.s7;
    rec.Xi2 = 2.0L * o.s2 * o.z12;
    rec.Xi3 = 2.0L * o.s2 * (o.z13 - o.z11);
    rec.Xl2 = -2.0L * o.s3 * o.z2;
    rec.Xl3 = -2.0L * o.s3 * (o.z3 - o.z1);
    rec.Xl4 = -2.0L * o.s3 * (-21.0L - 9.0L * o.emsq) * zel;
    rec.Xgh2 = 2.0L * o.s4 * o.z32;
    rec.Xgh3 = 2.0L * o.s4 * (o.z33 - o.z31);
    rec.Xgh4 = -18.0L * o.s4 * zel;
    rec.Xh2 = -2.0L * o.s2 * o.z22;
    rec.Xh3 = -2.0L * o.s2 * (o.z23 - o.z21);
}

// Lunar-solar periodics. With init 'y' nothing is applied; with 'n' the
// periodics less their epoch offsets are applied to the elements, with the Lyddane modification for
// perturbed inclinations below 0.2 rad.
void DeepSpacePeriodics(const ElSetRec& rec, Real t, char init, Real& ep, Real& inclp, Real& nodep,
                        Real& argpp, Real& mp) {
    const Real zns = 1.19459e-5L, zes = 0.01675L, znl = 1.5835218e-4L, zel = 0.05490L;

    Real zm = init == 'y' ? rec.Zmos : rec.Zmos + zns * t;
    // True anomaly to first order in the eccentricity, M + 2 e sin M. For the Sun the correction
    // is at most 0.0335 rad.
    Real zf = zm + 2.0L * zes * fast::Sin(zm);
    Real sinzf, coszf;
    SinCos(zf, sinzf, coszf);
    // f2 equals -cos(2 zf) / 4 and f3 equals -sin(2 zf) / 4, written so that a single sine and
    // cosine pair is enough.
    Real f2 = 0.5L * sinzf * sinzf - 0.25L;
    Real f3 = -0.5L * sinzf * coszf;
    const Real ses = rec.Se2 * f2 + rec.Se3 * f3;
    const Real sis = rec.Si2 * f2 + rec.Si3 * f3;
    const Real sls = rec.Sl2 * f2 + rec.Sl3 * f3 + rec.Sl4 * sinzf;
    const Real sghs = rec.Sgh2 * f2 + rec.Sgh3 * f3 + rec.Sgh4 * sinzf;
    const Real shs = rec.Sh2 * f2 + rec.Sh3 * f3;

    zm = init == 'y' ? rec.Zmol : rec.Zmol + znl * t;
    zf = zm + 2.0L * zel * fast::Sin(zm);
    SinCos(zf, sinzf, coszf);
    f2 = 0.5L * sinzf * sinzf - 0.25L;
    f3 = -0.5L * sinzf * coszf;
    const Real sel = rec.Ee2 * f2 + rec.E3 * f3;
    const Real sil = rec.Xi2 * f2 + rec.Xi3 * f3;
    const Real sll = rec.Xl2 * f2 + rec.Xl3 * f3 + rec.Xl4 * sinzf;
    const Real sghl = rec.Xgh2 * f2 + rec.Xgh3 * f3 + rec.Xgh4 * sinzf;
    const Real shll = rec.Xh2 * f2 + rec.Xh3 * f3;

    Real pe = ses + sel;
    Real pinc = sis + sil;
    Real pl = sls + sll;
    Real pgh = sghs + sghl;
    Real ph = shs + shll;

    if (init == 'y') return;

    pe -= rec.Peo;
    pinc -= rec.Pinco;
    pl -= rec.Plo;
    pgh -= rec.Pgho;
    ph -= rec.Pho;
    // The inclination is corrected before its sine and cosine are taken, because both branches
    // below need those of the perturbed value.
    inclp += pinc;
    ep += pe;
    Real sinip, cosip;
    SinCos(inclp, sinip, cosip);

    // The direct form divides by the sine of the inclination, which at 0.2 rad already enlarges ph
    // about five times. Smaller and negative inclinations take the other branch, which has no such
    // division. In this branch ph must be divided first, as the pgh line uses the scaled value.
    if (inclp >= 0.2L) {
        ph /= sinip;
        pgh -= cosip * ph;
        argpp += pgh;
        nodep += ph;
        mp += pl;
    } else {
        // Lyddane modification: apply the periodics to the node through the
        // components of the inclination vector.
        Real sinop, cosop;
        SinCos(nodep, sinop, cosop);
        Real alfdp = sinip * sinop;
        Real betdp = sinip * cosop;
        const Real dalf = ph * cosop + pinc * cosip * sinop;
        const Real dbet = -ph * sinop + pinc * cosip * cosop;
        alfdp += dalf;
        betdp += dbet;
        // The node is multiplied by cosip in the sums below, so an extra full turn would change
        // xls. It has to be reduced to one range first.
        nodep = Remainder(nodep, kTwoPi);
        if (nodep < 0.0L) nodep += kTwoPi;
        Real xls = mp + argpp + cosip * nodep;
        const Real dls = pl + pgh - pinc * nodep * sinip;
        xls += dls;
        const Real xnoh = nodep;
        nodep = ArcTan2Pos(alfdp, betdp);
        if (nodep < 0.0L) nodep += kTwoPi;
        // Keeps the new node within half a turn of the old one. With xnoh = 6.28 and a new node of
        // 0.01, one turn is added to give about 6.293; otherwise cosip * nodep would jump in the
        // last line of this branch.
        if (std::fabs(xnoh - nodep) > kPi) {
            if (nodep < xnoh)
                nodep += kTwoPi;
            else
                nodep -= kTwoPi;
        }
        mp += pl;
        // The argument of perigee takes up the remainder, so that mp + argpp + cosip * nodep
        // equals xls exactly as corrected.
        argpp = xls - mp - cosip * nodep;
    }
}

// Secular lunar-solar rates and the resonance coefficients.
void DeepSpaceInit(const GravityConstants& g, const DsCommon& c, Real argpo, Real t, Real tc,
                   Real gsto, Real mo, Real mdot, Real no, Real nodeo, Real nodedot, Real xpidot,
                   Real ecco, Real eccsq, Real& em, Real& argpm, Real& inclm, Real& mm, Real& nm,
                   Real& nodem, ElSetRec& rec) {
    const Real q22 = 1.7891679e-6L, q31 = 2.1460748e-6L, q33 = 2.2123015e-7L,
               root22 = 1.7891679e-6L, root44 = 7.3636953e-9L, root54 = 2.1765803e-9L,
               rptim = 4.37526908801129966e-3L, root32 = 3.7393792e-7L, root52 = 1.1428639e-7L,
               znl = 1.5835218e-4L, zns = 1.19459e-5L;

    const Real cosim = c.cosim, sinim = c.sinim;
    Real emsq = c.emsq;

    rec.IRez = 0;
    // Selects the resonance by mean motion in rad/min. Value 1 covers periods between 1200 and
    // 1800 minutes; value 2 covers about 680 to 761 minutes and also needs an eccentricity of at
    // least 0.5. A geostationary orbit near 0.004375 gets 1, and anything else stays 0 and skips
    // the integration.
    if (nm < 0.0052359877L && nm > 0.0034906585L) rec.IRez = 1;
    if (nm >= 8.26e-3L && nm <= 9.24e-3L && em >= 0.5L) rec.IRez = 2;

    // Solar terms.
    const Real ses = c.ss1 * zns * c.ss5;
    const Real sis = c.ss2 * zns * (c.sz11 + c.sz13);
    const Real sls = -zns * c.ss3 * (c.sz1 + c.sz3 - 14.0L - 6.0L * emsq);
    const Real sghs = c.ss4 * zns * (c.sz31 + c.sz33 - 6.0L);
    Real shs = -zns * c.ss2 * (c.sz21 + c.sz23);
    // 5.2359877e-2 rad is 3 degrees. So close to the equatorial plane, in either direction, the
    // node term is dropped, because dividing it by the tiny sine would blow it up. The lunar shll
    // gets the same treatment.
    if (inclm < 5.2359877e-2L || inclm > kPi - 5.2359877e-2L) shs = 0.0L;
    if (sinim != 0.0L) shs /= sinim;
    const Real sgs = sghs - cosim * shs;

    // Lunar terms.
    rec.Dedt = ses + c.s1 * znl * c.s5;
    rec.Didt = sis + c.s2 * znl * (c.z11 + c.z13);
    rec.Dmdt = sls - znl * c.s3 * (c.z1 + c.z3 - 14.0L - 6.0L * emsq);
    const Real sghl = c.s4 * znl * (c.z31 + c.z33 - 6.0L);
    Real shll = -znl * c.s2 * (c.z21 + c.z23);
    if (inclm < 5.2359877e-2L || inclm > kPi - 5.2359877e-2L) shll = 0.0L;
    rec.Domdt = sgs + sghl;
    rec.Dnodt = shs;
    if (sinim != 0.0L) {
        rec.Domdt -= cosim / sinim * shll;
        rec.Dnodt += shll / sinim;
    }

    // Resonance effects.
    const Real dndt = 0.0L;
    const Real theta = Remainder(gsto + tc * rptim, kTwoPi);
    // InitPropagator passes t = 0, so these lines leave the elements at their epoch values there.
    em += rec.Dedt * t;
    inclm += rec.Didt * t;
    argpm += rec.Domdt * t;
    nodem += rec.Dnodt * t;
    mm += rec.Dmdt * t;

    if (rec.IRez == 0) return;

    // The inverse of the semi-major axis in Earth radii. For nm = 0.004375 it is about 0.151, an
    // axis of about 6.61 Earth radii.
    const Real aonv = Power(nm / g.xke, kX2o3);

    if (rec.IRez == 2) {
        // Geopotential resonance of 12-hour orbits.
        const Real cosisq = cosim * cosim;
        const Real emo = em;
        // em and emsq are borrowed for the epoch eccentricity while the polynomials are evaluated,
        // then restored at the end of the block. em is a reference to the caller's value, so
        // leaving out the restore would change it there.
        em = ecco;
        const Real emsqo = emsq;
        emsq = eccsq;
        const Real eoc = em * emsq;
        const Real g201 = -0.306L - (em - 0.64L) * 0.440L;
        Real g211, g310, g322, g410, g422, g520, g521, g532, g533;
        // The fits switch at different eccentricities: 0.65 for g211 to g422, 0.715 for the upper
        // part of g520 and 0.7 for g533, g521 and g532. At 0.68 this means the second set for the
        // first group, the quadratic for g520 and the first set for the last group.
        if (em <= 0.65L) {
            g211 = 3.616L - 13.2470L * em + 16.2900L * emsq;
            g310 = -19.302L + 117.3900L * em - 228.4190L * emsq + 156.5910L * eoc;
            g322 = -18.9068L + 109.7927L * em - 214.6334L * emsq + 146.5816L * eoc;
            g410 = -41.122L + 242.6940L * em - 471.0940L * emsq + 313.9530L * eoc;
            g422 = -146.407L + 841.8800L * em - 1629.014L * emsq + 1083.4350L * eoc;
            g520 = -532.114L + 3017.977L * em - 5740.032L * emsq + 3708.2760L * eoc;
        } else {
            g211 = -72.099L + 331.819L * em - 508.738L * emsq + 266.724L * eoc;
            g310 = -346.844L + 1582.851L * em - 2415.925L * emsq + 1246.113L * eoc;
            g322 = -342.585L + 1554.908L * em - 2366.899L * emsq + 1215.972L * eoc;
            g410 = -1052.797L + 4758.686L * em - 7193.992L * emsq + 3651.957L * eoc;
            g422 = -3581.690L + 16178.110L * em - 24462.770L * emsq + 12422.520L * eoc;
            if (em > 0.715L)
                g520 = -5149.66L + 29936.92L * em - 54087.36L * emsq + 31324.56L * eoc;
            else
                g520 = 1464.74L - 4664.75L * em + 3763.64L * emsq;
        }
        if (em < 0.7L) {
            g533 = -919.22770L + 4988.6100L * em - 9064.7700L * emsq + 5542.21L * eoc;
            g521 = -822.71072L + 4568.6173L * em - 8491.4146L * emsq + 5337.524L * eoc;
            g532 = -853.66600L + 4690.2500L * em - 8624.7700L * emsq + 5341.4L * eoc;
        } else {
            g533 = -37995.780L + 161616.52L * em - 229838.20L * emsq + 109377.94L * eoc;
            g521 = -51752.104L + 218913.95L * em - 309468.16L * emsq + 146349.42L * eoc;
            g532 = -40023.880L + 170470.89L * em - 242699.48L * emsq + 115605.82L * eoc;
        }

        const Real sini2 = sinim * sinim;
        const Real f220 = 0.75L * (1.0L + 2.0L * cosim + cosisq);
        const Real f221 = 1.5L * sini2;
        const Real f321 = 1.875L * sinim * (1.0L - 2.0L * cosim - 3.0L * cosisq);
        const Real f322 = -1.875L * sinim * (1.0L + 2.0L * cosim - 3.0L * cosisq);
        const Real f441 = 35.0L * sini2 * f220;
        const Real f442 = 39.3750L * sini2 * sini2;
        const Real f522 = 9.84375L * sinim *
                          (sini2 * (1.0L - 2.0L * cosim - 5.0L * cosisq) +
                           0.33333333L * (-2.0L + 4.0L * cosim + 6.0L * cosisq));
        const Real f523 = sinim * (4.92187512L * sini2 * (-2.0L - 4.0L * cosim + 10.0L * cosisq) +
                                   6.56250012L * (1.0L + 2.0L * cosim - 3.0L * cosisq));
        const Real f542 = 29.53125L * sinim *
                          (2.0L - 8.0L * cosim + cosisq * (-12.0L + 8.0L * cosim + 10.0L * cosisq));
        const Real f543 = 29.53125L * sinim *
                          (-2.0L - 8.0L * cosim + cosisq * (12.0L + 8.0L * cosim - 10.0L * cosisq));
        const Real xno2 = nm * nm;
        const Real ainv2 = aonv * aonv;
        // temp1 gathers one more factor of aonv for each degree of the gravity field: power 2 for
        // the D22 terms, 3 for D32, 4 for D44 and 5 for D52 and D54. The blocks therefore depend
        // on their order.
        Real temp1 = 3.0L * xno2 * ainv2;
        Real temp = temp1 * root22;
        rec.D2201 = temp * f220 * g201;
        rec.D2211 = temp * f221 * g211;
        temp1 *= aonv;
        temp = temp1 * root32;
        rec.D3210 = temp * f321 * g310;
        rec.D3222 = temp * f322 * g322;
        temp1 *= aonv;
        temp = 2.0L * temp1 * root44;
        rec.D4410 = temp * f441 * g410;
        rec.D4422 = temp * f442 * g422;
        temp1 *= aonv;
        temp = temp1 * root52;
        rec.D5220 = temp * f522 * g520;
        rec.D5232 = temp * f523 * g532;
        temp = 2.0L * temp1 * root54;
        rec.D5421 = temp * f542 * g521;
        rec.D5433 = temp * f543 * g533;
        // The resonance angle at epoch: mean anomaly plus twice the node less twice the sidereal
        // angle. DeepSpaceUpdate inverts this same combination to get mm back, so both must change
        // together. Xfact is the rate of the angle without the mean motion, which is added as Xni
        // during integration.
        rec.Xlamo = Remainder(mo + nodeo + nodeo - theta - theta, kTwoPi);
        rec.Xfact = mdot + rec.Dmdt + 2.0L * (nodedot + rec.Dnodt - rptim) - no;
        em = emo;
        emsq = emsqo;
    }

    if (rec.IRez == 1) {
        // Synchronous (one-day) resonance.
        const Real g200 = 1.0L + emsq * (-2.5L + 0.8125L * emsq);
        const Real g310 = 1.0L + 2.0L * emsq;
        const Real g300 = 1.0L + emsq * (-6.0L + 6.60937L * emsq);
        const Real f220 = 0.75L * (1.0L + cosim) * (1.0L + cosim);
        const Real f311 = 0.9375L * sinim * sinim * (1.0L + 3.0L * cosim) - 0.75L * (1.0L + cosim);
        Real f330 = 1.0L + cosim;
        f330 = 1.875L * f330 * f330 * f330;
        // Del1 first serves as the common factor of Del2 and Del3 and only then receives its own
        // value. Moving the last Del1 assignment up would corrupt the other two.
        rec.Del1 = 3.0L * nm * nm * aonv * aonv;
        rec.Del2 = 2.0L * rec.Del1 * f220 * g200 * q22;
        rec.Del3 = 3.0L * rec.Del1 * f330 * g300 * q33 * aonv;
        rec.Del1 = rec.Del1 * f311 * g310 * q31 * aonv;
        // Here the angle is mean anomaly plus node plus perigee less the sidereal angle, matching
        // the one-day branch at the end of DeepSpaceUpdate.
        rec.Xlamo = Remainder(mo + nodeo + argpo - theta, kTwoPi);
        rec.Xfact = mdot + xpidot - rptim + rec.Dmdt + rec.Domdt + rec.Dnodt - no;
    }

    // Starting state of the integrator. An Atime of 0 means that Xli and Xni stand at epoch.
    rec.Xli = rec.Xlamo;
    rec.Xni = no;
    rec.Atime = 0.0L;
    nm = no + dndt;
}

// An angle kept as its sine and cosine, so that sums and multiples need only multiplications. The
// helpers rely on s^2 + c^2 = 1. Triple for 30 degrees gives 0.5 * (3 - 1) = 1, the sine of 90
// degrees.
struct Angle {
    Real s, c;
};
inline Angle Add(Angle a, Angle b) { return {a.s * b.c + a.c * b.s, a.c * b.c - a.s * b.s}; }
inline Angle Negate(Angle a) { return {-a.s, a.c}; }
inline Angle Double(Angle a) { return {2.0L * a.s * a.c, a.c * a.c - a.s * a.s}; }
inline Angle Triple(Angle a) {
    return {a.s * (3.0L - 4.0L * a.s * a.s), a.c * (4.0L * a.c * a.c - 3.0L)};
}
inline Angle FromAngle(Real x) { return {std::sin(x), std::cos(x)}; }

// Fixed phases of the resonance terms, as rotations.
struct ResonancePhases {
    Angle k2, k3;                 // one-day: 2(fasx2 - fasx4), 3(fasx2 - fasx6)
    Angle g22, g32, g44, g52, g54;  // half-day: -g22 ... -g54
};
// Built once, on the first call. The half-day phases are stored negated, so Add subtracts them.
// For the one-day terms the base angle is already xli - fasx2, so k2 holds only the difference:
// 2(xli - fasx2) + 2(fasx2 - fasx4) = 2(xli - fasx4).
const ResonancePhases& Phases() {
    static const ResonancePhases p = [] {
        const Real fasx2 = 0.13130908L, fasx4 = 2.8843198L, fasx6 = 0.37448087L;
        ResonancePhases r;
        r.k2 = FromAngle(2.0L * (fasx2 - fasx4));
        r.k3 = FromAngle(3.0L * (fasx2 - fasx6));
        r.g22 = FromAngle(-5.7686396L);
        r.g32 = FromAngle(-0.95240898L);
        r.g44 = FromAngle(-1.8014998L);
        r.g52 = FromAngle(-1.0508330L);
        r.g54 = FromAngle(-4.4108898L);
        return r;
    }();
    return p;
}

// Secular lunar-solar effects and, for resonant orbits, the numerical
// integration of the resonance from epoch to t.
void DeepSpaceUpdate(ElSetRec& rec, Real t, Real tc, Real& em, Real& argpm, Real& inclm, Real& mm,
                     Real& nodem, Real& nm) {
    const Real fasx2 = 0.13130908L, rptim = 4.37526908801129966e-3L, stepp = 720.0L,
               stepn = -720.0L, step2 = 259200.0L;

    // For a resonant orbit mm and nm are replaced at the end of the function, while the other
    // three elements keep these linear changes.
    em += rec.Dedt * t;
    inclm += rec.Didt * t;
    argpm += rec.Domdt * t;
    nodem += rec.Dnodt * t;
    mm += rec.Dmdt * t;

    if (rec.IRez == 0) return;

    // Sidereal angle of Greenwich at tc minutes from epoch; rptim is the Earth's rotation in
    // radians per minute.
    const Real theta = Remainder(rec.GSTo + tc * rptim, kTwoPi);

    // The integration runs in whole steps from epoch. A record that already
    // stands on a step between epoch and t goes on from there; any other
    // start (first call, t on the other side of epoch, or t before the
    // stored step) begins again at epoch. The steps taken are the same
    // either way, so the result depends only on t, never on earlier calls,
    // and a caller that keeps the record pays for each step once.
    if (rec.Atime == 0.0L || t * rec.Atime <= 0.0L || std::fabs(t) < std::fabs(rec.Atime)) {
        rec.Atime = 0.0L;
        rec.Xni = rec.No;
        rec.Xli = rec.Xlamo;
    }
    // The step has the sign of t, so times before epoch integrate backwards. step2 is 720 * 720 /
    // 2 = 259200 and stays positive in both directions.
    const Real delt = t > 0.0L ? stepp : stepn;

    const ResonancePhases& k = Phases();
    Real xndt = 0, xldot = 0, xnddt = 0, ft = 0;
    for (;;) {
        if (rec.IRez != 2) {
            // The three harmonics from one sine/cosine pair: double and
            // triple angles turned by fixed phase differences.
            Real s1, c1;
            SinCos(rec.Xli - fasx2, s1, c1);
            const Angle a{s1, c1};
            const Angle h2 = Add(Double(a), k.k2), h3 = Add(Triple(a), k.k3);
            xndt = rec.Del1 * a.s + rec.Del2 * h2.s + rec.Del3 * h3.s;
            xldot = rec.Xni + rec.Xfact;
            xnddt = rec.Del1 * a.c + 2.0L * rec.Del2 * h2.c + 3.0L * rec.Del3 * h3.c;
            // Chain rule: the cosine sum is the derivative with respect to the resonance angle,
            // with factors 1, 2 and 3 from its multiples, and xldot is that angle's rate.
            xnddt *= xldot;
        } else {
            // All ten arguments are sums of multiples of xli and xomi and a
            // fixed phase: two sine/cosine pairs and the addition theorem.
            const Real xomi = rec.Argpo + rec.ArgpDot * rec.Atime;
            Angle li, om;
            SinCos(rec.Xli, li.s, li.c);
            SinCos(xomi, om.s, om.c);
            const Angle li2 = Double(li), om2 = Double(om);
            const Angle liOm = Add(li, om), liMinusOm = Add(li, Negate(om));
            const Angle li2Om = Add(li2, om), li2MinusOm = Add(li2, Negate(om));
            Angle sc[10];
            sc[0] = Add(Add(li, om2), k.g22);
            sc[1] = Add(li, k.g22);
            sc[2] = Add(liOm, k.g32);
            sc[3] = Add(liMinusOm, k.g32);
            sc[4] = Add(Add(li2, om2), k.g44);
            sc[5] = Add(li2, k.g44);
            sc[6] = Add(liOm, k.g52);
            sc[7] = Add(liMinusOm, k.g52);
            sc[8] = Add(li2Om, k.g54);
            sc[9] = Add(li2MinusOm, k.g54);
            Real s[10], c[10];
            for (int i = 0; i < 10; ++i) {
                s[i] = sc[i].s;
                c[i] = sc[i].c;
            }
            xndt = rec.D2201 * s[0] + rec.D2211 * s[1] + rec.D3210 * s[2] + rec.D3222 * s[3] +
                   rec.D4410 * s[4] + rec.D4422 * s[5] + rec.D5220 * s[6] + rec.D5232 * s[7] +
                   rec.D5421 * s[8] + rec.D5433 * s[9];
            xldot = rec.Xni + rec.Xfact;
            // The terms with factor 2 are those whose argument contains the resonance angle twice:
            // entries 4, 5, 8 and 9. The order of sc must stay matched to the coefficients here
            // and in xndt.
            xnddt = rec.D2201 * c[0] + rec.D2211 * c[1] + rec.D3210 * c[2] + rec.D3222 * c[3] +
                    rec.D5220 * c[6] + rec.D5232 * c[7] +
                    2.0L * (rec.D4410 * c[4] + rec.D4422 * c[5] + rec.D5421 * c[8] +
                            rec.D5433 * c[9]);
            xnddt *= xldot;
        }

        // The derivatives are evaluated before this test, so on leaving the loop they belong to
        // the final Atime. For t = 2000 the state moves to 720 and then 1440, and ft is 560.
        if (std::fabs(t - rec.Atime) >= stepp) {
            // A second-order Taylor step. xndt also serves as the second derivative of Xli, since
            // xldot is Xni plus a constant.
            rec.Xli += xldot * delt + xndt * step2;
            rec.Xni += xndt * delt + xnddt * step2;
            rec.Atime += delt;
        } else {
            ft = t - rec.Atime;
            break;
        }
    }

    // The remaining ft is covered by the same expansion without storing it, so the record always
    // rests on a whole step.
    nm = rec.Xni + xndt * ft + xnddt * ft * ft * 0.5L;
    const Real xl = rec.Xli + xldot * ft + xndt * ft * ft * 0.5L;
    // Solves the resonance angle for the mean anomaly, using the node and perigee already advanced
    // to t.
    if (rec.IRez != 1)
        mm = xl - 2.0L * nodem + 2.0L * theta;
    else
        mm = xl - nodem - argpm + theta;
    const Real dndt = nm - rec.No;
    nm = rec.No + dndt;
}

}  // namespace

const GravityConstants& GetGravityConstants(gravconsttype whichconst) {
    // Built on first use, so that static initialisers elsewhere may call it.
    static const GravityConstants kConstants[3] = {
        MakeConstants(wgs721_SGP4), MakeConstants(wgs72_SGP4), MakeConstants(wgs84_SGP4)};
    // The table entries must stand in the order of the enumerator values. Anything outside 0 to 2
    // gets the last entry, WGS84.
    const int k = static_cast<int>(whichconst);
    return kConstants[(k >= 0 && k <= 2) ? k : 2];
}

Real GreenwichMeanSiderealTime(Real jd) {
    // Julian centuries from 2451545.0. The polynomial yields seconds of time, and 240 of them make
    // one degree: at tut1 = 0, 67310.54841 / 240 is about 280.46 degrees.
    const Real tut1 = (jd - 2451545.0L) / 36525.0L;
    Real temp = -6.2e-6L * tut1 * tut1 * tut1 + 0.093104L * tut1 * tut1 +
                (876600.0L * 3600.0L + 8640184.812866L) * tut1 + 67310.54841L;
    temp = Remainder(temp * (kPi / 180.0L) / 240.0L, kTwoPi);
    if (temp < 0.0L) temp += kTwoPi;
    return temp;
}

// Newton iteration for the eccentric anomaly measured from the node, using the two eccentricity
// components instead of e and the perigee. It stops when a step is below 1e-12 or after 10 passes,
// so `steps`, if given, needs room for 10 values. With both components zero the first step is 0
// and count is 1.
KeplerResult SolveKepler(Real u, Real axnl, Real aynl, Real* steps, int* count) {
    KeplerResult k{u, 0, 1};
    Real tem5 = 9999.9L;
    int ktr = 1;
    int n = 0;
    bool haveTrig = false;
    while (std::fabs(tem5) >= 1.0e-12L && ktr <= 10) {
        // After the first step, sin and cos follow the small Newton steps by
        // the addition theorem instead of a fresh evaluation.
        if (!haveTrig) SinCos(k.eo1, k.sineo1, k.coseo1);
        tem5 = 1.0L - k.coseo1 * axnl - k.sineo1 * aynl;
        tem5 = (u - aynl * k.coseo1 + axnl * k.sineo1 - k.eo1) / tem5;
        // A step is limited to 1 rad so that a small denominator at high eccentricity cannot throw
        // the iteration far away.
        if (std::fabs(tem5) > 1.0L) tem5 = tem5 > 0.0L ? 1.0L : -1.0L;
        Real s1, c1;
        // If the step is refused for the rotation, haveTrig turns false and the next pass
        // evaluates sine and cosine afresh at the updated angle.
        haveTrig = RotateBySmallAngle(k.sineo1, k.coseo1, tem5, s1, c1);
        if (haveTrig) {
            k.sineo1 = s1;
            k.coseo1 = c1;
        }
        k.eo1 += tem5;
        if (steps) steps[n] = tem5;
        ++n;
        ++ktr;
    }
    if (count) *count = n;
    return k;
}

// Applies the corrections from slow to fast: secular terms, deep-space terms, long-period terms,
// Kepler's equation, short-period terms, then the rotation into x, y, z. The result is true only
// when no error was recorded. For most errors r and v still receive numbers, so a caller has to
// look at the result before using them.
bool Propagate(gravconsttype whichconst, ElSetRec& rec, Real tsince, Vector& r, Vector& v) {
    const GravityConstants& g = GetGravityConstants(whichconst);
    // One Earth radius per canonical time unit in km/s, about 7.905 with the WGS72 values.
    const Real vkmpersec = g.radiusearthkm * g.xke / 60.0L;

    rec.T = tsince;
    rec.Error = 0;
    // The first error found is the one reported; only error 4 ends the
    // calculation early.
    auto fail = [&rec](std::int32_t code) {
        if (rec.Error == 0) rec.Error = code;
    };

    // Secular gravity and atmospheric drag.
    const Real t = rec.T;
    const Real xmdf = rec.Mo + rec.MDot * t;
    const Real argpdf = rec.Argpo + rec.ArgpDot * t;
    const Real nodedf = rec.nodeo + rec.nodeDot * t;
    Real argpm = argpdf;
    Real mm = xmdf;
    const Real t2 = t * t;
    Real nodem = nodedf + rec.nodeCF * t2;
    Real tempa = 1.0L - rec.Cc1 * t;
    Real tempe = rec.BStar * rec.Cc4 * t;
    Real templ = rec.T2cof * t2;

    // The simplified model, chosen for perigees below 220 km and for deep space, leaves out these
    // higher-order drag terms. Their coefficients are then never computed by InitPropagator.
    if (rec.Isimp != 1) {
        const Real delomg = rec.Omgcof * t;
        Real sinxmdf, cosxmdf;
        SinCos(xmdf, sinxmdf, cosxmdf);
        const Real delmtemp = 1.0L + rec.Eta * cosxmdf;
        // Delmo is the same cube taken at epoch, so this correction is zero at t = 0. Sinmao does
        // the same for the eccentricity term below.
        const Real delm = rec.Xmcof * (delmtemp * delmtemp * delmtemp - rec.Delmo);
        const Real temp = delomg + delm;
        mm = xmdf + temp;
        // What is added to the mean anomaly is taken from the perigee, so their sum is unchanged
        // by this correction.
        argpm = argpdf - temp;
        const Real t3 = t2 * t;
        const Real t4 = t3 * t;
        tempa = tempa - rec.D2 * t2 - rec.D3 * t3 - rec.D4 * t4;
        // mm differs from xmdf by a small drag correction.
        Real sinmm, cosmm;
        if (!RotateBySmallAngle(sinxmdf, cosxmdf, temp, sinmm, cosmm)) sinmm = fast::Sin(mm);
        tempe = tempe + rec.BStar * rec.Cc5 * (sinmm - rec.Sinmao);
        templ = templ + rec.T3cof * t3 + t4 * (rec.T4cof + t * rec.T5cof);
    }

    Real nm = rec.No;
    Real em = rec.Ecco;
    Real inclm = rec.Inclo;
    if (rec.Method == 'd') DeepSpaceUpdate(rec, t, t, em, argpm, inclm, mm, nodem, nm);

    if (nm <= 0.0L) fail(kSgp4MeanMotion);
    // Drag shrinks the semi-major axis by tempa squared. nm is then recomputed from the reduced
    // axis so that both describe the same orbit.
    const Real am = PowTwoThirds(g.xke / nm) * tempa * tempa;
    nm = g.xke / PowThreeHalves(am);
    em -= tempe;

    if (em >= 1.0L || em < -0.001L || am < 0.95L) fail(kSgp4MeanElements);
    // An eccentricity from -0.001 up to 0 is accepted without error and raised to 1e-6: drag can
    // take a nearly circular orbit slightly below zero.
    if (em < 0.0L) em = 1.0e-6L;
    // Must follow DeepSpaceUpdate, which overwrites mm for resonant orbits and would discard a
    // drag shift added earlier.
    mm += rec.No * templ;
    Real xlm = mm + argpm + nodem;

    nodem = Remainder(nodem, kTwoPi);
    argpm = Remainder(argpm, kTwoPi);
    xlm = Remainder(xlm, kTwoPi);
    // The mean anomaly is rebuilt from the reduced longitude so that the three angles stay
    // consistent. Remainder keeps signs, so any of them may still be negative.
    mm = Remainder(xlm - argpm - nodem, kTwoPi);

    // Lunar-solar periodics.
    Real ep = em;
    Real xincp = inclm;
    Real argpp = argpm;
    Real nodep = nodem;
    Real mp = mm;
    Real sinip, cosip;
    Real aycof = rec.Aycof, xlcof = rec.Xlcof;
    if (rec.Method == 'd') {
        DeepSpacePeriodics(rec, t, 'n', ep, xincp, nodep, argpp, mp);
        // A negative inclination describes the same plane as a positive one with the node turned
        // by pi, and taking pi from the perigee keeps the satellite's place in it. An inclination
        // of -0.01 becomes 0.01.
        if (xincp < 0.0L) {
            xincp = -xincp;
            nodep += kPi;
            argpp -= kPi;
        }
        if (ep < 0.0L || ep > 1.0L) fail(kSgp4PerturbedEcc);
        // Long-period coefficients follow the perturbed inclination.
        SinCos(xincp, sinip, cosip);
        aycof = -0.5L * g.j3oj2 * sinip;
        const Real den = std::fabs(cosip + 1.0L) > 1.5e-12L ? 1.0L + cosip
                                                            : 1.0L + std::cos(kPi - 1.0e-9L);
        xlcof = -0.25L * g.j3oj2 * sinip * (3.0L + 5.0L * cosip) / den;
        // For deep space the record keeps the values of the latest call. Each such call recomputes
        // them before use, so they carry nothing over to the next time; CON41, X1mth2 and X7thm1
        // further down work in the same way.
        rec.Aycof = aycof;
        rec.Xlcof = xlcof;
    } else {
        SinCos(xincp, sinip, cosip);
    }

    // Long-period periodics.
    Real sargpp, cargpp;
    SinCos(argpp, sargpp, cargpp);
    // axnl and aynl are the eccentricity resolved along the node and across it. This form stays
    // well defined for near-circular orbits, and the J3 effect enters through aycof and xlcof.
    const Real axnl = ep * cargpp;
    Real temp = 1.0L / (am * (1.0L - ep * ep));
    const Real aynl = ep * sargpp + temp * aycof;
    const Real xl = mp + argpp + nodep + temp * xlcof * axnl;

    // Kepler's equation.
    const Real u = Remainder(xl - nodep, kTwoPi);
    const KeplerResult k = SolveKepler(u, axnl, aynl);

    // Short-period preliminary quantities.
    const Real ecose = axnl * k.coseo1 + aynl * k.sineo1;
    const Real esine = axnl * k.sineo1 - aynl * k.coseo1;
    const Real el2 = axnl * axnl + aynl * aynl;
    const Real pl = am * (1.0L - el2);
    // pl turns negative when the eccentricity components exceed 1 in combined length. The square
    // roots below would then be NaN, so this case returns at once with zero vectors.
    if (pl < 0.0L) {
        fail(kSgp4SemiLatusRectum);
        r = Vector{};
        v = Vector{};
        return false;
    }

    const Real rl = am * (1.0L - ecose);
    const Real rdotl = std::sqrt(am) * esine / rl;
    const Real rvdotl = std::sqrt(pl) / rl;
    const Real betal = std::sqrt(1.0L - el2);
    temp = esine / (1.0L + betal);
    const Real amOverRl = am / rl;
    // Sine and cosine of the argument of latitude, the angle from the node to the satellite,
    // obtained without forming the angle itself.
    const Real sinu = amOverRl * (k.sineo1 - aynl - axnl * temp);
    const Real cosu = amOverRl * (k.coseo1 - axnl + aynl * temp);
    // Only the sine and cosine of the argument of latitude are needed.
    const Real sunorm = std::sqrt(sinu * sinu + cosu * cosu);
    const Real sin2u = (cosu + cosu) * sinu;
    const Real cos2u = 1.0L - 2.0L * sinu * sinu;
    temp = 1.0L / pl;
    const Real temp1 = 0.5L * g.j2 * temp;
    const Real temp2 = temp1 * temp;

    // Short-period periodics.
    Real con41 = rec.CON41, x1mth2 = rec.X1mth2, x7thm1 = rec.X7thm1;
    if (rec.Method == 'd') {
        const Real cosisq = cosip * cosip;
        con41 = 3.0L * cosisq - 1.0L;
        x1mth2 = 1.0L - cosisq;
        x7thm1 = 7.0L * cosisq - 1.0L;
        rec.CON41 = con41;
        rec.X1mth2 = x1mth2;
        rec.X7thm1 = x7thm1;
    }
    // Distance in Earth radii with the J2 corrections. temp1 carries one inverse power of pl and
    // temp2 carries two.
    const Real mrt = rl * (1.0L - 1.5L * temp2 * betal * con41) + 0.5L * temp1 * x1mth2 * cos2u;
    const Real dsu = -0.25L * temp2 * x7thm1 * sin2u;
    const Real dnode = 1.5L * temp2 * cosip * sin2u;
    const Real dinc = 1.5L * temp2 * cosip * sinip * cos2u;
    // Multiplying nm by tumin, the inverse of xke, brings it into the canonical units of rdotl and
    // rvdotl.
    const Real mvt = rdotl - nm * temp1 * x1mth2 * sin2u * g.tumin;
    const Real rvdot = rvdotl + nm * temp1 * (x1mth2 * cos2u + 1.5L * con41) * g.tumin;

    // Orientation vectors.
    // The short-period corrections are small rotations of angles whose sine
    // and cosine are already known.
    Real sinsu, cossu, snod, cnod, sini, cosi;
    // Rounding left in sinu and cosu is divided out so that the rotation starts from a unit pair.
    // The negated test also catches NaN; that case, a zero length and a refused rotation go
    // through atan2 and a full evaluation.
    const Real invnorm = sunorm > 0 ? 1.0L / sunorm : 0.0L;
    if (!(sunorm > 0) || !RotateBySmallAngle(sinu * invnorm, cosu * invnorm, dsu, sinsu, cossu))
        SinCos(std::atan2(sinu, cosu) + dsu, sinsu, cossu);
    Real snodp, cnodp;
    SinCos(nodep, snodp, cnodp);
    if (!RotateBySmallAngle(snodp, cnodp, dnode, snod, cnod)) SinCos(nodep + dnode, snod, cnod);
    if (!RotateBySmallAngle(sinip, cosip, dinc, sini, cosi)) SinCos(xincp + dinc, sini, cosi);
    // (ux, uy, uz) points to the satellite and (vx, vy, vz) is perpendicular to it in the orbit
    // plane, in the direction of motion. With the node and sinsu at zero they are (1, 0, 0) and
    // (0, cosi, sini).
    const Real xmx = -snod * cosi;
    const Real xmy = cnod * cosi;
    const Real ux = xmx * sinsu + cnod * cossu;
    const Real uy = xmy * sinsu + snod * cossu;
    const Real uz = sini * sinsu;
    const Real vx = xmx * cossu - cnod * sinsu;
    const Real vy = xmy * cossu - snod * sinsu;
    const Real vz = sini * cossu;

    // Position in km and velocity in km/s; mvt is the radial speed and rvdot the speed across the
    // radius.
    r.x = mrt * ux * g.radiusearthkm;
    r.y = mrt * uy * g.radiusearthkm;
    r.z = mrt * uz * g.radiusearthkm;
    v.x = (mvt * ux + rvdot * vx) * vkmpersec;
    v.y = (mvt * uy + rvdot * vy) * vkmpersec;
    v.z = (mvt * uz + rvdot * vz) * vkmpersec;
    VectorMagnitude(r);
    VectorMagnitude(v);

    // A distance below one Earth radius is reported as decayed, but r and v keep their computed
    // values.
    if (mrt < 1.0L) fail(kSgp4Decayed);
    return rec.Error == 0;
}

// Angles are in radians, xno in radians per minute, and epoch in the 1950-based days that
// InitCommon expects. The order matters: the corrected mean motion and sidereal time come first,
// then gravity and drag coefficients, then the deep-space terms built on them, and finally a trial
// propagation to epoch.
void InitPropagator(gravconsttype whichconst, std::int32_t satn, Real epoch, Real xbstar, Real xecco,
                    Real xargpo, Real xinclo, Real xmo, Real xno, Real xnodeo, ElSetRec& rec) {
    const GravityConstants& g = GetGravityConstants(whichconst);

    // Everything but the element-set fields written by the reader starts
    // from zero.
    ElSetRec fresh;
    fresh.EpochYr = rec.EpochYr;
    fresh.a = rec.a;
    fresh.Altp = rec.Altp;
    fresh.Alta = rec.Alta;
    fresh.EpochDays = rec.EpochDays;
    fresh.JDSatEpoch = rec.JDSatEpoch;
    fresh.NDDot = rec.NDDot;
    fresh.NDot = rec.NDot;
    rec = fresh;

    rec.Error = 0;
    rec.Method = 'n';
    rec.Init = 'y';
    rec.SatNum = satn;
    rec.BStar = xbstar;
    rec.Ecco = xecco;
    rec.Argpo = xargpo;
    rec.Inclo = xinclo;
    rec.Mo = xmo;
    rec.No = xno;
    rec.nodeo = xnodeo;
    rec.T = 0.0L;

    // Default parameters of the drag density function, for heights of 78 and 120 km expressed in
    // Earth radii. Low perigees replace both below.
    const Real ss = 78.0L / g.radiusearthkm + 1.0L;
    const Real qzms2t = Power((120.0L - 78.0L) / g.radiusearthkm, 4.0L);

    const InitValues iv = InitCommon(g, rec.Ecco, epoch, rec.Inclo, rec.No);
    rec.No = iv.no;
    rec.CON41 = iv.con41;
    rec.GSTo = iv.gsto;
    const Real ao = iv.ao;
    const Real cosio = iv.cosio, cosio2 = iv.cosio2, sinio = iv.sinio;

    std::int32_t initError = 0;
    // Kept apart from rec.Error because the Propagate call at the end resets that field.
    if (iv.rp < 1.0L) initError = kSgp4SubOrbital;

    if (iv.omeosq >= 0.0L || rec.No >= 0.0L) {
        rec.Isimp = 0;
        if (iv.rp < 220.0L / g.radiusearthkm + 1.0L) rec.Isimp = 1;
        Real sfour = ss;
        Real qzms24 = qzms2t;
        const Real perige = (iv.rp - 1.0L) * g.radiusearthkm;

        // Density-function altitude for perigees below 156 km.
        if (perige < 156.0L) {
            // The lower height follows the perigee: 130 km gives 52 km, and below 98 km it is held
            // at 20. The pieces meet at both limits, since 156 - 78 = 78 and 98 - 78 = 20.
            sfour = perige - 78.0L;
            if (perige < 98.0L) sfour = 20.0L;
            qzms24 = Power((120.0L - sfour) / g.radiusearthkm, 4.0L);
            sfour = sfour / g.radiusearthkm + 1.0L;
        }
        const Real pinvsq = 1.0L / iv.posq;

        const Real tsi = 1.0L / (ao - sfour);
        rec.Eta = ao * rec.Ecco * tsi;
        const Real etasq = rec.Eta * rec.Eta;
        const Real eeta = rec.Ecco * rec.Eta;
        // The absolute value keeps the base positive. Power returns 0 for a negative base with
        // exponent 3.5, and the next lines divide by that result.
        const Real psisq = std::fabs(1.0L - etasq);
        const Real coef = qzms24 * Power(tsi, 4.0L);
        const Real coef1 = coef / Power(psisq, 3.5L);
        const Real cc2 = coef1 * rec.No *
                         (ao * (1.0L + 1.5L * etasq + eeta * (4.0L + etasq)) +
                          0.375L * g.j2 * tsi / psisq * rec.CON41 *
                              (8.0L + 3.0L * etasq * (8.0L + etasq)));
        rec.Cc1 = rec.BStar * cc2;
        Real cc3 = 0.0L;
        // The term is divided by the eccentricity, so it is left at zero for nearly circular
        // orbits. Xmcof below is guarded in the same way, because eeta also contains the
        // eccentricity.
        if (rec.Ecco > 1.0e-4L) cc3 = -2.0L * coef * tsi * g.j3oj2 * rec.No * sinio / rec.Ecco;
        rec.X1mth2 = 1.0L - cosio2;
        rec.Cc4 = 2.0L * rec.No * coef1 * ao * iv.omeosq *
                  (rec.Eta * (2.0L + 0.5L * etasq) + rec.Ecco * (0.5L + 2.0L * etasq) -
                   g.j2 * tsi / (ao * psisq) *
                       (-3.0L * rec.CON41 * (1.0L - 2.0L * eeta + etasq * (1.5L - 0.5L * eeta)) +
                        0.75L * rec.X1mth2 * (2.0L * etasq - eeta * (1.0L + etasq)) *
                            std::cos(2.0L * rec.Argpo)));
        rec.Cc5 = 2.0L * coef1 * ao * iv.omeosq * (1.0L + 2.75L * (etasq + eeta) + eeta * etasq);
        const Real cosio4 = cosio2 * cosio2;
        // temp1 carries the J2 effect, temp2 its square and temp3 the J4 effect. The secular rates
        // of the anomaly, perigee and node below are sums of these, in radians per minute.
        const Real temp1 = 1.5L * g.j2 * pinvsq * rec.No;
        const Real temp2 = 0.5L * temp1 * g.j2 * pinvsq;
        const Real temp3 = -0.46875L * g.j4 * pinvsq * pinvsq * rec.No;
        rec.MDot = rec.No + 0.5L * temp1 * iv.rteosq * rec.CON41 +
                   0.0625L * temp2 * iv.rteosq * (13.0L - 78.0L * cosio2 + 137.0L * cosio4);
        rec.ArgpDot = -0.5L * temp1 * iv.con42 +
                      0.0625L * temp2 * (7.0L - 114.0L * cosio2 + 395.0L * cosio4) +
                      temp3 * (3.0L - 36.0L * cosio2 + 49.0L * cosio4);
        const Real xhdot1 = -temp1 * cosio;
        rec.nodeDot = xhdot1 + (0.5L * temp2 * (4.0L - 19.0L * cosio2) +
                                2.0L * temp3 * (3.0L - 7.0L * cosio2)) *
                                   cosio;
        const Real xpidot = rec.ArgpDot + rec.nodeDot;
        rec.Omgcof = rec.BStar * cc3 * std::cos(rec.Argpo);
        rec.Xmcof = 0.0L;
        if (rec.Ecco > 1.0e-4L) rec.Xmcof = -kX2o3 * coef * rec.BStar / eeta;
        rec.nodeCF = 3.5L * iv.omeosq * xhdot1 * rec.Cc1;
        rec.T2cof = 1.5L * rec.Cc1;
        // An inclination of 180 degrees would divide by zero.
        const Real den = std::fabs(cosio + 1.0L) > 1.5e-12L ? 1.0L + cosio
                                                            : 1.0L + std::cos(kPi - 1.0e-9L);
        rec.Xlcof = -0.25L * g.j3oj2 * sinio * (3.0L + 5.0L * cosio) / den;
        rec.Aycof = -0.5L * g.j3oj2 * sinio;
        // Delmo and Sinmao record the epoch values that Propagate subtracts, so that its drag
        // corrections start from zero.
        const Real dm = 1.0L + rec.Eta * std::cos(rec.Mo);
        rec.Delmo = dm * dm * dm;
        rec.Sinmao = std::sin(rec.Mo);
        rec.X7thm1 = 7.0L * cosio2 - 1.0L;

        // Deep space.
        if (kTwoPi / rec.No >= 225.0L) {
            rec.Method = 'd';
            rec.Isimp = 1;
            const Real tc = 0.0L;
            Real inclm = rec.Inclo;

            DsCommon c{};
            // Has to come first: it fills the lunar and solar angles and coefficients that
            // DeepSpacePeriodics reads, and the common terms in c that DeepSpaceInit needs.
            DeepSpaceCommon(epoch, rec.Ecco, rec.Argpo, tc, rec.Inclo, rec.nodeo, rec.No, rec, c);
            // Epoch pass of the periodics: with init 'y' nothing is applied and
            // the epoch offsets Peo..Pho stay at the zero DeepSpaceCommon set.
            Real ep = rec.Ecco, incl = rec.Inclo, node = rec.nodeo, argp = rec.Argpo, mo = rec.Mo;
            DeepSpacePeriodics(rec, rec.T, 'y', ep, incl, node, argp, mo);

            // These are only working copies. The lasting results of DeepSpaceInit are the rates,
            // the resonance coefficients and the integrator state written to rec.
            Real argpm = 0.0L, nodem = 0.0L, mm = 0.0L;
            Real em = c.em, nm = c.nm;
            DeepSpaceInit(g, c, rec.Argpo, rec.T, tc, rec.GSTo, rec.Mo, rec.MDot, rec.No, rec.nodeo,
                          rec.nodeDot, xpidot, rec.Ecco, iv.eccsq, em, argpm, inclm, mm, nm, nodem,
                          rec);
        }

        // Higher-order drag terms of the full near-Earth model.
        if (rec.Isimp != 1) {
            // Each coefficient uses the ones before it: D3 needs D2, D4 shares the factor temp,
            // and T3cof to T5cof combine them. Propagate applies them as a power series in t.
            const Real cc1sq = rec.Cc1 * rec.Cc1;
            rec.D2 = 4.0L * ao * tsi * cc1sq;
            const Real temp = rec.D2 * tsi * rec.Cc1 / 3.0L;
            rec.D3 = (17.0L * ao + sfour) * temp;
            rec.D4 = 0.5L * temp * ao * tsi * (221.0L * ao + 31.0L * sfour) * rec.Cc1;
            rec.T3cof = rec.D2 + 2.0L * cc1sq;
            rec.T4cof = 0.25L * (3.0L * rec.D3 + rec.Cc1 * (12.0L * rec.D2 + 10.0L * cc1sq));
            rec.T5cof = 0.2L * (3.0L * rec.D4 + 12.0L * rec.Cc1 * rec.D3 + 6.0L * rec.D2 * rec.D2 +
                                15.0L * cc1sq * (2.0L * rec.D2 + cc1sq));
        }
    }

    // Propagate to epoch so that every derived quantity is in place.
    Vector r, v;
    // The vectors are discarded; the call matters for what it writes to rec. A sub-orbital perigee
    // found above then replaces its error code, and otherwise the code from this epoch run remains
    // for the caller to check.
    Propagate(whichconst, rec, 0.0L, r, v);
    if (initError != 0) rec.Error = initError;
    rec.Init = 'n';
}

}  // namespace velmora::sat
