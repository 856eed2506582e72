// What the command line asks for, read before Qt opens any display, so that
// --help and --version work anywhere, over ssh and on a bare console too.
#pragma once

#include <string>

struct TCommandLine {
    bool play = true;            // false: print `output` and exit with `exitCode`
    int exitCode = 0;
    std::string output;          // for standard output when exitCode is 0, else standard error
    bool platformGiven = false;  // -platform NAME: Qt is told which display to use
};

// Reads the game's own options (--help, --version) and lets Qt's own
// (-platform, -style, ...) through to QApplication. Anything else is an
// error, exit code 2: the game takes no arguments.
TCommandLine ReadCommandLine(int argc, char *argv[]);
