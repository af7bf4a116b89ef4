// The random table's distribution and the cursor's wrap.
#include <gtest/gtest.h>

#include <array>

#include "services/random.h"

// Checks that RandomTable is balanced and shuffled, and that RandomBits takes one byte per draw
// through a cursor that wraps at 1024.
TEST(RandomTable, EveryByteValueFourTimes)
{
    std::array<int, 256> count{};
    for (uint8_t v : RandomTable)
        ++count[v];
    for (int n : count)
        EXPECT_EQ(n, 4);
}

TEST(RandomTable, DrawsAreUniformOverOnePassAndWrap)
{
    ResetRandomState();
    int zeros = 0;
    for (int i = 0; i < 1024; ++i)
        zeros += RandomBits(1) == 0;
    // Half of the 256 byte values are even, four entries each: 128 * 4 = 512.
    EXPECT_EQ(zeros, 512);
    EXPECT_EQ(gRandomCursor, 0);
    std::array<int, 256> count{};
    for (int i = 0; i < 1024; ++i)
        ++count[RandomBits(8)];
    for (int n : count)
        EXPECT_EQ(n, 4);
    // A narrow draw still consumes one byte and returns its low bits.
    gRandomCursor = 1023;
    EXPECT_EQ(RandomBits(3), RandomTable[1023] & 7);
    EXPECT_EQ(gRandomCursor, 0);
    EXPECT_EQ(RandomBits(6), RandomTable[0] & 63);
}

TEST(RandomTable, NotASimpleRamp)
{
    int ascending = 0;
    for (int i = 1; i < 1024; ++i)
        ascending += RandomTable[i] == static_cast<uint8_t>(RandomTable[i - 1] + 1);
    // A table that simply counted up would score 1023; a shuffled one expects about 4.
    EXPECT_LT(ascending, 16);
}
