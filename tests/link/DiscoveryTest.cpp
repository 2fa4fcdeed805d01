// Unit discovery over UDP against fake units on loopback, and the manager's table of heard units.
// Only the fake units' own 127.0.0.N addresses are ever given as destinations.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/ControllerManager.h"
#include "link/TarnhollowConsoleDiscovery.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using fakeunit::FakeUnit;
using fakeunit::UnitTable;
using Tarnhollow::ControllerManager;
using Tarnhollow::ControllerManagerDiscovery;
using Tarnhollow::DiscoveredDeviceInfo;
using Tarnhollow::NetPath;
using Tarnhollow::TarnhollowConsoleDiscovery;
using Devices = std::map<NetPath, DiscoveredDeviceInfo>;

// The four query lines the tests expect on the wire, with line feeds between them but none at the
// end. It is spelled out here rather than taken from the discovery, so a change to the real
// datagram shows up as a failure.
const char* const kQuery =
    "delay 1000\nget \\\\Node\\AT\\Class_Name\nget \\\\Node\\AT\\Instance_Name\nget "
    "\\\\Node\\AT\\Software_Version";

// Gives the address in network byte order, the form the discovery keeps its destinations in.
// inet_pton writes nothing for text that is not a dotted IPv4 address, so the zero initialisation
// decides what comes back then.
TarnhollowConsoleDiscovery::IPv4Address bytesOf(std::string const& address) {
    TarnhollowConsoleDiscovery::IPv4Address bytes{};
    inet_pton(AF_INET, address.c_str(), bytes.data());
    return bytes;
}

// Builds the key under which the manager is expected to list a unit: a path holding just the node,
// set to the dotted address the unit answered from. Lookups in a Devices map only match if the
// discovery builds its keys the same way.
NetPath keyOf(std::string const& address) {
    NetPath key;
    key.setNode(address);
    return key;
}

// Loads the shared fixture afresh on each call and overrides one attribute, so two units in a test
// differ in instance name but share class name and version.
UnitTable unitNamed(std::string const& instance) {
    UnitTable table = UnitTable::load(RZ4_FIXTURES_DIR "/unit.xml");
    table.attributes["\\\\Node\\AT\\Instance_Name"] = instance;
    return table;
}

// Joins two fake units to one manager. The discovery reports through two callbacks: replies counts
// the notes that work is waiting, and traces collects messages. The tests wait on those and then
// call process themselves, which makes the moment the table of units changes predictable.
class DiscoveryTest : public ::testing::Test {
protected:
    DiscoveryTest() : left(unitNamed("Stage Left")), right(unitNamed("Stage Right")) {
        // The test thread pumps process itself; the discovery thread only leaves a note.
        manager.workCallback = [this] { ++replies; };
        // The message may come from the discovery thread while the test thread reads the list, so
        // the push is made under traceMutex.
        manager.traceCallback = [this](std::string const& text) {
            std::lock_guard<std::mutex> lock(traceMutex);
            traces.push_back(text);
        };
    }

    // The units must be running before addDiscovery is called, because a unit has its address only
    // once started and addDiscovery copies that address into the destinations.
    void SetUp() override {
        left.start();
        right.start();
    }

    /// A discovery registered with the manager, aimed at the given units.
    TarnhollowConsoleDiscovery* addDiscovery(std::vector<FakeUnit*> const& units, bool stepped = true) {
        // In stepped mode a test triggers each round with stepRound. Otherwise the timer runs, and
        // 1 ms and 20 ms replace the defaults of 1 s and 3 s so that several rounds pass quickly.
        TarnhollowConsoleDiscovery::Timing timing;
        timing.stepped = stepped;
        timing.firstQuery = std::chrono::milliseconds(1);
        timing.interval = std::chrono::milliseconds(20);
        // The manager takes ownership in addDiscovery and deletes the discovery on removal or at
        // its own end. The returned pointer is therefore only borrowed and must not be deleted by
        // a test.
        auto* discovery = new TarnhollowConsoleDiscovery(manager, timing);
        manager.addDiscovery(discovery);
        // The destination list is handed out by reference and shared with the discovery, so it is
        // edited only while holding the discovery's own mutex.
        std::lock_guard<std::recursive_mutex> lock(discovery->getMutex());
        for (FakeUnit* unit : units) discovery->getEndPoints().push_back(bytesOf(unit->address()));
        return discovery;
    }

    // Takes a snapshot of the manager's table. It does not call process, so tests can also use it
    // to see what stop or reset changed by themselves.
    Devices devices() {
        Devices result;
        manager.getDiscoveredDevices(result);
        return result;
    }

    /// Pumps process (as the GUI's frames do) until the condition holds; a 10 s hang guard.
    bool pumpUntil(std::function<bool(Devices const&)> const& condition) {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            // Processing comes before the check, so the condition is tested at least once against
            // a table that includes everything already waiting.
            manager.process();
            if (condition(devices())) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    /// One round, waiting until the discovery has taken in one more answer.
    void stepAndAwaitAnswer(TarnhollowConsoleDiscovery* discovery) {
        // The count is read before the round starts. Read afterwards, it could already include the
        // answer, and the wait would then be for one that does not come.
        int before = replies.load();
        discovery->stepRound();
        // The condition has nothing to do with the left unit, which only lends its waiting
        // function. With several destinations this returns after the first new answer, not after
        // one from each unit.
        ASSERT_TRUE(left.waitUntil([&] { return replies.load() > before; }));
    }

    /// One round answered by `unit`, awaited until the manager lists it with that instance name.
    void roundHeardBy(TarnhollowConsoleDiscovery* discovery, FakeUnit& unit, std::string const& instance) {
        // An answer taken in is not yet listed: the wait covers the discovery thread's part, and
        // the pumping that follows carries the record into the manager's table.
        stepAndAwaitAnswer(discovery);
        ASSERT_TRUE(pumpUntil([&](Devices const& d) {
            auto it = d.find(keyOf(unit.address()));
            // Comparing the name as well as the address matters when the unit is already listed,
            // since an older record under the same key would otherwise satisfy the wait at once.
            return it != d.end() && it->second.instanceName == instance;
        }));
    }

    // Returns a copy made under the lock, so the caller can examine it while further messages are
    // being added.
    std::vector<std::string> tracesSoFar() {
        std::lock_guard<std::mutex> lock(traceMutex);
        return traces;
    }

    FakeUnit left;
    FakeUnit right;
    // Raised by the work callback on the discovery's thread and read by the test thread, hence
    // atomic. Tests compare it with an earlier reading and do not rely on its absolute value.
    std::atomic<int> replies{0};
    std::mutex traceMutex;
    std::vector<std::string> traces;
    /// Last, so that it goes first: its discoveries' threads end before what their callbacks touch.
    ControllerManager manager;
};

// --- The datagrams ---

TEST(DiscoveryDatagrams, TheQueryIsTheFourLinesWithoutATrailingLineFeed) {
    EXPECT_EQ(TarnhollowConsoleDiscovery::queryDatagram(), kQuery);
    // The lines take 11, 25, 28 and 30 bytes, the first three counting their line feed: 94 in all.
    // A trailing line feed would make it 95.
    EXPECT_EQ(TarnhollowConsoleDiscovery::queryDatagram().size(), 94u);
}

TEST(DiscoveryDatagrams, TheDefaultRhythmIsOneSecondThenEveryThreeSeconds) {
    TarnhollowConsoleDiscovery::Timing timing;
    EXPECT_EQ(timing.firstQuery, std::chrono::seconds(1));
    EXPECT_EQ(timing.interval, std::chrono::seconds(3));
    EXPECT_FALSE(timing.stepped);
}

TEST(DiscoveryDatagrams, RepliesAreReadLineByLineAsConsoleGets) {
    struct Case {
        const char* name;
        std::string reply;
        const char* className;
        const char* instance;
        const char* version;
    };
    // A field without a usable line stays empty. In the fourth case the set line gives no class
    // name and the get without a value gives no instance name, but the later complete line still
    // yields Booth. In the fifth, the added \$ makes it a different path, so X is not taken as the
    // class name.
    const Case cases[] = {
        {"quoted",
         "get \"\\\\Node\\AT\\Class_Name\" \"kovOrbitlineRZ4\"\nget \"\\\\Node\\AT\\Instance_Name\" \"Stage "
         "Left\"\n"
         "get \"\\\\Node\\AT\\Software_Version\" \"2.1.0\"\n",
         "kovOrbitlineRZ4", "Stage Left", "2.1.0"},
        {"plain", "get \\\\Node\\AT\\Class_Name kovOrbitlineRZ4\nget \\\\Node\\AT\\Software_Version 2.1.0",
         "kovOrbitlineRZ4", "", "2.1.0"},
        {"class name only", "get \\\\Node\\AT\\Class_Name \"kovOrbitlineRZ4\"", "kovOrbitlineRZ4", "", ""},
        {"other words and short lines ignored",
         "set \\\\Node\\AT\\Class_Name X\nget \\\\Node\\AT\\Instance_Name\n\nget\nhello world\n"
         "get \\\\Node\\AT\\Instance_Name \"Booth\"",
         "", "Booth", ""},
        {"other paths ignored", "get \\\\Node\\AT\\Serial 123\nget \"\\\\Node\\AT\\Class_Name\\$\" X", "", "",
         ""},
        {"carriage returns are blanks", "get \\\\Node\\AT\\Class_Name RZ4\r\n", "RZ4", "", ""},
        {"empty", "", "", "", ""},
    };
    for (auto const& c : cases) {
        // The length is passed along with the data, as for a received datagram, so the parser must
        // stop at the size and cope with a size of zero.
        DiscoveredDeviceInfo info = TarnhollowConsoleDiscovery::parseReply(c.reply.data(), c.reply.size());
        EXPECT_EQ(info.className, c.className) << c.name;
        EXPECT_EQ(info.instanceName, c.instance) << c.name;
        EXPECT_EQ(info.softwareVersion, c.version) << c.name;
        // Even a reply with nothing usable in it starts with a lifetime of 3, the number of silent
        // rounds after which a unit is dropped.
        EXPECT_EQ(info.timeToLive, 3) << c.name;
    }
}

// --- Queries on the wire ---

TEST_F(DiscoveryTest, EachRoundSendsTheExactQueryToEveryDestination) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left, &right});
    manager.start("");
    discovery->stepRound();
    for (FakeUnit* unit : {&left, &right}) {
        // Waiting for exactly one datagram also catches a round that sends the query twice,
        // provided the second arrives before the first check.
        ASSERT_TRUE(unit->waitUntil([&] { return unit->receivedDatagrams().size() == 1; }));
        EXPECT_EQ(unit->receivedDatagrams()[0], kQuery);
    }
}

TEST_F(DiscoveryTest, TheTimerKeepsQueryingOnItsOwn) {
    addDiscovery({&left}, false);
    manager.start("");
    // No test code starts a round here. Three datagrams need the first query and two intervals,
    // nominally 1 + 20 + 20 = 41 ms, so one query at start would not be enough.
    EXPECT_TRUE(left.waitUntil([&] { return left.receivedDatagrams().size() >= 3; }));
}

TEST_F(DiscoveryTest, AFailedSendToOneDestinationDoesNotStopTheOthers) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left, &right}, false);
    const auto failing = bytesOf(left.address());
    // Returning false makes the send to that address count as failed. The address is captured by
    // value because the discovery belongs to the manager and outlives this test body.
    discovery->setSendCheck(
        [failing](TarnhollowConsoleDiscovery::IPv4Address const& to) { return to != failing; });
    manager.start("");
    // Three queries at the right unit show that the failure neither ends a round early nor stops
    // later rounds. The left unit comes first in the list, so its failure is met before the right
    // one's turn if the list is walked in order.
    ASSERT_TRUE(right.waitUntil([&] { return right.receivedDatagrams().size() >= 3; }));
    EXPECT_TRUE(left.receivedDatagrams().empty());
    ASSERT_TRUE(pumpUntil([&](Devices const& d) { return d.count(keyOf(right.address())) == 1; }));
    auto logged = tracesSoFar();
    ASSERT_FALSE(logged.empty());
    // rfind with position 0 can match only at the very start, so this is a prefix test. The text
    // after the colon is the system's reason and is left open.
    EXPECT_EQ(logged[0].rfind("Discovery query to " + left.address() + " failed: ", 0), 0u) << logged[0];
}

TEST_F(DiscoveryTest, ReceiveFailuresAreTracedAndTheDiscoveryReceivesAgainAfterAPause) {
    TarnhollowConsoleDiscovery::Timing timing;
    timing.stepped = true;
    // After a failed receive the discovery pauses this long before trying again. A short pause
    // keeps the three failures from slowing the test.
    timing.receiveBackoff = std::chrono::milliseconds(5);
    auto* discovery = new TarnhollowConsoleDiscovery(manager, timing);
    manager.addDiscovery(discovery);
    {
        std::lock_guard<std::recursive_mutex> lock(discovery->getMutex());
        discovery->getEndPoints().push_back(bytesOf(left.address()));
    }
    std::atomic<int> failures{3};
    // fetch_sub returns the value before subtracting: the first three calls see 3, 2 and 1 and
    // report failure, the fourth sees 0 and lets the receive through.
    discovery->setReceiveCheck([&failures] { return failures.fetch_sub(1) <= 0; });
    manager.start("");
    // Three rounds end in a failure and the fourth in an answer. Each round waits for either sign,
    // a new reply or a new trace, before the next begins, so that the failures fall in separate
    // rounds.
    for (int round = 0; round < 4; ++round) {
        int before = replies.load();
        size_t traced = tracesSoFar().size();
        discovery->stepRound();
        ASSERT_TRUE(left.waitUntil([&] { return replies.load() > before || tracesSoFar().size() > traced; }));
    }
    ASSERT_TRUE(pumpUntil([&](Devices const& d) { return d.count(keyOf(left.address())) == 1; }));
    auto logged = tracesSoFar();
    // Only lines with this prefix are counted, so other traces do not matter, but each failure
    // must be traced exactly once.
    EXPECT_EQ(std::count_if(
                  logged.begin(), logged.end(),
                  [](std::string const& line) { return line.rfind("Discovery receive failed: ", 0) == 0; }),
              3);
}

// --- Units heard and gone ---

TEST_F(DiscoveryTest, TwoUnitsAreKeyedByTheAddressTheyAnsweredFrom) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left, &right});
    manager.start("");
    discovery->stepRound();
    ASSERT_TRUE(pumpUntil([](Devices const& d) { return d.size() == 2; }));
    Devices d = devices();
    // Indexing a missing key would insert an empty record into this local copy, so an absent unit
    // shows up as a name mismatch instead of a crash.
    EXPECT_EQ(d[keyOf(left.address())].instanceName, "Stage Left");
    EXPECT_EQ(d[keyOf(right.address())].instanceName, "Stage Right");
    EXPECT_EQ(d[keyOf(right.address())].className, "kovOrbitlineRZ4");
    EXPECT_EQ(d[keyOf(right.address())].softwareVersion, "2.1.0");
}

TEST_F(DiscoveryTest, OnlyTheFirst2000BytesOfAReplyCount) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left, &right});
    std::string head = "get \\\\Node\\AT\\Class_Name kovOrbitlineRZ4\n";
    // The head is 41 bytes, so the padding is 1958 and its line feed is byte 2000. The left unit's
    // instance name line thus starts at byte 2001, just past what is read.
    std::string padding(2000 - head.size() - 1, 'x');
    left.setDiscoveryReply(head + padding + "\nget \\\\Node\\AT\\Instance_Name Beyond\n");
    // Here the padding line ends at byte 41 + 1900 + 1 = 1942 and the name line adds 35, ending at
    // 1977. It shows that a long junk line alone does not hide what follows within the limit.
    right.setDiscoveryReply(head + std::string(1900, 'x') + "\nget \\\\Node\\AT\\Instance_Name Within\n");
    manager.start("");
    discovery->stepRound();
    ASSERT_TRUE(pumpUntil([](Devices const& d) { return d.size() == 2; }));
    Devices d = devices();
    EXPECT_EQ(d[keyOf(left.address())].className, "kovOrbitlineRZ4");
    EXPECT_EQ(d[keyOf(left.address())].instanceName, "");
    EXPECT_EQ(d[keyOf(right.address())].instanceName, "Within");
}

TEST_F(DiscoveryTest, ASilentUnitIsGoneAtTheProcessAfterTheThirdRoundWithoutAnAnswer) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left});
    manager.start("");
    // The unit must have been heard first, so that the countdown starts from a fresh record.
    roundHeardBy(discovery, left, "Stage Left");
    left.setAnswerDiscovery(false);
    for (int silent = 1; silent <= 3; ++silent) {
        discovery->stepRound();
        manager.process();
        // The lifetime of 3 covers the first two silent rounds, where the unit is still listed.
        // After the third it must be gone, with a single process call per round being enough.
        EXPECT_EQ(devices().count(keyOf(left.address())), silent < 3 ? 1u : 0u)
            << "after silent round " << silent;
    }
}

// What is listed at an address is what answers there now: the same unit renamed, or another unit
// put in its place, replaces the record at the next process, and keeps it while it answers.
TEST_F(DiscoveryTest, AnotherNameAnsweringAtAKnownAddressReplacesTheListedOne) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left});
    manager.start("");
    roundHeardBy(discovery, left, "Stage Left");

    left.setDiscoveryReply(
        "get \\\\Node\\AT\\Class_Name kovOrbitlineRZ4\nget \\\\Node\\AT\\Instance_Name Renamed");
    roundHeardBy(discovery, left, "Renamed");
    // Four more rounds exceed the lifetime of 3, so a leftover of the old name running out later
    // would remove or change the listing within this loop.
    for (int round = 0; round < 4; ++round) roundHeardBy(discovery, left, "Renamed");
    EXPECT_EQ(devices().size(), 1u);

    // The address is copied and the left unit stopped before the other unit starts, because
    // starting on an address still in use throws.
    const std::string address = left.address();
    left.stop();
    FakeUnit other(unitNamed("Balcony"));
    FakeUnit::Options options;
    options.address = address;
    other.start(options);
    const int before = replies.load();
    discovery->stepRound();
    // The wait goes through the new unit because the left one has been stopped. That is why the
    // steps of roundHeardBy are written out here.
    ASSERT_TRUE(other.waitUntil([&] { return replies.load() > before; }));
    ASSERT_TRUE(pumpUntil([&](Devices const& d) {
        auto it = d.find(keyOf(address));
        return it != d.end() && it->second.instanceName == "Balcony";
    }));
    EXPECT_EQ(devices().size(), 1u);
}

TEST_F(DiscoveryTest, StopReportsEveryKnownUnitGone) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left, &right});
    manager.start("");
    discovery->stepRound();
    ASSERT_TRUE(pumpUntil([](Devices const& d) { return d.size() == 2; }));
    roundHeardBy(discovery, right, "Stage Right");
    discovery->stop();
    // No process call comes between stop and this check, so stop itself must have reported both
    // units gone.
    EXPECT_TRUE(devices().empty());
}

TEST_F(DiscoveryTest, ResetStopsTheDiscoveriesWhichStayRegisteredForTheNextStart) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left});
    manager.start("");
    roundHeardBy(discovery, left, "Stage Left");
    manager.reset();
    EXPECT_TRUE(devices().empty());
    // The discovery is not added again. Hearing the unit after this start shows that reset kept
    // both the registration and the destination list.
    manager.start("");
    roundHeardBy(discovery, left, "Stage Left");
}

TEST_F(DiscoveryTest, AStartThatCannotBindIsSilentAndStopStillWorks) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left});
    // The first two cannot be parsed, the second because 300 does not fit in a byte. The third is
    // well formed but lies in a range reserved for documentation, so it is not expected on a local
    // interface and bind fails.
    for (const char* address : {"not an address", "300.1.1.1", "192.0.2.1"}) {
        EXPECT_NO_THROW(discovery->start(address)) << address;
        discovery->stepRound();
        EXPECT_NO_THROW(discovery->stop()) << address;
    }
    EXPECT_TRUE(left.receivedDatagrams().empty());
    // Bound to a usable local address, the same discovery comes to life.
    discovery->start("127.0.0.1");
    // The destination was added once, before the three failed starts, so this round also shows
    // that stop leaves the list intact.
    roundHeardBy(discovery, left, "Stage Left");
}

TEST_F(DiscoveryTest, RemovingARunningDiscoveryStopsItAndForgetsItsUnits) {
    TarnhollowConsoleDiscovery* discovery = addDiscovery({&left}, false);
    manager.start("");
    ASSERT_TRUE(pumpUntil([](Devices const& d) { return d.size() == 1; }));
    // Removal also destroys the discovery, so the pointer must not be used after this. With the
    // timer running, a round may be in progress at this moment, and removal has to end it first.
    manager.removeDiscovery(discovery);
    EXPECT_TRUE(devices().empty());
}

/// Answers the discovery from many addresses of its own (127.77.x.y), as forged units would: it
/// takes the query on 127.77.0.1 to learn where the discovery listens, then replies from each.
class ForgedUnits {
public:
    ForgedUnits() {
        _listener = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at = endpoint("127.77.0.1", TarnhollowConsoleDiscovery::kPort);
        // The port is the one the discovery queries, so it must be free on this address. The
        // constructor does not throw; the test has to check bound() before relying on the
        // listener.
        _bound = _listener >= 0 && ::bind(_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    ~ForgedUnits() {
        if (_listener >= 0) ::close(_listener);
    }

    bool bound() const { return _bound; }
    static std::string address(int n) {
        return "127.77." + std::to_string(1 + n / 250) + "." + std::to_string(1 + n % 250);
    }

    /// Waits (hang guard 10 s) for a query and remembers its sender.
    bool awaitQuery() {
        // When the time runs out recvfrom returns -1, so the method reports false instead of
        // blocking the test.
        timeval wait{10, 0};
        ::setsockopt(_listener, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        char buffer[256];
        socklen_t length = sizeof _discovery;
        return ::recvfrom(_listener, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&_discovery),
                          &length) > 0;
    }

    /// One answer of the unit class from address(n).
    bool answerFrom(int n) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in from = endpoint(address(n), 0);
        const std::string reply =
            "get \\\\Node\\AT\\Class_Name kovOrbitlineRZ4\nget \\\\Node\\AT\\Instance_Name Forged " +
            std::to_string(n);
        // The steps are chained so that the first failure skips the rest. The socket is bound to
        // the forged address with port 0, letting the system pick a port, because the discovery
        // identifies a unit by its source address.
        const bool sent =
            fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
            ::sendto(fd, reply.data(), reply.size(), 0, reinterpret_cast<sockaddr*>(&_discovery),
                     sizeof _discovery) == ssize_t(reply.size());
        if (fd >= 0) ::close(fd);
        return sent;
    }

private:
    static sockaddr_in endpoint(std::string const& address, unsigned short port) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(port);
        inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        return at;
    }

    int _listener = -1;
    bool _bound = false;
    // Filled by awaitQuery with the discovery's address and port. answerFrom sends there, so it
    // works only after a query has been received.
    sockaddr_in _discovery{};
};

TEST_F(DiscoveryTest, AFloodOfUnitsKeepsOnlyThoseHeardMostRecently) {
    ForgedUnits forged;
    ASSERT_TRUE(forged.bound());
    TarnhollowConsoleDiscovery* discovery = addDiscovery({});
    {
        std::lock_guard<std::recursive_mutex> lock(discovery->getMutex());
        discovery->getEndPoints().push_back(bytesOf("127.77.0.1"));
    }
    manager.start("");
    discovery->stepRound();
    ASSERT_TRUE(forged.awaitQuery());

    const int cap = int(TarnhollowConsoleDiscovery::kMaxUnits);
    // Answers in order, paced so that no datagram waits long enough to be dropped.
    auto answer = [&](int first, int last) {
        // Each answer is sent only after the previous one was counted. This also fixes the order
        // in which units are heard, on which the checks below depend.
        for (int n = first; n < last; ++n) {
            const int before = replies.load();
            ASSERT_TRUE(forged.answerFrom(n)) << n;
            ASSERT_TRUE(left.waitUntil([&] { return replies.load() > before; })) << n;
        }
    };
    // With 40 more units than fit, numbers 0 to 39 are pushed out and 40 to cap + 39 remain. The
    // checks below test both sides of that border and the newest unit.
    answer(0, cap + 40);
    ASSERT_TRUE(pumpUntil([&](Devices const& d) { return d.size() == size_t(cap); }));
    Devices d = devices();
    EXPECT_EQ(d.count(keyOf(ForgedUnits::address(39))), 0u) << "heard longest ago";
    EXPECT_EQ(d.count(keyOf(ForgedUnits::address(40))), 1u);
    EXPECT_EQ(d.count(keyOf(ForgedUnits::address(cap + 39))), 1u);

    // Units heard again come back; the oldest of the rest make room and are reported gone.
    answer(0, 10);
    // Number 9 answers last, so once it is listed the other nine have been taken in too.
    ASSERT_TRUE(
        pumpUntil([&](Devices const& now) { return now.count(keyOf(ForgedUnits::address(9))) == 1; }));
    d = devices();
    EXPECT_EQ(d.size(), size_t(cap));
    // Ten units came back, so the ten heard longest ago, 40 to 49, had to leave. Number 50 is now
    // the oldest, and the total stays at the cap.
    EXPECT_EQ(d.count(keyOf(ForgedUnits::address(49))), 0u);
    EXPECT_EQ(d.count(keyOf(ForgedUnits::address(50))), 1u);
}

// --- The manager's side ---

/// Records what the manager asks of it into a shared log.
class LoggingDiscovery : public ControllerManagerDiscovery {
public:
    // The log is held by reference and written to even from the destructor, so it must outlive
    // both this object and the manager that owns it.
    LoggingDiscovery(std::string name, std::vector<std::string>& log) : _name(std::move(name)), _log(log) {}
    ~LoggingDiscovery() override { _log.push_back(_name + " destroyed"); }
    void start(OV4::KivString const&) override { _log.push_back(_name + " start"); }
    void stop() override { _log.push_back(_name + " stop"); }
    void process() override { _log.push_back(_name + " process"); }

private:
    std::string _name;
    std::vector<std::string>& _log;
};

TEST(ControllerManagerDiscovery, ADiscoveryAddedAgainIsRegisteredOnceAtTheEnd) {
    std::vector<std::string> log;
    {
        ControllerManager manager;
        manager.workCallback = [] {};
        auto* a = new LoggingDiscovery("a", log);
        auto* b = new LoggingDiscovery("b", log);
        manager.addDiscovery(a);
        manager.addDiscovery(b);
        // Adding a registered discovery again moves it behind b instead of duplicating it, and the
        // null pointer is ignored. The log is cleared afterwards, so only the order of the process
        // calls is compared.
        manager.addDiscovery(a);
        manager.addDiscovery(nullptr);
        log.clear();
        manager.process();
        EXPECT_EQ(log, (std::vector<std::string>{"b process", "a process"}));

        log.clear();
        // Lives on the stack and is not registered, so removeDiscovery must leave it alone:
        // deleting it would be an error. Declared after the manager, it is destroyed first at the
        // end of the block, after the log was last cleared.
        LoggingDiscovery stranger("stranger", log);
        manager.removeDiscovery(&stranger);
        manager.removeDiscovery(b);
        manager.process();
        EXPECT_EQ(log, (std::vector<std::string>{"b destroyed", "a process"}));
        log.clear();
    }
    // The manager's end stops and destroys what it still owns, once.
    EXPECT_EQ(std::count(log.begin(), log.end(), "a destroyed"), 1);
    EXPECT_EQ(std::count(log.begin(), log.end(), "stranger destroyed"), 1);
}

TEST(ControllerManagerDiscovery, ListsTheLastRecordOfEachUnitUntilItHasGone) {
    ControllerManager manager;
    NetPath unit = keyOf("127.0.0.9");
    DiscoveredDeviceInfo first;
    first.instanceName = "First";
    DiscoveredDeviceInfo second;
    second.instanceName = "Second";

    Devices seen;
    // A leftover entry in the caller's map must vanish, which shows that the manager replaces the
    // map's contents and does not merge into them.
    seen[keyOf("stale")] = first;
    manager.getDiscoveredDevices(seen);
    EXPECT_TRUE(seen.empty());

    manager.deviceDiscoved(unit, first);
    manager.deviceDiscoved(keyOf("127.0.0.10"), first);
    // The second report for the same unit overwrites the first without adding an entry, so two
    // units are listed after three reports.
    manager.deviceDiscoved(unit, second);
    manager.getDiscoveredDevices(seen);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[unit].instanceName, "Second");
    EXPECT_EQ(seen[keyOf("127.0.0.10")].instanceName, "First");

    manager.deviceHasGone(unit);
    // Reporting the same unit gone twice must do no harm, and being gone does not keep it from
    // being listed again later.
    manager.deviceHasGone(unit);
    manager.getDiscoveredDevices(seen);
    EXPECT_EQ(seen.count(unit), 0u);
    manager.deviceDiscoved(unit, first);
    manager.getDiscoveredDevices(seen);
    EXPECT_EQ(seen[unit].instanceName, "First");
}

}  // namespace
