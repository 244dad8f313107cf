/*
 * Checks the rules behind the sky picture as plain calculations, without rendering anything.
 * Directions go from right ascension and declination to azimuth and elevation and then to pixels
 * around a centre at (320, 320). The hit tests work on those stored pixel positions, which the
 * helpers here fill in by hand. A click writes its result partly into the selection and partly
 * into the catalogue, so successive clicks in one test build on each other.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "astro/stars.h"
#include "astro/timescales.h"
#include "common/appformat.h"
#include "sky/skymodel.h"

using namespace velmora;

namespace {

double Dist(const SkyPoint& p) { return std::hypot(p.x - kSkyCentre, p.y - kSkyCentre); }

// Position and identity are set directly, as if a render had already placed the star. Magnitudes
// are in hundredths, so the default 50 means 0.5.
Stars_rec MakeStar(std::int64_t hd, int x, int y, const char* bayer = "Alp", const char* cons = "Ori",
                   int mv = 50) {
    Stars_rec s;
    s.Info.hd = hd;
    s.Info.bayer = bayer;
    s.Info.cons = cons;
    s.Info.mv = mv;
    s.X = x;
    s.Y = y;
    return s;
}

// Builds a figure in the catalogue's layout: entry 0 is a separator, and an HD number of 0 later
// in the list becomes another one, with its flag false. Size counts separators too, so {100, 200}
// gives 3.
AST_REC MakeFigure(const char* name, const char* www, std::vector<std::int32_t> hds) {
    AST_REC f;
    f.Name = name;
    f.Name_EN = name;
    f.www = www;
    f.Data.push_back({});  // leading separator
    for (auto hd : hds) f.Data.push_back(AST_DATA{hd, 0, 0, hd != 0});
    f.Size = static_cast<std::int32_t>(f.Data.size());
    return f;
}

}  // namespace

TEST(SkyProjection, ZenithHorizonAndEast) {
    // At elevation 90 the azimuth must not matter, so an arbitrary 123 is used.
    const SkyPoint z = ProjectSky(123, 90);
    EXPECT_NEAR(z.x, 320, 1e-9);
    EXPECT_NEAR(z.y, 320, 1e-9);
    EXPECT_NEAR(Dist(ProjectSky(10, 0.0001)), 237.04, 0.005);
    // Points below the horizon still get a finite position outside the ring; the nadir lands at
    // twice its radius.
    EXPECT_NEAR(Dist(ProjectSky(10, -90)), 2 * kSkyHorizonRadius, 1e-9);
    // North is up and east is right. Pixel y grows downwards, so north has the smaller y.
    const SkyPoint east = ProjectSky(90, 30), north = ProjectSky(0, 30);
    EXPECT_GT(east.x, 320);
    EXPECT_NEAR(east.y, 320, 1e-9);
    EXPECT_LT(north.y, 320);
    EXPECT_LT(ProjectSky(270, 30).x, 320);
}

TEST(SkyProjection, AltAzOfKnownDirections) {
    // An azimuth of -1 marks cases at the zenith, where azimuth is undefined and is not compared.
    // The hour angle is theta minus ra: 270 - 0 equals -90 degrees, six hours before culmination.
    const struct {
        double ra, dec, theta, lat, az, el;
    } cases[] = {
        {100, 69.65, 100, 69.65, -1, 90},    // on the meridian at the observer's declination: zenith
        {100, 90, 0, 69.65, 0, 69.65},       // the pole: north at the latitude's height
        {10, 0, 10, 0, -1, 90},              // equator, upper culmination
        {0, 0, 270, 0, 90, 0},               // six hours before culmination: rising in the east
        {0, 0, 90, 0, 270, 0},               // setting in the west
        {50, -30, 50, 60, 180, 0},           // on the meridian, on the southern horizon
    };
    for (const auto& c : cases) {
        const AzEl a = SkyAltAz(c.ra, c.dec, c.theta, c.lat);
        EXPECT_NEAR(static_cast<double>(a.Elevation), c.el, 1e-6) << c.ra << " " << c.dec;
        if (c.az >= 0) {
            // Wraps the difference into -180 to 180 so that 359.9999999 matches an expected 0:
            // adding 540 gives 899.9999999, the remainder is 179.9999999, and the result is
            // -0.0000001.
            double daz = std::fmod(static_cast<double>(a.Azimuth) - c.az + 540.0, 360.0) - 180.0;
            EXPECT_NEAR(daz, 0, 1e-6) << c.ra << " " << c.dec;
        }
    }
}

TEST(SkyAurora, PointsAtEmissionHeight) {
    // Straight overhead, far away below the horizon (clamped to 0), and due
    // north at a moderate height.
    // (Not exactly 90: the lifted point lies along the geocentric direction,
    // the station's up along the normal of the flattened sphere.)
    EXPECT_NEAR(static_cast<double>(OvalPointAzEl(69.65, 18.96, 69.65, 18.96).Elevation), 90, 0.2);
    const AzEl far = OvalPointAzEl(69.65, 18.96, -60, -160);
    EXPECT_EQ(far.Elevation, 0);
    const AzEl north = OvalPointAzEl(60, 10, 65, 10);
    EXPECT_NEAR(static_cast<double>(north.Azimuth), 0, 1e-6);
    EXPECT_GT(north.Elevation, 5);
    EXPECT_LT(north.Elevation, 15);
    const AzEl east = OvalPointAzEl(0, 0, 0, 3);
    EXPECT_NEAR(static_cast<double>(east.Azimuth), 90, 1e-6);
}

TEST(SkyAurora, PolygonsOfTheOvalList) {
    // The 482 points are two rings of 241, so index i on the first ring faces i + 241 on the
    // second. The band runs 19 to 221 on the first ring, then back from 462 to 260 on the second:
    // 203 + 203 = 406 indices, and the closing point makes 407.
    const OvalPolygonIndices p = OvalPolygons(482);
    // Closed back to the first point: 407 and 41 vertices.
    ASSERT_EQ(p.Band.size() + 1, 407u);
    ASSERT_EQ(p.Noon1.size() + 1, 41u);
    ASSERT_EQ(p.Noon2.size() + 1, 41u);
    EXPECT_EQ(p.Band.front(), 19);
    EXPECT_EQ(p.Band[202], 221);
    EXPECT_EQ(p.Band[203], 462);
    EXPECT_EQ(p.Band.back(), 260);
    EXPECT_EQ(p.Noon1.back(), 241);
    EXPECT_EQ(p.Noon2.front(), 221);
    EXPECT_EQ(p.Noon2.back(), 462);
    for (std::size_t n : {0u, 481u, 483u}) EXPECT_TRUE(OvalPolygons(n).Band.empty()) << n;
}

TEST(SkyAurora, OverlayOpacityAndChance) {
    // Between 0 and -6 degrees the opacity rises linearly from 0.05 to 0.4, and it is constant
    // outside that range. At -3 it is 0.05 + 0.35 * 3 / 6 = 0.225.
    const struct {
        double sun, opacity;
    } op[] = {{10, 0.05}, {0.1, 0.05}, {0, 0.05}, {-3, 0.225}, {-6, 0.4}, {-6.01, 0.4}, {-40, 0.4}};
    for (const auto& c : op) EXPECT_NEAR(OvalOverlayOpacityFor(c.sun), c.opacity, 1e-12) << c.sun;

    // The chance is 0.75 times the coverage, rounded, once the Sun is at -6 or lower, with -6
    // itself included. A coverage of 37 gives 27.75, hence 28.
    const struct {
        double coverage, sun;
        int chance;
    } ch[] = {{40, -5, 0}, {40, -5.99, 0}, {40, -6, 30}, {37, -6, 28}, {37, -20, 28}, {0, -20, 0}, {100, 10, 0}};
    for (const auto& c : ch) EXPECT_EQ(AuroraChanceFor(c.coverage, c.sun), c.chance) << c.coverage << " " << c.sun;
}

TEST(SkyRules, StarSizeAndSunRays) {
    // Both bright entries give 9 and both faint ones 1, so the radius is limited at each end.
    const struct {
        int mv;
        double r;
    } stars[] = {{-146, 9}, {106, 9}, {225, 3}, {345, 1}, {572, 1}};
    for (const auto& s : stars) EXPECT_NEAR(StarRadius(s.mv), s.r, 0.02) << s.mv;
    EXPECT_GT(StarRadius(150), StarRadius(200));

    // Long and short rays alternate every 15 degrees: Kp + 14 at 0 and 30, Kp + 19 at 15 and 345.
    // At Kp 9 that is 23 and 28.
    EXPECT_EQ(SunRayRadius(9, 0), 23);
    EXPECT_EQ(SunRayRadius(9, 15), 28);
    EXPECT_EQ(SunRayRadius(9, 30), 23);
    EXPECT_EQ(SunRayRadius(9, 345), 28);
    EXPECT_EQ(SunRayRadius(4, 15) + 1, SunRayRadius(5, 15));
}

TEST(SkyRules, StateText) {
    EXPECT_EQ(SkyStateText(-0.5, 20, "Waxing Gibbous"), "Sun down - Civil Twilight - Moon up - Waxing Gibbous");
    EXPECT_EQ(SkyStateText(-20, -3, "New"), "Sun down - Night - Moon down - New");
    // An elevation of exactly 0 counts as up for both Sun and Moon.
    EXPECT_EQ(SkyStateText(0, 0, "Full"), "Sun up - Day - Moon up - Full");
}

// ---- Hit test ----------------------------------------------------------

class SkyHit : public ::testing::Test {
protected:
    // Stars 100 and 200 belong to both figures, star 300 to the second alone. All bodies are
    // parked at (0, 0), out of reach of a click, before Jupiter gets its position; the reverse
    // order would erase it.
    void SetUp() override {
        cat.StarList = {MakeStar(100, 300, 300), MakeStar(200, 350, 330, "Bet", "Tau"), MakeStar(300, 400, 400)};
        cat.FigureList = {MakeFigure("First", "/wiki/First", {100, 200}),
                          MakeFigure("Second", "/wiki/Second", {200, 300, 0, 300, 100})};
        cat.StarsReady = true;
        SetBodyLinks(eph);
        for (auto& b : eph.Bodies) b.X = b.Y = 0;
        eph.Bodies[kJupiter].Name = "Jupiter";
        eph.Bodies[kJupiter].X = 320;
        eph.Bodies[kJupiter].Y = 301;
    }
    SkyCatalogue cat;
    Ephemeris eph;
    SkySelection sel;
};

TEST_F(SkyHit, StarAndPlanetBothFoundLaterKindWins) {
    // 3 px from star 100 (300, 300) and 20 px from Jupiter (320, 301).
    ASSERT_TRUE(SkyHitTest(sel, cat, eph, nullptr, 300, 303));
    EXPECT_EQ(sel.SelectedObjectKind, kSelectBody);
    // The star hit is still recorded although the body decides the kind and the link. Jupiter is
    // 20 px away, so bodies have a wider window than stars.
    EXPECT_EQ(cat.SelectedStarHD, 100);
    EXPECT_EQ(sel.SelectedBody, kJupiter);
    EXPECT_EQ(sel.InfoLink, "/wiki/Jupiter");
    EXPECT_TRUE(sel.InfoBoxVisible);
}

TEST_F(SkyHit, StarInTwoFiguresLinksTheLaterFigure) {
    eph.Bodies[kJupiter].X = eph.Bodies[kJupiter].Y = 0;
    ASSERT_TRUE(SkyHitTest(sel, cat, eph, nullptr, 352, 326));
    EXPECT_EQ(sel.SelectedObjectKind, kSelectStar);
    EXPECT_EQ(cat.SelectedStarHD, 200);
    EXPECT_EQ(sel.InfoLink, "/wiki/Second");
    // A star of one figure only.
    ASSERT_TRUE(SkyHitTest(sel, cat, eph, nullptr, 396, 404));
    EXPECT_EQ(cat.SelectedStarHD, 300);
    EXPECT_EQ(sel.InfoLink, "/wiki/Second");
}

TEST_F(SkyHit, WindowsAndTheCircle) {
    // +-4 px is a hit, 5 px is not; outside 240 px nothing changes.
    eph.Bodies[kJupiter].X = eph.Bodies[kJupiter].Y = 0;
    // The window is a square: this click is 4 px off on both axes, about 5.7 px in distance, and
    // still hits, while (405, 400) further down is 5 px off on one axis and misses.
    EXPECT_TRUE(SkyHitTest(sel, cat, eph, nullptr, 404, 396));
    EXPECT_EQ(sel.SelectedObjectKind, kSelectStar);
    EXPECT_FALSE(SkyHitTest(sel, cat, eph, nullptr, 600, 600));
    EXPECT_EQ(sel.SelectedObjectKind, kSelectStar);
    // Empty sky clears the kind but keeps the star and the link.
    EXPECT_TRUE(SkyHitTest(sel, cat, eph, nullptr, 405, 400));
    EXPECT_EQ(sel.SelectedObjectKind, kSelectNone);
    EXPECT_EQ(cat.SelectedStarHD, 300);
    EXPECT_EQ(sel.InfoLink, "/wiki/Second");
    EXPECT_FALSE(sel.InfoBoxVisible);
    // Objects below the horizon sit at (0, 0), outside the test radius.
    EXPECT_FALSE(SkyHitTest(sel, cat, eph, nullptr, 0, 0));
}

TEST_F(SkyHit, SatellitesOverrideAndLink) {
    std::vector<SkySatellite> sats(2);
    sats[0].Name = "FAR";
    sats[0].X = sats[0].Y = 100;
    sats[0].Elevation = 10;
    sats[1].Name = "ISS (ZARYA)";
    sats[1].Norad = 25544;
    sats[1].X = 310;
    sats[1].Y = 310;
    sats[1].Elevation = 40;
    // Star 100, Jupiter and the satellite at (310, 310) are all within reach here; the satellite
    // takes precedence over both.
    ASSERT_TRUE(SkyHitTest(sel, cat, eph, &sats, 300, 303));
    EXPECT_EQ(sel.SelectedObjectKind, kSelectSatellite);
    EXPECT_EQ(sel.SelectedSatellite, 1);
    EXPECT_EQ(sel.InfoLink, "/satellite/?s=25544");
    EXPECT_EQ(cat.SelectedStarHD, 100);

    // A satellite just below the horizon projects inside the test radius
    // but is not drawn, so it cannot be picked.
    SkySelection below;
    // At 238 px from the centre the satellite lies beyond the horizon ring of about 237 px but
    // within the 240 px click limit, so its elevation has to rule it out. A fresh selection keeps
    // the earlier satellite pick from confusing the check.
    std::vector<SkySatellite> low(1, sats[1]);
    low[0].Elevation = -0.5;
    low[0].X = 320 + 238;
    low[0].Y = 320;
    ASSERT_TRUE(SkyHitTest(below, cat, eph, &low, 320 + 236, 320));
    EXPECT_NE(below.SelectedObjectKind, kSelectSatellite);

    // Hovering reaches 8 px on each axis, and 9 px is a miss reported as -1. The click above hit
    // from 10 px away, so the two windows differ.
    EXPECT_EQ(SatelliteHoverHint(sats, 318, 302), 1);
    EXPECT_EQ(SatelliteHoverHint(sats, 319, 310), -1);
    sats[1].Elevation = -1;
    EXPECT_EQ(SatelliteHoverHint(sats, 310, 310), -1);
}

// Star magnitudes come in hundredths (-146 prints as -1.5), body magnitudes in whole units. The
// Moon's line ends with its phase, Mars's does not.
TEST(SkySelectionTexts, StatusLines) {
    BSCrec s;
    s.bayer = "Alp ";
    s.cons = "CMa";
    s.mv = -146;
    EXPECT_EQ(StarStatusText(s, 180.04, 12.26), "Alp CMa  m-1.5 AZ 180.0° EL 12.3°");
    s.mv = 250;
    EXPECT_EQ(StarStatusText(s, 1, 2), "Alp CMa  m+2.5 AZ 1.0° EL 2.0°");

    TOrbital_Elements moon;
    moon.Name = "Moon";
    moon.Mv = -12.9L;
    moon.Phase = 73.26L;
    EXPECT_EQ(BodyStatusText(moon, kMoon, 100, -5), "Moon m-12.9 AZ 100.0° EL -5.0° 73.3%");
    TOrbital_Elements mars;
    mars.Name = "Mars";
    mars.Mv = 1.0L;
    EXPECT_EQ(BodyStatusText(mars, kMars, 10, 20), "Mars m+1.0 AZ 10.0° EL 20.0°");
    EXPECT_EQ(SatelliteStatusText("ISS (ZARYA) ", 45, 30), "ISS (ZARYA) AZ 45.0° EL 30.0°");
    EXPECT_EQ(SkyBitmapCoordinate(0, 321), 0);
    // Maps widget pixels 0 to 320 onto bitmap pixels 0 to 639, so the last pixel of one meets the
    // last of the other.
    EXPECT_EQ(SkyBitmapCoordinate(320, 321), 639);
    EXPECT_EQ(SkyBitmapCoordinate(160, 321), 320);  // 319.5 rounds up
}

TEST(SkyCatalogueChoices, OrionAndStarTarget) {
    SkyCatalogue cat;
    LoadSkyCatalogue(cat);
    ASSERT_TRUE(cat.StarsReady);
    const int idx = ChooseFigure(cat, "Orion");
    ASSERT_GE(idx, 0);
    const AST_REC& orion = cat.FigureList[static_cast<std::size_t>(idx)];
    EXPECT_EQ(std::string(AppFormat::Trim(orion.Name)), "Orion");
    EXPECT_EQ(orion.Data[0].HD, 0);
    // Choosing a figure also selects its first star, which is entry 1 because entry 0 is the
    // separator.
    EXPECT_EQ(cat.SelectedStarHD, orion.Data[1].HD);
    EXPECT_EQ(cat.SelectedFigure, idx);
    EXPECT_EQ(ChooseFigure(cat, "Nonesuch"), -1);

    // Sirius: RA 101.28708, Dec -16.71611.
    const StarTargetInfo t = StarTarget(cat, 48915, 90);
    ASSERT_TRUE(t.Found);
    EXPECT_NEAR(static_cast<double>(t.Latitude), -16.71611, 1e-9);
    EXPECT_NEAR(static_cast<double>(t.Longitude), 11.28708, 1e-9);
    EXPECT_EQ(t.Description.substr(0, 15), "Alp CMa  m-1.5 ");
    EXPECT_NE(t.Description.find(" DEC -16.7°"), std::string::npos);
    EXPECT_FALSE(StarTarget(cat, 1, 0).Found);
    // Past 360: wrapped.
    EXPECT_NEAR(static_cast<double>(StarTarget(cat, 48915, 200).Longitude), 261.28708, 1e-9);
}
