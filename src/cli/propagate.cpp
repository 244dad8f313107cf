/*
 * Computes satellite positions and velocities from element sets in two modes. With a plain file
 * argument, Propagate runs the cases of a verification file and prints a state for each time step.
 * With --tle or --omm it reads a list of sets and RunAtTime prints one line per satellite for a
 * single instant, adding the point below it and its altitude. Both modes use the gravity constants
 * chosen by GravityOption, and element set errors from either are turned into usage errors in
 * Propagate.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>

#include "cli/args.h"
#include "cli/commands.h"
#include "common/datetime.h"
#include "satellites/elset.h"
#include "satellites/sgp4ext.h"
#include "satellites/sgp4unit.h"
#include "sources/omm.h"

namespace velmora::cli {

namespace {

using sat::Real;

sat::gravconsttype GravityOption(const Args& args) {
    // The constants go both to the readers of the element sets and to the propagation, so one
    // choice governs a whole run.
    const std::string g = args.Get("grav").value_or("wgs84");
    if (g == "wgs72") return sat::wgs72_SGP4;
    if (g == "wgs721") return sat::wgs721_SGP4;
    if (g == "wgs84") return sat::wgs84_SGP4;
    throw UsageError("--grav must be wgs72, wgs721 or wgs84, not '" + g + "'");
}

std::ifstream OpenInput(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw UsageError("cannot read '" + path + "'");
    return in;
}

std::string Fixed(const char* format, Real a, Real b, Real c, Real d, Real e, Real f, Real g) {
    char buf[256];
    // The format must hold exactly seven long double conversions, as nothing checks it against the
    // arguments. With the format used below, a line normally takes 108 characters; anything past
    // 255 would be cut.
    std::snprintf(buf, sizeof buf, format, a, b, c, d, e, f, g);
    return buf;
}

// Every case of a verification file: "<number> xx", then one line per time.
int RunVerification(const std::string& path, sat::gravconsttype grav, std::ostream& out) {
    std::ifstream in = OpenInput(path);
    for (const sat::VerificationCase& c : sat::ReadVerificationFile(in)) {
        const sat::VerificationRun run = sat::RunVerificationCase(c, grav);
        out << run.SatNum << " xx\n";
        for (const sat::VerificationPoint& p : run.points) {
            out << Fixed(" %16.8Lf %16.8Lf %16.8Lf %16.8Lf %12.9Lf %12.9Lf %12.9Lf\n", p.tsince, p.r.x,
                         p.r.y, p.r.z, p.v.x, p.v.y, p.v.z);
        }
    }
    return 0;
}

// The sets of a three-line file (tle) or of an OMM table in CSV or JSON form.
std::vector<sat::NamedElementSet> ReadSets(const std::string& path, bool omm, sat::gravconsttype grav) {
    std::ifstream in = OpenInput(path);
    // The three-line reader works on the stream itself, while the OMM reader needs the whole text
    // as one string, which is why the two branches differ.
    if (!omm) return sat::ReadThreeLineSets(in, grav);
    std::ostringstream text;
    text << in.rdbuf();
    try {
        return sources::ReadOmmElementSets(text.str(), grav);
    } catch (const sat::ElementSetError& e) {
        // Puts the file name in front of the message and keeps the exception type, so that the
        // handler in Propagate still catches it.
        throw sat::ElementSetError(path + ": " + e.what());
    }
}

// The state of every satellite of a set file at one instant.
int RunAtTime(const std::vector<sat::NamedElementSet>& sets, TDateTime utc, sat::gravconsttype grav,
              std::ostream& out) {

    // Whole seconds, as the tracking code works with.
    const DateTimeParts tp = DecodeDateTime(utc);
    // Built from the decoded parts, so any fraction of a second in utc is left out. The sidereal
    // time and the time since epoch both come from this one value and therefore agree.
    const Real jd = sat::JulianDayFromDate(tp.year, tp.month, tp.day, tp.hour, tp.minute, tp.second);
    const Real gst = sat::GreenwichMeanSiderealTime(jd);
    // The rotation angle depends on the time alone, so its cosine and sine serve every satellite
    // in the loop.
    const Real cg = std::cos(gst), sg = std::sin(gst);
    const Real kDeg = 180.0L / sat::kPi;

    for (const sat::NamedElementSet& s : sets) {
        // Propagation works on a copy, which leaves the caller's list as it was read.
        sat::ElSetRec rec = s.SatRec;
        sat::Vector r, v;
        // The propagation time is in minutes from the set's own epoch: half a day later gives 0.5
        // * 1440 = 720, and an instant before the epoch gives a negative number.
        sat::Propagate(grav, rec, (jd - rec.JDSatEpoch) * 1440.0L, r, v);
        // Sub-satellite point: the position turned by -GST about the polar axis.
        const Real x = r.x * cg + r.y * sg;
        // With a sidereal angle of 90 degrees, cg is 0 and sg is 1, so a satellite at r.x = 0, r.y
        // = 7000 gets x = 7000 and y = 0, which is longitude 0.
        const Real y = r.y * cg - r.x * sg;
        // The arc cosine is the angle from the north pole, so r.z at half of r.mag gives 60
        // degrees and a latitude of 30. This is the geocentric latitude, not the geodetic one of
        // maps. The test avoids a division by zero when the position is the origin.
        const Real lat = r.mag > 0 ? 90.0L - std::acos(r.z / r.mag) * kDeg : 0.0L;
        // atan2 keeps the quadrant, so the longitude runs from -180 to 180, positive to the east.
        const Real lon = std::atan2(y, x) * kDeg;
        // Height above a sphere of the equatorial radius, with no allowance for flattening; over
        // the poles it is about 21 km less than the height above the ellipsoid.
        const Real alt = r.mag - 6378.137L;
        out << s.NORADID << " X=" << Num(r.x, 6) << " Y=" << Num(r.y, 6) << " Z=" << Num(r.z, 6)
            << " VX=" << Num(v.x, 9) << " VY=" << Num(v.y, 9) << " VZ=" << Num(v.z, 9)
            << " LAT=" << Num(lat, 6) << " LON=" << Num(lon, 6) << " ALT=" << Num(alt, 6) << "\n";
    }
    return 0;
}

int Propagate(const Words& words, std::ostream& out) {
    const Args args(words, {"grav", "tle", "omm", "utc"});
    const sat::gravconsttype grav = GravityOption(args);
    try {
        if (args.Has("tle") && args.Has("omm")) throw UsageError("give --tle FILE or --omm FILE, not both");
        if (args.Has("tle") || args.Has("omm")) {
            if (!args.Positional().empty())
                throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
            const bool omm = args.Has("omm");
            const TDateTime utc = args.Utc("utc");
            // The file is read completely before the first state is printed, so a set that cannot
            // be parsed leaves no partial output.
            return RunAtTime(ReadSets(args.Require(omm ? "omm" : "tle"), omm, grav), utc, grav, out);
        }
        // From here on only the verification mode is left. It takes its times from the file, so a
        // --utc would have no effect and is refused instead of being ignored.
        if (args.Has("utc")) throw UsageError("--utc needs --tle FILE or --omm FILE");
        if (args.Positional().size() != 1) throw UsageError("expected one verification FILE (or --tle FILE --utc T)");
        return RunVerification(args.Positional()[0], grav, out);
    } catch (const sat::ElementSetError& e) {
        throw UsageError(e.what());
    }
}

}  // namespace

// The usage text covers the three forms that Propagate tells apart, and its default for --grav
// repeats the one in GravityOption.
VELMORA_CLI_COMMAND("propagate", &Propagate,
                    "SGP4/SDP4 positions from two-line element sets",
                    "velmora-cli propagate FILE [--grav wgs72|wgs721|wgs84]\n"
                    "  FILE holds line 1 and line 2 of each set, line 2 followed by start, stop\n"
                    "  and step minutes; '#' lines are comments. Prints '<number> xx' per set, then\n"
                    "  '<tsince> <x> <y> <z> <vx> <vy> <vz>' (km, km/s, TEME) per time, ending a set\n"
                    "  at the first propagation error.\n"
                    "velmora-cli propagate --tle FILE --utc YYYY-MM-DDTHH:MM:SS [--grav ...]\n"
                    "  For each set of a three-line file: '<number> X= Y= Z= VX= VY= VZ= LAT= LON= ALT='\n"
                    "  (TEME km and km/s, sub-satellite point in degrees, altitude in km above\n"
                    "  the 6378.137 km sphere). Default gravity constants: wgs84.\n"
                    "velmora-cli propagate --omm FILE --utc YYYY-MM-DDTHH:MM:SS [--grav ...]\n"
                    "  The same for orbit mean-elements messages: a CSV table with a header line\n"
                    "  of OMM column names, or a JSON array of objects with those keys (the form is\n"
                    "  detected).");

}  // namespace velmora::cli
