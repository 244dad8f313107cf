// velmora-cli passes: rise, culmination and set of one satellite over an
// observer, and whether each pass can be seen.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>
#include <ostream>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "satellites/elset.h"
#include "satellites/passes.h"
#include "sources/omm.h"

namespace velmora::cli {

namespace {

// Element sets of a file in two-line or three-line form: every line 1
// followed by its line 2; name lines and blank lines are passed over.
sat::ElSetRec FindElementSet(const std::string& path, int norad) {
    std::ifstream in(path);
    if (!in) throw UsageError("cannot read '" + path + "'");
    std::string line, previous;
    int sets = 0, lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        // getline splits at the line feed only, so a file with CR LF endings leaves a carriage
        // return here. It is removed before the line is parsed or kept as previous.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The two lines must be direct neighbours, because previous is replaced on every turn, by
        // blank and name lines too.
        if (line.rfind("2 ", 0) == 0 && previous.rfind("1 ", 0) == 0) {
            // Counted before parsing and whatever the satellite number is, so that the end of the
            // function can tell a file without sets from one that lacks this satellite.
            ++sets;
            try {
                const sat::ParsedElementSet p = sat::ParseElementSet(previous, line, sat::wgs84_SGP4);
                if (p.SatRec.SatNum == norad) return p.SatRec;
            } catch (const sat::ElementSetError& e) {
                // Stops the search even when the unreadable set belongs to another satellite.
                // lineNo is the number of the set's second line, counted from 1.
                throw UsageError("'" + path + "' line " + std::to_string(lineNo) + ": " + e.what());
            }
        }
        previous = line;
    }
    if (sets == 0) throw UsageError("'" + path + "' holds no element set");
    throw UsageError("satellite " + std::to_string(norad) + " is not in '" + path + "'");
}

// An OMM file (CSV or JSON) of the element-set service.
sat::ElSetRec FindOmmElementSet(const std::string& path, int norad) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw UsageError("cannot read '" + path + "'");
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<sat::NamedElementSet> sets;
    try {
        // The whole text is parsed before the search starts, so an error the parser throws ends
        // the command even if the wanted satellite stands earlier in the file. The two-line search
        // above stops at its match instead.
        sets = sources::ReadOmmElementSets(text, sat::wgs84_SGP4);
    } catch (const sat::ElementSetError& e) {
        throw UsageError("'" + path + "': " + e.what());
    }
    if (sets.empty()) throw UsageError("'" + path + "' holds no element set");
    for (const sat::NamedElementSet& s : sets)
        if (s.NORADID == norad) return s.SatRec;
    throw UsageError("satellite " + std::to_string(norad) + " is not in '" + path + "'");
}

std::string Iso(TDateTime t) {
    const DateTimeParts p = DecodeDateTime(t);
    char buf[32];
    // A four-digit year gives 19 characters and the terminator, well within the 32 bytes; snprintf
    // would cut a longer text rather than overrun the buffer.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return buf;
}

int Passes(const Words& words, std::ostream& out) {
    const Args args(words, {"tle", "omm", "sat", "lat", "lon", "alt", "from", "days"});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
    // The two answers are equal when both options are given and when neither is, so one comparison
    // rejects both cases.
    if (args.Has("omm") == args.Has("tle")) throw UsageError("give exactly one of --tle FILE and --omm FILE");
    const double norad = args.Number("sat", 1, 999999999);
    // The option is read as a double, and the cast drops any fraction: 25544.5 becomes 25544,
    // differs, and is refused. The upper limit of 999999999 also fits the int used for the search
    // below.
    if (norad != static_cast<double>(static_cast<long long>(norad)))
        throw UsageError("--sat must be a whole catalogue number");
    sat::PassObserver obs;
    obs.Latitude = args.Number("lat", -90, 90);
    // The range takes both customary forms of a longitude, so 270 and -90 are each accepted.
    obs.Longitude = args.Number("lon", -180, 360);
    obs.AltitudeM = args.Number("alt", -500, 100000, 0.0);
    const TDateTime from = args.Utc("from");
    // The lower limit of 0.001 day is 86.4 seconds; without the option the search covers one day.
    const double days = args.Number("days", 0.001, 366, 1.0);

    // Exactly one of the two options is present after the check above, so the Get that is
    // dereferenced here has a value.
    const sat::ElSetRec rec = args.Has("tle") ? FindElementSet(*args.Get("tle"), static_cast<int>(norad))
                                              : FindOmmElementSet(*args.Get("omm"), static_cast<int>(norad));
    // A search without passes prints nothing and still returns 0.
    for (const sat::SatellitePass& p : sat::FindPasses(rec, obs, from, days)) {
        out << "AOS=" << Iso(p.AOS) << " AZ=" << Num(p.AzimuthAOS, 1) << " TCA=" << Iso(p.TCA)
            << " EL=" << Num(p.MaxElevation, 2) << " LOS=" << Iso(p.LOS) << " AZ=" << Num(p.AzimuthLOS, 1)
            << " VISIBLE=" << (p.Visible ? "yes" : "no") << "\n";
    }
    return 0;
}

}  // namespace

// The default of one day and the option names are repeated here by hand, so a change in Passes
// needs the same change in this text.
VELMORA_CLI_COMMAND("passes", &Passes, "rise, culmination and set of a satellite over an observer",
                    "velmora-cli passes (--tle FILE | --omm FILE) --sat NUMBER --lat DEG --lon DEG\n"
                    "                   [--alt M] --from YYYY-MM-DDTHH:MM:SS [--days N]\n"
                    "  --tle FILE holds element sets in two- or three-line form, --omm FILE\n"
                    "  orbit mean-elements messages (CSV or JSON); NUMBER is the\n"
                    "  catalogue number of the satellite. One line per pass from the start\n"
                    "  over N days (default 1), times UT in whole seconds:\n"
                    "  'AOS=<time> AZ=<deg> TCA=<time> EL=<deg> LOS=<time> AZ=<deg> VISIBLE=yes|no'\n"
                    "  AOS and LOS are the crossings of the geometric horizon (elevation 0),\n"
                    "  with their azimuths; TCA is the culmination and EL its elevation. A pass\n"
                    "  is visible when the satellite, at least 10 degrees high, is in sunlight\n"
                    "  (cylindrical Earth shadow) while the Sun is below -6 degrees. A pass\n"
                    "  under way at the start or the end is given whole; a satellite that never\n"
                    "  sets gives one line from the start to the end of the search.");

}  // namespace velmora::cli
