/*
 * Exercises ControllerManager without a network: a connection factory supplies offline devices,
 * and tests push received lines into them by hand. A path given to getSV selects or creates the
 * connection for its node and returns a shared mirror of the value. Pushed lines wait in the
 * device until process() runs, or the default work callback that leads to it; only then do mirrors
 * change and callbacks fire. The tests also pin ownership: a mirror lives as long as its users
 * hold it, and may outlive the manager.
 */
#include "tests/link/LinkTestSupport.h"

using namespace linktest;

namespace {
/// A manager whose connections never touch the network; it remembers each one it made.
class Manager : public ::testing::Test {
protected:
    Manager() {
        // Replaces the default, which would run process(), so lines are applied only when a test
        // asks for it.
        manager.workCallback = [] {};
        manager.setConnectionFactory([this](ControllerManager& m, NetPath const& key) {
            auto d = std::make_shared<OfflineConsoleDevice>(m, key);
            made.push_back(d);
            return d;
        });
    }
    NetPath at(const std::string& node, const std::string& rest) {
        NetPath p;
        p.parse("\\\\" + node + rest, NetPath::NP_CONSOLE, true);
        return p;
    }
    ControllerManager manager;
    // Weak pointers, so the list does not keep a connection alive that the manager has let go.
    std::vector<std::weak_ptr<OfflineConsoleDevice>> made;
};
}  // namespace

TEST_F(Manager, MakesOneConnectionPerNode) {
    auto a = manager.getSV(at("127.0.0.2", R"(\Preset\Zrn\SV\Gain)"), 0, GuiSV::kKeepRawDataType);
    auto b = manager.getSV(at("127.0.0.2", R"(\Preset\Zrn\SV\Q)"), 0, GuiSV::kKeepRawDataType);
    // Both paths name the same node, so the factory ran once. The second node below adds the
    // second connection.
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(made[0].lock()->getHost(), "127.0.0.2");
    EXPECT_EQ(made[0].lock()->getService(), "19272");
    auto c = manager.getSV(at("127.0.0.3", R"(\Preset\Zrn\SV\Gain)"), 0, GuiSV::kKeepRawDataType);
    EXPECT_EQ(made.size(), 2u);
    EXPECT_NE(a, b);
    EXPECT_NE(a, c);
    // The mirror's key has no node.
    EXPECT_EQ(a->getNetPath().getPath(NetPath::NP_CONSOLE, true), R"(\\Preset\Zrn\SV\Gain)");
}

TEST_F(Manager, ReturnsTheLiveMirrorWithItsFlagsAndANewOneOnceItDied) {
    const NetPath p = at("127.0.0.2", R"(\Preset\Zrn\SV\Gain)");
    auto first = manager.getSV(p, GuiSV::FLAG_METER, GuiSV::kKeepRawDataType);
    auto again = manager.getSV(p, 0, GuiSV::kKeepRawDataType);
    EXPECT_EQ(first, again);
    // Flags count only when the mirror is created; the 0 passed by the second call is ignored.
    EXPECT_EQ(again->getFlags(), static_cast<uint32_t>(GuiSV::FLAG_METER));
    EXPECT_EQ(again->getRawDataType(), OV4::KIV_ULONG64);

    manager.getSV(p, 0, OV4::KIV_LONG);  // a raw type other than 129 applies to the live mirror too
    EXPECT_EQ(first->getRawDataType(), OV4::KIV_LONG);
    // The keep value leaves the type set by the previous call in place instead of restoring the
    // default.
    manager.getSV(p, 0, GuiSV::kKeepRawDataType);
    EXPECT_EQ(first->getRawDataType(), OV4::KIV_LONG);

    // Both handles must go, since they share one mirror. The manager does not keep it alive, so
    // the next request builds a new one and its flags apply.
    first.reset();
    again.reset();
    auto fresh = manager.getSV(p, GuiSV::FLAG_NOTIFY_UNCHANGED, GuiSV::kKeepRawDataType);
    EXPECT_EQ(fresh->getFlags(), static_cast<uint32_t>(GuiSV::FLAG_NOTIFY_UNCHANGED));
}

TEST_F(Manager, RefusesAnyProtocolButTheConsole) {
    NetPath p(static_cast<NetPath::NP_PROTOCOL>(1));
    p.setNode("127.0.0.2").setVD("Preset").setSV("Gain");
    try {
        manager.getSV(p, 0, GuiSV::kKeepRawDataType);
        FAIL() << "no exception";
    } catch (OV4::OV4Exception const& e) {
        EXPECT_STREQ(e.what(), "Unknown protocol");
    }
    // The protocol is refused before a connection is made, so a bad path leaves nothing behind.
    EXPECT_TRUE(made.empty());
}

TEST_F(Manager, ProcessAppliesTheLinesOfEveryConnection) {
    auto a = manager.getSV(at("127.0.0.2", R"(\Preset\Zrn\SV\Gain)"), 0, GuiSV::kKeepRawDataType);
    auto b = manager.getSV(at("127.0.0.3", R"(\Preset\Zrn\SV\Gain)"), 0, GuiSV::kKeepRawDataType);
    // A callback may reach a unit that has no connection yet while the connections are walked.
    std::shared_ptr<GuiSV> later;
    Recorder r;
    // Requests a third node from inside process(), which adds a connection while the existing ones
    // are being walked. The check on later makes this happen once, and holding the result outside
    // keeps that mirror alive.
    r.action = [&](GuiSV&, SV_ASPECT_TYPE) {
        if (!later)
            later = manager.getSV(at("127.0.0.4", R"(\Preset\Zrn\SV\Gain)"), 0, GuiSV::kKeepRawDataType);
    };
    a->addCallback(&r.callback, SV_ASPECT_UNITS);
    // The lines carry no node, so both use the same path. Only the connection a line arrived on
    // decides which mirror it changes, which the values 1 and 2 tell apart.
    made[0].lock()->pushReceivedLine("set \"\\\\Preset\\Zrn\\SV\\Gain\\f\" \"1\"\n");
    made[1].lock()->pushReceivedLine("set \"\\\\Preset\\Zrn\\SV\\Gain\\f\" \"2\"\n");
    manager.process();
    EXPECT_EQ(a->getCurrentValue(SV_ASPECT_UNITS), KivValue(1.0));
    EXPECT_EQ(b->getCurrentValue(SV_ASPECT_UNITS), KivValue(2.0));
    EXPECT_EQ(made.size(), 3u);
    // The callback is registered by address and the recorder is destroyed before the mirror, so it
    // has to be removed first.
    a->removeCallback(&r.callback, SV_ASPECT_UNITS);
}

TEST(ControllerManager, ByDefaultTheWorkCallbackRunsProcessAndTheTraceDiscards) {
    ControllerManager manager;
    std::shared_ptr<TarnhollowConsoleDevice> device;
    manager.setConnectionFactory([&device](ControllerManager& m, NetPath const& key) {
        device = std::make_shared<OfflineConsoleDevice>(m, key);
        return device;
    });
    NetPath p;
    p.parse(R"(\\127.0.0.2\Preset\Zrn\SV\Gain)", NetPath::NP_CONSOLE, true);
    auto a = manager.getSV(p, 0, GuiSV::kKeepRawDataType);
    device->pushReceivedLine("set \"\\\\Preset\\Zrn\\SV\\Gain\\f\" \"3\"\n");
    // Stands in for a direct process() call: the pushed line must be applied by the callback the
    // manager installed itself.
    manager.workCallback();
    EXPECT_EQ(a->getCurrentValue(SV_ASPECT_UNITS), KivValue(3.0));
    EXPECT_NO_THROW(manager.traceCallback("text"));
}

TEST(ControllerManager, MirrorsOutlivingTheManagerKeepWorkingOnTheirStoredState) {
    // Declared outside the inner block, so the mirror and the holder are still there after the
    // manager has been destroyed at its end.
    std::shared_ptr<GuiSV> mirror;
    GuiSVCallback holder;
    {
        ControllerManager manager;
        manager.setConnectionFactory([](ControllerManager& m, NetPath const& key) {
            return std::make_shared<OfflineConsoleDevice>(m, key);
        });
        NetPath p;
        p.parse(R"(\\127.0.0.2\Preset\Zrn\SV\Gain)", NetPath::NP_CONSOLE, true);
        mirror = manager.getSV(p, 0, GuiSV::kKeepRawDataType);
        holder.create(mirror, [](GuiSV&, SV_ASPECT_TYPE) {});
        holder.subscribe(SV_ASPECT_UNITS);
    }
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(mirror->setValue(SV_ASPECT_UNITS, KivValue(1.0)));
    // The value that could not be sent is not stored as current either, so the mirror does not
    // claim a state the unit never confirmed.
    EXPECT_FALSE(mirror->isCurrentValueValid(SV_ASPECT_UNITS));
    // The holder still has a subscription to give up, and doing so without a connection must
    // neither throw nor print.
    EXPECT_NO_THROW(holder.destroy());
    mirror.reset();
    // The match is exact, so setValue reports its unsent line once and the teardown adds nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No connection, not sent: set \\\\Preset\\Zrn\\SV\\Gain\\f\n");
}
