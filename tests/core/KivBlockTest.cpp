/*
 * Pins how byte blocks are built, ordered, printed and parsed. KivBlock and KivBigBlock print
 * alike, as decimal bytes, but have separate parsers: the first knows type prefixes and blanks
 * around a repeat count, the second neither. Both replace the old content, stop at the first item
 * they cannot read and keep what came before it. The block and bigBlock helpers turn hex text into
 * inputs and expected values.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "core/values/KivBlock.h"
#include "core/values/KivConversion.h"
#include "tests/core/StreamTestHelpers.h"

using namespace OV4;

TEST(KivBlock, FromStringTakesTheBytesWithoutTerminator) {
    KivBlock ab = KivBlock::fromString("AB");
    ASSERT_EQ(ab.size(), 2u);
    EXPECT_EQ(ab[0], 0x41);
    EXPECT_EQ(ab[1], 0x42);
    EXPECT_TRUE(KivBlock::fromString(KivString()).empty());
    // The length is given explicitly because a C string would end at the zero byte; the block must
    // keep all three bytes.
    EXPECT_EQ(KivBlock::fromString(KivString(std::string("a\0b", 3))).size(), 3u);
}

TEST(KivBlock, FromDataWithLengthZeroReadsNothing) {
    // A null pointer is allowed as long as the length is 0.
    EXPECT_TRUE(KivBlock::fromData(nullptr, 0).empty());
    EXPECT_TRUE(KivBigBlock::fromData(nullptr, 0).empty());
    const unsigned char data[] = {1, 2, 3};
    EXPECT_EQ(KivBlock::fromData(data, 2).size(), 2u);
    EXPECT_EQ(KivBigBlock::fromData(data, 3).size(), 3u);
}

TEST(KivBlock, OrderIsBytewiseAndUnsigned) {
    const unsigned char a[] = {1, 2}, b[] = {1, 2, 0}, c[] = {1, 3}, high[] = {0x80};
    KivBlock ba = KivBlock::fromData(a, 2), bb = KivBlock::fromData(b, 3), bc = KivBlock::fromData(c, 2);
    // A block that is the beginning of another sorts before it.
    EXPECT_LT(ba, bb);
    EXPECT_LT(ba, bc);
    EXPECT_EQ(ba, KivBlock::fromData(a, 2));
    EXPECT_LT(bc, KivBlock::fromData(high, 1));  // 0x80 sorts above 0x01
}

// --- Text forms ---

using rz4test::hex;

namespace {
// The length is cut to 16 bits, so this helper suits inputs of up to 65535 bytes; bigBlock takes
// longer ones.
KivBlock block(rz4test::Bytes const& bytes) {
    return KivBlock::fromData(bytes.data(), static_cast<unsigned short>(bytes.size()));
}
KivBigBlock bigBlock(rz4test::Bytes const& bytes) {
    return KivBigBlock::fromData(bytes.data(), static_cast<unsigned int>(bytes.size()));
}
}  // namespace

TEST(KivBlock, TextFormIsDecimalBytesSeparatedBySpaces) {
    EXPECT_EQ(toString(block(hex("00 FF 10"))), "0 255 16");
    EXPECT_EQ(toString(KivBlock()), "");
    EXPECT_EQ(toString(bigBlock(hex("07"))), "7");

    std::ostringstream asBlock, asBig;
    // The bar shows that no blank follows the last byte.
    asBlock << block(hex("01 80")) << "|";
    asBig << bigBlock(hex("01 80")) << "|";
    EXPECT_EQ(asBlock.str(), "1 128|");
    EXPECT_EQ(asBig.str(), asBlock.str());

    KivBlock b = block(hex("05"));
    // Blocks have no numeric form: assigning a double leaves the bytes alone, and reading one
    // gives 0 even for the single byte 5.
    fromDouble(3.0, b);
    EXPECT_EQ(b, block(hex("05")));
    EXPECT_EQ(toDouble(b), 0.0);
    EXPECT_EQ(toDouble(bigBlock(hex("05"))), 0.0);
}

TEST(KivBlock, BlockParserFollowsItsTypedItemGrammar) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    // Values wrap to the item's size, so 256 becomes 00 and -1 becomes FF. Items of two and four
    // bytes go high byte first, as (Word)1000 gives 03 E8, but eight-byte items go low byte first,
    // as (Float64)1 ends in F0 3F. An unknown type name means a single byte. A broken repeat drops
    // its own item too: "1 2[3 4" leaves only 01.
    const Case cases[] = {
        {"1 2 3", "01 02 03"},
        {"0 255 16", "00 FF 10"},
        {"256", "00"},
        {"-1", "FF"},
        {"(Word)1000", "03 E8"},
        {"(UWord) -1", "FF FF"},
        {"(Long)-2", "FF FF FF FE"},
        {"(ULong)1 [2]", "00 00 00 01 00 00 00 01"},
        {"7[3]", "07 07 07"},
        {"7 [ 3 ] 8", "07 07 07 08"},
        {"7[0] 8", "08"},
        {"(Long64)1", "01 00 00 00 00 00 00 00"},
        {"(ULong64)2", "02 00 00 00 00 00 00 00"},
        {"(Float32)1", "3F 80 00 00"},
        {"(Float64)1", "00 00 00 00 00 00 F0 3F"},
        {"(Bytes)5", "05"},
        {"(Foo)5", "05"},
        {"()5", "05"},
        {"1 (Word)2 x 3", "01 00 02"},
        {"1 (Word 2", "01"},    // "(" without ")"
        {"1 2[3 4", "01"},      // "[" without "]"
        {"1 2[x]", "01"},
        {"1 (Word)x", "01"},
        {"  \t\n", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        // Starts with a byte that must vanish, even when the text yields nothing.
        KivBlock b = block(hex("AA"));
        fromString(b, c.text);
        EXPECT_EQ(b, block(hex(c.bytes))) << c.text;
    }
}

TEST(KivBlock, BigBlockParserAllowsNoSpaceAroundItsRepeat) {
    struct Case {
        const char* text;
        const char* bytes;
    };
    // In "7 [3]" the blank ends the item, so 7 is written once and the bracket stops the parser.
    // In "7[3 ]" the repeat itself is broken and the 7 is lost as well. 300 is 0x12C and keeps its
    // low byte, 2C.
    const Case cases[] = {
        {"7[3]", "07 07 07"},
        {"7 [3]", "07"},
        {"7[3 ]", ""},
        {"1 2 300", "01 02 2C"},
        {" -1 x 2", "FF"},
        {"5[0] 6", "06"},
        {"(Word)1", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        KivBigBlock b = bigBlock(hex("AA"));
        fromString(b, c.text);
        EXPECT_EQ(b, bigBlock(hex(c.bytes))) << c.text;
    }
}

TEST(KivBlock, TextRoundTripsThroughBothParsers) {
    rz4test::Bytes all;
    // Covers every byte value, so a sign error from 128 upwards would show.
    for (int i = 0; i < 256; ++i) all.push_back(static_cast<unsigned char>(i));
    KivBlock b;
    fromString(b, toString(block(all)));
    EXPECT_EQ(b, block(all));
    KivBigBlock big;
    fromString(big, toString(bigBlock(all)));
    EXPECT_EQ(big, bigBlock(all));
}

TEST(KivBlock, RepeatCountsCannotMakeMoreThanSixteenMebibytes) {
    KivBlock b;
    // 16777216 is 2 to the power of 24, exactly the limit, and is still accepted in full.
    fromString(b, "1[16777216]");
    EXPECT_EQ(b.size(), MAX_PARSED_BLOCK);
    // 2097152 items of 8 bytes fill the limit exactly, and the 9 already written makes it one too
    // many.
    fromString(b, "9 (Long64)1[2097152]");  // one byte over: the item is not written
    EXPECT_EQ(b, block(hex("09")));
    // One byte plus 4294967295 is 2 to the power of 32, which would wrap to 0 in a 32-bit sum and
    // pass the limit. The 3 is missing from the result because parsing ends at the refused item.
    fromString(b, "2 1[4294967295] 3");
    EXPECT_EQ(b, block(hex("02")));

    KivBigBlock big;
    fromString(big, "1[16777216]");
    EXPECT_EQ(big.size(), MAX_PARSED_BLOCK);
    fromString(big, "2 1[4294967295] 3");
    EXPECT_EQ(big, bigBlock(hex("02")));
}
