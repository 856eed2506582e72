// A key pressed by two sources (the keyboard and a pad, or a pad's D-pad and
// its stick) must reach the game as the keyboard alone would: a key-down for
// every press, and a key-up only once the last holder lets go. A source that
// goes away lets go of what it held.
#include "game/KeyHolders.h"
#include "game/SteeringKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using enum TInputSource;

struct THeard {
    std::vector<std::string> events;
    TKeyHolders keys{[this](std::uint16_t k) { events.push_back("down " + std::to_string(k)); },
                     [this](std::uint16_t k) { events.push_back("up " + std::to_string(k)); }};
};

TEST(KeyHolders, EveryPressReachesTheGameAutoRepeatsIncluded)
{
    THeard h;
    h.keys.Press(vkLeft, Keyboard);
    h.keys.Press(vkLeft, Keyboard);
    h.keys.Release(vkLeft, Keyboard);
    EXPECT_EQ(h.events, (std::vector<std::string>{"down 37", "down 37", "up 37"}));
    EXPECT_FALSE(h.keys.Held(vkLeft));
}

TEST(KeyHolders, KeyUpOnlyWhenTheLastHolderLetsGo)
{
    THeard h;
    h.keys.Press(vkSpace, Keyboard);
    h.keys.Press(vkSpace, PadButton);
    h.keys.Release(vkSpace, Keyboard);
    EXPECT_EQ(h.events, (std::vector<std::string>{"down 32", "down 32"}))
        << "the pad still holds thrust";
    EXPECT_TRUE(h.keys.HeldBy(vkSpace, PadButton));
    h.keys.Release(vkSpace, PadButton);
    EXPECT_EQ(h.events.back(), "up 32");
}

TEST(KeyHolders, AReleaseNobodyRecordedStillReachesTheGame)
{
    // Space went down in another window and comes up in ours.
    THeard h;
    h.keys.Release(vkSpace, Keyboard);
    EXPECT_EQ(h.events, (std::vector<std::string>{"up 32"}));
}

TEST(KeyHolders, ReleaseAllLetsGoOfOneSourceOnly)
{
    THeard h;
    h.keys.Press(vkLeft, Keyboard);
    h.keys.Press(vkSpace, Keyboard);
    h.keys.Press(vkSpace, PadTrigger);
    h.keys.Press(vkRight, PadDpad);
    h.events.clear();

    h.keys.ReleaseAll(Keyboard);

    EXPECT_EQ(h.events, (std::vector<std::string>{"up 37"}))
        << "Space stays down for the trigger, Right for the D-pad";
    EXPECT_TRUE(h.keys.Held(vkSpace));
    EXPECT_TRUE(h.keys.Held(vkRight));
    EXPECT_FALSE(h.keys.HeldBy(vkSpace, Keyboard));
}

TEST(KeyHolders, ForgetTellsTheGameNothing)
{
    THeard h;
    h.keys.Press(vkLeft, Keyboard);
    h.events.clear();
    h.keys.Forget(Keyboard);
    EXPECT_TRUE(h.events.empty());
    EXPECT_FALSE(h.keys.Held(vkLeft));
}

}  // namespace
