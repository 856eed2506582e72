// The display from the game's side: opening it, or saying in one line why it
// could not be opened, and saying in one line that it went away. Qt reacts
// to a dead DISPLAY, a dead WAYLAND_DISPLAY or a missing platform plugin with
// a screen of plugin lists and an abort, and to a display server that dies
// under it with words and an exit status that differ between Qt versions;
// the player needs one line that names what happened, and exit code 1.
#pragma once

// Call right before QApplication is made: until OpenedDisplay(), whatever
// Qt and the window system's libraries print is held back; a fatal failure
// prints one line and exits with code 1 instead of aborting. From then on,
// for the whole run, the display server going away does the same.
void WatchDisplayOpening();

// Call once QApplication exists: shows what was held back, as it was.
void OpenedDisplay();
