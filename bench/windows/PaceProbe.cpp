// Times a Windows program's frames from inside its process, for
// bench/wine_bench.py; never part of the game. pace_watch puts it on the
// program's thread as a WH_GETMESSAGE hook, the way the tests' MenuProbe
// goes in, so the shipped program carries nothing for it.
//
// What a frame is, seen from outside the code:
// - the game: each frame ends by copying its back picture onto its front
//   one, a BitBlt from one memory DC to another, once a frame whatever
//   changed (painting the window copies onto the window's DC instead). The
//   game's own import of BitBlt is pointed here;
// - the bare window: each of its ticks is a WM_TIMER it fetches;
// - a picture at a refresh, in either program: each begins by asking
//   whether the window is minimised (IsIconic), which nothing else of
//   theirs asks, and draws only when it is not. The game's picture between
//   steps then copies its back picture onto the front one too: that copy,
//   the first after the question, is the refresh's and not a frame.
// Each is timed on the performance counter as it happens. Asked with the
// registered message "Spindart.PaceReport" (wParam: the window to answer),
// the hook sends both series back with WM_COPYDATA.
#include <windows.h>

#include <cstdint>
#include <initializer_list>

namespace {

constexpr ULONG_PTR kPaceReport = 0x5041;  // 'PA'
constexpr int kMost = 4096;                // a 30 s game has 1000

struct TSeries {
    int count = 0;
    std::int64_t at[kMost];
    void note()
    {
        LARGE_INTEGER now;
        QueryPerformanceCounter(&now);
        if (count < kMost)
            at[count++] = now.QuadPart;
    }
};

TSeries frames, ticks, pictures;
bool refreshing = false;  // a refresh's picture is being drawn

using TBitBlt = BOOL(WINAPI *)(HDC, int, int, int, int, HDC, int, int, DWORD);
TBitBlt realBitBlt = nullptr;
using TIsIconic = BOOL(WINAPI *)(HWND);
TIsIconic realIsIconic = nullptr;

BOOL WINAPI frameBitBlt(HDC dest, int x, int y, int w, int h, HDC source, int sx, int sy,
                        DWORD rop)
{
    if (source && GetObjectType(dest) == OBJ_MEMDC && GetObjectType(source) == OBJ_MEMDC) {
        if (refreshing)
            refreshing = false;
        else
            frames.note();
    }
    return realBitBlt(dest, x, y, w, h, source, sx, sy, rop);
}

BOOL WINAPI pictureIsIconic(HWND window)
{
    const BOOL iconic = realIsIconic(window);
    if (!iconic) {
        pictures.note();
        refreshing = true;
    }
    return iconic;
}

// Points the program's own import of `name` from `dll` at `to`, keeping
// the real one in `real`.
template <typename TCall>
void divert(const char *dll, const char *name, TCall to, TCall &real)
{
    auto *base = reinterpret_cast<BYTE *>(GetModuleHandleW(nullptr));
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    const auto *nt = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY &imports =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (!imports.VirtualAddress)
        return;
    for (auto *lib = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         lib->Name; ++lib) {
        if (lstrcmpiA(reinterpret_cast<const char *>(base + lib->Name), dll) != 0)
            continue;
        auto *names = reinterpret_cast<IMAGE_THUNK_DATA *>(
            base + (lib->OriginalFirstThunk ? lib->OriginalFirstThunk : lib->FirstThunk));
        auto *slots = reinterpret_cast<IMAGE_THUNK_DATA *>(base + lib->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto *byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME *>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char *>(byName->Name), name) != 0)
                continue;
            DWORD was = 0;
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was);
            real = reinterpret_cast<TCall>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(to);
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
        }
    }
}

void report(HWND to, HWND from)
{
    // The counter's frequency, the three counts, then the frames' times,
    // the ticks' and the pictures'.
    static std::int64_t out[4 + 3 * kMost];
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    int n = 0;
    out[n++] = frequency.QuadPart;
    out[n++] = frames.count;
    out[n++] = ticks.count;
    out[n++] = pictures.count;
    for (const TSeries *series : {&frames, &ticks, &pictures})
        for (int i = 0; i < series->count; ++i)
            out[n++] = series->at[i];
    COPYDATASTRUCT data{kPaceReport, static_cast<DWORD>(n * sizeof out[0]), out};
    SendMessageTimeoutW(to, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                        reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 5000, nullptr);
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK PaceHook(int code, WPARAM wParam, LPARAM lParam)
{
    static const UINT ask = RegisterWindowMessageW(L"Spindart.PaceReport");
    static bool diverted = false;
    if (!diverted) {
        // On the program's own thread, the first time it fetches a message.
        diverted = true;
        divert("gdi32.dll", "BitBlt", &frameBitBlt, realBitBlt);
        divert("user32.dll", "IsIconic", &pictureIsIconic, realIsIconic);
    }
    auto *message = reinterpret_cast<MSG *>(lParam);
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        if (message->message == WM_TIMER) {
            ticks.note();
        } else if (message->message == ask) {
            report(reinterpret_cast<HWND>(message->wParam), message->hwnd);
            message->message = WM_NULL;  // the program never sees it
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}
