#pragma once
// Small file helpers shared by the readers and writers of settings,
// forecast and catalogue files.

#include <string>
#include <string_view>

namespace velmora {

// Writes `text` to `path` through a temporary file in the same folder and
// a rename, so readers see the old or the new file, never half of one.
// False (with a reason) when any step fails; the old file is then intact.
bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* error = nullptr);

// Reads at most `limit` bytes of a file. False when it cannot be opened.
bool ReadSmallFile(const std::string& path, std::string& text, size_t limit = 4 * 1024 * 1024);

}  // namespace velmora
