// Space, Left and Right: the arrow pressed last decides, releasing an arrow
// stops the turn only if it is the one turning, other keys do nothing.
// Catches a release of the other arrow stopping the turn, auto-repeats that
// toggle, keys compared by their low byte alone, keys that write other
// fields, and held keys that carry into the next game.
#include "game/FrameStep.h"
#include "game/GameClock.h"
#include "game/GameState.h"
#include "game/SteeringKeys.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Codes the steering has to ignore, as Windows virtual-key numbers. Up (0x26) lies between Left
// (0x25) and Right (0x27), and Down (0x28) just after them, so matching the arrows by a range
// instead of by equality would fail the rows that use these.
constexpr std::uint16_t vkUp = 0x26;
constexpr std::uint16_t vkDown = 0x28;
constexpr std::uint16_t vkF2 = 0x71;
constexpr std::uint16_t vkShift = 0x10;
constexpr std::uint16_t vkControl = 0x11;

enum class TKeyAction { Down, Up };

// One key event and the steering fields right after it.
struct TKeyStep {
    TKeyAction action;
    std::uint16_t key;
    TTurn turn;
    bool thrustOff;
};

// The steps run in order on one state, so each expected pair depends on the steps before it as
// well as on the start values. Inserting or removing a step can change what later rows must
// expect.
struct TKeySequenceCase {
    const char *name;
    TTurn startTurn;
    bool startThrustOff;
    std::vector<TKeyStep> steps;
};

constexpr TKeyAction D = TKeyAction::Down;
constexpr TKeyAction U = TKeyAction::Up;

// The turn field holds one direction and no list of held keys. In the second case releasing Right
// therefore gives tuNone although Left is still down, and only another Left key-down turns again.
// In the last case 0x0125 shares its low byte with Left and 0x1020 with Space, so a byte-wide
// comparison would start a turn or cut the thrust.
const TKeySequenceCase kSequences[] = {
    {"the_last_arrow_decides_and_only_its_release_stops", tuNone, true,
     {{D, vkLeft, tuLeft, true},
      {D, vkRight, tuRight, true},
      {U, vkLeft, tuRight, true},
      {U, vkRight, tuNone, true}}},
    {"releasing_the_later_arrow_stops_though_the_other_is_held", tuNone, true,
     {{D, vkLeft, tuLeft, true},
      {D, vkRight, tuRight, true},
      {U, vkRight, tuNone, true},
      {D, vkLeft, tuLeft, true},  // the held Left's next auto-repeat
      {U, vkLeft, tuNone, true}}},
    {"repeated_key_downs_neither_count_nor_toggle", tuNone, true,
     {{D, vkRight, tuRight, true},
      {D, vkRight, tuRight, true},
      {D, vkRight, tuRight, true},
      {D, vkSpace, tuRight, false},
      {D, vkSpace, tuRight, false},
      {D, vkSpace, tuRight, false},
      {U, vkSpace, tuRight, true},
      {U, vkRight, tuNone, true}}},
    {"arrow_ups_that_change_nothing", tuNone, true,
     {{U, vkLeft, tuNone, true},
      {U, vkRight, tuNone, true},
      {D, vkRight, tuRight, true},
      {U, vkLeft, tuRight, true},
      {D, vkLeft, tuLeft, true},
      {U, vkRight, tuLeft, true}}},
    {"space_up_when_thrust_is_already_off", tuNone, true,
     {{U, vkSpace, tuNone, true}, {U, vkSpace, tuNone, true}}},
    {"space_and_arrows_are_independent", tuNone, true,
     {{D, vkSpace, tuNone, false},
      {D, vkLeft, tuLeft, false},
      {U, vkSpace, tuLeft, true},
      {D, vkSpace, tuLeft, false},
      {U, vkLeft, tuNone, false}}},
    {"other_keys_do_nothing_while_steering", tuLeft, false,
     {{D, vkUp, tuLeft, false},
      {U, vkUp, tuLeft, false},
      {D, vkDown, tuLeft, false},
      {U, vkDown, tuLeft, false},
      {D, vkF2, tuLeft, false},
      {U, vkF2, tuLeft, false},
      {D, vkShift, tuLeft, false},
      {U, vkShift, tuLeft, false},
      {D, vkControl, tuLeft, false},
      {U, vkControl, tuLeft, false},
      {D, 'A', tuLeft, false},
      {U, 'A', tuLeft, false}}},
    {"other_keys_do_nothing_while_coasting", tuNone, true,
     {{D, vkUp, tuNone, true},
      {D, vkDown, tuNone, true},
      {D, vkF2, tuNone, true},
      {U, vkF2, tuNone, true}}},
    {"the_whole_16_bit_code_is_compared", tuNone, true,
     {{D, 0x0120, tuNone, true},
      {D, 0x0125, tuNone, true},
      {D, 0xFF27, tuNone, true},
      {D, vkRight, tuRight, true},
      {D, vkSpace, tuRight, false},
      {U, 0x0127, tuRight, false},
      {U, 0x1020, tuRight, false}}},
};

class Sequence : public ::testing::TestWithParam<TKeySequenceCase> {};

TEST_P(Sequence, SetsTheSteeringFieldsAfterEachEvent)
{
    const TKeySequenceCase &c = GetParam();
    TGameState state = AfterResetGame();
    state.turn = c.startTurn;
    state.thrustOff = c.startThrustOff;
    // Taken after the start values are set and compared once after the last step, so a stray write
    // by any key event shows unless a later one undoes it.
    const auto untouched = FieldsOtherThanSteering(state);

    for (std::size_t i = 0; i < c.steps.size(); ++i) {
        const TKeyStep &step = c.steps[i];
        SCOPED_TRACE("event " + std::to_string(i + 1));
        if (step.action == TKeyAction::Down)
            SteerKeyDown(state, step.key);
        else
            SteerKeyUp(state, step.key);
        // A mismatch does not end the loop, and the next event works on the actual fields, so one
        // wrong step can make later ones fail too. Read the first reported event first.
        EXPECT_EQ(state.turn, step.turn);
        EXPECT_EQ(state.thrustOff, step.thrustOff);
    }
    EXPECT_EQ(FieldsOtherThanSteering(state), untouched) << "keys write only the two fields";
}

INSTANTIATE_TEST_SUITE_P(SteeringKeys, Sequence, ::testing::ValuesIn(kSequences), TCaseName{});

TEST(SteeringKeys, BetweenGamesChangeTheFieldsButTheNextStartClearsThem)
{
    // InitGame has to come first: it builds the sine table.
    TGameState state{};
    TScriptedRandom random;
    TRecordingDisplay display;
    InitGame(state, random);
    StartGame(state, display);
    for (int i = 0; i < kGameSeconds; ++i)
        TickSecond(state, display);
    // Stops the test here if a game is still running, since the key events below are meant to fall
    // between games.
    ASSERT_FALSE(display.IsOn(TSwitch::Timer1)) << "the game is over";

    // Both fields are moved off their resting values, otherwise the checks after the next
    // StartGame would pass without any reset.
    SteerKeyDown(state, vkLeft);
    SteerKeyDown(state, vkSpace);
    EXPECT_EQ(state.turn, tuLeft);
    EXPECT_FALSE(state.thrustOff);

    StartGame(state, display);
    EXPECT_EQ(state.turn, tuNone);
    EXPECT_TRUE(state.thrustOff);

    // Still held, but without a new key-down they do nothing in the new game.
    random.Queue({0, 0});
    // The queued zeros put the new target at (36, 36), too far from the ship to be taken.
    StepFrame(state, random, display);
    // Had the two keys carried over, this single frame would turn to heading 7 and then thrust,
    // leaving the ship at (299, 377).
    EXPECT_EQ(state.heading, 6);
    EXPECT_EQ(state.velX, 0.0f);
    EXPECT_EQ(state.velY, 0.0f);
    EXPECT_EQ(state.shipX, 300);
    EXPECT_EQ(state.shipY, 380);
}

}  // namespace
