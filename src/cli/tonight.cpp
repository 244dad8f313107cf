// velmora-cli tonight: the hourly aurora chance at a station for the next
// 72 hours, and the best window.

#include <chrono>
#include <cmath>
#include <ostream>

#include "cli/args.h"
#include "cli/commands.h"
#include "cli/stationname.h"
#include "common/appformat.h"
#include "common/fileio.h"
#include "ovals/ovals.h"
#include "sky/ovalicon.h"
#include "sources/metno.h"
#include "sources/nowcast.h"  // FormatIsoUtc
#include "sources/swpc.h"
#include "spaceweather/forecast.h"
#include "spaceweather/tonight.h"

namespace velmora::cli {

namespace {

std::string ReadInput(const std::string& path, std::size_t limit) {
    std::string text;
    if (!ReadSmallFile(path, text, limit)) throw UsageError("cannot read '" + path + "'");
    return text;
}

// The server's 49-line file or the application's local copy (48 lines).
KpForecast ReadAnyForecast(const std::string& path) {
    // Accepts two file forms under one option by trying one parser after the other on the same
    // text, so the user need not say which form it is.
    const std::string text = ReadInput(path, 1024 * 1024);
    const ServerForecast server = ParseServerForecast(text);
    if (server.code == kForecastOk) return server.forecast;
    KpForecast local;
    // The local form counts only when every slot was read; a shorter file falls through to the
    // error.
    if (ParseForecastFile(text, local) == kSlotCount) return local;
    // When both parsers refuse the file, the message gives the server parser's reason, even if the
    // file was meant as a local copy.
    throw UsageError("'" + path + "': " + ForecastStatusText(server.code));
}

// Rounds to the nearest whole number with halves away from zero, so 19.5 prints as 20. A printed
// value can therefore lie just above the exact one used for the best window.
std::string Percent(double v) { return std::to_string(std::lround(v)); }

int Tonight(const Words& words, std::ostream& out) {
    const Args args(words, {"station", "lat", "lon", "utc", "forecast", "swpc", "model", "clouds"});
    if (!args.Positional().empty()) throw UsageError("unexpected argument '" + args.Positional()[0] + "'");
    double lat = 0, lon = 0;
    if (const auto name = args.Get("station")) {
        if (args.Has("lat") || args.Has("lon")) throw UsageError("give --station or --lat and --lon, not both");
        const Station_rec s = BuiltInStation(*name);
        lat = static_cast<double>(s.latitude);
        lon = static_cast<double>(s.Longitude);
    } else {
        // Half a position is refused here, so lat and lon are both set whichever branch was taken.
        if (!args.Has("lat") || !args.Has("lon")) throw UsageError("give --station NAME or --lat DEG --lon DEG");
        lat = args.Number("lat", -90, 90);
        lon = args.Number("lon", -180, 360);
    }
    const std::string model = args.Get("model").value_or("starkov");
    if (model != "starkov" && model != "soraas")
        throw UsageError("--model must be starkov or soraas, got '" + model + "'");
    // Equal answers mean both files or neither, and either case is refused. The branches below
    // rely on exactly one being present.
    if (args.Has("swpc") == args.Has("forecast")) throw UsageError("give --forecast FILE or --swpc FILE");
    using namespace std::chrono;
    const TDateTime now = FromUnixSeconds(duration<double>(system_clock::now().time_since_epoch()).count());

    TonightInput in;
    in.Latitude = lat;
    in.Longitude = lon;
    // Starts the timeline on a whole hour, so a run at 18:40 begins with the row for 18:00.
    in.Start = WholeHour(args.Utc("utc", now));
    if (const auto swpc = args.Get("swpc")) {
        // The local variable swpc does not hide the namespace here, because a name in front of
        // "::" is looked up only among namespaces and types.
        const swpc::ThreeDayForecast f = swpc::ParseThreeDayForecast(ReadInput(*swpc, 1024 * 1024));
        if (f.code != kForecastOk) throw UsageError("'" + *swpc + "': " + ForecastStatusText(f.code));
        in.Forecast = f.forecast;
    } else {
        in.Forecast = ReadAnyForecast(*args.Get("forecast"));
    }
    // Declared outside the block because the lambda below keeps a reference to it and is called
    // later, from TonightTimeline.
    CloudSeries clouds;
    if (const auto file = args.Get("clouds")) {
        CloudParse c = ParseLocationForecast(ReadInput(*file, 4 * 1024 * 1024));
        if (!c.ok) throw UsageError("'" + *file + "': " + c.error);
        clouds = std::move(c.series);
        // Set only when a cloud file was given. Otherwise the function stays empty, and the rows
        // show the clouds as unknown.
        in.CloudCover = [&clouds](TDateTime t) { return CloudCoverAt(clouds, t); };
    }
    const GeomagneticFrame frame;
    const OvalModel ovalModel = model == "soraas" ? OvalModel::Soraas : OvalModel::Starkov;
    // Captures the model, the frame and the position by reference. They are locals of this
    // function and still exist when TonightTimeline calls back, but a copy of this input must not
    // be used after Tonight returns. Kp, time and the Sun's place come with each query, so the
    // same function serves all hours.
    in.OvalChance = [&](const OvalChanceQuery& q) {
        return IconOvalChance(ovalModel, frame, lat, lon, q.Kp, q.Time, q.SunRA, q.SunElevation);
    };

    const std::vector<TonightHour> hours = TonightTimeline(in);
    for (const TonightHour& h : hours) {
        // The first 19 characters are the date and time down to the second, as in
        // 2030-01-05T18:00:00; whatever follows is cut. Kp, oval and chance depend on the forecast
        // and turn to "none" together, while the Sun and Moon are printed for every hour.
        out << FormatIsoUtc(h.Time).substr(0, 19) << " kp=" << (h.HasForecast ? Num(h.Kp, 2) : "none")
            << " sun=" << Num(h.SunElevation, 1) << " moon=" << Num(h.MoonElevation, 1) << "/"
            << Percent(h.MoonIlluminated) << " clouds=" << (h.CloudsKnown ? Percent(h.CloudCover) : "unknown")
            << " oval=" << (h.HasForecast ? std::to_string(h.OvalChance) : "none")
            << " chance=" << (h.HasForecast ? Percent(h.Chance) : "none") << "\n";
    }
    // Chosen from the same hours that were just printed, so the window can be checked against the
    // rows above it.
    const TonightWindow best = BestWindow(hours);
    if (best.Found)
        out << "best=" << FormatIsoUtc(best.Start).substr(0, 19) << ".." << FormatIsoUtc(best.End).substr(0, 19)
            << " chance=" << Percent(best.Chance) << "\n";
    else
        out << "best=none\n";
    return 0;
}

}  // namespace

// The 72 hours and the 20 % limit described here are not set in Tonight; they belong to
// TonightTimeline and BestWindow, and this text has to follow them.
VELMORA_CLI_COMMAND("tonight", &Tonight, "hour-by-hour aurora chance at a station for the next 72 hours",
                    "velmora-cli tonight (--station NAME | --lat DEG --lon DEG) [--utc YYYY-MM-DDTHH:MM:SS]\n"
                    "                    (--forecast FILE | --swpc FILE) [--model starkov|soraas] [--clouds FILE]\n"
                    "  72 whole hours from --utc (default: now) rounded down to the hour. --forecast is\n"
                    "  the data server's 49-line file or the local copy VLMRFCST.txt, --swpc the public\n"
                    "  forecasting service's 3-day-forecast.txt; --clouds a MET\n"
                    "  Norway locationforecast compact body (clouds unknown without it). One line per\n"
                    "  hour: <UT> kp=<Kp> sun=<elev> moon=<elev>/<illuminated %> clouds=<%>|unknown\n"
                    "  oval=<%> chance=<%> (kp, oval and chance are \"none\" outside the forecast), then\n"
                    "  best=<start>..<end> chance=<%> for the best run of hours at 20 % or more, or\n"
                    "  best=none. chance = oval x darkness x moonlight x clear sky (see the help page).");

}  // namespace velmora::cli
