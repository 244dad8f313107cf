/*
 * Checks how a typed location source becomes a kind plus address, and how fixes from such a source
 * are screened before they move the station or turn the needle. The parsing tests feed tables of
 * good and bad text through the parser and back to text. The filter tests instead send one object
 * a sequence of fixes, so each verdict depends on the fixes applied before it, and the order of
 * the rows matters. The remaining tests cover NMEA sentences, the fix text and the needle at low
 * speed.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sites/location.h"
#include "sites/locationchoice.h"

using namespace velmora;

TEST(LocationChoice, TextFormsRoundTripAndBadOnesAreRefused) {
    struct Case { const char* text; LocationKind kind; const char* back; };
    const Case good[] = {
        {"off", LocationKind::Off, "off"},
        {" desktop ", LocationKind::Desktop, "desktop"},
        {"serial:/dev/ttyACM0", LocationKind::Serial, "serial:/dev/ttyACM0"},
        {"tcp:127.0.0.1:2947", LocationKind::Tcp, "tcp:127.0.0.1:2947"},
        {"tcp:gps.local:10110", LocationKind::Tcp, "tcp:gps.local:10110"},
        {"file:/tmp/drive log.nmea", LocationKind::File, "file:/tmp/drive log.nmea"},
    };
    for (const Case& c : good) {
        const auto parsed = ParseLocationChoice(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->Kind, c.kind) << c.text;
        EXPECT_EQ(LocationChoiceText(*parsed), c.back);
        // Parsing the written text must give an equal choice, so a stored setting reads back
        // unchanged even where the input had blanks around it.
        EXPECT_EQ(ParseLocationChoice(LocationChoiceText(*parsed)), parsed);
    }
    // Ports 0 and 65536 lie just outside the valid 1 to 65535, "12a" must not pass as 12, and
    // "Desktop" shows that keywords are case-sensitive.
    for (const char* bad : {"", "on", "gps", "serial:", "file:", "tcp:host", "tcp::2947", "tcp:host:0",
                            "tcp:host:65536", "tcp:host:12a", "Desktop"}) {
        // A fresh string for each input, so a message left by an earlier one cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ParseLocationChoice(bad, &error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(LocationChoice, ReceiverSourceAsTypedOnTheSettingsPage) {
    struct Case { const char* text; LocationKind kind; const char* shown; };
    // Without a prefix the form decides: a /dev/ path is serial, host:port is TCP, other names are
    // files. An explicit prefix wins, as in the last row. The shown text drops the prefix, so the
    // kind has to come from the parsed value.
    const Case cases[] = {
        {"/dev/ttyUSB0", LocationKind::Serial, "/dev/ttyUSB0"},
        {"localhost:2947", LocationKind::Tcp, "localhost:2947"},
        {"tcp:gpsbox.local:10110", LocationKind::Tcp, "gpsbox.local:10110"},
        {"/home/me/drive.nmea", LocationKind::File, "/home/me/drive.nmea"},
        {"drive.nmea", LocationKind::File, "drive.nmea"},
        {"file:/dev/ttyUSB0", LocationKind::File, "/dev/ttyUSB0"},
    };
    for (const Case& c : cases) {
        const auto parsed = ParseReceiverSource(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(parsed->Kind, c.kind) << c.text;
        EXPECT_EQ(ReceiverSourceText(*parsed), c.shown) << c.text;
    }
    EXPECT_FALSE(ParseReceiverSource("  "));
    EXPECT_FALSE(ParseReceiverSource("host:port"));
}

TEST(LocationChoice, NmeaChecksumAndTime) {
    // The two hex digits after the asterisk are the XOR of the characters between "$" and "*";
    // changing the sentence means recomputing them.
    const std::string rmc = "$GPRMC,120001.00,A,6937.2671,N,01854.7274,E,27.2,20.0,141226,,,A*5C";
    EXPECT_TRUE(NmeaChecksumOk(rmc));
    EXPECT_TRUE(NmeaChecksumOk(rmc + "\r\n"));
    EXPECT_TRUE(NmeaChecksumOk("$GPRMC,120001.00,A,6937.2671,N,01854.7274,E,27.2,20.0,141226,,,A*5c"));
    EXPECT_FALSE(NmeaChecksumOk("$GPRMC,120001.00,A,6937.2671,N,01854.7274,E,27.2,20.0,141226,,,A*5D"));
    EXPECT_FALSE(NmeaChecksumOk("$GPRMC,120001.00,A,6937.2671,N,01854.7274,E,27.2,20.0,141226,,,A"));
    EXPECT_FALSE(NmeaChecksumOk("$GPRMC,120001.00,A,6937.2671,N,01854.7274,E,27.2,20.0,141226,,,A*5"));
    EXPECT_FALSE(NmeaChecksumOk("GPRMC,120001.00*5C"));
    EXPECT_FALSE(NmeaChecksumOk("garbage"));

    EXPECT_DOUBLE_EQ(*NmeaSentenceSeconds(rmc), 12 * 3600 + 1);
    EXPECT_DOUBLE_EQ(*NmeaSentenceSeconds("$GNGGA,235959.50,6937.2600,N,01854.7200,E,1,09,0.9,25.0,M,,M,,*00"),
                     86399.5);
    EXPECT_FALSE(NmeaSentenceSeconds("$GPGSV,3,1,11,03,03,111,00*74"));
    EXPECT_FALSE(NmeaSentenceSeconds("$GPRMC,,V,,,,,,,,,,N*53"));
    // Six digits are present, but hour 25 is out of range, so there is no time.
    EXPECT_FALSE(NmeaSentenceSeconds("$GPRMC,250000.00,A*00"));
}

TEST(LocationChoice, FixFilterRules) {
    // 50 m north of 69.65 N is 0.00045 degrees of latitude.
    const double lat = 69.65, lon = 18.95, m = 1.0 / 111195.0;
    // Both dNorth and seconds count from the start of the test, not from the previous row.
    struct Step { double dNorth, accuracy, seconds; FixVerdict verdict; };
    const Step steps[] = {
        {0, 30, 0, FixVerdict::Apply},             // the first fix
        {10, 30, 20, FixVerdict::NeedleOnly},      // 10 m from the last applied one
        {100, 30, 5, FixVerdict::NeedleOnly},      // 100 m, but 5 s after it
        {100, 30, 10, FixVerdict::Apply},          // 100 m and 10 s
        {160, 30, 30, FixVerdict::Apply},          // 60 m on, 20 s later
        {1000, 5001, 60, FixVerdict::Ignore},      // worse than 5 km
        {1000, 5000, 60, FixVerdict::Apply},       // exactly 5 km is still good
        {2000, -1, 80, FixVerdict::Apply},         // no accuracy given
        {2000, NAN, 100, FixVerdict::NeedleOnly},  // no accuracy, same place
    };
    // Only an applied fix becomes the new reference. The row at 100 m and 10 s is therefore
    // measured from the first fix at 0 s, not from the needle-only row at 20 s, and the 160 m row
    // is then 60 m and 20 s on from it.
    FixFilter f;
    for (const Step& s : steps)
        EXPECT_EQ(f.Judge(lat + s.dNorth * m, lon, s.accuracy, s.seconds), s.verdict)
            << s.dNorth << " m at " << s.seconds << " s";
    EXPECT_EQ(f.Judge(91, 0, 10, 500), FixVerdict::Ignore);
    f.Reset();
    EXPECT_EQ(f.Judge(lat, lon, 30, 101), FixVerdict::Apply);  // a new source starts afresh
    // 111195 m per degree fits a sphere of about 6371 km radius; an ellipsoidal distance would
    // miss the 1 cm tolerance at this latitude.
    EXPECT_NEAR(SurfaceDistanceMetres(69.65, 18.95, 69.65 + 50 * m, 18.95), 50.0, 0.01);
}

TEST(LocationChoice, FixWithoutARealCoordinateIsIgnored) {
    const double lat = 69.65, lon = 18.95, m = 1.0 / 111195.0;
    const double nan = std::nan(""), inf = INFINITY;
    struct Bad { double lat, lon; };
    // Each coordinate is also bad on its own. NaN compares false with everything, so a check
    // written only as "greater than 90" would let it through.
    const Bad bad[] = {{nan, lon}, {lat, nan}, {nan, nan}, {inf, lon}, {lat, -inf}};
    // Before any good fix and after one: ignored, and the next good fix is
    // judged against the last good one as if the bad ones never came.
    FixFilter f;
    for (const Bad& b : bad) EXPECT_EQ(f.Judge(b.lat, b.lon, 30, 0), FixVerdict::Ignore) << b.lat << " " << b.lon;
    EXPECT_EQ(f.Judge(lat, lon, 30, 10), FixVerdict::Apply);
    for (const Bad& b : bad) EXPECT_EQ(f.Judge(b.lat, b.lon, 30, 60), FixVerdict::Ignore) << b.lat << " " << b.lon;
    // 60 s have passed since the applied fix at 10 s, so only the short distance holds this one
    // back.
    EXPECT_EQ(f.Judge(lat + 10 * m, lon, 30, 70), FixVerdict::NeedleOnly);  // 10 m from the good one
    EXPECT_EQ(f.Judge(lat + 100 * m, lon, 30, 80), FixVerdict::Apply);
}

TEST(LocationChoice, FixTextShowsDegreesMinutesSecondsAndUtm) {
    const std::string text = LocationFixText(69.6533L, 18.9167L);
    // Searching backwards from position 0 tests for a prefix. 0.6533 degrees is 39.198 minutes,
    // giving 39' and 11.88", rounded to 12".
    EXPECT_EQ(text.rfind("N69\u00B039'12\" E18\u00B055'00\"  UTM 34W ", 0), 0u) << text;
    // Easting and northing of the same point, in whole metres.
    long double n = 0, e = 0;
    uint8_t zone = 0;
    char16_t letter = 0;
    // Northing comes before easting in the output arguments, while the text shows easting first.
    LatLonToUTM(static_cast<int>(TMapDatum::WGS84), 69.6533L, 18.9167L, n, e, zone, letter);
    EXPECT_NE(text.find(std::to_string(std::lround(static_cast<double>(e))) + " " +
                        std::to_string(std::lround(static_cast<double>(n)))),
              std::string::npos)
        << text;
}

TEST(LocationChoice, NeedleHidesWhileStandingStill) {
    // Three fixes within 4 m of each other along one line: the course
    // agrees, but the car stands; 3 m further per fix it drives again.
    struct Case { double stepMetres; NeedleAction needle; };
    // Three fixes span two steps: 3 m in all hides the needle, 6 m shows it.
    for (const Case c : {Case{1.5, NeedleAction::Hide}, Case{3.0, NeedleAction::Show}}) {
        // The tracker remembers earlier fixes, so each case needs its own.
        LocationTracker t;
        LocationFixResult r{};
        for (int i = 0; i < 3; ++i) r = t.TurnNeedle(69.65L + i * c.stepMetres / 111195.0L, 18.95L, true);
        EXPECT_EQ(r.Needle, c.needle) << c.stepMetres;
    }
}
