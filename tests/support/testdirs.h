#pragma once
// Folders for test output (screenshots, rendered pictures) and fresh
// temporary data folders.

#include <filesystem>
#include <string>

namespace velmora::test {

// <build>/test-output/<sub>, created on demand.
inline std::filesystem::path OutputDir(const std::string& sub = {}) {
    std::filesystem::path p = VELMORA_TEST_OUTPUT_DIR;
    if (!sub.empty()) p /= sub;
    std::filesystem::create_directories(p);
    return p;
}

inline std::filesystem::path SourceDir() { return VELMORA_SOURCE_DIR; }

}  // namespace velmora::test
