/*
 * Keeps the table of subcommands and dispatches a command line to one of them. Commands add
 * themselves during static initialisation, so the table is filled before main calls RunCli. RunCli
 * turns the outcome into an exit code: the command's own result, 2 for usage errors and 1 for
 * other standard exceptions.
 */
#include "cli/commands.h"

#include <algorithm>
#include <exception>
#include <ostream>

#include "cli/args.h"

namespace velmora::cli {

namespace {
std::vector<Command>& Registry() {
    // A function-local static is built on first use, so registrations from other source files work
    // whatever order their initialisers run in.
    static std::vector<Command> commands;
    return commands;
}
}  // namespace

bool RegisterCommand(const Command& c) {
    auto& r = Registry();
    // Inserting before the first greater name keeps the list sorted. The std::string makes this
    // compare text, not pointers.
    auto pos = std::find_if(r.begin(), r.end(),
                            [&](const Command& o) { return std::string(o.name) > c.name; });
    r.insert(pos, c);
    return true;
}

const std::vector<Command>& Commands() {
    return Registry();
}

namespace {
void PrintHelp(std::ostream& out) {
    out << "velmora-cli: command-line access to the Velmora models\n\n"
           "usage: velmora-cli <command> [options]\n"
           "       velmora-cli <command> --help\n"
           "       velmora-cli --version\n\ncommands:\n";
    for (const Command& c : Commands()) out << "  " << c.name << "  " << c.summary << "\n";
}
}  // namespace

int RunCli(const Words& argv, std::ostream& out, std::ostream& err) {
    if (argv.empty() || argv[0] == "--help" || argv[0] == "-h" || argv[0] == "help") {
        PrintHelp(argv.empty() ? err : out);
        return argv.empty() ? 2 : 0;
    }
    if (argv[0] == "--version" || argv[0] == "-v") {
        out << "velmora-cli " << VELMORA_VERSION << "\n";
        return 0;
    }
    for (const Command& c : Commands()) {
        if (argv[0] != c.name) continue;
        const Words rest(argv.begin() + 1, argv.end());
        // Help is looked for before the command runs, so it works even when required options are
        // absent.
        for (const std::string& w : rest) {
            if (w == "--help" || w == "-h") {
                out << c.usage << "\n";
                return 0;
            }
        }
        // UsageError is itself a std::exception, so its handler has to come first to yield 2.
        try {
            return c.run(rest, out);
        } catch (const UsageError& e) {
            err << "velmora-cli " << c.name << ": " << e.what() << "\n";
            return 2;
        } catch (const std::exception& e) {
            err << "velmora-cli " << c.name << ": " << e.what() << "\n";
            return 1;
        }
    }
    err << "velmora-cli: unknown command '" << argv[0] << "' (try --help)\n";
    return 2;
}

}  // namespace velmora::cli
