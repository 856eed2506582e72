// Opening the display, or saying in one line why it could not be opened.
// Qt reacts to a dead DISPLAY, a dead WAYLAND_DISPLAY or a missing platform
// plugin with a screen of plugin lists and an abort; the player needs one
// line that names what failed and how to fix it, and exit code 1.
#pragma once

#include <string>

// Which display the player's environment points at.
struct TDisplayEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
};

// Call right before QApplication is made: until OpenedDisplay(), whatever
// Qt and the window system's libraries print is held back; a fatal failure
// prints one line and exits with code 1 instead of aborting.
void WatchDisplayOpening();

// Call once QApplication exists: shows what was held back, as it was.
void OpenedDisplay();

// Call once the game's window is gone, with the status to exit with, while
// the QApplication still exists. Qt 6.4's Wayland client can wait for ever
// on its event thread while it tears the display down; nothing is left to
// save by then, so on Wayland the program leaves at once. Elsewhere this
// returns the status for main to return.
int CloseDisplay(int status);

// The line for a failure, from what Qt and the libraries printed.
std::string ExplainDisplayFailure(const std::string &printed, const TDisplayEnvironment &env);
