#include "common/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <unistd.h>

namespace velmora {

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* error) {
    const std::string tmp = path + ".tmp";
    std::FILE* fp = std::fopen(tmp.c_str(), "wb");
    if (!fp) {
        if (error) *error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
        return false;
    }
    const bool wrote = std::fwrite(text.data(), 1, text.size(), fp) == text.size();
    const bool flushed = std::fflush(fp) == 0 && fsync(fileno(fp)) == 0;
    const bool closed = std::fclose(fp) == 0;
    if (!wrote || !flushed || !closed) {
        if (error) *error = std::string("cannot write ") + tmp + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        if (error) *error = std::string("cannot replace ") + path + ": " + std::strerror(errno);
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool ReadSmallFile(const std::string& path, std::string& text, size_t limit) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    text.clear();
    char buf[4096];
    while (in && text.size() < limit) {
        in.read(buf, sizeof buf);
        text.append(buf, static_cast<size_t>(in.gcount()));
    }
    if (text.size() > limit) text.resize(limit);
    return true;
}

}  // namespace velmora
