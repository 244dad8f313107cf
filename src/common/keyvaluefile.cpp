/*
 * Reads and writes a map of text options, one per line. The reader trims each line, skips what it
 * cannot use and splits the rest; the writer leaves out entries that would not survive that
 * reading and hands the finished text to WriteFileAtomically.
 */
#include "common/keyvaluefile.h"

#include "common/fileio.h"

namespace velmora {

const char* const kWindowStateFileName = "VLMRWIN.txt";

namespace {
std::string Trim(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    const size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
}  // namespace

KeyValues ReadKeyValueFile(const std::string& path) {
    KeyValues kv;
    std::string text;
    if (!ReadSmallFile(path, text, 1024 * 1024)) return kv;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        // The last line may lack a line end.
        if (end == std::string::npos) end = text.size();
        const std::string line = Trim(text.substr(pos, end - pos));
        pos = end + 1;
        if (line.empty() || line[0] == '#') continue;
        // Only the first "=" separates, so "a = b=c" gives the value "b=c".
        const size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        const std::string key = Trim(line.substr(0, eq));
        if (!key.empty()) kv[key] = Trim(line.substr(eq + 1));
    }
    return kv;
}

bool WriteKeyValueFile(const std::string& path, const KeyValues& kv, std::string* error) {
    std::string text = "# Velmora window state and options (written by the application).\n";
    for (const auto& [key, value] : kv) {
        // A key starting with "#" would be read back as a comment; the sign is refused anywhere in
        // a key.
        if (key.empty() || key.find_first_of("=\r\n#") != std::string::npos ||
            value.find_first_of("\r\n") != std::string::npos)
            continue;
        text += key + " = " + value + "\n";
    }
    return WriteFileAtomically(path, text, error);
}

}  // namespace velmora
