/*
 * Checks how a five-line alert message is parsed and which of its texts get shown. Messages are
 * mostly built by Message, parsed by ParseAlertMessage and handed to ApplyAlert with the fixed
 * clock kNow, so the age rules do not depend on the real time. AlertState carries the texts from
 * one call to the next, which is why the order of the calls matters in the banner checks.
 */
#include <gtest/gtest.h>

#include "common/appformat.h"
#include "spaceweather/alerts.h"

using namespace velmora;

namespace {
const TDateTime kNow = EncodeDateTime(2026, 12, 14, 12, 0, 0);
// The line order is number, issue time, summary, expiry, notice. Without the notice four lines
// remain, which gives kAlertFailed; three or fewer give kAlertTooShort.
std::string Message(int number, TDateTime issue, TDateTime expiry, bool withNotice = true) {
    std::string s = std::to_string(number) + "\n" + AppFormat::LongDateTime(issue) + "\n" +
                    "Kp 5 expected tonight\n" + AppFormat::LongDateTime(expiry) + "\n";
    if (withNotice) s += "Server maintenance on Friday\n";
    return s;
}
}  // namespace

TEST(Alerts, ParsingCodes) {
    EXPECT_EQ(ParseAlertMessage(Message(640, kNow, kNow + 1)).code, kAlertOk);
    EXPECT_EQ(ParseAlertMessage(Message(640, kNow, kNow + 1, false)).code, kAlertFailed);  // four lines
    EXPECT_EQ(ParseAlertMessage("640\n14.12.2026 10:00:00\nsummary\n").code, kAlertTooShort);
    EXPECT_EQ(ParseAlertMessage("").code, kAlertTooShort);
    EXPECT_EQ(ParseAlertMessage("x\n14.12.2026\ns\n15.12.2026\nn\n").code, kAlertFailed);
    EXPECT_EQ(ParseAlertMessage("1\n2026-12-14\ns\n15.12.2026\nn\n").code, kAlertFailed);
}

TEST(Alerts, WhatIsShown) {
    const double hour = 1.0 / 24;
    struct Case { const char* name; TDateTime issue, expiry; bool summary, notice; };
    // The summary goes by the issue time (shown at 23 hours, dropped at 25), the notice by the
    // expiry alone.
    const Case cases[] = {
        {"fresh", kNow - 23 * hour, kNow + hour, true, true},
        {"old summary", kNow - 25 * hour, kNow + hour, false, true},
        {"expired notice", kNow - hour, kNow - hour, true, false},
        {"both stale", kNow - 25 * hour, kNow - hour, false, false},
    };
    for (const Case& c : cases) {
        AlertState s;
        const bool show = ApplyAlert(s, ParseAlertMessage(Message(641, c.issue, c.expiry)), kNow);
        EXPECT_EQ(!s.SummaryText.empty(), c.summary) << c.name;
        EXPECT_EQ(!s.NoticeText.empty(), c.notice) << c.name;
        EXPECT_EQ(show, c.summary || c.notice) << c.name;
        // The number is taken over even when both texts are stale and ApplyAlert returns false.
        EXPECT_EQ(s.AlertNumber, 641) << c.name;
    }
    AlertState s;
    ApplyAlert(s, ParseAlertMessage(Message(1, kNow - hour, kNow - hour)), kNow);
    EXPECT_EQ(AlertBannerText(s), "   NOAA 3-day FCST: Kp 5 expected tonight   ");
    ApplyAlert(s, ParseAlertMessage(Message(2, kNow - hour, kNow + hour)), kNow);
    EXPECT_EQ(AlertBannerText(s), "   Server maintenance on Friday   NOAA 3-day FCST: Kp 5 expected tonight   ");
    // A stale message keeps the texts shown before.
    ApplyAlert(s, ParseAlertMessage(Message(3, kNow - 30 * hour, kNow - hour)), kNow);
    EXPECT_FALSE(s.NoticeText.empty());
}

TEST(Alerts, ReplayWithinFiveMinutes) {
    AlertState s;
    EXPECT_FALSE(AlertReplayDue(s, kNow));
    s.AlertTime = kNow;
    // TDateTime counts days, so these checks sit one second either side of 300 seconds.
    EXPECT_TRUE(AlertReplayDue(s, kNow + 299.0 / 86400));
    EXPECT_FALSE(AlertReplayDue(s, kNow + 301.0 / 86400));
    // A failed fetch changes nothing.
    AlertMessage failed;
    failed.code = kAlertNoInternet;
    AlertState t;
    EXPECT_FALSE(ApplyAlert(t, failed, kNow));
    // -1 is the number of a state that has not taken an alert.
    EXPECT_EQ(t.AlertNumber, -1);
}
