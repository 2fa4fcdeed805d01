// The console connection against the fake unit on loopback: login, traffic, loss and reconnection,
// why a connect failed, and stopping in every state. Every wait is a hang guard; nothing here asserts on
// time.
#include "tests/link/LiveLinkSupport.h"
#include "tests/support/RawClient.h"

using namespace linktest;

// Calls made on the mirror before start wait in a queue, so the unit sees the login first, then
// sub, set and lock in the order they were called. The fifth line is a second sub that no call in
// this test makes directly: it follows from the login, although the first sub was still in the
// queue.
TEST_F(LiveLink, LogsInAndThenWritesTheLinesQueuedBeforeInOrder) {
    auto device = std::make_shared<TarnhollowConsoleDevice>(manager, node(address), "19272");
    auto gain = device->getSV(device, at(address, kGain), 0, GuiSV::kKeepRawDataType);
    Recorder r;
    gain->addCallback(&r.callback, SV_ASPECT_UNITS);
    // The number goes out as its value text, so the unit reads "-12" with no ".0".
    gain->setValue(SV_ASPECT_UNITS, KivValue(-12.0));
    gain->lock();
    EXPECT_EQ(device->getStatus(), DeviceInfo::STATUS_NOT_LOGGED_IN);
    device->start();

    // The comparison below needs a complete list, so a short one ends the test here. Connections
    // count from 1: linesOf(1) is the first session.
    ASSERT_TRUE(unit.waitUntil([&] { return unit.linesOf(1).size() >= 5; }));
    EXPECT_EQ(unit.linesOf(1),
              (std::vector<std::string>{"connect administrator quellbrightox", "sub " + kGainLine + "\\*\"",
                                        "set " + kGainLine + "\\f\" \"-12\"", "lock " + kGainLine + "\"",
                                        "sub " + kGainLine + "\\*\""}));
    EXPECT_TRUE(device->isConnected());
    EXPECT_EQ(device->getStatus(), DeviceInfo::STATUS_LOGGED_IN);

    // The replies come back through process on this thread.
    const auto deadline = std::chrono::steady_clock::now() + kGuard;
    // process runs with the manager's mutex held, one pass at a time. The loop also ends at the
    // guard, so a missing reply shows as a failed comparison below and not as a hang.
    while (!(gain->getCurrentValue(SV_ASPECT_UNITS) == KivValue(-12.0)) &&
           std::chrono::steady_clock::now() < deadline) {
        std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
        device->process();
    }
    EXPECT_EQ(gain->getCurrentValue(SV_ASPECT_UNITS), KivValue(-12.0));
    EXPECT_TRUE(returnsWithinGuard([&] { device->stop(); }));
    EXPECT_FALSE(device->isConnected());
    // The mirror holds a pointer to r.callback, and r is destroyed before gain, so the callback is
    // taken off first.
    gain->removeCallback(&r.callback, SV_ASPECT_UNITS);
}

TEST_F(LiveLink, TheManagerReportsEachUnitsStatusAndMakesOneConnectionPerUnit) {
    // Asking for the status or storing credentials creates no connection: made stays empty, and a
    // unit without a connection reads as not logged in.
    EXPECT_EQ(manager.getDeviceStatus(node("127.0.0.254")), DeviceInfo::STATUS_NOT_LOGGED_IN);
    EXPECT_FALSE(manager.isConnected(node("127.0.0.254")));
    manager.setUserAndPassword(node("127.0.0.254"), "administrator", "x");
    EXPECT_TRUE(made.empty());

    FakeUnit second(fixture());
    second.start();
    auto a = manager.getSV(at(address, kGain), 0, GuiSV::kKeepRawDataType);
    auto b = manager.getSV(at(second.address(), kGain), 0, GuiSV::kKeepRawDataType);
    // The two getSV calls have already made a connection for each unit, so this call must not add
    // a third.
    manager.connectDevice(node(address));
    EXPECT_EQ(made.size(), 2u);
    ASSERT_TRUE(pumpUntil(
        [&] { return manager.isConnected(node(address)) && manager.isConnected(node(second.address())); }));
    EXPECT_EQ(manager.getDeviceStatus(node(address)), DeviceInfo::STATUS_LOGGED_IN);
    EXPECT_EQ(unit.loginsAccepted(), 1);
    EXPECT_EQ(second.loginsAccepted(), 1);

    // After reset the next use of the unit makes a new connection, which logs in again.
    EXPECT_TRUE(returnsWithinGuard([&] { manager.reset(); }));
    EXPECT_FALSE(manager.isConnected(node(address)));
    // Only the first unit is used again, which gives three connections made in all. Its login
    // counter runs on across sessions and so reaches two.
    a = manager.getSV(at(address, kGain), 0, GuiSV::kKeepRawDataType);
    ASSERT_TRUE(pumpUntil([&] { return manager.isConnected(node(address)); }));
    EXPECT_EQ(unit.loginsAccepted(), 2);
    EXPECT_EQ(made.size(), 3u);
}

TEST_F(LiveLink, ARefusedLoginWaitsForNewCredentials) {
    unit.refuseLogins(1);
    manager.connectDevice(node(address));
    ASSERT_TRUE(pumpUntil(
        [&] { return manager.getDeviceStatus(node(address)) == DeviceInfo::STATUS_LOGIN_REFUSED; }));
    // The refused state lasts until credentials are given. These passes must not bring a second
    // attempt with the pair the unit has just turned down.
    for (int frame = 0; frame < 30; ++frame) manager.process();
    EXPECT_EQ(unit.loginAttempts(), 1);
    EXPECT_EQ(manager.getDeviceStatus(node(address)), DeviceInfo::STATUS_LOGIN_REFUSED);

    // Giving credentials clears the refused status at once and lets the link try again. The pair
    // is the one the link sends by default, so it need not differ from the refused one to count as
    // new.
    manager.setUserAndPassword(node(address), "administrator", "quellbrightox");
    // The input thread may log in with the new credentials before this thread looks again.
    EXPECT_NE(manager.getDeviceStatus(node(address)), DeviceInfo::STATUS_LOGIN_REFUSED);
    ASSERT_TRUE(
        pumpUntil([&] { return manager.getDeviceStatus(node(address)) == DeviceInfo::STATUS_LOGGED_IN; }));
    EXPECT_EQ(unit.loginAttempts(), 2);
}

TEST_F(LiveLink, CredentialsGivenWhileARefusalIsOnItsWayAreTriedNext) {
    unit.refuseLogins(1);
    unit.holdLoginReplies();
    manager.connectDevice(node(address));
    ASSERT_TRUE(unit.waitUntil([&] { return unit.loginAttempts() == 1; }));
    // The first attempt has reached the unit but its refusal is still held back, so these
    // credentials arrive between the two. If the refusal were counted against them, the link would
    // stay refused and the second attempt would not come.
    manager.setUserAndPassword(node(address), "administrator", "quellbrightox");
    unit.releaseLoginReplies();
    ASSERT_TRUE(
        pumpUntil([&] { return manager.getDeviceStatus(node(address)) == DeviceInfo::STATUS_LOGGED_IN; }));
    EXPECT_EQ(unit.loginAttempts(), 2);
}

TEST_F(LiveLink, OnlyTheExactLoginReplyLogsIn) {
    // Each reply misses by one detail: a CR before the LF, a leading blank, another user name. The
    // line is compared whole and untrimmed, unlike the lines of a list of choices.
    for (const char* reply : {"connect logged in as administrator\r\n",
                              " connect logged in as administrator\n", "connect logged in as admin\n"}) {
        ControllerManager m;
        FakeUnit u(fixture());
        u.start();
        u.setLoginReply(reply);
        m.connectDevice(node(u.address()));
        // Nothing calls process here, so the refused status has to be set without it.
        const bool refused = u.waitUntil([&] { return m.getDeviceStatus(node(u.address())) == 2; });
        EXPECT_TRUE(refused) << reply;
    }
}

TEST_F(LiveLink, BytesLeftOverFromARefusedSessionDoNotReachTheNextOne) {
    // The refusal and a stray success line arrive together; the next session must read its own
    // greeting and its own reply.
    unit.setLoginReply("connect refused\nconnect logged in as administrator\n");
    manager.connectDevice(node(address));
    ASSERT_TRUE(pumpUntil(
        [&] { return manager.getDeviceStatus(node(address)) == DeviceInfo::STATUS_LOGIN_REFUSED; }));
    unit.clearLoginReply();
    unit.refuseLogins(1);
    // This clears the first refusal, so the wait below can be met only by a new one. Had the stray
    // success line stayed in the buffer, this session would take it for its own reply and log in,
    // and the wait would run out.
    manager.setUserAndPassword(node(address), "administrator", "quellbrightox");
    ASSERT_TRUE(pumpUntil(
        [&] { return manager.getDeviceStatus(node(address)) == DeviceInfo::STATUS_LOGIN_REFUSED; }));
    EXPECT_EQ(unit.loginAttempts(), 2);
    manager.setUserAndPassword(node(address), "administrator", "quellbrightox");
    // The unit was told to refuse one login, so the third session gets the normal reply.
    ASSERT_TRUE(pumpUntil([&] { return manager.isConnected(node(address)); }));
}

// The password is the last field of the login line, so it can run up to the LF with its blanks.
// The user name ends at the first blank: "admin istrator" with "x" would read as user "admin" and
// password "istrator x".
TEST(LoginLine, APasswordRunsToTheLineEndBlanksIncludedAndOnlyWhatEndsTheLineIsRefused) {
    struct Case {
        const char* name;
        std::string user;
        std::string password;
        // Whether loginLine accepts the pair and writes the line.
        bool sent;
    };
    const Case cases[] = {
        {"a blank inside", "administrator", "my pass", true},
        {"blanks leading and trailing", "administrator", "  edge  ", true},
        {"only blanks", "administrator", "   ", true},
        {"a tab", "administrator", "tab\there", true},
        {"a CR", "administrator", "pass\r", false},
        {"an LF", "administrator", "two\nlines", false},
        {"a NUL", "administrator", std::string("nul\0x", 5), false},
        {"a blank in the user name would shift the password", "admin istrator", "x", false},
        {"an LF in the user name", "admin\nistrator", "x", false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker that shows whether a refused pair leaves the output argument as it was.
        std::string line = "untouched";
        EXPECT_EQ(TarnhollowConsoleDevice::loginLine(c.user, c.password, line), c.sent);
        // For "my pass" the line is "connect administrator my pass" and an LF; nothing is quoted
        // or escaped.
        EXPECT_EQ(line, c.sent ? "connect " + c.user + " " + c.password + "\n" : "untouched");
        // canSendPassword sees the password alone. The rows with a bad user name carry the
        // sendable password "x", so its answer would differ from sent there.
        if (c.user == "administrator")
            EXPECT_EQ(TarnhollowConsoleDevice::canSendPassword(c.password), c.sent);
    }
}

TEST(LoginLine, APasswordWithBlanksLogsInToAUnitThatHasIt) {
    for (const char* password : {"my pass", " leading", "trailing "}) {
        SCOPED_TRACE(password);
        UnitTable table = fixture();
        table.password = password;
        FakeUnit unit(table);
        unit.start();
        ControllerManager manager;
        // This test has no fixture to set up its manager. A work callback that does nothing is
        // enough, because the login completes without process.
        manager.workCallback = [] {};
        auto device = std::make_shared<TarnhollowConsoleDevice>(manager, node(unit.address()), "19272");
        device->setUserAndPassword("administrator", password);
        device->start();
        ASSERT_TRUE(unit.waitUntil([&] { return device->isConnected(); }));
        EXPECT_EQ(unit.loginsAccepted(), 1);
        // The fake unit records lines without their LF. For " leading" two blanks follow the user
        // name: the separator and the first character of the password.
        EXPECT_EQ(unit.linesOf(1).at(0), std::string("connect administrator ") + password);
        EXPECT_TRUE(returnsWithinGuard([&] { device->stop(); }));
    }
}

TEST_F(LiveLink, CredentialsThatWouldBreakTheLoginLineAreNeverSent) {
    // The string with the NUL is built with its length of 5. From the literal alone it would end
    // at the NUL and test the harmless "nul".
    for (const auto& bad : {std::pair<std::string, std::string>{"admin istrator", "x"},
                            {"admin\nistrator", "x"},
                            {"administrator", "pass\r"},
                            {"administrator", std::string("nul\0x", 5)}}) {
        auto device = std::make_shared<TarnhollowConsoleDevice>(manager, node(address), "19272");
        device->setUserAndPassword(bad.first, bad.second);
        device->start();
        // The device refuses the pair itself, before it connects. One unit serves all the cases,
        // so a single connection from any of them would show in the count after the loop.
        ASSERT_TRUE(unit.waitUntil([&] { return device->getStatus() == DeviceInfo::STATUS_LOGIN_REFUSED; }));
        device->stop();
    }
    EXPECT_EQ(unit.connectionsAccepted(), 0);
    EXPECT_TRUE(
        traced("Login refused: a blank in the user name, or a CR, LF or NUL in the user name or password\n"));
}

TEST_F(LiveLink, ALostConnectionResetsTheMirrorsAndTheLinkComesBack) {
    auto gain = manager.getSV(at(address, kGain), 0, GuiSV::kKeepRawDataType);
    std::vector<std::thread::id> threads;
    Recorder r;
    r.action = [&](GuiSV&, SV_ASPECT_TYPE) { threads.push_back(std::this_thread::get_id()); };
    gain->addCallback(&r.callback, SV_ASPECT_UNITS);
    ASSERT_TRUE(pumpUntil([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }));
    EXPECT_EQ(gain->getCurrentValue(SV_ASPECT_UNITS), KivValue(-10.0));
    // The first reply reports exists (7) and enabled (6) to the callback although it was added for
    // units, and then the units value (1).
    EXPECT_EQ(r.calls, (std::vector<int>{7, 6, 1}));

    r.calls.clear();
    unit.dropConnections();
    gain->lock();  // queued after the loss: never reaches the next session
    ASSERT_TRUE(pumpUntil([&] { return r.calls.size() >= 2; }));
    // A loss reports enabled before exists, the reverse of the order on arrival, and no value
    // change. The last value stays readable but is marked invalid, so a reader has to check
    // isCurrentValueValid to know whether it is current.
    EXPECT_EQ(r.calls, (std::vector<int>{6, 7}));
    EXPECT_FALSE(gain->isCurrentValueValid(SV_ASPECT_UNITS));
    EXPECT_EQ(gain->getCurrentValue(SV_ASPECT_UNITS), KivValue(-10.0));

    // Nothing here asks for the reconnection, but process must keep running: the mirrors are reset
    // there, and the link waits for that before its next session.
    ASSERT_TRUE(pumpUntil([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }));
    EXPECT_TRUE(manager.isConnected(node(address)));
    const auto second = unit.linesOf(2);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], "connect administrator quellbrightox");
    EXPECT_EQ(second[1], "sub " + kGainLine + "\\*\"");
    // A leftover lock would have been queued ahead of the new sub. The reply to that sub has
    // already arrived, so a count of zero does not come from looking too early.
    EXPECT_EQ(std::count(second.begin(), second.end(), "lock " + kGainLine + "\""), 0);
    EXPECT_TRUE(traced("Retrying connection\n"));

    // Every callback ran here, inside process.
    for (const auto& id : threads) EXPECT_EQ(id, std::this_thread::get_id());
    gain->removeCallback(&r.callback, SV_ASPECT_UNITS);
}

TEST_F(LiveLink, AUnitThatRebootsRefusesConnectionsForAPauseAndTheLinkComesBack) {
    fakeunit::UnitVariable reboot;
    // The unit's own paths start with two backslashes, while at() is given the address and the
    // path with one.
    reboot.path = R"(\\Node\SV\Reboot)";
    reboot.isString = true;
    reboot.text = "No";
    unit.setVariable(reboot);
    auto gain = manager.getSV(at(address, kGain), 0, GuiSV::kKeepRawDataType);
    Recorder r;
    gain->addCallback(&r.callback, SV_ASPECT_UNITS);
    ASSERT_TRUE(pumpUntil([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }));

    auto restart = manager.getSV(at(address, R"(\Node\SV\Reboot)"), 0, GuiSV::kKeepRawDataType);
    restart->setValue(SV_ASPECT_STRING, KivValue(KivString("Yes")));
    // The mirror turning invalid shows that the set reached the unit and the connection went down,
    // so the probe below falls within the pause.
    ASSERT_TRUE(pumpUntil([&] { return !gain->isCurrentValueValid(SV_ASPECT_UNITS); }));
    // While it restarts nothing listens on its port.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa = rz4test::endpoint(address);
    EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    // A refusal means that the host answered and the port is closed. An address that does not
    // answer would time out instead.
    EXPECT_EQ(errno, ECONNREFUSED);
    ::close(fd);

    ASSERT_TRUE(pumpUntil([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }));
    // Attempts during the pause find no listener and cannot reach a login, so the count is one
    // before the restart and one after it.
    EXPECT_EQ(unit.loginsAccepted(), 2);
    EXPECT_TRUE(manager.isConnected(node(address)));
    gain->removeCallback(&r.callback, SV_ASPECT_UNITS);
}

TEST_F(LiveLink, SetsAndPollsMakeTheRoundTrip) {
    auto gain = manager.getSV(at(address, kGain), 0, GuiSV::kKeepRawDataType);
    // A polled meter fetches its value by repeated requests where the gain is subscribed, so the
    // test covers both ways a value arrives.
    auto meter = manager.getSV(at(address, R"(\Preset\InputMeter\SV\Level)"),
                               kControlTypeFlags[CT_METER_POLLED], GuiSV::kKeepRawDataType);
    Recorder g, m;
    gain->addCallback(&g.callback, SV_ASPECT_UNITS);
    meter->addCallback(&m.callback, SV_ASPECT_UNITS);
    ASSERT_TRUE(pumpUntil([&] { return gain->isCurrentValueValid(SV_ASPECT_UNITS); }));
    gain->setValue(SV_ASPECT_UNITS, KivValue(-3.5));
    ASSERT_TRUE(pumpUntil([&] { return gain->getCurrentValue(SV_ASPECT_UNITS) == KivValue(-3.5); }));
    // Checked on the unit too, which shows that the value was written there and is not just the
    // mirror's own copy.
    EXPECT_EQ(unit.variable("\\\\Preset\\InputGain\\SV\\Gain").units, -3.5);

    // Each meter reply brings the next poll.
    unit.changeValue("\\\\Preset\\InputMeter\\SV\\Level", "\\f", {"-20"});
    ASSERT_TRUE(pumpUntil([&] { return meter->getCurrentValue(SV_ASPECT_UNITS) == KivValue(-20.0); }));
    unit.changeValue("\\\\Preset\\InputMeter\\SV\\Level", "\\f", {"-30"});
    // A single poll could explain the -20. Seeing -30 as well takes a further poll after that
    // reply.
    ASSERT_TRUE(pumpUntil([&] { return meter->getCurrentValue(SV_ASPECT_UNITS) == KivValue(-30.0); }));
    gain->removeCallback(&g.callback, SV_ASPECT_UNITS);
    meter->removeCallback(&m.callback, SV_ASPECT_UNITS);
}

TEST_F(LiveLink, TheLocalIpcNodeCarriesNothingAndStops) {
    // The link prints a line when it opens this node, so the capture has to start before
    // connectDevice.
    testing::internal::CaptureStdout();
    manager.connectDevice(node("TarnhollowIPC"));
    ASSERT_TRUE(pumpUntil([&] { return traced("Retrying connection\n"); }));
    EXPECT_TRUE(returnsWithinGuard([&] { manager.reset(); }));
    const std::string out = testing::internal::GetCapturedStdout();
    // rfind from position 0 tests for a prefix, which leaves room for more output from later
    // retries.
    EXPECT_EQ(out.rfind("connect IPC \n", 0), 0u) << out;
}

// --- Stopping ---

namespace {
// One state in which to stop the link. options is applied before the unit starts, knobs after that
// but before the manager connects; an empty function changes nothing.
struct StopCase {
    const char* state;
    std::function<void(FakeUnit::Options&)> options;
    std::function<void(FakeUnit&)> knobs;
    /// Whether the connection has reached the state.
    std::function<bool(FakeUnit&, ControllerManager&, NetPath const&, std::atomic<int>& work)> reached;
    // Calls reset with the manager's mutex held, and leaves the default work callback in place.
    bool holdMutex = false;
};
}  // namespace

TEST(LiveLinkConnect, AFailedConnectSaysWhetherTheAddressRefusedItOrNeverAnswered) {
    struct Case {
        const char* name;
        bool unitListens;  ///< else nothing listens at the address
        bool backlogFull;  ///< the unit's listener takes no connection: the SYN goes unanswered
        int failure;
    };
    const Case cases[] = {
        {"nothing listens", false, false, DeviceInfo::CONNECT_REFUSED},
        {"no answer in time", true, true, DeviceInfo::CONNECT_NO_ANSWER},
        {"connected", true, false, DeviceInfo::CONNECT_NO_FAILURE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeUnit unit(fixture());
        FakeUnit::Options options;
        options.backlogFull = c.backlogFull;
        if (c.unitListens) unit.start(options);
        // An address of its own where nothing listens on the console port.
        const std::string address = c.unitListens ? unit.address() : "127.83.41.7";
        ControllerManager manager;
        manager.workCallback = [] {};
        manager.setConnectionFactory([](ControllerManager& m, NetPath const& key) {
            auto device = std::make_shared<TarnhollowConsoleDevice>(m, key, "19272");
            // A short timeout lets the unanswered connect fail soon, and the short retry interval
            // keeps the attempts coming.
            device->setConnectTimeout(150ms);
            device->setRetryInterval(20ms);
            return device;
        });
        const NetPath n = node(address);
        EXPECT_EQ(manager.getConnectFailure(n), DeviceInfo::CONNECT_NO_FAILURE) << "no connection yet";
        manager.connectDevice(n);
        const auto deadline = std::chrono::steady_clock::now() + kGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            manager.process();
            // CONNECT_NO_FAILURE is also what the manager reports before there is a connection, so
            // waiting for it would end at once. The successful case waits for isConnected instead.
            const bool settled = c.failure == DeviceInfo::CONNECT_NO_FAILURE
                                     ? manager.isConnected(n)
                                     : manager.getConnectFailure(n) == c.failure;
            if (settled) break;
            std::this_thread::sleep_for(5ms);
        }
        EXPECT_EQ(manager.getConnectFailure(n), c.failure);
        if (c.failure == DeviceInfo::CONNECT_NO_FAILURE) {
            EXPECT_TRUE(manager.isConnected(n));
        }
        manager.reset();
    }
}

TEST(LiveLinkStop, StopAndResetReturnPromptlyInEveryState) {
    const StopCase cases[] = {
        {"connect hangs", [](FakeUnit::Options& o) { o.backlogFull = true; }, nullptr,
         [](FakeUnit&, ControllerManager&, NetPath const&, std::atomic<int>&) {
             std::this_thread::sleep_for(200ms);  // let the input thread get into its connect
             return true;
         }},
        {"no greeting", nullptr, [](FakeUnit& u) { u.setSendGreeting(false); },
         [](FakeUnit& u, ControllerManager&, NetPath const&, std::atomic<int>&) {
             return u.connectionsAccepted() > 0;
         }},
        {"no login reply", nullptr, [](FakeUnit& u) { u.setAnswerLogin(false); },
         [](FakeUnit& u, ControllerManager&, NetPath const&, std::atomic<int>&) {
             return u.loginAttempts() > 0;
         }},
        {"logged in", nullptr, nullptr,
         [](FakeUnit&, ControllerManager& m, NetPath const& n, std::atomic<int>&) {
             return m.isConnected(n);
         }},
        {"refused, waiting for credentials", nullptr, [](FakeUnit& u) { u.refuseLogins(1); },
         [](FakeUnit&, ControllerManager& m, NetPath const& n, std::atomic<int>&) {
             return m.getDeviceStatus(n) == 2;
         }},
        {"lost, waiting for the reset", nullptr, nullptr,
         [](FakeUnit& u, ControllerManager& m, NetPath const& n, std::atomic<int>& work) {
             // This check also brings the state about, by dropping the connection once it is
             // logged in. Nothing calls process in this test, so the mirrors are not reset and the
             // link stays waiting. loginsAccepted tells a lost link from one that has not logged
             // in yet.
             if (m.isConnected(n)) u.dropConnections();
             return work > 0 && !m.isConnected(n) && u.loginsAccepted() > 0;
         }},
        {"logged in, lines arriving, the caller holding the mutex", nullptr, nullptr,
         [](FakeUnit&, ControllerManager& m, NetPath const& n, std::atomic<int>&) {
             return m.isConnected(n);
         },
         true},
    };
    for (const auto& c : cases) {
        FakeUnit unit(fixture());
        FakeUnit::Options options;
        if (c.options) c.options(options);
        unit.start(options);
        if (c.knobs) c.knobs(unit);
        ControllerManager manager;
        std::atomic<int> work{0};
        if (!c.holdMutex) manager.workCallback = [&work] { ++work; };  // the last case keeps the default
        manager.setConnectionFactory([](ControllerManager& m, NetPath const& key) {
            auto device = std::make_shared<TarnhollowConsoleDevice>(m, key, "19272");
            device->setConnectTimeout(std::chrono::minutes(5));  // only stop may end a hanging connect
            return device;
        });
        const NetPath n = node(unit.address());
        manager.connectDevice(n);
        ASSERT_TRUE(unit.waitUntil([&] { return c.reached(unit, manager, n, work); })) << c.state;
        if (c.holdMutex) {
            // The caller holds the mutex while the input thread reads lines and calls the default
            // work callback; neither may wait for the other.
            EXPECT_TRUE(returnsWithinGuard([&] {
                // A recursive mutex belongs to a thread. Locking it inside the lambda makes the
                // thread that calls reset its owner, whichever thread returnsWithinGuard uses.
                std::lock_guard<std::recursive_mutex> lock(manager.getMutex());
                unit.pushRaw("set \"\\\\Preset\\InputGain\\SV\\Gain\\f\" \"1\"\n");
                // Gives the input thread time to read the line and make its callback while the
                // mutex is still held.
                std::this_thread::sleep_for(100ms);
                manager.reset();
            })) << c.state;
        } else {
            EXPECT_TRUE(returnsWithinGuard([&] { manager.stop(); })) << c.state;
            // reset must also cope with connections that stop has already ended.
            EXPECT_TRUE(returnsWithinGuard([&] { manager.reset(); })) << c.state;
        }
        // This holds after a refused login too: reset leaves no status of the old connection
        // behind.
        EXPECT_EQ(manager.getDeviceStatus(n), DeviceInfo::STATUS_NOT_LOGGED_IN) << c.state;
    }
}
