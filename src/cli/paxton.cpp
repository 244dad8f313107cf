/*
 * Renders the auroral intensity map for one Kp value and time and saves it as a PNG file. Paxton
 * gathers the sidereal time and the Sun's right ascension and declination, gives them to
 * RenderPaxtonImage, saves the picture and reports its size and how many pixels carry aurora.
 */
#include <chrono>
#include <stdexcept>
#include <ostream>
#include <string>

#include <QImage>
#include <QString>

#include "astro/bodies.h"
#include "astro/timescales.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "ovals/paxtonpicture.h"

namespace velmora::cli {

namespace {

TDateTime Now() {
    using namespace std::chrono;
    return FromUnixSeconds(duration<double>(system_clock::now().time_since_epoch()).count());
}

int Paxton(const Words& words, std::ostream& out) {
    const Args args(words, {"kp", "utc", "png"});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
    const double kp = args.Number("kp", 0, 9);
    const TDateTime t = args.Utc("utc", Now());
    const std::string png = args.Require("png");
    if (png.empty()) throw UsageError("--png needs a file name");

    Ephemeris eph;
    // Must run before the inputs are built, since they read the Sun's place from this table.
    UpdateBodies(eph, t);
    const PaxtonInputs in{kp, double(GreenwichSiderealTimeDeg(JulianDate(t))), double(eph.Bodies[kSun].RA),
                          double(eph.Bodies[kSun].DEC)};
    const QImage img = RenderPaxtonImage(in);
    // The format is named outright, so the file is a PNG whatever its suffix. A missing picture
    // and a failed save give the same error.
    if (img.isNull() || !img.save(QString::fromStdString(png), "PNG"))
        throw std::runtime_error("cannot write '" + png + "'");
    // The comparison adds 1 for each pixel that is not fully transparent, however faint it is.
    int lit = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) lit += qAlpha(img.pixel(x, y)) > 0;
    out << "wrote " << png << " (" << img.width() << "x" << img.height() << ", " << lit << " pixels with aurora)\n";
    return 0;
}

}  // namespace

VELMORA_CLI_COMMAND("paxton", &Paxton, "the auroral intensity map (Zhang-Paxton) as a PNG texture",
                    "velmora-cli paxton --kp K [--utc YYYY-MM-DDTHH:MM:SS] --png FILE\n"
                    "  Kp 0..9; --utc defaults to now. Writes the 360 x 180 texture (column 0 at\n"
                    "  longitude -180, row 0 at the north pole; transparent where there is no aurora).");

}  // namespace velmora::cli
