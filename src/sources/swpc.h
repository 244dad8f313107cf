#pragma once
// Readers of the public forecasting service's products (NOAA SWPC):
// the 3-day forecast text, the planetary K-index forecast JSON and the
// alerts JSON, and the mapping of alerts onto the alert state of the
// banner. Pure functions, no Qt.

#include <string>
#include <string_view>
#include <vector>

#include "common/datetime.h"
#include "spaceweather/alerts.h"
#include "spaceweather/forecast.h"

namespace velmora::swpc {

// Paths of the products below the service's base address.
extern const char* const kThreeDayPath;     // "/text/3-day-forecast.txt"
extern const char* const kKpIndexPath;      // "/products/noaa-planetary-k-index-forecast.json"
extern const char* const kAlertsPath;       // "/products/alerts.json"

// "YYYY-MM-DDTHH:MM:SS".
std::string FormatIso(TDateTime t);

// ---- 3-day forecast (text/3-day-forecast.txt) ----

struct ThreeDayForecast {
    // kForecastOk, kForecastIncomplete (the breakdown table lacks rows or
    // columns) or kForecastInvalid (anything else that does not parse).
    int code = kForecastInvalid;
    std::string error;       // why, when code is not kForecastOk
    KpForecast forecast;     // slot i: day 1 00:00 UT + 3 h * i
    TDateTime issued = 0;    // ":Issued:" time (UT)
    // "The greatest expected 3 hr Kp for ... is ... (NOAA Scale Gn)." on one
    // line; empty when the product does not carry the sentence.
    std::string summary;
};
ThreeDayForecast ParseThreeDayForecast(std::string_view text);

// ---- planetary K-index forecast (products/noaa-planetary-k-index-forecast.json) ----

enum class KpKind { Observed, Estimated, Predicted };
const char* KpKindName(KpKind k);

struct KpRow {
    TDateTime time = 0;  // start of the 3-hour interval (UT)
    double kp = 0;
    KpKind kind = KpKind::Observed;
};

struct KpIndexForecast {
    bool ok = false;
    std::string error;
    std::vector<KpRow> rows;  // ascending in time, no duplicates
};
// Takes both shapes the service has published: an array whose first row
// names the columns ("time_tag", "kp", "observed", ...) and an array of
// objects with those keys.
KpIndexForecast ParseKpIndexForecast(std::string_view json);

// The estimated (or observed) row whose 3 hours cover `now`, or nullptr.
const KpRow* KpRowAt(const KpIndexForecast& f, TDateTime now);

// ---- alerts (products/alerts.json) ----

struct Alert {
    std::string code;          // "Space Weather Message Code:", e.g. "WARK05"
    int serial = -1;           // "Serial Number:"
    TDateTime issued = 0;      // "issue_datetime" (UT)
    std::string headline;      // e.g. "WARNING: Geomagnetic K-index of 4 expected"
    std::string kind;          // the headline up to its colon: "WARNING", "EXTENDED WARNING", "CANCEL ALERT" ...
    bool hasUntil = false;     // an end of validity is known
    TDateTime until = 0;       // "Valid To:", "Now Valid Until:", "End Time:", the end of an
                               // alert's synoptic period or of a watch's last day
    int cancels = -1;          // "Cancel Serial Number:" of a cancellation
    bool Geomagnetic() const;
};

struct AlertList {
    bool ok = false;
    std::string error;
    std::vector<Alert> alerts;  // newest first
};
AlertList ParseAlerts(std::string_view json);

// The banner state as the data server's message file would give it:
// number = serial of the newest message; notice = the headline of the
// newest geomagnetic WARNING, WATCH or ALERT still in force at `now`, with
// its end as expiry (a newer message of the same code, an extension or a
// cancellation, replaces the older one); summary and issue time from the
// 3-day forecast when one is given.
AlertMessage ToAlertMessage(const AlertList& alerts, const ThreeDayForecast* forecast, TDateTime now);

}  // namespace velmora::swpc
