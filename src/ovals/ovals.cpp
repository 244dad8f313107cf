#include "ovals/ovals.h"

#include <cmath>

#include "astro/timescales.h"

namespace velmora {

namespace {

long double Wrap360(long double x) {
    long double r = std::fmod(x, 360.0L);
    if (r < 0) r += 360.0L;
    if (r >= 360.0L) r = 0;  // -tiny + 360 rounding up
    return r;
}

long double Quadratic(const std::array<long double, 3>& c, long double kp) {
    return c[0] + c[1] * kp + c[2] * kp * kp;
}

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

struct ConicTerms {
    long double q, t, F;
};

ConicTerms Conic(SoraasBoundary b, long double kp, long double u) {
    const auto c = SoraasCoefficientsAt(SoraasElectronCoefficients(), b, kp);
    const long double th = u * 15.0L * kDeg;
    const long double ct = std::cos(th), st = std::sin(th);
    return {c[0] * ct * ct + c[1] * st * ct + c[2] * st * st, c[3] * ct + c[4] * st, c[5]};
}

// Dipole longitudes of both hemispheres for the current Sun and poles.
void FillMagLongitudes(OvalState& s, const OvalInputs& in, const GeomagneticFrame& f) {
    for (int i = 0; i < kOvalSamples; ++i) {
        const long double t = OvalSampleMlt(i);
        s.OvalMagLongitudes[0][static_cast<std::size_t>(i)] =
            OvalMagLongitude(t, in.GST, in.RA_Sun, f.Poles.NorthPoleLongitude);
        s.OvalMagLongitudes[1][static_cast<std::size_t>(i)] =
            OvalMagLongitude(t, in.GST, in.RA_Sun, f.Poles.SouthPoleLongitude);
    }
}

// Copies the working arrays of one hemisphere into a band and converts it.
void FillBand(OvalBand& band, OvalBandKind kind, const OvalState& s, const GeomagneticFrame& f) {
    band.Kind = kind;
    band.MagLongitude = s.OvalMagLongitudes[static_cast<std::size_t>(band.hemisphere())];
    band.EquatorwardColatitude = s.OvalColatitudes[0];
    band.PolewardColatitude = s.OvalColatitudes[1];
    ConvertOvalBand(band, f);
}

void SoraasElectronColatitudes(OvalState& s, SoraasBoundary eq, SoraasBoundary pol, long double kp) {
    for (int i = 0; i < kOvalSamples; ++i) {
        const long double u = OvalSampleMlt24(i);
        s.OvalColatitudes[0][static_cast<std::size_t>(i)] = 90.0L - SoraasElectronLatitude(eq, kp, u);
        s.OvalColatitudes[1][static_cast<std::size_t>(i)] = 90.0L - SoraasElectronLatitude(pol, kp, u);
    }
}

void SoraasProtonColatitudes(OvalState& s, SoraasBoundary eq, SoraasBoundary pol, long double kp) {
    for (int i = 0; i < kOvalSamples; ++i) {
        const long double u = OvalSampleMlt24(i);
        s.OvalColatitudes[0][static_cast<std::size_t>(i)] = 90.0L - SoraasProtonLatitude(eq, kp, u);
        s.OvalColatitudes[1][static_cast<std::size_t>(i)] = 90.0L - SoraasProtonLatitude(pol, kp, u);
    }
}

}  // namespace

long double OvalSampleMlt(int i) { return 12.0L - static_cast<long double>(i) / 10.0L; }

long double OvalSampleMlt24(int i) {
    return (i <= 120 ? 12.0L : 36.0L) - static_cast<long double>(i) / 10.0L;
}

long double OvalMagLongitude(long double mlt, long double gst, long double raSun,
                             long double poleLongitude) {
    return Wrap360((mlt * 2.0L * kPi / 24.0L + kPi) * kRad + (raSun - gst) - poleLongitude);
}

void ConvertOvalBand(OvalBand& band, const GeomagneticFrame& f) {
    const bool south = band.hemisphere() == Hemisphere::South;
    for (std::size_t i = 0; i < kOvalSamples; ++i) {
        const long double phi = band.MagLongitude[i];
        band.Equatorward[i] = south ? DipoleToGeographicSouth(f, band.EquatorwardColatitude[i], phi)
                                    : DipoleToGeographicNorth(f, band.EquatorwardColatitude[i], phi);
        band.Poleward[i] = south ? DipoleToGeographicSouth(f, band.PolewardColatitude[i], phi)
                                 : DipoleToGeographicNorth(f, band.PolewardColatitude[i], phi);
    }
}

TOvalPoint ToOvalPoint(const GeoPoint& g) {
    TOvalPoint p;
    p.latitude = static_cast<float>(g.Latitude);
    p.Longitude = static_cast<float>(g.Longitude);
    // A longitude just below +180 can round up to 180 in single precision.
    if (p.Longitude >= 180.0f) p.Longitude = -180.0f;
    return p;
}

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
    return 18.0L - 12.3L * kp + 27.2L * kp * kp - 2.0L * kp * kp * kp;
}

std::array<long double, 7> StarkovBoundaryCoefficients(StarkovBoundary b, long double kp) {
    const long double x = std::log10(std::fabs(StarkovAL(kp)));
    std::array<long double, 7> c{};
    const auto& rows = StarkovCoefficients()[static_cast<std::size_t>(b)];
    for (std::size_t k = 0; k < 7; ++k)
        c[k] = rows[k][0] + rows[k][1] * x + rows[k][2] * x * x + rows[k][3] * x * x * x;
    return c;
}

long double StarkovColatitude(const std::array<long double, 7>& c, long double t) {
    constexpr long double w = kPi / 12.0L;
    return c[0] + c[1] * std::cos((t + c[2]) * w) + c[3] * std::cos((2.0L * t + c[4]) * w) +
           c[5] * std::cos((3.0L * t + c[6]) * w);
}

long double StarkovColatitude(StarkovBoundary b, long double kp, long double mlt) {
    return StarkovColatitude(StarkovBoundaryCoefficients(b, kp), mlt);
}

void MakeStarkovOvals(OvalState& s, const OvalInputs& in, const GeomagneticFrame& f,
                      OvalMeshBuilder* meshes) {
    s.Model = OvalModel::Starkov;
    s.ProtonOvalsVisible = false;
    if (meshes) meshes->SetProtonOvalsVisible(false);
    FillMagLongitudes(s, in, f);
    const auto eq = StarkovBoundaryCoefficients(StarkovBoundary::Equatorward, in.Kp);
    const auto pol = StarkovBoundaryCoefficients(StarkovBoundary::Poleward, in.Kp);
    for (int i = 0; i < kOvalSamples; ++i) {
        const long double t = OvalSampleMlt(i);
        s.OvalColatitudes[0][static_cast<std::size_t>(i)] = StarkovColatitude(eq, t);
        s.OvalColatitudes[1][static_cast<std::size_t>(i)] = StarkovColatitude(pol, t);
    }
    FillBand(s.ElectronNorth, OvalBandKind::ElectronNorth, s, f);
    s.NorthOvalPoints = OvalPointList(s.ElectronNorth);
    if (meshes) meshes->BuildOvalBand(s.ElectronNorth);
    FillBand(s.ElectronSouth, OvalBandKind::ElectronSouth, s, f);
    s.SouthOvalPoints = OvalPointList(s.ElectronSouth);
    if (meshes) meshes->BuildOvalBand(s.ElectronSouth);
}

// ---- Soraas -------------------------------------------------------------

long double SoraasElectronDiscriminant(SoraasBoundary b, long double kp, long double u) {
    const ConicTerms c = Conic(b, kp, u);
    return c.t * c.t - 4.0L * c.F * c.q;
}

long double SoraasElectronLatitude(SoraasBoundary b, long double kp, long double u) {
    const ConicTerms c = Conic(b, kp, u);
    const long double root = std::sqrt(c.t * c.t - 4.0L * c.F * c.q);
    return IsSouthern(b) ? (-c.t + root) / (2.0L * c.q) : (-c.t - root) / (2.0L * c.q);
}

long double SoraasProtonLatitude(SoraasBoundary b, long double kp, long double u) {
    const auto c = SoraasCoefficientsAt(SoraasProtonCoefficients(), b, kp);
    const long double wu = c[5] * u;
    return c[0] + c[1] * std::cos(wu) + c[2] * std::sin(wu) + c[3] * std::cos(2.0L * wu) +
           c[4] * std::sin(2.0L * wu);
}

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

void MakeOvals(OvalModel model, OvalState& s, const OvalInputs& in, const GeomagneticFrame& f,
               OvalMeshBuilder* meshes) {
    if (model == OvalModel::Soraas)
        MakeSoraasOvals(s, in, f, meshes);
    else
        MakeStarkovOvals(s, in, f, meshes);
}

}  // namespace velmora
