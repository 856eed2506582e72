#include "win32/Pacer.h"

#include <algorithm>

namespace {

// Windows 10 1803's flag; older MinGW-w64 headers do not have it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x2;
#endif

constexpr std::int64_t kHundredNsPerSecond = 10'000'000;

using TTimePeriod = UINT(WINAPI *)(UINT);

// winmm is loaded only on the Windows versions that need it, so a current
// Windows keeps its default clock and the program imports nothing more.
TTimePeriod timePeriodCall(const char *name)
{
    HMODULE winmm = LoadLibraryW(L"winmm.dll");
    return winmm ? reinterpret_cast<TTimePeriod>(
                       reinterpret_cast<void *>(GetProcAddress(winmm, name)))
                 : nullptr;
}

}  // namespace

TPacer::TPacer()
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    frequency_ = frequency.QuadPart;
    timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                    TIMER_ALL_ACCESS);
    if (!timer_) {
        kind_ = TKind::SystemClockAt1ms;
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        if (TTimePeriod begin = timePeriodCall("timeBeginPeriod"))
            begin(1);
    }
}

TPacer::~TPacer()
{
    if (kind_ == TKind::SystemClockAt1ms)
        if (TTimePeriod end = timePeriodCall("timeEndPeriod"))
            end(1);
    if (timer_)
        CloseHandle(timer_);
}

std::int64_t TPacer::now() const
{
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

void TPacer::Start(TClient &client, int intervalMs)
{
    Stop(client);
    const std::int64_t period = std::max<std::int64_t>(1, intervalMs * frequency_ / 1000);
    running_.push_back({&client, now() + period, period});
    arm();
}

void TPacer::Stop(TClient &client)
{
    std::erase_if(running_, [&](const TRunning &r) { return r.client == &client; });
    arm();
}

bool TPacer::RunDue()
{
    if (running_.empty())
        return false;
    const auto first = std::min_element(running_.begin(), running_.end(),
                                        [](const TRunning &a, const TRunning &b) { return a.due < b.due; });
    const std::int64_t t = now();
    if (first->due > t) {
        arm();
        return false;
    }
    first->due += first->period;
    // A tick that came more than a whole period late (the machine was
    // busy, a window was dragged) slows the game down rather than letting
    // the missed frames come in a burst.
    if (first->due <= t)
        first->due = t + first->period;
    TClient *client = first->client;  // the tick may start and stop timers
    arm();
    client->Tick();
    return true;
}

void TPacer::arm()
{
    if (running_.empty()) {
        CancelWaitableTimer(timer_);
        return;
    }
    std::int64_t due = running_.front().due;
    for (const TRunning &r : running_)
        due = std::min(due, r.due);
    const std::int64_t wait = std::max<std::int64_t>(0, due - now());
    // Negative: relative to now, in 100 ns, rounded up so as never to wake
    // before the tick is due.
    LARGE_INTEGER in;
    in.QuadPart = -std::max<std::int64_t>(
        1, (wait * kHundredNsPerSecond + frequency_ - 1) / frequency_);
    SetWaitableTimer(timer_, &in, 0, nullptr, nullptr, FALSE);
}
