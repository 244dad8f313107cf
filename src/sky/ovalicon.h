#pragma once
// The oval icon: a small all-sky picture of the view location with the
// zenith tint, a compass ring, the auroral oval at 110 km, the smiling Sun
// (rays growing with Kp) and the Moon, plus the share of the sky the oval
// covers and the chance of seeing aurora derived from it.

#include <QImage>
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

OvalIconResult MakeOvalIcon(const OvalIconInput& in, Ephemeris& eph);

}  // namespace velmora
