#pragma once
// Alert messages from the data server: a numbered notice with an expiry
// time and a one-line summary of the public three-day forecast.

#include <string>
#include <string_view>

#include "common/datetime.h"

namespace velmora {

enum AlertCode { kAlertOk = 0, kAlertTooShort = 1, kAlertFailed = 3, kAlertNoInternet = 4 };

struct AlertMessage {
    int code = kAlertFailed;
    int number = 0;
    TDateTime issue = 0;   // issue time of the summary (UT)
    std::string summary;
    TDateTime expiry = 0;  // expiry of the notice (UT)
    std::string notice;
    std::string failure;   // when not ok: what happened, in plain words
};

// Five lines: number, issue time, summary, expiry time, notice. Fewer than
// four lines: code 1; four lines or a line that does not convert: code 3.
AlertMessage ParseAlertMessage(std::string_view text);

struct AlertState {
    std::string SummaryText;
    std::string NoticeText;
    TDateTime NoticeExpiry = 0;     // when the notice ends (UT)
    TDateTime AlertTime = 24451.0;  // last successful fetch; 10.12.1966 = never
    int AlertNumber = -1;
};

// Applies a fetched message: the summary when issued less than 24 hours
// ago, the notice while it has not expired. Returns true when the banner
// has something to show.
bool ApplyAlert(AlertState& s, const AlertMessage& m, TDateTime now);
// Within 300 seconds of the last fetch the stored texts are shown again
// without asking the server.
bool AlertReplayDue(const AlertState& s, TDateTime now);
bool AlertHasText(const AlertState& s);
// "   notice   summary   " (or "   summary   " without a notice).
std::string AlertBannerText(const AlertState& s);

}  // namespace velmora
