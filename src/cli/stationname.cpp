/*
 * Finds a built-in station by comparing folded keys of the names instead of the names themselves.
 */
#include "cli/stationname.h"

#include <QString>

#include "cli/args.h"

namespace velmora::cli {

namespace {

QString NameKey(const std::string& name) {
    QString folded;
    for (const QChar c : QString::fromStdString(name).normalized(QString::NormalizationForm_D)) {
        // Decomposition splits "é" into "e" and a combining accent, and dropping the accent leaves
        // the plain letter. "ø", "æ" and "ß" do not decompose, so they are replaced by hand below.
        if (c.category() == QChar::Mark_NonSpacing) continue;
        if (c == QChar(0x00F8) || c == QChar(0x00D8)) folded += 'o';        // ø Ø
        else if (c == QChar(0x00E6) || c == QChar(0x00C6)) folded += "ae";  // æ Æ
        else if (c == QChar(0x00DF)) folded += "ss";                        // ß
        else folded += c;
    }
    return folded.toCaseFolded().trimmed();
}

}  // namespace

Station_rec BuiltInStation(const std::string& name) {
    // The first match in list order wins.
    for (const Station_rec& s : DefaultStations())
        if (NameKey(s.Name) == NameKey(name)) return s;
    throw UsageError("no built-in station is called '" + name + "'");
}

}  // namespace velmora::cli
