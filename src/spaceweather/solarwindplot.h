#pragma once
// The solar wind picture: three stacked panels over the last 2, 6 or 24
// hours: Bz (GSM) with the +/-Bt envelope, speed and density, with
// coloured bands where the values are high enough to matter for aurora,
// time labels in UT or local time, the spacecraft's name and a marker at
// the L1 time now arriving at Earth. A pure function of its input.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>

#include "spaceweather/solarwind.h"

namespace velmora {

// Band fills: moderate (Bz <= -5 nT, speed > 500 km/s, density > 10 /cm³)
// and strong (Bz <= -10 nT, speed > 700 km/s).
inline constexpr QRgb kSolarWindModerateBand = 0xFFE39B2D;
inline constexpr QRgb kSolarWindStrongBand = 0xFFD2373C;
inline constexpr QRgb kSolarWindBzLine = 0xFFFFFFFF;
inline constexpr QRgb kSolarWindArrivalLine = 0xFF39E0C8;

struct SolarWindPlotInput {
    SolarWindSeries Series;                 // oldest first, one sample per minute
    int WindowHours = 2;                    // 2, 6 or 24: the span up to Now
    TDateTime Now = 0;                      // the right edge (UT)
    std::optional<TDateTime> ArrivingNow;   // L1 time of what reaches Earth at Now
    std::string Spacecraft;                 // "ACE", "SOLAR1"; empty draws none
    std::function<TDateTime(TDateTime)> ToLocal;  // empty: labels in UT
    std::string ZoneName = "UT";            // shown by the time axis ("CET", "UT")
    QSize Size{1200, 700};                  // device pixels of the image
    double DevicePixelRatio = 1;            // fonts and lines scale with it
    QString FontFamily = QStringLiteral("DejaVu Sans");
};

// Where things go, in logical pixels (device pixels / DevicePixelRatio).
struct SolarWindPlotLayout {
    QRectF Bz, Speed, Density;  // the panels' plot areas
    TDateTime Start = 0, End = 0;
    double BzRange = 15;        // Bz panel spans -BzRange..+BzRange
    double SpeedMin = 200, SpeedMax = 800;
    double DensityMax = 20;

    double X(TDateTime t) const;
    double BzY(double nT) const;
    double SpeedY(double kms) const;
    double DensityY(double perCm3) const;
};
SolarWindPlotLayout SolarWindPlotLayoutFor(const SolarWindPlotInput& in);

// An image of exactly in.Size pixels with in.DevicePixelRatio set.
QImage DrawSolarWindPlot(const SolarWindPlotInput& in);

}  // namespace velmora
