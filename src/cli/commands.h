#pragma once
// The subcommands of velmora-cli. Each takes the words after its name,
// writes plain text to `out` and returns the exit code; bad input throws
// UsageError.

#include <iosfwd>
#include <string>
#include <vector>

namespace velmora::cli {

using Words = std::vector<std::string>;

struct Command {
    const char* name;
    int (*run)(const Words& args, std::ostream& out);
    const char* summary;
    const char* usage;
};

int Ephemeris(const Words& args, std::ostream& out);

const std::vector<Command>& Commands();
// Runs a whole command line (argv without the program name); messages for
// the user go to `err`. Returns the process exit code.
int RunCli(const Words& argv, std::ostream& out, std::ostream& err);

}  // namespace velmora::cli
