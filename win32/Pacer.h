// What makes the timers tick on time. SetTimer ticks on the system clock's
// interval, 15.6 ms on a stock Windows, so a 30 ms timer would fire every
// 31.25 ms and a game would have 960 frames instead of 1000. The pacer keeps
// each running timer's next due time on the performance counter, always a
// whole number of periods from when it was started, and wakes the message
// loop for the earliest one through a high-resolution waitable timer
// (Windows 10 1803 and later). Where Windows refuses that, a plain waitable
// timer with the system clock set to 1 ms (timeBeginPeriod) while a timer
// runs wakes it
// instead: a tick may then come a millisecond or so late, but never drifts,
// since the next one is still due a whole period after the last due time.
//
// Ticks run on the loop's thread, between messages, one at a time.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <vector>

class TPacer {
public:
    class TClient {
    public:
        virtual ~TClient() = default;
        virtual void Tick() = 0;
    };

    enum class TKind { HighResolution, SystemClockAt1ms };
    using TTimePeriod = UINT(WINAPI *)(UINT);
    // A clock in ticks of `frequency` a second; the performance counter
    // unless a test brings its own.
    using TNow = std::function<std::int64_t()>;

    // The high-resolution timer where Windows has it; the fallback when
    // asked for (tests run both).
    explicit TPacer(TKind wanted = TKind::HighResolution, TNow now = {},
                    std::int64_t frequency = 0);
    ~TPacer();
    TPacer(const TPacer &) = delete;
    TPacer &operator=(const TPacer &) = delete;

    // A fresh period: the first tick comes one whole interval from now.
    void Start(TClient &client, int intervalMs);
    // One tick at `due` on the pacer's clock, and no more: for a client
    // that works out each next time itself.
    void Once(TClient &client, std::int64_t due);
    // No further tick reaches the client, even one already due.
    void Stop(TClient &client);
    // The pacer's clock, in ticks of Frequency() a second.
    std::int64_t Now() const { return now(); }
    std::int64_t Frequency() const { return frequency_; }

    // Runs the one tick due first, if any is due; false when none is.
    bool RunDue();
    // Signalled when a tick may be due: what the message loop waits on.
    HANDLE Handle() const { return timer_; }
    TKind Kind() const { return kind_; }

private:
    struct TRunning {
        TClient *client;
        std::int64_t due;     // performance-counter ticks
        std::int64_t period;  // the same; 0 for a single tick
    };

    std::int64_t now() const;
    void arm();
    void fineClock();

    HANDLE timer_ = nullptr;
    TKind kind_ = TKind::HighResolution;
    std::int64_t frequency_ = 1;
    TNow now_;
    bool fineClock_ = false;
    TTimePeriod beginPeriod_ = nullptr, endPeriod_ = nullptr;  // winmm's, for the fallback
    // In the order they were started: of two due at once, the one started
    // first ticks first, as the frame timer does before the countdown.
    std::vector<TRunning> running_;
};
