// What the player reads when the display cannot be opened, or goes away
// while the game runs: one line that names what failed and how to fix it,
// made from what Qt and the window system's libraries printed. No Qt here:
// the lines are tested on their own, case by case.
#pragma once

#include <string>

// Which display the player's environment points at.
struct TDisplayEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
};

// The line for a failure to open the display, from what was printed meanwhile.
std::string ExplainDisplayFailure(const std::string &printed, const TDisplayEnvironment &env);

// The line for the display server going away in mid-run, when `message` is
// Qt's report of that; empty for any other message. Qt 6.4 and 6.8 report
// it in words of their own and end the program each with a status of its
// own; the player gets this line and exit code 1 from either.
std::string ExplainLostDisplay(const std::string &message, const TDisplayEnvironment &env);
