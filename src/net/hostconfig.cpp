/*
 * Reads and writes a plain "key = value" settings file of server addresses and time-outs, and
 * judges which addresses count as set. Reading starts from the built-in defaults and overrides
 * them line by line, so a missing file or a partial one still gives a full configuration. One
 * function produces the file's text for both writers, and its keys must match those the reader
 * compares against. The link filter for HTML relies on the same address test.
 */
#include "net/hostconfig.h"

#include <QUrl>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextStream>

namespace velmora {

// The extern declaration in the header gives this constant external linkage; a const pointer at
// namespace scope would otherwise be private to this file.
const char* const kHostConfigFileName = "VLMRHOST.txt";

// Copies the page piecewise: `from` marks the end of what has been dealt with so far.
QString WithoutUnconfiguredLinks(const QString& html) {
    // <a ... href="..." ...>content</a>, the address quoted either way.
    static const QRegularExpression anchor(
        R"re(<a\b[^>]*?\bhref\s*=\s*(?:"([^"]*)"|'([^']*)')[^>]*>(.*?)</a\s*>)re",
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    qsizetype from = 0;
    for (auto it = anchor.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A group that took no part in the match is null, which tells a single-quoted address from
        // a double-quoted one.
        const QString href = m.captured(1).isNull() ? m.captured(2) : m.captured(1);
        const QUrl u(href.trimmed());
        // `from` stays put for a kept link, so the next copy, or the one after the loop, takes it
        // along unchanged.
        if (u.isRelative() || HostConfigured(href)) continue;
        out += html.mid(from, m.capturedStart() - from);
        out += m.captured(3);
        from = m.capturedEnd();
    }
    out += html.mid(from);
    return out;
}

bool HostConfigured(const QString& address) {
    const QUrl u(address.trimmed());
    const QString host = u.host().toLower();
    if (!u.isValid() || (u.scheme() != "http" && u.scheme() != "https") || host.isEmpty()) return false;
    // The dot matters: "data-server.invalid" is refused, while "notinvalid" passes.
    return host != "invalid" && !host.endsWith(".invalid");
}

HostConfig ReadHostConfig(const QString& path) {
    HostConfig c;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return c;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine(4096)).trimmed();
        if (line.isEmpty() || line.startsWith('#')) continue;
        // Splits at the first "=", so "contact = a=b" gives the value "a=b".
        const int eq = line.indexOf('=');
        // Drops lines without "=" (-1) and those with nothing before it (0).
        if (eq <= 0) continue;
        const QString key = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        bool ok = false;
        // A repeated key overrides the earlier line, and an empty text value replaces the default.
        if (key == "data_server") c.dataServer = value;
        else if (key == "encyclopedia") c.encyclopedia = value;
        else if (key == "satellite_info") c.satelliteInfo = value;
        else if (key == "reverse_geocoding") c.reverseGeocoding = value;
        else if (key == "weather_map") c.weatherMap = value;
        else if (key == "forecast_service") c.forecastService = value;
        else if (key == "demo_video") c.demoVideo = value;
        else if (key == "sources") {
            // Any other word, "Public" included, leaves the setting as it was.
            if (value == "public" || value == "server") c.sources = value;
        } else if (key == "swpc") c.swpc = value;
        else if (key == "celestrak") c.celestrak = value;
        else if (key == "metno") c.metno = value;
        else if (key == "contact") c.contact = value;
        else if (key == "connect_timeout_ms") {
            const int v = value.toInt(&ok);
            // "0", "-5" and "5s" all leave the time-out unchanged.
            if (ok && v > 0) c.connectTimeoutMs = v;
        } else if (key == "response_timeout_ms") {
            const int v = value.toInt(&ok);
            if (ok && v > 0) c.responseTimeoutMs = v;
        }
    }
    // Paths get joined to these bases with a slash of their own, so trailing ones go.
    for (QString* base : {&c.dataServer, &c.swpc, &c.celestrak, &c.metno})
        while (base->endsWith('/')) base->chop(1);
    return c;
}

QString HostConfigText(const HostConfig& c) {
    QString s;
    QTextStream o(&s);
    o << "# Velmora addresses. Edit and restart Velmora to use them.\n"
         "# data_server: the server that publishes the Kp forecast, alerts, the all-sky\n"
         "# camera list and the element sets (paths /index.html, Quicklooks/Orbelin/...).\n"
      << "data_server = " << c.dataServer << "\n"
      << "# Web pages opened in your browser.\n"
      << "encyclopedia = " << c.encyclopedia << "\n"
      << "satellite_info = " << c.satelliteInfo << "\n"
      << "reverse_geocoding = " << c.reverseGeocoding << "\n"
      << "weather_map = " << c.weatherMap << "\n"
      << "forecast_service = " << c.forecastService << "\n"
      << "demo_video = " << c.demoVideo << "\n"
      << "# Where the Kp forecast, alerts and element sets come from: public (NOAA's\n"
         "# Space Weather Prediction Center and CelesTrak) or server (data_server above).\n"
      << "sources = " << c.sources << "\n"
      << "# Public services (base addresses).\n"
      << "swpc = " << c.swpc << "\n"
      << "celestrak = " << c.celestrak << "\n"
      << "metno = " << c.metno << "\n"
      << "# A contact address (e-mail or web page) sent with every request; may be empty.\n"
      << "contact = " << c.contact << "\n"
      << "# Network time-outs in milliseconds.\n"
      << "connect_timeout_ms = " << c.connectTimeoutMs << "\n"
      << "response_timeout_ms = " << c.responseTimeoutMs << "\n";
    return s;
}

bool EnsureHostConfig(const QString& path) {
    // An existing file is left alone whatever it holds, which preserves the user's edits.
    if (QFileInfo::exists(path)) return true;
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(HostConfigText(HostConfig{}).toUtf8());
    // QSaveFile remembers a failed write, so this result covers the write above too.
    return f.commit();
}

bool WriteHostConfig(const QString& path, const HostConfig& c, QString* error) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    f.write(HostConfigText(c).toUtf8());
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

}  // namespace velmora
