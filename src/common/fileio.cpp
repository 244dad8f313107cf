/*
 * Replaces whole files through a temporary one and reads files up to a size limit. The writer goes
 * through create, write, sync, close and rename in that order, and a failure before the rename
 * removes the temporary file. Both functions report failure by returning false.
 */
#include "common/fileio.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace velmora {

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string* error) {
    // A unique temporary file in the same folder, written completely and
    // flushed to disk, then renamed over the old file; the folder is synced
    // so the rename itself survives a crash.
    std::string tmpl = path + ".tmpXXXXXX";
    // mkstemp overwrites the X characters in place, so it needs a writable, zero-terminated copy.
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const int fd = ::mkstemp(buf.data());
    if (fd < 0) {
        if (error) *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::string tmp(buf.data());
    // The error number is passed in by value because close and unlink may change errno before the
    // message is built.
    auto fail = [&](int err, bool closeFd) {
        if (closeFd) ::close(fd);
        ::unlink(tmp.c_str());
        if (error) *error = "cannot write " + path + ": " + std::strerror(err);
        return false;
    };
    ::fchmod(fd, 0644);
    size_t done = 0;
    while (done < text.size()) {
        // write may take only part of the data, so the loop continues from what was accepted.
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0) {
            if (errno == EINTR) continue;
            return fail(errno, true);
        }
        done += static_cast<size_t>(w);
    }
    if (::fsync(fd) != 0) return fail(errno, true);
    // The descriptor is not closed a second time after a failed close, as its number could already
    // be in use elsewhere.
    if (::close(fd) != 0) return fail(errno, false);
    if (::rename(tmp.c_str(), path.c_str()) != 0) return fail(errno, false);
    const size_t slash = path.find_last_of('/');
    // "a.txt" gives ".", and "/a.txt" gives "/" instead of an empty name.
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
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
    // Whole blocks are appended, so the last one can overshoot the limit and is cut back.
    if (text.size() > limit) text.resize(limit);
    return true;
}

}  // namespace velmora
