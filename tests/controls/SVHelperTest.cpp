// The one-shot setter on the application's one manager, against the real mirror of a unit that
// the test plays through the connection's I/O seam.
#include "controls/binding/ControlServices.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/SVHelper.h"
#include "link/ControllerManager.h"
#include "tests/controls/ControlsTestSupport.h"

using namespace ctltest;

namespace {

// Plays both ends of SVHelper's set and get actions: a test starts an action, feeds the unit's
// replies in as protocol lines, and checks the lines sent and the completions recorded. An action
// subscribes, asks for the text and waits in the pending set; completing, being replaced or being
// disabled moves it to the disabled list, which cleanup() frees. The manager, those lists and the
// registry of GUI controls outlive a test, so the fixture checks that no control is left both
// before and after. Since sent() drains, its expectations cover just the lines since the previous
// call.
const std::string KEY = "Node;Wizard;WizardEvent";
// The quote is left open on purpose: tests append the aspect and the closing quote, such as \$"
// for the text or \*" for the subscription.
const std::string WIZARD_EVENT_Q = R"("\\Node\Wizard\SV\WizardEvent)";
// Ends in a newline because it is compared with sent lines; the lines passed to receive() carry
// none.
const std::string TEXT_GET = "get " + WIZARD_EVENT_Q + "\\$\"\n";

/// Every test talks to a unit of its own, so mirrors of earlier tests play no part.
class OneShot : public ::testing::Test {
protected:
    // A key names no unit, so the device definition has to name this test's unit before the first
    // action starts. The static counter gives unit-1, unit-2 and so on within one run.
    void SetUp() override {
        static int count = 0;
        node = "unit-" + std::to_string(++count);
        ControlServices::_deviceDefinition =
            DeviceDefinition(DeviceDefinition::DM_MANUAL, "RZ4", node, "00:00:00:00:00:00", "2.4");
        units.installOn(manager());
        expectNoControlsLeft();
    }
    // Disabling comes first because cleanup() frees disabled actions, not pending ones; in the
    // other order a pending binding would still be registered at the last check. It also ends
    // callbacks that point into this fixture.
    void TearDown() override {
        SVHelper::disableAll();
        SVHelper::cleanup();
        expectNoControlsLeft();
    }

    static Tarnhollow::ControllerManager& manager() { return *ControlServices::getCtrlMgr(); }
    // Null until an action has made the manager ask for a connection, which is how a test can
    // prove that nothing was bound.
    OfflineConsoleDevice* device() const { return units.find(node); }
    // A fatal assertion in a helper returns from the helper alone; the calling test carries on
    // after it.
    void receive(Lines const& lines) {
        ASSERT_NE(device(), nullptr);
        ctltest::receive(manager(), *device(), lines);
    }
    void receive(std::string const& line) { receive(Lines{line}); }
    Lines sent() { return drain(device()); }
    static Lines setsIn(Lines const& lines) {
        Lines sets;
        // Matches at position 0 and includes the space, so "set ..." is kept while "sub", "get"
        // and "unsub" lines are dropped.
        for (const auto& l : lines)
            if (l.rfind("set ", 0) == 0) sets.push_back(l);
        return sets;
    }

    /// Records each completion as "key=value".
    SVHelper::Done recorder() {
        // The callback captures the fixture, so it must not run after the fixture is gone;
        // TearDown() sees to that by freeing the actions.
        return
            [this](std::string const& key, std::string const& value) { done.push_back(key + "=" + value); };
    }

    std::string node;
    OfflineUnits units;
    // Accumulates over the whole test and is not cleared between steps, so expected lists include
    // earlier completions.
    Lines done;
};

}  // namespace

TEST_F(OneShot, AKeyWithoutThreePartsDoesNothing) {
    // The cases are too few parts, no text at all, three empty parts, and an empty middle or first
    // part: having two semicolons is not enough.
    for (const char* key : {"Node;Wizard", "", ";;", "Node;;WizardEvent", ";Wizard;WizardEvent"}) {
        SVHelper::setSV(key, "1", recorder());
        SVHelper::getSVValue(key, recorder());
        EXPECT_FALSE(SVHelper::isPending(key)) << key;
    }
    EXPECT_EQ(device(), nullptr) << "no connection was asked for";
    EXPECT_EQ(SVHelper::disabledCount(), 0u);
    EXPECT_TRUE(done.empty());
}

TEST_F(OneShot, AKeyOfAnyLengthNamesTheUnitsStateVariable) {
    // Each part within what a path element holds, the whole key beyond 256 bytes.
    const std::string vd(100, 'v'), object(100, 'o'), sv(100, 's');
    SVHelper::setSV(vd + ";" + object + ";" + sv, "1", recorder());
    const std::string q = "\"\\\\" + vd + "\\" + object + "\\SV\\" + sv;
    EXPECT_EQ(sent(), (Lines{"sub " + q + "\\*\"\n", "get " + q + "\\$\"\n"}));
}

TEST_F(OneShot, ADifferingReportSendsOneSetAndTheActionCompletesOnTheExactText) {
    SVHelper::setSV(KEY, "3", recorder());
    // Starting an action writes nothing yet. The value held by the unit has to be known before it
    // can be decided whether a set is needed.
    EXPECT_EQ(sent(), (Lines{"sub " + WIZARD_EVENT_Q + "\\*\"\n", TEXT_GET}));
    EXPECT_TRUE(SVHelper::isPending(KEY));

    receive("get " + WIZARD_EVENT_Q + R"(\$" "0")");
    // "0" differs from "3", so the set goes out, followed by a fresh get of the text. The action
    // stays pending until a report carries "3".
    EXPECT_EQ(sent(), (Lines{"set " + WIZARD_EVENT_Q +
                                 R"(\$" "3")"
                                 "\n",
                             TEXT_GET}));
    EXPECT_TRUE(done.empty());

    // Both lines report "3", yet one completion is recorded: the first match ends the action and
    // the second finds nothing waiting.
    receive({"setr " + WIZARD_EVENT_Q + R"(\$" "3")", "get " + WIZARD_EVENT_Q + R"(\$" "3")"});
    EXPECT_EQ(done, Lines{KEY + "=3"});
    EXPECT_FALSE(SVHelper::isPending(KEY));
    EXPECT_TRUE(sent().empty());
}

TEST_F(OneShot, WritingTheValueTheUnitHoldsCompletesInsideSetSVWithNoSet) {
    std::string shown;
    // Declared after the string it writes into, so it is destroyed first, and it is gone before
    // TearDown() checks for leftover controls.
    std::unique_ptr<OV4GuiSVString> observer(OV4GuiSVString::create(
        manager(), pathOn(node, R"(\Node\Wizard\SV\WizardEvent)"), &shown, CT_SUBSCRIBE));
    receive("subr " + WIZARD_EVENT_Q + R"(\*" "5" "5" "0" "5")");
    ASSERT_EQ(shown, "5");
    // Discards the observer's own traffic, so the lines examined below belong to the action.
    sent();

    SVHelper::setSV(KEY, "5", recorder());
    // No line has been received since setSV(), so this completion can only come from the "5"
    // already mirrored.
    EXPECT_EQ(done, Lines{KEY + "=5"});
    const Lines lines = sent();
    EXPECT_TRUE(setsIn(lines).empty());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), TEXT_GET), 1);
    EXPECT_FALSE(SVHelper::isPending(KEY));
}

TEST_F(OneShot, ASecondActionOnTheSameKeyEndsTheFirstSilently) {
    Lines first;
    SVHelper::setSV(KEY, "1",
                    [&](std::string const& k, std::string const& v) { first.push_back(k + "=" + v); });
    receive("get " + WIZARD_EVENT_Q + R"(\$" "0")");
    // The set of "1" is still unanswered, so "2" has to wait. The first action is already on the
    // disabled list, although its write is on the wire.
    SVHelper::setSV(KEY, "2", recorder());
    EXPECT_EQ(SVHelper::disabledCount(), 1u);
    receive("setr " + WIZARD_EVENT_Q + R"(\$" "1")");  // the first write's answer: the second goes out now
    EXPECT_EQ(setsIn(sent()), (Lines{"set " + WIZARD_EVENT_Q +
                                         R"(\$" "1")"
                                         "\n",
                                     "set " + WIZARD_EVENT_Q +
                                         R"(\$" "2")"
                                         "\n"}));
    receive("setr " + WIZARD_EVENT_Q + R"(\$" "2")");
    // The unit did answer "1", the text the first action wanted, but that action had been replaced
    // by then.
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(done, Lines{KEY + "=2"});
}

TEST_F(OneShot, AFinishedActionIsFreedByTheNextCleanupAndNeverInsideItsCallback) {
    SVHelper::setSV(KEY, "1", [this](std::string const& k, std::string const& v) {
        done.push_back(k + "=" + v);
        // Runs while the binding is still on the call stack. Freeing it here would return into a
        // destroyed object, so the action must still be counted and registered afterwards.
        SVHelper::cleanup();  // must not free the binding that is delivering
    });
    sent();
    receive("get " + WIZARD_EVENT_Q + R"(\$" "1")");
    EXPECT_EQ(done, Lines{KEY + "=1"});
    EXPECT_EQ(SVHelper::disabledCount(), 1u);
    EXPECT_EQ(OV4GuiControl::_allGuiControls.size(), 1u) << "the binding lives until cleanup";

    SVHelper::cleanup();
    EXPECT_EQ(SVHelper::disabledCount(), 0u);
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty());
    EXPECT_EQ(sent(), Lines{"unsub " + WIZARD_EVENT_Q + "\\*\"\n"})
        << "the freed binding's mirror went with it";
}

TEST_F(OneShot, AUnitThatReformatsTheValueGetsOneSetPerActionNotALoop) {
    SVHelper::setSV(KEY, "1", recorder());
    receive("get " + WIZARD_EVENT_Q + R"(\$" "0")");
    // "1.00" is not the text "1", so the action neither completes nor writes again, however often
    // the unit repeats it. Setting on each differing report would go round for ever.
    receive({"setr " + WIZARD_EVENT_Q + R"(\$" "1.00")", "get " + WIZARD_EVENT_Q + R"(\$" "1.00")",
             "set " + WIZARD_EVENT_Q + R"(\$" "1.00")"});
    receive("get " + WIZARD_EVENT_Q + R"(\$" "1.00")");
    EXPECT_EQ(setsIn(sent()), Lines{"set " + WIZARD_EVENT_Q +
                                    R"(\$" "1")"
                                    "\n"});
    EXPECT_TRUE(SVHelper::isPending(KEY)) << "still waiting for the exact text";
    EXPECT_TRUE(done.empty());

    // A new action has its own single set, so "2" is written once although the previous one never
    // matched.
    SVHelper::setSV(KEY, "2", recorder());
    receive({"setr " + WIZARD_EVENT_Q + R"(\$" "2.00")", "get " + WIZARD_EVENT_Q + R"(\$" "2.00")"});
    EXPECT_EQ(setsIn(sent()), Lines{"set " + WIZARD_EVENT_Q +
                                    R"(\$" "2")"
                                    "\n"});
}

TEST_F(OneShot, ACompletionThatStartsTheNextWriteOfItsKeyKeepsThatWritePending) {
    SVHelper::setSV(KEY, "A", [this](std::string const& k, std::string const& v) {
        done.push_back(k + "=" + v);
        // The first action's pending entry must be gone before its callback runs; removing it by
        // key afterwards would take away the entry of "B".
        SVHelper::setSV(KEY, "B", recorder());
    });
    receive("get " + WIZARD_EVENT_Q + R"(\$" "A")");
    EXPECT_EQ(done, Lines{KEY + "=A"});
    EXPECT_TRUE(SVHelper::isPending(KEY));
    // "A" needed no set because the unit already held it. "B" differs from that mirrored text, so
    // its set goes out without a further report.
    EXPECT_EQ(setsIn(sent()), Lines{"set " + WIZARD_EVENT_Q +
                                    R"(\$" "B")"
                                    "\n"});
    receive("setr " + WIZARD_EVENT_Q + R"(\$" "B")");
    EXPECT_EQ(done, (Lines{KEY + "=A", KEY + "=B"}));
}

TEST_F(OneShot, AReadCompletesWithTheFirstTextReported) {
    SVHelper::getSVValue(KEY, recorder());
    receive("get " + WIZARD_EVENT_Q + R"(\$" "Running")");
    receive("set " + WIZARD_EVENT_Q + R"(\$" "Stopped")");
    EXPECT_EQ(done, Lines{KEY + "=Running"});
    EXPECT_TRUE(setsIn(sent()).empty());
}

TEST_F(OneShot, EndedActionsNeverComplete) {
    SVHelper::setSV(KEY, "1", recorder());
    SVHelper::setSV("Node;Wizard;Other", "1", recorder());
    SVHelper::disable(KEY);
    // An unknown key is ignored and adds nothing to the disabled list, hence the count of 2 below
    // for the two real actions.
    SVHelper::disable("Node;Wizard;Nothing");
    EXPECT_FALSE(SVHelper::isPending(KEY));
    EXPECT_TRUE(SVHelper::isPending("Node;Wizard;Other"));
    SVHelper::disableAll();
    EXPECT_EQ(SVHelper::disabledCount(), 2u);
    // Both reports carry exactly the wanted text, so silence here is due to the actions having
    // ended, not to a mismatch.
    receive({"get " + WIZARD_EVENT_Q + R"(\$" "1")", R"(get "\\Node\Wizard\SV\Other\$" "1")"});
    EXPECT_TRUE(done.empty());
}

TEST_F(OneShot, ResubscriptionSurvivesACompletionThatStartsMoreActions) {
    // The action's binding is switched off while the unit reports the wanted text, so the action
    // is still pending when resubscription delivers that text again and completes it.
    SVHelper::setSV(KEY, "on", [this](std::string const& k, std::string const& v) {
        done.push_back(k + "=" + v);
        // These forty bindings are created while resubscribe() is still delivering, so its pass
        // over the controls has to survive the registry growing underneath it.
        for (int i = 0; i < 40; ++i) SVHelper::setSV("Node;Other;SV" + std::to_string(i), "1", {});
    });
    receive("get " + WIZARD_EVENT_Q + R"(\$" "off")");
    receive({"set " + WIZARD_EVENT_Q + R"(\Enabled" "false")", "setr " + WIZARD_EVENT_Q + R"(\$" "on")",
             "set " + WIZARD_EVENT_Q + R"(\Enabled" "true")"});
    ASSERT_TRUE(done.empty());
    ASSERT_TRUE(SVHelper::isPending(KEY));

    OV4Node().resubscribe();
    EXPECT_EQ(done, Lines{KEY + "=on"});
    EXPECT_TRUE(SVHelper::isPending("Node;Other;SV39"));
}

TEST_F(OneShot, PendingActionsAreFreedQuietlyAfterTheConnectionWasLost) {
    SVHelper::setSV(KEY, "1", recorder());
    receive("get " + WIZARD_EVENT_Q + R"(\$" "0")");
    device()->connectionLost();
    // Lets the manager deal with the loss before the actions are freed, so cleanup() meets
    // bindings without a live connection.
    manager().process();
    EXPECT_TRUE(SVHelper::isPending(KEY));
    SVHelper::disableAll();
    EXPECT_NO_THROW(SVHelper::cleanup());
    EXPECT_TRUE(done.empty());
}

TEST_F(OneShot, AnActionWhoseBindingFailsReachesTheCallerAndIsFreedLater) {
    manager().setConnectionFactory([](Tarnhollow::ControllerManager&, Tarnhollow::NetPath const&)
                                       -> std::shared_ptr<Tarnhollow::DeviceInfo> {
        throw OV4::OV4Exception("no connection");
    });
    EXPECT_EQ(failureOf([&] { SVHelper::setSV(KEY, "1", recorder()); }), "no connection");
    // The action exists before its binding fails, so it cannot simply vanish: the key is released
    // at once and the object waits on the disabled list for cleanup().
    EXPECT_FALSE(SVHelper::isPending(KEY));
    EXPECT_EQ(SVHelper::disabledCount(), 1u);
    SVHelper::cleanup();
    EXPECT_EQ(SVHelper::disabledCount(), 0u);
}
