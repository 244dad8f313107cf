// The real-time solar wind at L1 and the hemispheric power.

#include <cmath>
#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "common/appformat.h"
#include "common/fileio.h"
#include "sources/solarwind.h"
#include "sources/swpc.h"

namespace velmora::cli {

namespace {

// Raises the reader's default limit of 4 MiB to 16 MiB, and turns a failed read into a UsageError
// so that callers need no check of their own.
std::string ReadProduct(const std::string& path) {
    std::string text;
    if (!ReadSmallFile(path, text, 16 * 1024 * 1024)) throw UsageError("cannot read '" + path + "'");
    return text;
}

// Gives "none" both for a group the minute lacks and for a NaN or infinite number, so an output
// line keeps all its keys whatever is missing.
std::string Value(bool has, double v, int decimals) {
    return has && std::isfinite(v) ? AppFormat::Fixed(v, decimals) : std::string("none");
}

// "2026-09-11T12:20:00" (seconds always 00: the products count minutes).
std::string Minute(TDateTime t) { return swpc::FormatIso(MinuteTime(MinuteNumber(t))); }

// Reads and checks the given files before writing anything, so a bad file ends in a UsageError
// with no partial output. Either option may be left out, but not both.
int SolarWind(const Words& words, std::ostream& out) {
    const Args args(words, {"mag", "wind"});
    if (!args.Positional().empty()) throw UsageError("unexpected '" + args.Positional()[0] + "'");
    if (!args.Has("mag") && !args.Has("wind")) throw UsageError("give --mag FILE, --wind FILE or both");
    // The series of an option that was not given stays empty and is merged as such.
    SolarWindSeries mag, wind;
    if (args.Has("mag")) {
        const swpc::SolarWindRead r = swpc::ReadSolarWindMag(ReadProduct(args.Require("mag")));
        if (!r.ok) throw UsageError("invalid magnetometer file: " + r.error);
        mag = r.samples;
    }
    if (args.Has("wind")) {
        const swpc::SolarWindRead r = swpc::ReadSolarWindPlasma(ReadProduct(args.Require("wind")));
        if (!r.ok) throw UsageError("invalid plasma file: " + r.error);
        wind = r.samples;
    }
    // After the merge, HasMag guards bt and bz while HasPlasma guards speed and density. A minute
    // known only to the magnetometer therefore ends in "speed=none density=none".
    const SolarWindSeries series = MergeSolarWind(mag, wind);
    for (const SolarWindSample& s : series)
        out << Minute(s.Time) << " bt=" << Value(s.HasMag, s.Bt, 2) << " bz=" << Value(s.HasMag, s.Bz, 2)
            << " speed=" << Value(s.HasPlasma, s.Speed, 1) << " density=" << Value(s.HasPlasma, s.Density, 2) << "\n";
    // A null result means there is no Bz to report, and the summary line is still written, as
    // "summary none".
    if (const SolarWindSample* newest = NewestBz(series))
        out << "summary time=" << Minute(newest->Time) << " bz=" << AppFormat::Fixed(newest->Bz, 2)
            << " south_minutes=" << SouthRunMinutes(series) << "\n";
    else
        out << "summary none\n";
    return 0;
}

// Knows no options: the file is the single positional word, and none or several are refused before
// anything is read.
int HemiPower(const Words& words, std::ostream& out) {
    const Args args(words, {});
    if (args.Positional().size() != 1) throw UsageError("give exactly one file");
    const swpc::HemiPowerRead r = swpc::ReadHemiPower(ReadProduct(args.Positional()[0]));
    if (!r.ok) throw UsageError("invalid hemispheric power: " + r.error);
    // The rows carry no presence flag, so Value gets true and only a value that is not finite
    // becomes "none". The power is written without decimals.
    for (const swpc::HemiPowerRow& row : r.rows)
        out << Minute(row.Observation) << " " << Minute(row.Forecast) << " north=" << Value(true, row.North, 0)
            << " south=" << Value(true, row.South, 0) << "\n";
    return 0;
}

}  // namespace

// Registration runs during static initialisation and stores a pointer to the function, which is
// how RunCli can reach it although it has internal linkage. The macro builds the variable's name
// from the line number, so both registrations can stand in one file.
VELMORA_CLI_COMMAND("solarwind", &SolarWind, "the one-minute solar wind at L1 (magnetometer and plasma JSON)",
                    "velmora-cli solarwind [--mag FILE] [--wind FILE]\n"
                    "  Reads json/rtsw/rtsw_mag_1m.json and/or rtsw_wind_1m.json of the public\n"
                    "  forecasting service (array of objects or header-row shape; at least one file)\n"
                    "  and prints, oldest first, one line per minute with an active row of quality 0:\n"
                    "  YYYY-MM-DDTHH:MM:00 bt=<nT> bz=<nT GSM> speed=<km/s> density=<1/cm3>\n"
                    "  (none where that file has no such row or the value is null), then\n"
                    "  summary time=<newest minute with a Bz> bz=<nT> south_minutes=<run of Bz < 0>\n"
                    "  or summary none.\n"
                    "  Bad input: a one-line reason and exit code 2.");

VELMORA_CLI_COMMAND("hemipower", &HemiPower, "the hemispheric power nowcast (text)",
                    "velmora-cli hemipower FILE\n"
                    "  Reads text/aurora-nowcast-hemi-power.txt of the public forecasting service and\n"
                    "  prints one line per row: <observation> <forecast> north=<GW> south=<GW>\n"
                    "  (times YYYY-MM-DDTHH:MM:SS UT; none for a missing value).\n"
                    "  Bad input: a one-line reason and exit code 2.");

}  // namespace velmora::cli
