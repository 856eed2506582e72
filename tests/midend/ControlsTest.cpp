// The keyboard's and the pads' rules without any window system: what
// reaches the game, what the box swallows, what a pad's buttons command.
// Catches a key that leaks into the game under the end-of-game box, a
// focus loss that leaves a key held (or sends a key-up the box should have
// eaten), a pad button that starts a game and then thrusts in it, and a
// pad pulled out with its keys still held.
#include "game/SteeringKeys.h"
#include "midend/Controls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class TWindowLog : public TControls::TWindow {
public:
    bool ChooseStart() override
    {
        log.push_back(startOffered ? "start" : "start greyed");
        return startOffered;
    }
    void CloseBox() override { log.push_back("close box"); }

    bool startOffered = true;
    std::vector<std::string> log;
};

class Controls : public ::testing::Test {
protected:
    void plugPad(std::int32_t id) { controls.Pad({TPadEvent::TKind::Added, id}); }
    void pad(std::int32_t id, TPadControl control, std::int32_t value)
    {
        controls.Pad({TPadEvent::TKind::Control, id, control, value});
    }

    std::vector<std::string> game;  // what the game's key handlers heard
    TKeyHolders keys{[this](std::uint16_t k) { game.push_back("down " + std::to_string(k)); },
                     [this](std::uint16_t k) { game.push_back("up " + std::to_string(k)); }};
    TWindowLog window;
    TControls controls{keys, window};
};

using Log = std::vector<std::string>;

TEST_F(Controls, KeysReachTheGameWithEveryRepeat)
{
    controls.KeyDown(vkLeft, true);
    controls.KeyDown(vkLeft, true);
    controls.KeyUp(vkLeft);
    EXPECT_EQ(game, (Log{"down 37", "down 37", "up 37"}));
}

TEST_F(Controls, NothingReachesTheGameWhileTheBoxIsOpen)
{
    controls.KeyDown(vkSpace, true);
    controls.BoxOpened();
    controls.KeyDown(vkLeft, true);
    controls.KeyUp(vkSpace);
    controls.FocusLost();
    controls.BoxClosed();
    EXPECT_EQ(game, (Log{"down 32"})) << "the box swallows keys, and a lost focus under it";
    EXPECT_FALSE(keys.Held(vkSpace)) << "forgotten, so no key-up comes later";
}

TEST_F(Controls, FocusLossLetsGoOfEveryHeldKeyOnce)
{
    controls.KeyDown(vkLeft, true);
    controls.KeyDown(vkSpace, true);
    controls.FocusLost();
    controls.FocusLost();
    EXPECT_EQ(game, (Log{"down 37", "down 32", "up 32", "up 37"}));
}

TEST_F(Controls, EnterAndEscapeCloseTheBoxAndNothingElseDoes)
{
    EXPECT_TRUE(ClosesBox(0x0D));
    EXPECT_TRUE(ClosesBox(0x1B));
    for (std::uint16_t key : {vkSpace, vkLeft, vkRight, std::uint16_t{0x71}, std::uint16_t{0}})
        EXPECT_FALSE(ClosesBox(key)) << key;
}

TEST_F(Controls, SouthButtonStartsAGameWithoutThrustingInIt)
{
    plugPad(7);
    pad(7, TPadControl::South, 1);
    pad(7, TPadControl::South, 0);
    EXPECT_EQ(window.log, (Log{"start"}));
    EXPECT_EQ(game, Log{}) << "its key-up does not reach the game either";

    window.startOffered = false;  // a game runs now
    pad(7, TPadControl::South, 1);
    pad(7, TPadControl::South, 0);
    EXPECT_EQ(game, (Log{"down 32", "up 32"}));
}

TEST_F(Controls, PadButtonsCloseTheBoxAndHoldNothingUnderIt)
{
    plugPad(1);
    window.startOffered = false;
    pad(1, TPadControl::DpadLeft, 1);
    controls.BoxOpened();
    pad(1, TPadControl::Start, 1);
    pad(1, TPadControl::DpadLeft, 0);
    pad(1, TPadControl::South, 1);
    EXPECT_EQ(window.log, (Log{"close box", "close box"}));
    EXPECT_EQ(game, (Log{"down 37"})) << "dropped under the box without a key-up";
    EXPECT_FALSE(keys.Held(vkLeft));
}

TEST_F(Controls, APadPulledOutLetsGoOfWhatItHeld)
{
    window.startOffered = false;
    plugPad(3);
    pad(3, TPadControl::StickX, -20000);
    pad(3, TPadControl::RightTrigger, 30000);
    controls.Pad({TPadEvent::TKind::Removed, 3});
    EXPECT_EQ(controls.ConnectedPads(), 0);
    EXPECT_FALSE(keys.Held(vkLeft));
    EXPECT_FALSE(keys.Held(vkSpace));
    EXPECT_EQ(game, (Log{"down 37", "down 32", "up 32", "up 37"}));
}

TEST_F(Controls, TwoPadsOnOneControlLetGoWithTheLastOfThem)
{
    window.startOffered = false;
    plugPad(1);
    plugPad(2);
    pad(1, TPadControl::DpadRight, 1);
    pad(2, TPadControl::DpadRight, 1);
    pad(1, TPadControl::DpadRight, 0);
    EXPECT_TRUE(keys.Held(vkRight));
    pad(2, TPadControl::DpadRight, 0);
    EXPECT_EQ(game, (Log{"down 39", "down 39", "up 39"}));
}

TEST_F(Controls, KeyboardAndPadHoldingOneKeyLetGoWithTheLast)
{
    window.startOffered = false;
    plugPad(1);
    controls.KeyDown(vkSpace, true);
    pad(1, TPadControl::South, 1);
    controls.KeyUp(vkSpace);
    EXPECT_TRUE(keys.Held(vkSpace));
    pad(1, TPadControl::South, 0);
    EXPECT_EQ(game, (Log{"down 32", "down 32", "up 32"}));
}

TEST_F(Controls, AnUnknownPadIsIgnored)
{
    pad(9, TPadControl::South, 1);
    EXPECT_TRUE(window.log.empty());
    EXPECT_TRUE(game.empty());
}


// Where each key-down goes, and whether the window system may still act on
// it (scroll, press a button, move the focus).
struct TKeyCase {
    const char *name;
    bool boxOpen;
    bool startOffered;
    std::uint16_t key;
    bool alone;
    bool taken;
    Log game;    // what the game heard
    Log window;  // the commands given
};

const TKeyCase kKeyCases[] = {
    {"SteeringKeyIsTheGames", false, false, vkLeft, true, true, {"down 37"}, {}},
    {"ThrustWithShiftStillThrusts", false, false, vkSpace, false, true, {"down 32"}, {}},
    {"OtherKeyReachesTheGameButIsNotTaken", false, false, 0x41, true, false, {"down 65"}, {}},
    {"F2AloneIsStart", false, true, vkF2, true, true, {}, {"start"}},
    {"F2AloneWhileStartIsGreyedIsDead", false, false, vkF2, true, true, {}, {"start greyed"}},
    {"F2WithAModifierIsJustAKey", false, true, vkF2, false, true, {"down 113"}, {}},
    {"TabAloneIsTheFocusOrders", false, false, vkTab, true, false, {}, {}},
    {"ShiftTabReachesTheGameUntaken", false, false, vkTab, false, false, {"down 9"}, {}},
    {"EnterUnderTheBoxIsOk", true, true, vkReturn, true, true, {}, {"close box"}},
    {"EscapeWithShiftUnderTheBoxIsOk", true, true, vkEscape, false, true, {}, {"close box"}},
    {"SpaceUnderTheBoxIsLeftToItsButton", true, true, vkSpace, true, false, {}, {}},
    {"F2UnderTheBoxIsDead", true, true, vkF2, true, false, {}, {}},
    {"EnterInAGameIsJustAKey", false, false, vkReturn, true, false, {"down 13"}, {}},
};

class KeyRouting : public Controls, public ::testing::WithParamInterface<TKeyCase> {};

TEST_P(KeyRouting, GoesWhereItBelongs)
{
    const TKeyCase &c = GetParam();
    window.startOffered = c.startOffered;
    if (c.boxOpen)
        controls.BoxOpened();
    EXPECT_EQ(controls.KeyDown(c.key, c.alone), c.taken);
    EXPECT_EQ(game, c.game);
    EXPECT_EQ(window.log, c.window);
}

INSTANTIATE_TEST_SUITE_P(Controls, KeyRouting, ::testing::ValuesIn(kKeyCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Controls, KeyUpsOfTheGamesKeysAreTakenExceptUnderTheBox)
{
    controls.KeyDown(vkSpace, true);
    EXPECT_TRUE(controls.KeyUp(vkSpace));
    EXPECT_FALSE(controls.KeyUp(0x41)) << "a key the game ignores stays the window system's";
    controls.BoxOpened();
    EXPECT_FALSE(controls.KeyUp(vkSpace)) << "the box's button may take Space's key-up";
    EXPECT_EQ(game, (Log{"down 32", "up 32", "up 65"}));
}

TEST_F(Controls, TouchButtonsHoldTheirKeysTogetherWithTheKeyboard)
{
    window.startOffered = false;
    controls.Touch(TTouchControl::Left, true);
    controls.Touch(TTouchControl::Thrust, true);
    controls.KeyDown(vkSpace, true);
    controls.Touch(TTouchControl::Thrust, false);
    EXPECT_TRUE(keys.Held(vkSpace)) << "the keyboard still holds it";
    controls.KeyUp(vkSpace);
    controls.Touch(TTouchControl::Left, false);
    EXPECT_EQ(game, (Log{"down 37", "down 32", "down 32", "up 32", "up 37"}));
    EXPECT_TRUE(window.log.empty());
}

TEST_F(Controls, TouchStartIsStartAndNothingElse)
{
    controls.Touch(TTouchControl::Start, true);
    controls.Touch(TTouchControl::Start, false);
    window.startOffered = false;
    controls.Touch(TTouchControl::Start, true);
    EXPECT_EQ(window.log, (Log{"start", "start greyed"}));
    EXPECT_TRUE(game.empty()) << "it holds no key";
}

TEST_F(Controls, FocusLossLetsGoOfTheFingersToo)
{
    controls.Touch(TTouchControl::Right, true);
    controls.KeyDown(vkSpace, true);
    controls.FocusLost();
    EXPECT_FALSE(keys.Held(vkRight));
    EXPECT_FALSE(keys.Held(vkSpace));
    controls.Touch(TTouchControl::Right, false);
    EXPECT_EQ(game, (Log{"down 39", "down 32", "up 32", "up 39"}))
        << "the finger's own lift later sends no second key-up";
}

TEST_F(Controls, UnderTheBoxTouchReachesNothingAndIsDropped)
{
    controls.Touch(TTouchControl::Thrust, true);
    controls.BoxOpened();
    EXPECT_FALSE(keys.Held(vkSpace)) << "the page forgets the fingers as the box opens";
    controls.Touch(TTouchControl::Start, true);
    controls.Touch(TTouchControl::Left, true);
    controls.Touch(TTouchControl::Thrust, false);
    EXPECT_TRUE(window.log.empty()) << "Start is not offered under the box; OK is its own button";
    EXPECT_FALSE(keys.Held(vkSpace));
    controls.BoxClosed();
    controls.Touch(TTouchControl::Left, false);
    EXPECT_EQ(game, (Log{"down 32"})) << "no key-up for what the box dropped";
}

}  // namespace
