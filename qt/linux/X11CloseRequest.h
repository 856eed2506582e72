// The window manager's close request, read off the X11 connection itself.
// Qt drops close requests to a window that a modal box blocks; the window
// still wants to see them then.
#pragma once

class QByteArray;

// Whether a native event is the window manager asking the window to close,
// as it does when the player clicks the close button (WM_DELETE_WINDOW).
// Always false off X11, and where the game was built without xcb.
bool IsX11CloseRequest(const QByteArray &eventType, void *message);
