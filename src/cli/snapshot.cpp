// velmora-cli snapshot: the pictures of the snapshot cycle without a window,
// for tour operators who publish them on a web page.

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <memory>
#include <ostream>

#include "astro/bodies.h"
#include "astro/stars.h"
#include "astro/timescales.h"
#include "cli/args.h"
#include "cli/commands.h"
#include "cli/stationname.h"
#include "common/fileio.h"
#include "globe/globepicture.h"
#include "ovals/geomagnetic.h"
#include "ovals/ovals.h"
#include "sites/stations.h"
#include "sky/skypictures.h"
#include "spaceweather/forecast.h"
#include "spaceweather/kpplot.h"
#include "sun/sunday.h"
#include "sun/sunpictures.h"

namespace velmora::cli {

namespace {

// Pictures need a GUI application. With a display it uses the display (the
// globe's OpenGL comes from there); a display that cannot be reached falls
// back to drawing off-screen instead of ending the program, and without a
// display it draws off-screen.
void EnsureGuiApplication() {
    // Qt allows one application object per process, so an existing one is used as it is.
    if (QCoreApplication::instance()) return;
    // A platform chosen by the user in the environment is respected; the choices below apply only
    // when the variable is unset or empty.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "xcb;offscreen");
        else if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            qputenv("QT_QPA_PLATFORM", "wayland;offscreen");
        else
            qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // QGuiApplication keeps referring to argc and argv after its constructor returns, so they are
    // static like the application itself. Plain locals would be gone while Qt still uses them.
    static int argc = 1;
    static char name[] = "velmora-cli";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(argc, argv);
}

// A station name as part of a file name: anything but letters, digits,
// blanks, "-" and "_" becomes "_".
QString SafeFilePart(const std::string& name) {
    QString out;
    // The letter test follows Unicode, so "ø" stays as it is, while a slash becomes "_" and cannot
    // add a directory level to the path.
    for (const QChar c : QString::fromStdString(name))
        out += (c.isLetterOrNumber() || c == ' ' || c == '-' || c == '_') ? c : QChar('_');
    return out.isEmpty() ? QString("station") : out;
}

bool SaveJpeg(const QImage& picture, const QString& path) {
    // JPEG has no transparency. Painting the picture over black first gives its transparent parts
    // a defined colour.
    QImage flat(picture.size(), QImage::Format_RGB32);
    flat.fill(Qt::black);
    QPainter p(&flat);
    p.drawImage(0, 0, picture);
    // Painting has to be finished before the image is saved.
    p.end();
    return flat.save(path, "JPG");
}

int Snapshot(const Words& words, std::ostream& out) {
    const Args args(words, {"out", "station", "utc", "kp", "forecast"});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
    const QString dir = QString::fromStdString(args.Require("out"));
    // Without --utc the present time is used in whole seconds. This one value serves the bodies,
    // the sky, the sun plot and the forecast plot, so the pictures of a run belong together.
    const TDateTime t = args.Utc("utc", FromUnixSeconds(static_cast<double>(std::time(nullptr))));
    const double kp = args.Number("kp", 0, 9, 3.0);

    TStation stations = DefaultStations();
    // A name replaces the full list by a list of one, so the loop below needs no special case. An
    // unknown name ends here with a usage error.
    if (const auto name = args.Get("station")) stations = {BuiltInStation(*name)};
    KpForecast forecast;
    bool haveForecast = false;
    if (const auto file = args.Get("forecast")) {
        std::string text;
        // The last argument limits the file to 1 MiB.
        if (!ReadSmallFile(*file, text, 1024 * 1024)) throw UsageError("cannot read '" + *file + "'");
        const ServerForecast f = ParseServerForecast(text);
        if (f.code != kForecastOk) throw UsageError(ForecastStatusText(f.code));
        forecast = f.forecast;
        haveForecast = true;
    }
    // mkpath also creates missing parent directories and succeeds when the directory is already
    // there.
    if (!QDir().mkpath(dir)) throw UsageError("cannot create '" + dir.toStdString() + "'");

    // Comes after the option checks, so a mistake on the command line is reported without starting
    // Qt, and before the first picture, since drawing relies on the application.
    EnsureGuiApplication();
    SkyCatalogue catalogue;
    LoadSkyCatalogue(catalogue);
    Ephemeris eph;
    SetBodyLinks(eph);
    UpdateBodies(eph, t);
    const long double gst = GreenwichSiderealTimeDeg(JulianDate(t));
    GeomagneticFrame frame;
    OvalState ovals;
    // The globe, drawn off screen where the platform gives OpenGL.
    GlobePicture globe;
    QString noGlobe;
    // A failure here is not an error of the command: the reason lands in noGlobe, is printed once,
    // and the loop leaves out only the globe pictures.
    const bool haveGlobe = globe.Initialize(&noGlobe);
    if (haveGlobe) {
        globe.InstallTextures(catalogue);
        Ephemeris placed = eph;  // the placement writes into its table
        globe.SetSky(placed, t, gst, eph.Bodies[kSun].RA, eph.Bodies[kSun].DEC);
        globe.SetMagneticPoles(frame.Poles);
    } else {
        out << "globe pictures skipped: " << noGlobe.toStdString() << "\n";
    }
    // Fills the state whose oval points the sky pictures read, and gets the globe's meshes as well
    // when there is a globe. It must run before the station loop, so that both are ready for the
    // first picture. The ovals depend on Kp and time but not on the station, so once is enough.
    MakeOvals(OvalModel::Starkov, ovals, {kp, gst, eph.Bodies[kSun].RA}, frame,
              haveGlobe ? globe.OvalMeshes() : nullptr);

    int written = 0;
    for (const Station_rec& st : stations) {
        const QString base = dir + "/" + SafeFilePart(st.Name);
        if (haveGlobe) {
            // The globe as the fly-to to the station leaves it.
            const QImage picture = globe.Render(st);
            // A picture that cannot be made or saved ends the whole run; the files written before
            // it stay in the directory.
            if (picture.isNull() || !SaveJpeg(picture, base + ".jpg"))
                throw std::runtime_error("cannot write " + (base + ".jpg").toStdString());
            ++written;
        }
        // The sky with the oval overhead.
        SkyViewInput sky;
        sky.ObserverLatitude = st.latitude;
        sky.ObserverLongitude = st.Longitude;
        sky.ClockTime = t;
        sky.Kp = kp;
        const SkyViewResult view = MakeSkyView(sky, eph, catalogue, SkySelection{});
        QImage skyPicture = view.Image;
        OvalSkyInput oval;
        oval.ObserverLatitude = st.latitude;
        oval.ObserverLongitude = st.Longitude;
        oval.ClockTime = t;
        // These are pointers into the ovals state, not copies, so the state has to outlive the
        // drawing call.
        oval.NorthOvalPoints = &ovals.NorthOvalPoints;
        oval.SouthOvalPoints = &ovals.SouthOvalPoints;
        const OvalSkyResult overlay = MakeOvalSkyImage(oval, eph);
        // When the oval is not visible from the station, the sky picture is saved without the
        // overlay.
        if (overlay.Visible && !overlay.Image.isNull()) {
            // The painter lives only inside this block, so it has let go of skyPicture before
            // SaveJpeg reads it.
            QPainter p(&skyPicture);
            p.setOpacity(overlay.OvalOverlayOpacity);
            p.drawImage(0, 0, overlay.Image);
        }
        if (!SaveJpeg(skyPicture, base + "asc.jpg")) throw std::runtime_error("cannot write " + (base + "asc.jpg").toStdString());
        // The sun view's elevation plot.
        SunMoonDay day;
        // The day is computed with a copy as its working table, while the plot takes its bodies
        // from eph.
        Ephemeris scratch = eph;
        ComputeSunMoonDay(day, scratch, st.latitude, st.Longitude, t);
        SunPlotInput plot;
        plot.Eph = eph;
        plot.Kp = kp;
        plot.StationLabel = QString::fromStdString(st.Name);
        if (!SaveJpeg(MakeSunMoonElevationplot(day, plot), base + "sun.jpg"))
            throw std::runtime_error("cannot write " + (base + "sun.jpg").toStdString());
        // The sky and the sun picture are counted together, after both are saved. A station adds
        // three with a globe and two without, so four stations with a globe and a forecast give 4
        // * 3 + 1 = 13.
        written += 2;
        UpdateBodies(eph, t);  // the sun view left the table at its last sample
    }
    if (haveForecast) {
        KpState s;
        s.Forecast = forecast;
        // Works on the state's own forecast, so the forecast is assigned first; the plot input is
        // then taken from the same state.
        GetCurrentKp3Day(s, t);
        if (!SaveJpeg(Make3DayKpPlot(KpPlotInputFrom(s, t)), dir + "/NOAAfcst.jpg"))
            throw std::runtime_error("cannot write the forecast picture");
        ++written;
    }
    out << written << " pictures written to " << dir.toStdString() << "\n";
    return 0;
}

}  // namespace

// The file names listed here are put together in Snapshot, so a changed suffix there has to be
// changed in this text too.
VELMORA_CLI_COMMAND("snapshot", &Snapshot, "globe, sky and sun pictures for every station, without a window",
                    "velmora-cli snapshot --out DIR [--station NAME] [--utc YYYY-MM-DDTHH:MM:SS] [--kp K]\n"
                    "                     [--forecast FILE]\n"
                    "  Writes <station>.jpg (the globe seen from above the station, 320 x 514),\n"
                    "  <station>asc.jpg (the sky with the oval overhead) and <station>sun.jpg\n"
                    "  (the sun view's plot) for every built-in station, or one, and NOAAfcst.jpg\n"
                    "  from a server forecast file. The globe needs OpenGL 3.3 (a display, or\n"
                    "  software rendering under a virtual one); without it the globe is skipped\n"
                    "  with a one-line message and the other pictures are still written.");

}  // namespace velmora::cli
