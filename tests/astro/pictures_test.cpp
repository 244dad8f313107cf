/*
 * Draws the Moon icon, the star map and the constellation lines into images and probes single
 * pixels by colour and alpha. The texture tests share one catalogue, loaded on first use, and find
 * the pixel to probe with SkyTexturePoint. They look both ways: something must be drawn where the
 * catalogue has a star or line, and sampled points far from all of them must be fully transparent.
 * Some images are also saved to the output directory, but no check reads those files.
 */
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <cmath>

#include "astro/moonicon.h"
#include "astro/skytextures.h"
#include "astro/stars.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {
bool IsYellow(QRgb p) { return qAlpha(p) == 255 && qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) < 30; }
// Dim: the half-transparent black disc.
bool IsDim(QRgb p) { return qAlpha(p) > 100 && qAlpha(p) < 160 && qRed(p) < 20 && qGreen(p) < 20; }
// The icon is 49 px wide, so its centre 24.5 is the middle of pixel 24.
constexpr int kC = 24;  // centre pixel
}  // namespace

TEST(MoonIcon, FullAndNew) {
    const QImage full = MakeMoonIcon(100, 1, 60);
    ASSERT_EQ(full.size(), QSize(49, 49));
    full.save(QString::fromStdString((velmora::test::OutputDir("astro") / "moon_full.png").string()));
    for (int dx : {-10, -5, 0, 5, 10}) EXPECT_TRUE(IsYellow(full.pixel(kC + dx, kC))) << dx;
    EXPECT_EQ(qAlpha(full.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(full.pixel(kC, 2)), 0);  // outside the rim

    const QImage dark = MakeMoonIcon(0, 1, 60);
    for (int dx : {-10, -5, 0, 5, 10}) EXPECT_TRUE(IsDim(dark.pixel(kC + dx, kC))) << dx;
    // The rim is yellow: radius 14.7 px from the centre (24.5, 24.5).
    EXPECT_TRUE(IsYellow(dark.pixel(kC, kC - 14)));
    EXPECT_TRUE(IsYellow(dark.pixel(kC + 14, kC)));
}

TEST(MoonIcon, LitSideByWaxingAndHemisphere) {
    const struct {
        int waxing;
        // Negative is south, where the lit side is mirrored; 0 counts as north.
        double latitude;
        bool litRight;
    } cases[] = {
        {1, 60, true}, {2, 60, false}, {1, -10, false}, {2, -10, true}, {1, 0, true},
    };
    // At 25 % the terminator crosses the middle row 7.35 px from the centre towards the lit side,
    // at 75 % the same distance towards the dark side. Probes 10 px out lie clear of it both
    // times, and only the centre pixel changes between the two phases.
    for (double phase : {25.0, 75.0}) {
        for (const auto& c : cases) {
            const QImage img = MakeMoonIcon(phase, c.waxing, c.latitude);
            const int lit = c.litRight ? kC + 10 : kC - 10;
            const int dark = c.litRight ? kC - 10 : kC + 10;
            EXPECT_TRUE(IsYellow(img.pixel(lit, kC))) << phase << " " << c.waxing << " " << c.latitude;
            EXPECT_TRUE(IsDim(img.pixel(dark, kC))) << phase << " " << c.waxing << " " << c.latitude;
            // A crescent leaves the centre dark, a gibbous Moon lights it.
            if (phase < 50) EXPECT_TRUE(IsDim(img.pixel(kC, kC)));
            else EXPECT_TRUE(IsYellow(img.pixel(kC, kC)));
        }
    }
    MakeMoonIcon(25, 1, -10).save(
        QString::fromStdString((velmora::test::OutputDir("astro") / "moon_waxing_south.png").string()));
}

TEST(MoonIcon, LitAreaFollowsThePhase) {
    // Waning at a northern station: the lit part is left of the terminator
    // ellipse x = -e * sqrt(1 - y^2 / b^2), e = (1 - 2k) b.
    const double b = 14.7;
    for (double phase : {10.0, 30.0, 50.0, 70.0, 90.0}) {
        const QImage img = MakeMoonIcon(phase, 2, 45);
        // For 10 % e is 0.8 * 14.7 = 11.76, so on the middle row only pixels left of x = -11.76
        // are lit; for 90 % e is -11.76 and the edge moves to the right side.
        const double e = (1 - 2 * phase / 100) * b;
        int agree = 0, total = 0;
        for (int y = 0; y < 49; ++y)
            for (int x = 0; x < 49; ++x) {
                const double px = x + 0.5 - 24.5, py = y + 0.5 - 24.5;
                if (std::hypot(px, py) > 12.5) continue;  // inside the rim stroke
                const double edge = -e * std::sqrt(std::fmax(0.0, 1 - py * py / (b * b)));
                if (std::fabs(px - edge) < 1.0) continue;  // antialiased border
                ++total;
                const bool expectLit = px < edge;
                const QRgb p = img.pixel(x, y);
                if (expectLit ? IsYellow(p) : IsDim(p)) ++agree;
            }
        EXPECT_EQ(agree, total) << phase;
    }
}

namespace {
const SkyCatalogue& Catalogue() {
    static SkyCatalogue cat;
    // The static initializer runs the load once, on the first call; the comma expression merely
    // gives it a value to store. Both statics live until the program ends, so the returned
    // reference stays valid.
    static const bool loaded = (LoadSkyCatalogue(cat), true);
    (void)loaded;
    return cat;
}
}  // namespace

TEST(SkyTextures, StarMapShowsEveryStarInItsColour) {
    const SkyCatalogue& cat = Catalogue();
    const QImage img = MakeStarMapTexture(cat);
    ASSERT_EQ(img.size(), QSize(2048, 1024));
    img.save(QString::fromStdString((velmora::test::OutputDir("astro") / "star_map.png").string()));
    for (const Stars_rec& s : cat.StarList) {
        // Positions are stored in units of 1e-5 degree. A declination of -90 maps to y = 1024, one
        // past the last row, hence the clamp below.
        const QPointF p = SkyTexturePoint(s.Info.ar / 1e5, s.Info.de / 1e5);
        const int x = std::min(2047, static_cast<int>(p.x())), y = std::min(1023, static_cast<int>(p.y()));
        EXPECT_GT(qAlpha(img.pixel(x, y)), 60) << s.Info.hd;
    }
    // Sirius is white, Betelgeuse (B-V 1.85) reddish, Spica (B-V -0.23)
    // bluish: the hue of B-V shows, drawn towards white as a planetarium
    // draws stars.
    const auto at = [&](std::int64_t hd) {
        const Stars_rec* s = FindStar(cat, hd);
        const QPointF p = SkyTexturePoint(s->Info.ar / 1e5, s->Info.de / 1e5);
        return QColor::fromRgba(img.pixel(static_cast<int>(p.x()), static_cast<int>(p.y())));
    };
    const QColor sirius = at(48915), betelgeuse = at(39801), spica = at(116658);
    EXPECT_GT(sirius.red(), 240); EXPECT_GT(sirius.green(), 240); EXPECT_GT(sirius.blue(), 240);
    EXPECT_GT(betelgeuse.red(), 240); EXPECT_GT(betelgeuse.red(), betelgeuse.green() + 60);
    EXPECT_GT(betelgeuse.green(), 120);  // restrained, not a saturated red
    EXPECT_GT(spica.blue(), 240); EXPECT_GT(spica.blue(), spica.red() + 60);
    EXPECT_GT(spica.red(), 120);
    // Far from every star the texture is transparent.
    int checked = 0;
    for (int y = 20; y < 1024; y += 97)
        for (int x = 13; x < 2048; x += 131) {
            bool near = false;
            for (const Stars_rec& s : cat.StarList) {
                const QPointF p = SkyTexturePoint(s.Info.ar / 1e5, s.Info.de / 1e5);
                double dx = std::fabs(p.x() - x);
                // The left and right edges are the same meridian: columns 2 and 2046 are 4 px
                // apart, not 2044.
                dx = std::fmin(dx, 2048 - dx);
                // A star covers more columns near the poles, where a degree of RA is shorter on
                // the sky, so the excluded width grows by 1 / cos(declination). At y = 20 the
                // declination is about 86.5 and the width 98 px; the floor of 0.05 caps it at 120.
                if (std::fabs(p.y() - y) < 6 && dx < 6 / std::fmax(std::cos((90 - y * 180.0 / 1024) * M_PI / 180), 0.05))
                    near = true;
            }
            if (near) continue;
            ++checked;
            EXPECT_EQ(qAlpha(img.pixel(x, y)), 0) << x << "," << y;
        }
    // Keeps the transparency check from passing emptily, should the search above exclude nearly
    // all of the 176 grid points.
    EXPECT_GT(checked, 80);
}

TEST(SkyTextures, FiguresFollowTheCatalogue) {
    const SkyCatalogue& cat = Catalogue();
    const QImage img = MakeFigureTexture(cat);
    ASSERT_EQ(img.size(), QSize(2048, 1024));
    img.save(QString::fromStdString((velmora::test::OutputDir("astro") / "figures.png").string()));
    // Collects the arc points of each segment in order. The newest arc is at the end, so stepping
    // back half its length from there finds its middle: with 5 points, the third from the end.
    std::vector<QPointF> drawn;
    int segments = 0;
    for (const AST_REC& f : cat.FigureList) {
        const AST_DATA* prev = nullptr;
        for (const AST_DATA& v : f.Data) {
            // HD 0 lifts the pen: the next star starts a new polyline and is not joined to the
            // previous one.
            if (v.HD == 0) { prev = nullptr; continue; }
            if (prev) {
                const auto arc = GreatCircleArc(prev->RA / 1e5, prev->DEC / 1e5, v.RA / 1e5, v.DEC / 1e5);
                for (const QPointF& q : arc) {
                    // Arc longitudes may run past 360 or below 0; adding 720 first keeps fmod
                    // positive, so 361 becomes 1 and -1 becomes 359.
                    QPointF p = SkyTexturePoint(std::fmod(q.x() + 720.0, 360.0), q.y());
                    drawn.push_back(p);
                }
                // The middle of every segment is on the line.
                const QPointF mid = drawn[drawn.size() - arc.size() / 2 - 1];
                const int x = std::min(2047, static_cast<int>(mid.x())), y = std::min(1023, static_cast<int>(mid.y()));
                EXPECT_GT(qAlpha(img.pixel(x, y)), 40) << f.Name << " " << prev->HD << "-" << v.HD;
                ++segments;
            }
            prev = &v;
        }
    }
    EXPECT_GT(segments, 600);
    // Away from all lines the texture is transparent.
    int checked = 0;
    for (int y = 17; y < 1024; y += 61)
        for (int x = 7; x < 2048; x += 89) {
            bool near = false;
            for (const QPointF& p : drawn) {
                double dx = std::fabs(p.x() - x);
                dx = std::fmin(dx, 2048 - dx);
                if (dx < 5 && std::fabs(p.y() - y) < 5) { near = true; break; }
            }
            if (near) continue;
            ++checked;
            EXPECT_EQ(qAlpha(img.pixel(x, y)), 0) << x << "," << y;
        }
    EXPECT_GT(checked, 200);
}

TEST(SkyTextures, GreatCircleArcWrapsAcrossZeroHours) {
    const auto arc = GreatCircleArc(359.0, 10.0, 1.0, 10.0, 0.5);
    ASSERT_GE(arc.size(), 3u);
    EXPECT_DOUBLE_EQ(arc.front().x(), 359.0);
    EXPECT_NEAR(arc.back().x(), 361.0, 1e-9);
    // The longitudes go on to 361 instead of dropping to 1, so no step comes near 360 degrees.
    for (std::size_t k = 1; k < arc.size(); ++k) EXPECT_LT(std::fabs(arc[k].x() - arc[k - 1].x()), 1.0);
    // The arc bulges towards the pole.
    EXPECT_GT(arc[arc.size() / 2].y(), 10.0);
}
