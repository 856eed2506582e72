// The timers' pacing, on both kinds of waitable timer: ticks a whole number
// of periods after the start, none drifting; a fresh period on every start;
// no tick after a stop, even one already due; of two due at once, the one
// started first. Catches a pacer that counts from the last tick instead of
// the start (it drifts), one that lets a stopped timer's due tick through,
// and one that wakes the loop late or not at all.
#include "win32/Pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

class TCounted final : public TPacer::TClient {
public:
    explicit TCounted(std::function<void()> onTick = {}) : onTick_(std::move(onTick)) {}
    void Tick() override
    {
        times.push_back(TClock::now());
        if (onTick_)
            onTick_();
    }
    std::vector<TClock::time_point> times;

private:
    std::function<void()> onTick_;
};

// What the game's message loop does, without the messages.
void runFor(TPacer &pacer, std::chrono::milliseconds span)
{
    const auto end = TClock::now() + span;
    while (TClock::now() < end) {
        if (pacer.RunDue())
            continue;
        HANDLE due = pacer.Handle();
        WaitForSingleObject(due, 5);
    }
}

double ms(TClock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

class Pacer : public ::testing::TestWithParam<TPacer::TKind> {};

// Thirty ticks of 30 ms: the lateness of each, in ms, from its due time.
std::vector<double> lateness(TPacer::TKind kind)
{
    TPacer pacer(kind);
    TCounted frames;
    const auto start = TClock::now();
    pacer.Start(frames, 30);
    const auto end = start + 3s;
    while (frames.times.size() < 30 && TClock::now() < end)
        runFor(pacer, 1ms);
    std::vector<double> late;
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        late.push_back(ms(frames.times[i] - start) - 30.0 * static_cast<double>(i + 1));
    return late;
}

TEST_P(Pacer, TicksEveryPeriodFromTheStartWithoutDrifting)
{
    EXPECT_EQ(TPacer(GetParam()).Kind(), GetParam());
    // A tick more than a whole period late (the machine stalled) moves the
    // rest on, by design; so a run with a stall in it is tried again, up to
    // three runs. A pacer that counted from each tick instead of from the
    // start drifts in every run.
    std::string runs;
    for (int run = 0; run < 3; ++run) {
        const std::vector<double> late = lateness(GetParam());
        ASSERT_EQ(late.size(), 30u);
        for (std::size_t i = 0; i < late.size(); ++i)
            ASSERT_GE(late[i], 0.0) << "tick " << i + 1 << " came early";
        // The thirtieth is due at 900 ms: late by one wake-up at most, not
        // by thirty of them added up.
        if (late.back() < 25.0)
            return;
        runs += "\n run " + std::to_string(run + 1) + ":";
        for (double l : late)
            runs += ' ' + std::to_string(static_cast<int>(l));
    }
    ADD_FAILURE() << "the thirtieth tick was 25 ms or more late in every run; lateness, ms:" << runs;
}

TEST_P(Pacer, AStopDropsATickAlreadyDueAndAStartBeginsAFreshPeriod)
{
    TPacer pacer(GetParam());
    TCounted second;
    // Started first, so it ticks first when both are due; its tick stops
    // the other, whose own tick was due at the same moment.
    TCounted first([&] { pacer.Stop(second); });
    pacer.Start(first, 50);
    pacer.Start(second, 50);
    Sleep(80);  // both due now
    runFor(pacer, 10ms);
    EXPECT_EQ(first.times.size(), 1u);
    EXPECT_TRUE(second.times.empty()) << "a stopped timer's due tick came through";

    pacer.Stop(first);
    const auto restart = TClock::now();
    pacer.Start(first, 50);
    runFor(pacer, 60ms);
    ASSERT_EQ(first.times.size(), 2u);
    EXPECT_GE(ms(first.times.back() - restart), 50.0) << "a restart kept the old period";
}

INSTANTIATE_TEST_SUITE_P(BothTimers, Pacer,
                         ::testing::Values(TPacer::TKind::HighResolution,
                                           TPacer::TKind::SystemClockAt1ms),
                         [](const auto &info) {
                             return std::string(info.param == TPacer::TKind::HighResolution
                                                    ? "high_resolution"
                                                    : "system_clock_at_1ms");
                         });

}  // namespace
