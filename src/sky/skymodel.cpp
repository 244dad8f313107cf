/*
 * Turns sky directions into pixels of the all-sky picture and pixels back into a selection,
 * together with the rules for sizes, opacities and texts that go with them. Stars and bodies pass
 * from right ascension and declination through SkyAltAz, aurora and rocket points from an
 * Earth-centred position through ToTopocentric, and both end as an azimuth and an elevation for
 * the polar projection. SkyHitTest and SatelliteHoverHint project nothing: they compare the press
 * with the X and Y that the last MakeSkyView left in the catalogue, the ephemeris and the
 * satellite list, so a picture has to be rendered before they can find anything.
 */
#include "sky/skymodel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "astro/timescales.h"
#include "astro/twilight.h"
#include "common/appformat.h"
#include "common/fastmath.h"

namespace velmora {

namespace {

long double sind(long double d) { return fast::Sin(d * kDeg); }
long double cosd(long double d) { return fast::Cos(d * kDeg); }

std::string TrimmedCopy(const std::string& s) { return std::string(AppFormat::Trim(s)); }

// Kilometres, with x through latitude 0 and longitude 0, y through longitude 90 and z through the
// north pole.
struct Vec3 {
    long double x, y, z;
};

// Earth-centred position on the flattened sphere of radius `rho`.
Vec3 Flattened(long double lat, long double lon, long double rho) {
    const long double f = kSkyFlattening;
    long double sl, cl, so, co;
    fast::SinCos(lat * kDeg, sl, cl);
    fast::SinCos(lon * kDeg, so, co);
    // At the equator c is 1 and the point lies at rho. At a pole c is 1 / (1 - f), so z becomes
    // rho * (1 - f): 6371 km shrinks to about 6349.6 km.
    const long double c = 1.0L / std::sqrt(1.0L + f * (f - 2.0L) * sl * sl);
    const long double s = c * (1.0L - f) * (1.0L - f);
    return {rho * c * cl * co, rho * c * cl * so, rho * s * sl};
}

}  // namespace

SkyPoint ProjectSky(double azimuth, double elevation, double cx, double cy, double radius) {
    // The distance from the centre falls linearly with elevation: 45 degrees lies at half the
    // radius, about 118.5 px by default. Cosine is subtracted below because y grows downwards on
    // the bitmap.
    const double r = radius * (1.0 - elevation / 90.0);
    const double a = azimuth * static_cast<double>(kDeg);
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

AzEl SkyAltAz(long double ra, long double dec, long double theta, long double latitude) {
    long double H = theta - ra;
    // trunc leaves a remainder between -360 and 360, so one added turn is enough: theta 10 and ra
    // 350 give -340, then an hour angle of 20.
    H -= 360.0L * std::trunc(H / 360.0L);
    if (H < 0) H += 360.0L;
    long double az = fast::ArcTan2(-sind(H) * cosd(dec),
                                sind(dec) * cosd(latitude) - cosd(H) * cosd(dec) * sind(latitude)) *
                     kRad;
    if (az < 0) az += 360.0L;
    // A tiny negative azimuth plus 360 can round to exactly 360; this keeps the result below 360.
    if (az >= 360.0L) az -= 360.0L;
    long double s = sind(dec) * sind(latitude) + cosd(dec) * cosd(H) * cosd(latitude);
    // Rounding can push the sum just past 1 for a star at the zenith, where the arc sine has no
    // value.
    s = std::clamp(s, -1.0L, 1.0L);
    return {az, fast::ArcSin(s) * kRad};
}

GroundStation MakeGroundStation(long double stationLat, long double stationLon) {
    const Vec3 o = Flattened(stationLat, stationLon, kEarthRadiusKm);
    return {o.x, o.y, o.z, sind(stationLat), cosd(stationLat), sind(stationLon), cosd(stationLon)};
}

namespace {
// East, north and up components of the direction from the station to a
// point, and its length.
struct Topocentric {
    // Lengths in km, not unit components: up must be divided by len before the arc sine, while the
    // azimuth needs only the ratio of east to north.
    long double east, north, up, len;
};
Topocentric ToTopocentric(const GroundStation& o, long double targetLat, long double targetLon,
                          long double targetRadiusKm) {
    const Vec3 a = Flattened(targetLat, targetLon, targetRadiusKm);
    const long double dx = a.x - o.x, dy = a.y - o.y, dz = a.z - o.z;
    const long double sp = o.sinLat, cp = o.cosLat;
    const long double sl = o.sinLon, cl = o.cosLon;
    // The offset turned into the station's own axes. For a station at latitude 0 and longitude 0
    // this reduces to east = dy, north = dz and up = dx.
    return {-sl * dx + cl * dy, -sp * cl * dx - sp * sl * dy + cp * dz, cp * cl * dx + cp * sl * dy + sp * dz,
            std::sqrt(dx * dx + dy * dy + dz * dz)};
}
}  // namespace

AzEl GroundToPointAzEl(const GroundStation& o, long double targetLat, long double targetLon,
                       long double targetRadiusKm) {
    const Topocentric t = ToTopocentric(o, targetLat, targetLon, targetRadiusKm);
    AzEl out;
    // Station and target coincide, so there is no direction; the default AzEl goes back and the
    // division below is avoided.
    if (t.len <= 0) return out;
    out.Elevation = fast::ArcSin(std::clamp(t.up / t.len, -1.0L, 1.0L)) * kRad;
    long double az = fast::ArcTan2(t.east, t.north) * kRad;
    if (az < 0) az += 360.0L;
    if (az >= 360.0L) az -= 360.0L;
    out.Azimuth = az;
    return out;
}

SkyPoint ProjectOvalPoint(const GroundStation& o, long double ovalLat, long double ovalLon, double cx, double cy,
                          double radius, long double& elevation) {
    const Topocentric t = ToTopocentric(o, ovalLat, ovalLon, kAuroraRadiusKm);
    // As OvalPointAzEl: a point that is no number stays one, so that the
    // caller can refuse it.
    elevation = t.len > 0 ? fast::ArcSin(std::clamp(t.up / t.len, -1.0L, 1.0L)) * kRad : 0.0L;
    if (elevation < 0) elevation = 0;
    // The azimuth's sine and cosine straight from the horizontal components
    // (north at the zenith, as an azimuth of 0 is).
    const long double h = std::sqrt(t.east * t.east + t.north * t.north);
    // A NaN in east or north makes h NaN, which is not equal to 0, so it goes on through the
    // division into the returned x and y.
    const double sa = h == 0 ? 0.0 : static_cast<double>(t.east / h);
    const double ca = h == 0 ? 1.0 : static_cast<double>(t.north / h);
    const double r = radius * (1.0 - static_cast<double>(elevation) / 90.0);
    return {cx + r * sa, cy - r * ca};
}

AzEl GroundToPointAzEl(long double stationLat, long double stationLon, long double targetLat,
                       long double targetLon, long double targetRadiusKm) {
    return GroundToPointAzEl(MakeGroundStation(stationLat, stationLon), targetLat, targetLon, targetRadiusKm);
}

AzEl OvalPointAzEl(const GroundStation& station, long double ovalLat, long double ovalLon) {
    AzEl a = GroundToPointAzEl(station, ovalLat, ovalLon, kAuroraRadiusKm);
    if (a.Elevation < 0) a.Elevation = 0;
    return a;
}

AzEl OvalPointAzEl(long double stationLat, long double stationLon, long double ovalLat,
                   long double ovalLon) {
    return OvalPointAzEl(MakeGroundStation(stationLat, stationLon), ovalLat, ovalLon);
}

OvalPolygonIndices OvalPolygons(std::size_t pointCount) {
    OvalPolygonIndices p;
    // The index pattern fits 482 points only, two boundaries of 241 each, where point i of the
    // first faces point i + 241 of the second.
    if (pointCount != 482) return p;
    // Out along the first boundary and back along the second, so that the outline does not cross
    // itself: 203 + 203 = 406 indices. The noon pieces take 20 + 20 each and share the edges
    // 19-260 and 221-462 with the band.
    for (int i = 19; i <= 221; ++i) p.Band.push_back(i);
    for (int i = 462; i >= 260; --i) p.Band.push_back(i);
    for (int i = 0; i <= 19; ++i) p.Noon1.push_back(i);
    for (int i = 260; i >= 241; --i) p.Noon1.push_back(i);
    for (int i = 221; i <= 240; ++i) p.Noon2.push_back(i);
    for (int i = 481; i >= 462; --i) p.Noon2.push_back(i);
    return p;
}

double OvalOverlayOpacityFor(long double sunElevation) {
    if (sunElevation > 0) return 0.05;
    if (sunElevation < -6) return 0.4;
    // Joins both limits without a step: 0.05 at 0 degrees, 0.225 at -3 and 0.4 at -6.
    return static_cast<double>(0.05L + 0.35L * (-sunElevation) / 6.0L);
}

int AuroraChanceFor(long double coverage, long double sunElevation) {
    if (sunElevation > -6) return 0;
    // Rounded to the nearest whole percent: a coverage of 37 gives 27.75 and so 28.
    return static_cast<int>(std::lround(0.75L * coverage));
}

double StarRadius(std::int32_t mv) {
    const double m = mv / 100.0;
    // The radius stays between 1 and 9 px. Magnitude 2 gives about 3.8; magnitude 4 would give 0.6
    // and is raised to 1.
    return std::max(1.0, 3.0 * std::min(3.0, 20.0 * std::pow(10.0, -(m + 1.0) / 2.5)));
}

// The remainder is 0 at 0, 30, 60 and 5 at 15, 45, 75, which makes alternate inner and outer
// points: 17 and 22 px at Kp 3.
double SunRayRadius(double kp, int angleDeg) { return kp + 14.0 + (angleDeg % 10); }

std::string SkyStateText(long double sunElevation, long double moonElevation,
                         const std::string& moonPhaseName) {
    std::string s = sunElevation < 0 ? "Sun down" : "Sun up";
    s += " - ";
    s += TwilightName(sunElevation);
    s += " - ";
    s += moonElevation < 0 ? "Moon down" : "Moon up";
    s += " - ";
    s += moonPhaseName;
    return s;
}

// ---- Selection ------------------------------------------------------------

int SkyBitmapCoordinate(double v, double extent) {
    // An extent of 1 would divide by zero below. Otherwise the last control pixel maps to 639:
    // position 200 of 400 becomes 320.
    if (extent <= 1) return 0;
    return static_cast<int>(std::lround(v / (extent - 1.0) * 639.0));
}

std::string SatelliteInfoLink(std::int64_t norad) { return "/satellite/?s=" + std::to_string(norad); }

std::string FigureLinkForStar(const SkyCatalogue& cat, std::int64_t hd) {
    std::string link;
    for (const AST_REC& f : cat.FigureList)
        if (FigureHasStar(hd, f.Data)) link = f.www;
    return link;
}

bool SkyHitTest(SkySelection& sel, SkyCatalogue& cat, const Ephemeris& eph,
                const std::vector<SkySatellite>* satellites, int px, int py) {
    const double dx = px - kSkyCentre, dy = py - kSkyCentre;
    // Slightly wider than the horizon at about 237 px. A press outside returns before anything is
    // cleared, so the earlier selection stays.
    if (std::sqrt(dx * dx + dy * dy) >= 240.0) return false;
    sel.SelectedObjectKind = kSelectNone;
    sel.InfoBoxVisible = false;
    for (const Stars_rec& s : cat.StarList) {
        // A star below the horizon has X and Y at 0, a corner too far from the circle for an
        // accepted press to match it.
        if (std::abs(s.X - px) <= 4 && std::abs(s.Y - py) <= 4) {
            cat.SelectedStarHD = s.Info.hd;
            sel.SelectedObjectKind = kSelectStar;
            sel.InfoLink = FigureLinkForStar(cat, s.Info.hd);
            sel.InfoBoxVisible = sel.InfoButtonFull = true;
            break;
        }
    }
    for (int k = 0; k < kBodyCount; ++k) {
        const TOrbital_Elements& b = eph.Bodies[k];
        if (std::abs(b.X - px) <= 32 && std::abs(b.Y - py) <= 32) {
            // A body overrides the kind and link of a star hit above, but SelectedStarHD keeps
            // that star.
            sel.SelectedBody = k;
            sel.SelectedObjectKind = kSelectBody;
            sel.InfoLink = b.www;
            sel.InfoBoxVisible = sel.InfoButtonFull = true;
            break;
        }
    }
    if (satellites) {
        for (std::size_t i = 0; i < satellites->size(); ++i) {
            const SkySatellite& s = (*satellites)[i];
            // A satellite below the horizon is not drawn, though its
            // projected point may lie just inside the test radius.
            if (s.Elevation > 0 && std::abs(s.X - px) <= 16 && std::abs(s.Y - py) <= 16) {
                sel.SelectedSatellite = static_cast<int>(i);
                sel.SelectedObjectKind = kSelectSatellite;
                sel.InfoLink = SatelliteInfoLink(s.Norad);
                sel.InfoBoxVisible = sel.InfoButtonFull = true;
                break;
            }
        }
    }
    // True also when nothing was hit; the kind is then kSelectNone, while InfoLink and the indices
    // keep their old values.
    return true;
}

std::string MagnitudeText(long double m) {
    std::string t = AppFormat::Fixed(m, 1);
    // A small positive value that formats as 0.0 gets no plus sign; negative values bring their
    // own minus.
    if (m > 0 && t != "0.0") t = "+" + t;
    return t;
}

std::string StarStatusText(const BSCrec& star, long double azimuth, long double elevation) {
    return TrimmedCopy(star.bayer) + " " + TrimmedCopy(star.cons) + " " + " " + "m" +
           MagnitudeText(star.mv / 100.0L) + " " + "AZ " + AppFormat::Fixed(azimuth, 1) + "°" + " " +
           "EL " + AppFormat::Fixed(elevation, 1) + "°";
}

std::string BodyStatusText(const TOrbital_Elements& body, int index, long double azimuth,
                           long double elevation) {
    std::string s = body.Name + " m" + MagnitudeText(body.Mv) + " AZ " + AppFormat::Fixed(azimuth, 1) +
                    "°" + " EL " + AppFormat::Fixed(elevation, 1) + "°";
    if (index == kMoon) s += " " + AppFormat::Fixed(body.Phase, 1) + "%";
    return s;
}

std::string SatelliteStatusText(const std::string& name, long double azimuth, long double elevation) {
    return TrimmedCopy(name) + " AZ " + AppFormat::Fixed(azimuth, 1) + "°" + " EL " +
           AppFormat::Fixed(elevation, 1) + "°";
}

StarTargetInfo StarTarget(const SkyCatalogue& cat, std::int64_t hd, long double gstDeg) {
    StarTargetInfo t;
    const Stars_rec* s = FindStar(cat, hd);
    if (!s) return t;
    const long double ra = s->Info.ar / 100000.0L;
    const long double dec = s->Info.de / 100000.0L;
    t.Found = true;
    t.Latitude = dec;
    // The star stands overhead where the sidereal angle, longitude + GST, equals its right
    // ascension, hence the difference.
    t.Longitude = WrapAngle(ra - gstDeg, 360.0L);
    t.Description = TrimmedCopy(s->Info.bayer) + " " + TrimmedCopy(s->Info.cons) + " " + " " + "m" +
                    MagnitudeText(s->Info.mv / 100.0L) + " " + FormatRA(ra) + " DEC " +
                    AppFormat::Fixed(dec, 1) + "°";
    return t;
}

int ChooseFigure(SkyCatalogue& cat, const std::string& name) {
    for (std::size_t i = 0; i < cat.FigureList.size(); ++i) {
        const AST_REC& f = cat.FigureList[i];
        if (f.Name != name && TrimmedCopy(f.Name) != TrimmedCopy(name)) continue;
        for (const AST_DATA& v : f.Data) {
            // An HD of 0 separates strokes and is no star. MakeSkyView finds the figure again from
            // SelectedStarHD, so it is this star that keeps the figure highlighted.
            if (v.HD != 0) {
                cat.SelectedStarHD = v.HD;
                break;
            }
        }
        cat.SelectedFigure = static_cast<int>(i);
        return static_cast<int>(i);
    }
    return -1;
}

int SatelliteHoverHint(const std::vector<SkySatellite>& satellites, int px, int py) {
    for (std::size_t i = 0; i < satellites.size(); ++i) {
        const SkySatellite& s = satellites[i];
        // Half the reach of the press test in SkyHitTest, on the same rendered positions.
        if (s.Elevation > 0 && std::abs(s.X - px) <= 8 && std::abs(s.Y - py) <= 8) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace velmora
