// The display's clock: which refresh a picture drawn now can make, and on
// a clock moved by hand, one picture a refresh drawn an eighth of a period
// ahead of it, none twice for one refresh, none after a stop, and a stall
// or a late tick skipping refreshes rather than drawing a burst of them.
// Also that what the clock reads of DWM's timing lies where Windows puts it,
// and that this system's DWM takes it.
#include "win32/RefreshClock.h"

#include <dwmapi.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

TEST(DwmTiming, TheFieldsReadLieWhereWindowsPutsThem)
{
    EXPECT_EQ(sizeof(TDwmTiming), sizeof(DWM_TIMING_INFO));
    EXPECT_EQ(offsetof(TDwmTiming, qpcRefreshPeriod), offsetof(DWM_TIMING_INFO, qpcRefreshPeriod));
    EXPECT_EQ(offsetof(TDwmTiming, qpcVBlank), offsetof(DWM_TIMING_INFO, qpcVBlank));
    EXPECT_EQ(offsetof(TDwmTiming, rateRefreshNumerator), offsetof(DWM_TIMING_INFO, rateRefresh));
}

struct TDueCase {
    const char *name;
    std::int64_t vblank, period, now;
    std::int64_t drawAt, shownAt;
};

// A period of 1000, so an eighth is 125.
const TDueCase kDueCases[] = {
    {"at_a_refresh_the_next_one", 0, 1000, 0, 875, 1000},
    {"just_before_drawing_time_that_refresh", 0, 1000, 874, 875, 1000},
    {"at_drawing_time_the_one_after", 0, 1000, 875, 1875, 2000},
    {"blank_read_in_the_past", 10'100, 1000, 25'000, 25'975, 26'100},
    {"blank_read_ahead_of_now", 90'100, 1000, 25'000, 25'975, 26'100},
    {"within_the_lead_the_one_after", 10'100, 1000, 25'990, 26'975, 27'100},
    {"long_after_only_the_next_one", 0, 1000, 1'000'000'300, 1'000'000'875, 1'000'001'000},
};

class NextRefreshDue : public ::testing::TestWithParam<TDueCase> {};

TEST_P(NextRefreshDue, IsTheFirstWhoseDrawingTimeIsAhead)
{
    const TDueCase &c = GetParam();
    const TRefreshDue due = NextRefresh({c.vblank, c.period}, c.now);
    EXPECT_EQ(due.drawAt, c.drawAt);
    EXPECT_EQ(due.shownAt, c.shownAt);
}

INSTANTIATE_TEST_SUITE_P(Cases, NextRefreshDue, ::testing::ValuesIn(kDueCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(RefreshAtOrAfter, IsNowOnARefreshAndTheNextOneOtherwise)
{
    const TRefreshTiming t{500, 1000};
    EXPECT_EQ(RefreshAtOrAfter(t, 1500), 1500);
    EXPECT_EQ(RefreshAtOrAfter(t, 1501), 2500);
    EXPECT_EQ(RefreshAtOrAfter(t, 1499), 1500);
    EXPECT_EQ(RefreshAtOrAfter(t, -700), -500);
}

// A 60 Hz screen on a clock in microseconds, moved by hand.
class RefreshSchedule : public ::testing::Test {
protected:
    static constexpr std::int64_t kPeriod = 16'667, kLead = kPeriod / 8;
    std::int64_t now = 0;
    TPacer pacer{TPacer::TKind::HighResolution, [this] { return now; }, 1'000'000};
    // Each picture: when it was drawn, and how far ahead the refresh it is
    // for lay then, on the steady clock.
    struct TDrawn {
        std::int64_t at;
        double aheadUs;
    };
    std::vector<TDrawn> drawn;
    TRefreshClock clock{pacer,
                        [this](TClock::time_point shownAt) {
                            drawn.push_back(
                                {now, std::chrono::duration<double, std::micro>(
                                          shownAt - TClock::now()).count()});
                        },
                        [](std::int64_t) { return TRefreshTiming{0, kPeriod}; }};

    int runDue()
    {
        int ticks = 0;
        while (pacer.RunDue())
            ++ticks;
        return ticks;
    }
    // Moves the clock on in steps of `by`, running what is due at each.
    void runUntil(std::int64_t end, std::int64_t by = 100)
    {
        for (; now < end; now += by)
            runDue();
    }
};

TEST_F(RefreshSchedule, OnePictureARefreshAnEighthOfAPeriodAhead)
{
    clock.SetRunning(true);
    runUntil(1'000'000);
    ASSERT_EQ(drawn.size(), 60u);
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        const std::int64_t refresh = kPeriod * static_cast<std::int64_t>(i + 1);
        EXPECT_GE(drawn[i].at, refresh - kLead) << "picture " << i << " drawn early";
        EXPECT_LT(drawn[i].at, refresh - kLead + 100) << "picture " << i << " drawn late";
        // Drawn for its refresh's time, an eighth of a period on, not for now.
        EXPECT_NEAR(drawn[i].aheadUs, static_cast<double>(refresh - drawn[i].at), 1000.0)
            << "picture " << i;
    }
}

TEST_F(RefreshSchedule, AStallSkipsRefreshesRatherThanDrawingABurst)
{
    clock.SetRunning(true);
    runUntil(100'000);
    const std::size_t before = drawn.size();
    now = 600'000;  // the program frozen for half a second
    EXPECT_EQ(runDue(), 1) << "the missed refreshes came in a burst";
    EXPECT_EQ(drawn.size(), before + 1);
    // Then one a refresh again, from the refresh after the stall.
    runUntil(700'000);
    EXPECT_EQ(drawn.size(), before + 1 + 6);
}

TEST_F(RefreshSchedule, ALateTickDrawsForTheNextRefreshAndNotTwiceForOne)
{
    clock.SetRunning(true);
    // Due at 14584 for 16667; run past that refresh, at 17000.
    now = 17'000;
    EXPECT_EQ(runDue(), 1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_NEAR(drawn[0].aheadUs, 2 * kPeriod - 17'000, 1000.0)
        << "a late picture drawn for a refresh already gone";
    // The refresh it drew for (33334) gets no second picture at its own
    // drawing time; the one after it does.
    runUntil(2 * kPeriod + kPeriod - kLead);
    EXPECT_EQ(drawn.size(), 1u) << "two pictures for one refresh";
    runUntil(3 * kPeriod + 1);
    EXPECT_EQ(drawn.size(), 2u);
}

TEST_F(RefreshSchedule, NothingIsDrawnOnceStopped)
{
    clock.SetRunning(true);
    now = 15'000;  // the first picture due
    clock.SetRunning(false);
    EXPECT_EQ(runDue(), 0);
    runUntil(200'000, 1000);
    EXPECT_TRUE(drawn.empty());
}

}  // namespace

namespace {

// What this system's DWM (Wine's, under the tests) answers: a screen's
// rate, from DWM itself when it takes the clock's DWM_TIMING_INFO.
TEST(DisplayTiming, IsTheCompositorsAtAScreensRate)
{
    HMODULE dwmapi = LoadLibraryW(L"dwmapi.dll");
    const bool answers = dwmapi && GetProcAddress(dwmapi, "DwmGetCompositionTimingInfo");
    if (dwmapi)
        FreeLibrary(dwmapi);
    if (!answers)
        GTEST_SKIP() << "this system's dwmapi.dll has no DwmGetCompositionTimingInfo";
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    TDisplayTiming display;
    const TRefreshTiming timing = display.Read(frequency.QuadPart);
    EXPECT_GE(timing.period, frequency.QuadPart / 1000);
    EXPECT_LE(timing.period, frequency.QuadPart / 20);
    EXPECT_EQ(display.Source(), TRefreshSource::Compositor);
}

}  // namespace
