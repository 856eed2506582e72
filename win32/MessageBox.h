// The end-of-game message: Windows' own message box, caption "Spindart",
// no icon, one OK button that Enter and Esc press too, centred on the
// screen, its owner disabled while it is open.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

// Returns once the box is closed.
void ShowGameMessage(HWND owner, std::u16string_view text);

// Closes the open box as its OK button would; nothing when none is open.
void CloseGameMessage();

// The text as the box shows it: each carriage return becomes CR LF,
// Windows' own line break, which the box draws as one break and copies
// (Ctrl+C) as one.
std::wstring MessageBoxText(std::u16string_view text);
