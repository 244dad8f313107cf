/*
 * Implements the ephemeris subcommand, which computes the bodies for one instant and prints them
 * as seen from one place. The time and position options have no defaults, so leaving one out
 * throws before anything is computed or printed.
 */
#include <ostream>

#include "astro/bodies.h"
#include "astro/timescales.h"
#include "cli/args.h"
#include "cli/commands.h"

namespace velmora::cli {

namespace {
int Ephemeris(const Words& words, std::ostream& out) {
    const Args args(words, {"utc", "lat", "lon"});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
    const TDateTime t = args.Utc("utc");
    const double lat = args.Number("lat", -90, 90);
    const double lon = args.Number("lon", -180, 180);

    // The qualified name is needed because the function Ephemeris hides the type of the same name
    // here.
    velmora::Ephemeris eph;
    // Must come before the solar time and the loop, which both read eph.Bodies.
    UpdateBodies(eph, t);
    const long double jd = JulianDate(t);
    const long double gst = GreenwichSiderealTimeDeg(jd);
    // Sidereal time, longitude and the Sun's RA are all in degrees here. The result is too: 180
    // prints as 12:00:00.
    const long double ast = ApparentSolarTime(gst, lon, eph.Bodies[kSun].RA);
    out << "JD " << Num(jd, 6) << "\n";
    out << "GST " << Num(gst, 8) << "\n";
    out << "AST " << FormatHMS(ast) << "\n";
    for (int k = 0; k < kBodyCount; ++k) {
        const TOrbital_Elements& b = eph.Bodies[k];
        // RA and DEC are the same for every observer; only azimuth and elevation depend on lat and
        // lon.
        const AzEl h = EquatorialToHorizontal(b.RA, b.DEC, t, lat, lon);
        out << b.Name << " RA=" << Num(b.RA) << " DEC=" << Num(b.DEC) << " DIST=" << Num(b.DISTANCE, 8)
            << " FOV=" << Num(b.FOV) << " AZ=" << Num(h.Azimuth) << " EL=" << Num(h.Elevation)
            << " PHASE=" << Num(b.Phase) << "\n";
    }
    return 0;
}

}  // namespace

VELMORA_CLI_COMMAND("ephemeris", &Ephemeris,
                    "positions of the Sun, Moon and planets for a time and place",
                    "velmora-cli ephemeris --utc YYYY-MM-DDTHH:MM:SS --lat DEG --lon DEG\n"
                    "  Prints JD, GST (degrees) and apparent solar time, then per body:\n"
                    "  <Name> RA=<deg> DEC=<deg> DIST=<au> FOV=<deg> AZ=<deg> EL=<deg> PHASE=<percent>");

}  // namespace velmora::cli
