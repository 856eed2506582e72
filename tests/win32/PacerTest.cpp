// The timers' pacing: on both kinds of waitable timer, ticks that come and
// never early; on a clock moved by hand, a thousand frames in 30 s however
// late each wake-up, no burst after a long stall, a fresh period on every
// start, no tick after a stop, even one already due, and of two due at
// once the one started first. Catches a pacer that counts from the last
// tick instead of the start (it drifts), one that lets a stopped timer's
// due tick through, and one that never wakes the loop.
#include "win32/Pacer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <random>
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

TEST_P(Pacer, ThirtyTicksComeOnTheRealClockNoneEarly)
{
    TPacer pacer(GetParam());
    EXPECT_EQ(pacer.Kind(), GetParam());
    TCounted frames;
    const auto start = TClock::now();
    pacer.Start(frames, 30);
    while (frames.times.size() < 30 && TClock::now() < start + 3s)
        runFor(pacer, 1ms);
    ASSERT_EQ(frames.times.size(), 30u) << "the waitable timer did not wake the loop";
    for (std::size_t i = 0; i < frames.times.size(); ++i)
        EXPECT_GE(ms(frames.times[i] - start), 30.0 * static_cast<double>(i + 1))
            << "tick " << i + 1 << " came early";
}

// The schedule on a clock the test moves by hand, in microseconds: what
// the real clock cannot show on a busy machine.
class PacerSchedule : public ::testing::Test {
protected:
    std::int64_t now = 0;
    TPacer pacer{TPacer::TKind::HighResolution, [this] { return now; }, 1'000'000};

    int runDue()
    {
        int ticks = 0;
        while (pacer.RunDue())
            ++ticks;
        return ticks;
    }
};

TEST_F(PacerSchedule, AGameIsAThousandFramesHoweverLateEachWakeUp)
{
    // Each wake-up up to 15.6 ms late, as on a system clock of that step:
    // still a frame every 30 ms on average, 1000 in 30 s.
    TCounted frames;
    pacer.Start(frames, 30);
    std::mt19937 late(5);
    for (int frame = 1; frame <= 1000; ++frame) {
        now = std::int64_t{30'000} * frame + std::uniform_int_distribution<int>(0, 15'600)(late);
        EXPECT_EQ(runDue(), 1) << "frame " << frame;
    }
    now = 30'000'000 + 29'999;
    EXPECT_EQ(runDue(), 0);
    EXPECT_EQ(frames.times.size(), 1000u);
}

TEST_F(PacerSchedule, ATickMoreThanAPeriodLateComesOnceAndTheRestFollowFromIt)
{
    TCounted frames;
    pacer.Start(frames, 30);
    now = 100'000;  // three periods gone
    EXPECT_EQ(runDue(), 1) << "missed frames came in a burst";
    now = 129'999;
    EXPECT_EQ(runDue(), 0);
    now = 130'000;
    EXPECT_EQ(runDue(), 1);
}

TEST_F(PacerSchedule, OfTwoDueAtOnceTheOneStartedFirstTicksAndMayStopTheOther)
{
    TCounted second;
    TCounted first([&] { pacer.Stop(second); });
    pacer.Start(first, 1000);
    pacer.Start(second, 1000);
    now = 1'000'000;
    EXPECT_EQ(runDue(), 1);
    EXPECT_EQ(first.times.size(), 1u);
    EXPECT_TRUE(second.times.empty());
}

TEST_F(PacerSchedule, EveryStartBeginsAWholePeriod)
{
    TCounted timer;
    pacer.Start(timer, 30);
    now = 45'000;
    EXPECT_EQ(runDue(), 1);
    pacer.Stop(timer);
    pacer.Start(timer, 30);
    now = 74'999;
    EXPECT_EQ(runDue(), 0);
    now = 75'000;
    EXPECT_EQ(runDue(), 1);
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
