#pragma once
// Equirectangular textures of the celestial sphere for the globe, drawn
// from the star catalogue: the stars, and the constellation figures.
// Column 0 is right ascension 0h, right ascension grows to the right
// (one column = 360/width degrees); row 0 is declination +90, the last row
// -90. Both pictures are transparent where nothing is drawn.

#include <QImage>
#include <QPointF>

#include "astro/stars.h"

namespace velmora {

constexpr int kSkyTextureWidth = 2048;
constexpr int kSkyTextureHeight = 1024;

// Pixel position of a right ascension and declination (degrees).
QPointF SkyTexturePoint(double raDeg, double decDeg, int width = kSkyTextureWidth,
                        int height = kSkyTextureHeight);

// A star as a planetarium draws it: a small round point, larger and
// brighter for a brighter star, in its B-V colour drawn towards white so
// that only a hint of the hue stays. `pixelScale` scales the radius.
struct StarLook {
    QColor color;   // with the brightness as alpha
    double radius;  // of the soft edge; the core is half of it
};
StarLook StarAppearance(double magnitude, TAlphaColor bvColor, double pixelScale = 1.0);
// Draws one star with a soft edge; `rx` may differ from the look's radius
// where a texture stretches it.
void DrawStar(class QPainter& p, const QPointF& at, const StarLook& look, double rx, double ry);

// Every star of the list as a dot in its B-V colour, larger when brighter,
// widened towards the poles so that it stays round on the sphere.
QImage MakeStarMapTexture(const SkyCatalogue& cat, int width = kSkyTextureWidth,
                          int height = kSkyTextureHeight);

// Every figure's polylines, drawn along great circles and wrapped across
// right ascension 0h.
QImage MakeFigureTexture(const SkyCatalogue& cat, int width = kSkyTextureWidth,
                         int height = kSkyTextureHeight);

// Points of the great-circle arc between two positions (degrees), at most
// `stepDeg` apart, both ends included; right ascensions of the result are
// unwrapped so that consecutive points never jump by more than 180 degrees.
std::vector<QPointF> GreatCircleArc(double ra1, double dec1, double ra2, double dec2, double stepDeg = 0.5);

}  // namespace velmora
