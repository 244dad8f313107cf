/*
 * Turns the text of a server message into an AlertMessage, folds it into the stored AlertState and
 * builds the banner line from that state. ApplyAlert changes the state only for a message with
 * code kAlertOk, so a failed fetch or parse leaves the earlier texts standing. Nothing is kept
 * here between calls: the caller owns the state and passes in the time.
 */
#include "spaceweather/alerts.h"

#include <cmath>

#include "common/appformat.h"
#include "spaceweather/forecast.h"

namespace velmora {

AlertMessage ParseAlertMessage(std::string_view text) {
    AlertMessage m;
    const auto lines = SplitLines(text);
    if (lines.size() < 4) {
        m.code = kAlertTooShort;
        return m;
    }
    m.code = kAlertFailed;
    if (!AppFormat::TryParseInt(lines[0], m.number)) return m;
    if (!AppFormat::TryParseDateTime(lines[1], m.issue)) return m;
    m.summary = std::string(lines[2]);
    m.expiry = m.issue;
    if (!AppFormat::TryParseDateTime(lines[3], m.expiry)) return m;
    if (lines.size() < 5) return m;  // the notice line is missing
    m.notice = std::string(lines[4]);
    m.code = kAlertOk;
    return m;
}

bool ApplyAlert(AlertState& s, const AlertMessage& m, TDateTime now) {
    if (m.code != kAlertOk) return false;
    s.AlertTime = now;
    if (now - m.issue < 1.0) s.SummaryText = "NOAA 3-day FCST: " + m.summary;
    if (m.expiry > now) {
        s.NoticeText = m.notice;
        s.NoticeExpiry = m.expiry;
    }
    s.AlertNumber = m.number;
    return AlertHasText(s);
}

bool AlertReplayDue(const AlertState& s, TDateTime now) {
    // TDateTime counts days, hence 86400. A negative age, as after the clock was set back, is not
    // due.
    const double age = (now - s.AlertTime) * 86400.0;
    return age >= 0 && age < 300.0;
}

bool AlertHasText(const AlertState& s) {
    return !s.SummaryText.empty() || !s.NoticeText.empty();
}

std::string AlertBannerText(const AlertState& s) {
    if (s.NoticeText.empty()) return "   " + s.SummaryText + "   ";
    return "   " + s.NoticeText + "   " + s.SummaryText + "   ";
}

}  // namespace velmora
