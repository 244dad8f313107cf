#pragma once
// Where Velmora keeps its files: the documents folder + "/Velmora". Tests
// point it at a fresh temporary folder through VELMORA_DATA_FOLDER.

#include <QString>

namespace velmora {

QString DataFolder();
QString SnapshotFolder();
// Creates the data folder when missing; false when it cannot be created.
bool EnsureDataFolder();
// Writes the built-in resource `resource` into DataFolder()/fileName when
// that file is missing. The copy goes through a temporary file and a
// rename, so an interrupted start never leaves a half-written file.
// Returns true when the file exists afterwards.
bool InstallResourceFile(const QString& resource, const QString& fileName);

}  // namespace velmora
