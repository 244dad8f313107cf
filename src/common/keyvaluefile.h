#pragma once
// A small "key = value" text file of the data folder for options that have
// no place in the fixed settings lines (window state, source choices).
// Lines starting with "#" are comments; blanks around keys and values are
// dropped; a later line with the same key wins.

#include <map>
#include <string>

namespace velmora {

using KeyValues = std::map<std::string, std::string>;

// The window state and the options stored with it.
extern const char* const kWindowStateFileName;  // "VLMRWIN.txt"

// A missing or unreadable file gives no entries.
KeyValues ReadKeyValueFile(const std::string& path);
// Replaces the file atomically, keys in order. Keys may not contain "=" or
// line ends and values may not contain line ends: such entries are skipped.
bool WriteKeyValueFile(const std::string& path, const KeyValues& kv, std::string* error = nullptr);

}  // namespace velmora
