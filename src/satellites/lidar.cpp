/*
 * Turns a star or solar-system body into a beam end point plus a text line for the globe. Both
 * kinds take the same path: sidereal time is subtracted from right ascension, GeoToScene places
 * the point, and LidarAt narrows it to floats. A click runs that path star by star and stores the
 * selection in the catalogue; the Aim functions repeat it as the sky turns, without touching the
 * catalogue.
 */
#include "satellites/lidar.h"

#include <cmath>

#include "astro/timescales.h"
#include "common/appformat.h"
#include "satellites/rockets.h"

namespace velmora::sat {

BeamKind BeamForSelection(int selectedObjectKind) {
    if (selectedObjectKind == 1) return BeamKind::Star;
    if (selectedObjectKind == 2) return BeamKind::Body;
    return BeamKind::None;
}

std::string StarDescription(const BSCrec& star) {
    const long double mag = star.mv / 100.0L;
    std::string m = AppFormat::Fixed(mag, 1);
    // The sign follows the unrounded value: mv 50 gives 0.5 and "+0.5", while exactly 0 gets no
    // sign and negatives bring their own.
    if (mag > 0) m = "+" + m;
    const long double ra = star.ar / 100000.0L;
    const long double dec = star.de / 100000.0L;
    std::string s;
    s += AppFormat::Trim(star.bayer);
    s += " ";
    s += AppFormat::Trim(star.cons);
    s += "  m";
    s += m;
    s += " ";
    s += FormatRA(ra);
    s += " DEC ";
    s += AppFormat::Fixed(dec, 1);
    s += "\xC2\xB0";
    return s;
}

int PickProjectedStar(const std::vector<ProjectedStar>& stars, double clickX, double clickY, double width,
                      double height, double radius) {
    for (size_t i = 0; i < stars.size(); ++i) {
        const ProjectedStar& p = stars[i];
        // Written as a negated conjunction so that a NaN coordinate fails the test and the star is
        // skipped.
        if (!(p.X > 0 && p.X < width && p.Y > 0 && p.Y < height)) continue;
        if (!(p.Depth < 0)) continue;
        const double dx = p.X - clickX, dy = p.Y - clickY;
        // List order decides, not distance: with radius 24, a star 20 pixels away beats a later
        // one 3 pixels away.
        if (std::sqrt(dx * dx + dy * dy) <= radius) return static_cast<int>(i);
    }
    return -1;
}

ScenePosition StarScenePosition(const BSCrec& star, long double gstDeg, long double sphereRadius) {
    const long double lat = star.de / 100000.0L;
    // The catalogue holds 1/100000 degree: ar 1000000 is 10 degrees, and at GST 30 the difference
    // -20 wraps to 340.
    const long double lon = WrapAngle(star.ar / 100000.0L - gstDeg, 360.0L);
    const ScenePoint p = GeoToScene(lat, lon, sphereRadius);
    return {p.X, p.Y, p.Z};
}

namespace {

TLidar LidarAt(const ScenePosition& p, std::string target) {
    TLidar l;
    l.X = static_cast<float>(p.X);
    l.Y = static_cast<float>(p.Y);
    l.Z = static_cast<float>(p.Z);
    l.target = std::move(target);
    return l;
}

}  // namespace

LaserShot ShootWithLaser(SkyCatalogue& cat, long double gstDeg, long double sphereRadius,
                         const SceneProjector& project, double clickX, double clickY, double width,
                         double height) {
    LaserShot shot;
    // An empty std::function tests false here; calling it in the loop would throw.
    if (!cat.StarsReady || !project) return shot;
    // One star at a time, stopping at the first hit: the pick rule of
    // PickProjectedStar on a list of one.
    for (size_t i = 0; i < cat.StarList.size(); ++i) {
        const BSCrec& star = cat.StarList[i].Info;
        const ScenePosition p = StarScenePosition(star, gstDeg, sphereRadius);
        const ProjectedStar s = project(p);
        // The list has one element, so 0 means hit and -1 miss; the radius is the default
        // kLaserPickRadius.
        if (PickProjectedStar({s}, clickX, clickY, width, height) != 0) continue;

        shot.Hit = true;
        shot.StarIndex = static_cast<int>(i);
        shot.HD = star.hd;
        shot.Lidar = LidarAt(p, StarDescription(star));
        shot.HintX = s.X;
        shot.HintY = s.Y;
        // There is no break, so a later figure sharing the star overwrites the earlier one's hint
        // and link.
        for (size_t f = 0; f < cat.FigureList.size(); ++f) {
            const AST_REC& fig = cat.FigureList[f];
            if (!FigureHasStar(star.hd, fig.Data)) continue;
            shot.FigureIndex = static_cast<int>(f);
            shot.HintText = fig.Name + "\r" + fig.Name_EN;
            shot.InfoLink = fig.www;
        }
        cat.SelectedStarHD = star.hd;
        // A star outside every figure leaves the previously selected figure in place.
        if (shot.FigureIndex >= 0) cat.SelectedFigure = shot.FigureIndex;
        return shot;
    }
    return shot;
}

bool AimStarBeam(const SkyCatalogue& cat, std::int64_t hd, long double gstDeg, long double sphereRadius,
                 TLidar& lidar) {
    if (!cat.StarsReady) return false;
    const Stars_rec* star = FindStar(cat, hd);
    if (!star) return false;
    lidar = LidarAt(StarScenePosition(star->Info, gstDeg, sphereRadius), StarDescription(star->Info));
    return true;
}

std::string BodyDescription(const TOrbital_Elements& body, int index) {
    std::string s = body.Name;
    // The plus is chosen by index, not by the sign of Mv.
    s += (index == kUranus || index == kNeptune || index == kPluto) ? " m+" : " m";
    s += AppFormat::Fixed(body.Mv, 3, 1);
    s += " ";
    s += FormatRA(body.RA);
    s += " DEC ";
    s += AppFormat::Fixed(body.DEC, 4, 1);
    s += "\xC2\xB0 ";
    if (index == kMoon) s += AppFormat::Fixed(body.Phase, 4, 1) + "%";
    else s += AppFormat::Fixed(body.DISTANCE, 4, 2) + "AU";
    return s;
}

void AimBodyBeam(const TOrbital_Elements& body, long double gstDeg, const std::string& description,
                 TLidar& lidar) {
    // RA and DEC are already in degrees here, unlike the scaled integers of a star record.
    const ScenePoint p = GeoToScene(body.DEC, WrapAngle(body.RA - gstDeg, 360.0L), body.sR);
    lidar = LidarAt({p.X, p.Y, p.Z}, description);
}

}  // namespace velmora::sat
