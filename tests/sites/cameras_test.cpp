/*
 * Checks the camera list from distance on the sphere up to replacing the saved file. A nearby
 * camera is looked up in a list held in memory, while text reaches such a list by two routes: a
 * strict parser for downloads and a lenient one for the local file. The download test runs the
 * whole path: parse, save, then swap the list, with any failure leaving both file and list as they
 * were. Addresses are checked on their own and again as part of the strict parse. kGoodServerCopy
 * serves both the parsing and the download test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "astro/timescales.h"
#include "sites/cameras.h"
#include "support/testdirs.h"

using namespace velmora;
namespace fs = std::filesystem;

namespace {

std::string Slurp(const fs::path& p) {
    // Binary mode keeps CR and LF as stored, so comparing two results compares the files byte for
    // byte.
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A point `km` north of (lat, lon) along the meridian.
long double NorthBy(long double lat, long double km) {
    // Arc over radius gives radians, and kRad turns them into degrees: 19.9 km is 0.003123 rad,
    // about 0.179 degrees. The radius must equal the one GreatCircleDistance uses, or the 19.9 and
    // 20.1 km cases would no longer straddle the limit.
    return lat + km / 6372.8L * kRad;
}

// Five lines per camera: name, latitude, longitude, operational flag, address. The blanks after
// the numbers, the CR LF ends and the empty last line must all pass the strict parser.
const char* kGoodServerCopy =
    "Longyearbyen\r\n78.150000 \r\n16.040000 \r\n1 \r\nhttps://cams.example.org/lyr.html\r\n"
    "Kevo\r\n69.760000 \r\n27.010000 \r\n0 \r\nhttp://cams.example.org/kev.html\r\n\r\n";

}  // namespace

TEST(Cameras, GreatCircleDistance) {
    // Arguments are latitude, longitude, latitude, longitude in degrees; one degree of the equator
    // is 6372.8 * pi / 180 = 111.226 km.
    EXPECT_NEAR(GreatCircleDistance(0, 0, 0, 1), 111.226, 0.001);  // 6372.8 km radius
    // Coinciding points must give zero and not NaN, which EXPECT_NEAR would refuse.
    EXPECT_NEAR(GreatCircleDistance(78.15, 16.04, 78.15, 16.04), 0.0, 1e-9);
    EXPECT_NEAR(GreatCircleDistance(90, 0, -90, 0), 6372.8 * kPi, 1e-6);
    // Longyearbyen to Ny-Alesund; reference from the haversine formula.
    EXPECT_NEAR(GreatCircleDistance(78.15, 16.04, 78.9235, 11.9099), 125.395, 0.001);
}

TEST(Cameras, ButtonWithin20KmOfAnOperationalCamera) {
    TCameras list = {{"Kevo", 69.76L, 27.01L, 1, "https://cams.example.org/kev.html"}};
    struct Case { long double km; int operational; bool found; bool visible; };
    // The two distances bracket the 20 km limit. A camera with flag 0 is still found but its
    // button stays hidden, and flag 5 shows the button, so the flag is not compared with exactly
    // 1.
    const Case cases[] = {
        {19.9L, 1, true, true},
        {20.1L, 1, false, false},
        {19.9L, 0, true, false},
        {0.0L, 5, true, true},
    };
    for (const Case& c : cases) {
        list[0].Operational = c.operational;
        const NearbyCameraResult r = NearbyCamera(list, NorthBy(69.76L, c.km), 27.01L);
        EXPECT_EQ(r.Found, c.found) << c.km;
        EXPECT_EQ(r.ButtonVisible(), c.visible) << c.km << " " << c.operational;
        if (c.found) EXPECT_EQ(r.CameraURL, list[0].CameraURL);
        else EXPECT_TRUE(r.CameraURL.empty());
    }
}

TEST(Cameras, TheEarlierOfTwoNearbyCamerasIsUsed) {
    // List order decides, not distance or state: "First" lies 15 km away and is out of operation,
    // yet it wins over the working camera at 0 km, and so the button is hidden. "Far" stands in
    // front to show that ListIndex counts list entries, not matches.
    const TCameras list = {
        {"Far", 60.0L, 10.0L, 1, "https://a.example/far"},
        {"First", NorthBy(69.0L, 15.0L), 20.0L, 0, "https://a.example/first"},
        {"Second", 69.0L, 20.0L, 1, "https://a.example/second"},
    };
    const NearbyCameraResult r = NearbyCamera(list, 69.0L, 20.0L);  // 0 km from the second
    EXPECT_TRUE(r.Found);
    EXPECT_EQ(r.ListIndex, 1);
    EXPECT_EQ(r.CameraURL, "https://a.example/first");
    EXPECT_FALSE(r.ButtonVisible());
}

TEST(Cameras, AddressesThatMayBeOpened) {
    struct Case { const char* url; bool ok; };
    // The scheme must be http or https in either case, and a host must follow it. Quotes, blanks,
    // line ends and backticks are refused even after a good host.
    const Case cases[] = {
        {"https://cams.example.org/lyr.html", true},
        {"http://cams.example.org/", true},
        {"HTTPS://CAMS.EXAMPLE.ORG/x?y=1", true},
        {"https://user@cams.example.org:8080/x", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://cams.example.org/", false},
        {"cams.example.org/lyr.html", false},
        {"https://", false},
        {"https:///path", false},
        {"https://a.example/x\" ; rm -rf ~", false},
        {"https://a.example/a b", false},
        {"https://a.example/\n", false},
        {"https://a.example/`id`", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(MayOpenAddress(c.url), c.ok) << c.url;
}

TEST(Cameras, ServerCopyIsParsedStrictly) {
    TCameras list;
    std::string error;
    ASSERT_TRUE(ParseDownloadedCameras(kGoodServerCopy, list, error)) << error;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Operational, 1);
    EXPECT_EQ(list[1].CameraURL, "http://cams.example.org/kev.html");

    // Each text breaks the format in its own way; the numbers are within range except where the
    // range is the point.
    const char* bad[] = {
        "",
        "\r\n\r\n",
        "<html><body>Not found</body></html>",
        "Longyearbyen\n78.15\n16.04\n1\n",                          // incomplete
        "Longyearbyen\nabc\n16.04\n1\nhttps://a.example/x\n",       // bad number
        "Longyearbyen\n78.15\n16.04\n1.5\nhttps://a.example/x\n",   // operational not integer
        "Longyearbyen\n95\n16.04\n1\nhttps://a.example/x\n",        // latitude out of range
        "\n78.15\n16.04\n1\nhttps://a.example/x\n",                 // no name
        "Longyearbyen\n78.15\n16.04\n1\nfile:///etc/passwd\n",      // address not allowed
    };
    for (const char* text : bad) {
        // Starting from the five default cameras shows whether a refused text has cleared or
        // partly filled the caller's list.
        TCameras keep = DefaultCameras();
        // Without this the message of the previous text would satisfy the check below.
        error.clear();
        EXPECT_FALSE(ParseDownloadedCameras(text, keep, error)) << text;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(keep.size(), 5u);
    }
}

TEST(Cameras, BadDownloadLeavesFileAndListUntouched) {
    const fs::path dir = test::OutputDir("sites") / "cameras";
    // Leftovers of an earlier run must not take part.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "VLMRCAM.txt").string();
    TCameras list = DefaultCameras();
    // An empty string means success; anything else is the error text.
    ASSERT_EQ(WriteCameras(path, list), "");
    const std::string before = Slurp(path);

    EXPECT_FALSE(ApplyDownloadedCameras(path, "<html>503</html>", list).empty());
    EXPECT_EQ(Slurp(path), before);
    EXPECT_EQ(list.size(), 5u);

    EXPECT_EQ(ApplyDownloadedCameras(path, kGoodServerCopy, list), "");
    ASSERT_EQ(list.size(), 2u);
    TCameras reread;
    ASSERT_TRUE(ReadCameras(path, reread));
    ASSERT_EQ(reread.size(), 2u);
    EXPECT_EQ(reread[0].Operational, 1);
    EXPECT_EQ(reread[1].CameraURL, "http://cams.example.org/kev.html");

    // A good copy that cannot be saved changes nothing either.
    TCameras kept = DefaultCameras();
    // The folder "no" was never created, so parsing succeeds and the save fails. The list may
    // therefore be replaced after the save, not before it.
    EXPECT_FALSE(ApplyDownloadedCameras((dir / "no" / "VLMRCAM.txt").string(), kGoodServerCopy, kept).empty());
    EXPECT_EQ(kept.size(), 5u);
}

TEST(Cameras, LocalFileIsReadLeniently) {
    // "xx" becomes longitude 0 without shifting the lines after it, and the second camera, cut off
    // after its latitude, is kept with flag 0 and no address.
    const TCameras list = ParseCameraFile("Cam\n78.1 \nxx\n1 \nhttps://a.example/c \nCam2\n70\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Longitude, 0.0L);
    EXPECT_EQ(list[0].Operational, 1);
    EXPECT_EQ(list[0].CameraURL, "https://a.example/c");
    EXPECT_EQ(list[1].Name, "Cam2");
    EXPECT_EQ(list[1].Operational, 0);
    EXPECT_TRUE(list[1].CameraURL.empty());
}

TEST(Cameras, EachPageIsOpenedOncePerRun) {
    OpenedPages pages;
    // The list is never empty: a fresh one already holds the marker line START.
    EXPECT_EQ(pages.Lines().size(), 1u);
    EXPECT_EQ(pages.Lines()[0], "START");
    EXPECT_FALSE(pages.Contains("https://a.example/x"));
    pages.Add("https://a.example/x");
    EXPECT_TRUE(pages.Contains("https://a.example/x"));
}
