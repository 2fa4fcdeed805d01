#include <gtest/gtest.h>

#include "KivBlock.h"

using namespace OV4;

TEST(KivBlock, FromStringTakesTheBytesWithoutTerminator) {
    KivBlock ab = KivBlock::fromString("AB");
    ASSERT_EQ(ab.size(), 2u);
    EXPECT_EQ(ab[0], 0x41);
    EXPECT_EQ(ab[1], 0x42);
    EXPECT_TRUE(KivBlock::fromString(KivString()).empty());
    EXPECT_EQ(KivBlock::fromString(KivString(std::string("a\0b", 3))).size(), 3u);
}

TEST(KivBlock, FromDataWithLengthZeroReadsNothing) {
    EXPECT_TRUE(KivBlock::fromData(nullptr, 0).empty());
    EXPECT_TRUE(KivBigBlock::fromData(nullptr, 0).empty());
    const unsigned char data[] = {1, 2, 3};
    EXPECT_EQ(KivBlock::fromData(data, 2).size(), 2u);
    EXPECT_EQ(KivBigBlock::fromData(data, 3).size(), 3u);
}

TEST(KivBlock, OrderIsBytewiseAndUnsigned) {
    const unsigned char a[] = {1, 2}, b[] = {1, 2, 0}, c[] = {1, 3}, high[] = {0x80};
    KivBlock ba = KivBlock::fromData(a, 2), bb = KivBlock::fromData(b, 3), bc = KivBlock::fromData(c, 2);
    EXPECT_LT(ba, bb);
    EXPECT_LT(ba, bc);
    EXPECT_EQ(ba, KivBlock::fromData(a, 2));
    EXPECT_LT(bc, KivBlock::fromData(high, 1));  // 0x80 sorts above 0x01
}
