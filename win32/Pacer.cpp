#include "win32/Pacer.h"

#include <algorithm>

namespace {

// Windows 10 1803's flag; older MinGW-w64 headers do not have it.
#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
constexpr DWORD CREATE_WAITABLE_TIMER_HIGH_RESOLUTION = 0x2;
#endif

constexpr std::int64_t kHundredNsPerSecond = 10'000'000;

TPacer::TTimePeriod timePeriodCall(HMODULE winmm, const char *name)
{
    return winmm ? reinterpret_cast<TPacer::TTimePeriod>(
                       reinterpret_cast<void *>(GetProcAddress(winmm, name)))
                 : nullptr;
}

}  // namespace

TPacer::TPacer(TKind wanted, TNow now, std::int64_t frequency) : now_(std::move(now))
{
    if (now_) {
        frequency_ = frequency;
    } else {
        LARGE_INTEGER counter;
        QueryPerformanceFrequency(&counter);
        frequency_ = counter.QuadPart;
    }
    if (wanted == TKind::HighResolution)
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                        TIMER_ALL_ACCESS);
    if (!timer_) {
        kind_ = TKind::SystemClockAt1ms;
        timer_ = CreateWaitableTimerExW(nullptr, nullptr, 0, TIMER_ALL_ACCESS);
        // winmm is loaded only where it is needed, so a current Windows
        // keeps its default clock and the program imports nothing more.
        // Loaded now: the first load can take a while, too long for the
        // moment a game starts.
        HMODULE winmm = LoadLibraryW(L"winmm.dll");
        beginPeriod_ = timePeriodCall(winmm, "timeBeginPeriod");
        endPeriod_ = timePeriodCall(winmm, "timeEndPeriod");
    }
}

TPacer::~TPacer()
{
    running_.clear();
    fineClock();
    if (timer_)
        CloseHandle(timer_);
}

void TPacer::fineClock()
{
    // The 1 ms system clock costs every program on the machine power: held
    // only while a timer runs, and only where the timer itself is coarse.
    const bool wanted = kind_ == TKind::SystemClockAt1ms && !running_.empty();
    if (wanted == fineClock_)
        return;
    if (TTimePeriod call = wanted ? beginPeriod_ : endPeriod_)
        call(1);
    fineClock_ = wanted;
}

std::int64_t TPacer::now() const
{
    if (now_)
        return now_();
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    return counter.QuadPart;
}

void TPacer::Start(TClient &client, int intervalMs)
{
    Stop(client);
    const std::int64_t period = std::max<std::int64_t>(1, intervalMs * frequency_ / 1000);
    running_.push_back({&client, 0, period});
    fineClock();
    running_.back().due = now() + period;
    arm();
}

void TPacer::Once(TClient &client, std::int64_t due)
{
    Stop(client);
    running_.push_back({&client, due, 0});
    fineClock();
    arm();
}

void TPacer::Stop(TClient &client)
{
    std::erase_if(running_, [&](const TRunning &r) { return r.client == &client; });
    fineClock();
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
    TClient *client = first->client;  // the tick may start and stop timers
    if (first->period == 0) {
        running_.erase(first);
        fineClock();
    } else {
        first->due += first->period;
        // A tick that came more than a whole period late (the machine was
        // busy, a window was dragged) slows the game down rather than
        // letting the missed frames come in a burst.
        if (first->due <= t)
            first->due = t + first->period;
    }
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
