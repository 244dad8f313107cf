// velmora-cli argument handling: the input is split into words; commands
// that read a file get a temporary file holding the input itself.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "cli/commands.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    static const std::string file = "/tmp/velmora-fuzz-cli-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream f(file, std::ios::binary);
        f << text;
    }
    std::istringstream in(text);
    velmora::cli::Words words;
    std::string w;
    while (in >> w && words.size() < 16) words.push_back(w == "@FILE" ? file : w);
    // Only commands that compute or read; nothing that writes files.
    static const char* allowed[] = {"ephemeris", "forecast", "propagate", "ovals", "track", "catalogue"};
    if (words.empty()) return 0;
    bool ok = false;
    for (const char* a : allowed) ok = ok || words[0] == a;
    if (!ok) return 0;
    std::ostringstream out, err;
    velmora::cli::RunCli(words, out, err);
    return 0;
}
