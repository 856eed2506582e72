#include "win32/RefreshClock.h"

#include <limits>

namespace {

// A rate outside these is no screen's: taken as unknown.
constexpr double kSlowestHz = 20, kFastestHz = 1000;
constexpr double kAssumedHz = 60;
// DWM's phase drifts against the counter as a screen's clock does: read
// again about once a second.
constexpr int kReadEvery = 64;

bool plausible(std::int64_t period, std::int64_t frequency)
{
    return period >= frequency / kFastestHz && period <= frequency / kSlowestHz;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

}  // namespace

TRefreshDue NextRefresh(const TRefreshTiming &timing, std::int64_t now)
{
    const std::int64_t lead = RefreshLead(timing.period);
    // The first refresh whose drawing time is still ahead.
    const std::int64_t k = floorDiv(now + lead - timing.vblank, timing.period) + 1;
    const std::int64_t shownAt = timing.vblank + k * timing.period;
    return {shownAt - lead, shownAt};
}

std::int64_t RefreshAtOrAfter(const TRefreshTiming &timing, std::int64_t now)
{
    return timing.vblank - floorDiv(timing.vblank - now, timing.period) * timing.period;
}

TDisplayTiming::TDisplayTiming()
{
    // Loaded once, before any game: the first load can take a while.
    dwmapi_ = LoadLibraryW(L"dwmapi.dll");
    if (dwmapi_)
        getTiming_ = reinterpret_cast<TGetTiming>(
            reinterpret_cast<void *>(GetProcAddress(dwmapi_, "DwmGetCompositionTimingInfo")));
}

TDisplayTiming::~TDisplayTiming()
{
    if (dwmapi_)
        FreeLibrary(dwmapi_);
}

TRefreshTiming TDisplayTiming::Read(std::int64_t frequency)
{
    if (getTiming_) {
        TDwmTiming info{};
        info.cbSize = sizeof info;
        // The whole screen's timing: Windows 8.1 and later take no window.
        if (getTiming_(nullptr, &info) >= 0) {
            const auto period = static_cast<std::int64_t>(info.qpcRefreshPeriod);
            if (plausible(period, frequency)) {
                source_ = TRefreshSource::Compositor;
                return {static_cast<std::int64_t>(info.qpcVBlank), period};
            }
        }
    }
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    // 0 and 1 stand for the hardware's default rate.
    if (EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)
        && mode.dmDisplayFrequency > 1) {
        const auto period = static_cast<std::int64_t>(frequency / mode.dmDisplayFrequency);
        if (plausible(period, frequency)) {
            source_ = TRefreshSource::MonitorRate;
            return {0, period};
        }
    }
    source_ = TRefreshSource::Assumed;
    return {0, static_cast<std::int64_t>(frequency / kAssumedHz)};
}

TRefreshClock::TRefreshClock(TPacer &pacer, TOnRefresh onRefresh, TReadTiming read)
    : pacer_(pacer), onRefresh_(std::move(onRefresh)), read_(std::move(read))
{
}

void TRefreshClock::readTiming()
{
    timing_ = read_ ? read_(pacer_.Frequency()) : display_.Read(pacer_.Frequency());
    sinceRead_ = 0;
}

TRefreshClock::~TRefreshClock()
{
    pacer_.Stop(*this);
}

void TRefreshClock::SetRunning(bool running)
{
    if (running == running_)
        return;
    running_ = running;
    if (!running) {
        pacer_.Stop(*this);
        return;
    }
    readTiming();
    shownAt_ = std::numeric_limits<std::int64_t>::min();
    scheduleNext();
}

void TRefreshClock::scheduleNext()
{
    if (++sinceRead_ >= kReadEvery)
        readTiming();
    TRefreshDue due = NextRefresh(timing_, pacer_.Now());
    // Never twice for one refresh, even for a tick that ran late.
    if (due.shownAt <= shownAt_)
        due = {shownAt_ + timing_.period - RefreshLead(timing_.period), shownAt_ + timing_.period};
    pacer_.Once(*this, due.drawAt);
}

void TRefreshClock::Tick()
{
    if (!running_)
        return;
    // The refresh this picture can still make: the one it was due for, or
    // for a tick that ran late, the next one.
    const std::int64_t now = pacer_.Now();
    shownAt_ = RefreshAtOrAfter(timing_, now);
    const auto at = TClock::now()
                    + std::chrono::nanoseconds((shownAt_ - now) * 1'000'000'000
                                               / pacer_.Frequency());
    // The next one first: the drawing may end the game, which stops this.
    scheduleNext();
    onRefresh_(at);
}
