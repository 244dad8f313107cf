#pragma once
// The addresses Velmora talks to, kept in a plain-text file in the data
// folder ("key = value" lines, "#" comments) so a user can point the
// application at their own data server. A missing file is written from the
// built-in defaults; unknown keys are ignored, missing keys keep defaults.

#include <QString>

namespace velmora {

struct HostConfig {
    // Base address of the data server (forecast, alerts, cameras, element
    // sets). The built-in value is a placeholder that fails cleanly until
    // the user sets a real server.
    QString dataServer = "https://data-server.invalid";
    QString encyclopedia = "https://en.m.wikipedia.org";
    QString satelliteInfo = "https://satellite-info.invalid";  // set to a satellite-information site
    QString reverseGeocoding = "https://nominatim.openstreetmap.org";
    QString weatherMap = "https://www.yr.no";
    QString forecastService = "https://www.swpc.noaa.gov";
    QString demoVideo = "https://video.invalid";  // set to the demonstration video
    // Where the Kp forecast, alerts and element sets come from: "public"
    // (the public services below) or "server" (the data server above).
    QString sources = "public";
    QString swpc = "https://services.swpc.noaa.gov";  // space weather products
    QString celestrak = "https://celestrak.org";       // element sets (GP data)
    QString metno = "https://api.met.no";              // point weather forecasts
    // A contact address (e-mail or web page) sent with every request, as the
    // public services ask of their users; empty sends none.
    QString contact;
    int connectTimeoutMs = 5000;
    int responseTimeoutMs = 15000;

    bool UsesPublicSources() const { return sources != "server"; }
};

extern const char* const kHostConfigFileName;  // "VLMRHOST.txt"

// Reads the file; a missing or unreadable file gives the defaults.
HostConfig ReadHostConfig(const QString& path);
// Text of the file for a configuration, with comments explaining each key.
QString HostConfigText(const HostConfig& c);
// Writes the defaults when the file is missing. False when it cannot.
bool EnsureHostConfig(const QString& path);
// False for an address no user has set: empty, not a web address, or on a
// reserved placeholder host ("*.invalid", as the built-in defaults are).
bool HostConfigured(const QString& address);
// `html` with every link to a web address that is not configured (see
// HostConfigured) turned into its plain text: the anchor goes, its content
// stays. Links within the page or to its own files (relative addresses,
// "#" fragments) stay as they are.
QString WithoutUnconfiguredLinks(const QString& html);
// Replaces the file with the text of `c` through a temporary file and a
// rename. False (with a reason) when it cannot; the old file is then intact.
bool WriteHostConfig(const QString& path, const HostConfig& c, QString* error = nullptr);

}  // namespace velmora
