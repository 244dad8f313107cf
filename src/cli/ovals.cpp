/*
 * Prints the boundaries of the auroral ovals for one Kp value and one time. Ovals reads and checks
 * the options, loads the chosen magnetic pole epoch into a frame, and takes the sidereal time and
 * the Sun's right ascension for that time. MakeOvals turns these into an OvalState, and PrintBand
 * writes its bands sample by sample. The options are settled before the first line is printed, so
 * a usage error leaves no partial table.
 */
#include <chrono>
#include <ostream>
#include <string>

#include "astro/bodies.h"
#include "astro/timescales.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "ovals/ovals.h"

namespace velmora::cli {

namespace {

TDateTime Now() {
    using namespace std::chrono;
    // The count is taken as a double, so fractions of a second survive the conversion.
    return FromUnixSeconds(duration<double>(system_clock::now().time_since_epoch()).count());
}

void PrintBand(std::ostream& out, const char* tag, const OvalBand& b) {
    for (int i = 0; i < kOvalSamples; ++i) {
        const auto k = static_cast<std::size_t>(i);
        // All the arrays of a band share one index, so a line describes the two boundaries at the
        // same magnetic local time: colatitudes first, then the geographic points in the same
        // order.
        out << tag << ' ' << i << ' ' << Num(OvalSampleMlt24(i), 6) << ' ' << Num(b.EquatorwardColatitude[k])
            << ' ' << Num(b.PolewardColatitude[k]) << ' ' << Num(b.Equatorward[k].Latitude) << ' '
            << Num(b.Equatorward[k].Longitude) << ' ' << Num(b.Poleward[k].Latitude) << ' '
            << Num(b.Poleward[k].Longitude) << '\n';
    }
}

int Ovals(const Words& words, std::ostream& out) {
    const Args args(words, {"model", "kp", "utc", "epoch"});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
    const std::string model = args.Require("model");
    if (model != "starkov" && model != "soraas")
        throw UsageError("--model must be starkov or soraas, got '" + model + "'");
    const double kp = args.Number("kp", 0, 9);
    const TDateTime t = args.Utc("utc", Now());
    const std::string epoch = args.Get("epoch").value_or("2020");
    const int epochIndex = MagEpochIndex(epoch.c_str());
    // A negative index marks an unknown epoch name and has to be stopped here, before
    // MagEpochChange receives it.
    if (epochIndex < 0) throw UsageError("--epoch must be 2020, 2012 or 1965, got '" + epoch + "'");

    GeomagneticFrame frame;
    MagEpochChange(frame, epochIndex);
    Ephemeris eph;
    // The inputs below read the Sun from this table, so it must be brought to time t first.
    UpdateBodies(eph, t);
    const OvalInputs in{kp, GreenwichSiderealTimeDeg(JulianDate(t)), eph.Bodies[kSun].RA};
    OvalState state;
    MakeOvals(model == "soraas" ? OvalModel::Soraas : OvalModel::Starkov, state, in, frame);
    PrintBand(out, "N", state.ElectronNorth);
    PrintBand(out, "S", state.ElectronSouth);
    // The flag in the state decides this, not the model name, so proton lines appear only when
    // MakeOvals has set it.
    if (state.ProtonOvalsVisible) {
        PrintBand(out, "PN", state.ProtonNorth);
        PrintBand(out, "PS", state.ProtonSouth);
    }
    return 0;
}

}  // namespace

VELMORA_CLI_COMMAND("ovals", &Ovals, "auroral oval boundaries of both hemispheres for a Kp and time",
                    "velmora-cli ovals --model starkov|soraas --kp K [--utc YYYY-MM-DDTHH:MM:SS]\n"
                    "                  [--epoch 2020|2012|1965]\n"
                    "  Kp 0..9; --utc defaults to now, --epoch (magnetic poles) to 2020.\n"
                    "  Per hemisphere 241 lines, one per magnetic local time sample i (MLT 12 - i/10 h,\n"
                    "  printed as <mlt> in hours 0..24: 12 at i = 0 and 240, 0 at i = 120):\n"
                    "  N|S <i> <mlt> <colat_eq> <colat_pol> <lat_eq> <lon_eq> <lat_pol> <lon_pol>\n"
                    "  colatitudes in degrees from the magnetic pole, geographic latitude and longitude\n"
                    "  of the equatorward and poleward boundary. The soraas model adds the proton ovals\n"
                    "  as PN|PS lines of the same form.");

}  // namespace velmora::cli
