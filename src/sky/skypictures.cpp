/*
 * Paints the all-sky picture, the aurora overlay and the compass images, each into a new
 * transparent QImage. MakeSkyView also prepares the next press: it stores pixel positions in the
 * star catalogue, the body table and the satellite list, where SkyHitTest looks them up, and reads
 * the resulting selection back on the following render to draw rings, labels and status text. Its
 * steps depend on their order, since later ones cover earlier ones and use the body table and the
 * highlighted figure worked out before them. MakeOvalSkyImage projects the oval points the same
 * way, so its overlay matches the sky picture pixel for pixel, and returns the opacity instead of
 * painting with it.
 */
#include "sky/skypictures.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QTransform>
#include <cmath>
#include <optional>

#include "astro/moonicon.h"
#include "astro/skytextures.h"
#include "astro/timescales.h"
#include "common/appformat.h"
#include "common/finite.h"
#include "sun/skycolor.h"

namespace velmora {

namespace {

// Opaque colours as 0xAARRGGBB; transparency comes from the painter's opacity at each drawing
// step.
constexpr QRgb kDarkGrey = 0xFFA9A9A9;
constexpr QRgb kRed = 0xFFFF0000;
constexpr QRgb kGreen = 0xFF008000;
constexpr QRgb kOrange = 0xFFFFA500;
constexpr QRgb kYellow = 0xFFFFFF00;
constexpr QRgb kWhite = 0xFFFFFFFF;

// fromRgba keeps the alpha byte, which the plain QColor constructor for a QRgb would drop.
QColor Argb(TAlphaColor c) { return QColor::fromRgba(c); }
QPointF ToQ(const SkyPoint& p) { return {p.x, p.y}; }

QPointF SkyPointF(double az, double el) { return ToQ(ProjectSky(az, el)); }

// A red ring around a selected object and a pointer on the horizon rim at
// its azimuth, so that it can be found at a glance.
void DrawSelectionMarks(QPainter& p, const QPointF& at, double ringRadius, double azimuth) {
    p.setOpacity(1.0);
    p.setPen(QPen(QColor::fromRgba(kRed), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(at, ringRadius, ringRadius);
    // Negative elevations fall outside the horizon circle: the tip lies at about 240 px from the
    // centre and the base at about 258 px, 5 degrees wide, so the pointer aims inwards at the rim.
    const QPointF tip = SkyPointF(azimuth, -1.0);
    const QPointF l = SkyPointF(azimuth - 2.5, -8.0);
    const QPointF r = SkyPointF(azimuth + 2.5, -8.0);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kRed));
    p.drawPolygon(QPolygonF({tip, l, r}));
}

// The satellite icon, pointing down (heading 0) before rotation: a body
// with two solar panels.
QPolygonF SatelliteTemplate() {
    // Pixels around the origin, 20 wide and 13 high, with the nose at (0, 7). Since y grows
    // downwards this points down the screen, and the rotation in MakeSkyView counts from there.
    return QPolygonF({{0, 7},   {3, 4},   {3, 1},   {10, 1}, {10, -3}, {3, -3}, {3, -6}, {-3, -6},
                      {-3, -3}, {-10, -3}, {-10, 1}, {-3, 1}, {-3, 4}});
}

}  // namespace

// Paints the rays first and the disc over their middle, so only the points show around it. The
// rays grow with kp, and rayOpacity applies to their fill alone. Pen, brush and opacity are
// changed and not restored, so the next drawing step has to set its own.
void DrawSmilingSun(QPainter& p, const QPointF& c, double kp, double rayOpacity) {
    QPolygonF disc, rays;
    // 25 vertices in steps of 15 degrees; the one at 360 repeats the one at 0 and closes both
    // outlines.
    for (int k = 0; k <= 24; ++k) {
        const int a = k * 15;
        const double ar = a * static_cast<double>(kDeg);
        disc << QPointF(c.x() + 14.0 * std::cos(ar), c.y() + 14.0 * std::sin(ar));
        const double rr = SunRayRadius(kp, a);
        rays << QPointF(c.x() + rr * std::cos(ar), c.y() + rr * std::sin(ar));
    }
    const QPen outline(QColor::fromRgba(kWhite), 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kOrange));
    p.setOpacity(rayOpacity);
    p.drawPolygon(rays);
    // Fill and outline are separate passes because each has its own opacity.
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    p.setOpacity(0.9);
    p.drawPolygon(rays);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kOrange));
    p.setOpacity(1.0);
    p.drawPolygon(disc);
    p.setBrush(Qt::NoBrush);
    p.setPen(outline);
    p.setOpacity(0.9);
    p.drawPolygon(disc);
    // The face.
    p.setOpacity(0.7);
    p.setPen(QPen(Qt::black, 2));
    QPainterPath mouth;
    const QRectF mouthBox(c.x() - 7, c.y() - 7, 14, 14);
    // 45 degrees below the right-hand side, sweeping 120 degrees clockwise
    // on screen through the bottom: a smile. Qt counts counter-clockwise.
    mouth.arcMoveTo(mouthBox, -45);
    mouth.arcTo(mouthBox, -45, -120);
    p.drawPath(mouth);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawRect(QRectF(QPointF(c.x() - 6, c.y() - 6), QPointF(c.x() - 2, c.y() - 2)));
    p.drawRect(QRectF(QPointF(c.x() + 2, c.y() - 6), QPointF(c.x() + 6, c.y() - 2)));
    p.setOpacity(1.0);
}

// Renders one clock time for one observer. Besides the returned result it changes its arguments: X
// and Y of stars, bodies and satellites, the satellites' Heading, and cat.SelectedFigure. The
// selection is only read. An object that has set goes without an info box, though a selected body
// or satellite still gives its status text.
SkyViewResult MakeSkyView(const SkyViewInput& in, Ephemeris& eph, SkyCatalogue& cat,
                          const SkySelection& sel) {
    SkyViewResult res;
    const long double lat = in.ObserverLatitude, lon = in.ObserverLongitude;
    const TDateTime t = in.ClockTime;

    // 1. The Sun (this also brings the body table to the clock time).
    const AzEl sun = BodyAzEl(eph, kSun, t, lat, lon);
    res.SunAzimuthNow = sun.Azimuth;
    res.SunElevationNow = sun.Elevation;
    res.ZenithSkyColor = DaylightSkyColor(sun.Elevation, sun.Azimuth, 90, 0);
    // The local sidereal angle shared by figures, stars and bodies. It may exceed 360, as SkyAltAz
    // reduces the hour angle itself.
    const long double theta = lon + GreenwichSiderealTimeDeg(JulianDate(t));

    // 2. A transparent bitmap.
    QImage img(kSkyImageSize, kSkyImageSize, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be cleared before painting.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double cx = kSkyCentre, cy = kSkyCentre, R = kSkyHorizonRadius;
    const QColor grey = QColor::fromRgba(kDarkGrey);

    // 3. Horizon.
    {
        QPolygonF h;
        for (int a = 0; a < 360; a += 2) h << SkyPointF(a, 0);
        p.setOpacity(0.5);
        p.setPen(QPen(grey, 4));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(h);
    }

    // 4. Font and marker size.
    QFont font(in.FontFamily);
    font.setPixelSize(26);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double D = fm.height();
    const double Wwidth = fm.horizontalAdvance(QStringLiteral("W"));
    (void)Wwidth;

    // 5. Spokes and azimuth labels.
    for (int a = 0; a < 360; a += 30) {
        const QPointF h = SkyPointF(a, 0);
        p.setOpacity(0.5);
        p.setPen(QPen(grey, 1));
        p.drawLine(QPointF(cx, cy), h);
        QString label;
        switch (a) {
        case 0: label = QStringLiteral("N"); break;
        case 90: label = QStringLiteral("E"); break;
        case 180: label = QStringLiteral("S"); break;
        case 270: label = QStringLiteral("W"); break;
        default: label = QString::number(a) + QStringLiteral("°");
        }
        const double tw = fm.horizontalAdvance(label);
        // The box is twice the text size around the rim point, so centring puts the middle of the
        // label on that point without clipping it.
        p.drawText(QRectF(h.x() - tw, h.y() - D, 2 * tw, 2 * D), Qt::AlignCenter, label);
    }

    // 6. Elevation rings.
    for (int e = 15; e <= 75; e += 15) {
        QPolygonF ring;
        for (int a = 0; a < 360; a += 5) ring << SkyPointF(a, e);
        p.setOpacity(0.5);
        p.setPen(QPen(grey, 1));
        p.setBrush(Qt::NoBrush);
        p.drawPolygon(ring);
        const QString label = QString::number(e) + QStringLiteral("°");
        const double tw = fm.horizontalAdvance(label);
        // Azimuth 15 lies midway between the spokes at 0 and 30, which keeps the ring labels off
        // the lines.
        const QPointF at = SkyPointF(15, e);
        p.drawText(QRectF(at.x() - tw, at.y() - D, 2 * tw, 2 * D), Qt::AlignCenter, label);
    }

    // 7. North and south markers.
    {
        const QPolygonF tri({QPointF(0, -D / 3), QPointF(D / 3, D / 3), QPointF(-D / 3, D / 3)});
        p.setOpacity(1.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor::fromRgba(kRed));
        // The centre sits D/1.5 beyond the rim and the base D/3 nearer, which leaves a gap of D/3
        // outside the horizon.
        p.drawPolygon(tri.translated(cx, cy - (R + D / 1.5)));
        QTransform rot;
        rot.rotate(180);
        p.setBrush(QColor::fromRgba(kWhite));
        // Rotated about its own origin before it is moved; the other order would swing it around
        // the corner of the bitmap.
        p.drawPolygon(rot.map(tri).translated(cx, cy + R + D / 1.3));
    }

    // 8. Constellation figures.
    cat.SelectedFigure = -1;
    {
        QPolygonF line;
        line.reserve(40);
        p.setBrush(Qt::NoBrush);
        for (std::size_t fi = 0; fi < cat.FigureList.size(); ++fi) {
            const AST_REC& fig = cat.FigureList[fi];
            // 0 stands for no selected star and is also the stroke separator in the figure data,
            // so it must not be searched for.
            const bool selected = cat.SelectedStarHD != 0 && FigureHasStar(cat.SelectedStarHD, fig.Data);
            if (selected) {
                cat.SelectedFigure = static_cast<int>(fi);
                res.HighlightedFigure = static_cast<int>(fi);
                res.FigureInfoText = fig.Name + "\r" + fig.Name_EN;
                p.setPen(QPen(QColor::fromRgba(kYellow), 2));
                p.setOpacity(1.0);
            } else {
                p.setPen(QPen(QColor::fromRgba(kWhite), 2));
                p.setOpacity(0.4);
            }
            // Sum of the elevations of the figure's vertices so far, carried on from stroke to
            // stroke. A stroke is drawn while it is positive, so a figure astride the horizon
            // keeps its lower parts: 30, 10 and -5 make 35.
            long double S = 0;
            line.clear();
            auto close = [&] {
                // A single vertex makes no line, and a NaN coordinate must not reach the painter.
                if (line.size() > 1 && S > 0 && in.FigureLines && AllFinite(line)) p.drawPolyline(line);
                line.clear();
            };
            for (const AST_DATA& v : fig.Data) {
                if (v.HD == 0) {
                    close();
                    continue;
                }
                const AzEl ae = SkyAltAz(v.RA / 100000.0L, v.DEC / 100000.0L, theta, lat);
                line << SkyPointF(static_cast<double>(ae.Azimuth), static_cast<double>(ae.Elevation));
                S += ae.Elevation;
            }
            // The data need not end with a separator, so the last stroke is drawn here.
            close();
        }
    }

    // Set once the selected star, body or satellite has been drawn above the horizon. It also
    // stops a second catalogue entry with the same HD from being marked again.
    bool selectedShown = false;

    // 9. Stars.
    p.setPen(Qt::NoPen);
    for (Stars_rec& s : cat.StarList) {
        const AzEl ae = SkyAltAz(s.Info.ar / 100000.0L, s.Info.de / 100000.0L, theta, lat);
        // Cleared first, so that a star which has set does not keep a position where a press could
        // still find it.
        s.X = s.Y = 0;
        // Written as a negation so that a NaN elevation is skipped too.
        if (!(ae.Elevation > 0)) continue;
        const QPointF pt = SkyPointF(static_cast<double>(ae.Azimuth), static_cast<double>(ae.Elevation));
        s.X = static_cast<std::int32_t>(std::lround(pt.x()));
        s.Y = static_cast<std::int32_t>(std::lround(pt.y()));
        // Small round points as a planetarium draws them (the picture is
        // 640 px across the whole sky).
        const StarLook look = StarAppearance(s.Info.mv / 100.0, s.Color, 1.4);
        p.setOpacity(0.9);
        DrawStar(p, pt, look, look.radius, look.radius);
        if (sel.SelectedObjectKind == kSelectStar && s.Info.hd == cat.SelectedStarHD && !selectedShown) {
            selectedShown = true;
            res.InfoVisible = true;
            res.InfoPoint = {pt.x(), pt.y()};
            // The figure's names take precedence over the star's own designation; step 8 has to
            // run first to supply them.
            if (res.HighlightedFigure >= 0) res.InfoText = res.FigureInfoText;
            else {
                res.InfoText = std::string(AppFormat::Trim(s.Info.bayer));
                const std::string cons(AppFormat::Trim(s.Info.cons));
                if (!res.InfoText.empty() && !cons.empty()) res.InfoText += " ";
                res.InfoText += cons;
            }
            res.StatusText = StarStatusText(s.Info, ae.Azimuth, ae.Elevation);
            // The ring follows StarRadius, not the size drawn above: a star of magnitude 4 has
            // radius 1 there and gets a ring of 7 px.
            DrawSelectionMarks(p, pt, StarRadius(s.Info.mv) + 6, static_cast<double>(ae.Azimuth));
        }
    }

    // 10. Solar-system bodies.
    for (int k = 0; k < kBodyCount; ++k) {
        TOrbital_Elements& b = eph.Bodies[k];
        const AzEl ae = SkyAltAz(b.RA, b.DEC, theta, lat);
        b.X = b.Y = 0;
        const bool isSelected = sel.SelectedObjectKind == kSelectBody && sel.SelectedBody == k;
        // Before the horizon test, so the status line goes on reporting a selected body after it
        // has set.
        if (isSelected) res.StatusText = BodyStatusText(b, k, ae.Azimuth, ae.Elevation);
        if (!(ae.Elevation > 0)) continue;
        const QPointF pt = SkyPointF(static_cast<double>(ae.Azimuth), static_cast<double>(ae.Elevation));
        b.X = static_cast<std::int32_t>(std::lround(pt.x()));
        b.Y = static_cast<std::int32_t>(std::lround(pt.y()));
        // Indices 0 and 1 get no disc here, but their X, Y and selection marks are set like the
        // others.
        if (k >= 2) {
            p.setOpacity(0.8);
            p.setPen(Qt::NoPen);
            p.setBrush(Argb(b.Color));
            p.drawEllipse(pt, 12.0, 12.0);
        }
        if (isSelected) {
            selectedShown = true;
            res.InfoVisible = true;
            res.InfoPoint = {pt.x(), pt.y()};
            res.InfoText = b.Name;
            DrawSelectionMarks(p, pt, 24, static_cast<double>(ae.Azimuth));
        }
    }

    // 11. Satellites.
    if (in.SatellitesOn && in.Satellites) {
        const QPolygonF icon = SatelliteTemplate();
        std::optional<QPolygonF> selectedIcon;
        auto drawIcon = [&p, &in](const QPolygonF& poly, bool selected) {
            if (!AllFinite(poly)) return;
            // The grey filling appears only while all satellites are shown; otherwise the icon is
            // an outline.
            if (in.ShowAllSatellites) {
                p.setPen(Qt::NoPen);
                p.setBrush(QColor::fromRgba(0xFF808080));
                p.setOpacity(0.5);
                p.drawPolygon(poly);
            }
            p.setBrush(Qt::NoBrush);
            p.setOpacity(0.8);
            p.setPen(QPen(QColor::fromRgba(selected ? kYellow : kWhite), 2));
            p.drawPolygon(poly);
        };
        for (std::size_t i = 0; i < in.Satellites->size(); ++i) {
            SkySatellite& s = (*in.Satellites)[i];
            if (!(s.Altitude > 0)) continue;
            const QPointF pt = SkyPointF(static_cast<double>(s.Azimuth), static_cast<double>(s.Elevation));
            const auto x = static_cast<std::int32_t>(std::lround(pt.x()));
            const auto y = static_cast<std::int32_t>(std::lround(pt.y()));
            // Compares with the position of the previous render, so X and Y may be overwritten
            // only afterwards. A move along one axis alone keeps the old heading.
            if (x != s.X && y != s.Y) {
                // With dx as the first argument, 0 degrees is down the screen and 90 is to the
                // right: a step of one pixel right and one down gives 45.
                long double h = std::atan2(static_cast<long double>(x - s.X), static_cast<long double>(y - s.Y)) * kRad;
                if (h < 0) h += 360.0L;
                s.Heading = h;
            }
            s.X = x;
            s.Y = y;
            // The index alone decides, not the kind, so the icon stays yellow after a star or body
            // has been picked; the texts also require the satellite kind.
            const bool isSelected = static_cast<int>(i) == sel.SelectedSatellite;
            if (isSelected && sel.SelectedObjectKind == kSelectSatellite)
                res.StatusText = SatelliteStatusText(s.Name, s.Azimuth, s.Elevation);
            // The position is already stored and the status text set; only the icon and the info
            // box are withheld. The negated tests reject NaN as well.
            if (!(s.Elevation > 0) || !(s.SceneDistance >= 1 && s.SceneDistance <= 1000)) continue;
            if (!in.ShowAllSatellites && !isSelected) continue;
            QTransform tr;
            tr.translate(pt.x(), pt.y());
            // Qt turns clockwise on screen for positive angles, so the sign is reversed: heading
            // 90 swings the nose from down to the right. The icon is rotated first and then moved
            // to its place.
            tr.rotate(-static_cast<double>(s.Heading));
            const QPolygonF poly = tr.map(icon);
            // The selected satellite goes last, above others at the same place
            // (modules docked at a station share its orbit).
            if (isSelected)
                selectedIcon = poly;
            else
                drawIcon(poly, false);
            if (isSelected && sel.SelectedObjectKind == kSelectSatellite) {
                selectedShown = true;
                res.InfoVisible = true;
                res.InfoPoint = {pt.x(), pt.y()};
                res.InfoText = s.Name;
            }
        }
        if (selectedIcon) drawIcon(*selectedIcon, true);
    }

    // 12. The Sun.
    if (sun.Elevation > -1) {
        DrawSmilingSun(p, SkyPointF(static_cast<double>(sun.Azimuth), static_cast<double>(sun.Elevation)), in.Kp, 0.7);
    }

    // 13. The Moon.
    const AzEl moon = BodyAzEl(eph, kMoon, t, lat, lon);
    res.MoonAzimuth = moon.Azimuth;
    res.MoonElevation = moon.Elevation;
    res.Moon = MoonPhase(t);
    if (moon.Elevation > -1) {
        const QImage icon = MakeMoonIcon(static_cast<double>(eph.Bodies[kMoon].Phase), res.Moon.MoonWaxing,
                                         static_cast<double>(lat));
        const QPointF c = SkyPointF(static_cast<double>(moon.Azimuth), static_cast<double>(moon.Elevation));
        p.setOpacity(1.0);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Scales the icon to 48 px centred on the Moon's position; the smooth hint avoids jagged
        // edges.
        p.drawImage(QRectF(c.x() - 24, c.y() - 24, 48, 48), icon);
    }

    // 14. State text.
    res.StateText = SkyStateText(sun.Elevation, moon.Elevation, res.Moon.MoonPhaseName);

    // 15. Nothing selected was shown: no info box.
    if (!selectedShown) res.InfoVisible = false;

    // 16. Rocket tracks.
    if (in.RocketsOn && in.Rockets) {
        p.setOpacity(0.6);
        p.setPen(QPen(QColor::fromRgba(kOrange), 4));
        p.setBrush(Qt::NoBrush);
        for (const auto& track : *in.Rockets) {
            QPolygonF line;
            for (const SkyRocketSample& s : track) {
                AzEl ae = GroundToPointAzEl(lat, lon, s.Latitude, s.Longitude, kEarthRadiusKm + s.AltitudeKm);
                // Parts of a track below the horizon are laid on the rim, so the line stays inside
                // the circle.
                if (ae.Elevation < 0) ae.Elevation = 0;
                line << SkyPointF(static_cast<double>(ae.Azimuth), static_cast<double>(ae.Elevation));
            }
            if (line.size() > 1 && AllFinite(line)) p.drawPolyline(line);
        }
    }

    // 17. The chosen satellite pass, in the yellow of the selected satellite.
    if (in.PassTrack && in.PassTrack->size() > 1) {
        p.setOpacity(0.8);
        p.setPen(QPen(QColor::fromRgba(kYellow), 2));
        p.setBrush(Qt::NoBrush);
        QPolygonF line;
        for (const AzEl& a : *in.PassTrack)
            line << SkyPointF(static_cast<double>(a.Azimuth), static_cast<double>(std::max(a.Elevation, 0.0L)));
        p.drawPolyline(line);
    }
    // The painter still refers to img and has to finish before the image is moved into the result.
    p.end();
    res.Image = std::move(img);
    return res;
}

// ---- Aurora overlay ----------------------------------------------------

const TOvalPoints* HemisphereOvalPoints(long double latitude, const TOvalPoints* north,
                                        const TOvalPoints* south) {
    // Either pointer may be null; MakeOvalSkyImage then returns the blank image with Visible left
    // as it was.
    return OvalHemisphere(latitude) == Hemisphere::North ? north : south;
}

// Latitude 0 counts as south.
Hemisphere OvalHemisphere(long double latitude) { return latitude > 0 ? Hemisphere::North : Hemisphere::South; }

// Returns a 640 px picture with Visible set only if some oval point stands above the horizon, all
// points are finite and the list has the 482 points OvalPolygons expects. In other cases the image
// stays transparent. The Sun's position and the overlay opacity are filled in regardless.
OvalSkyResult MakeOvalSkyImage(const OvalSkyInput& in, Ephemeris& eph) {
    OvalSkyResult res;
    const AzEl sun = BodyAzEl(eph, kSun, in.ClockTime, in.ObserverLatitude, in.ObserverLongitude);
    res.SunAzimuthNow = sun.Azimuth;
    res.SunElevationNow = sun.Elevation;
    res.OvalOverlayOpacity = OvalOverlayOpacityFor(sun.Elevation);
    res.Image = QImage(kSkyImageSize, kSkyImageSize, QImage::Format_ARGB32_Premultiplied);
    res.Image.fill(Qt::transparent);

    const TOvalPoints* pts = HemisphereOvalPoints(in.ObserverLatitude, in.NorthOvalPoints, in.SouthOvalPoints);
    if (!pts) return res;
    std::vector<QPointF> proj;
    proj.reserve(pts->size());
    for (const TOvalPoint& o : *pts) {
        const AzEl ae = OvalPointAzEl(in.ObserverLatitude, in.ObserverLongitude, o.latitude, o.Longitude);
        // OvalPointAzEl has already raised negative elevations to 0, so an oval entirely below the
        // horizon collapses onto the rim and leaves Visible unset.
        if (ae.Elevation > 0) res.Visible = true;
        proj.push_back(SkyPointF(static_cast<double>(ae.Azimuth), static_cast<double>(ae.Elevation)));
    }
    // Ovals of a model pushed past its range (NaN boundaries) are not drawn.
    if (!AllFinite(proj)) {
        res.Visible = false;
        return res;
    }
    const OvalPolygonIndices idx = OvalPolygons(pts->size());
    if (idx.Band.empty() || !res.Visible) {
        res.Visible = res.Visible && !idx.Band.empty();
        return res;
    }
    // Picks the projected points in index order; drawPolygon joins the last to the first.
    auto poly = [&](const std::vector<int>& ix) {
        QPolygonF q;
        for (int i : ix) q << proj[static_cast<std::size_t>(i)];
        return q;
    };
    QPainter p(&res.Image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor::fromRgba(kDarkGrey), 4));
    p.setBrush(QColor::fromRgba(kGreen));
    p.drawPolygon(poly(idx.Band));
    // The noon pieces share an edge with the band and come later, so their outlines lie on top
    // there.
    p.setBrush(QColor::fromRgba(kRed));
    p.drawPolygon(poly(idx.Noon1));
    p.drawPolygon(poly(idx.Noon2));
    return res;
}

// ---- Compass and horizon ----------------------------------------------

double DrawCompassRose(QPainter& p, double c, double rho, const QString& fontFamily) {
    QFont font(fontFamily);
    font.setPixelSize(28);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(QStringLiteral("W")), h = fm.height();
    // A quarter of the diagonal of the box around a W, so ticks and label distances scale with the
    // font. The main ticks have this length, those at 45 degrees two thirds of it.
    const double u = std::sqrt(w * w + h * h) / 4;
    for (int a = 0; a < 360; a += 45) {
        const bool main = a % 90 == 0;
        const double L = main ? u : u / 1.5;
        const double s = std::sin(a * kDeg), co = std::cos(a * kDeg);
        p.setPen(QPen(QColor::fromRgba(kWhite), 2));
        p.drawLine(QPointF(c + rho * s, c - rho * co), QPointF(c + (rho + L) * s, c - (rho + L) * co));
        if (main) {
            const char* labels[] = {"N", "E", "S", "W"};
            // Three tick lengths beyond the ring, which leaves two between the end of the tick and
            // the middle of the letter.
            const QPointF at(c + (rho + 3 * L) * s, c - (rho + 3 * L) * co);
            p.drawText(QRectF(at.x() - w, at.y() - h, 2 * w, 2 * h), Qt::AlignCenter,
                       QString::fromLatin1(labels[a / 90]));
        }
    }
    // The text height goes back so that MakeCompass can space its triangles by it.
    return h;
}

QImage MakeCompass(const QString& fontFamily) {
    QImage img(250, 250, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const double c = 125, rho = 62.5;
    QPolygonF ring;
    for (int a = 0; a < 360; a += 10)
        ring << QPointF(c + rho * std::sin(a * kDeg), c - rho * std::cos(a * kDeg));
    const QPen white(QColor::fromRgba(kWhite), 6);
    p.setPen(white);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(ring);
    const double h = DrawCompassRose(p, c, rho, fontFamily);
    // The rose has changed the pen. The second pass covers the inner ends of the ticks, which
    // start on the middle of the ring.
    p.setPen(white);
    p.drawPolygon(ring);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(kRed));
    // The red triangle points up to north and the white one down to south, each with its base half
    // a text height from the centre and its tip 22 px further out.
    p.drawPolygon(QPolygonF({QPointF(113, 125 - h / 2), QPointF(137, 125 - h / 2), QPointF(125, 125 - h / 2 - 22)}));
    p.setBrush(QColor::fromRgba(kWhite));
    p.drawPolygon(QPolygonF({QPointF(113, 125 + h / 2), QPointF(137, 125 + h / 2), QPointF(125, 125 + h / 2 + 22)}));
    return img;
}

// Divides a circle into ground and sky along a line that tilts with TiltB and shifts with TiltA,
// both measured from their zero readings. Ground is painted first at opacity 0.6, sky after it at
// 0.8 in the given colour.
QImage MakeCompassHorizon(TAlphaColor zenithSkyColor, const TiltReadings& tilt) {
    QImage img(250, 250, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    const double c = 125, r = 59.5;
    const double roll = (tilt.TiltB - tilt.TiltZeroB) / 2;  // taken as radians
    // Half the TiltA difference in degrees, where 45 degrees moves the line by a whole radius: a
    // difference of -pi/4 gives 22.5 degrees and a limit of 29.75 px. Beyond a full radius the
    // circle is all ground or all sky.
    const double limit = (-(tilt.TiltA - tilt.TiltZeroA) / 2) * (180 / static_cast<double>(kPi)) / 45 * r;
    QPolygonF ground, sky;
    for (int k = 0; k < 360; ++k) {
        const double s = std::sin(k * kDeg), co = std::cos(k * kDeg);
        const QPointF pt(c + r * s, c - r * co);
        // The offset rotated by the roll angle; its vertical part decides.
        const double oy = r * s * std::sin(roll) + r * co * std::cos(roll);
        if (oy <= limit) ground << pt;
        else sky << pt;
    }
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    auto draw = [&](QPolygonF& poly, QColor col, double opacity) {
        // Four points or fewer make only a sliver, and front() below needs a polygon that is not
        // empty.
        if (poly.size() <= 4) return;
        poly << poly.front();
        p.setOpacity(opacity);
        // The 8 px pen in the fill colour widens the area by 4 px to a radius of 63.5, within the
        // 59.5 to 65.5 px that the ring of MakeCompass covers in its own picture.
        p.setPen(QPen(col, 8));
        p.setBrush(col);
        p.drawPolygon(poly);
    };
    draw(ground, QColor::fromRgba(0xFFA52A2A), 0.6);
    draw(sky, Argb(zenithSkyColor), 0.8);
    return img;
}

}  // namespace velmora
