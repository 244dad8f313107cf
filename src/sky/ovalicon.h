#pragma once
// The oval icon: a small all-sky picture of the view location with the
// zenith tint, a compass ring, the auroral oval at 110 km, the smiling Sun
// (rays growing with Kp) and the Moon, plus the share of the sky the oval
// covers and the chance of seeing aurora derived from it.

#include <QImage>
#include <QPainter>
#include <QString>
#include <string>

#include "astro/bodies.h"
#include "ovals/ovals.h"

namespace velmora {

inline constexpr int kOvalIconSize = 250;
inline constexpr double kOvalIconCentre = 125.0;
inline constexpr double kOvalIconRadius = 62.5;

struct OvalIconInput {
    long double ObserverLatitude = 0;
    long double ObserverLongitude = 0;
    TDateTime ClockTime = 0;
    double Kp = 3;
    const TOvalPoints* NorthOvalPoints = nullptr;
    const TOvalPoints* SouthOvalPoints = nullptr;
    QString FontFamily = QStringLiteral("DejaVu Sans");
};

struct OvalIconResult {
    QImage Image;                  // 250 x 250
    long double OvalCoverage = 0;  // percent of the horizon disc
    int AuroraChance = 0;          // percent
    bool OvalVisible = false;
    long double SunAzimuthNow = 0, SunElevationNow = 0;
    long double MoonAzimuth = 0, MoonElevation = 0;
    TAlphaColor ZenithSkyColor = 0;
    std::string CoverageText;      // "37%" (over the icon)
    std::string ChanceText;        // "28%" (the globe's and the sky's menus)
};

// Pixels of exactly the two oval fill colours, as a percentage of the
// horizon disc of the icon.
long double OvalCoverageOf(const QImage& icon);

// Steps 4 to 7 of the icon: the oval of the view location's hemisphere
// projected into this sky and filled (band green, noon pieces red, without
// anti-aliasing) when any point of it is above the horizon, then the rim of
// the horizon disc over it. Returns whether the oval is visible.
bool DrawIconOval(QPainter& p, long double lat, long double lon, const TOvalPoints* north,
                  const TOvalPoints* south);
// The icon's coverage from the oval and the rim alone, without drawing the
// rest of the icon (the Sun and Moon symbols, which in the icon may hide a
// few oval pixels, are left out).
long double IconOvalCoverage(long double lat, long double lon, const TOvalPoints* north, const TOvalPoints* south);
// The icon's chance (AuroraChanceFor of that coverage) at a station for any
// instant and Kp: the ovals of `model` for that Kp and instant, drawn and
// counted as the icon does. Used for the hours ahead.
int IconOvalChance(OvalModel model, const GeomagneticFrame& frame, long double lat, long double lon,
                   long double kp, TDateTime t, long double sunRA, long double sunElevation);

OvalIconResult MakeOvalIcon(const OvalIconInput& in, Ephemeris& eph);

}  // namespace velmora
