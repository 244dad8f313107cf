/*
 * Turns text bytes into lines and moves whole files between disk and memory, reporting failures as
 * one-line messages. ReadTextFile and WriteFileAtomic shorten the path through FileNameOf for
 * those messages, and no state is kept between calls.
 */
#include "sites/textfile.h"

#include "common/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace velmora {

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string current;
    bool open = false;  // characters seen since the last line end
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(current);
            current.clear();
            open = false;
            // Skips the LF of a CR LF pair, so "a\r\nb" gives "a" and "b" without an empty line
            // between them.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            current.push_back(c);
            open = true;
        }
    }
    // Adds an unterminated last line: "a\nb" gives two lines, "a\n" one, empty text none.
    if (open) lines.push_back(current);
    return lines;
}

bool ReadTextFile(const std::string& path, std::string& content, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        if (error) *error = "Cannot read " + FileNameOf(path) + ": " + std::strerror(errno);
        return false;
    }
    std::string data;
    char buf[8192];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
    // fread returns 0 at the end and on an error alike; ferror tells them apart and needs the
    // stream still open.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        if (error) *error = "Cannot read " + FileNameOf(path);
        return false;
    }
    // Assigned only after a complete read, so a failure leaves the caller's content untouched.
    content = std::move(data);
    return true;
}

std::string FileNameOf(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WriteFileAtomic(const std::string& path, std::string_view content) {
    std::string error;
    if (WriteFileAtomically(path, content, &error)) return {};
    // Name the file, not the whole path, in the message line.
    const std::string name = FileNameOf(path);
    // The last ": " starts the reason that is kept.
    const size_t colon = error.rfind(": ");
    return "Cannot write " + name + (colon == std::string::npos ? "" : error.substr(colon));
}

std::string PlaceNameRead(const std::string& name) {
    return name == "Mounio" ? "Muonio" : name;
}

}  // namespace velmora
