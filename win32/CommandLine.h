// What the command line asks for: --help and --version, printed to the
// console the game was started from (or, started from Explorer, shown in a
// box), and anything else refused with exit code 2: the game takes no
// arguments.
#pragma once

#include <string>

struct TCommandLine {
    bool play = true;  // false: say `output` and exit with `exitCode`
    int exitCode = 0;
    std::string output;  // UTF-8
};

TCommandLine ReadCommandLine(int argc, wchar_t *argv[]);

// Writes the output to standard output (exit code 0) or standard error,
// or to the parent's console, or shows it in a box when there is neither.
void Report(const TCommandLine &command);
