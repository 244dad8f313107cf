// A fresh data folder with the public sources, the element-set service at
// a loopback server: "Space Stations" comes as an OMM CSV table holding a
// six-digit catalogue number; a restart within two hours asks nothing.

#include <gtest/gtest.h>

#include <QDateTime>

#include "appprocess.h"

using namespace velmora::test;

namespace {

constexpr int kWaitMs = 90000;
const QString kGpPath = "/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv";

QByteArray Hosts(const QString& celestrak) {
    const QString refused = RefusedAddress();
    return ("sources = public\ncelestrak = " + celestrak + "\nswpc = " + refused + "\nmetno = " + refused +
            "\ndata_server = " + refused + "\nconnect_timeout_ms = 1000\nresponse_timeout_ms = 800\n")
        .toUtf8();
}

// Two sets of this morning, one numbered beyond five digits.
QByteArray Table() {
    const QString day = QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd");
    return ("OBJECT_NAME,OBJECT_ID,EPOCH,MEAN_MOTION,ECCENTRICITY,INCLINATION,RA_OF_ASC_NODE,ARG_OF_PERICENTER,"
            "MEAN_ANOMALY,EPHEMERIS_TYPE,CLASSIFICATION_TYPE,NORAD_CAT_ID,ELEMENT_SET_NO,REV_AT_EPOCH,BSTAR,"
            "MEAN_MOTION_DOT,MEAN_MOTION_DDOT\r\n"
            "ISS (ZARYA),1998-067A," + day + "T00:30:00.000000,15.50230369,.0006703,51.6416,247.4627,130.5360,"
            "325.0288,0,U,25544,999,45678,.1845686e-3,.00016717,0\r\n"
            "VELMORA TEST SAT,2026-101C," + day + "T01:00:00.000000,15.2,.0011,97.4,10,20,30,0,U,123456,12,345,"
            "-.2e-4,.0001,0\r\n")
        .toUtf8();
}

}  // namespace

TEST(EndToEnd, PublicElementSetsWithASixDigitNumber) {
    RecordingServer server;
    const QByteArray table = Table();
    server.http().setBody(kGpPath, table);

    AppRun first("omm-public");
    first.writeFile("VLMRHOST.txt", Hosts(server.baseUrl()));
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(first.waitFor("advanced", "2 Satellites updated.", kWaitMs))
        << first.texts("advanced").join(" / ").toStdString() << first.errorOutput().toStdString();
    EXPECT_EQ(server.http().hits(kGpPath), 1);
    ASSERT_FALSE(server.http().requests().isEmpty());
    EXPECT_TRUE(server.http().requests().front().headers.value("user-agent").startsWith("Velmora/"));
    EXPECT_EQ(first.readFile("stations.csv"), table);
    EXPECT_TRUE(first.readFile("VLMRGP.txt").contains("celestrak.stations.txt = "));
    const auto age = first.waitFor("satellite-age", "elements from ", 5000, true);
    ASSERT_TRUE(age);
    EXPECT_TRUE(age->text.endsWith(", 0 days old")) << age->text.toStdString();
    EXPECT_EQ(first.terminate(), 0);

    // A restart well within two hours: the saved table, no request.
    AppRun second("omm-restart", &first);
    ASSERT_TRUE(second.start());
    ASSERT_TRUE(second.waitFor("advanced", "2 Satellites loaded.", kWaitMs))
        << second.texts("advanced").join(" / ").toStdString();
    Pump(500);
    EXPECT_EQ(server.http().hits(kGpPath), 1);
    EXPECT_EQ(second.terminate(), 0);
}
