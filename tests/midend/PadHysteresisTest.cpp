// When a stick or a trigger counts as held, read by read. Catches a stick
// that flickers at rest near the threshold, one that sticks after a flick
// to the other side, and a trigger let go at the press threshold instead of
// the lower release one.
#include "tests/game/GameFakes.h"
#include "midend/PadHysteresis.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

constexpr std::int32_t kThird = 32767 / 3;    // 10922
constexpr std::int32_t kQuarter = 32767 / 4;  // 8191

struct TStickCase {
    const char *name;
    std::vector<std::int32_t> reads;
    std::vector<std::int32_t> directions;  // after each read, from the centre
};

const TStickCase kSticks[] = {
    {"rests_below_a_third", {kThird - 1, -(kThird - 1)}, {0, 0}},
    {"held_from_a_third_each_way", {kThird, 0, -kThird}, {1, 0, -1}},
    {"stays_held_down_to_a_quarter", {32767, kThird - 1, kQuarter}, {1, 1, 1}},
    {"let_go_below_a_quarter", {32767, kQuarter - 1}, {1, 0}},
    {"left_let_go_below_a_quarter", {-32768, -kQuarter, -(kQuarter - 1)}, {-1, -1, 0}},
    {"flicked_over_turns_in_one_read", {32767, -32768, 32767}, {1, -1, 1}},
    {"flicked_to_rest_on_the_other_side", {32767, -kQuarter}, {1, 0}},
};

class Stick : public ::testing::TestWithParam<TStickCase> {};

TEST_P(Stick, HoldsWithHysteresis)
{
    const TStickCase &c = GetParam();
    std::int32_t direction = 0;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        direction = StickDirection(direction, c.reads[i]);
        EXPECT_EQ(direction, c.directions[i]) << "after read " << i << " (" << c.reads[i] << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(PadHysteresis, Stick, ::testing::ValuesIn(kSticks), TCaseName{});

struct TTriggerCase {
    const char *name;
    std::vector<std::int32_t> reads;
    std::vector<bool> held;
};

const TTriggerCase kTriggers[] = {
    {"rests_below_a_third", {kThird - 1}, {false}},
    {"held_from_a_third", {kThird}, {true}},
    {"stays_held_down_to_a_quarter", {32767, kThird - 1, kQuarter}, {true, true, true}},
    {"let_go_below_a_quarter", {32767, kQuarter - 1, kThird - 1}, {true, false, false}},
};

class Trigger : public ::testing::TestWithParam<TTriggerCase> {};

TEST_P(Trigger, HoldsWithHysteresis)
{
    const TTriggerCase &c = GetParam();
    bool held = false;
    for (std::size_t i = 0; i < c.reads.size(); ++i) {
        held = TriggerHeld(held, c.reads[i]);
        EXPECT_EQ(held, c.held[i]) << "after read " << i << " (" << c.reads[i] << ")";
    }
}

INSTANTIATE_TEST_SUITE_P(PadHysteresis, Trigger, ::testing::ValuesIn(kTriggers), TCaseName{});

}  // namespace
