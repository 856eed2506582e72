// The standard random source over the two ranges the rules draw targets
// from (552 columns, 352 rows): every number it gives is in range, and both
// ends come up. Catches an off-by-one that would leave a row or column of
// the playfield without targets, or put one outside it.
#include "game/RandomSource.h"
#include "tests/game/GameFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

namespace {

struct TRangeCase {
    const char *name;
    std::int32_t n;
};

const TRangeCase kRanges[] = {{"Columns552", 552}, {"Rows352", 352}};

class StdRandomRange : public ::testing::TestWithParam<TRangeCase> {};

}  // namespace

TEST_P(StdRandomRange, GivesBothEndsAndNothingOutside)
{
    const std::int32_t n = GetParam().n;
    for (const std::uint64_t seed : {0ull, 1ull, 20261215ull}) {
        TStdRandomSource random;
        random.Seed(seed);
        std::int32_t lowest = n, highest = -1;
        // 60 draws per value: the chance of missing one end is below e^-60.
        for (int i = 0; i < 60 * n; ++i) {
            const std::int32_t value = random.Next(n);
            ASSERT_GE(value, 0) << "seed " << seed;
            ASSERT_LT(value, n) << "seed " << seed;
            lowest = std::min(lowest, value);
            highest = std::max(highest, value);
        }
        EXPECT_EQ(lowest, 0) << "seed " << seed;
        EXPECT_EQ(highest, n - 1) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(RandomSource, StdRandomRange, ::testing::ValuesIn(kRanges), TCaseName{});
