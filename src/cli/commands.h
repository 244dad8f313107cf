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

// All registered commands, sorted by name.
const std::vector<Command>& Commands();
// Adds a command; used through VELMORA_CLI_COMMAND at static-init time.
bool RegisterCommand(const Command& c);

#define VELMORA_CLI_CONCAT2(a, b) a##b
#define VELMORA_CLI_CONCAT(a, b) VELMORA_CLI_CONCAT2(a, b)
// VELMORA_CLI_COMMAND("name", function, "summary", "usage text")
#define VELMORA_CLI_COMMAND(name, fn, summary, usage)                            \
    static const bool VELMORA_CLI_CONCAT(velmora_cli_registered_, __LINE__) =   \
        ::velmora::cli::RegisterCommand({name, fn, summary, usage})
// Runs a whole command line (argv without the program name); messages for
// the user go to `err`. Returns the process exit code.
int RunCli(const Words& argv, std::ostream& out, std::ostream& err);

}  // namespace velmora::cli
