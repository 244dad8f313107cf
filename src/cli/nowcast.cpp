// velmora-cli nowcast: the public aurora nowcast's value at a place.

#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "common/fileio.h"
#include "sources/nowcast.h"

namespace velmora::cli {

namespace {

// Reads one nowcast file and prints its two times and the value at the requested place. Arguments
// are checked before the file is opened, and each failure throws UsageError before anything is
// printed.
int NowcastCommand(const Words& words, std::ostream& out) {
    const Args args(words, {"lat", "lon"});
    if (args.Positional().size() != 1) throw UsageError("give exactly one nowcast file");
    const double lat = args.Number("lat", -90, 90);
    // The range admits both longitude conventions, -180 to 180 and 0 to 360, so -90 and 270 are
    // both accepted.
    const double lon = args.Number("lon", -180, 360);
    const std::string& path = args.Positional()[0];
    std::string text;
    // The limit is 8 MiB, against 1 MiB for forecast files, as the grid has tens of thousands of
    // triples.
    if (!ReadSmallFile(path, text, 8 * 1024 * 1024)) throw UsageError("cannot read '" + path + "'");
    const NowcastParse n = ParseNowcast(text);
    // The parser's reason is joined to the path, and n.nowcast is used only after this check.
    if (!n.ok) throw UsageError("'" + path + "': " + n.error);
    out << "observed=" << FormatIsoUtc(n.nowcast.ObservationTime) << " forecast=" << FormatIsoUtc(n.nowcast.ForecastTime)
        << " value=" << Num(NowcastValueAt(n.nowcast, lat, lon), 1) << "\n";
    return 0;
}

}  // namespace

VELMORA_CLI_COMMAND("nowcast", &NowcastCommand, "the public aurora nowcast's value at a place",
                    "velmora-cli nowcast FILE --lat DEG --lon DEG\n"
                    "  Reads the forecasting service's ovation_aurora_latest.json (65,160 triples)\n"
                    "  and prints observed=<UT> forecast=<UT> value=<%> (bilinear between grid points).\n"
                    "  A file that is not a complete nowcast gives the reason and exit code 2.");

}  // namespace velmora::cli
