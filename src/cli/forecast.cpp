#include <cstdio>
#include <ctime>
#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "common/appformat.h"
#include "common/fileio.h"
#include "spaceweather/forecast.h"

namespace velmora::cli {

namespace {
int Forecast(const Words& words, std::ostream& out) {
    const Args args(words, {"at"});
    if (args.Positional().size() != 1) throw UsageError("give exactly one forecast file");
    const std::string& path = args.Positional()[0];
    std::string text;
    if (!ReadSmallFile(path, text, 1024 * 1024)) throw UsageError("cannot read '" + path + "'");
    const ServerForecast f = ParseServerForecast(text);
    if (f.code != kForecastOk) throw UsageError(ForecastStatusText(f.code));

    TDateTime at = 0;
    if (args.Has("at")) {
        at = args.Utc("at");
    } else {
        // Now, from the system clock.
        at = FromUnixSeconds(static_cast<double>(std::time(nullptr)));
    }
    const int slot = Find3DKpIndex(f.forecast, at);
    if (slot < 0) {
        out << "no slot of the forecast contains " << AppFormat::LongDateTime(at) << "\n";
        return 1;
    }
    const long double kp = f.forecast.KpValues[slot];
    char colour[16];
    std::snprintf(colour, sizeof colour, "%08X", KPColor(0xFF, kp));
    out << "slot=" << slot << " kp=" << AppFormat::Fixed(kp, 2) << " color=" << colour << " storm=\""
        << StormLevelText(kp) << "\" power=" << AppFormat::Fixed(HemisphericalPower(kp), 1) << "\n";
    return 0;
}
}  // namespace

VELMORA_CLI_COMMAND("forecast", &Forecast, "the Kp forecast slot of a server forecast file for a time",
                    "velmora-cli forecast FILE [--at YYYY-MM-DDTHH:MM:SS]\n"
                    "  Reads a 49-line server forecast file. Prints, for the slot holding the time\n"
                    "  (default: now), slot=<i> kp=<value> color=<AARRGGBB> storm=\"<text>\" power=<GW>.\n"
                    "  A file that does not parse gives its result text (\"3-day not complete\",\n"
                    "  \"Invalid 3-day\") and exit code 2.");

}  // namespace velmora::cli
