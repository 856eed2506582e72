#include "win32/MessageBox.h"

#include "win32/Dpi.h"

namespace {

constexpr const wchar_t *kCaption = L"Spindart";

// The box that is open, seen by the hook as Windows creates it.
HWND openBox = nullptr;
HHOOK boxHook = nullptr;

bool isDialog(HWND window)
{
    wchar_t name[16] = {};
    GetClassNameW(window, name, 16);
    return std::wstring_view(name) == L"#32770";
}

LRESULT CALLBACK watchBox(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE && !openBox && isDialog(reinterpret_cast<HWND>(wParam))) {
        openBox = reinterpret_cast<HWND>(wParam);
        // Windows places a message box over its owner; the game's stands in
        // the middle of the screen, as the game window first did.
        CentreOnScreen(openBox);
    }
    return CallNextHookEx(boxHook, code, wParam, lParam);
}

}  // namespace

std::wstring MessageBoxText(std::u16string_view text)
{
    std::wstring shown;
    for (const char16_t c : text) {
        shown += static_cast<wchar_t>(c);
        if (c == u'\r')
            shown += L'\n';
    }
    return shown;
}

void ShowGameMessage(HWND owner, std::u16string_view text)
{
    const std::wstring shown = MessageBoxText(text);
    boxHook = SetWindowsHookExW(WH_CBT, watchBox, nullptr, GetCurrentThreadId());
    // MB_OK alone: no icon, and OK is both the default and the cancel
    // button. Owned by the game window, which is disabled meanwhile.
    MessageBoxW(owner, shown.c_str(), kCaption, MB_OK | MB_SETFOREGROUND);
    if (boxHook)
        UnhookWindowsHookEx(boxHook);
    boxHook = nullptr;
    openBox = nullptr;
}

void CloseGameMessage()
{
    if (openBox && IsWindow(openBox))
        PostMessageW(openBox, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(openBox, IDOK)));
}
