// A hook the test driver puts on the game's thread, for what Wine will not
// tell another process: the menu bar's captions and states. The driver
// posts the probe message to the game window; the hook, seeing it fetched,
// reads the bar there and sends it back with WM_COPYDATA, and turns the
// message into WM_NULL, so the game itself never sees it.
#include <windows.h>

#include <string>

namespace {

constexpr ULONG_PTR kMenuReport = 0x5350;  // 'SP'

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK ProbeHook(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT probe = RegisterWindowMessageW(L"Spindart.MenuProbe");
    auto *message = reinterpret_cast<MSG *>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE && message->message == probe) {
        const HWND driver = reinterpret_cast<HWND>(message->wParam);
        HMENU bar = GetMenu(message->hwnd);
        // One line an item: its caption, a tab, 1 when greyed.
        std::wstring report;
        const int count = bar ? GetMenuItemCount(bar) : 0;
        for (int i = 0; i < count; ++i) {
            wchar_t caption[64] = {};
            GetMenuStringW(bar, static_cast<UINT>(i), caption, 64, MF_BYPOSITION);
            const UINT state = GetMenuState(bar, static_cast<UINT>(i), MF_BYPOSITION);
            report += caption;
            report += (state & (MF_GRAYED | MF_DISABLED)) ? L"\t1\n" : L"\t0\n";
        }
        COPYDATASTRUCT data{kMenuReport, static_cast<DWORD>(report.size() * sizeof(wchar_t)),
                            report.data()};
        SendMessageTimeoutW(driver, WM_COPYDATA, reinterpret_cast<WPARAM>(message->hwnd),
                            reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 2000, nullptr);
        message->message = WM_NULL;
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
