// The link's byte sockets: the TCP socket against the fake unit on loopback, and the IPC stub.
#include <gtest/gtest.h>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <chrono>
#include <future>
#include <string>

#include "core/OV4Exception.h"
#include "core/streams/KivSocketStream.h"
#include "link/BoostIPC.h"
#include "link/BoostSocket.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using boost::asio::ip::tcp;
using fakeunit::FakeUnit;
using fakeunit::UnitTable;
using OV4::BoostSocket;
using OV4::SocketException;

// Starts a fake unit for each test and opens real loopback connections to it. The socket calls
// used here are synchronous, so nobody has to run the io_context.
class BoostSocketTest : public ::testing::Test {
protected:
    BoostSocketTest() : unit(UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml")) {}
    void SetUp() override { unit.start(); }

    std::unique_ptr<BoostSocket> connect() {
        auto socket = std::make_unique<tcp::socket>(io);
        // Throws if the unit is not listening, which is why SetUp starts it first. The connected
        // socket is then owned by the BoostSocket.
        socket->connect(tcp::endpoint(boost::asio::ip::make_address_v4(unit.address()), FakeUnit::kPort));
        return std::make_unique<BoostSocket>(std::move(socket));
    }

    static std::string readLine(OV4::KivSocket& socket) {
        std::string line;
        signed char c = 0;
        while (c != '\n') {
            // Reads one byte at a time so that nothing after the line feed is consumed. The line
            // feed stays in the result; a short read returns what has arrived so far, while a
            // failed one throws.
            if (socket.blockingRead(&c, 1) != 1) return line;
            line += static_cast<char>(c);
        }
        return line;
    }

    static void write(OV4::KivSocket& socket, std::string const& text) {
        socket.blockingWrite(reinterpret_cast<signed char const*>(text.data()), text.size());
    }

    // Sockets refer to this context and must not outlive it. They are locals of the test bodies,
    // so they are gone before the fixture's members are destroyed.
    boost::asio::io_context io;
    FakeUnit unit;
};

TEST_F(BoostSocketTest, CarriesTheConsoleBothWaysUnderASocketStream) {
    auto socket = connect();
    EXPECT_TRUE(socket->isOpen());
    OV4::KivSocketStream stream(*socket, 2000, 2000);
    std::string line;
    stream.readLine(line, '\n');
    EXPECT_EQ(line, FakeUnit::kGreeting);
    std::string login = "connect administrator quellbrightox\n";
    stream.write(login.data(), login.size());
    // Pushes out whatever the stream still holds before the reply is awaited; a request left in a
    // buffer would never be answered.
    stream.flush();
    stream.readLine(line, '\n');
    EXPECT_EQ(line, "connect logged in as administrator\n");
}

TEST_F(BoostSocketTest, APeerThatClosesMakesTheReadThrowInsteadOfReturningNothing) {
    auto socket = connect();
    // Taking the greeting first proves that the unit has served this connection and empties the
    // receive side, so the next read can only meet the close.
    EXPECT_EQ(readLine(*socket), FakeUnit::kGreeting);
    unit.dropConnections();
    signed char buffer[16];
    EXPECT_THROW(socket->blockingRead(buffer, sizeof buffer), SocketException);
    // The socket still counts as open until someone closes it; the failure is the read's.
    EXPECT_TRUE(socket->isOpen());
}

TEST_F(BoostSocketTest, CloseFromAnotherThreadWakesABlockedReadWithAFailure) {
    // With a greeting on its way the read would return bytes instead of blocking.
    unit.setSendGreeting(false);
    auto socket = connect();
    ASSERT_TRUE(unit.waitUntil([&] { return unit.openConnections() == 1; }));
    auto reader = std::async(std::launch::async, [&] {
        signed char buffer[16];
        try {
            socket->blockingRead(buffer, sizeof buffer);
            return std::string("returned");
        } catch (SocketException const& e) {
            return std::string(e.what());
        }
    });
    // The reader may or may not have entered its read by now. Both orders must end in the same
    // exception, since a read on a closed socket throws as well.
    socket->close();
    // The wait is bounded and asserted before get(), which would otherwise wait without limit if
    // the close failed to wake the reader.
    ASSERT_EQ(reader.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(reader.get(), "Socket exception");
}

TEST_F(BoostSocketTest, CloseTwiceIsHarmlessAndEveryUseAfterItFails) {
    auto socket = connect();
    socket->close();
    EXPECT_FALSE(socket->isOpen());
    socket->close();
    EXPECT_FALSE(socket->isOpen());
    signed char buffer[4] = {'g', 'e', 't', '\n'};
    EXPECT_THROW(socket->blockingRead(buffer, sizeof buffer), SocketException);
    EXPECT_THROW(socket->blockingWrite(buffer, sizeof buffer), SocketException);
    // The unit notices the disconnect on its own time, so its count is polled rather than read
    // once.
    ASSERT_TRUE(unit.waitUntil([&] { return unit.openConnections() == 0; }));
}

TEST_F(BoostSocketTest, ASocketThatNeverOpenedIsClosed) {
    // The inner socket exists but was never opened or connected, which is a different state from
    // one that was closed.
    BoostSocket socket(std::make_unique<tcp::socket>(io));
    EXPECT_FALSE(socket.isOpen());
    signed char buffer[1];
    EXPECT_THROW(socket.blockingRead(buffer, 1), SocketException);
}

// Each entry gives the exact text a call prints and whether it throws. The calls run in order on
// one object, and isOpen() must stay false even after connect() returns normally.
TEST(BoostIPC, NeverOpensAndSaysSoOnStandardOutput) {
    OV4::BoostIPC ipc("Model", true);
    signed char buffer[8] = {};
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* printed;
        bool throws;
    };
    const Case cases[] = {
        {"connect", [&] { ipc.connect(); }, "connect IPC \n", false},
        {"blockingRead", [&] { ipc.blockingRead(buffer, sizeof buffer); }, "IPC Read fail\n", true},
        {"blockingWrite", [&] { ipc.blockingWrite(buffer, sizeof buffer); }, "", true},
        {"close", [&] { ipc.close(); }, "close IPC \nclosed IPC \n", false},
    };
    for (auto const& c : cases) {
        testing::internal::CaptureStdout();
        bool threw = false;
        try {
            c.call();
        } catch (SocketException const& e) {
            threw = true;
            EXPECT_STREQ(e.what(), "Socket exception") << c.name;
        }
        // Ends the capture on both paths, since it sits after the try block. Only one capture of
        // standard output may be active, so leaving it open would break the next pass.
        EXPECT_EQ(testing::internal::GetCapturedStdout(), c.printed) << c.name;
        EXPECT_EQ(threw, c.throws) << c.name;
        EXPECT_FALSE(ipc.isOpen()) << c.name;
    }
}

}  // namespace
