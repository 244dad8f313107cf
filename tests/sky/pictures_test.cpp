#include <gtest/gtest.h>

#include <limits>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <cmath>

#include "astro/stars.h"
#include "astro/timescales.h"
#include "ovals/ovals.h"
#include "sky/ovalicon.h"
#include "sky/skymodel.h"
#include "sky/skypictures.h"
#include "support/testdirs.h"

using namespace velmora;

namespace {

void Save(const QImage& img, const char* name) {
    img.save(QString::fromStdString((velmora::test::OutputDir("sky") / name).string()));
}

Stars_rec StarAt(std::int64_t hd, double raDeg, double decDeg, int mv, TAlphaColor color) {
    Stars_rec s;
    s.Info.hd = hd;
    s.Info.ar = std::llround(raDeg * 100000);
    s.Info.de = std::llround(decDeg * 100000);
    s.Info.mv = mv;
    s.Info.bayer = "Alp";
    s.Info.cons = "Tst";
    s.Color = color;
    return s;
}

// A winter night at Tromso: 2026-12-14 22:00 UT.
constexpr double kTromsoLat = 69.65, kTromsoLon = 18.96;
TDateTime WinterNight() { return EncodeDateTime(2026, 12, 14, 22, 0, 0); }

// Local sidereal angle of the render.
long double Theta(TDateTime t, double lon) { return lon + GreenwichSiderealTimeDeg(JulianDate(t)); }

// A synthetic 482-point oval: equatorward ring of radius `outer` and
// poleward ring of radius `inner` degrees around (lat0, lon0).
TOvalPoints RingOval(double lat0, double lon0, double outer, double inner, std::size_t n = 482) {
    TOvalPoints pts;
    for (int ring = 0; ring < 2; ++ring) {
        const double r = ring == 0 ? outer : inner;
        for (int i = 0; i < 241; ++i) {
            const double a = i * 1.5 * kDeg;
            pts.push_back({static_cast<float>(lat0 + r * std::cos(a)),
                           static_cast<float>(lon0 + r * std::sin(a) / std::cos(lat0 * kDeg))});
        }
    }
    pts.resize(n, pts.back());
    return pts;
}

bool Transparent(const QImage& img) {
    const QImage a = img.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (qAlpha(a.pixel(x, y)) != 0) return false;
    return true;
}

bool Orangeish(QRgb p) { return qAlpha(p) > 100 && qRed(p) > 200 && qGreen(p) > 100 && qBlue(p) < 120; }

}  // namespace

TEST(SkyViewPicture, StarsAtZenithHorizonAndBelow) {
    const TDateTime t = WinterNight();
    const double lat = 69.65, lon = 18.96;
    const double theta = static_cast<double>(Theta(t, lon));
    SkyCatalogue cat;
    // At the zenith (blue), 0.0001 deg up in the north (below the pole:
    // RA theta + 180), and a star whose elevation is at or just under 0.
    cat.StarList = {StarAt(1, theta, lat, 100, 0xFF0000FF), StarAt(2, theta + 180, 90 - lat - 0.0001 + 0.0002, 100, 0xFFFF0000),
                    StarAt(3, theta + 180, -(90 - lat) - 1, 100, 0xFFFFFFFF)};
    cat.StarsReady = true;
    const AzEl e2 = SkyAltAz(cat.StarList[1].Info.ar / 100000.0L, cat.StarList[1].Info.de / 100000.0L, Theta(t, lon), lat);
    Ephemeris eph;
    SkySelection sel;
    SkyViewInput in;
    in.ObserverLatitude = lat;
    in.ObserverLongitude = lon;
    in.ClockTime = t;
    const SkyViewResult r = MakeSkyView(in, eph, cat, sel);
    Save(r.Image, "stars_zenith.png");
    ASSERT_EQ(r.Image.size(), QSize(640, 640));
    EXPECT_EQ(cat.StarList[0].X, 320);
    EXPECT_EQ(cat.StarList[0].Y, 320);
    const QRgb z = r.Image.pixel(320, 320);
    // A bluish star: its B-V hue drawn towards white.
    EXPECT_GT(qBlue(z), 150);
    EXPECT_GT(qBlue(z), qRed(z) + 50);
    // Star 2 near the north point of the horizon.
    ASSERT_GT(e2.Elevation, 0);
    ASSERT_LT(e2.Elevation, 0.001);
    EXPECT_NEAR(std::hypot(cat.StarList[1].X - 320.0, cat.StarList[1].Y - 320.0), 237.04, 0.75);
    EXPECT_LT(cat.StarList[1].Y, 320 - 236);
    // Below the horizon: not drawn, kept at 0, 0.
    EXPECT_EQ(cat.StarList[2].X, 0);
    EXPECT_EQ(cat.StarList[2].Y, 0);
}

TEST(SkyViewPicture, StarExactlyOnTheHorizonIsNotDrawn) {
    // Observer on the equator at theta 0: a star of declination 0 at RA 90
    // rises exactly in the east; its elevation is 0 up to rounding.
    SkyCatalogue cat;
    const TDateTime t = WinterNight();
    const double lon = -static_cast<double>(GreenwichSiderealTimeDeg(JulianDate(t)));
    cat.StarList = {StarAt(7, 90, 0, -100, 0xFFFFFFFF)};
    const AzEl e = SkyAltAz(90, 0, Theta(t, lon), 0);
    ASSERT_LT(std::fabs(static_cast<double>(e.Elevation)), 1e-6);
    Ephemeris eph;
    SkyViewInput in;
    in.ObserverLongitude = lon;
    in.ClockTime = t;
    MakeSkyView(in, eph, cat, SkySelection{});
    if (e.Elevation > 0) GTEST_SKIP() << "rounding put the star above the horizon";
    EXPECT_EQ(cat.StarList[0].X, 0);
    EXPECT_EQ(cat.StarList[0].Y, 0);
}

TEST(SkyViewPicture, FigureLinesFollowTheElevationSum) {
    const TDateTime t = WinterNight();
    const double lat = 60, lon = 0;
    const double theta = static_cast<double>(Theta(t, lon));
    // Two stars on the meridian in the south: one at +10 deg, the other at
    // -30 deg (sum negative) or +30 and -10 (sum positive).
    auto figure = [&](double e1, double e2) {
        SkyCatalogue cat;
        const double d1 = e1 - (90 - lat), d2 = e2 - (90 - lat);
        cat.StarList = {StarAt(11, theta + 20, d1, 300, 0xFFFFFFFF), StarAt(12, theta - 20, d2, 300, 0xFFFFFFFF)};
        AST_REC f;
        f.Name = "Test ";
        f.Name_EN = "Test figure";
        f.Data = {AST_DATA{}, AST_DATA{11, cat.StarList[0].Info.ar, cat.StarList[0].Info.de, true},
                  AST_DATA{12, cat.StarList[1].Info.ar, cat.StarList[1].Info.de, true}};
        f.Size = 3;
        cat.FigureList = {f};
        cat.StarsReady = true;
        return cat;
    };
    auto render = [&](SkyCatalogue cat, bool lines) {
        Ephemeris eph;
        SkyViewInput in;
        in.ObserverLatitude = lat;
        in.ObserverLongitude = lon;
        in.ClockTime = t;
        in.FigureLines = lines;
        return MakeSkyView(in, eph, cat, SkySelection{}).Image;
    };
    const QImage negOn = render(figure(10, -30), true), negOff = render(figure(10, -30), false);
    const QImage posOn = render(figure(30, -10), true), posOff = render(figure(30, -10), false);
    Save(posOn, "figure_positive.png");
    EXPECT_EQ(negOn, negOff);  // a negative sum draws nothing
    EXPECT_NE(posOn, posOff);
    // The star above the horizon is still drawn: its pixel is coloured.
    SkyCatalogue neg = figure(10, -30);
    Ephemeris eph;
    SkyViewInput in;
    in.ObserverLatitude = lat;
    in.ObserverLongitude = lon;
    in.ClockTime = t;
    in.FigureLines = true;
    const QImage img = MakeSkyView(in, eph, neg, SkySelection{}).Image;
    ASSERT_NE(neg.StarList[0].X, 0);
    EXPECT_EQ(neg.StarList[1].X, 0);
    EXPECT_GT(qAlpha(img.pixel(neg.StarList[0].X, neg.StarList[0].Y)), 150);
}

TEST(SkyViewPicture, SelectedFigureFoundWithLinesOffAndOrionInYellow) {
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    const int orion = ChooseFigure(cat, "Orion");
    ASSERT_GE(orion, 0);
    // Orion high in the south at Tromso on a winter night.
    const TDateTime t = EncodeDateTime(2026, 12, 15, 0, 30, 0);
    Ephemeris eph;
    SkyViewInput in;
    in.ObserverLatitude = kTromsoLat;
    in.ObserverLongitude = kTromsoLon;
    in.ClockTime = t;
    in.FigureLines = false;
    SkySelection sel;
    SkyViewResult off = MakeSkyView(in, eph, cat, sel);
    EXPECT_EQ(off.HighlightedFigure, orion);
    EXPECT_EQ(cat.SelectedFigure, orion);
    EXPECT_EQ(off.FigureInfoText.substr(0, 5), "Orion");
    EXPECT_NE(off.FigureInfoText.find("\rHunter"), std::string::npos);

    in.FigureLines = true;
    const SkyViewResult on = MakeSkyView(in, eph, cat, sel);
    Save(on.Image, "orion_selected.png");
    // Yellow line pixels appear only with the lines on.
    auto yellow = [](const QImage& img) {
        int n = 0;
        const QImage a = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 640; ++x) {
                const QRgb p = a.pixel(x, y);
                if (qAlpha(p) == 255 && qRed(p) > 240 && qGreen(p) > 240 && qBlue(p) < 40) ++n;
            }
        return n;
    };
    // The Moon icon is yellow too: compare against the render without lines.
    EXPECT_GT(yellow(on.Image), yellow(off.Image) + 100);
}

TEST(SkyViewPicture, SunJustBelowTheHorizonAndKpRays) {
    // Find an instant with the Sun between -1 and 0 deg on the equator.
    Ephemeris eph;
    TDateTime t = EncodeDateTime(2026, 3, 20, 17, 0, 0);
    AzEl s{};
    for (int k = 0; k < 7200; ++k, t += 1.0 / 86400.0 * 1) {
        s = BodyAzEl(eph, kSun, t, 0, 0);
        if (s.Elevation < -0.5 && s.Elevation > -0.6) break;
    }
    ASSERT_LT(s.Elevation, 0);
    ASSERT_GT(s.Elevation, -1);
    SkyCatalogue cat;
    SkyViewInput in;
    in.ClockTime = t;
    in.Kp = 9;
    const SkyViewResult r = MakeSkyView(in, eph, cat, SkySelection{});
    Save(r.Image, "sun_below.png");
    EXPECT_EQ(r.StateText.rfind("Sun down - Civil Twilight - ", 0), 0u) << r.StateText;
    const SkyPoint c = ProjectSky(static_cast<double>(s.Azimuth), static_cast<double>(s.Elevation));
    EXPECT_GT(std::hypot(c.x - 320, c.y - 320), kSkyHorizonRadius);
    // The disc's orange outside the ring.
    const double ux = (c.x - 320) / std::hypot(c.x - 320, c.y - 320), uy = (c.y - 320) / std::hypot(c.x - 320, c.y - 320);
    EXPECT_TRUE(Orangeish(r.Image.pixel(static_cast<int>(c.x + 8 * ux), static_cast<int>(c.y + 8 * uy))));
}

TEST(SkySunSymbol, RaysGrowWithKp) {
    // Ray tips at 0 deg (Kp + 14) and 15 deg (Kp + 19) below the right.
    auto drawn = [](double kp, double angle, double radius) {
        QImage img(120, 120, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        DrawSmilingSun(p, QPointF(60, 60), kp, 0.6);
        p.end();
        const double a = angle * kDeg;
        return qAlpha(img.pixel(static_cast<int>(std::lround(60 + radius * std::cos(a))),
                                static_cast<int>(std::lround(60 + radius * std::sin(a))))) > 60;
    };
    EXPECT_TRUE(drawn(9, 15, 26.5));   // rays of 28 px at Kp 9
    EXPECT_FALSE(drawn(9, 15, 30));
    EXPECT_FALSE(drawn(0, 15, 22));    // 19 px at Kp 0
    EXPECT_TRUE(drawn(9, 0, 21.5));    // 23 px at Kp 9
    EXPECT_FALSE(drawn(9, 0, 25));
}

TEST(SkyOverlay, OpacityHemisphereAndLength) {
    Ephemeris eph;
    const TOvalPoints overhead = RingOval(0, 0, 8, 4);
    const TOvalPoints short481 = RingOval(0, 0, 8, 4, 481);
    OvalSkyInput in;
    in.ClockTime = WinterNight();
    // Latitude exactly 0 uses the southern list.
    in.NorthOvalPoints = &overhead;
    in.SouthOvalPoints = nullptr;
    EXPECT_TRUE(Transparent(MakeOvalSkyImage(in, eph).Image));
    in.NorthOvalPoints = nullptr;
    in.SouthOvalPoints = &overhead;
    const OvalSkyResult south = MakeOvalSkyImage(in, eph);
    EXPECT_TRUE(south.Visible);
    EXPECT_FALSE(Transparent(south.Image));
    Save(south.Image, "overlay_ring.png");
    // 481 points: nothing.
    in.SouthOvalPoints = &short481;
    EXPECT_TRUE(Transparent(MakeOvalSkyImage(in, eph).Image));
    // The opacity follows the Sun.
    const OvalSkyResult r = MakeOvalSkyImage(in, eph);
    EXPECT_DOUBLE_EQ(r.OvalOverlayOpacity, OvalOverlayOpacityFor(r.SunElevationNow));
}

// Ovals with points that are no numbers (a model pushed past its range)
// are refused by the overlay and the icon instead of drawn.
TEST(SkyOverlay, NonFiniteOvalPointsAreNotDrawn) {
    Ephemeris eph;
    const TOvalPoints ring = RingOval(0, 0, 8, 4);
    for (const float bad : {std::nanf(""), std::numeric_limits<float>::infinity()}) {
        for (const std::size_t at : {std::size_t{0}, ring.size() / 2}) {
            TOvalPoints broken = ring;
            broken[at].latitude = bad;
            OvalSkyInput in;
            in.ClockTime = WinterNight();
            in.SouthOvalPoints = &broken;
            const OvalSkyResult r = MakeOvalSkyImage(in, eph);
            EXPECT_FALSE(r.Visible) << bad << " at " << at;
            EXPECT_TRUE(Transparent(r.Image)) << bad << " at " << at;
            OvalIconInput icon;
            icon.ClockTime = WinterNight();
            icon.SouthOvalPoints = &broken;
            EXPECT_FALSE(MakeOvalIcon(icon, eph).OvalVisible) << bad << " at " << at;
        }
    }
    // Soraas ovals at Kp 50 have no real boundary: nothing drawn, at once.
    OvalState ovals;
    GeomagneticFrame frame;
    const TDateTime t = WinterNight();
    UpdateBodies(eph, t);
    MakeSoraasOvals(ovals, OvalInputs{50, GreenwichSiderealTimeDeg(JulianDate(t)), eph.Bodies[kSun].RA}, frame);
    OvalSkyInput in;
    in.ObserverLatitude = kTromsoLat;
    in.ObserverLongitude = kTromsoLon;
    in.ClockTime = t;
    in.NorthOvalPoints = &ovals.NorthOvalPoints;
    in.SouthOvalPoints = &ovals.SouthOvalPoints;
    EXPECT_TRUE(Transparent(MakeOvalSkyImage(in, eph).Image));
}

TEST(SkyOverlay, TromsoKp5OvalStaysInsideTheHorizon) {
    OvalState ovals;
    GeomagneticFrame frame;
    const TDateTime t = WinterNight();
    const long double jd = JulianDate(t);
    Ephemeris eph;
    UpdateBodies(eph, t);
    MakeStarkovOvals(ovals, OvalInputs{5, GreenwichSiderealTimeDeg(jd), eph.Bodies[kSun].RA}, frame);
    OvalSkyInput in;
    in.ObserverLatitude = kTromsoLat;
    in.ObserverLongitude = kTromsoLon;
    in.ClockTime = t;
    in.NorthOvalPoints = &ovals.NorthOvalPoints;
    in.SouthOvalPoints = &ovals.SouthOvalPoints;
    const OvalSkyResult r = MakeOvalSkyImage(in, eph);
    Save(r.Image, "overlay_tromso_kp5.png");
    ASSERT_TRUE(r.Visible);
    EXPECT_DOUBLE_EQ(r.OvalOverlayOpacity, 0.4);
    const QImage a = r.Image.convertToFormat(QImage::Format_ARGB32);
    int green = 0;
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb p = a.pixel(x, y);
            if (qAlpha(p) == 0) continue;
            // Points below the horizon are drawn on the circle (pen 4 px).
            EXPECT_LE(std::hypot(x + 0.5 - 320, y + 0.5 - 320), kSkyHorizonRadius + 3.5) << x << "," << y;
            if (p == 0xFF008000) ++green;
        }
    EXPECT_GT(green, 1000);
}

TEST(OvalIcon, CoverageChanceAndHemisphere) {
    Ephemeris eph;
    const TOvalPoints overhead = RingOval(0, 0, 8, 4);
    OvalIconInput in;
    in.ClockTime = WinterNight();
    in.Kp = 5;
    in.NorthOvalPoints = &overhead;
    const OvalIconResult none = MakeOvalIcon(in, eph);
    EXPECT_FALSE(none.OvalVisible);
    EXPECT_EQ(none.OvalCoverage, 0);
    EXPECT_EQ(none.CoverageText, "0%");
    in.NorthOvalPoints = nullptr;
    in.SouthOvalPoints = &overhead;
    const OvalIconResult r = MakeOvalIcon(in, eph);
    Save(r.Image, "icon_ring.png");
    ASSERT_EQ(r.Image.size(), QSize(250, 250));
    EXPECT_TRUE(r.OvalVisible);
    EXPECT_GT(r.OvalCoverage, 1);
    EXPECT_NEAR(static_cast<double>(r.OvalCoverage), static_cast<double>(OvalCoverageOf(r.Image)), 1e-12);
    EXPECT_EQ(r.AuroraChance, AuroraChanceFor(r.OvalCoverage, r.SunElevationNow));
    EXPECT_EQ(r.ChanceText, std::to_string(r.AuroraChance) + "%");
}

TEST(OvalIcon, CoverageCountsOnlyTheExactFillColours) {
    QImage img(250, 250, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int x = 0; x < 100; ++x) img.setPixel(x, 0, 0xFF008000);
    for (int x = 0; x < 50; ++x) img.setPixel(x, 1, 0xFFFF0000);
    for (int x = 0; x < 70; ++x) img.setPixel(x, 2, 0xFF008001);  // not quite green
    img.setPixel(0, 3, 0x80008000);                              // half transparent
    EXPECT_NEAR(static_cast<double>(OvalCoverageOf(img)), 150 / (M_PI * 62.5 * 62.5) * 100, 1e-9);
}

// The hourly coverage leaves out the rim's footprint instead of drawing the
// rim: it must count exactly the pixels the drawn icon oval keeps, also
// where the oval runs under the rim (stations under and beside the oval,
// quiet to severe Kp, both hemispheres).
TEST(OvalIcon, HourlyCoverageEqualsTheDrawnOvalsCoverage) {
    const GeomagneticFrame frame;
    struct Case { double lat, lon, kp; };
    const Case cases[] = {{69.65, 18.96, 1}, {69.65, 18.96, 5}, {60.2, 24.9, 8}, {64.84, -147.72, 3},
                          {78.2, 15.6, 2}, {52.5, 13.4, 9}, {-43.0, 147.3, 7}, {-77.8, 166.7, 4}};
    int touchingRim = 0;
    for (const Case& c : cases) {
        for (const OvalModel model : {OvalModel::Starkov, OvalModel::Soraas}) {
            OvalState ovals;
            MakeOvals(model, ovals, {c.kp, 40.0, 260.0}, frame);
            QImage img(250, 250, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::transparent);
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            const bool visible = DrawIconOval(p, c.lat, c.lon, &ovals.NorthOvalPoints, &ovals.SouthOvalPoints);
            p.end();
            const long double drawn = visible ? OvalCoverageOf(img) : 0.0L;
            EXPECT_EQ(IconOvalCoverage(c.lat, c.lon, &ovals.NorthOvalPoints, &ovals.SouthOvalPoints), drawn)
                << c.lat << " " << c.lon << " Kp " << c.kp;
            // Rim pixels mixed into an oval colour (opaque, white over green
            // or red): some cases must have the oval run under the rim.
            long rimOnOval = 0;
            for (int y = 0; y < 250; ++y)
                for (int x = 0; x < 250; ++x) {
                    const QRgb v = img.pixel(x, y);
                    const int r = qRed(v), g = qGreen(v), b = qBlue(v);
                    if (qAlpha(v) != 255) continue;
                    if ((r == b && g > r && r > 0 && r < 255) || (g == b && r > g && g > 0 && g < 255)) ++rimOnOval;
                }
            if (rimOnOval > 0) ++touchingRim;
        }
    }
    EXPECT_GE(touchingRim, 3);
}

TEST(OvalIcon, TromsoDarkNightKp5) {
    OvalState ovals;
    GeomagneticFrame frame;
    const TDateTime t = WinterNight();
    Ephemeris eph;
    UpdateBodies(eph, t);
    MakeStarkovOvals(ovals, OvalInputs{5, GreenwichSiderealTimeDeg(JulianDate(t)), eph.Bodies[kSun].RA}, frame);
    OvalIconInput in;
    in.ObserverLatitude = kTromsoLat;
    in.ObserverLongitude = kTromsoLon;
    in.ClockTime = t;
    in.Kp = 5;
    in.NorthOvalPoints = &ovals.NorthOvalPoints;
    in.SouthOvalPoints = &ovals.SouthOvalPoints;
    const OvalIconResult r = MakeOvalIcon(in, eph);
    Save(r.Image, "icon_tromso_kp5.png");
    ASSERT_LT(r.SunElevationNow, -6);
    EXPECT_TRUE(r.OvalVisible);
    EXPECT_GT(r.OvalCoverage, 5);
    EXPECT_EQ(r.AuroraChance, static_cast<int>(std::lround(0.75 * static_cast<double>(r.OvalCoverage))));
}

TEST(Compass, RoseAndHorizon) {
    const QImage rose = MakeCompass();
    Save(rose, "compass.png");
    ASSERT_EQ(rose.size(), QSize(250, 250));
    // Needle: red tip above the centre, white below; the ring is white.
    const QRgb up = rose.pixel(125, 100), down = rose.pixel(125, 150);
    EXPECT_GT(qRed(up), 200);
    EXPECT_LT(qGreen(up), 60);
    EXPECT_GT(qGreen(down), 200);
    EXPECT_EQ(rose.pixel(125, 125 - 62), 0xFFFFFFFFu);

    const TAlphaColor zenith = 0xFF102040;
    const QImage hz = MakeCompassHorizon(zenith);
    Save(hz, "horizon.png");
    // Lower half brown at 0.6, upper half the zenith colour at 0.8.
    const QColor g = QColor::fromRgba(hz.convertToFormat(QImage::Format_ARGB32).pixel(125, 160));
    const QColor s = QColor::fromRgba(hz.convertToFormat(QImage::Format_ARGB32).pixel(125, 90));
    EXPECT_NEAR(g.alpha(), 153, 2);
    EXPECT_NEAR(g.red(), 0xA5, 3);
    EXPECT_NEAR(g.green(), 0x2A, 3);
    EXPECT_NEAR(s.alpha(), 204, 2);
    EXPECT_NEAR(s.blue(), 0x40, 3);
    EXPECT_NEAR(s.red(), 0x10, 3);
    EXPECT_EQ(qAlpha(hz.pixel(5, 5)), 0);
}

TEST(SkyViewPicture, MoonDrawnUpToOneDegreeBelowTheHorizon) {
    // Search a moonset on the equator for the Moon between -1 and 0 deg.
    Ephemeris eph;
    TDateTime t = EncodeDateTime(2026, 12, 20, 0, 0, 0);
    AzEl m{};
    bool found = false;
    for (int k = 0; k < 48 * 60 && !found; ++k, t += 1.0 / 1440.0) {
        m = BodyAzEl(eph, kMoon, t, 0, 0);
        found = m.Elevation < -0.3 && m.Elevation > -0.7;
    }
    ASSERT_TRUE(found);
    SkyCatalogue cat;
    SkyViewInput in;
    in.ClockTime = t;
    const SkyViewResult r = MakeSkyView(in, eph, cat, SkySelection{});
    EXPECT_NE(r.StateText.find("Moon down"), std::string::npos);
    const SkyPoint c = ProjectSky(static_cast<double>(m.Azimuth), static_cast<double>(m.Elevation));
    // The icon's yellow rim (radius 14.7 of 49, scaled to 48) around the point.
    int yellow = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx) {
            const QRgb p = r.Image.pixel(static_cast<int>(c.x) + dx, static_cast<int>(c.y) + dy);
            if (qAlpha(p) > 200 && qRed(p) > 200 && qGreen(p) > 200 && qBlue(p) < 60) ++yellow;
        }
    EXPECT_GT(yellow, 40);
}

TEST(SkyViewPicture, SatellitesHeadingAndShowAll) {
    std::vector<SkySatellite> sats(2);
    sats[0].Name = "A";
    sats[0].Azimuth = 90;
    sats[0].Elevation = 30;
    sats[0].Altitude = 500;
    sats[0].SceneDistance = 10;
    sats[1] = sats[0];
    sats[1].Name = "B";
    sats[1].Azimuth = 270;
    SkyCatalogue cat;
    Ephemeris eph;
    SkyViewInput in;
    in.ObserverLatitude = 60;
    in.ClockTime = EncodeDateTime(2026, 12, 14, 22, 0, 0);
    in.SatellitesOn = true;
    in.ShowAllSatellites = true;
    in.Satellites = &sats;
    SkySelection sel;
    sel.SelectedSatellite = 1;
    const QImage both = MakeSkyView(in, eph, cat, sel).Image;
    const int ax = sats[0].X, ay = sats[0].Y;
    EXPECT_GT(ax, 320);
    EXPECT_GT(qAlpha(both.pixel(ax, ay)), 60);
    // Moving east to north-east, up and right: heading from the change.
    sats[0].Azimuth = 80;
    sats[0].Elevation = 32;
    MakeSkyView(in, eph, cat, sel);
    const double expected = std::fmod(std::atan2(double(sats[0].X - ax), double(sats[0].Y - ay)) * 180 / M_PI + 360, 360);
    EXPECT_NEAR(static_cast<double>(sats[0].Heading), expected, 1e-9);
    // With the box off only the selected satellite is drawn.
    in.ShowAllSatellites = false;
    const QImage one = MakeSkyView(in, eph, cat, sel).Image;
    EXPECT_EQ(qAlpha(one.pixel(sats[0].X, sats[0].Y)) < 30, true);
    const QRgb b = one.pixel(sats[1].X + 3, sats[1].Y + 1);
    EXPECT_GT(qAlpha(b), 0);
    Save(one, "satellite_selected.png");
}

TEST(SkyViewPicture, RocketTrackOrangeAndClampedToTheHorizon) {
    // A launch 100 km south of the station climbing to 300 km, and a tail
    // that ends far away below the horizon.
    std::vector<std::vector<SkyRocketSample>> rockets(1);
    for (int i = 0; i <= 20; ++i) rockets[0].push_back({68.75L, 16.0L, i * 15.0L});
    rockets[0].push_back({55.0L, 16.0L, 10.0L});
    SkyCatalogue cat;
    Ephemeris eph;
    SkyViewInput in;
    in.ObserverLatitude = 69.65;
    in.ObserverLongitude = 16.0;
    in.ClockTime = WinterNight();
    const QImage without = MakeSkyView(in, eph, cat, SkySelection{}).Image;
    in.RocketsOn = true;
    in.Rockets = &rockets;
    const QImage with = MakeSkyView(in, eph, cat, SkySelection{}).Image;
    Save(with, "rocket.png");
    // Due south: the track runs up the vertical through the centre below it.
    const AzEl top = GroundToPointAzEl(69.65, 16.0, 68.75, 16.0, kEarthRadiusKm + 300);
    EXPECT_NEAR(static_cast<double>(top.Azimuth), 180, 1e-6);
    const SkyPoint mid = ProjectSky(180, static_cast<double>(top.Elevation) / 2);
    const QColor c = with.pixelColor(static_cast<int>(mid.x), static_cast<int>(mid.y));
    EXPECT_GT(c.red(), 200);
    EXPECT_GT(c.green(), 100);
    EXPECT_LT(c.blue(), 120);
    // Nothing of the track beyond the horizon circle (line 4 px wide).
    const QImage a = with.convertToFormat(QImage::Format_ARGB32), b = without.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 640; ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                EXPECT_LE(std::hypot(x + 0.5 - 320, y + 0.5 - 320), kSkyHorizonRadius + 3.5) << x << "," << y;
            }
}
