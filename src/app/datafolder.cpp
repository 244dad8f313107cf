/*
 * Builds the paths under one data folder and fills it on demand. The folder is worked out anew on
 * each call, so a changed environment variable takes effect at once.
 */
#include "app/datafolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace velmora {

QString DataFolder() {
    const QByteArray overrideFolder = qgetenv("VELMORA_DATA_FOLDER");
    if (!overrideFolder.isEmpty()) return QString::fromLocal8Bit(overrideFolder);
    QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (docs.isEmpty()) docs = QDir::homePath();
    return docs + "/Velmora";
}

QString SnapshotFolder() {
    return DataFolder() + "/Snapshots";
}

bool EnsureDataFolder() {
    return QDir().mkpath(DataFolder());
}

bool InstallResourceFile(const QString& resource, const QString& fileName) {
    const QString target = DataFolder() + "/" + fileName;
    // An existing file is left as it is, even when it differs from the resource.
    if (QFileInfo::exists(target)) return true;
    if (!EnsureDataFolder()) return false;
    QFile in(resource);
    if (!in.open(QIODevice::ReadOnly)) return false;
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) return false;
    out.write(in.readAll());
    // commit() also fails after an earlier write error, which is why the write's result is not
    // tested.
    return out.commit();
}

}  // namespace velmora
