// The element-set service: the group-to-query table and the usage rules.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "sources/celestrak.h"

using namespace velmora;
using namespace velmora::sources;

// Ties three things together: the list of published names, the query table and the number of
// groups. Each index takes exactly one of two branches, so the test passes only for 48 groups, 40
// distinct GROUP= values and 8 others. Adding a group means extending the published set or raising
// the byName count.
TEST(CelestrakGroups, EveryGroupHasOneQuery) {
    // Groups the service publishes by name (GROUP=); the rest go by NAME=.
    const std::set<std::string> published = {
        "stations", "visual", "weather", "goes", "resource", "sarsat", "dmc", "tdrss", "argos", "planet",
        "spire", "geo", "intelsat", "ses", "iridium-NEXT", "starlink", "oneweb", "orbcomm", "globalstar",
        "amateur", "x-comm", "other-comm", "satnogs", "gnss", "gps-ops", "glo-ops", "galileo", "beidou",
        "sbas", "nnss", "musson", "science", "geodetic", "engineering", "education", "military", "radar",
        "cubesat", "active", "last-30-days"};
    std::set<std::string> groupsSeen;
    int byName = 0;
    for (int i = 0; i < sat::kTleGroupCount; ++i) {
        const GpQuery& q = kCelestrakGroupQueries[static_cast<size_t>(i)];
        SCOPED_TRACE(sat::TleGroups[static_cast<size_t>(i)].label);
        const std::string key = q.key;
        if (key == "GROUP") {
            EXPECT_TRUE(published.count(q.value)) << q.value;
            // insert() reports false in second for a value already present. The set comparison
            // after the loop cannot see such a repeat, so it has to be caught here.
            EXPECT_TRUE(groupsSeen.insert(q.value).second) << "twice: " << q.value;
        } else {
            EXPECT_TRUE(key == "NAME" || key == "CATNR") << key;
            ++byName;
        }
    }
    // The loop rejects table values that are not published; this catches the opposite, a published
    // group that no table row asks for.
    EXPECT_EQ(groupsSeen, published);
    EXPECT_EQ(byName, 8);  // noaa, iridium, gorizont, raduga, molniya, swarm, other, NTNU

    const struct {
        int group;
        const char* path;
    } rows[] = {
        {1, "/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv"},
        {0, "/NORAD/elements/gp.php?GROUP=last-30-days&FORMAT=csv"},
        {19, "/NORAD/elements/gp.php?GROUP=globalstar&FORMAT=csv"},
        {5, "/NORAD/elements/gp.php?NAME=NOAA&FORMAT=csv"},
        {25, "/NORAD/elements/gp.php?NAME=GORIZONT&FORMAT=csv"},
        {47, "/NORAD/elements/gp.php?GROUP=active&FORMAT=csv"},
        {99, "/NORAD/elements/gp.php?GROUP=last-30-days&FORMAT=csv"},
    };
    // Index 47 is the last one. Group 99 lies beyond the table and must give the same path as
    // group 0 instead of reading past the end.
    for (const auto& r : rows) EXPECT_EQ(CelestrakGpPath(r.group), r.path) << r.group;
    // The base ends in a slash and the path begins with one, yet the joined address must hold just
    // one between them.
    EXPECT_EQ(CelestrakGpUrl("https://celestrak.org/", 1),
              "https://celestrak.org/NORAD/elements/gp.php?GROUP=stations&FORMAT=csv");
}

TEST(CelestrakRules, TwoHoursBetweenRequestsOfAGroup) {
    const TDateTime now = EncodeDateTime(2026, 12, 14, 12, 0, 0);
    const struct {
        TDateTime last;
        bool may;
    } rows[] = {
        {0, true},                                        // never downloaded
        {now - 1.0 / 24, false},                          // an hour ago
        {now - (2.0 / 24 - 1.0 / 86400), false},          // a second short of two hours
        {now - 2.0 / 24, true},                           // exactly two hours
        {now - 3.0, true},
        {now + 1.0 / 24, false},                          // just ahead (clock adjusted a little)
        {now + 2.0, true},                                // far ahead: the clock was set back
    };
    for (const auto& r : rows) EXPECT_EQ(CelestrakMayRequest(r.last, now), r.may) << r.last - now;
    // In whole seconds: 7,200 s allowed, 7,199 s not, from any clock reading.
    for (const TDateTime at : {now, EncodeDateTime(2026, 12, 14, 23, 59, 59), EncodeDateTime(2027, 3, 1, 7, 13, 21)}) {
        // Times are counted in days as floating point, and 7200/86400 has no exact binary form.
        // Near day 46370 neighbouring values are about 0.6 microseconds apart, so now minus last
        // can land slightly under two hours. Several clock readings are tried because the rounding
        // differs with each.
        const struct {
            long long seconds;
            bool may;
        } spacing[] = {{7199, false}, {7200, true}, {7201, true}};
        for (const auto& s : spacing)
            EXPECT_EQ(CelestrakMayRequest(at - s.seconds / 86400.0, at), s.may) << s.seconds << " s before " << at;
    }
}

TEST(CelestrakRules, AnswersAreClassified) {
    // The status is judged before the text. 200 is Data even when the body is empty, and only 403
    // is split by its wording, where capitals and a line break must not defeat the match. The same
    // wording under 500 stays Refused.
    const struct {
        int status;
        const char* body;
        GpAnswer want;
    } rows[] = {
        {200, "OBJECT_NAME,...", GpAnswer::Data},
        {200, "", GpAnswer::Data},  // judged by the reader
        {403, "GP data has not updated since your last successful download of GROUP=stations at 2026-12-14 12:00:00 UTC.",
         GpAnswer::NotUpdated},
        {403, "Data has NOT UPDATED since your\r\nlast successful download", GpAnswer::NotUpdated},
        {403, "Forbidden: too many requests from your address", GpAnswer::Refused},
        {404, "No GP data found", GpAnswer::Refused},
        {301, "", GpAnswer::Refused},
        {500, "not updated since your last successful download", GpAnswer::Refused},
        {0, "", GpAnswer::Refused},
    };
    for (const auto& r : rows) EXPECT_EQ(ClassifyGpAnswer(r.status, r.body), r.want) << r.status << " " << r.body;
    EXPECT_EQ(CelestrakStoppedText(404, "No GP data found"),
              "Element-set service: answer 404 (No GP data found); no more requests until the next start");
}

TEST(CelestrakRules, StateTimesRoundTrip) {
    EXPECT_EQ(CelestrakStateKey(1), "celestrak.stations.txt");
    const TDateTime t = EncodeDateTime(2026, 12, 14, 20, 5, 7);
    EXPECT_EQ(FormatStateTime(t), "2026-12-14T20:05:07Z");
    // The text holds whole seconds, so the round trip works because t has no fraction of a second.
    EXPECT_DOUBLE_EQ(ParseStateTime(FormatStateTime(t)), t);
    // Failure is reported as 0, the value CelestrakMayRequest takes as never downloaded. The last
    // entry has the right shape but a month 13, so matching the pattern alone is not enough.
    for (const char* bad : {"", "yesterday", "2026-12-14 20:05:07", "2026-13-14T20:05:07Z"})
        EXPECT_EQ(ParseStateTime(bad), 0) << bad;
}
