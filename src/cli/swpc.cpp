// The public forecasting service's K-index forecast and alerts.

#include <ctime>
#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "common/appformat.h"
#include "common/fileio.h"
#include "sources/swpc.h"

namespace velmora::cli {

namespace {

std::string ReadProduct(const std::string& path) {
    std::string text;
    // Files above 4 MiB are not accepted, and the message is the same as for a file that cannot be
    // opened.
    if (!ReadSmallFile(path, text, 4 * 1024 * 1024)) throw UsageError("cannot read '" + path + "'");
    return text;
}

// The result refers to the word held by args, so args must outlive it; both callers keep args as a
// local for their whole run.
const std::string& OneFile(const Args& args) {
    if (args.Positional().size() != 1) throw UsageError("give exactly one file");
    return args.Positional()[0];
}

int Kp(const Words& words, std::ostream& out) {
    const Args args(words, {});
    const swpc::KpIndexForecast f = swpc::ParseKpIndexForecast(ReadProduct(OneFile(args)));
    // The parse result is checked before the first row is printed, so invalid input gives a
    // message and no partial table.
    if (!f.ok) throw UsageError("invalid K-index forecast: " + f.error);
    for (const swpc::KpRow& r : f.rows)
        out << swpc::FormatIso(r.time) << " " << AppFormat::Fixed(r.kp, 2) << " " << swpc::KpKindName(r.kind) << "\n";
    return 0;
}

int Alerts(const Words& words, std::ostream& out) {
    const Args args(words, {"forecast", "at"});
    const swpc::AlertList alerts = swpc::ParseAlerts(ReadProduct(OneFile(args)));
    if (!alerts.ok) throw UsageError("invalid alerts: " + alerts.error);
    swpc::ThreeDayForecast forecast;
    if (args.Has("forecast")) {
        forecast = swpc::ParseThreeDayForecast(ReadProduct(args.Require("forecast")));
        // A forecast that was asked for but cannot be read ends the command; it is not dropped in
        // favour of the alerts alone.
        if (forecast.code != kForecastOk)
            throw UsageError(ForecastStatusText(forecast.code) + " (" + forecast.error + ")");
    }
    // The time against which the notice is judged. A fixed --at makes the result for a given file
    // repeatable, while the default moves with the clock.
    const TDateTime at = args.Utc("at", FromUnixSeconds(static_cast<double>(std::time(nullptr))));
    // Without --forecast the local object is still in its initial state, so a null pointer is
    // passed to say that there is none.
    const AlertMessage m = swpc::ToAlertMessage(alerts, args.Has("forecast") ? &forecast : nullptr, at);
    out << "number=" << m.number << "\n";
    // An empty notice means that nothing is in force, and the expiry is then left out. The number
    // above is printed in either case.
    if (m.notice.empty()) out << "notice=none\n";
    else out << "notice=\"" << m.notice << "\" until=" << swpc::FormatIso(m.expiry) << "\n";
    if (args.Has("forecast")) out << "summary=\"" << m.summary << "\"\n";
    return 0;
}

}  // namespace

VELMORA_CLI_COMMAND("kp", &Kp, "the rows of the public K-index forecast (JSON)",
                    "velmora-cli kp FILE\n"
                    "  Reads products/noaa-planetary-k-index-forecast.json of the public forecasting\n"
                    "  service (either of its two shapes) and prints one line per row:\n"
                    "  YYYY-MM-DDTHH:MM:SS <kp> observed|estimated|predicted.\n"
                    "  Bad input: a one-line reason and exit code 2.");

// Output keys and defaults are spelled out here by hand, so they have to follow any change to the
// lines Alerts prints.
VELMORA_CLI_COMMAND("alerts", &Alerts, "the alert banner's texts from the public alerts (JSON)",
                    "velmora-cli alerts FILE [--forecast FILE] [--at YYYY-MM-DDTHH:MM:SS]\n"
                    "  Reads products/alerts.json of the public forecasting service and prints\n"
                    "  number=<serial of the newest message>, then notice=\"<headline>\" until=<time>\n"
                    "  for the newest geomagnetic warning, watch or alert in force at the time\n"
                    "  (default: now), or notice=none; with --forecast (text/3-day-forecast.txt)\n"
                    "  also summary=\"<the forecast's greatest expected Kp>\".\n"
                    "  Bad input: a one-line reason and exit code 2.");

}  // namespace velmora::cli
