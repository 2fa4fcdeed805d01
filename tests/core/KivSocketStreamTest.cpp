/*
 * Tests the socket stream without a network, through a socket that replays a script. The stream
 * keeps one buffer for each direction: writes collect until the buffer is full or flushed, and
 * reads ask the socket when the received bytes have been used up. Because the script records the
 * sends and counts the receives, the tests can see how calls on the stream turn into calls on the
 * socket, and how socket exceptions come out as stream exceptions.
 */
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "core/streams/KivSocket.h"
#include "core/streams/KivSocketStream.h"
#include "tests/core/StreamTestHelpers.h"

using namespace OV4;
using rz4test::Bytes;

namespace {
// A socket that plays back scripted receives and records every send.
class ScriptedSocket : public KivSocket {
public:
    // One entry answers one blockingRead call: either these bytes, possibly none, or an exception
    // when fail is set.
    struct Receive {
        std::string bytes;
        bool fail = false;
    };
    std::deque<Receive> receives;
    std::vector<std::string> sends;
    // Counts the calls to blockingRead, including those that throw, so a test can tell buffered
    // reads from new ones.
    int reads = 0;
    bool failWrites = false;

    unsigned int blockingRead(signed char* buffer, unsigned int size) override {
        ++reads;
        if (receives.empty()) throw SocketException();  // connection closed
        Receive next = receives.front();
        receives.pop_front();
        if (next.fail) throw SocketException();
        // A script entry has to fit the stream's receive buffer. A longer one fails the test here,
        // and the copy below still stays within size.
        EXPECT_LE(next.bytes.size(), size);
        next.bytes.copy(reinterpret_cast<char*>(buffer), size);
        return static_cast<unsigned int>(std::min<size_t>(next.bytes.size(), size));
    }
    void blockingWrite(signed char const* buffer, unsigned int size) override {
        // Throwing before the record is made keeps refused bytes out of sends.
        if (failWrites) throw SocketException();
        sends.emplace_back(reinterpret_cast<const char*>(buffer), size);
    }
    void close() override {}
    bool isOpen() const override { return true; }
};
}  // namespace

TEST(KivSocketStream, WritesAreSentInBufferSizedPiecesAndTheRestOnFlush) {
    ScriptedSocket socket;
    KivSocketStream s(socket, 16, 4);
    // Ten bytes fill the 4-byte buffer twice, which sends two pieces at once; the last 2 wait for
    // the flush.
    s.write("0123456789", 10);
    EXPECT_EQ(socket.sends, (std::vector<std::string>{"0123", "4567"}));
    s.flush();
    EXPECT_EQ(socket.sends, (std::vector<std::string>{"0123", "4567", "89"}));
    s.flush();  // nothing buffered: nothing sent
    EXPECT_EQ(socket.sends.size(), 3u);
    // The socket stream does not keep the byte counters of the base stream; they stay at 0.
    EXPECT_EQ(s.getWriteCounter(), 0u);
}

TEST(KivSocketStream, AnEmptyReceiveIsAskedAgainAndBufferedBytesServeLaterReads) {
    ScriptedSocket socket;
    socket.receives = {{""}, {"abcde"}};
    KivSocketStream s(socket, 16, 16);
    char out[4] = {};
    // The empty receive is not taken as the end of the connection, so a second one follows. It
    // brings 5 bytes, of which 3 are used, and the next read needs no socket call.
    s.read(out, 3);
    EXPECT_EQ(std::string(out, 3), "abc");
    EXPECT_EQ(socket.reads, 2);
    s.read(out, 2);
    EXPECT_EQ(std::string(out, 2), "de");
    EXPECT_EQ(socket.reads, 2);
    EXPECT_EQ(s.getReadCounter(), 0u);
}

TEST(KivSocketStream, AReadSpansSeveralReceives) {
    ScriptedSocket socket;
    socket.receives = {{"ab"}, {"cd"}, {"e\nf"}};
    KivSocketStream s(socket, 3, 3);
    std::string line;
    // The line is put together from three receives of at most 3 bytes. The 'f' behind the
    // delimiter stays buffered for the next read.
    s.readLine(line, '\n');
    EXPECT_EQ(line, "abcde\n");
    EXPECT_EQ(s.readKivUByte(), 'f');
}

TEST(KivSocketStream, SocketFailuresBecomeStreamFailuresAndTheStreamRecovers) {
    ScriptedSocket socket;
    socket.receives = {{"ab"}, {"", true}, {"cd"}};
    KivSocketStream s(socket, 16, 4);
    char out[4] = {};
    try {
        // The read takes "ab" and then fails while waiting for the third byte. Those two bytes are
        // gone, so the next read starts with "cd".
        s.read(out, 3);
        FAIL();
    } catch (KivStreamReadException const& e) {
        EXPECT_STREQ(e.what(), "Stream read error");
    }
    s.read(out, 2);  // asks the socket again
    EXPECT_EQ(std::string(out, 2), "cd");

    s.write("xy", 2);
    socket.failWrites = true;
    try {
        s.flush();
        FAIL();
    } catch (KivStreamWriteException const& e) {
        EXPECT_STREQ(e.what(), "Stream write error");
    }
    socket.failWrites = false;
    s.flush();  // the bytes stayed buffered
    EXPECT_EQ(socket.sends, (std::vector<std::string>{"xy"}));
}

TEST(KivSocketStream, AFullBufferThatCannotBeSentFailsTheWrite) {
    ScriptedSocket socket;
    socket.failWrites = true;
    KivSocketStream s(socket, 4, 4);
    // Six bytes do not fit the 4-byte buffer, so the write has to send midway and meets the
    // failure itself, without a flush.
    EXPECT_THROW(s.write("abcdef", 6), KivStreamWriteException);
}

TEST(KivSocketStream, ACorruptLengthIsReadInBoundedChunks) {
    // The length promises 4 GiB; the connection ends after a few bytes. No 4 GiB buffer is made.
    ScriptedSocket socket;
    // The text is built in two parts because a, b and c are hex digits and would be read as part
    // of the last \xFF escape.
    socket.receives = {{std::string("\xFF\xFF\xFF\xFF", 4) + "abc"}};
    KivSocketStream s(socket, 2000, 2000);
    KivString text("old");
    EXPECT_THROW(s.readKivString(text), KivStreamReadException);
    EXPECT_EQ(text, "old");
}

TEST(KivSocketStream, LinesFromTheNetworkAreCappedAtOneMebibyte) {
    ScriptedSocket socket;
    std::string chunk(4096, 'x');
    // One mebibyte is 256 chunks of 4096, and 257 are queued. At most 256 reads are allowed below,
    // so the exception must come from the line limit and not from the script running out.
    for (unsigned int i = 0; i < KivStream::MAX_LINE_LENGTH / 4096 + 1; ++i)
        socket.receives.push_back({chunk});
    KivSocketStream s(socket, 4096, 16);
    std::string line;
    EXPECT_THROW(s.readLine(line, '\n'), KivStreamReadException);
    EXPECT_LE(socket.reads, static_cast<int>(KivStream::MAX_LINE_LENGTH / 4096));
}

TEST(KivSocketStream, ZeroBufferSizesStillMoveBytes) {
    ScriptedSocket socket;
    socket.receives = {{"a"}, {"b"}};
    // Sizes of 0 behave like 1: each byte is sent alone, and the two-byte number is put together
    // from two receives, high byte first.
    KivSocketStream s(socket, 0, 0);
    s.write("xy", 2);
    EXPECT_EQ(socket.sends, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(s.readKivUWord(), ('a' << 8) | 'b');
}
