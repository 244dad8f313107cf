#pragma once
// Runs a velmora-cli command line in-process and captures what it prints.

#include <sstream>
#include <string>

#include "cli/commands.h"

namespace velmora::test {

struct CliResult {
    int code = 0;
    std::string out, err;
};

inline CliResult RunCliCapture(const cli::Words& words) {
    std::ostringstream o, e;
    const int code = cli::RunCli(words, o, e);
    return {code, o.str(), e.str()};
}

}  // namespace velmora::test
