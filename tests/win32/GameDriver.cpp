// The real program driven from the Windows side, as a player drives it:
// the window and its menu bar, F2, the keys, whole games up to the
// end-of-game box, losing the focus, and every way of closing it.
//
//   spindart_drive SCENARIO spindart.exe MenuProbe.dll
//
// Prints one line a check ("ok", "FAIL" or "SKIP" with the reason) and
// exits 1 when any check failed. A scenario is a function written
// SCENARIO(name) { ... } at the start of a line: the driver runs it by its
// name, and CMake reads those lines to make windows.e2e.NAME of each.
#include "win32/XInputPads.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using TClock = std::chrono::steady_clock;

constexpr int kFieldW = 600, kFieldH = 400;
constexpr std::uint32_t kAqua = 0x00FFFF, kRed = 0xFF0000, kBlack = 0;
constexpr ULONG_PTR kMenuReport = 0x5350;

// Every scenario by its name; SCENARIO(name) defines one and enters it.
using TScenario = void (*)(const std::wstring &exe, const std::wstring &dll);
std::map<std::wstring, TScenario> &scenarios()
{
    static std::map<std::wstring, TScenario> all;
    return all;
}

struct TEntered {
    TEntered(const wchar_t *name, TScenario run) { scenarios()[name] = run; }
};

#define SCENARIO(name)                                                      \
    void name##Scenario(const std::wstring &exe, const std::wstring &dll); \
    const TEntered name##Entered{L"" #name, name##Scenario};               \
    void name##Scenario(const std::wstring &exe, const std::wstring &dll)
const wchar_t *const kCaptions[] = {L"&Start(F2)", L"    Your Score:", L"0", L"    Hi Score:",
                                    L"0", L"    Time:", L"30"};
enum { New1, YourScore1, N01, HiScore1, N02, Time1, N03 };

std::string narrow(const std::wstring &w)
{
    std::string s;
    for (wchar_t c : w)
        s += c == L'\r' ? std::string("\\r") : c == L'\n' ? std::string("\\n")
             : c < 128 ? std::string(1, static_cast<char>(c)) : std::string("?");
    return s;
}

// ------------------------------------------------------------------ checks

int failures = 0;

void check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAIL", what.c_str());
    std::fflush(stdout);
    failures += !ok;
}

void skip(const std::string &what, const std::string &why)
{
    std::printf("SKIP: %s (%s)\n", what.c_str(), why.c_str());
    std::fflush(stdout);
}

// Pumps the driver's own messages while waiting, so the probe's replies
// and the game's sent messages get through.
void pump(std::chrono::milliseconds for_)
{
    const auto end = TClock::now() + for_;
    do {
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    } while (TClock::now() < end);
}

bool waitFor(std::chrono::milliseconds limit, const std::function<bool()> &done)
{
    const auto end = TClock::now() + limit;
    while (!done()) {
        if (TClock::now() > end)
            return false;
        pump(10ms);
    }
    return true;
}

// --------------------------------------------------------- driver window

std::wstring lastReport;
bool reportCame = false;

LRESULT CALLBACK driverProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lp);
        if (data->dwData == kMenuReport) {
            lastReport.assign(static_cast<const wchar_t *>(data->lpData), data->cbData / sizeof(wchar_t));
            reportCame = true;
        }
        return TRUE;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// A plain window of the driver's: the probe's replies come here, and it is
// what takes the focus away from the game.
HWND driverWindow()
{
    static HWND window = [] {
        WNDCLASSW c{};
        c.lpfnWndProc = driverProc;
        c.hInstance = GetModuleHandleW(nullptr);
        c.lpszClassName = L"SpindartDriver";
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassW(&c);
        return CreateWindowExW(0, c.lpszClassName, L"driver", WS_OVERLAPPEDWINDOW, 0, 0, 200,
                               120, nullptr, nullptr, c.hInstance, nullptr);
    }();
    return window;
}

// ------------------------------------------------------------ the game

struct TItem {
    std::wstring caption;
    bool grey = false;
};

struct TPicture {
    std::vector<std::uint32_t> bits;  // 0x00RRGGBB
    int w = 0, h = 0;
    std::uint32_t at(int x, int y) const { return bits[static_cast<std::size_t>(y) * w + x] & 0xFFFFFF; }
};

class TGame {
public:
    TGame(const std::wstring &exe, const std::wstring &probeDll, const std::wstring &args = {})
    {
        std::wstring line = L"\"" + exe + L"\" " + args;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                  nullptr, &si, &process_);
        if (!started_)
            return;
        waitFor(15s, [&] {
            EnumWindows(
                [](HWND w, LPARAM self) {
                    auto *game = reinterpret_cast<TGame *>(self);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(w, &pid);
                    wchar_t cls[32] = {};
                    GetClassNameW(w, cls, 32);
                    if (pid == game->process_.dwProcessId && std::wstring(cls) == L"Spindart"
                        && IsWindowVisible(w))
                        game->window = w;
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            return window != nullptr;
        });
        if (!window)
            return;
        HMODULE dll = LoadLibraryW(probeDll.c_str());
        auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void *>(GetProcAddress(dll, "ProbeHook")));
        if (proc)
            hook_ = SetWindowsHookExW(WH_GETMESSAGE, proc, dll, GetWindowThreadProcessId(window, nullptr));
    }

    ~TGame()
    {
        if (hook_)
            UnhookWindowsHookEx(hook_);
        if (started_ && WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT)
            TerminateProcess(process_.hProcess, 99);
        if (started_) {
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
        }
    }

    static TPicture grab(HDC from, const RECT &r)
    {
        TPicture p;
        p.w = r.right - r.left;
        p.h = r.bottom - r.top;
        if (p.w <= 0 || p.h <= 0)
            return p;
        HDC mem = CreateCompatibleDC(from);
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), p.w, -p.h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void *bits = nullptr;
        HBITMAP dib = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, dib);
        BitBlt(mem, 0, 0, p.w, p.h, from, r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto *px = static_cast<const std::uint32_t *>(bits);
        p.bits.assign(px, px + static_cast<std::size_t>(p.w) * p.h);
        SelectObject(mem, old);
        DeleteObject(dib);
        DeleteDC(mem);
        return p;
    }

    HWND window = nullptr;

    bool Hooked() const { return hook_ != nullptr; }

    std::vector<TItem> Menu()
    {
        static const UINT probe = RegisterWindowMessageW(L"Spindart.MenuProbe");
        reportCame = false;
        PostMessageW(window, probe, reinterpret_cast<WPARAM>(driverWindow()), 0);
        std::vector<TItem> items;
        if (!waitFor(3s, [] { return reportCame; }))
            return items;
        std::size_t start = 0;
        while (start < lastReport.size()) {
            const std::size_t end = lastReport.find(L'\n', start);
            const std::wstring line = lastReport.substr(start, end - start);
            const std::size_t tab = line.find(L'\t');
            items.push_back({line.substr(0, tab), line.substr(tab + 1) == L"1"});
            start = end + 1;
        }
        return items;
    }

    std::wstring Caption(int item)
    {
        const std::vector<TItem> items = Menu();
        return item < static_cast<int>(items.size()) ? items[item].caption : L"?";
    }

    bool StartGrey()
    {
        const std::vector<TItem> items = Menu();
        return !items.empty() && items[New1].grey;
    }

    // The client area as it is on the screen.
    TPicture Grab() const
    {
        RECT r;
        GetClientRect(window, &r);
        HDC screen = GetDC(window);
        TPicture p = grab(screen, r);
        ReleaseDC(window, screen);
        return p;
    }

    // The menu bar as it is on the screen, what was last drawn of it rather
    // than what its items hold: the one line right above the client area.
    // (Its menu is the game's own, which another process cannot ask about.)
    TPicture GrabBar() const
    {
        RECT frame, client;
        POINT origin{0, 0};
        if (!GetWindowRect(window, &frame) || !GetClientRect(window, &client)
            || !ClientToScreen(window, &origin))
            return {};
        const int left = origin.x - frame.left, top = origin.y - frame.top;
        const RECT bar{left, top - GetSystemMetrics(SM_CYMENU), left + client.right, top};
        HDC screen = GetWindowDC(window);
        TPicture p = grab(screen, bar);
        ReleaseDC(window, screen);
        return p;
    }

    void Key(UINT vk, bool down, bool repeat = false) const
    {
        const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
        LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
        if (repeat)
            lp |= 1 << 30;
        if (!down)
            lp |= (1 << 30) | (1u << 31);
        PostMessageW(window, down ? WM_KEYDOWN : WM_KEYUP, vk, lp);
    }

    void Tap(UINT vk) const
    {
        Key(vk, true);
        Key(vk, false);
    }

    // The box the game has open, if any.
    HWND Box() const
    {
        HWND found = nullptr;
        for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"#32770", nullptr));)
            if (GetWindow(w, GW_OWNER) == window && IsWindowVisible(w))
                found = w;
        return found;
    }

    // The exit code, once the process is gone within the limit.
    bool Exited(std::chrono::milliseconds limit, DWORD *code) const
    {
        bool gone = false;
        waitFor(limit, [&] {
            gone = WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0;
            return gone;
        });
        if (gone)
            GetExitCodeProcess(process_.hProcess, code);
        return gone;
    }

    bool Started() const { return started_ && window; }

    // The libraries loaded in the game's process, by name in lower case;
    // empty if the list could not be read.
    std::set<std::wstring> Modules() const
    {
        HMODULE modules[512];
        DWORD bytes = 0;
        std::set<std::wstring> names;
        if (!K32EnumProcessModules(process_.hProcess, modules, sizeof modules, &bytes))
            return names;
        for (DWORD i = 0; i < bytes / sizeof(HMODULE) && i < 512; ++i) {
            wchar_t base[MAX_PATH] = {};
            K32GetModuleBaseNameW(process_.hProcess, modules[i], base, MAX_PATH);
            CharLowerW(base);
            names.insert(base);
        }
        return names;
    }

private:
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    HHOOK hook_ = nullptr;
};

// --------------------------------------------------------------- pictures

struct TShip {
    int count = 0;
    int left = 1 << 30, top = 1 << 30;
    std::set<std::pair<int, int>> pixels;  // relative to the top-left
    bool operator==(const TShip &o) const { return pixels == o.pixels; }
};

TShip shipOf(const TPicture &p)
{
    TShip s;
    std::vector<std::pair<int, int>> at;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            if (p.at(x, y) == kAqua) {
                at.push_back({x, y});
                s.left = std::min(s.left, x);
                s.top = std::min(s.top, y);
            }
    s.count = static_cast<int>(at.size());
    for (auto [x, y] : at)
        s.pixels.insert({x - s.left, y - s.top});
    return s;
}

int countOf(const TPicture &p, std::uint32_t colour)
{
    return static_cast<int>(std::count_if(p.bits.begin(), p.bits.end(),
                                          [&](std::uint32_t v) { return (v & 0xFFFFFF) == colour; }));
}

// How many different outlines the ship shows in a few frames: 1 when it
// does not turn.
int outlinesOver(const TGame &game, int samples)
{
    std::vector<TShip> seen;
    for (int i = 0; i < samples; ++i) {
        const TShip s = shipOf(game.Grab());
        if (std::find(seen.begin(), seen.end(), s) == seen.end())
            seen.push_back(s);
        pump(45ms);
    }
    return static_cast<int>(seen.size());
}

bool gameIsPlaying(TGame &game)
{
    return game.StartGrey();
}

// -------------------------------------------------------------- scenarios

void expectExit(TGame &game, const std::string &when, std::chrono::milliseconds limit = 5s)
{
    DWORD code = 12345;
    const bool gone = game.Exited(limit, &code);
    check(gone && code == 0, when + ": the program ended with exit code 0 (" +
                                 (gone ? std::to_string(code) : std::string("still running")) + ")");
}

void closeExpectingZero(TGame &game, const std::string &when)
{
    PostMessageW(game.window, WM_CLOSE, 0, 0);
    expectExit(game, "WM_CLOSE " + when);
}

bool sendKeys(std::initializer_list<std::pair<WORD, bool>> keys)
{
    std::vector<INPUT> in;
    for (auto [vk, down] : keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
        i.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        in.push_back(i);
    }
    return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT)) == in.size();
}

// A game under way, from F2; false when the program did not start.
bool startPlaying(TGame &game)
{
    check(game.Started(), "the game starts");
    if (!game.Started())
        return false;
    game.Tap(VK_F2);
    return waitFor(2s, [&] { return game.StartGrey(); });
}

bool bringForward(HWND window)
{
    SetForegroundWindow(window);
    return waitFor(2s, [&] { return GetForegroundWindow() == window; });
}

// The window before and at the start of a game, steering, F2 dead in a
// game, and closing it in the middle.
SCENARIO(window)
{
    TGame game(exe, dll);
    check(game.Started(), "the window of class Spindart shows");
    if (!game.Started())
        return;
    check(game.Hooked(), "the menu probe hooks the game's thread");

    wchar_t title[64] = {};
    GetWindowTextW(game.window, title, 64);
    check(std::wstring(title) == L"Spindart", "the title is Spindart");
    const LONG style = GetWindowLongW(game.window, GWL_STYLE);
    check((style & WS_CAPTION) == WS_CAPTION && (style & WS_SYSMENU) && (style & WS_MINIMIZEBOX),
          "a title bar, the system menu and a minimise box");
    check(!(style & WS_MAXIMIZEBOX) && !(style & WS_THICKFRAME), "no maximise box, no sizing border");
    RECT client, outer;
    GetClientRect(game.window, &client);
    GetWindowRect(game.window, &outer);
    check(client.right == kFieldW && client.bottom == kFieldH,
          "the client area is 600 x 400 (" + std::to_string(client.right) + " x " +
              std::to_string(client.bottom) + ")");
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    const int w = outer.right - outer.left, h = outer.bottom - outer.top;
    check(std::abs(outer.left - (sw - w) / 2) <= 1 && std::abs(outer.top - (sh - h) / 2) <= 1,
          "the window is centred on the screen");

    const std::vector<TItem> items = game.Menu();
    // The menu's answer came from the game's message loop: its window is
    // fully shown, and its first look at the pads is over.
    if (TRawInputControllers{}.AnyPlugged())
        skip("XInput left closed", "this Wine lists a game controller");
    else
    {
        const std::set<std::wstring> loaded = game.Modules();
        check(loaded.count(L"user32.dll") && !loaded.count(L"xinput1_4.dll")
                  && !loaded.count(L"hid.dll"),
              "with no game controller plugged in, XInput and HID are not loaded ("
                  + std::to_string(loaded.size()) + " modules read)");
    }
    bool captions = items.size() == 7;
    for (std::size_t i = 0; captions && i < items.size(); ++i)
        captions = items[i].caption == kCaptions[i] && !items[i].grey;
    std::string bar;
    for (const TItem &i : items)
        bar += "[" + narrow(i.caption) + (i.grey ? " grey" : "") + "]";
    check(captions, "the menu bar reads Start(F2), the labels and 0, 0, 30, all enabled: " + bar);

    const TPicture first = game.Grab();
    const std::uint32_t face = GetSysColor(COLOR_BTNFACE);
    const std::uint32_t faceRgb = (GetRValue(face) << 16) | (GetGValue(face) << 8) | GetBValue(face);
    check(countOf(first, faceRgb) == kFieldW * kFieldH, "before the first game the client area is the face colour");

    // Shift+F2 is not the shortcut: no game.
    if (bringForward(game.window) && sendKeys({{VK_SHIFT, true}, {VK_F2, true}, {VK_F2, false}, {VK_SHIFT, false}})) {
        pump(400ms);
        check(!game.StartGrey() && countOf(game.Grab(), faceRgb) == kFieldW * kFieldH,
              "Shift+F2 starts no game");
    } else {
        skip("Shift+F2 starts no game", "the game window could not be made the foreground window");
    }

    game.Tap(VK_F2);
    check(waitFor(2s, [&] { return gameIsPlaying(game); }), "F2 starts a game: Start goes grey");
    pump(300ms);
    const TPicture play = game.Grab();
    check(countOf(play, kBlack) > kFieldW * kFieldH / 2 && countOf(play, kRed) > 100 &&
              countOf(play, kAqua) > 100,
          "the field is black with a red target and a cyan ship");
    // The ship stands still, so it can take a target only if the first one
    // was placed within its reach, which a random place now and then is.
    const std::wstring score = game.Caption(N01);
    check((score == L"0" || score == L"1") && game.Caption(N02) == L"0",
          "the score reads 0 (1 if the first target fell on the ship), the best score 0");

    check(outlinesOver(game, 6) == 1, "with no key held the ship does not turn");
    game.Key(VK_LEFT, true);
    for (int i = 0; i < 3; ++i) {
        pump(40ms);
        game.Key(VK_LEFT, true, true);  // auto-repeat
    }
    check(outlinesOver(game, 8) >= 3, "held Left turns the ship");
    game.Key(VK_LEFT, false);
    pump(100ms);
    check(outlinesOver(game, 6) == 1, "Left let go, the ship stops turning");

    const TShip still = shipOf(game.Grab());
    game.Key(VK_SPACE, true);
    pump(250ms);
    game.Key(VK_SPACE, false);
    pump(200ms);
    const TShip after = shipOf(game.Grab());
    check(after.left != still.left || after.top != still.top, "Space thrusts: the ship moves");

    // F2 in a game does nothing: the countdown goes on from where it was.
    const int before = std::stoi(game.Caption(N03));
    game.Tap(VK_F2);
    pump(300ms);
    const std::wstring time = game.Caption(N03);
    const int now = std::stoi(time);
    check(game.StartGrey() && before < 30 && (now == before || now == before - 1),
          "F2 during a game restarts nothing (Time read " + std::to_string(before) + ", then " +
              narrow(time) + ")");
    closeExpectingZero(game, "during a game");
}

// Waits for the game's box, up to the 30 s a game lasts and a little.
HWND awaitBox(TGame &game, TClock::time_point started, double *seconds)
{
    HWND box = nullptr;
    waitFor(34s, [&] { return (box = game.Box()) != nullptr; });
    *seconds = std::chrono::duration<double>(TClock::now() - started).count();
    return box;
}

std::wstring textOf(HWND w)
{
    wchar_t buf[256] = {};
    GetWindowTextW(w, buf, 256);
    return buf;
}

// The box as it opens at the end of a game: its caption, text and one OK
// button, no icon, the game window disabled, the bar's numbers.
void checkBox(TGame &game, HWND box, double seconds, const std::string &which)
{
    check(box != nullptr, which + ": the end-of-game box opens");
    if (!box)
        return;
    // Wine takes about a second to load the Japanese fallback font for the
    // box's first showing, so the box shows a little after the end.
    check(seconds > 29.9 && seconds < 32.0,
          which + ": the box opens 30 s after F2 (" + std::to_string(seconds) + " s)");
    check(textOf(box) == L"Spindart", which + ": the box's caption is Spindart");
    std::vector<HWND> buttons, statics;
    bool icon = false;
    for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wchar_t cls[32] = {};
        GetClassNameW(c, cls, 32);
        if (!IsWindowVisible(c))
            continue;
        if (std::wstring(cls) == L"Button")
            buttons.push_back(c);
        if (std::wstring(cls) == L"Static") {
            // Wine keeps the icon's control in every box, empty when there
            // is no icon.
            if ((GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON)
                icon = icon || SendMessageW(c, STM_GETICON, 0, 0) != 0;
            else if (!textOf(c).empty())
                statics.push_back(c);
        }
    }
    const std::wstring score = game.Caption(N01);
    const std::wstring expected = L"\u6642\u9593\u5207\u308C\uFF5E\r\n\r\nYour Score:" + score;
    check(statics.size() == 1 && textOf(statics[0]) == expected,
          which + ": the text is the Japanese line, an empty line and Your Score:" + narrow(score) +
              " (" + (statics.empty() ? std::string("none") : narrow(textOf(statics[0]))) + ")");
    check(buttons.size() == 1 && textOf(buttons[0]) == L"OK", which + ": one button, OK");
    check(!icon, which + ": no icon");
    check(!IsWindowEnabled(game.window), which + ": the game window is disabled under the box");
    const std::vector<TItem> items = game.Menu();
    check(items.size() == 7 && items[N03].caption == L"0" && !items[New1].grey,
          which + ": Time reads 0 and Start is enabled again");
}

// A key sent to the game window while the box is open changes nothing.
void checkKeysDead(TGame &game, HWND box, const std::string &which)
{
    const TPicture before = game.Grab();
    game.Key(VK_LEFT, true);
    game.Key(VK_SPACE, true);
    game.Tap(VK_F2);
    pump(400ms);
    game.Key(VK_LEFT, false);
    game.Key(VK_SPACE, false);
    const TPicture after = game.Grab();
    check(IsWindow(box) && after.bits == before.bits && game.Caption(N03) == L"0",
          which + ": keys and F2 under the box start nothing and draw nothing");
}

// A key pressed on the box, where its focus is: the OK button.
void keyOnBox(HWND box, UINT vk)
{
    const HWND ok = GetDlgItem(box, IDOK);
    PostMessageW(ok ? ok : box, WM_KEYDOWN, vk, 1);
    PostMessageW(ok ? ok : box, WM_KEYUP, vk, 0xC0000001);
}

// Three games at once, each ending differently: Enter on the box and then a
// second start; Esc; and closing the window while the box is up.
SCENARIO(games)
{
    TGame enter(exe, dll), esc(exe, dll), closing(exe, dll);
    if (!enter.Started() || !esc.Started() || !closing.Started()) {
        check(false, "three games start");
        return;
    }
    // Side by side, so that each one's pixels are its own.
    int x = 0;
    for (TGame *g : {&enter, &esc, &closing}) {
        SetWindowPos(g->window, nullptr, x, 0, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        x += 640;
    }
    pump(300ms);
    const auto started = TClock::now();
    for (TGame *g : {&enter, &esc, &closing})
        g->Tap(VK_F2);
    // With no key held the ship stands still and the frames change no pixel;
    // the bar is drawn again all the same as the time counts down.
    pump(300ms);
    const TPicture barAtStart = enter.GrabBar();
    check(!barAtStart.bits.empty(), "game 1: the menu bar can be read off the screen");
    check(waitFor(2s, [&] { return enter.Caption(N03) == L"29"; }), "game 1: a second has gone");
    pump(200ms);
    check(enter.GrabBar().bits != barAtStart.bits,
          "game 1: the bar on the screen shows the new time with the ship standing still");
    // Some play on the way: a turn and a push.
    pump(300ms);
    for (TGame *g : {&enter, &esc, &closing}) {
        g->Key(VK_RIGHT, true);
        g->Key(VK_SPACE, true);
    }
    pump(400ms);
    for (TGame *g : {&enter, &esc, &closing}) {
        g->Key(VK_RIGHT, false);
        g->Key(VK_SPACE, false);
    }

    double seconds = 0;
    HWND box = awaitBox(enter, started, &seconds);
    checkBox(enter, box, seconds, "game 1");
    HWND escBox = nullptr, closeBox = nullptr;
    check(waitFor(3s, [&] { return (escBox = esc.Box()) && (closeBox = closing.Box()); }),
          "games 2 and 3: their boxes are open too");
    if (box)
        checkKeysDead(enter, box, "game 1");

    // Enter on the box's OK button closes it; the last frame stays.
    if (box) {
        keyOnBox(box, VK_RETURN);
        check(waitFor(2s, [&] { return !IsWindow(box); }), "game 1: Enter closes the box");
        check(waitFor(1s, [&] { return IsWindowEnabled(enter.window) != 0; }),
              "game 1: the game window takes input again");
        const std::wstring best = enter.Caption(N02), score = enter.Caption(N01);
        check(best == score, "game 1: the best score is this game's (" + narrow(best) + ")");
        enter.Tap(VK_F2);
        check(waitFor(2s, [&] { return enter.StartGrey(); }), "game 1: F2 starts the next game");
        const std::vector<TItem> items = enter.Menu();
        std::string bar;
        for (const TItem &i : items)
            bar += "[" + narrow(i.caption) + "]";
        check(items.size() == 7 && items[N01].caption == L"0" && items[N02].caption == best &&
                  (items[N03].caption == L"30" || items[N03].caption == L"29"),
              "game 1: the next game starts at 0 and 30 and keeps the best score: " + bar);
        closeExpectingZero(enter, "during the second game");
    }

    if (escBox) {
        keyOnBox(escBox, VK_ESCAPE);
        check(waitFor(2s, [&] { return !IsWindow(escBox); }), "game 2: Esc closes the box");
        check(!esc.StartGrey() && esc.Caption(N03) == L"0", "game 2: idle after the box, Time 0");
        closeExpectingZero(esc, "between games");
    }

    if (closeBox) {
        PostMessageW(closing.window, WM_CLOSE, 0, 0);
        expectExit(closing, "WM_CLOSE while the box is open");
    }
}

// A held key let go in another window: back in the game, no turning.
SCENARIO(focus)
{
    TGame game(exe, dll);
    if (!startPlaying(game))
        return;
    game.Key(VK_LEFT, true);
    pump(150ms);
    check(outlinesOver(game, 6) >= 3, "held Left turns the ship");
    HWND other = driverWindow();
    ShowWindow(other, SW_SHOW);
    if (!bringForward(other)) {
        skip("focus loss lets go of keys", "another window could not take the foreground");
    } else {
        pump(200ms);
        check(outlinesOver(game, 8) == 1, "another window took the keyboard: the ship stops turning");
        bringForward(game.window);
        game.Key(VK_RIGHT, true);
        pump(100ms);
        check(outlinesOver(game, 6) >= 3, "back in the game, held Right turns the ship");
        game.Key(VK_RIGHT, false);
    }
    ShowWindow(other, SW_HIDE);
    closeExpectingZero(game, "after the focus came back");
}

// Alt+F4, and Windows ending the session, in the middle of a game.
SCENARIO(closing)
{
    {
        TGame game(exe, dll);
        if (!startPlaying(game))
            return;
        if (bringForward(game.window) &&
            sendKeys({{VK_MENU, true}, {VK_F4, true}, {VK_F4, false}, {VK_MENU, false}}))
            expectExit(game, "Alt+F4 during a game");
        else
            skip("Alt+F4 during a game", "the game window could not be made the foreground window");
    }
    {
        TGame game(exe, dll);
        if (!startPlaying(game))
            return;
        DWORD_PTR agreed = 0;
        SendMessageTimeoutW(game.window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                            3000, &agreed);
        check(agreed == TRUE, "the game agrees to the session ending");
        SendMessageTimeoutW(game.window, WM_ENDSESSION, TRUE, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG,
                            3000, nullptr);
        expectExit(game, "WM_ENDSESSION during a game");
    }
}

// At 192 DPI, twice the usual: a 1200 x 800 client area of whole 2 x 2
// blocks, the window still centred.
SCENARIO(scale)
{
    // What the prefix's setting came to, as a DPI-aware program sees it.
    SetProcessDPIAware();
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi != 192) {
        skip("the whole-number scale at 192 DPI",
             "this Wine shows " + std::to_string(dpi) + " DPI for the prefix's 192");
        return;
    }
    TGame game(exe, dll);
    if (!startPlaying(game))
        return;
    RECT client;
    GetClientRect(game.window, &client);
    check(client.right == 2 * kFieldW && client.bottom == 2 * kFieldH,
          "at 192 DPI the client area is 1200 x 800 (" + std::to_string(client.right) + " x " +
              std::to_string(client.bottom) + ")");
    pump(300ms);
    const TPicture p = game.Grab();
    int uneven = 0;
    for (int y = 0; y + 1 < p.h; y += 2)
        for (int x = 0; x + 1 < p.w; x += 2)
            uneven += p.at(x + 1, y) != p.at(x, y) || p.at(x, y + 1) != p.at(x, y) ||
                      p.at(x + 1, y + 1) != p.at(x, y);
    check(uneven == 0 && countOf(p, kAqua) > 400 && countOf(p, kRed) > 400,
          "the field is drawn in whole 2 x 2 blocks (" + std::to_string(uneven) + " uneven)");
    closeExpectingZero(game, "at 192 DPI");
}


// ------------------------------------------------------------ smoothness

// What a player sees of a ship drifting at a constant speed: the strip it
// drifts up in read as often as the driver can (every millisecond or two),
// each different picture timed as it first shows, and the pictures laid
// against the screen's refreshes. The rules step every 30 ms, the screen
// refreshes every 16.7; a picture a step holds the ship still for one
// refresh and then moves it a whole step.
constexpr double kPi = 3.14159265358979323846;
constexpr double kStepS = 0.030;
constexpr int kThrustPx = 4;     // what a step of thrust adds, pointing up
constexpr int kStartX = 300;     // where a game puts the ship, pointing up
constexpr int kStripHalf = 24;   // the ship reaches 16 pixels from its centre

struct TSeen {
    double at;  // seconds
    double y;   // the ship's height on the field
};

// The screen's rate as Windows reports it, 60 where it says nothing.
double screenHz()
{
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode) && mode.dmDisplayFrequency > 1)
        return mode.dmDisplayFrequency;
    return 60.0;
}

// The ship's height, across the top and bottom edges.
double circularMean(const std::vector<int> &rows)
{
    double s = 0, c = 0;
    for (int r : rows) {
        s += std::sin(2 * kPi * r / kFieldH);
        c += std::cos(2 * kPi * r / kFieldH);
    }
    return std::fmod(std::atan2(s, c) * kFieldH / (2 * kPi) + kFieldH, kFieldH);
}

// How far the ship went up from height a to height b, the short way.
double upwards(double a, double b)
{
    const double d = std::fmod(a - b + kFieldH / 4.0, kFieldH);
    return (d < 0 ? d + kFieldH : d) - kFieldH / 4.0;
}

// Every different picture of the ship in its strip, for `seconds`.
std::vector<TSeen> readPictures(const TGame &game, double seconds, int *reads)
{
    std::vector<TSeen> seen;
    std::vector<int> last;
    const RECT strip{kStartX - kStripHalf, 0, kStartX + kStripHalf, kFieldH};
    HDC dc = GetDC(game.window);
    const auto t0 = TClock::now();
    const auto end = t0 + std::chrono::duration_cast<TClock::duration>(
                              std::chrono::duration<double>(seconds));
    std::vector<std::uint32_t> lastBits;
    *reads = 0;
    while (TClock::now() < end) {
        const auto before = TClock::now();
        const TPicture p = TGame::grab(dc, strip);
        const auto after = TClock::now();
        ++*reads;
        if (p.bits != lastBits) {
            lastBits = p.bits;
            std::vector<int> rows;
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w; ++x)
                    if (p.at(x, y) == kAqua)
                        rows.push_back(y);
            if (!rows.empty() && rows != last) {
                const double mid = std::chrono::duration<double>(before - t0).count() / 2
                                   + std::chrono::duration<double>(after - t0).count() / 2;
                seen.push_back({mid, circularMean(rows)});
                last = rows;
            }
        }
        // A millisecond or so between reads: often enough to place each
        // picture well inside its refresh, and no more, since every read
        // keeps Wine's server (and a core) from the game.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    ReleaseDC(game.window, dc);
    return seen;
}

struct TSmoothness {
    double stepPx = 0, newPerRefresh = 0, judderPx = 0, p95MovePx = 0;
};

// The figures of a drift against refreshes at `hz`: the speed, the share
// of refreshes with a new picture, the judder (the RMS of each refresh's
// move less the move its time asks for at the drift's speed) and the 95th
// percentile of the moves from one picture to the next.
TSmoothness smoothness(const std::vector<TSeen> &seen, double hz)
{
    const std::size_t n = seen.size();
    std::vector<double> times, gone{0.0};
    for (const TSeen &s : seen)
        times.push_back(s.at - seen[0].at);
    for (std::size_t i = 1; i < n; ++i)
        gone.push_back(gone.back() + upwards(seen[i - 1].y, seen[i].y));
    double mt = 0, mg = 0;
    for (std::size_t i = 0; i < n; ++i)
        mt += times[i] / n, mg += gone[i] / n;
    double cov = 0, var = 0;
    for (std::size_t i = 0; i < n; ++i)
        cov += (times[i] - mt) * (gone[i] - mg), var += (times[i] - mt) * (times[i] - mt);
    const double speed = cov / var;  // pixels a second

    // The refreshes: a clock at the screen's rate in the phase the pictures
    // come in, each looked at half a period after a picture is due, so that
    // a picture a refresh shows as one new picture in every period.
    const double period = 1 / hz;
    double ss = 0, sc = 0;
    for (double t : times) {
        ss += std::sin(2 * kPi * std::fmod(t, period) / period);
        sc += std::cos(2 * kPi * std::fmod(t, period) / period);
    }
    const double phase = std::fmod(std::atan2(ss, sc) + 2 * kPi, 2 * kPi);
    const double first = phase / (2 * kPi) * period + period / 2;
    std::vector<std::size_t> looks;
    for (int k = 0; first + k * period <= times.back(); ++k) {
        const double t = first + k * period;
        // The last picture that had appeared by t.
        looks.push_back(std::upper_bound(times.begin(), times.end(), t) - times.begin() - 1);
    }
    TSmoothness f;
    f.stepPx = speed * kStepS;
    int fresh = 0;
    double squares = 0;
    for (std::size_t k = 1; k < looks.size(); ++k) {
        fresh += looks[k] != looks[k - 1];
        const double e = gone[looks[k]] - gone[looks[k - 1]] - speed * period;
        squares += e * e;
    }
    const double intervals = looks.size() > 1 ? static_cast<double>(looks.size() - 1) : 1.0;
    f.newPerRefresh = fresh / intervals;
    f.judderPx = std::sqrt(squares / intervals);
    std::vector<double> moves;
    for (std::size_t i = 1; i < n; ++i)
        moves.push_back(std::abs(gone[i] - gone[i - 1]));
    std::sort(moves.begin(), moves.end());
    if (!moves.empty())
        f.p95MovePx = moves[std::min(moves.size() - 1, static_cast<std::size_t>(0.95 * moves.size()))];
    return f;
}

std::string fixed(double v, int decimals = 2)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

// A game at each of two speeds, about 12 and 20 pixels a step: thrust
// straight up for speed/4 steps, then drift, read for 2.5 s. A new picture
// at 90 % of the refreshes or more, judder at most 1.5 pixels or a tenth
// of a step's move where that is larger, and at the 95th percentile no
// move from one picture to the next over three quarters of a step's move.
SCENARIO(smooth)
{
    const double hz = screenHz();
    for (const int speed : {12, 20}) {
        const std::string at = "at " + std::to_string(speed) + " a step: ";
        TGame game(exe, dll);
        if (!startPlaying(game))
            return;
        pump(300ms);
        // Held for speed/4 steps' time, which takes in that many steps
        // wherever it falls between them: both keys go the same way, by
        // the game's message queue. The measured speed is what the checks
        // go by.
        game.Key(VK_SPACE, true);
        pump(std::chrono::milliseconds(
            static_cast<int>(speed / kThrustPx * kStepS * 1000)));
        game.Key(VK_SPACE, false);
        pump(300ms);
        constexpr double kReadS = 2.5;
        int reads = 0;
        const std::vector<TSeen> seen = readPictures(game, kReadS, &reads);
        check(seen.size() > 10, at + "the ship was seen in " + std::to_string(seen.size())
                                    + " pictures of " + std::to_string(reads) + " reads");
        if (seen.size() <= 10) {
            closeExpectingZero(game, "after the drift");
            continue;
        }
        const TSmoothness f = smoothness(seen, hz);
        std::printf("speed %d: %d reads in %.1f s, screen %g Hz: step %.2f px, new %.3f, "
                    "judder %.2f px, p95 move %.1f px, %zu pictures\n",
                    speed, reads, kReadS, hz, f.stepPx, f.newPerRefresh, f.judderPx, f.p95MovePx,
                    seen.size());
        const int step = static_cast<int>(std::lround(f.stepPx / kThrustPx)) * kThrustPx;
        check(std::abs(step - speed) <= kThrustPx,
              at + "the ship drifts " + fixed(f.stepPx) + " pixels a step");
        check(reads / kReadS >= 5 * hz,
              at + std::to_string(static_cast<int>(reads / kReadS))
                  + " reads a second, enough to see every refresh");
        check(f.newPerRefresh >= 0.9, at + "a new picture at " + fixed(100 * f.newPerRefresh, 0)
                                          + " % of the refreshes, 90 % or more");
        const double judderLimit = std::max(1.5, 0.1 * step);
        check(f.judderPx <= judderLimit,
              at + "judder " + fixed(f.judderPx) + " pixels, at most " + fixed(judderLimit));
        check(f.p95MovePx <= 0.75 * step,
              at + "95th percentile of the moves " + fixed(f.p95MovePx, 1)
                  + " pixels, at most three quarters of " + std::to_string(step));
        closeExpectingZero(game, "after the drift");
    }
}

}  // namespace

int wmain(int argc, wchar_t *argv[])
{
    std::wstring names;
    for (const auto &[name, run] : scenarios())
        names += (names.empty() ? L"" : L" ") + name;
    // What CMake read from this file: a scenario it missed would never run.
    if (names != SPINDART_SCENARIOS) {
        std::fwprintf(stderr, L"FAIL: the driver has the scenarios \"%ls\", CTest runs \"%ls\":"
                              L" each is SCENARIO(name) at the start of a line\n",
                      names.c_str(), SPINDART_SCENARIOS);
        return 1;
    }
    if (argc != 4) {
        std::fwprintf(stderr, L"usage: spindart_drive SCENARIO spindart.exe MenuProbe.dll\n"
                              L"scenarios: %ls\n", names.c_str());
        return 2;
    }
    const std::wstring scenario = argv[1], exe = argv[2], dll = argv[3];
    driverWindow();
    const auto run = scenarios().find(scenario);
    if (run == scenarios().end()) {
        std::fwprintf(stderr, L"unknown scenario; the scenarios: %ls\n", names.c_str());
        return 2;
    }
    run->second(exe, dll);
    std::printf("%d failed\n", failures);
    return failures ? 1 : 0;
}
