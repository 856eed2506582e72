// The game draws with the raster engine only, into shared-memory buffers.
// Qt 6.4's Wayland plugin nevertheless loads its EGL client-buffer
// integration (libEGL_mesa, Mesa's software driver, LLVM: about 50 MB and
// 30 ms of start-up) the first time a window is shown, just to ask whether Qt
// may draw window decorations itself. Qt 6.8 asks no longer.
#pragma once

// Call before the QApplication is made. On Qt before 6.8, when the game is
// about to run on Wayland and the compositor draws the title bars itself
// (it offers xdg-decoration, as KDE's and wlroots' do), tells Qt not to
// draw them, which keeps the integration unloaded. Where the compositor
// leaves title bars to the program (GNOME's mutter, weston), Qt 6.4 needs
// the integration to draw one, and the player needs the title bar more than
// the memory back: nothing changes there. A player's own setting of
// QT_WAYLAND_DISABLE_WINDOWDECORATION or QT_WAYLAND_CLIENT_BUFFER_INTEGRATION,
// or a platform chosen on the command line, stands as given.
void KeepWaylandRasterOnly(bool platformGiven);
