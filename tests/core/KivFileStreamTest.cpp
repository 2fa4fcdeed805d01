/*
 * Runs the file streams against real files in the build folder, checking both the bytes on disk
 * and what the streams report. An output stream puts a property header in front of the data; an
 * input stream reads that header in its constructor, and its string mode then governs how text is
 * read. Failures to open or close are checked twice, as an exception and as one line on standard
 * output, while bad headers throw silently. Tests of failed writes use /dev/full and are skipped
 * where it does not exist.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "core/streams/KivFileInputStream.h"
#include "core/streams/KivFileOutputStream.h"
#include "tests/core/StreamTestHelpers.h"

using namespace OV4;
using rz4test::Bytes;
using rz4test::hex;

namespace {
// A file of this test's own in the build folder, removed first.
std::string testFile(const char* suffix = "") {
    // The running test's name keeps the paths of different tests apart, and the suffix does so for
    // a second file within one test. Removing the old file means that a leftover from an earlier
    // run cannot be read by mistake.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string path = std::string(RZ4_BINARY_DIR) + "/kivfile-" + info->name() + suffix + ".bin";
    std::remove(path.c_str());
    return path;
}

Bytes fileBytes(std::string const& path) {
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators deliver raw bytes; formatted extraction would skip those that look
    // like white space.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(std::string const& path, Bytes const& bytes) {
    // The file is closed when out leaves scope, so the bytes are on disk before a test opens the
    // path for reading.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

template <class F>
std::string stdoutOf(F action) {
    ::testing::internal::CaptureStdout();
    // The capture ends after action returns, so tests that expect an exception catch it inside the
    // lambda.
    action();
    return ::testing::internal::GetCapturedStdout();
}
}  // namespace

TEST(KivFileStream, WrittenFileHoldsTheHeaderThenTheDataAndReadsBack) {
    std::string path = testFile();
    std::string said = stdoutOf([&] {
        // Two properties are passed, but three are written, because the version 9 is added. The
        // header takes 4 bytes for the marker, 4 for the count and 3 * 8 for the pairs, 32 in all;
        // "hi" adds 4 + 2 and the number 4.
        KivFileOutputStream out(path.c_str(), {{1, 2}, {10, 2}});
        EXPECT_EQ(out.getProperty(PROPERTY_VERSION_ID), 9u);
        EXPECT_EQ(out.getProperty(PROPERTY_TYPE_ID), 2u);
        EXPECT_EQ(out.getProperty(5), 0xFFFFFFFFu);
        out.writeKivString("hi");
        out.writeKivULong(258);
        out.flush();
        out.close();
        EXPECT_EQ(out.getWriteCounter(), 32u + 6 + 4);
    });
    // A successful open, flush and close print nothing.
    EXPECT_EQ(said, "");
    EXPECT_EQ(fileBytes(path), hex("00000001 00000003 00000000 00000009 00000001 00000002 0000000A 00000002"
                                   "00000002 68 69  00000102"));

    KivFileInputStream in(path.c_str());
    EXPECT_EQ(in.getProperty(PROPERTY_TYPE_ID), 2u);
    EXPECT_EQ(in.getProperty(10), 2u);
    KivString text;
    in.readKivString(text);
    EXPECT_EQ(text, "hi");
    EXPECT_EQ(in.readKivULong(), 258u);
    EXPECT_EQ(in.getReadCounter(), 32u + 6 + 4);
    // The 42 bytes are used up, so even a single byte more is a read error.
    EXPECT_THROW(in.readKivUByte(), KivStreamReadException);
}

TEST(KivFileStream, HeaderWithOnlyAVersionReadsInModeZero) {
    std::string path = testFile();
    // The header has one pair, the version, so the string mode is absent and reads as 0. The bytes
    // after it are then a string with a 32-bit length of 1.
    writeFile(path, hex("00000001 00000001 00000000 00000009 00000001 41"));
    KivFileInputStream in(path.c_str());
    EXPECT_EQ(in.getProperty(PROPERTY_TYPE_ID), 0u);
    EXPECT_EQ(in.getProperty(PROPERTY_VERSION_ID), 9u);
    KivString text;
    in.readKivString(text);
    EXPECT_EQ(text, "A");

    std::string withMode = testFile("-mode");
    // A file that ends right after its header opens without error, since the constructor reads no
    // further.
    writeFile(withMode, hex("00000001 00000002 00000000 00000009 00000001 00000002"));
    EXPECT_EQ(KivFileInputStream(withMode.c_str()).getProperty(PROPERTY_TYPE_ID), 2u);
}

TEST(KivFileStream, MissingInputFileSaysSoOnStandardOutput) {
    std::string path = testFile();
    std::string message;
    std::string said = stdoutOf([&] {
        try {
            KivFileInputStream in(path.c_str());
        } catch (KivStreamReadException const& e) {
            message = e.what();
        }
    });
    EXPECT_EQ(message, "Stream read error");
    std::string prefix = "Can't open file for input " + path + " ";
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // output begins with the prefix.
    EXPECT_EQ(said.rfind(prefix, 0), 0u) << said;
    // Besides the prefix and the line end there must be at least one more character, the reason.
    // Its wording depends on the system, so it is not compared.
    EXPECT_GT(said.size(), prefix.size() + 1);
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST(KivFileStream, UncreatableOutputFileSaysSoOnStandardOutput) {
    // The parent folder does not exist, so the file cannot be created.
    std::string path = std::string(RZ4_BINARY_DIR) + "/no-such-folder/out.bin";
    std::string message;
    std::string said = stdoutOf([&] {
        try {
            KivFileOutputStream out(path.c_str(), {});
        } catch (KivStreamWriteException const& e) {
            message = e.what();
        }
    });
    EXPECT_EQ(message, "Stream write error");
    std::string prefix = "Can't open file for output " + path + " ";
    EXPECT_EQ(said.rfind(prefix, 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST(KivFileStream, BadHeadersThrowWithoutALine) {
    struct Case {
        const char* bytes;
        bool versionError;
    };
    // Version errors come from a version above 9, a header without a map, and a map without
    // property 0. The last two rows run out of bytes instead: one announces two pairs and stops
    // after the first id, the other is empty, so both are plain read errors.
    const Case cases[] = {
        {"00000001 00000001 00000000 0000000A", true},
        {"00000000", true},
        {"00000001 00000001 00000001 00000002", true},
        {"00000001 00000002 00000000", false},
        {"", false},
    };
    for (const auto& c : cases) {
        std::string path = testFile();
        writeFile(path, hex(c.bytes));
        std::string said = stdoutOf([&] {
            if (c.versionError)
                EXPECT_THROW(KivFileInputStream in(path.c_str()), KivStreamVersionException) << c.bytes;
            else
                EXPECT_THROW(KivFileInputStream in(path.c_str()), KivStreamReadException) << c.bytes;
        });
        EXPECT_EQ(said, "") << c.bytes;
    }
}

TEST(KivFileStream, EachDirectionRefusesTheOther) {
    std::string path = testFile();
    KivFileOutputStream out(path.c_str(), {});
    try {
        out.readKivUByte();
        FAIL();
    } catch (KivStreamReadException const& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    // Closing brings the header to disk; without it the input stream below might find no header to
    // read.
    out.close();
    KivFileInputStream in(path.c_str());
    try {
        in.writeKivUByte(1);
        FAIL();
    } catch (KivStreamWriteException const& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
}

TEST(KivFileStream, CorruptLengthInAFileFailsFast) {
    std::string path = testFile();
    // The length field announces 4294967295 bytes while 2 are left. The second file announces
    // exactly the 2 bytes it has, which marks the boundary of what is accepted.
    writeFile(path, hex("00000001 00000001 00000000 00000009  FFFFFFFF 41 42"));
    KivFileInputStream in(path.c_str());
    KivBigBlock block;
    EXPECT_THROW(in.readKivBigBlock(block), KivStreamReadException);
    std::string exact = testFile("-exact");
    writeFile(exact, hex("00000001 00000001 00000000 00000009  00000002 41 42"));
    KivFileInputStream fits(exact.c_str());
    fits.readKivBigBlock(block);
    EXPECT_EQ(block, KivBigBlock(KivBigBlock::fromData(reinterpret_cast<const unsigned char*>("AB"), 2)));
}

TEST(KivFileStream, CloseReportsAFailedFinalFlush) {
    // On Linux /dev/full opens normally and refuses the data with a "no space" error. Elsewhere
    // the probe fails and the test is skipped.
    std::ifstream probe("/dev/full");
    if (!probe) GTEST_SKIP() << "no /dev/full";
    std::string message;
    std::string said = stdoutOf([&] {
        KivFileOutputStream out("/dev/full", {{1, 0}});
        out.writeKivString("lost");  // buffered: the failure shows at the flush inside close
        try {
            out.close();
        } catch (KivStreamWriteException const& e) {
            message = e.what();
        }
        out.close();  // already closed: nothing more to report
    });
    EXPECT_EQ(message, "Stream write error");
    EXPECT_EQ(said.rfind("Can't close file ", 0), 0u) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

TEST(KivFileStream, DestructorSwallowsAFailedClose) {
    std::ifstream probe("/dev/full");
    if (!probe) GTEST_SKIP() << "no /dev/full";
    // The header and the number are still buffered when the block ends, so the failure arises
    // inside the destructor. An exception leaving a destructor would normally end the program.
    EXPECT_NO_THROW({
        KivFileOutputStream out("/dev/full", {});
        out.writeKivULong(1);
    });
}

TEST(KivFileStream, FlushReportsAFailedWrite) {
    std::ifstream probe("/dev/full");
    if (!probe) GTEST_SKIP() << "no /dev/full";
    KivFileOutputStream out("/dev/full", {});
    // Nothing is written by the test itself: the header from the constructor is already buffered,
    // so the flush has bytes to send and can fail.
    EXPECT_THROW(out.flush(), KivStreamWriteException);
}
