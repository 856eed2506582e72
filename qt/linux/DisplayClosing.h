// Leaving the program once the game's window is gone.
#pragma once

// Call once the game's window is gone, with the status to exit with, while
// the QApplication still exists. Qt 6.4's Wayland client can wait for ever
// on its event thread while it tears the display down; nothing is left to
// save by then, so on Wayland this ends the process at once and does not
// return. Elsewhere it returns the status for main to return.
int LeaveAfterWindowClosed(int status);
