#include "win32/Dpi.h"

#include <algorithm>

namespace {

template <typename TCall>
TCall user32Call(const char *name)
{
    static HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return reinterpret_cast<TCall>(reinterpret_cast<void *>(GetProcAddress(user32, name)));
}

}  // namespace

void BecomeDpiAware()
{
    using TSetContext = BOOL(WINAPI *)(DPI_AWARENESS_CONTEXT);
    if (auto set = user32Call<TSetContext>("SetProcessDpiAwarenessContext")) {
        // Refused when the manifest has set it already: that one stands.
        if (set(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2) || GetLastError() == ERROR_ACCESS_DENIED)
            return;
    }
    SetProcessDPIAware();
}

UINT WindowDpi(HWND window)
{
    using TGetDpi = UINT(WINAPI *)(HWND);
    if (auto get = user32Call<TGetDpi>("GetDpiForWindow"))
        if (const UINT dpi = get(window))
            return dpi;
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    return dpi > 0 ? static_cast<UINT>(dpi) : kBaseDpi;
}

SIZE WindowSizeFor(SIZE client, DWORD style, DWORD exStyle, bool menu, UINT dpi)
{
    RECT r{0, 0, client.cx, client.cy};
    using TAdjust = BOOL(WINAPI *)(LPRECT, DWORD, BOOL, DWORD, UINT);
    if (auto adjust = user32Call<TAdjust>("AdjustWindowRectExForDpi"))
        adjust(&r, style, menu, exStyle, dpi);
    else
        AdjustWindowRectEx(&r, style, menu, exStyle);
    return {r.right - r.left, r.bottom - r.top};
}

void CentreOnScreen(HWND window)
{
    RECT r;
    GetWindowRect(window, &r);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor);
    const RECT &screen = monitor.rcMonitor;
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    SetWindowPos(window, nullptr, screen.left + std::max(0L, (screen.right - screen.left - w) / 2),
                 screen.top + std::max(0L, (screen.bottom - screen.top - h) / 2), 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
