// The fake unit itself, driven through a raw loopback socket: what a link test may rely on.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "tests/support/RawClient.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using fakeunit::FakeUnit;
using fakeunit::UnitTable;

// Despite its name, this path carries no quotes. The tests add them together with a suffix such as
// \f, \% or \*, which selects the form of the value.
const std::string kQuotedGain = "\\\\Preset\\InputGain\\SV\\Gain";
const std::string kGenerator = "\\\\Preset\\Generator\\SV\\Type";

using rz4test::endpoint;
using rz4test::RawClient;

// Gives each test its own running unit with a freshly loaded table, so values changed or logins
// refused in one test do not reach the next.
class FakeUnitTest : public ::testing::Test {
protected:
    FakeUnitTest() : unit(UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml")) {}
    void SetUp() override { unit.start(); }

    FakeUnit unit;
};

TEST_F(FakeUnitTest, AnswersTheConsoleCommandsFromItsFixture) {
    RawClient client(unit.address());
    client.login();
    struct Case {
        const char* sent;
        std::vector<std::string> replies;
    };
    // The cases share one connection and build on each other, so their order matters. The first
    // subscribes to the gain, which is why the later set and bump each bring a second line with
    // the report. The set leaves -3.5, and bumping by 1 then gives -2.5. Disabled, vanished and
    // unknown paths are all answered with unsub.
    const Case cases[] = {
        {"sub \"\\\\Preset\\InputGain\\SV\\Gain\\*\"",
         {"subr \"\\\\Preset\\InputGain\\SV\\Gain\\*\" \"-10.0 dB\" \"-10\" \"70\" \"-10\"\n"}},
        {"get \"\\\\Preset\\InputGain\\SV\\Gain\\%\"",
         {"get \"\\\\Preset\\InputGain\\SV\\Gain\\%\" \"70\"\n"}},
        {"asyncget \"\\\\Preset\\InputMeter\\SV\\Level\\f\"",
         {"get \"\\\\Preset\\InputMeter\\SV\\Level\\f\" \"-60\"\n"}},
        {"set \"\\\\Preset\\InputGain\\SV\\Gain\\f\" \"-3.5\"",
         {"setr \"\\\\Preset\\InputGain\\SV\\Gain\\f\" \"-3.5\"\n",
          "set \"\\\\Preset\\InputGain\\SV\\Gain\\*\" \"-3.5 dB\" \"-3.5\" \"76.5\" \"-3.5\"\n"}},
        {"bump \"\\\\Preset\\InputGain\\SV\\Gain\\f\" \"1\"",
         {"bumpr \"\\\\Preset\\InputGain\\SV\\Gain\\f\" \"-2.5\"\n",
          "set \"\\\\Preset\\InputGain\\SV\\Gain\\*\" \"-2.5 dB\" \"-2.5\" \"77.5\" \"-2.5\"\n"}},
        {"lc \"\\\\Preset\\Generator\\SV\\Type\\EN\"",
         {"lc \"\\\\Preset\\Generator\\SV\\Type\\EN\"\n", "Off\n", "Pink Noise\n", "White Noise\n",
          "Sine\n", "endlc\n"}},
        {"get \\\\Node\\AT\\Instance_Name", {"get \"\\\\Node\\AT\\Instance_Name\" \"Stage Left\"\n"}},
        {"sub \"\\\\Node\\Wizard\\SV\\LoadedConfigString\\$\"",
         {"subr \"\\\\Node\\Wizard\\SV\\LoadedConfigString\\$\" \"2x2 Stereo\"\n"}},
        {"get \"\\\\Preset\\Compressor\\SV\\Threshold\\Enabled\"",
         {"get \"\\\\Preset\\Compressor\\SV\\Threshold\\Enabled\" \"false\"\n"}},
        {"sub \"\\\\Preset\\Compressor\\SV\\Threshold\\*\"",
         {"unsub \"\\\\Preset\\Compressor\\SV\\Threshold\\*\"\n"}},
        {"get \"\\\\Preset\\Legacy\\SV\\Gone\\f\"", {"unsub \"\\\\Preset\\Legacy\\SV\\Gone\\f\"\n"}},
        {"get \"\\\\No\\Such\\SV\\Thing\\$\"", {"unsub \"\\\\No\\Such\\SV\\Thing\\$\"\n"}},
    };
    for (auto const& c : cases) {
        client.send(std::string(c.sent) + "\n");
        // Replies are read strictly in order, so an extra or missing line in one case makes a
        // later comparison fail as well.
        for (auto const& reply : c.replies) EXPECT_EQ(client.readLine(), reply) << c.sent;
    }
    // Lines without a reply the link reads are only logged; the next answer is the next command's.
    client.send("lock \"\\\\Preset\\InputGain\\SV\\Gain\"\nunsub \"\\\\Preset\\InputGain\\SV\\Gain\\*\"\n");
    // No reply marks the end of these two commands, so the test waits until the unit has logged
    // the second before looking at its state.
    ASSERT_TRUE(unit.waitForLine("unsub \"\\\\Preset\\InputGain\\SV\\Gain\\*\""));
    EXPECT_FALSE(unit.isSubscribed(kQuotedGain, "\\*"));
    // The value left by the bump, which shows that the lock and unsub lines did not change it.
    EXPECT_EQ(unit.variable(kQuotedGain).units, -2.5);
    EXPECT_EQ(unit.linesOf(1).front(), "connect administrator quellbrightox");
}

TEST_F(FakeUnitTest, RefusesTheLoginAsToldAndThenAcceptsOnTheSameConnection) {
    // The first attempt is refused although it is correct. The next two are refused on their own
    // merits: a wrong password, and a carriage return that counts as part of the password. The
    // fourth succeeds on the same connection, giving 4 attempts and 1 accepted.
    unit.refuseLogins(1);
    RawClient client(unit.address());
    EXPECT_EQ(client.readLine(), FakeUnit::kGreeting);
    client.send("connect administrator quellbrightox\n");
    EXPECT_EQ(client.readLine(), FakeUnit::kRefusal);
    client.send("connect administrator wrong\n");
    EXPECT_EQ(client.readLine(), FakeUnit::kRefusal);
    client.send("connect administrator quellbrightox\r\n");
    EXPECT_EQ(client.readLine(), FakeUnit::kRefusal);
    client.send("connect administrator quellbrightox\n");
    EXPECT_EQ(client.readLine(), "connect logged in as administrator\n");
    EXPECT_EQ(unit.loginAttempts(), 4);
    EXPECT_EQ(unit.loginsAccepted(), 1);
}

TEST_F(FakeUnitTest, CanSkipTheGreetingAndTheLoginReplyOrSendItsOwnReply) {
    unit.setSendGreeting(false);
    unit.setAnswerLogin(false);
    RawClient silent(unit.address());
    silent.send("connect administrator quellbrightox\n");
    // Once the attempt is counted the unit has read the login, so the silence that follows means
    // no reply was sent, not that the command was still on its way.
    ASSERT_TRUE(unit.waitUntil([&] { return unit.loginAttempts() == 1; }));
    EXPECT_EQ(silent.readSome(200), "<timeout>");

    unit.setSendGreeting(true);
    unit.setAnswerLogin(true);
    // The custom reply contains two lines. readLine splits at the line feed and keeps the carriage
    // return, so the client sees them one after the other.
    unit.setLoginReply("connect logged in as administrator\r\nstale\n");
    RawClient client(unit.address());
    EXPECT_EQ(client.readLine(), FakeUnit::kGreeting);
    client.send("connect administrator quellbrightox\n");
    EXPECT_EQ(client.readLine(), "connect logged in as administrator\r\n");
    EXPECT_EQ(client.readLine(), "stale\n");
}

TEST_F(FakeUnitTest, HoldsSetRepliesBackUntilReleased) {
    RawClient client(unit.address());
    client.login();
    client.send("sub \"" + kQuotedGain + "\\*\"\n");
    // Takes the subscription's answer off the connection, so that the next line read belongs to
    // the set command.
    client.readLine();
    unit.holdSetReplies();
    client.send("set \"" + kQuotedGain + "\\f\" \"0\"\n");
    // Normally setr comes before the report. Holding back affects only the setr, so the report
    // arrives alone, and the setr follows unchanged on release.
    EXPECT_EQ(client.readLine(), "set \"" + kQuotedGain + "\\*\" \"0.0 dB\" \"0\" \"80\" \"0\"\n");
    EXPECT_EQ(client.readSome(200), "<timeout>");
    unit.releaseSetReplies();
    EXPECT_EQ(client.readLine(), "setr \"" + kQuotedGain + "\\f\" \"0\"\n");
}

TEST_F(FakeUnitTest, PushesReportsAndUnsubToSubscribersOnly) {
    RawClient subscriber(unit.address());
    RawClient other(unit.address());
    subscriber.login();
    other.login();
    subscriber.send("sub \"" + kQuotedGain + "\\f\"\n");
    subscriber.readLine();
    // The change is made on the unit's side, so the subscriber gets a set line without having sent
    // anything.
    unit.changeValue(kQuotedGain, "\\f", {"5"});
    EXPECT_EQ(subscriber.readLine(), "set \"" + kQuotedGain + "\\f\" \"5\"\n");
    unit.pushUnsub(kQuotedGain);
    EXPECT_EQ(subscriber.readLine(), "unsub \"" + kQuotedGain + "\\f\"\n");
    EXPECT_FALSE(unit.variable(kQuotedGain).enabled);
    // Checked once, after both pushes, so it covers the report and the unsub. This client is
    // logged in and differs only in not having subscribed.
    EXPECT_EQ(other.readSome(200), "<timeout>");
}

TEST_F(FakeUnitTest, SplitsWritesIntoPiecesAndJoinsLinesIntoOneWrite) {
    RawClient joined(unit.address());
    joined.login();
    // Switched on after the login, so only the answer to lc is affected. Its six lines must then
    // come out of a single read.
    unit.setJoinWrites(true);
    joined.send("lc \"" + kGenerator + "\\EN\"\n");
    std::string all =
        "lc \"" + kGenerator + "\\EN\"\nOff\nPink Noise\nWhite Noise\nSine\nendlc\n";
    EXPECT_EQ(joined.readSome(), all);

    FakeUnit slow(UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml"));
    FakeUnit::Options options;
    // The pause is long enough for the first read to return before the next piece is sent. Without
    // it the pieces could merge in the receive buffer and hide the splitting.
    options.splitPause = std::chrono::milliseconds(300);
    slow.start(options);
    // Set before the client connects, because the greeting, the first thing the unit sends, is
    // what gets split here.
    slow.setSplitWrites(5);
    RawClient split(slow.address());
    std::string first = split.readSome();
    EXPECT_LE(first.size(), 5u);
    EXPECT_EQ(first + split.readLine(), FakeUnit::kGreeting);
}

TEST_F(FakeUnitTest, ClosesOnTheCountedLineWithoutAnsweringIt) {
    RawClient client(unit.address());
    client.login();
    // Counting starts here, so the login does not count: the first get is answered, and the second
    // closes the connection unanswered, which readLine shows as an empty string.
    unit.closeAfterLines(2);
    client.send("get \"" + kQuotedGain + "\\f\"\n");
    EXPECT_EQ(client.readLine(), "get \"" + kQuotedGain + "\\f\" \"-10\"\n");
    client.send("get \"" + kQuotedGain + "\\%\"\n");
    EXPECT_EQ(client.readLine(), "");
    // The setting is used up by one closing: this connection sends its login and two more lines,
    // and both gets are answered.
    RawClient next(unit.address());
    next.login();
    next.send("get \"" + kQuotedGain + "\\f\"\n");
    next.send("get \"" + kQuotedGain + "\\f\"\n");
    EXPECT_EQ(next.readLine(), "get \"" + kQuotedGain + "\\f\" \"-10\"\n");
    EXPECT_EQ(next.readLine(), "get \"" + kQuotedGain + "\\f\" \"-10\"\n");
}

TEST_F(FakeUnitTest, AnswersTheDiscoveryQueryFromItsOwnAddress) {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to = endpoint(unit.address());
    std::string query =
        "delay 1000\nget \\\\Node\\AT\\Class_Name\nget \\\\Node\\AT\\Instance_Name\nget "
        "\\\\Node\\AT\\Software_Version";
    ::sendto(fd, query.data(), query.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    // The poll limits the wait to 10 s, and the assertion ends the test before the blocking
    // recvfrom if nothing arrives.
    pollfd p{fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);
    char buffer[2000];
    sockaddr_in from{};
    socklen_t fromLen = sizeof from;
    ssize_t n = ::recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
    ::close(fd);
    char text[INET_ADDRSTRLEN];
    // The sender's address must be the unit's own, because the discovery keys units by the address
    // they answer from.
    EXPECT_EQ(inet_ntop(AF_INET, &from.sin_addr, text, sizeof text), std::string(unit.address()));
    EXPECT_EQ(std::string(buffer, n),
              "get \"\\\\Node\\AT\\Class_Name\" \"kovOrbitlineRZ4\"\n"
              "get \"\\\\Node\\AT\\Instance_Name\" \"Stage Left\"\n"
              "get \"\\\\Node\\AT\\Software_Version\" \"2.1.0\"\n");
    ASSERT_EQ(unit.receivedDatagrams().size(), 1u);
    EXPECT_EQ(unit.receivedDatagrams()[0], query);
}

TEST_F(FakeUnitTest, ABacklogFullListenerLeavesAConnectHanging) {
    FakeUnit full(UnitTable{});
    FakeUnit::Options options;
    options.backlogFull = true;
    full.start(options);
    // A non-blocking socket makes connect return at once with EINPROGRESS, so the test can watch
    // the attempt instead of hanging in it.
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in sa = endpoint(full.address());
    ASSERT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    EXPECT_EQ(errno, EINPROGRESS);
    pollfd p{fd, POLLOUT, 0};
    // Zero means nothing happened within 300 ms. A completed connection would make the socket
    // writable, and a refusal would wake the poll too, so the attempt is really left hanging.
    EXPECT_EQ(::poll(&p, 1, 300), 0);
    ::close(fd);
    EXPECT_EQ(full.connectionsAccepted(), 0);
}

TEST(FakeUnitSetUp, PicksDistinctFreeAddressesAndRefusesOthers) {
    FakeUnit a(UnitTable{});
    FakeUnit b(UnitTable{});
    a.start();
    b.start();
    EXPECT_NE(a.address(), b.address());
    EXPECT_EQ(a.address().compare(0, 8, "127.0.0."), 0);

    FakeUnit clash(UnitTable{});
    FakeUnit::Options same;
    same.address = a.address();
    // The address belongs to a unit that is still running, so start must throw rather than move to
    // another address. The second case is refused because it is not a loopback address.
    EXPECT_THROW(clash.start(same), std::runtime_error);
    FakeUnit remote(UnitTable{});
    FakeUnit::Options notLoopback;
    notLoopback.address = "192.0.2.1";
    EXPECT_THROW(remote.start(notLoopback), std::runtime_error);
}

TEST(FakeUnitFixture, RefusesFixturesItCannotServeSafely) {
    // Each entry has one defect: an empty range, a format with the wrong kind or number of
    // conversions, a value that is not a number, an enabled value that is not accepted, a
    // malformed path, an unknown element, a wrong root, and XML left open.
    const char* bad[] = {
        "<unit><sv path=\"\\\\A\\SV\\B\" min=\"1\" max=\"1\"/></unit>",
        "<unit><sv path=\"\\\\A\\SV\\B\" format=\"%s\"/></unit>",
        "<unit><sv path=\"\\\\A\\SV\\B\" format=\"%f %f\"/></unit>",
        "<unit><sv path=\"\\\\A\\SV\\B\" units=\"ten\"/></unit>",
        "<unit><sv path=\"\\\\A\\SV\\B\" enabled=\"yes\"/></unit>",
        "<unit><sv path=\"A\"/></unit>",
        "<unit><thing/></unit>",
        "<units/>",
        "<unit>",
    };
    for (const char* xml : bad) EXPECT_THROW(UnitTable::parse(xml, "test"), std::runtime_error) << xml;
    EXPECT_THROW(UnitTable::load(RZ4_FIXTURES_DIR "/no-such-file.xml"), std::runtime_error);

    UnitTable table = UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml");
    EXPECT_EQ(table.attributes.at("\\\\Node\\AT\\Class_Name"), "kovOrbitlineRZ4");
    // The four choices are the ones the lc command lists: Off, Pink Noise, White Noise and Sine.
    EXPECT_EQ(table.find(kGenerator)->choices.size(), 4u);
    // The entry is in the table but marked as not existing, so find returns it while a get is
    // answered with unsub, as for an unknown path.
    EXPECT_FALSE(table.find("\\\\Preset\\Legacy\\SV\\Gone")->exists);
}

}  // namespace
