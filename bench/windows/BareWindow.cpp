// The yardstick for the Windows program: a bare Win32 window with the game's
// menu bar over a 600 x 400 client area, and nothing of the game in it.
// F2 starts 1000 ticks of a 30 ms timer, each of which moves a small square
// and repaints only its old and new rectangles, as a frame of the game does;
// after the last tick a message box says so, as the end of a game does. So
// bench/wine_bench.py drives it exactly as it drives the game, and whatever
// the game costs beyond this is the game's own. Idle otherwise: before F2 and
// after the box nothing wakes it.
//
// What any window of this kind shows and declares, it has as the game has
// it: the menu bar's captions, the box's text (its Japanese wants a font
// with those glyphs, which Windows and Wine load when the box first shows)
// and the manifest (BareWindow.rc: the common controls 6 that draw the
// box's button, and the DPI awareness).
#include <windows.h>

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

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show)
{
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
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
