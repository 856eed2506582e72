// The heading table as InitGame builds it: exact bits, signs, the period of
// one turn, the cosine reading and the three entries that are almost zero.
// Catches a table computed in double precision or by another formula (a bit
// off), a sign flipped, a wrapped table where the frame reads past one turn,
// and the half turns rounded to an exact 0.
#include "game/GameState.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

// Outside the multiples of 12 the table holds only six magnitudes.
struct TMagnitude {
    std::uint32_t bits;  // of the positive value
    std::vector<int> indexes;
};

const std::vector<TMagnitude> kMagnitudes = {
    {0x3F8483EE, {1, 11, 13, 23, 25, 35, 37}},      // 1.035276
    {0x40000000, {2, 10, 14, 22, 26, 34, 38}},      // 2 exactly
    {0x403504F3, {3, 9, 15, 21, 27, 33, 39}},       // 2.828427
    {0x405DB3D7, {4, 8, 16, 20, 28, 32, 40}},       // 3.464102
    {0x407746EA, {5, 7, 17, 19, 29, 31, 41, 43}},   // 3.863703
    {0x40800000, {6, 18, 30, 42}},                  // 4 exactly
};

bool IsNegative(int i) { return (i >= 13 && i <= 23) || (i >= 37 && i <= 43); }
bool IsNearZero(int i) { return i == 12 || i == 24 || i == 36; }

// The expected bits of entry i, or nothing for 12, 24 and 36.
std::optional<std::uint32_t> ExpectedBits(int i)
{
    if (i == 0)
        return 0u;  // +0.0
    if (IsNearZero(i))
        return std::nullopt;
    for (const TMagnitude &m : kMagnitudes)
        for (int k : m.indexes)
            if (k == i)
                return IsNegative(i) ? m.bits | 0x80000000u : m.bits;
    ADD_FAILURE() << "index " << i << " is in no row of the magnitude table";
    return std::nullopt;
}

TSinTable TableFromInitGame() { return AfterInitGame().sinTable; }

class Entry : public ::testing::TestWithParam<int> {
protected:
    static void SetUpTestSuite() { table_ = TableFromInitGame(); }
    static TSinTable table_;
};

TSinTable Entry::table_{};

TEST_P(Entry, HasTheBitsOfItsMagnitudeAndSign)
{
    const int i = GetParam();
    const float value = table_[i];
    if (const auto bits = ExpectedBits(i)) {
        EXPECT_EQ(Bits(value), *bits) << "entry " << i << " = " << value;
    } else {
        // 180, 360 and 540 degrees: the sine of the rounded angle, not 0.
        EXPECT_NE(value, 0.0f) << "entry " << i;
        EXPECT_LT(std::fabs(value), 2e-18f) << "entry " << i;
    }
}

// Rows are the table's own indexes, so each is named by its angle.
INSTANTIATE_TEST_SUITE_P(SinTable, Entry, ::testing::Range(0, kSinTableSize),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "sine_of_" + std::to_string(15 * info.param) + "_degrees";
                         });

TEST(SinTable, RepeatsAfterOneTurnExceptAtTheHalfTurn)
{
    const TSinTable t = TableFromInitGame();
    for (int i = 1; i <= 19; ++i) {
        if (i == 12)
            continue;
        EXPECT_EQ(Bits(t[i + 24]), Bits(t[i])) << "i = " << i;
    }
}

TEST(SinTable, SixEntriesOnIsFourTimesTheCosine)
{
    const TSinTable t = TableFromInitGame();
    EXPECT_EQ(t[0 + 6], 4.0f);
    EXPECT_EQ(t[12 + 6], -4.0f);
    EXPECT_LT(std::fabs(t[6 + 6]), 1e-14f);
    EXPECT_LT(std::fabs(t[18 + 6]), 1e-14f);
    for (int h = 0; h < kHeadings; ++h) {
        const double degrees = 15.0 * h;
        const double cosine = 4.0 * std::cos(degrees * std::numbers::pi / 180.0);
        EXPECT_NEAR(t[h + 6], cosine, 5e-7) << "heading " << h;
    }
}

TEST(SinTable, MakeSinTableGivesTheTableThatInitGameStores)
{
    const TSinTable made = MakeSinTable();
    const TSinTable stored = TableFromInitGame();
    for (int i = 0; i < kSinTableSize; ++i)
        EXPECT_EQ(Bits(made[i]), Bits(stored[i])) << "entry " << i;
}

}  // namespace
