#pragma once
// Line-oriented text files of the settings folder: reading with any of the
// line ends CR, LF or CR LF, and replacing a file in one step so that a
// crash or a full disk never leaves a half-written file behind.

#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// Splits text into lines. CR, LF and CR LF each end a line; a line end at
// the very end of the text does not start another (empty) line.
std::vector<std::string> SplitLines(std::string_view text);

// Reads a whole file. Returns false (and an error text) when it cannot be
// opened or read.
bool ReadTextFile(const std::string& path, std::string& content, std::string* error = nullptr);

// Writes `content` into a temporary file next to `path`, flushes it to disk
// and renames it over `path`. Returns an empty string on success, otherwise
// a one-line error naming the file; on failure `path` is left as it was.
std::string WriteFileAtomic(const std::string& path, std::string_view content);

// The last path component ("VLMRINID.txt" of "/x/y/VLMRINID.txt").
std::string FileNameOf(const std::string& path);

// A place name as read from a station or camera file, with the misspelt
// names that earlier built-in lists wrote ("Mounio") read as they should be.
std::string PlaceNameRead(const std::string& name);

}  // namespace velmora
