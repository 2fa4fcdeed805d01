#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <list>
#include <typeinfo>
#include <vector>

#include "core/streams/KivMemoryStream.h"
#include "core/values/KivValue.h"
#include "tests/core/AllocationCounter.h"
#include "tests/core/StreamTestHelpers.h"

using namespace OV4;
using rz4test::AllocationWindow;
using rz4test::Bytes;

namespace {

const unsigned kAssignedCodes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 125, 126, 127};

// One value of each type, with a non-zero payload where the type has one.
std::vector<KivValue> oneOfEachType() {
    const unsigned char bytes[] = {1, 0, 255};
    return {KivValue(static_cast<signed char>(-5)),
            KivValue(static_cast<unsigned char>(200)),
            KivValue(static_cast<short>(-300)),
            KivValue(static_cast<unsigned short>(65000)),
            KivValue(-70000),
            KivValue(4000000000u),
            KivValue(1.5f),
            KivValue(-2.25),
            KivValue(KivBlock::fromData(bytes, 3)),
            KivValue(KivString("h\xC3\xA9llo")),
            KivValue(-5000000000LL),
            KivValue(18000000000000000000ULL),
            KivValue(KivBigBlock::fromData(bytes, 3)),
            KivValue(KivUnits{-12.5}),
            KivValue(KivPercent{33.25}),
            KivValue(KivError{7})};
}

}  // namespace

// ============================================================================================
// Construction and storage
// ============================================================================================

TEST(KivValue, DefaultIsAnInlineULong64Zero) {
    AllocationWindow window;
    KivValue v;
    EXPECT_EQ(v.getKivDataType(), KIV_ULONG64);
    EXPECT_EQ(v.get<unsigned long long>(), 0u);
    EXPECT_EQ(v.toDouble(), 0.0);
    EXPECT_EQ(window.allocations(), 0);
    EXPECT_EQ(v.toString(), "0");
}

TEST(KivValue, MadeFromACodeHoldsThatTypesZeroOrEmptyValue) {
    for (unsigned code : kAssignedCodes) {
        KivValue v(static_cast<KivDataType>(code));
        EXPECT_EQ(static_cast<unsigned>(v.getKivDataType()), code);
        EXPECT_EQ(v.toDouble(), 0.0) << code;
        EXPECT_TRUE(v.getDebugInfo().empty());
    }
    EXPECT_TRUE(KivValue(KIV_STRING).get<KivString>().empty());
    EXPECT_TRUE(KivValue(KIV_BLOCK).get<KivBlock>().empty());
    EXPECT_TRUE(KivValue(KIV_BIGBLOCK).get<KivBigBlock>().empty());
    EXPECT_EQ(KivValue(KIV_ERROR).get<KivError>().value, 0u);

    // A code handed where a value is expected makes that code's value, not a UByte holding the code.
    const KivValue fromCode = KIV_WORD;
    EXPECT_EQ(fromCode.getKivDataType(), KIV_WORD);
}

TEST(KivValue, MadeFromAnUnassignedCodeThrowsTypeMismatch) {
    for (unsigned code : {13u, 124u, 128u, 255u}) {
        try {
            KivValue v(static_cast<KivDataType>(code));
            ADD_FAILURE() << "no exception for code " << code;
        } catch (KivValueTypeException const& e) {
            EXPECT_STREQ(e.what(), "KivValue type missmatch");
        }
    }
}

TEST(KivValue, TypedConstructionTakesTheCodeOfTheArgument) {
    const std::vector<KivValue> values = oneOfEachType();
    ASSERT_EQ(values.size(), std::size(kAssignedCodes));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(static_cast<unsigned>(values[i].getKivDataType()), kAssignedCodes[i]) << i;
    EXPECT_EQ(KivValue("text").getKivDataType(), KIV_STRING);
    EXPECT_EQ(KivValue("text").get<KivString>(), "text");
}

TEST(KivValue, NumericCodesLiveInlineAndTheOthersOnTheHeap) {
    for (unsigned code : kAssignedCodes) {
        const bool inlineCode = code <= 7 || code == 10 || code == 11;
        KivValue source(static_cast<KivDataType>(code));
        {
            AllocationWindow window;
            KivValue made(static_cast<KivDataType>(code));
            EXPECT_EQ(window.allocations() > 0, !inlineCode) << "constructed, code " << code;
        }
        {
            KivValue target(KIV_BYTE);  // a different code for every source but Byte
            if (code == KIV_BYTE) target = KivValue(KIV_UBYTE);
            AllocationWindow window;
            target = source;
            EXPECT_EQ(window.allocations() > 0, !inlineCode) << "assigned, code " << code;
        }
    }
    AllocationWindow window;
    KivValue v;
    v.set(1.5);
    v.set(static_cast<unsigned char>(3));
    v.set(-4LL);
    KivValue copy(v);
    EXPECT_EQ(window.allocations(), 0);
}

TEST(KivValue, AssignmentChangesTheTypeAndMovesTheEntryBetweenSlotAndHeap) {
    KivValue v;
    v = KivValue(static_cast<unsigned char>(7));
    EXPECT_EQ(v.getKivDataType(), KIV_UBYTE);
    EXPECT_EQ(v.get<unsigned char>(), 7);

    const KivValue text(KivString("a text long enough to leave the small-string buffer"));
    {
        AllocationWindow window;
        v = text;
        EXPECT_GT(window.allocations(), 0);
    }
    EXPECT_EQ(v.get<KivString>(), text.get<KivString>());

    AllocationWindow window;
    v = KivValue(-9);
    EXPECT_EQ(window.allocations(), 0);
    EXPECT_EQ(window.deallocations(), 2);  // the heap entry and its text
    EXPECT_EQ(v.get<int>(), -9);
}

TEST(KivValue, AssignmentBetweenValuesOfOneTypeCopiesInPlace) {
    KivValue v(KivString("first"));
    const KivString* held = &v.get<KivString>();
    v = KivValue(KivString("second"));
    EXPECT_EQ(&v.get<KivString>(), held);
    EXPECT_EQ(*held, "second");

    v.setDebugInfo("kept");
    KivValue& self = v;
    v = self;
    EXPECT_EQ(v.get<KivString>(), "second");
    EXPECT_EQ(v.getDebugInfo(), "kept");
}

// ============================================================================================
// Typed access
// ============================================================================================

TEST(KivValue, TypedAccessOfAnotherTypeThrowsAndNeverConverts) {
    KivValue v(2.0);
    EXPECT_THROW(v.get<float>(), KivValueTypeException);
    EXPECT_THROW(v.getRef<long long>(), KivValueTypeException);
    EXPECT_THROW(KivValue(KivUnits{1}).get<double>(), KivValueTypeException);
    EXPECT_THROW(KivValue(KivBigBlock()).get<KivBlock>(), KivValueTypeException);
    EXPECT_EQ(v.get<double>(), 2.0);
    EXPECT_EQ(v.getKivDataType(), KIV_FLOAT64);

    v.getRef<double>() = 3.5;
    EXPECT_EQ(v.get<double>(), 3.5);
}

TEST(KivValue, SetChangesTheTypeOnlyWhenItDiffers) {
    KivValue v(static_cast<unsigned char>(1));
    v.setDebugInfo("note");
    v.set(static_cast<unsigned char>(3));
    EXPECT_EQ(v.getKivDataType(), KIV_UBYTE);
    EXPECT_EQ(v.get<unsigned char>(), 3);

    v.set(2.5);
    EXPECT_EQ(v.getKivDataType(), KIV_FLOAT64);
    EXPECT_EQ(v.get<double>(), 2.5);

    v.set(KivString("abc"));
    EXPECT_EQ(v.get<KivString>(), "abc");
    v.set(KivError{4});
    EXPECT_EQ(v.get<KivError>().value, 4u);
    EXPECT_EQ(v.getDebugInfo(), "note");
}

// ============================================================================================
// Comparison and conversion
// ============================================================================================

TEST(KivValue, CodesOrderValuesBeforeTheirContents) {
    const KivValue byte100(static_cast<signed char>(100)), ubyte0(static_cast<unsigned char>(0));
    EXPECT_TRUE(byte100 < ubyte0);
    EXPECT_FALSE(byte100 > ubyte0);
    EXPECT_TRUE(ubyte0 > byte100);
    EXPECT_FALSE(KivValue(static_cast<signed char>(0)) == KivValue(static_cast<unsigned char>(0)));
    EXPECT_FALSE(KivValue(1.0) == KivValue(KivUnits{1.0}));
    EXPECT_TRUE(KivValue(KivError{0}) > KivValue(KivString("zzz")));

    EXPECT_TRUE(KivValue(3) == KivValue(3));
    EXPECT_TRUE(KivValue(-3) < KivValue(2));
    EXPECT_TRUE(KivValue(3u) > KivValue(2u));
    EXPECT_FALSE(KivValue(std::nan("")) == KivValue(std::nan("")));
}

TEST(KivValue, ConversionsKeepTheType) {
    KivValue l(0);
    l.fromDouble(2.5);
    EXPECT_EQ(l.get<int>(), 3);
    l.fromDouble(-2.5);
    EXPECT_EQ(l.get<int>(), -3);
    l.fromString(" -12abc");
    EXPECT_EQ(l.get<int>(), -12);
    EXPECT_EQ(l.getKivDataType(), KIV_LONG);

    KivValue s(KivString("keep"));
    s.fromDouble(2.5);
    EXPECT_EQ(s.get<KivString>(), "keep");
    EXPECT_EQ(s.toDouble(), 0.0);
    s.fromString("new");
    EXPECT_EQ(s.toString(), "new");

    KivValue d(0.0);
    d.fromString("0.25");
    EXPECT_EQ(d.toDouble(), 0.25);
    EXPECT_EQ(d.toString(), "0.25");
    EXPECT_EQ(KivValue(KivUnits{2.5}).toString(), "2.5");
    EXPECT_EQ(KivValue(static_cast<signed char>(-128)).toString(), "-128");
}

// ============================================================================================
// Stream form
// ============================================================================================

TEST(KivValue, StreamFormIsTheCodeThenThePayload) {
    struct Case {
        KivValue value;
        Bytes bytes;
    };
    const Case cases[] = {
        {KivValue(static_cast<unsigned short>(258)), {0x03, 0x01, 0x02}},
        {KivValue(static_cast<signed char>(-2)), {0x00, 0xFE}},
        {KivValue(-2), {0x04, 0xFF, 0xFF, 0xFF, 0xFE}},
        {KivValue(1.0f), {0x06, 0x3F, 0x80, 0x00, 0x00}},
        {KivValue(1LL), {0x0A, 0x01, 0, 0, 0, 0, 0, 0, 0}},
        {KivValue(), {0x0B, 0, 0, 0, 0, 0, 0, 0, 0}},
        {KivValue(KivString("ab")), {0x09, 0, 0, 0, 2, 'a', 'b'}},
        {KivValue(KivBlock::fromString("ab")), {0x08, 0, 2, 'a', 'b'}},
        {KivValue(KivBigBlock(KivBigBlock::fromData(reinterpret_cast<unsigned char const*>("ab"), 2))),
         {0x0C, 0, 0, 0, 2, 'a', 'b'}},
        {KivValue(KivUnits{1.0}), {0x7D, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {KivValue(KivPercent{1.0}), {0x7E, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}},
        {KivValue(KivError{258}), {0x7F, 0, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        KivMemoryStream out(16);
        out << c.value;
        EXPECT_EQ(out.getBytes(), c.bytes) << getDataTypeName(c.value.getKivDataType());
    }
}

TEST(KivValue, EveryTypeComesBackFromItsStreamForm) {
    const std::vector<KivValue> values = oneOfEachType();
    KivMemoryStream stream(64);
    for (const auto& v : values) v.serialize(stream);
    for (const auto& expected : values) {
        KivValue read(KivString("previous"));
        stream >> read;
        EXPECT_EQ(read.getKivDataType(), expected.getKivDataType());
        EXPECT_TRUE(read == expected) << getDataTypeName(expected.getKivDataType());
    }

    KivMemoryStream byteStream(4);
    rz4test::fill(byteStream, {0x00, 0x81});
    KivValue byte;
    byte.deserialize(byteStream);
    EXPECT_EQ(byte.get<signed char>(), -127);
    byte.set(static_cast<signed char>(5));
    byte = KivValue(1.0);
    EXPECT_EQ(byte.get<double>(), 1.0);
}

TEST(KivValue, AnUnknownCodeOnAStreamThrowsThePlainExceptionAfterOneByte) {
    KivMemoryStream stream(8);
    rz4test::fill(stream, {13, 0x42});
    KivValue v(static_cast<short>(17));
    try {
        stream >> v;
        FAIL() << "no exception";
    } catch (OV4Exception const& e) {
        EXPECT_EQ(typeid(e), typeid(OV4Exception));
        EXPECT_STREQ(e.what(), "Unknown Kivnet type");
    }
    EXPECT_EQ(stream.readKivUByte(), 0x42);
    EXPECT_EQ(v.getKivDataType(), KIV_WORD);
    EXPECT_EQ(v.get<short>(), 17);
}

TEST(KivValue, APayloadCutShortLeavesTheValueAsItWas) {
    const Bytes truncated[] = {{0x03, 0x01}, {0x09, 0, 0, 0, 5, 'a'}, {0x7F, 0, 0}, {0x08}};
    for (const auto& bytes : truncated) {
        KivMemoryStream stream(8);
        rz4test::fill(stream, bytes);
        KivValue v(KivString("kept"));
        EXPECT_THROW(v.deserialize(stream), KivStreamReadException) << int(bytes[0]);
        EXPECT_EQ(v.get<KivString>(), "kept");
    }
}

TEST(KivValue, SequencesOfValuesComeBackInOrderAndReplaceTheContainer) {
    const std::vector<KivValue> values = {KivValue(1), KivValue(KivString("two")), KivValue(3.0)};
    KivMemoryStream stream(64);
    stream << values;
    stream << std::list<KivValue>(values.begin(), values.end());

    std::vector<KivValue> vectorRead = {KivValue(9), KivValue(9), KivValue(9), KivValue(9)};
    stream >> vectorRead;
    std::list<KivValue> listRead = {KivValue(KivError{1})};
    stream >> listRead;

    ASSERT_EQ(vectorRead.size(), 3u);
    ASSERT_EQ(listRead.size(), 3u);
    auto fromList = listRead.begin();
    for (size_t i = 0; i < values.size(); ++i, ++fromList) {
        EXPECT_TRUE(vectorRead[i] == values[i]) << i;
        EXPECT_TRUE(*fromList == values[i]) << i;
    }

    KivMemoryStream empty(4);
    empty << std::vector<KivValue>();
    EXPECT_EQ(empty.getBytes(), (Bytes{0, 0, 0, 0}));
}

// ============================================================================================
// Debug text
// ============================================================================================

TEST(KivValue, DebugTextFollowsCopiesButNotSetOrStreamReads) {
    KivValue tagged(5);
    EXPECT_TRUE(tagged.getDebugInfo().empty());
    tagged.setDebugInfo("from the console");

    KivValue copy(tagged);
    EXPECT_EQ(copy.getDebugInfo(), "from the console");
    KivValue assigned(KivString("x"));
    assigned = tagged;
    EXPECT_EQ(assigned.getDebugInfo(), "from the console");
    assigned.setDebugInfo("replaced");
    EXPECT_EQ(assigned.getDebugInfo(), "replaced");

    assigned = KivValue(KivString("plain"));
    EXPECT_TRUE(assigned.getDebugInfo().empty());

    tagged.set(KivString("text"));
    EXPECT_EQ(tagged.getDebugInfo(), "from the console");
    KivMemoryStream stream(16);
    stream << KivValue(2.0);
    stream >> tagged;
    EXPECT_EQ(tagged.get<double>(), 2.0);
    EXPECT_EQ(tagged.getDebugInfo(), "from the console");

    // The debug text never reaches the stream.
    KivMemoryStream out(16);
    out << copy;
    EXPECT_EQ(out.getBytes(), (Bytes{0x04, 0, 0, 0, 5}));
}
