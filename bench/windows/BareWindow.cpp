// The yardstick for the Windows program: a bare Win32 window with the game's
// menu bar over a 600 x 400 client area, and nothing of the game in it.
// F2 starts 1000 ticks of a 30 ms timer, each of which moves a small square
// and repaints only its old and new rectangles, as a frame of the game does;
// after the last tick a message box says so, as the end of a game does. So
// bench/wine_bench.py drives it exactly as it drives the game, and whatever
// the game costs beyond this is the game's own. Idle otherwise: before F2 and
// after the box nothing wakes it.
//
// With --every-refresh, the floor for a game drawn at every refresh of the
// screen: while the ticks run, a 40 x 40 square also moves at each refresh,
// at the monitor's rate (EnumDisplaySettings, 60 Hz where it says nothing)
// on a high-resolution waitable timer, painting only its old and new
// rectangles. Each refresh's picture first asks whether the window is
// minimised, as the game's does, and draws nothing if it is.
//
// What any window of this kind shows and declares, it has as the game has
// it: the menu bar's captions, the box's text (its Japanese wants a font
// with those glyphs, which Windows and Wine load when the box first shows)
// and the manifest (BareWindow.rc: the common controls 6 that draw the
// box's button, and the DPI awareness).
#include <windows.h>

#include <cwchar>

namespace {

constexpr int kWidth = 600, kHeight = 400;
constexpr int kSquare = 12;
constexpr UINT_PTR kTickTimer = 1;
constexpr UINT kTickMs = 30;
constexpr int kTicks = 1000;  // a 30 s game's frames
constexpr const wchar_t *kTitle = L"BareWindow";

int ticks = 0;
bool running = false;
RECT square{10, 10, 10 + kSquare, 10 + kSquare};

// --every-refresh: the square moved at every refresh, and its clock.
constexpr int kRefreshSquare = 40;
constexpr double kRefreshPx = 20.0 / 30.0;  // a ship at 20 pixels a step, a ms
bool everyRefresh = false;
HANDLE refreshTimer = nullptr;
LONGLONG frequency = 1, refreshPeriod = 1, refreshDue = 0, refreshStart = 0;
RECT moving{300, 10, 300 + kRefreshSquare, 10 + kRefreshSquare};

LONGLONG counter()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

void armRefresh()
{
    const LONGLONG wait = refreshDue - counter();
    LARGE_INTEGER in;
    in.QuadPart = -(wait > 0 ? (wait * 10'000'000 + frequency - 1) / frequency : 1);
    SetWaitableTimer(refreshTimer, &in, 0, nullptr, nullptr, FALSE);
}

void startRefreshes()
{
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    const DWORD hz = EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)
                             && mode.dmDisplayFrequency > 1
                         ? mode.dmDisplayFrequency
                         : 60;
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    frequency = f.QuadPart;
    refreshPeriod = frequency / hz;
    refreshStart = counter();
    refreshDue = refreshStart + refreshPeriod;
    armRefresh();
}

void refresh(HWND window)
{
    const LONGLONG now = counter();
    // The next refresh still to come: a late one is skipped, not made up.
    refreshDue += refreshPeriod;
    if (refreshDue <= now)
        refreshDue = now + refreshPeriod - (now - refreshStart) % refreshPeriod;
    armRefresh();
    if (!running || IsIconic(window))
        return;
    InvalidateRect(window, &moving, FALSE);
    const double ms = static_cast<double>(now - refreshStart) * 1000 / frequency;
    const int y = 10 + static_cast<int>(ms * kRefreshPx) % (kHeight - 20 - kRefreshSquare);
    moving = {300, y, 300 + kRefreshSquare, y + kRefreshSquare};
    InvalidateRect(window, &moving, FALSE);
    UpdateWindow(window);
}

void tick(HWND window)
{
    // The old and new places only, painted at once, as the game paints a frame.
    InvalidateRect(window, &square, FALSE);
    const int x = 10 + (ticks * 3) % (kWidth - 20 - kSquare);
    const int y = 10 + (ticks * 2) % (kHeight - 20 - kSquare);
    square = {x, y, x + kSquare, y + kSquare};
    InvalidateRect(window, &square, FALSE);
    UpdateWindow(window);
    if (++ticks == kTicks) {
        KillTimer(window, kTickTimer);
        running = false;
        if (refreshTimer)
            CancelWaitableTimer(refreshTimer);
        // The end-of-game text for a score of 0, as the box lays it out.
        MessageBoxW(window, L"\u6642\u9593\u5207\u308C\uFF5E\r\n\r\nYour Score:0", kTitle,
                    MB_OK);
    }
}

LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYDOWN:
        if (wParam == VK_F2 && !running && ticks == 0) {
            running = true;
            SetTimer(window, kTickTimer, kTickMs, nullptr);
            if (everyRefresh)
                startRefreshes();
        }
        return 0;
    case WM_TIMER:
        if (wParam == kTickTimer && running)
            tick(window);
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        FillRect(dc, &square, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        if (everyRefresh && running)
            FillRect(dc, &moving, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(window, &ps);
        return 0;
    }
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR commandLine, int show)
{
    everyRefresh = std::wcsstr(commandLine, L"--every-refresh") != nullptr;
    if (everyRefresh)
        refreshTimer = CreateWaitableTimerExW(nullptr, nullptr, 0x2 /* high resolution */,
                                              TIMER_ALL_ACCESS);
    WNDCLASSEXW c{};
    c.cbSize = sizeof c;
    c.lpfnWndProc = windowProc;
    c.hInstance = instance;
    c.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    c.lpszClassName = L"BareWindow";
    RegisterClassExW(&c);

    // The game's seven menu items, so the bar costs what the game's does.
    HMENU bar = CreateMenu();
    const wchar_t *items[] = {L"&Start(F2)", L"    Your Score:", L"0", L"    Hi Score:",
                              L"0", L"    Time:", L"30"};
    UINT id = 100;
    for (const wchar_t *item : items)
        AppendMenuW(bar, MF_STRING, id++, item);

    const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    RECT outer{0, 0, kWidth, kHeight};
    AdjustWindowRectEx(&outer, style, TRUE, 0);
    HWND window = CreateWindowExW(0, L"BareWindow", kTitle, style, CW_USEDEFAULT, CW_USEDEFAULT,
                                  outer.right - outer.left, outer.bottom - outer.top, nullptr,
                                  bar, instance, nullptr);
    // A menu bar that wraps takes height from the client area: give it back.
    RECT got;
    GetClientRect(window, &got);
    if (got.right != kWidth || got.bottom != kHeight)
        SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + kWidth - got.right,
                     outer.bottom - outer.top + kHeight - got.bottom,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(window, show);
    UpdateWindow(window);

    MSG msg;
    if (!everyRefresh) {
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        return 0;
    }
    for (;;) {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT)
                return 0;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (MsgWaitForMultipleObjectsEx(1, &refreshTimer, INFINITE, QS_ALLINPUT,
                                        MWMO_INPUTAVAILABLE) == WAIT_OBJECT_0)
            refresh(window);
    }
}
