/*
 * Passes the words after the program name to RunCli and returns its exit code.
 */
#include <iostream>

#include "cli/commands.h"

int main(int argc, char** argv) {
    velmora::cli::Words words(argv + 1, argv + argc);
    return velmora::cli::RunCli(words, std::cout, std::cerr);
}
