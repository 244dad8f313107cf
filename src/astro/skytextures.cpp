/*
 * Paints the star catalogue and the constellation figures onto transparent equirectangular images.
 * Both painters place points with SkyTexturePoint and repeat shapes one image width to either
 * side, so that the picture joins up at right ascension 0h. Stars go through StarAppearance and
 * DrawStar; figure lines are first split by GreatCircleArc, since a straight line in the texture
 * is generally not a great circle on the sphere.
 */
#include "astro/skytextures.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <algorithm>
#include <cmath>

namespace velmora {

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kToRad = kPiD / 180.0;

// Unpacks AARRGGBB; QColor takes alpha last.
QColor FromArgb(TAlphaColor c) {
    return QColor((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF, (c >> 24) & 0xFF);
}

}  // namespace

StarLook StarAppearance(double mag, TAlphaColor bv, double pixelScale) {
    StarLook look;
    // Sirius (-1.5) about 2.6 px, the faintest (6.5) 1 px.
    look.radius = std::clamp(2.3 - 0.22 * mag, 1.0, 2.8) * pixelScale;
    // Magnitude -1.5 would give 1.275 and is held at 1; magnitude 6.5 gives 0.395 and is raised to
    // 0.4, so faint stars stay visible.
    const double brightness = std::clamp(1.0 - 0.11 * (mag - 1.0), 0.4, 1.0);
    const QColor hue = FromArgb(bv | 0xFF000000u);
    constexpr double kHue = 0.35;  // how much of the B-V colour shows
    // Each channel keeps at least 0.65, so even a saturated colour comes out pale.
    look.color = QColor::fromRgbF(static_cast<float>(1.0 - kHue + kHue * hue.redF()),
                                  static_cast<float>(1.0 - kHue + kHue * hue.greenF()),
                                  static_cast<float>(1.0 - kHue + kHue * hue.blueF()),
                                  static_cast<float>(brightness));
    return look;
}

void DrawStar(QPainter& p, const QPointF& at, const StarLook& look, double rx, double ry) {
    // Gradient and circle have radius 1 and the painter is scaled instead, so the soft edge
    // stretches with the ellipse when rx and ry differ.
    QRadialGradient g(0, 0, 1);
    QColor edge = look.color;
    g.setColorAt(0.0, look.color);
    g.setColorAt(0.6, look.color);
    edge.setAlphaF(look.color.alphaF() * 0.35f);
    g.setColorAt(0.85, edge);
    edge.setAlphaF(0);
    g.setColorAt(1.0, edge);
    p.save();
    p.translate(at);
    p.scale(std::max(rx, 0.5), std::max(ry, 0.5));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawEllipse(QPointF(0, 0), 1.0, 1.0);
    p.restore();
}

QPointF SkyTexturePoint(double raDeg, double decDeg, int width, int height) {
    return QPointF(raDeg / 360.0 * width, (90.0 - decDeg) / 180.0 * height);
}

std::vector<QPointF> GreatCircleArc(double ra1, double dec1, double ra2, double dec2, double stepDeg) {
    const double a1 = ra1 * kToRad, d1 = dec1 * kToRad, a2 = ra2 * kToRad, d2 = dec2 * kToRad;
    const double p1[3] = {std::cos(d1) * std::cos(a1), std::cos(d1) * std::sin(a1), std::sin(d1)};
    const double p2[3] = {std::cos(d2) * std::cos(a2), std::cos(d2) * std::sin(a2), std::sin(d2)};
    double dot = p1[0] * p2[0] + p1[1] * p2[1] + p1[2] * p2[2];
    // Rounding can carry the product past 1, where acos returns NaN.
    dot = std::clamp(dot, -1.0, 1.0);
    const double omega = std::acos(dot);
    // At least one segment, so coincident ends still give two points and k / n never divides by
    // zero. Ends 10.2 degrees apart at a step of 0.5 give 21 segments and 22 points.
    const int n = std::max(1, static_cast<int>(std::ceil(omega / kToRad / stepDeg)));
    std::vector<QPointF> out;
    out.reserve(static_cast<std::size_t>(n) + 1);
    double prevRa = ra1;
    for (int k = 0; k <= n; ++k) {
        const double f = static_cast<double>(k) / n;
        double v[3];
        // For coincident ends sin(omega) vanishes, and the interpolation below would divide by
        // zero.
        if (omega < 1e-9) {
            for (int j = 0; j < 3; ++j) v[j] = p1[j];
        } else {
            const double s1 = std::sin((1 - f) * omega) / std::sin(omega);
            const double s2 = std::sin(f * omega) / std::sin(omega);
            for (int j = 0; j < 3; ++j) v[j] = s1 * p1[j] + s2 * p2[j];
        }
        const double dec = std::atan2(v[2], std::hypot(v[0], v[1])) / kToRad;
        double ra = std::atan2(v[1], v[0]) / kToRad;
        // The end points take the right ascension passed in, not one recomputed from the vector.
        if (k == 0) ra = ra1;
        else if (k == n) ra = ra2;
        // Unwrap against the previous point.
        while (ra - prevRa > 180) ra -= 360;
        while (ra - prevRa < -180) ra += 360;
        // From 350 to 10 degrees the values run on to 370, so callers must accept results outside
        // 0..360.
        prevRa = ra;
        out.emplace_back(ra, dec);
    }
    return out;
}

QImage MakeStarMapTexture(const SkyCatalogue& cat, int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double scale = width / 2048.0;
    for (const Stars_rec& s : cat.StarList) {
        // The catalogue holds angles in 1/100000 degree and magnitudes in hundredths.
        const double ra = s.Info.ar / 100000.0;
        const double dec = s.Info.de / 100000.0;
        const StarLook look = StarAppearance(s.Info.mv / 100.0, s.Color, scale);
        const double r = look.radius;
        // A row at declination dec is stretched by 1 / cos(dec): a dot at 60 degrees is drawn
        // twice as wide. The floor of 0.05 limits this to 20 times near the poles.
        const double widen = 1.0 / std::max(std::cos(dec * kToRad), 0.05);
        const double rx = std::min(r * widen, width / 8.0);
        const QPointF c = SkyTexturePoint(ra, dec, width, height);
        // Drawn once more a full turn away where the dot crosses an edge.
        for (int shift = -1; shift <= 1; ++shift) {
            const QPointF cs(c.x() + shift * width, c.y());
            if (cs.x() + rx < 0 || cs.x() - rx > width) continue;
            DrawStar(p, cs, look, rx, r);
        }
    }
    return img;
}

QImage MakeFigureTexture(const SkyCatalogue& cat, int width, int height) {
    QImage img(width, height, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Wide enough to stay a solid line where the sphere is seen small (the
    // texture's smaller mipmap levels).
    QPen pen(QColor(0x80, 0xB0, 0xFF, 0xD0), 2.6 * width / 2048.0);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    for (const AST_REC& f : cat.FigureList) {
        QPainterPath path;
        const AST_DATA* prev = nullptr;
        for (const AST_DATA& v : f.Data) {
            // A zero HD lifts the pen: the next vertex starts a new polyline.
            if (v.HD == 0) {
                prev = nullptr;
                continue;
            }
            if (prev) {
                const std::vector<QPointF> arc =
                    GreatCircleArc(prev->RA / 100000.0, prev->DEC / 100000.0, v.RA / 100000.0, v.DEC / 100000.0);
                // Every arc begins with its own moveTo, because its unwrapping starts afresh;
                // joining on to the previous arc could draw a line across the whole image.
                for (std::size_t k = 0; k < arc.size(); ++k) {
                    const QPointF q = SkyTexturePoint(arc[k].x(), arc[k].y(), width, height);
                    if (k == 0) path.moveTo(q);
                    else path.lineTo(q);
                }
            }
            prev = &v;
        }
        // An arc that runs on to 370 degrees ends at x = 2104.9 in a 2048 px image; the copy
        // shifted left shows that part at 56.9.
        for (int shift = -1; shift <= 1; ++shift) p.drawPath(path.translated(shift * width, 0));
    }
    return img;
}

}  // namespace velmora
