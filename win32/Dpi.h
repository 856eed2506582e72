// Where windows go on the screen and how big they are: per-monitor DPI,
// through the calls Windows 10 added, looked up at run time so the program
// still starts on a Windows without them (there the system DPI holds for
// every window).
#pragma once

#include <windows.h>

constexpr UINT kBaseDpi = 96;

// Per-monitor v2 awareness, should the manifest not have given it.
void BecomeDpiAware();

// The DPI the window is shown at.
UINT WindowDpi(HWND window);

// The outer size of a window whose client area is `client`, at `dpi`.
SIZE WindowSizeFor(SIZE client, DWORD style, DWORD exStyle, bool menu, UINT dpi);

// Moves the window to the middle of its monitor (the primary one before it
// is shown), its top-left corner kept on the screen.
void CentreOnScreen(HWND window);
