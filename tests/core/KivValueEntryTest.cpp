/*
 * Checks typed value entries and FastKivValue, a KivValue that starts with its entry embedded in
 * the object. The entry tests cover conversion, comparison, copying and text forms. The fast value
 * tests follow where the value lives: writes of the same type reuse the embedded entry, while a
 * change of type moves the value to the heap. Allocation windows count heap use, so the objects
 * being measured are created and destroyed within them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "core/streams/KivMemoryStream.h"
#include "core/values/FastKivValue.h"
#include "core/values/KivTypeFactoryBase.h"
#include "core/values/KivValueEntry.h"
#include "tests/core/AllocationCounter.h"

using namespace OV4;
using rz4test::AllocationWindow;

// ============================================================================================
// Value entries
// ============================================================================================

TEST(KivValueEntry, FromDoubleRoundsHalfAwayAndKeepsTheLowBits) {
    // The entry is passed by value, so each call converts into its own copy, and the result is
    // returned as a copy too.
    auto held = [](auto entry, double x) {
        entry.fromDouble(x);
        return entry.getValue();
    };
    // Out-of-range results wrap instead of clamping: 40000 - 65536 is -25536 in 16 bits. Rounding
    // comes first, so 255.5 becomes 256, whose low 8 bits are 0, and 300 leaves 44.
    EXPECT_EQ(held(KivValueEntry<short>(), 40000.0), -25536);
    EXPECT_EQ(held(KivValueEntry<unsigned char>(), 255.5), 0);
    EXPECT_EQ(held(KivValueEntry<unsigned char>(), 300.0), 44);
    EXPECT_EQ(held(KivValueEntry<unsigned short>(), -1.0), 65535);
    EXPECT_EQ(held(KivValueEntry<signed char>(), -0.5), -1);
    EXPECT_EQ(held(KivValueEntry<int>(), 2.5), 3);
    EXPECT_EQ(held(KivValueEntry<int>(), -0.4), 0);
    // The first term is 2 to the power 32, so only the 7 remains in the low 32 bits.
    EXPECT_EQ(held(KivValueEntry<unsigned int>(), 4294967296.0 + 7), 7u);
    EXPECT_EQ(held(KivValueEntry<long long>(), -2.5), -3);
    // KivError drops the fraction rather than rounding: 3.9 gives 3, where the integer types would
    // give 4.
    EXPECT_EQ(held(KivValueEntry<KivError>(), 3.9).value, 3u);
    EXPECT_EQ(held(KivValueEntry<KivError>(), -1.0).value, 4294967295u);
    EXPECT_EQ(held(KivValueEntry<KivUnits>(), 2.25).value, 2.25);
    EXPECT_EQ(held(KivValueEntry<float>(), 0.5), 0.5f);
    // A String entry ignores fromDouble and keeps its text.
    EXPECT_TRUE(held(KivValueEntry<KivString>(KivString("same")), 3.0) == "same");
}

TEST(KivValueEntry, FloatingPointEqualityFollowsIEEE) {
    // Equality has to compare numbers, not stored bytes. A byte comparison would call two
    // identical NaNs equal and would tell 0.0 from -0.0.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(KivValueEntry<double>(nan).equals(KivValueEntry<double>(nan)));
    EXPECT_FALSE(
        KivValueEntry<float>(static_cast<float>(nan)).equals(KivValueEntry<float>(static_cast<float>(nan))));
    EXPECT_FALSE(KivValueEntry<KivUnits>(KivUnits{nan}).equals(KivValueEntry<KivUnits>(KivUnits{nan})));
    EXPECT_FALSE(
        KivValueEntry<KivPercent>(KivPercent{nan}).equals(KivValueEntry<KivPercent>(KivPercent{nan})));
    EXPECT_TRUE(KivValueEntry<double>(0.0).equals(KivValueEntry<double>(-0.0)));
    EXPECT_TRUE(
        KivValueEntry<KivPercent>(KivPercent{-0.0}).equals(KivValueEntry<KivPercent>(KivPercent{0.0})));
    EXPECT_FALSE(KivValueEntry<double>(nan) < KivValueEntry<double>(1.0));
    EXPECT_FALSE(KivValueEntry<double>(nan) > KivValueEntry<double>(1.0));
}

TEST(KivValueEntry, DifferentCodesAreNeverEqualAndOrderByCode) {
    // The values are chosen against the code order: 100 is greater than -100, yet the Float32
    // entry sorts first because its code 6 is below the 7 of Float64.
    const KivValueEntry<float> f32(100.0f);
    const KivValueEntry<double> f64(-100.0);
    EXPECT_FALSE(KivValueEntry<double>(1.0).equals(KivValueEntry<KivUnits>(KivUnits{1.0})));
    EXPECT_FALSE(KivValueEntry<unsigned char>(0).equals(KivValueEntry<signed char>(0)));
    EXPECT_TRUE(f32 < f64);
    EXPECT_FALSE(f32 > f64);
    EXPECT_TRUE(f64 > f32);
    EXPECT_FALSE(f64 < f32);
}

TEST(KivValueEntry, TextsAndBlocksCompareBytewiseUnsigned) {
    // As a signed char, 200 would be -56 and sort below 7. Both block types must treat it as the
    // larger byte.
    const unsigned char high = 200, low = 7;
    EXPECT_TRUE(KivValueEntry<KivBlock>(KivBlock::fromData(&low, 1)) <
                KivValueEntry<KivBlock>(KivBlock::fromData(&high, 1)));
    EXPECT_TRUE(KivValueEntry<KivBigBlock>(KivBigBlock::fromData(&high, 1)) >
                KivValueEntry<KivBigBlock>(KivBigBlock::fromData(&low, 1)));
    // A text that is a prefix of another sorts before it. In the next check 0xC3 is 195, above the
    // 122 of "z".
    EXPECT_TRUE(KivValueEntry<KivString>(KivString("ab")) < KivValueEntry<KivString>(KivString("abc")));
    EXPECT_TRUE(KivValueEntry<KivString>(KivString("\xC3")) > KivValueEntry<KivString>(KivString("z")));
    EXPECT_FALSE(
        KivValueEntry<KivString>(KivString("ab")).equals(KivValueEntry<KivString>(KivString("abc"))));
    EXPECT_TRUE(KivValueEntry<KivBlock>(KivBlock::fromString("ab"))
                    .equals(KivValueEntry<KivBlock>(KivBlock::fromString("ab"))));
    EXPECT_TRUE(KivValueEntry<short>(-1) < KivValueEntry<short>(1));
    EXPECT_TRUE(KivValueEntry<unsigned short>(65535) > KivValueEntry<unsigned short>(1));
    // 4000000000 does not fit a signed 32-bit integer, so a signed comparison would put it below
    // 1.
    EXPECT_TRUE(KivValueEntry<KivError>(KivError{4000000000u}) > KivValueEntry<KivError>(KivError{1}));
}

TEST(KivValueEntry, CopyAcrossCodesThrowsAndKeepsTheValue) {
    KivValueEntry<int> target(5);
    // Both types are integers, but their codes differ, so copy refuses and leaves the 5 untouched
    // instead of converting.
    EXPECT_THROW(target.copy(KivValueEntry<unsigned int>(9)), KivValueTypeException);
    EXPECT_EQ(target.getValue(), 5);
    target.copy(KivValueEntry<int>(9));
    EXPECT_EQ(target.getValue(), 9);
}

TEST(KivValueEntry, CloneIsAnIndependentHeapCopy) {
    KivValueEntry<KivString> original(KivString("abc"));
    std::unique_ptr<KivValueEntryBase> copy(original.clone());
    EXPECT_EQ(copy->getKivDataType(), KIV_STRING);
    EXPECT_TRUE(copy->equals(original));
    // getValue gives a reference, so this writes into the original entry. A clone that shared the
    // text would change with it.
    original.getValue() = "changed";
    EXPECT_EQ(copy->toString(), "abc");
}

TEST(KivValueEntry, TextFormsFollowTheDefaultFormat) {
    const unsigned char bytes[] = {1, 2, 255};
    EXPECT_EQ(KivValueEntry<double>(0.1).toString(), "0.1");
    // The default format has too few decimals to show 1e-7, so it prints as zero. It also drops
    // trailing zeros, as 3.0f shows.
    EXPECT_EQ(KivValueEntry<double>(1e-7).toString(), "0");
    EXPECT_EQ(KivValueEntry<float>(3.0f).toString(), "3");
    EXPECT_EQ(KivValueEntry<KivBlock>(KivBlock::fromData(bytes, 3)).toString(), "1 2 255");
    EXPECT_EQ(KivValueEntry<KivBigBlock>(KivBigBlock::fromData(bytes, 3)).toString(), "1 2 255");
    EXPECT_EQ(KivValueEntry<KivError>(KivError{4294967295u}).toString(), "4294967295");
    EXPECT_EQ(KivValueEntry<KivPercent>(KivPercent{12.5}).toString(), "12.5");

    KivValueEntry<KivBlock> block;
    // The Word prefix makes 1000 take two bytes, high byte first: 3 * 256 + 232. The suffix [2]
    // repeats the 7 twice.
    block.fromString("(Word)1000 7[2]");
    EXPECT_EQ(block.toString(), "3 232 7 7");
    KivValueEntry<KivBigBlock> big;
    big.fromString("7[3]");
    EXPECT_EQ(big.toString(), "7 7 7");
    KivValueEntry<unsigned char> ubyte;
    // Parsed text wraps like fromDouble does: 300 - 256 is 44.
    ubyte.fromString("300");
    EXPECT_EQ(ubyte.getValue(), 44);
}

// ============================================================================================
// Fast values
// ============================================================================================

TEST(FastKivValue, WorksOnItsEmbeddedEntryWithoutHeapUse) {
    // These values are built before the window opens, so whatever they allocate is not counted.
    // The short texts used here fit the small-string buffer, which leaves an entry on the heap as
    // the thing to detect.
    const KivString text("abc");
    const KivBlock block = KivBlock::fromString("xy");
    const KivString replacement("xyz");
    KivDataType code = KIV_ULONG64;
    KivString seen, afterSet;
    size_t blockSize = 0;

    AllocationWindow window;
    {
        FastKivValue<KivString> fast(text);
        // Going through the base class shows that code written for KivValue also works on the
        // embedded entry.
        KivValue& asValue = fast;
        code = asValue.getKivDataType();
        asValue.getRef<KivString>() += "d";
        seen = asValue.get<KivString>();
        asValue.set(replacement);
        afterSet = asValue.get<KivString>();

        FastKivValue<KivBlock> fastBlock(block);
        blockSize = fastBlock.get<KivBlock>().size();
    }
    // The count is read before the checks, because the test macros may allocate memory themselves.
    const long allocations = window.allocations();

    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(code, KIV_STRING);
    EXPECT_EQ(seen, "abcd");
    EXPECT_EQ(afterSet, "xyz");
    EXPECT_EQ(blockSize, 2u);
}

TEST(FastKivValue, AssignmentOfTheSameTypeWritesTheEmbeddedEntry) {
    FastKivValue<KivString> fast(KivString("abc"));
    // The address identifies the embedded entry. It stays the same only if the assignment writes
    // the new text in place, which the next checks confirm.
    const KivString* embedded = &fast.get<KivString>();
    fast = KivValue(KivString("uvw"));
    EXPECT_EQ(&fast.get<KivString>(), embedded);
    EXPECT_EQ(*embedded, "uvw");
    EXPECT_EQ(fast.toString(), "uvw");
}

TEST(FastKivValue, ATypeChangeDetachesItForGood) {
    // A text of this length needs its own heap memory, so a leaked String entry or a leaked text
    // would both unbalance the counts.
    const KivString longText("a text long enough to leave the small-string buffer");
    AllocationWindow window;
    {
        FastKivValue<KivString> fast(longText);
        fast.set(1.5);
        EXPECT_EQ(fast.getKivDataType(), KIV_FLOAT64);
        EXPECT_EQ(fast.get<double>(), 1.5);

        // Back to a String: a new heap entry, the embedded one stays out of reach.
        fast.set(KivString("short"));
        EXPECT_EQ(fast.get<KivString>(), "short");
        // The value is already detached, so this change must also free the heap String entry it
        // replaces.
        fast = KivValue(2);
        EXPECT_EQ(fast.get<int>(), 2);
    }
    // The inner block has ended, so the destructor has run and its deallocations are included.
    EXPECT_EQ(window.allocations(), window.deallocations());
}

TEST(FastKivValue, DestructionFreesEveryEntryExactlyOnce) {
    const KivString longText("another text long enough to leave the small-string buffer");
    getTypeFactory(KIV_LONG);  // the registry is built once and kept for the process
    // Each block below takes another route: assignment of another type, reading from a stream, and
    // attaching debug text without a type change. In the first two the destructor must clean up
    // both the embedded entry and the heap entry.
    AllocationWindow window;
    {
        FastKivValue<float> fast(1.0f);
        fast = KivValue(longText);  // detached onto a heap String entry
        EXPECT_EQ(fast.get<KivString>(), longText);
    }
    {
        FastKivValue<KivString> fast(longText);
        KivMemoryStream stream(16);
        stream << KivValue(7);
        stream >> fast;  // reads onto the heap, detaching the embedded text
        EXPECT_EQ(fast.get<int>(), 7);
    }
    {
        FastKivValue<KivString> fast(longText);
        // The type stays String here, so the embedded entry remains in use. Any memory the debug
        // text takes must be gone when the block ends.
        fast.setDebugInfo(longText);
    }
    EXPECT_EQ(window.allocations(), window.deallocations());
}
