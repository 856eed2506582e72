// bench/wine_bench.py's way into a program's frames: puts PaceProbe.dll on
// the thread of the window called TITLE, says "hooked", waits for the
// program's end-of-run box (a dialog its window owns), then asks the probe
// for its times and prints them:
//
//   pace_watch.exe TITLE PaceProbe.dll
//
//   hooked
//   frames N: the intervals between the game's frames, in microseconds
//   ticks N: the same for WM_TIMER ticks
//   pictures N: the same for the pictures drawn at refreshes
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

constexpr ULONG_PTR kPaceReport = 0x5041;

std::vector<std::int64_t> reply;
bool replied = false;

LRESULT CALLBACK watchProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == WM_COPYDATA) {
        const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lp);
        if (data->dwData == kPaceReport) {
            const auto *v = static_cast<const std::int64_t *>(data->lpData);
            reply.assign(v, v + data->cbData / sizeof(std::int64_t));
            replied = true;
        }
        return TRUE;
    }
    return DefWindowProcW(w, m, wp, lp);
}

// Pumps this thread's messages (the probe's reply among them) until done()
// or the time is up.
template <typename TDone> bool waitFor(DWORD limitMs, TDone done)
{
    const ULONGLONG end = GetTickCount64() + limitMs;
    while (!done()) {
        if (GetTickCount64() > end)
            return false;
        MSG m;
        while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&m);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_ALLINPUT);
    }
    return true;
}

HWND boxOf(HWND owner)
{
    for (HWND w = nullptr; (w = FindWindowExW(nullptr, w, L"#32770", nullptr));)
        if (GetWindow(w, GW_OWNER) == owner && IsWindowVisible(w))
            return w;
    return nullptr;
}

void print(const char *name, const std::int64_t *at, std::int64_t count, std::int64_t frequency)
{
    std::printf("%s %lld:", name, static_cast<long long>(count));
    for (std::int64_t i = 1; i < count; ++i)
        std::printf(" %.1f", static_cast<double>(at[i] - at[i - 1]) * 1e6 / frequency);
    std::printf("\n");
}

}  // namespace

int wmain(int argc, wchar_t *argv[])
{
    if (argc != 3) {
        std::fputs("usage: pace_watch TITLE PaceProbe.dll\n", stderr);
        return 2;
    }
    HWND target = nullptr;
    waitFor(10000, [&] { return (target = FindWindowW(nullptr, argv[1])) != nullptr; });
    HMODULE dll = LoadLibraryW(argv[2]);
    auto hook = dll ? reinterpret_cast<HOOKPROC>(
                          reinterpret_cast<void *>(GetProcAddress(dll, "PaceHook")))
                    : nullptr;
    if (!target || !hook) {
        std::fputs("pace_watch: no window or no probe\n", stderr);
        return 1;
    }
    WNDCLASSW c{};
    c.lpfnWndProc = watchProc;
    c.hInstance = GetModuleHandleW(nullptr);
    c.lpszClassName = L"SpindartPaceWatch";
    RegisterClassW(&c);
    HWND self = CreateWindowExW(0, c.lpszClassName, L"pace_watch", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                nullptr, c.hInstance, nullptr);
    HHOOK hooked = SetWindowsHookExW(WH_GETMESSAGE, hook, dll,
                                     GetWindowThreadProcessId(target, nullptr));
    const UINT ask = RegisterWindowMessageW(L"Spindart.PaceReport");
    // The probe is in once it answers; its first call also diverts BitBlt.
    PostMessageW(target, ask, reinterpret_cast<WPARAM>(self), 0);
    if (!hooked || !waitFor(5000, [] { return replied; })) {
        std::fputs("pace_watch: the probe did not answer\n", stderr);
        return 1;
    }
    std::printf("hooked\n");
    std::fflush(stdout);

    if (!waitFor(60000, [&] { return boxOf(target) != nullptr; })) {
        std::fputs("pace_watch: no box\n", stderr);
        return 1;
    }
    replied = false;
    PostMessageW(target, ask, reinterpret_cast<WPARAM>(self), 0);
    if (!waitFor(5000, [] { return replied; }) || reply.size() < 4) {
        std::fputs("pace_watch: no report\n", stderr);
        return 1;
    }
    const std::int64_t frequency = reply[0], frames = reply[1], ticks = reply[2],
                       pictures = reply[3];
    print("frames", reply.data() + 4, frames, frequency);
    print("ticks", reply.data() + 4 + frames, ticks, frequency);
    print("pictures", reply.data() + 4 + frames + ticks, pictures, frequency);
    UnhookWindowsHookEx(hooked);
    return 0;
}
