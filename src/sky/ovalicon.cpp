#include "sky/ovalicon.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

#include "astro/moon.h"
#include "astro/moonicon.h"
#include "astro/timescales.h"
#include "common/finite.h"
#include "sky/skymodel.h"
#include "sky/skypictures.h"
#include "sun/skycolor.h"

namespace velmora {

namespace {

constexpr QRgb kBandGreen = 0xFF008000;
constexpr QRgb kNoonRed = 0xFFFF0000;

QPointF IconPoint(double az, double el) {
    const SkyPoint s = ProjectSky(az, el, kOvalIconCentre, kOvalIconCentre, kOvalIconRadius);
    return {s.x, s.y};
}

QPolygonF IconDisc() {
    QPolygonF disc;
    for (int a = 0; a < 360; a += 10) disc << IconPoint(a, 0);
    return disc;
}

void DrawIconRim(QPainter& p) {
    p.setOpacity(1.0);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgba(0xFFFFFFFF), 6));
    p.drawPolygon(IconDisc());
}

bool IsOvalPixel(QRgb v) { return v == kBandGreen || v == kNoonRed; }

// Oval-coloured pixels, as a percentage of the horizon disc.
long double CoveragePercent(long pixels) { return pixels / (kPi * kOvalIconRadius * kOvalIconRadius) * 100.0L; }

// Steps 4 to 6 of DrawIconOval: the oval without the rim over it.
bool FillIconOval(QPainter& p, long double lat, long double lon, const TOvalPoints* north,
                  const TOvalPoints* south) {
    // 4. Oval points in this sky.
    const TOvalPoints* pts = HemisphereOvalPoints(lat, north, south);
    std::vector<QPointF> proj;
    long double highest = 0;
    bool visible = false;
    if (pts) {
        proj.reserve(pts->size());
        const GroundStation station = MakeGroundStation(lat, lon);
        for (const TOvalPoint& o : *pts) {
            long double elevation = 0;
            const SkyPoint s = ProjectOvalPoint(station, o.latitude, o.Longitude, kOvalIconCentre, kOvalIconCentre,
                                                kOvalIconRadius, elevation);
            if (elevation > highest) {
                highest = elevation;
                visible = true;
            }
            proj.emplace_back(s.x, s.y);
        }
    }
    // 5., 6. The band and the noon pieces, without anti-aliasing so that the
    // coverage counts exactly the filled pixels.
    // Points that are no numbers (a model past its range) are not drawn.
    const OvalPolygonIndices idx = OvalPolygons(proj.size());
    if (visible && !idx.Band.empty() && AllFinite(proj)) {
        auto poly = [&](const std::vector<int>& ix) {
            QPolygonF q;
            for (int i : ix) q << proj[static_cast<std::size_t>(i)];
            return q;
        };
        const bool aa = p.testRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(Qt::NoPen);
        p.setOpacity(1.0);
        p.setBrush(QColor::fromRgba(kBandGreen));
        p.drawPolygon(poly(idx.Band));
        p.setBrush(QColor::fromRgba(kNoonRed));
        p.drawPolygon(poly(idx.Noon1));
        p.drawPolygon(poly(idx.Noon2));
        p.setRenderHint(QPainter::Antialiasing, aa);
    } else {
        visible = false;
    }
    return visible;
}

// The pixels of the icon the rim touches at all. Drawn over the oval, the
// white rim mixes into each of them, so none keeps an oval colour: the
// coverage may leave them out instead of drawing the rim every time.
const std::vector<unsigned char>& RimFootprint() {
    static const std::vector<unsigned char> mask = [] {
        QImage img(kOvalIconSize, kOvalIconSize, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            DrawIconRim(p);
        }
        std::vector<unsigned char> m(static_cast<std::size_t>(kOvalIconSize * kOvalIconSize));
        for (int y = 0; y < kOvalIconSize; ++y) {
            const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
            for (int x = 0; x < kOvalIconSize; ++x)
                m[static_cast<std::size_t>(y * kOvalIconSize + x)] = qAlpha(row[x]) != 0;
        }
        return m;
    }();
    return mask;
}
}  // namespace

bool DrawIconOval(QPainter& p, long double lat, long double lon, const TOvalPoints* north,
                  const TOvalPoints* south) {
    const bool visible = FillIconOval(p, lat, lon, north, south);
    // 7. The rim again, over the oval.
    DrawIconRim(p);
    return visible;
}

long double IconOvalCoverage(long double lat, long double lon, const TOvalPoints* north, const TOvalPoints* south) {
    QImage img(kOvalIconSize, kOvalIconSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const bool visible = FillIconOval(p, lat, lon, north, south);
    p.end();
    if (!visible) return 0.0L;
    // The oval colours left once the rim is drawn over them: those outside
    // its footprint. Every oval point projects into the horizon disc, and so
    // do the fills of their polygons: only the disc's square is looked at.
    const std::vector<unsigned char>& rim = RimFootprint();
    const int lo = std::max(0, static_cast<int>(kOvalIconCentre - kOvalIconRadius) - 3);
    const int hi = std::min(kOvalIconSize - 1, static_cast<int>(kOvalIconCentre + kOvalIconRadius) + 3);
    long count = 0;
    for (int y = lo; y <= hi; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        const unsigned char* under = rim.data() + static_cast<std::size_t>(y * kOvalIconSize);
        for (int x = lo; x <= hi; ++x)
            if (!under[x] && IsOvalPixel(row[x])) ++count;
    }
    return CoveragePercent(count);
}

int IconOvalChance(OvalModel model, const GeomagneticFrame& frame, long double lat, long double lon,
                   long double kp, TDateTime t, long double sunRA, long double sunElevation) {
    if (sunElevation > -6) return AuroraChanceFor(0, sunElevation);
    // Only the station's hemisphere's oval is drawn.
    const TOvalPoints pts =
        MakeElectronOvalPoints(model, OvalHemisphere(lat), {kp, GreenwichSiderealTimeDeg(JulianDate(t)), sunRA}, frame);
    return AuroraChanceFor(IconOvalCoverage(lat, lon, &pts, &pts), sunElevation);
}

long double OvalCoverageOf(const QImage& icon) {
    // Both fill colours are opaque, and an opaque premultiplied pixel reads
    // the same unpremultiplied: the icon's own format needs no conversion.
    const QImage img = icon.format() == QImage::Format_ARGB32_Premultiplied ? icon
                                                                            : icon.convertToFormat(QImage::Format_ARGB32);
    long count = 0;
    const int width = img.width(), height = img.height();
    for (int y = 0; y < height; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < width; ++x)
            if (IsOvalPixel(row[x])) ++count;
    }
    return CoveragePercent(count);
}

OvalIconResult MakeOvalIcon(const OvalIconInput& in, Ephemeris& eph) {
    OvalIconResult res;
    const long double lat = in.ObserverLatitude, lon = in.ObserverLongitude;

    // 1. The Sun and the zenith colour.
    const AzEl sun = BodyAzEl(eph, kSun, in.ClockTime, lat, lon);
    res.SunAzimuthNow = sun.Azimuth;
    res.SunElevationNow = sun.Elevation;
    res.ZenithSkyColor = DaylightSkyColor(sun.Elevation, sun.Azimuth, 90, 0);

    QImage img(kOvalIconSize, kOvalIconSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double c = kOvalIconCentre, rho = kOvalIconRadius;

    // 2. Horizon disc.
    const QPolygonF disc = IconDisc();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(res.ZenithSkyColor));
    p.setOpacity(0.8);
    p.drawPolygon(disc);
    p.setOpacity(1.0);
    DrawIconRim(p);

    // 3. Compass ring.
    DrawCompassRose(p, c, rho, in.FontFamily);

    // 4.-7. The oval, and the rim again over it.
    res.OvalVisible = DrawIconOval(p, lat, lon, in.NorthOvalPoints, in.SouthOvalPoints);

    // 8. The Sun.
    if (sun.Elevation > -1)
        DrawSmilingSun(p, IconPoint(static_cast<double>(sun.Azimuth), static_cast<double>(sun.Elevation)), in.Kp, 0.6);

    // 9. The Moon.
    const AzEl moon = BodyAzEl(eph, kMoon, in.ClockTime, lat, lon);
    res.MoonAzimuth = moon.Azimuth;
    res.MoonElevation = moon.Elevation;
    if (moon.Elevation > -1) {
        const MoonPhaseInfo phase = MoonPhase(in.ClockTime);
        const QImage icon = MakeMoonIcon(static_cast<double>(eph.Bodies[kMoon].Phase), phase.MoonWaxing,
                                         static_cast<double>(lat));
        const QPointF mc = IconPoint(static_cast<double>(moon.Azimuth), static_cast<double>(moon.Elevation));
        p.setOpacity(1.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(mc.x() - 24, mc.y() - 24, 48, 48), icon);
    }
    p.end();

    // 10. Coverage and chance from the finished picture.
    res.OvalCoverage = OvalCoverageOf(img);
    res.AuroraChance = AuroraChanceFor(res.OvalCoverage, sun.Elevation);
    res.CoverageText = std::to_string(std::lround(res.OvalCoverage)) + "%";
    res.ChanceText = std::to_string(res.AuroraChance) + "%";
    res.Image = std::move(img);
    return res;
}

}  // namespace velmora
