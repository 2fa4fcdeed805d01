/*
 * Exercises the memory stream, which appends written bytes to a buffer and reads them back from a
 * separate position, and its variant that begins with a property header. Reading moves the
 * position and the read counter but leaves the bytes in place, so size, position and counters are
 * checked independently of each other. The property variant takes its string mode from the header,
 * either one it writes itself or one it reads from given bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/streams/KivMemoryPropertyStream.h"
#include "core/streams/KivMemoryStream.h"
#include "tests/core/StreamTestHelpers.h"

using namespace OV4;
using rz4test::Bytes;
using rz4test::hex;

TEST(KivMemoryStream, ReadPastTheEndThrowsWithTheOffsetAfterConsumingWhatWasThere) {
    KivMemoryStream s(4);
    rz4test::fill(s, hex("01 02 03"));
    unsigned char out[2] = {0, 0};
    s.read(out, 2);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[1], 2);
    out[0] = 0;
    try {
        s.read(out, 2);
        FAIL() << "no exception";
    } catch (KivStreamReadException const& e) {
        EXPECT_STREQ(e.what(), "Stream read error at offset 3");
    }
    EXPECT_EQ(out[0], 3);  // the third byte was delivered before the throw
    EXPECT_EQ(s.getReadCounter(), 3u);
    // A read of zero bytes succeeds even at the end, where a read of one byte throws.
    s.read(out, 0);
    EXPECT_THROW(s.readKivUByte(), KivStreamReadException);
}

TEST(KivMemoryStream, ReadingLeavesTheBytesInPlace) {
    KivMemoryStream s(0);
    s.writeKivULong(0xCAFE);
    EXPECT_EQ(s.getSize(), 4u);
    EXPECT_EQ(s.readKivULong(), 0xCAFEu);
    EXPECT_EQ(s.getSize(), 4u);
    EXPECT_EQ(s.getWriteCounter(), 4u);
}

TEST(KivMemoryStream, DiscardSkipsWithoutCheckAndALaterReadReportsThePositionReached) {
    KivMemoryStream s(0);
    rz4test::fill(s, hex("01 02 03"));
    s.discard(1);
    EXPECT_EQ(s.readKivUByte(), 2);
    s.discard(5);
    // 1 skipped, 1 read and 5 skipped make 7, though the buffer holds 3 bytes. The skip itself
    // raises no error; the next read does.
    EXPECT_EQ(s.getReadCounter(), 7u);
    try {
        s.readKivUByte();
        FAIL() << "no exception";
    } catch (KivStreamReadException const& e) {
        EXPECT_STREQ(e.what(), "Stream read error at offset 7");
    }
    // A huge skip never wraps round to bytes already read.
    s.discard(0xFFFFFFFFu);
    EXPECT_THROW(s.readKivUByte(), KivStreamReadException);
}

TEST(KivMemoryStream, ClearRewindsAndKeepsTheCounters) {
    KivMemoryStream s(0);
    rz4test::fill(s, hex("01 02"));
    s.readKivUByte();
    s.clear();
    EXPECT_EQ(s.getSize(), 0u);
    rz4test::fill(s, hex("07 08"));
    // Clear puts the read position back to 0, so the first new byte is delivered. The counters run
    // on over both rounds: 1 + 1 bytes read and 2 + 2 written.
    EXPECT_EQ(s.readKivUByte(), 7);
    EXPECT_EQ(s.getReadCounter(), 2u);
    EXPECT_EQ(s.getWriteCounter(), 4u);
}

TEST(KivMemoryStream, SerializeCopiesEveryByteAndDeserializeTakesACount) {
    KivMemoryStream source(0);
    rz4test::fill(source, hex("01 02 03"));
    source.readKivUByte();  // the read position does not matter to serialize
    KivMemoryStream copy(0);
    source.serialize(copy);
    EXPECT_EQ(copy.getBytes(), hex("01 02 03"));

    KivMemoryStream target(0);
    rz4test::fill(target, hex("FF"));
    target.readKivUByte();
    // Deserialize replaces the old content and rewinds the target, so the FF is gone and the next
    // read starts at 01. It takes 2 bytes from copy's read position, which leaves the 03 for the
    // later read.
    target.deserialize(copy, 2);
    EXPECT_EQ(target.getBytes(), hex("01 02"));
    EXPECT_EQ(target.readKivUWord(), 0x0102);
    EXPECT_EQ(copy.readKivUByte(), 3);

    // The source has no bytes left, so this huge count must end in a read error.
    EXPECT_THROW(target.deserialize(copy, 0xFFFFFFFFu), KivStreamReadException);
}

TEST(KivMemoryPropertyStream, BeginsWithItsHeaderAndWritesStringsInItsMode) {
    KivMemoryPropertyStream s({{1, 1}}, 32);
    EXPECT_EQ(s.getBytes(), hex("00000001 00000002 00000000 00000009 00000001 00000001"));
    EXPECT_EQ(s.getProperty(PROPERTY_TYPE_ID), 1u);
    EXPECT_EQ(s.getProperty(PROPERTY_VERSION_ID), 9u);
    s.writeKivString("A");
    // The header is 4 + 4 + 2 * 8 = 24 bytes. In mode 1 "A" takes 6 more: a 2-byte length, one
    // 2-byte unit and a 2-byte terminator.
    EXPECT_EQ(s.getSize(), 24u + 6);
    EXPECT_EQ(s.readKivULong(), 1u);  // reading starts at the header
}

TEST(KivMemoryPropertyStream, ReadsItsHeaderFromBytes) {
    Bytes bytes = hex("00000001 00000002 00000000 00000009 00000001 00000002 00000001 41");
    KivMemoryPropertyStream s(bytes.data(), static_cast<unsigned int>(bytes.size()));
    EXPECT_EQ(s.getProperty(PROPERTY_TYPE_ID), 2u);
    KivString text;
    s.readKivString(text);
    EXPECT_EQ(text, "A");

    Bytes newer = hex("00000001 00000001 00000000 0000000A");
    // The same bytes fail in two ways: complete, they carry version 10 and are refused for it; cut
    // to 6 bytes they end inside the count, before a version can be seen.
    EXPECT_THROW(KivMemoryPropertyStream(newer.data(), 16), KivStreamVersionException);
    EXPECT_THROW(KivMemoryPropertyStream(newer.data(), 6), KivStreamReadException);
    EXPECT_THROW(KivMemoryPropertyStream(nullptr, 0), KivStreamReadException);
}

TEST(KivMemoryPropertyStream, AHeaderWithoutStringModeReadsAndWritesModeZero) {
    // The older version 5 is accepted and reported as it stands, not raised to 9. Property 1 is
    // missing, so "hi" is written in mode 0 as a 4-byte length and 2 characters; mode 1 would take
    // 8 bytes.
    Bytes bytes = hex("00000001 00000002 00000000 00000005 0000000A 00000003");
    KivMemoryPropertyStream s(bytes.data(), static_cast<unsigned int>(bytes.size()));
    EXPECT_EQ(s.getProperty(PROPERTY_TYPE_ID), 0u);
    EXPECT_EQ(s.getProperty(PROPERTY_VERSION_ID), 5u);
    EXPECT_EQ(s.getProperty(10), 3u);
    EXPECT_EQ(s.getProperty(11), 0xFFFFFFFFu);
    s.writeKivString("hi");
    EXPECT_EQ(s.getSize(), bytes.size() + 6);
}
