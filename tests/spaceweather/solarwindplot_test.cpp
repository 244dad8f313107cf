// The solar wind picture, tested by its pixels.

#include <gtest/gtest.h>

#include <cmath>

#include "spaceweather/solarwindplot.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

const TDateTime kNow = EncodeDateTime(2026, 12, 14, 22, 0);
const double kMin = 1.0 / 1440;

// Two hours up to kNow, Bz from `bz(minute)`, Bt 8, no plasma unless asked.
SolarWindPlotInput Input(double (*bz)(int), double dpr = 1, bool plasma = false) {
    SolarWindPlotInput in;
    in.Now = kNow;
    in.WindowHours = 2;
    in.DevicePixelRatio = dpr;
    in.Size = QSize(1200, 700);
    in.Spacecraft = "ACE";
    for (int m = 0; m <= 120; ++m) {
        const double v = bz(m);
        if (std::isnan(v)) continue;
        SolarWindSample s;
        s.Time = kNow - 2.0 / 24 + m * kMin;
        s.HasMag = true;
        s.Bz = v;
        s.Bt = 8;
        if (plasma) {
            s.HasPlasma = true;
            s.Speed = 450;
            s.Density = 4;
        }
        in.Series.push_back(s);
    }
    return in;
}

TDateTime Minute(int m) { return kNow - 2.0 / 24 + m * kMin; }

void Save(const QImage& img, const char* name) {
    img.save(QString::fromStdString((test::OutputDir("pictures") / name).string()));
}

// Device-pixel columns of the Bz panel that hold the exact colour somewhere.
std::vector<bool> ColumnsWith(const QImage& img, const SolarWindPlotLayout& L, double dpr, QRgb colour) {
    std::vector<bool> out(static_cast<size_t>(img.width()), false);
    const int top = static_cast<int>(std::ceil(L.Bz.top() * dpr)), bottom = static_cast<int>(L.Bz.bottom() * dpr);
    for (int x = 0; x < img.width(); ++x)
        for (int y = top; y < bottom && !out[static_cast<size_t>(x)]; ++y)
            if (img.pixel(x, y) == colour) out[static_cast<size_t>(x)] = true;
    return out;
}

}  // namespace

TEST(SolarWindPlot, SizeAtEveryRatio) {
    struct Case {
        QSize size;
        double dpr;
    };
    const Case cases[] = {{{1200, 700}, 1}, {{1200, 700}, 2}, {{2400, 1400}, 2}, {{640, 360}, 1.5}};
    for (const Case& c : cases) {
        SolarWindPlotInput in = Input([](int m) { return -2.0 + m % 7; }, c.dpr, true);
        in.Size = c.size;
        const QImage img = DrawSolarWindPlot(in);
        EXPECT_EQ(img.size(), c.size) << c.dpr;
        EXPECT_DOUBLE_EQ(img.devicePixelRatio(), c.dpr);
        // The panels fill the logical picture.
        const SolarWindPlotLayout L = SolarWindPlotLayoutFor(in);
        EXPECT_NEAR(L.Bz.right() * c.dpr, c.size.width() - 12 * c.dpr, 1e-6);
        EXPECT_LT(L.Density.bottom() * c.dpr, c.size.height());
    }
}

TEST(SolarWindPlot, StrongBandOnlyWhereBzIsBelowMinus10) {
    // -15 nT during minutes 30..39, -7 nT during 70..79, -3 nT otherwise.
    auto bz = [](int m) { return m >= 30 && m < 40 ? -15.0 : m >= 70 && m < 80 ? -7.0 : -3.0; };
    for (double dpr : {1.0, 2.0}) {
        const SolarWindPlotInput in = Input(bz, dpr);
        const QImage img = DrawSolarWindPlot(in);
        if (dpr == 1) Save(img, "solarwind-bands.png");
        const SolarWindPlotLayout L = SolarWindPlotLayoutFor(in);
        const auto strong = ColumnsWith(img, L, dpr, kSolarWindStrongBand);
        const auto moderate = ColumnsWith(img, L, dpr, kSolarWindModerateBand);
        for (int x = 0; x < img.width(); ++x) {
            const double t = L.Start + (x / dpr - L.Bz.left()) / L.Bz.width() * (L.End - L.Start);
            const double m = (t - Minute(0)) / kMin;
            if (m > 30.5 && m < 38.8) {  // the steep line out of the run covers its last minute
                EXPECT_TRUE(strong[static_cast<size_t>(x)]) << "x " << x << " minute " << m;
                EXPECT_TRUE(moderate[static_cast<size_t>(x)]) << "x " << x << " minute " << m;
            } else if (m < 29.5 || m > 40.5) {
                EXPECT_FALSE(strong[static_cast<size_t>(x)]) << "x " << x << " minute " << m;
            }
            if (m > 70.5 && m < 78.8) {
                EXPECT_TRUE(moderate[static_cast<size_t>(x)]) << "x " << x;
            }
        }
        // Between -10 and -15 nT the fill is the strong colour; between -5 and -10 the moderate one.
        const double x35 = L.X(Minute(35) + kMin / 2) * dpr;
        EXPECT_EQ(img.pixel(int(x35), int(L.BzY(-12.5) * dpr)), kSolarWindStrongBand);
        EXPECT_EQ(img.pixel(int(x35), int(L.BzY(-7.5) * dpr)), kSolarWindModerateBand);
        const double x75 = L.X(Minute(75) + kMin / 2) * dpr;
        EXPECT_EQ(img.pixel(int(x75), int(L.BzY(-6) * dpr)), kSolarWindModerateBand);
        EXPECT_NE(img.pixel(int(x75), int(L.BzY(-8.5) * dpr)), kSolarWindModerateBand);
    }
    // Never below -10: no strong fill anywhere in the Bz panel.
    const SolarWindPlotInput mild = Input([](int m) { return m % 2 ? -9.9 : -6.0; });
    const QImage img = DrawSolarWindPlot(mild);
    const auto strong = ColumnsWith(img, SolarWindPlotLayoutFor(mild), 1, kSolarWindStrongBand);
    EXPECT_EQ(std::count(strong.begin(), strong.end(), true), 0);
}

TEST(SolarWindPlot, NoLineAcrossAGap) {
    // +5 nT with minutes 50..69 missing.
    const SolarWindPlotInput in = Input([](int m) { return m >= 50 && m < 70 ? std::nan("") : 5.0; });
    const QImage img = DrawSolarWindPlot(in);
    Save(img, "solarwind-gap.png");
    const SolarWindPlotLayout L = SolarWindPlotLayoutFor(in);
    // The +5 nT line's rows: the panel's dark blue unless a line passes
    // (no grid line or threshold lies within 3 px of them).
    const int y5 = int(L.BzY(5));
    auto whiteIn = [&](int x) {
        for (int y = y5 - 3; y <= y5 + 3; ++y)
            if (qRed(img.pixel(x, y)) > 80) return true;
        return false;
    };
    for (int m = 50; m < 69; ++m) EXPECT_FALSE(whiteIn(int(L.X(Minute(m) + kMin / 2)))) << "minute " << m;
    for (int m : {20, 45, 48, 70, 72, 100}) EXPECT_TRUE(whiteIn(int(L.X(Minute(m))))) << "minute " << m;
}

TEST(SolarWindPlot, ArrivalMarkerAtItsTime) {
    // The speed panel is empty: only the marker is bright cyan in it.
    auto cyanColumn = [](const QImage& img, const SolarWindPlotLayout& L, double dpr) {
        const int y = int(L.Speed.center().y() * dpr);
        int best = -1, bestScore = 0;
        for (int x = 0; x < img.width(); ++x) {
            const QRgb c = img.pixel(x, y);
            const int score = qGreen(c) + qBlue(c) - 2 * qRed(c);
            if (score > bestScore) {
                bestScore = score;
                best = x;
            }
        }
        return std::pair{best, bestScore};
    };
    struct Case {
        double dpr;
        int minute;
    };
    for (const Case& c : {Case{1, 45}, Case{2, 45}, Case{1, 110}, Case{2, 3}}) {
        SolarWindPlotInput in = Input([](int) { return 2.0; }, c.dpr);
        in.ArrivingNow = Minute(c.minute);
        const QImage img = DrawSolarWindPlot(in);
        if (c.dpr == 2 && c.minute == 45) Save(img, "solarwind-arrival@2x.png");
        const SolarWindPlotLayout L = SolarWindPlotLayoutFor(in);
        const auto [x, score] = cyanColumn(img, L, c.dpr);
        EXPECT_NEAR(x, L.X(Minute(c.minute)) * c.dpr, 1.5 * c.dpr) << c.dpr << " " << c.minute;
        EXPECT_GT(score, 250);
    }
    // Unknown arrival, or one outside the window: no marker.
    for (std::optional<TDateTime> arrival : {std::optional<TDateTime>(), std::optional<TDateTime>(kNow - 0.5)}) {
        SolarWindPlotInput in = Input([](int) { return 2.0; });
        in.ArrivingNow = arrival;
        const QImage img = DrawSolarWindPlot(in);
        EXPECT_LT(cyanColumn(img, SolarWindPlotLayoutFor(in), 1).second, 150);
    }
}

TEST(SolarWindPlot, LocalTimeAndLongWindows) {
    // Pictures for a look: 24 h with a storm, local time labels.
    SolarWindPlotInput in;
    in.Now = kNow;
    in.WindowHours = 24;
    in.Spacecraft = "SOLAR1";
    in.ToLocal = [](TDateTime t) { return t + 1.0 / 24; };
    in.ZoneName = "CET";
    in.ArrivingNow = kNow - 50 * kMin;
    for (int m = 0; m < 1440; ++m) {
        if (m > 600 && m < 640) continue;
        SolarWindSample s;
        s.Time = kNow - 1 + m * kMin;
        s.HasMag = s.HasPlasma = true;
        s.Bz = 8 * std::sin(m / 90.0) - (m > 1000 ? 9 : 0);
        s.Bt = std::abs(s.Bz) + 3;
        s.Speed = 380 + m * 0.3;
        s.Density = 3 + 12 * std::exp(-std::pow((m - 1000) / 60.0, 2));
        in.Series.push_back(s);
    }
    const QImage img = DrawSolarWindPlot(in);
    Save(img, "solarwind-24h.png");
    EXPECT_EQ(img.size(), QSize(1200, 700));
    // Speed above 700 km/s (up to 809) late in the day fills the strong band in the speed panel.
    const SolarWindPlotLayout L = SolarWindPlotLayoutFor(in);
    const double x = L.X(kNow - 10 * kMin);
    EXPECT_EQ(img.pixel(int(x), int(L.SpeedY(740))), kSolarWindStrongBand);
    EXPECT_EQ(img.pixel(int(x), int(L.SpeedY(600))), kSolarWindModerateBand);
}
