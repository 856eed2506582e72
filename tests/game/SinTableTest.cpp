#include "GameState.h"
#include "RandomSource.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

TEST(SinTable, HoldsTheBitsOfTheSixMagnitudes)
{
    const TSinTable t = MakeSinTable();
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t[1]), 0x3F8483EEu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t[2]), 0x40000000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t[3]), 0x403504F3u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t[4]), 0x405DB3D7u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t[5]), 0x407746EAu);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t[6]), 0x40800000u);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(t[0]), 0u);
    EXPECT_LT(std::fabs(t[12]), 2e-18f);
    EXPECT_NE(t[12], 0.0f);
}
