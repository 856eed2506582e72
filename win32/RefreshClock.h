// The screen's refresh as a clock to draw on. The rules step on their own
// timer (Timer1, every 30 ms); this one only paints, once a refresh, the
// picture between two steps.
//
// The refreshes' rate and phase are the compositor's: DWM's timing of the
// last vertical blank and the period between two (DwmGetCompositionTimingInfo),
// or, where Windows gives no such timing, the monitor's rate
// (EnumDisplaySettings) on whole periods of the counter, and 60 Hz where
// neither says. Each picture is drawn an eighth of a period before the
// refresh that is to show it (about 2 ms at 60 Hz), on the pacer's
// high-resolution timer, for that refresh's time: DWM takes the window's
// latest pixels into each composition, so the ship is where it should be
// when it is shown. The lead is what the drawing and a timer's wake-up
// need, and no more: a step that comes within it waits a refresh longer.
//
// DwmFlush, which blocks until the next composition, is not used: it would
// block the one thread that also steps the rules and reads the keys, and
// under Wine it returns at once. A tick the loop runs late draws for the
// next refresh still to come, so a late or frozen program skips refreshes
// rather than drawing a burst of them.
#pragma once

#include "win32/Pacer.h"

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>

// Refreshes on the pacer's clock: one at `vblank`, then every `period`.
struct TRefreshTiming {
    std::int64_t vblank = 0;
    std::int64_t period = 1;
};

// The first refresh still to come that a picture drawn after `now` can
// make: its time, and when to draw for it (RefreshLead before).
struct TRefreshDue {
    std::int64_t drawAt;
    std::int64_t shownAt;
};
constexpr std::int64_t RefreshLead(std::int64_t period) { return period / 8; }
TRefreshDue NextRefresh(const TRefreshTiming &timing, std::int64_t now);
// The first refresh at `now` or after it.
std::int64_t RefreshAtOrAfter(const TRefreshTiming &timing, std::int64_t now);

// What of dwmapi's DWM_TIMING_INFO the clock reads, up to the last
// vertical blank, packed to the byte as Windows lays it out; the rest is
// left unread.
#pragma pack(push, 1)
struct TDwmTiming {
    std::uint32_t cbSize;
    std::uint32_t rateRefreshNumerator, rateRefreshDenominator;
    std::uint64_t qpcRefreshPeriod;
    std::uint32_t rateComposeNumerator, rateComposeDenominator;
    std::uint64_t qpcVBlank;
    unsigned char rest[256];
};
#pragma pack(pop)
static_assert(sizeof(TDwmTiming) == 292);

// Where the refresh's timing comes from, as read last.
enum class TRefreshSource { Compositor, MonitorRate, Assumed };

// DWM's timing where it answers, else the monitor's rate, else 60 Hz; in
// ticks of the performance counter at `frequency` a second.
class TDisplayTiming {
public:
    TDisplayTiming();
    ~TDisplayTiming();
    TDisplayTiming(const TDisplayTiming &) = delete;
    TDisplayTiming &operator=(const TDisplayTiming &) = delete;

    TRefreshTiming Read(std::int64_t frequency);
    TRefreshSource Source() const { return source_; }

private:
    using TGetTiming = LONG(WINAPI *)(HWND, void *);
    HMODULE dwmapi_ = nullptr;
    TGetTiming getTiming_ = nullptr;
    TRefreshSource source_ = TRefreshSource::Assumed;
};

class TRefreshClock final : public TPacer::TClient {
public:
    using TClock = std::chrono::steady_clock;
    // Draws the picture for the refresh at the given time.
    using TOnRefresh = std::function<void(TClock::time_point)>;
    // The refreshes' timing on the pacer's clock, of `frequency` a second:
    // the display's unless a test brings its own.
    using TReadTiming = std::function<TRefreshTiming(std::int64_t frequency)>;
    TRefreshClock(TPacer &pacer, TOnRefresh onRefresh, TReadTiming read = {});
    ~TRefreshClock() override;

    // Refreshes come only while running: no game, no drawing.
    void SetRunning(bool running);
    bool Running() const { return running_; }
    const TRefreshTiming &Timing() const { return timing_; }
    TRefreshSource Source() const { return display_.Source(); }

private:
    void Tick() override;
    void scheduleNext();
    void readTiming();

    TPacer &pacer_;
    TOnRefresh onRefresh_;
    TDisplayTiming display_;
    TReadTiming read_;
    TRefreshTiming timing_;
    std::int64_t shownAt_ = 0;
    int sinceRead_ = 0;
    bool running_ = false;
};
