/*
 * Fixes the byte format of the stream layer: numbers, strings, blocks, containers and the property
 * header are written to a memory stream, compared with literal hex bytes and read back. The string
 * mode is a property of the stream, so the string tests use a stream built for a given mode.
 * Another group feeds in damaged or oversized lengths and expects a read error. The last tests
 * cover the base stream's counters and line reading with its length limit.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <string>
#include <vector>

#include "core/streams/KivMemoryPropertyStream.h"
#include "core/streams/KivMemoryStream.h"
#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"
#include "tests/core/StreamTestHelpers.h"

using namespace OV4;
using rz4test::Bytes;
using rz4test::hex;

namespace {
// Returns the message instead of asserting, so callers can compare the whole text or just its
// beginning. A missing or different exception gives a text that matches no expected message and
// names the cause in the test output.
std::string expectReadError(std::function<void()> const& action) {
    try {
        action();
    } catch (KivStreamReadException const& e) {
        return e.what();
    } catch (std::exception const& e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
}

// Building the text from byte values keeps the tests independent of how the compiler reads
// non-ASCII characters in source code.
KivString utf8(Bytes const& b) {
    return KivString(std::string(b.begin(), b.end()));
}
}  // namespace

// --- Numbers ---

TEST(KivStream, NumbersHaveTheirFixedByteOrders) {
    struct Case {
        const char* label;
        std::function<void(KivStream&)> write;
        const char* bytes;
        std::function<bool(KivStream&)> readsBack;
    };
    // Numbers of 16 and 32 bits, Float32 included, go high byte first, while the 64-bit ones go
    // low byte first: 258 is 00 00 01 02, but Long64 1 begins with 01. Float32 -2.5 is -1.25 *
    // 2^1, whose bits are C0200000; Float64 1.0 is 3FF0000000000000, written in reverse.
    const Case cases[] = {
        {"Byte -2", [](KivStream& s) { s.writeKivByte(-2); }, "FE",
         [](KivStream& s) { return s.readKivByte() == -2; }},
        {"UByte 200", [](KivStream& s) { s.writeKivUByte(200); }, "C8",
         [](KivStream& s) { return s.readKivUByte() == 200; }},
        {"Word -2", [](KivStream& s) { s.writeKivWord(-2); }, "FF FE",
         [](KivStream& s) { return s.readKivWord() == -2; }},
        {"UWord 0x1234", [](KivStream& s) { s.writeKivUWord(0x1234); }, "12 34",
         [](KivStream& s) { return s.readKivUWord() == 0x1234; }},
        {"Long -2", [](KivStream& s) { s.writeKivLong(-2); }, "FF FF FF FE",
         [](KivStream& s) { return s.readKivLong() == -2; }},
        {"ULong 258", [](KivStream& s) { s.writeKivULong(258); }, "00 00 01 02",
         [](KivStream& s) { return s.readKivULong() == 258; }},
        {"Long64 1", [](KivStream& s) { s.writeKivLong64(1); }, "01 00 00 00 00 00 00 00",
         [](KivStream& s) { return s.readKivLong64() == 1; }},
        {"Long64 -2", [](KivStream& s) { s.writeKivLong64(-2); }, "FE FF FF FF FF FF FF FF",
         [](KivStream& s) { return s.readKivLong64() == -2; }},
        {"ULong64", [](KivStream& s) { s.writeKivULong64(0x0102030405060708ULL); }, "08 07 06 05 04 03 02 01",
         [](KivStream& s) { return s.readKivULong64() == 0x0102030405060708ULL; }},
        {"Float32 1", [](KivStream& s) { s.writeKivFloat32(1.0f); }, "3F 80 00 00",
         [](KivStream& s) { return s.readKivFloat32() == 1.0f; }},
        {"Float32 -2.5", [](KivStream& s) { s.writeKivFloat32(-2.5f); }, "C0 20 00 00",
         [](KivStream& s) { return s.readKivFloat32() == -2.5f; }},
        {"Float64 1", [](KivStream& s) { s.writeKivFloat64(1.0); }, "00 00 00 00 00 00 F0 3F",
         [](KivStream& s) { return s.readKivFloat64() == 1.0; }},
        {"Float64 NaN bits",
         [](KivStream& s) { s.writeKivFloat64(std::numeric_limits<double>::quiet_NaN()); },
         "00 00 00 00 00 00 F8 7F", [](KivStream& s) { return std::isnan(s.readKivFloat64()); }},
    };
    for (const auto& c : cases) {
        KivMemoryStream s(0);
        c.write(s);
        EXPECT_EQ(s.getBytes(), hex(c.bytes)) << c.label;
        EXPECT_TRUE(c.readsBack(s)) << c.label;
        // Equal counters prove that the reader takes exactly as many bytes as the writer produced;
        // a mismatch would shift whatever follows in a longer stream.
        EXPECT_EQ(s.getReadCounter(), s.getWriteCounter()) << c.label;
    }
}

TEST(KivStream, StreamOperatorsUseTheEncodingOfTheirType) {
    KivMemoryStream s(0);
    // The static type of the operand picks the encoding, hence the casts and suffixes: 5 takes
    // four bytes and 7LL takes eight. Reading must use variables of the same types in the same
    // order.
    s << static_cast<signed char>(-1) << static_cast<unsigned char>(2) << static_cast<short>(3)
      << static_cast<unsigned short>(4) << 5 << 6u << 7LL << 8ULL << 1.0f << 1.0;
    EXPECT_EQ(s.getBytes(), hex("FF 02 0003 0004 00000005 00000006 0700000000000000 0800000000000000"
                                "3F800000 000000000000F03F"));
    signed char b;
    unsigned char ub;
    short w;
    unsigned short uw;
    int l;
    unsigned int ul;
    long long l64;
    unsigned long long ul64;
    float f;
    double d;
    s >> b >> ub >> w >> uw >> l >> ul >> l64 >> ul64 >> f >> d;
    EXPECT_EQ(b, -1);
    EXPECT_EQ(ub, 2);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(uw, 4);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(ul, 6u);
    EXPECT_EQ(l64, 7);
    EXPECT_EQ(ul64, 8u);
    EXPECT_EQ(f, 1.0f);
    EXPECT_EQ(d, 1.0);
}

// --- Strings ---

TEST(KivStream, StringsHaveThreeModes) {
    struct Case {
        unsigned int mode;
        Bytes text;
        const char* bytes;
    };
    // Modes 0 and 2 write a 32-bit byte count and the UTF-8 bytes. Mode 1 writes a 16-bit byte
    // count, 16-bit units and a zero unit, and the count includes that terminator: two characters
    // give 2 * 2 + 2 = 6, and empty text gives 2. The bytes C3 A9 are U+00E9 and become the unit
    // 00 E9.
    const Case cases[] = {
        {0, {0x68, 0xC3, 0xA9}, "00 00 00 03 68 C3 A9"},
        {2, {0x68, 0xC3, 0xA9}, "00 00 00 03 68 C3 A9"},
        {1, {0x68, 0xC3, 0xA9}, "00 06 00 68 00 E9 00 00"},
        {0, {}, "00 00 00 00"},
        {2, {}, "00 00 00 00"},
        {1, {}, "00 02 00 00"},
        {1, {0xE2, 0x82, 0xAC}, "00 04 20 AC 00 00"},
    };
    for (const auto& c : cases) {
        rz4test::ModeStream s(c.mode);
        s.writeKivString(utf8(c.text));
        EXPECT_EQ(s.getBytes(), hex(c.bytes)) << "mode " << c.mode;
        // The old content makes sure that reading an empty string clears the target and does not
        // just leave it.
        KivString back("old");
        s.readKivString(back);
        EXPECT_EQ(back, utf8(c.text)) << "mode " << c.mode;
        EXPECT_EQ(s.getReadCounter(), s.getSize()) << "mode " << c.mode;
    }
}

TEST(KivStream, UcsTwoKeepsOnlyTheLowSixteenBitsOfACodePoint) {
    rz4test::ModeStream s(1);
    // No surrogate pair is made: 1F600 loses its leading 1 and becomes the single unit F6 00, so
    // the length is 2 + 2 = 4 and the character cannot be recovered when read.
    s.writeKivString(utf8({0xF0, 0x9F, 0x98, 0x80}));  // U+1F600
    EXPECT_EQ(s.getBytes(), hex("00 04 F6 00 00 00"));
}

TEST(KivStream, UcsTwoTerminatorMustBeZeroAndTheTextStaysUnchanged) {
    rz4test::ModeStream s(1);
    // Length 6 means two units and a terminator, so the third unit, 00 43, stands where zero is
    // required.
    rz4test::fill(s, hex("00 06 00 41 00 42 00 43"));
    KivString text("old");
    EXPECT_EQ(expectReadError([&] { s.readKivString(text); }), "Stream read error");
    EXPECT_EQ(text, "old");
    EXPECT_EQ(s.getReadCounter(), 8u);  // the units and the terminator were consumed
}

TEST(KivStream, UcsTwoLengthWordsZeroAndOneAnnounce65535Units) {
    // Half the length, less one for the terminator, gives the number of units. For 0 and 1 the
    // half is 0, and 0 - 1 in 16 bits wraps to 65535, so these short lengths stand for the longest
    // text.
    for (const char* fixture : {"00 00", "00 01"}) {
        rz4test::ModeStream s(1);
        Bytes bytes = hex(fixture);
        // The input needs all 65535 units and the zero terminator, or the read would run past the
        // end.
        for (int i = 0; i < 65535; ++i) {
            bytes.push_back(0);
            bytes.push_back('a');
        }
        bytes.push_back(0);
        bytes.push_back(0);
        rz4test::fill(s, bytes);
        KivString text;
        s.readKivString(text);
        EXPECT_EQ(text, std::string(65535, 'a')) << fixture;
    }
}

TEST(KivStream, UnknownStringModesWriteAndReadNothing) {
    rz4test::ModeStream s(7);
    s.writeKivString("abc");
    EXPECT_EQ(s.getSize(), 0u);
    // A valid mode 0 string is on offer, yet an unknown mode consumes nothing. The target keeps
    // its text and no error is raised.
    rz4test::fill(s, hex("00 00 00 01 41"));
    KivString text("old");
    s.readKivString(text);
    EXPECT_EQ(text, "old");
    EXPECT_EQ(s.getReadCounter(), 0u);
}

TEST(KivStream, TextsTooLongForTheirLengthFieldAreRefusedWithoutWriting) {
    rz4test::ModeStream s(1);
    // The longest text for mode 1: 2 * 32766 + 2 = 65534 fits the 16-bit length. One more
    // character would need 65536. The size of 0 afterwards shows that the check comes before the
    // first byte is written.
    s.writeKivString(KivString(std::string(32766, 'x')));
    EXPECT_EQ(s.getSize(), 2u + 2 * 32766 + 2);
    EXPECT_EQ(s.readKivUWord(), 65534);
    s.clear();
    EXPECT_THROW(s.writeKivString(KivString(std::string(32767, 'x'))), KivStreamWriteException);
    EXPECT_EQ(s.getSize(), 0u);
}

// --- Blocks ---

TEST(KivStream, BlocksCarryASixteenOrThirtyTwoBitLength) {
    const unsigned char data[] = {1, 2, 3};
    KivMemoryStream s(0);
    s.writeKivBlock(KivBlock::fromData(data, 3));
    s.writeKivBigBlock(KivBigBlock::fromData(data, 3));
    // Empty blocks consist of their length field alone, two bytes for KivBlock and four for
    // KivBigBlock.
    s << KivBlock() << KivBigBlock();
    EXPECT_EQ(s.getBytes(), hex("00 03 01 02 03  00 00 00 03 01 02 03  00 00  00 00 00 00"));
    KivBlock block = KivBlock::fromString("old");
    KivBigBlock big;
    s.readKivBlock(block);
    s.readKivBigBlock(big);
    EXPECT_EQ(block, KivBlock::fromData(data, 3));
    EXPECT_EQ(big, KivBigBlock::fromData(data, 3));
    // Both targets hold three bytes from the reads above, so finding them empty shows that a zero
    // length clears them.
    s >> block >> big;
    EXPECT_TRUE(block.empty());
    EXPECT_TRUE(big.empty());
}

TEST(KivStream, BigBlockOfSeventyThousandBytesRoundTrips) {
    // 70000 exceeds what a 16-bit length can express, and the changing byte pattern would reveal a
    // shifted or repeated part.
    std::vector<unsigned char> data(70000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i * 7);
    KivMemoryStream s(0);
    s.writeKivBigBlock(KivBigBlock::fromData(data.data(), 70000));
    EXPECT_EQ(s.getSize(), 70004u);
    KivBigBlock back;
    s.readKivBigBlock(back);
    EXPECT_EQ(back, KivBigBlock::fromData(data.data(), 70000));
}

TEST(KivStream, BlockLongerThanItsLengthFieldIsRefusedWithoutWriting) {
    std::vector<unsigned char> data(65536, 1);
    KivBigBlock big = KivBigBlock::fromData(data.data(), 65536);
    // A KivBigBlock can be passed as a KivBlock, which is how a block too long for the 16-bit
    // length reaches writeKivBlock. Being a reference, asBlock also sees the pop_back below, which
    // brings the size to 65535, the largest that fits.
    KivBlock& asBlock = big;
    KivMemoryStream s(0);
    EXPECT_THROW(s.writeKivBlock(asBlock), KivStreamWriteException);
    EXPECT_EQ(s.getSize(), 0u);
    big.pop_back();
    s.writeKivBlock(asBlock);
    EXPECT_EQ(s.getSize(), 2u + 65535);
}

// --- Corrupt lengths ---

TEST(KivStream, CorruptLengthsFailFastWithoutAllocating) {
    struct Case {
        const char* label;
        unsigned int mode;
        const char* bytes;
        std::function<void(KivStream&)> read;
    };
    // Each row promises more than its bytes can hold. In mode 1 the length 0 asks for 65535 units
    // where a single one follows. The container rows with data hold at most one whole element
    // against a count of 4294967295, so neither memory nor a loop may be sized by the count alone.
    const Case cases[] = {
        {"mode 0 string", 0, "FF FF FF FF 41 42",
         [](KivStream& s) {
             KivString t;
             s.readKivString(t);
         }},
        {"mode 2 string", 2, "FF FF FF FF 41 42",
         [](KivStream& s) {
             KivString t;
             s.readKivString(t);
         }},
        {"mode 1 string", 1, "00 00 00 41",
         [](KivStream& s) {
             KivString t;
             s.readKivString(t);
         }},
        {"Block", 0, "FF FF 01",
         [](KivStream& s) {
             KivBlock b;
             s.readKivBlock(b);
         }},
        {"BigBlock", 0, "FF FF FF FF 01",
         [](KivStream& s) {
             KivBigBlock b;
             s.readKivBigBlock(b);
         }},
        {"vector", 0, "FF FF FF FF 00 00 00 00",
         [](KivStream& s) {
             std::vector<KivString> v;
             s >> v;
         }},
        {"list", 0, "FF FF FF FF 00",
         [](KivStream& s) {
             std::list<KivString> v;
             s >> v;
         }},
        {"map", 0, "FF FF FF FF 00 00 00 01 00 00 00 02",
         [](KivStream& s) {
             std::map<unsigned int, unsigned int> m;
             deserializeMap(s, m);
         }},
        {"numbers", 0, "FF FF FF FF 01 02 03 04",
         [](KivStream& s) {
             std::vector<unsigned long long> v;
             deserializeVector(s, v);
         }},
    };
    for (const auto& c : cases) {
        rz4test::ModeStream s(c.mode);
        rz4test::fill(s, hex(c.bytes));
        // Some read errors end with an offset and others do not, so only the beginning of the
        // message is compared.
        EXPECT_EQ(expectReadError([&] { c.read(s); }).rfind("Stream read error", 0), 0u) << c.label;
    }
}

TEST(KivStream, ALengthThatFitsExactlyIsAccepted) {
    KivMemoryStream s(0);
    rz4test::fill(s, hex("00 00 00 02 41 42"));
    KivString text;
    s.readKivString(text);
    EXPECT_EQ(text, "AB");
    // The new bytes are added behind the 6 already read. The length is taken at offsets 6 to 9 and
    // asks for 3 bytes where 2 remain, so the error names offset 10: the text bytes were not
    // consumed, and the target keeps its earlier value.
    rz4test::fill(s, hex("00 00 00 03 41 42"));
    EXPECT_EQ(expectReadError([&] { s.readKivString(text); }), "Stream read error at offset 10");
    EXPECT_EQ(text, "AB");
}

// --- Containers ---

TEST(KivStream, TextSequencesCarryACountAndEmptyTheTargetFirst) {
    KivMemoryStream s(0);
    std::vector<KivString> texts = {"a", "", "bc"};
    s << texts;
    EXPECT_EQ(s.getBytes(), hex("00 00 00 03  00 00 00 01 61  00 00 00 00  00 00 00 02 62 63"));
    // The stale entries show that reading replaces the content of a container instead of adding to
    // it.
    std::list<KivString> asList = {"stale"};
    s >> asList;
    EXPECT_EQ(asList, (std::list<KivString>{"a", "", "bc"}));
    // The first sequence has been read to its end, so the next read begins exactly at what is
    // written here.
    s << asList;
    std::vector<KivString> back = {"stale", "more"};
    s >> back;
    EXPECT_EQ(back, texts);
}

TEST(KivStream, GenericContainersUseTheElementEncodings) {
    KivMemoryStream s(0);
    serializeVector(s, std::vector<short>{1, -1});
    serializeList(s, std::list<unsigned char>{7});
    // A std::map is walked in key order, so key 1 is written before key 2 whatever the order in
    // the initializer. The doubles keep their low-byte-first form between keys and counts that go
    // high byte first.
    serializeMap(s, std::map<unsigned int, double>{{2, 1.0}, {1, 0.0}});
    EXPECT_EQ(s.getBytes(), hex("00000002 0001 FFFF  00000001 07  00000002 00000001 0000000000000000"
                                "00000002 000000000000F03F"));
    std::vector<short> v{9};
    std::list<unsigned char> l{9};
    std::map<unsigned int, double> m{{5, 5.0}};
    deserializeVector(s, v);
    deserializeList(s, l);
    deserializeMap(s, m);
    EXPECT_EQ(v, (std::vector<short>{1, -1}));
    EXPECT_EQ(l, (std::list<unsigned char>{7}));
    EXPECT_EQ(m, (std::map<unsigned int, double>{{1, 0.0}, {2, 1.0}}));
}

TEST(KivStream, MapReaderLetsTheLastDuplicateWin) {
    KivMemoryStream s(0);
    // The count of 3 covers pairs, not distinct keys. Key 1 arrives first with 1 and later with 2,
    // so the map ends with two entries.
    rz4test::fill(s, hex("00000003  00000001 00000001  00000002 00000005  00000001 00000002"));
    std::map<unsigned int, unsigned int> m;
    deserializeMap(s, m);
    EXPECT_EQ(m, (std::map<unsigned int, unsigned int>{{1, 2}, {2, 5}}));
}

// --- Header property map ---

TEST(KivStreamProperties, WritingForcesVersionNine) {
    KivMemoryStream s(0);
    // The version 3 given here is overwritten by serialize, in the header object as well as in the
    // bytes. The output is a marker of 1, the count of pairs and the pairs in order of their ids.
    KivStreamProperties header({{1, 2}, {10, 2}, {0, 3}});
    header.serialize(s);
    EXPECT_EQ(s.getBytes(),
              hex("00000001 00000003  00000000 00000009  00000001 00000002  0000000A 00000002"));
    EXPECT_EQ(header.getProperty(0), 9u);
    EXPECT_EQ(header.getProperty(10), 2u);
    EXPECT_EQ(header.getProperty(4), 0xFFFFFFFFu);

    KivMemoryStream smallest(0);
    // Even a header without properties writes one pair, the version, which makes 16 bytes the
    // shortest header written.
    KivStreamProperties().serialize(smallest);
    EXPECT_EQ(smallest.getBytes(), hex("00 00 00 01 00 00 00 01 00 00 00 00 00 00 00 09"));
}

TEST(KivStreamProperties, ReadingRefusesAMissingOrNewerVersion) {
    struct Case {
        const char* bytes;
        bool accepted;
        unsigned int version;
    };
    // A version must be present and at most 9; 0 is allowed, since a missing version is told apart
    // from a zero one. Repeated ids are resolved before the check, so 10 followed by 9 passes and
    // 9 followed by 10 does not. The version column has no meaning for refused rows.
    const Case cases[] = {
        {"00000000", false, 0},
        {"00000001 00000001 00000000 0000000A", false, 0},
        {"00000001 00000001 00000001 00000002", false, 0},
        {"00000001 00000000", false, 0},
        {"00000001 00000001 00000000 00000003", true, 3},
        {"00000001 00000001 00000000 00000000", true, 0},
        {"00000001 00000001 00000000 00000009", true, 9},
        {"00000001 00000002 00000000 00000009 00000000 0000000A", false, 0},  // the later 10 wins
        {"00000001 00000002 00000000 0000000A 00000000 00000009", true, 9},
    };
    for (const auto& c : cases) {
        KivMemoryStream s(0);
        rz4test::fill(s, hex(c.bytes));
        // The header starts without a version, which is why the row with no map at all is refused.
        KivStreamProperties header;
        if (c.accepted) {
            EXPECT_NO_THROW(header.deserialize(s)) << c.bytes;
            EXPECT_EQ(header.getProperty(PROPERTY_VERSION_ID), c.version) << c.bytes;
        } else {
            EXPECT_THROW(header.deserialize(s), KivStreamVersionException) << c.bytes;
        }
    }
}

TEST(KivStreamProperties, RepeatedIdsKeepTheLastValue) {
    KivMemoryStream s(0);
    // The last pair replaces the one before it under the same id, so the string mode becomes 2.
    rz4test::fill(s, hex("00000001 00000003  00000000 00000009  00000001 00000001  00000001 00000002"));
    KivStreamProperties header;
    header.deserialize(s);
    EXPECT_EQ(header.getProperty(PROPERTY_TYPE_ID), 2u);
}

TEST(KivStreamProperties, AbsentMapKeepsTheHeaderItHad) {
    KivMemoryStream s(0);
    rz4test::fill(s, hex("00000000"));
    // A marker of 0 means that no map follows, so the earlier properties stay. Version 4 is among
    // them, so the version check passes, unlike for an empty header.
    KivStreamProperties header({{0, 4}, {1, 1}});
    header.deserialize(s);
    EXPECT_EQ(header.getProperty(PROPERTY_VERSION_ID), 4u);
    EXPECT_EQ(header.getProperty(PROPERTY_TYPE_ID), 1u);
}

TEST(KivStreamProperties, TruncatedHeaderIsAReadError) {
    KivMemoryStream s(0);
    // Two pairs are announced, but the second breaks off inside its id. The version has been read
    // by then, yet the result is a read error and not a version error.
    rz4test::fill(s, hex("00000001 00000002 00000000 00000009 000000"));
    KivStreamProperties header;
    EXPECT_EQ(expectReadError([&] { header.deserialize(s); }).rfind("Stream read error", 0), 0u);
}

// --- Base behaviour ---

TEST(KivStream, BaseStreamCountsAndAnswersVersionNineAndModeZero) {
    KivStream s;
    EXPECT_EQ(s.getProperty(PROPERTY_VERSION_ID), 9u);
    EXPECT_EQ(s.getProperty(PROPERTY_TYPE_ID), 0u);
    EXPECT_EQ(s.getProperty(10), 0xFFFFFFFFu);
    s.writeKivULong(5);
    s.writeKivLong64(5);
    // The base stream stores nothing and just counts: 4 + 8 bytes written here, and 4 read plus 3
    // discarded below. The setters simply overwrite the counters.
    EXPECT_EQ(s.getWriteCounter(), 12u);
    EXPECT_EQ(s.readKivULong(), 0u);  // moves no data
    s.discard(3);
    EXPECT_EQ(s.getReadCounter(), 7u);
    s.setReadCounter(1);
    s.setWriteCounter(2);
    EXPECT_EQ(s.getReadCounter(), 1u);
    EXPECT_EQ(s.getWriteCounter(), 2u);
}

TEST(KivStream, ReadLineKeepsTheDelimiter) {
    KivMemoryStream s(0);
    std::string longLine(249, 'x');
    rz4test::fill(s, Bytes({'a', 'b', '\n', 'c', 'd', '\n'}));
    // The buffer holds two short lines of 3 bytes, a line of 249 + 1 bytes and "tail", 260 bytes
    // in all.
    s.write(longLine.data(), 249);
    s.writeKivUByte('\n');
    s.write("tail", 4);
    std::string line = "old";
    s.readLine(line, '\n');
    EXPECT_EQ(line, "ab\n");
    s.readLine(line, '\n');
    EXPECT_EQ(line, "cd\n");
    s.readLine(line, '\n');
    EXPECT_EQ(line, longLine + "\n");
    // "tail" has no delimiter, so the read runs through the remaining bytes and fails at the end,
    // offset 260.
    EXPECT_EQ(expectReadError([&] { s.readLine(line, '\n'); }), "Stream read error at offset 260");
}

TEST(KivStream, ReadLineRefusesALineBeyondOneMebibyte) {
    KivMemoryStream s(0);
    // The limit includes the delimiter: this body and its line end make exactly the maximum and
    // are accepted. The second line has two more characters before its delimiter, which takes it
    // past the limit.
    std::string body(KivStream::MAX_LINE_LENGTH - 1, 'x');
    s.write(body.data(), static_cast<unsigned int>(body.size()));
    s.writeKivUByte('\n');
    s.write(body.data(), static_cast<unsigned int>(body.size()));
    s.write("yz\n", 3);
    std::string line;
    s.readLine(line, '\n');
    EXPECT_EQ(line.size(), KivStream::MAX_LINE_LENGTH);
    // The message has no offset, so the refusal comes from the length limit and not from reaching
    // the end of the data.
    EXPECT_EQ(expectReadError([&] { s.readLine(line, '\n'); }), "Stream read error");
}
