// Two whole games without a window: frames every 30 ms and a tick every
// second, delivered in time order while their timers are on, with key events
// between frames and a scripted random source. Catches what the single
// operations pass one by one but a game gets wrong together: a count of
// frames or seconds off, a best score lost between games, a second seeding,
// a target or a key state carried into the next game.
#include "game/FrameStep.h"
#include "game/GameClock.h"
#include "game/GameState.h"
#include "game/SteeringKeys.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using TEvents = std::vector<TDisplayEvent>;

struct TKeyEvent {
    int beforeFrame;  // delivered between the frame before and this one
    bool down;
    std::uint16_t key;
};

struct TGameLog {
    int frames = 0;
    int ticks = 0;
    std::vector<int> pickupFrames;
};

// StartGame, then the two timers as the window would deliver them: frame k at
// k * 30 ms, tick s at s * 1000 ms, the frame first when both fall due at once
// (the frame timer is started first). Ends when both timers are off.
TGameLog PlayGame(TGameState &state, TScriptedRandom &random, TRecordingDisplay &display,
                  const std::vector<TKeyEvent> &keys)
{
    TGameLog log;
    StartGame(state, display);
    int frame = 1, tick = 1;
    while (display.IsOn(TSwitch::Timer1) || display.IsOn(TSwitch::Timer2)) {
        if (tick > 2 * kGameSeconds) {
            ADD_FAILURE() << "the game did not end";
            break;
        }
        if (frame * kFrameIntervalMs <= tick * kSecondIntervalMs) {
            if (display.IsOn(TSwitch::Timer1)) {
                for (const TKeyEvent &k : keys) {
                    if (k.beforeFrame != frame)
                        continue;
                    if (k.down)
                        SteerKeyDown(state, k.key);
                    else
                        SteerKeyUp(state, k.key);
                }
                const std::int32_t scoreBefore = state.score;
                StepFrame(state, random, display);
                if (state.score != scoreBefore)
                    log.pickupFrames.push_back(frame);
                ++log.frames;
            }
            ++frame;
        } else {
            if (display.IsOn(TSwitch::Timer2)) {
                TickSecond(state, display);
                ++log.ticks;
            }
            ++tick;
        }
    }
    return log;
}

std::vector<std::string> CaptionsOf(const TEvents &events, TStatusItem item)
{
    std::vector<std::string> texts;
    for (const TDisplayEvent &e : events)
        if (e.kind == TDisplayEvent::TKind::Caption && e.item == item)
            texts.push_back(e.text);
    return texts;
}

std::vector<std::string> Countdown()
{
    std::vector<std::string> texts;
    for (int s = kGameSeconds; s >= 0; --s)
        texts.push_back(std::to_string(s));
    return texts;
}

TEST(WholeGame, TwoGamesKeepTheBestScoreAndOneRandomSequence)
{
    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
    InitGame(state, random);

    // Game 1. Space from frame 1 to 6 lifts the ship straight up at 4, 8, ...
    // 24 pixels per frame: y 376, 368, 356, 340, 320, 296. Then it coasts up
    // at 24 a frame: 272, 248, 224, 200, 176, 152, ...
    random.Queue({264, 325});  // (300, 361): 15 from y 376, taken in frame 1
    random.Queue({264, 264});  // (300, 300): 20 off in frame 5, taken in frame 6
    random.Queue({274, 114});  // (310, 150): taken in frame 12 at y 152
    random.Queue({551, 0});    // (587, 36): far from the ship's column, stays
    const std::vector<TKeyEvent> keys = {
        {1, true, vkSpace},   {7, false, vkSpace},
        {10, true, vkLeft},   {16, false, vkLeft},    // six steps: heading 12
        {20, true, vkSpace},  {20, false, vkSpace},   // released before a frame
        {100, true, vkRight}, {106, false, vkRight},  // six steps back: 6
        {500, true, 0x26},    {501, false, 0x26},     // Up arrow: no effect
    };

    const TGameLog first = PlayGame(state, random, display, keys);

    EXPECT_EQ(first.ticks, 30);
    EXPECT_EQ(first.frames, 1000);
    EXPECT_EQ(first.pickupFrames, (std::vector<int>{1, 6, 12}));
    EXPECT_EQ(state.score, 3);
    EXPECT_EQ(state.hiScore, 3);
    EXPECT_EQ(state.timeLeft, 0);
    EXPECT_EQ(state.heading, 6);
    EXPECT_EQ(state.velY, 24.0f);
    EXPECT_LT(std::fabs(state.velX), 1e-10f);
    EXPECT_EQ(state.shipX, 300);
    // 994 frames at 24 up after frame 6: 296 - 23856 = 40 modulo 400.
    EXPECT_EQ(state.shipY, 40);
    EXPECT_EQ(state.targetX, 587);
    EXPECT_EQ(state.targetY, 36);

    const TEvents events1 = display.Take();
    EXPECT_EQ(CaptionsOf(events1, TStatusItem::N01), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(CaptionsOf(events1, TStatusItem::N03), Countdown());
    EXPECT_EQ(CaptionsOf(events1, TStatusItem::N02), (std::vector<std::string>{"3"}));
    ASSERT_GE(events1.size(), 6u);
    EXPECT_EQ(TEvents(events1.end() - 6, events1.end()),
              (TEvents{Caption(TStatusItem::N03, "0"), Enabled(TSwitch::Timer1, false),
                       Enabled(TSwitch::Timer2, false), Enabled(TSwitch::New1, true),
                       Caption(TStatusItem::N02, "3"), Message(TimeUpMessage("3"))}));

    // Game 2: nothing pressed. The first target sits 19 above the resting
    // ship and is taken at once; the next one is out of reach.
    random.Queue({264, 325});
    random.Queue({0, 0});

    const TGameLog second = PlayGame(state, random, display, {});

    EXPECT_EQ(second.ticks, 30);
    EXPECT_EQ(second.pickupFrames, (std::vector<int>{1}));
    EXPECT_EQ(state.score, 1);
    EXPECT_EQ(state.hiScore, 3) << "a lower score leaves the best";
    EXPECT_EQ(state.shipX, 300);
    EXPECT_EQ(state.shipY, 380);
    const TEvents events2 = display.Take();
    EXPECT_EQ(CaptionsOf(events2, TStatusItem::N02), (std::vector<std::string>{"3"}));
    ASSERT_FALSE(events2.empty());
    EXPECT_EQ(events2.back(), Message(TimeUpMessage("1")));

    // One seeding for the run; the second game went on with the same source.
    EXPECT_EQ(random.seeds.size(), 1u);
    EXPECT_TRUE(random.queued.empty());
    EXPECT_EQ(random.asked,
              (std::vector<std::int32_t>{552, 352, 552, 352, 552, 352, 552, 352, 552, 352, 552, 352}));
}

}  // namespace
