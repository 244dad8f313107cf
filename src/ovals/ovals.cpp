/*
 * Computes auroral oval boundaries from Kp and places them on the globe. For each sample of
 * magnetic local time a model gives an equatorward and a poleward colatitude, the Sun's position
 * gives the dipole longitude, and the pole rotations turn both into geographic points. The Make
 * functions for a full state pass each hemisphere through shared working arrays in OvalState, so a
 * band must be filled before the next colatitudes overwrite them. MakeElectronOvalPoints needs no
 * state and reuses boundaries cached per thread.
 */
#include "ovals/ovals.h"

#include <cmath>
#include <vector>

#include "astro/timescales.h"
#include "common/fastmath.h"

namespace velmora {

namespace {

// fmod keeps the sign of its argument, so -30 stays -30 and becomes 330 here. The result is in [0,
// 360).
long double Wrap360(long double x) {
    long double r = std::fmod(x, 360.0L);
    if (r < 0) r += 360.0L;
    if (r >= 360.0L) r = 0;  // -tiny + 360 rounding up
    return r;
}

long double Quadratic(const std::array<long double, 3>& c, long double kp) {
    return c[0] + c[1] * kp + c[2] * kp * kp;
}

// Each of the six model coefficients is itself a quadratic in Kp. The boundary's enum value
// selects the table block, so the two orders must agree.
std::array<long double, 6> SoraasCoefficientsAt(const SoraasTable& table, SoraasBoundary b,
                                                long double kp) {
    std::array<long double, 6> out{};
    const auto& rows = table[static_cast<std::size_t>(b)];
    for (std::size_t k = 0; k < 6; ++k) out[k] = Quadratic(rows[k], kp);
    return out;
}

bool IsSouthern(SoraasBoundary b) {
    return b == SoraasBoundary::SouthEquatorward || b == SoraasBoundary::SouthPoleward;
}

// Terms of q r^2 + t r + F = 0, whose root r is the boundary latitude in degrees along one
// local-time direction.
struct ConicTerms {
    long double q, t, F;
};

// Puts x = r cos th, y = r sin th into a general conic, which leaves a quadratic in r. An hour is
// 15 degrees: at u = 6 the cosine vanishes, so q is c[2] and t is c[4].
ConicTerms Conic(SoraasBoundary b, long double kp, long double u) {
    const auto c = SoraasCoefficientsAt(SoraasElectronCoefficients(), b, kp);
    const long double th = u * 15.0L * kDeg;
    const long double ct = fast::Cos(th), st = fast::Sin(th);
    return {c[0] * ct * ct + c[1] * st * ct + c[2] * st * st, c[3] * ct + c[4] * st, c[5]};
}

// Dipole longitudes of one hemisphere's samples for the current Sun and pole.
void FillMagLongitudes(OvalSampleArray& out, const OvalInputs& in, long double poleLongitude) {
    for (int i = 0; i < kOvalSamples; ++i)
        out[static_cast<std::size_t>(i)] = OvalMagLongitude(OvalSampleMlt(i), in.GST, in.RA_Sun, poleLongitude);
}

// Dipole longitudes of both hemispheres.
void FillMagLongitudes(OvalState& s, const OvalInputs& in, const GeomagneticFrame& f) {
    // Slot 0 is north and slot 1 south; FillBand picks the slot by the numeric value of the band's
    // hemisphere.
    FillMagLongitudes(s.OvalMagLongitudes[0], in, f.Poles.NorthPoleLongitude);
    FillMagLongitudes(s.OvalMagLongitudes[1], in, f.Poles.SouthPoleLongitude);
}

// Starkov boundary colatitudes (the same in both hemispheres).
void StarkovColatitudes(OvalSampleArray& eqOut, OvalSampleArray& polOut, long double kp) {
    // The coefficients depend on Kp alone, so they are worked out once, outside the sample loop.
    const auto eq = StarkovBoundaryCoefficients(StarkovBoundary::Equatorward, kp);
    const auto pol = StarkovBoundaryCoefficients(StarkovBoundary::Poleward, kp);
    for (int i = 0; i < kOvalSamples; ++i) {
        const long double t = OvalSampleMlt(i);
        eqOut[static_cast<std::size_t>(i)] = StarkovColatitude(eq, t);
        polOut[static_cast<std::size_t>(i)] = StarkovColatitude(pol, t);
    }
}

// Copies the working arrays of one hemisphere into a band and converts it.
void FillBand(OvalBand& band, OvalBandKind kind, const OvalState& s, const GeomagneticFrame& f) {
    // The kind comes first because the band's hemisphere, used for the longitudes below and for
    // the conversion, follows from it.
    band.Kind = kind;
    band.MagLongitude = s.OvalMagLongitudes[static_cast<std::size_t>(band.hemisphere())];
    band.EquatorwardColatitude = s.OvalColatitudes[0];
    band.PolewardColatitude = s.OvalColatitudes[1];
    ConvertOvalBand(band, f);
}

// The model gives latitudes, while the conversion expects colatitudes measured from the dipole
// pole, hence 90 minus each value.
void SoraasElectronColatitudes(OvalSampleArray& eqOut, OvalSampleArray& polOut, SoraasBoundary eq,
                               SoraasBoundary pol, long double kp) {
    for (int i = 0; i < kOvalSamples; ++i) {
        const long double u = OvalSampleMlt24(i);
        eqOut[static_cast<std::size_t>(i)] = 90.0L - SoraasElectronLatitude(eq, kp, u);
        polOut[static_cast<std::size_t>(i)] = 90.0L - SoraasElectronLatitude(pol, kp, u);
    }
}

void SoraasElectronColatitudes(OvalState& s, SoraasBoundary eq, SoraasBoundary pol, long double kp) {
    SoraasElectronColatitudes(s.OvalColatitudes[0], s.OvalColatitudes[1], eq, pol, kp);
}

// The 0 to 24 hour scale matters here: the proton series has a fitted frequency and need not
// repeat after 24 hours, so -0.1 and 23.9 may give different latitudes.
void SoraasProtonColatitudes(OvalState& s, SoraasBoundary eq, SoraasBoundary pol, long double kp) {
    for (int i = 0; i < kOvalSamples; ++i) {
        const long double u = OvalSampleMlt24(i);
        s.OvalColatitudes[0][static_cast<std::size_t>(i)] = 90.0L - SoraasProtonLatitude(eq, kp, u);
        s.OvalColatitudes[1][static_cast<std::size_t>(i)] = 90.0L - SoraasProtonLatitude(pol, kp, u);
    }
}

// The sines and cosines of a band's boundary colatitudes.
struct BoundaryTrig {
    OvalSampleArray SinEq, CosEq, SinPol, CosPol;
};

// Colatitudes arrive in degrees and are converted to radians before the sine and cosine are taken.
BoundaryTrig BoundaryTrigOf(const OvalSampleArray& eq, const OvalSampleArray& pol) {
    BoundaryTrig t;
    for (std::size_t i = 0; i < kOvalSamples; ++i) {
        fast::SinCos(eq[i] * kDeg, t.SinEq[i], t.CosEq[i]);
        fast::SinCos(pol[i] * kDeg, t.SinPol[i], t.CosPol[i]);
    }
    return t;
}

BoundaryTrig BoundaryTrigOf(const OvalBand& band) {
    return BoundaryTrigOf(band.EquatorwardColatitude, band.PolewardColatitude);
}

// DipoleToGeographicNorth / DipoleToGeographicSouth of every sample of a
// band (kind and dipole longitudes set) whose colatitudes' sines and
// cosines are `trig`; the dipole longitude's cosine and sine serve both
// boundaries of a sample.
void ConvertOvalBand(OvalBand& band, const BoundaryTrig& trig, const GeomagneticFrame& f) {
    const bool south = band.hemisphere() == Hemisphere::South;
    const Matrix3& m = south ? f.Rotations.South : f.Rotations.North;
    for (std::size_t i = 0; i < kOvalSamples; ++i) {
        const long double phi = band.MagLongitude[i];
        long double sinPhi, cosPhi;
        fast::SinCos(phi * kDeg, sinPhi, cosPhi);
        band.Equatorward[i] = DipoleToGeographic(m, trig.SinEq[i], trig.CosEq[i], cosPhi, sinPhi);
        band.Poleward[i] = DipoleToGeographic(m, trig.SinPol[i], trig.CosPol[i], cosPhi, sinPhi);
        // The south rotation works on the mirrored hemisphere, so the latitude's sign is restored
        // after conversion; the longitude needs no change.
        if (south) {
            band.Equatorward[i].Latitude = -band.Equatorward[i].Latitude;
            band.Poleward[i].Latitude = -band.Poleward[i].Latitude;
        }
    }
}

// The electron boundaries of one hemisphere depend on the model and Kp
// alone, not on the instant: their colatitudes and the sines and cosines of
// those are kept per thread for the last few Kp values, so that the hours
// of one Kp work them out once.
const BoundaryTrig& ElectronBoundaryTrig(OvalModel model, Hemisphere h, long double kp) {
    struct Entry {
        OvalModel Model;
        Hemisphere Side;
        long double Kp;
        BoundaryTrig Trig;
    };
    // Hemispheres have separate entries, even for Starkov where they are equal, so one model drawn
    // on both sides keeps 8 Kp values.
    constexpr std::size_t kKept = 16;
    thread_local std::vector<Entry> kept;
    // Kp must match exactly. Plus and minus zero compare equal, so the sign test keeps them as
    // separate entries.
    for (const Entry& e : kept)
        if (e.Model == model && e.Side == h && e.Kp == kp && std::signbit(e.Kp) == std::signbit(kp)) return e.Trig;
    const bool south = h == Hemisphere::South;
    OvalSampleArray eq{}, pol{};
    if (model == OvalModel::Soraas)
        SoraasElectronColatitudes(eq, pol, south ? SoraasBoundary::SouthEquatorward : SoraasBoundary::NorthEquatorward,
                                  south ? SoraasBoundary::SouthPoleward : SoraasBoundary::NorthPoleward, kp);
    else
        StarkovColatitudes(eq, pol, kp);
    // Entries stay in order of insertion, so this drops the oldest one, even if it was used
    // recently.
    if (kept.size() >= kKept) kept.erase(kept.begin());
    kept.push_back({model, h, kp, BoundaryTrigOf(eq, pol)});
    // The reference points into the vector: a later call on this thread that adds an entry can
    // move or remove it, so use it at once and do not store it.
    return kept.back().Trig;
}

}  // namespace

// Runs backwards from noon in steps of 0.1 hour: sample 0 is 12, sample 120 is 0 and sample 121 is
// -0.1. The negative hours suit formulas that repeat after 24 hours.
long double OvalSampleMlt(int i) { return 12.0L - static_cast<long double>(i) / 10.0L; }

// The same instants without negative hours: sample 120 is 0 and sample 121 is 36 - 12.1 = 23.9.
long double OvalSampleMlt24(int i) {
    return (i <= 120 ? 12.0L : 36.0L) - static_cast<long double>(i) / 10.0L;
}

// All angles are in degrees, and the first term is mlt * 15 + 180. At noon with raSun equal to gst
// and the pole at -72.7, 360 + 72.7 = 432.7 wraps to 72.7, the Sun's direction seen from the
// pole's meridian.
long double OvalMagLongitude(long double mlt, long double gst, long double raSun,
                             long double poleLongitude) {
    return Wrap360((mlt * 2.0L * kPi / 24.0L + kPi) * kRad + (raSun - gst) - poleLongitude);
}

void ConvertOvalBand(OvalBand& band, const GeomagneticFrame& f) {
    ConvertOvalBand(band, BoundaryTrigOf(band), f);
}

TOvalPoint ToOvalPoint(const GeoPoint& g) {
    TOvalPoint p;
    p.latitude = static_cast<float>(g.Latitude);
    p.Longitude = static_cast<float>(g.Longitude);
    // A longitude just below +180 can round up to 180 in single precision.
    if (p.Longitude >= 180.0f) p.Longitude = -180.0f;
    return p;
}

// The equatorward edge fills the first half and the poleward edge the second, so points i and
// kOvalSamples + i belong to the same local time.
TOvalPoints OvalPointList(const OvalBand& band) {
    TOvalPoints pts(kOvalPointCount);
    for (std::size_t i = 0; i < kOvalSamples; ++i) {
        pts[i] = ToOvalPoint(band.Equatorward[i]);
        pts[kOvalSamples + i] = ToOvalPoint(band.Poleward[i]);
    }
    return pts;
}

// ---- Starkov ------------------------------------------------------------

long double StarkovAL(long double kp) {
    // For Kp 3 this is 18 - 36.9 + 244.8 - 54 = 171.9.
    return 18.0L - 12.3L * kp + 27.2L * kp * kp - 2.0L * kp * kp * kp;
}

std::array<long double, 7> StarkovBoundaryCoefficients(StarkovBoundary b, long double kp) {
    // The model is fitted in the logarithm of the index: 171.9 at Kp 3 gives x = 2.235. The
    // absolute value keeps the logarithm defined where the cubic is negative.
    const long double x = std::log10(std::fabs(StarkovAL(kp)));
    std::array<long double, 7> c{};
    const auto& rows = StarkovCoefficients()[static_cast<std::size_t>(b)];
    for (std::size_t k = 0; k < 7; ++k)
        c[k] = rows[k][0] + rows[k][1] * x + rows[k][2] * x * x + rows[k][3] * x * x * x;
    return c;
}

// A mean colatitude c[0] plus three waves with periods of 24, 12 and 8 hours. c[1], c[3] and c[5]
// are amplitudes in degrees; c[2], c[4] and c[6] shift the phase in hours. The factor w turns
// hours into radians, so 6 hours is a quarter turn.
long double StarkovColatitude(const std::array<long double, 7>& c, long double t) {
    constexpr long double w = kPi / 12.0L;
    return c[0] + c[1] * fast::Cos((t + c[2]) * w) + c[3] * fast::Cos((2.0L * t + c[4]) * w) +
           c[5] * fast::Cos((3.0L * t + c[6]) * w);
}

// Recomputes all the coefficients on each call; loops over samples should use the array form
// above.
long double StarkovColatitude(StarkovBoundary b, long double kp, long double mlt) {
    return StarkovColatitude(StarkovBoundaryCoefficients(b, kp), mlt);
}

// The proton bands in the state are only marked hidden and keep their earlier contents. meshes may
// be null, in which case only the state is filled.
void MakeStarkovOvals(OvalState& s, const OvalInputs& in, const GeomagneticFrame& f,
                      OvalMeshBuilder* meshes) {
    s.Model = OvalModel::Starkov;
    s.ProtonOvalsVisible = false;
    if (meshes) meshes->SetProtonOvalsVisible(false);
    FillMagLongitudes(s, in, f);
    // One fill serves both electron bands, because this model has the same colatitudes north and
    // south.
    StarkovColatitudes(s.OvalColatitudes[0], s.OvalColatitudes[1], in.Kp);
    FillBand(s.ElectronNorth, OvalBandKind::ElectronNorth, s, f);
    s.NorthOvalPoints = OvalPointList(s.ElectronNorth);
    if (meshes) meshes->BuildOvalBand(s.ElectronNorth);
    FillBand(s.ElectronSouth, OvalBandKind::ElectronSouth, s, f);
    s.SouthOvalPoints = OvalPointList(s.ElectronSouth);
    if (meshes) meshes->BuildOvalBand(s.ElectronSouth);
}

// ---- Soraas -------------------------------------------------------------

long double SoraasElectronDiscriminant(SoraasBoundary b, long double kp, long double u) {
    // A negative value means the conic has no real latitude at this local time, and the square
    // root in SoraasElectronLatitude is then NaN.
    const ConicTerms c = Conic(b, kp, u);
    return c.t * c.t - 4.0L * c.F * c.q;
}

// The conic is crossed twice, and the hemisphere decides which root counts. With q = 1, t = -130
// and F = 4200 the root term is 10: a northern boundary takes (130 - 10) / 2 = 60, a southern one
// 70. q must not be zero.
long double SoraasElectronLatitude(SoraasBoundary b, long double kp, long double u) {
    const ConicTerms c = Conic(b, kp, u);
    const long double root = std::sqrt(c.t * c.t - 4.0L * c.F * c.q);
    return IsSouthern(b) ? (-c.t + root) / (2.0L * c.q) : (-c.t - root) / (2.0L * c.q);
}

// A mean with two harmonics. c[5] is the base frequency in radians per hour and varies with Kp
// like the other coefficients.
long double SoraasProtonLatitude(SoraasBoundary b, long double kp, long double u) {
    const auto c = SoraasCoefficientsAt(SoraasProtonCoefficients(), b, kp);
    const long double wu = c[5] * u;
    return c[0] + c[1] * fast::Cos(wu) + c[2] * fast::Sin(wu) + c[3] * fast::Cos(2.0L * wu) +
           c[4] * fast::Sin(2.0L * wu);
}

// The longitudes are filled once for all four bands, but the colatitude arrays are reused, so each
// band is copied and converted before the next fill. Only the electron bands also produce point
// lists.
void MakeSoraasOvals(OvalState& s, const OvalInputs& in, const GeomagneticFrame& f,
                     OvalMeshBuilder* meshes) {
    s.Model = OvalModel::Soraas;
    s.ProtonOvalsVisible = true;
    if (meshes) meshes->SetProtonOvalsVisible(true);
    FillMagLongitudes(s, in, f);

    SoraasElectronColatitudes(s, SoraasBoundary::NorthEquatorward, SoraasBoundary::NorthPoleward, in.Kp);
    FillBand(s.ElectronNorth, OvalBandKind::ElectronNorth, s, f);
    s.NorthOvalPoints = OvalPointList(s.ElectronNorth);
    if (meshes) meshes->BuildOvalBand(s.ElectronNorth);

    SoraasElectronColatitudes(s, SoraasBoundary::SouthEquatorward, SoraasBoundary::SouthPoleward, in.Kp);
    FillBand(s.ElectronSouth, OvalBandKind::ElectronSouth, s, f);
    s.SouthOvalPoints = OvalPointList(s.ElectronSouth);
    if (meshes) meshes->BuildOvalBand(s.ElectronSouth);

    SoraasProtonColatitudes(s, SoraasBoundary::NorthEquatorward, SoraasBoundary::NorthPoleward, in.Kp);
    FillBand(s.ProtonNorth, OvalBandKind::ProtonNorth, s, f);
    if (meshes) meshes->BuildProtonOval(s.ProtonNorth);

    SoraasProtonColatitudes(s, SoraasBoundary::SouthEquatorward, SoraasBoundary::SouthPoleward, in.Kp);
    FillBand(s.ProtonSouth, OvalBandKind::ProtonSouth, s, f);
    if (meshes) meshes->BuildProtonOval(s.ProtonSouth);
}

// Gives the same kind of list as the electron part of MakeOvals without touching a shared state.
// The local band's colatitude arrays are not filled, since the conversion takes the cached sines
// and cosines instead.
TOvalPoints MakeElectronOvalPoints(OvalModel model, Hemisphere h, const OvalInputs& in,
                                   const GeomagneticFrame& f) {
    const bool south = h == Hemisphere::South;
    OvalBand band;
    band.Kind = south ? OvalBandKind::ElectronSouth : OvalBandKind::ElectronNorth;
    FillMagLongitudes(band.MagLongitude, in, south ? f.Poles.SouthPoleLongitude : f.Poles.NorthPoleLongitude);
    ConvertOvalBand(band, ElectronBoundaryTrig(model, h, in.Kp), f);
    return OvalPointList(band);
}

void MakeOvals(OvalModel model, OvalState& s, const OvalInputs& in, const GeomagneticFrame& f,
               OvalMeshBuilder* meshes) {
    // Any model other than Soraas is drawn as Starkov, as in ElectronBoundaryTrig.
    if (model == OvalModel::Soraas)
        MakeSoraasOvals(s, in, f, meshes);
    else
        MakeStarkovOvals(s, in, f, meshes);
}

}  // namespace velmora
