/*
 * Implements the forecast subcommand, which reads a Kp forecast from one of two file formats and
 * prints either its slots or the one holding a given time. Both parsers end in the same
 * KpForecast, so the code after the branch does not care where it came from. Unreadable or
 * unparsable input is thrown as UsageError, which RunCli turns into exit code 2.
 */
#include <cstdio>
#include <ctime>
#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "common/appformat.h"
#include "common/fileio.h"
#include "sources/swpc.h"
#include "spaceweather/forecast.h"

namespace velmora::cli {

namespace {
std::string ReadInput(const std::string& path) {
    std::string text;
    // Input is limited to 1 MiB; a failed read is reported as a usage error naming the path.
    if (!ReadSmallFile(path, text, 1024 * 1024)) throw UsageError("cannot read '" + path + "'");
    return text;
}

int Forecast(const Words& words, std::ostream& out) {
    const Args args(words, {"at", "swpc"}, {"slots"});
    KpForecast forecast;
    if (args.Has("swpc")) {
        // The file name is the value of --swpc itself, so a positional word would be a second
        // input.
        if (!args.Positional().empty()) throw UsageError("give either FILE or --swpc FILE");
        const swpc::ThreeDayForecast f = swpc::ParseThreeDayForecast(ReadInput(args.Require("swpc")));
        if (f.code != kForecastOk) throw UsageError(ForecastStatusText(f.code) + " (" + f.error + ")");
        forecast = f.forecast;
    } else {
        if (args.Positional().size() != 1) throw UsageError("give exactly one forecast file");
        const ServerForecast f = ParseServerForecast(ReadInput(args.Positional()[0]));
        if (f.code != kForecastOk) throw UsageError(ForecastStatusText(f.code));
        forecast = f.forecast;
    }
    // Returns before any time is worked out, so --at has no effect on the slot listing.
    if (args.Flag("slots")) {
        for (int i = 0; i < kSlotCount; ++i)
            out << swpc::FormatIso(forecast.KpTimes[i]) << " " << AppFormat::Fixed(forecast.KpValues[i], 2) << "\n";
        return 0;
    }

    TDateTime at = 0;
    if (args.Has("at")) {
        at = args.Utc("at");
    } else {
        // Now, from the system clock.
        at = FromUnixSeconds(static_cast<double>(std::time(nullptr)));
    }
    // A negative index means that no slot covers the time. The input was valid, so the message
    // goes to the normal output, with exit code 1 instead of 2.
    const int slot = Find3DKpIndex(forecast, at);
    if (slot < 0) {
        out << "no slot of the forecast contains " << AppFormat::LongDateTime(at) << "\n";
        return 1;
    }
    const long double kp = forecast.KpValues[slot];
    char colour[16];
    // Eight padded hex digits plus the terminator fit the buffer; 0xFF asks for an opaque colour.
    std::snprintf(colour, sizeof colour, "%08X", KPColor(0xFF, kp));
    out << "slot=" << slot << " kp=" << AppFormat::Fixed(kp, 2) << " color=" << colour << " storm=\""
        << StormLevelText(kp) << "\" power=" << AppFormat::Fixed(HemisphericalPower(kp), 1) << "\n";
    return 0;
}
}  // namespace

VELMORA_CLI_COMMAND("forecast", &Forecast, "the Kp forecast slot of a server forecast file for a time",
                    "velmora-cli forecast FILE [--at YYYY-MM-DDTHH:MM:SS]\n"
                    "velmora-cli forecast --swpc FILE [--at YYYY-MM-DDTHH:MM:SS | --slots]\n"
                    "  Reads a 49-line server forecast file, or with --swpc the public 3-day\n"
                    "  forecast text (text/3-day-forecast.txt). Prints, for the slot holding the time\n"
                    "  (default: now), slot=<i> kp=<value> color=<AARRGGBB> storm=\"<text>\" power=<GW>.\n"
                    "  A file that does not parse gives its result text (\"3-day not complete\",\n"
                    "  \"Invalid 3-day\") and exit code 2. --slots prints the 24 slots instead, one\n"
                    "  per line: YYYY-MM-DDTHH:MM:SS <kp>.");

}  // namespace velmora::cli
