// velmora-cli track: azimuth, elevation and sub-satellite point of every
// satellite of a group file, computed by the same tick update the window
// runs.

#include <ostream>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "satellites/catalogue.h"
#include "satellites/tracking.h"
#include "sources/omm.h"

namespace velmora::cli {

namespace {

// Options are read and checked before the file is loaded, so a bad argument costs no load.
// Problems found here leave through UsageError, and 0 is returned only after the whole list has
// been written.
int Track(const Words& words, std::ostream& out) {
    const Args args(words, {"tle", "omm", "utc", "lat", "lon", "alt"});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
    // With neither option given, omm stays false and Require is asked for tle.
    if (args.Has("tle") && args.Has("omm")) throw UsageError("give --tle FILE or --omm FILE, not both");
    const bool omm = args.Has("omm");
    const std::string path = args.Require(omm ? "omm" : "tle");
    const TDateTime utc = args.Utc("utc");
    const double lat = args.Number("lat", -90, 90);
    // Both common longitude ranges pass, so 190 and -170 are each accepted for the same meridian.
    const double lon = args.Number("lon", -180, 360);
    const double alt = args.Number("alt", -500, 100000, 0.0);

    sat::SatelliteLoad load = omm ? sources::ReadOmmSatelliteFile(path) : sat::ReadSatelliteFile(path);
    if (!load.ok) throw UsageError("cannot load '" + path + "': " + load.error);
    sat::SatelliteCatalogue c;
    // The load is moved away here, so its ok flag and error text have to be examined before this
    // call.
    sat::ApplySatelliteLoad(c, std::move(load), false);
    // One call with one instant computes the values for the list; the loop below only formats
    // them, so it has to come second.
    sat::UpdateSatellites(c, utc, lat, lon, alt, sat::TrackSettings{});
    for (const sat::Satellites_rec& s : c.SatelliteList) {
        out << s.NORADID << " AZ=" << Num(s.Azimuth, 4) << " EL=" << Num(s.Elevation, 4)
            << " LAT=" << Num(s.Latitude, 4) << " LON=" << Num(s.Longitude, 4) << " ALT=" << Num(s.Altitude, 3)
            << " VEL=" << Num(s.Velocity, 4) << "\n";
    }
    return 0;
}

}  // namespace

// The help spells out field order and units of the output line, so a change to the loop in Track
// has to be made here too.
VELMORA_CLI_COMMAND("track", &Track, "azimuth, elevation and sub-point of every satellite of a group file",
                    "velmora-cli track --tle FILE --utc YYYY-MM-DDTHH:MM:SS --lat DEG --lon DEG [--alt M]\n"
                    "  FILE holds three-line element sets (name, line 1, line 2). One line per\n"
                    "  satellite: '<NORADID> AZ=<deg> EL=<deg> LAT=<deg> LON=<deg> ALT=<km> VEL=<km/s>',\n"
                    "  seen from the observer at latitude, longitude (degrees, east positive) and\n"
                    "  altitude (metres, default 0); the instant is cut to whole seconds.\n"
                    "velmora-cli track --omm FILE --utc ... --lat DEG --lon DEG [--alt M]\n"
                    "  The same for an OMM table in CSV or JSON form (detected).");

}  // namespace velmora::cli
