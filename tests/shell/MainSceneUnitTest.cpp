// The main scene's bindings to the connected unit, against the fake unit on a loopback address:
// the wizard state table, the signal chain derived from configuration strings, the preset shown,
// resubscription, unsubscription and the connect hook.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVString.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/resources/CCUserDefault.h"
#include "shell/MiniMeters.h"
#include "shell/RZ4MessageBox.h"
#include "shell/discovery/DiscoLayer.h"
#include "tests/shell/SceneTestSupport.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using scenetest::frameUntil;
using scenetest::SceneTest;

// These paths begin with the virtual device and carry no node; probe() puts the unit's address in
// before it binds one. Raw strings keep each backslash as the unit's table holds it.
const std::string kConfigString = R"(\\Node\Wizard\SV\LoadedConfigString)";
const std::string kWizardState = R"(\\Node\Wizard\SV\WizardState)";
const std::string kWizardExit = R"(\\Node\Wizard\SV\WizardExit)";
const std::string kWizardEvent = R"(\\Node\Wizard\SV\WizardEvent)";
const std::string kCurrentPreset = R"(\\Storage\Presets\SV\CurrentPreset)";
const std::string kChanged = R"(\\Storage\Presets\SV\Changed)";

// A stereo GEQ and mixer, a one-band crossover with stereo subs and a high-output PEQ of type 0.
const std::string kFullChain =
    "PRESET,Main,AUDIOPATH,CLASS,OrbitlineGEQ,StereoGEQ,NumChans,2,"
    "CLASS,OrbitlineMixer,StereoMixer,NumChans,2,"
    "CLASS,OrbitlineCrossover,Crossover,NumBands,1,MonoSub,0,NumSlots,1,"
    "CLASS,OrbitlinePEQ,High Outputs PEQ,PEQType,0,NumChans,2";
// The same chain without the stereo GEQ.
const std::string kWithoutGeq =
    "PRESET,Main,AUDIOPATH,CLASS,OrbitlineMixer,StereoMixer,NumChans,2,"
    "CLASS,OrbitlineCrossover,Crossover,NumBands,1,MonoSub,0,NumSlots,1,"
    "CLASS,OrbitlinePEQ,High Outputs PEQ,PEQType,0,NumChans,2";

// The same text goes into both the text and the raw field, so the two forms agree from the start.
fakeunit::UnitVariable textVariable(std::string const& path, std::string const& text) {
    fakeunit::UnitVariable v;
    v.path = path;
    v.isString = true;
    v.text = text;
    v.raw = text;
    return v;
}

// The slot number is appended without padding, so 12 gives a path ending in "Name_12".
std::string presetName(int number) {
    return R"(\\Storage\Presets\SV\Name_)" + std::to_string(number);
}

// The unit's table: the scene's state variables and the names of a few preset slots.
fakeunit::UnitTable sceneUnit(bool withCurrentPreset) {
    fakeunit::UnitTable table;
    table.attributes[R"(\\Node\AT\Class_Name)"] = "kovOrbitlineRZ4";
    table.add(textVariable(kConfigString, kFullChain));
    table.add(textVariable(kWizardState, "Idle"));
    table.add(textVariable(kWizardExit, "No"));
    table.add(textVariable(kWizardEvent, ""));
    table.add(textVariable(kChanged, "Unchanged"));
    table.add(textVariable(presetName(12), "Club Night"));
    table.add(textVariable(presetName(80), "Factory Hall"));
    table.add(textVariable(presetName(150), "Out of range"));
    // Leaving the variable out altogether, rather than giving it some neutral value, is what lets
    // a test see the scene before any current preset has been reported.
    if (withCurrentPreset) {
        fakeunit::UnitVariable preset;
        preset.path = kCurrentPreset;
        preset.linked = true;
        preset.min = 0;
        preset.max = 200;
        preset.format = "%g";
        // The unit starts on slot 12, which is why connect() can wait for the name "Club Night".
        preset.setUnits(12);
        table.add(preset);
    }
    return table;
}

// Fixture that pairs the scene with a fake unit of its own and a fresh settings folder for each
// test. A test normally calls connect() first, then changes the unit through unitReports() and
// reads the result from the scene. Those helpers return only after the change has been seen or a
// fatal failure recorded, so the tests need no sleeps.
class MainSceneUnitTest : public SceneTest {
protected:
    void SetUp() override {
        // mkdtemp writes the final folder name over the X characters in place, so the pattern has
        // to be a modifiable string and holds the real path afterwards.
        std::string pattern = (std::filesystem::temp_directory_path() / "rz4scene.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        _settings = pattern;
        // The variable is set before the shared settings are purged and before the base SetUp
        // runs, so settings loaded from here on come from the temporary folder and not from the
        // user's own.
        setenv("XDG_CONFIG_HOME", _settings.c_str(), 1);
        fw::CCUserDefault::purgeSharedUserDefault();

        // SetUp runs after construction, so this virtual call reaches the override of a derived
        // fixture; from a constructor it would not.
        unit = std::make_unique<fakeunit::FakeUnit>(sceneUnit(withCurrentPreset()));
        unit->start();
        SceneTest::SetUp();

        // From here on the scene talks to the fake unit over the real console link.
        ControlServices::_deviceDefinition.address = unit->address();
        Tarnhollow::ControllerManager& manager = *ControlServices::getCtrlMgr();
        // The factory is replaced before connectDevice() runs, so that the device made for this
        // connection can be remembered. Only a weak pointer is kept, so the fixture does not
        // prolong the device's life.
        manager.setConnectionFactory([this](Tarnhollow::ControllerManager& m, Tarnhollow::NetPath const& node) {
            auto device = std::make_shared<Tarnhollow::TarnhollowConsoleDevice>(m, node, "19272");
            link = device;
            return device;
        });
        Tarnhollow::NetPath node;
        node.setNode(unit->address());
        manager.connectDevice(node);
        // Tests begin with the link up and a status of 0. A fatal failure here makes GoogleTest
        // skip the test body but still run TearDown.
        ASSERT_TRUE(frame([&] { return manager.isConnected(node) && manager.getDeviceStatus(node) == 0; }));
        // The hook counts the rebuilds and checks that the layer handed over is the one on show.
        ScreenTable::setOnOffRebuild([this](ControlLayer& home) {
            ++onOffRebuilds;
            EXPECT_EQ(&home, mainScene->getCurrentLayer());
        });
        ScreenTable::setPresetReset([this] { ++presetResets; });
    }
    void TearDown() override {
        // The probes' bindings go first, while the manager and the unit they were made for still
        // exist; the scene, the manager and the unit follow in that order.
        _probes.clear();
        SceneTest::TearDown();
        ControlServices::getCtrlMgr()->stop();
        unit.reset();
        // The shared settings were read from the folder about to be deleted, so they are dropped
        // to keep the next test from inheriting them.
        fw::CCUserDefault::purgeSharedUserDefault();
        // With an error code remove_all reports a failure instead of throwing, so a leftover
        // folder does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(_settings, ec);
    }
    // SetUp asks this while building the unit's table; a derived fixture returns false to run
    // without the current preset variable.
    virtual bool withCurrentPreset() const { return true; }
    /// The connection to the unit, once the manager has made it.
    std::weak_ptr<Tarnhollow::TarnhollowConsoleDevice> link;

    /// Runs frames until the condition holds (hang guard of 10 s).
    bool frame(std::function<bool()> const& condition) {
        // Every wait in this fixture goes through here, so the scene keeps being stepped while a
        // test waits for the network.
        return frameUntil([this] { step(); }, condition);
    }
    /// Connects the scene as the discovery screen does, and waits for the unit's first reports.
    void connect() {
        mainScene->onConnect();
        // The probes subscribe before the test starts counting: a subscription reply is a report too.
        for (auto const& path : {kWizardState, kWizardExit, kChanged}) probe(path);
        step();
        SignalChain const& chain = mainScene->getSignalChain();
        // The two conditions cover separate paths: the name needs the preset number 12 to have
        // arrived before its slot can be read, and geqMode becomes 1 once kFullChain has been
        // parsed.
        ASSERT_TRUE(frame([&] { return inside().presetName == "Club Night" && chain.geqMode == 1; }))
            << "preset " << inside().presetNumber << " '" << inside().presetName << "' geq " << chain.geqMode
            << " errors " << (errors.empty() ? std::string() : errors[0]);
    }
    /// The unit changes a text state variable; returns once the scene's frame has applied it.
    void unitReports(std::string const& path, std::string const& text) {
        // The configuration string is the one path that is waited for through the scene itself and
        // not through a probe.
        if (path == kConfigString) {
            // A probe of its own would subscribe the string a second way and double every report;
            // the scene shows it took the string by storing it, or by reporting it.
            const size_t reported = errors.size();
            // A good string ends the wait by being stored and a bad one by adding an error.
            // Sending the text already stored can meet the condition before the report is handled,
            // so callers that need a fresh report send a different text.
            unit->changeValue(path, "", {text});
            ASSERT_TRUE(frame([&] {
                return mainScene->getSignalChain().wizardHelper.getStoredConfigString() == text ||
                       errors.size() > reported;
            })) << text;
            return;
        }
        // The reference stays good across later calls because std::map does not move its elements
        // when others are inserted.
        std::string& seen = probe(path);
        unit->changeValue(path, "", {text});
        // This compares values and not arrivals: if the probe already holds the text, the wait can
        // end without a new report. Tests that need a real change therefore move the variable to
        // another value first.
        ASSERT_TRUE(frame([&] { return seen == text; }))
            << path << " = " << text << " seen '" << seen << "' unit '" << unit->variable(path).text << "'";
    }
    void unitReportsPreset(int number) {
        // The wait looks at the number the scene holds internally. For slot 150 that becomes 150
        // although GetPresetNum() returns 0, so waiting on the public getter would time out.
        unit->changeValue(kCurrentPreset, "\\f", {std::to_string(number)});
        ASSERT_TRUE(frame([&] { return inside().presetNumber == number; })) << number;
    }

    /// Ends the probes' own subscriptions.
    void dropProbes() { _probes.clear(); }

    std::unique_ptr<fakeunit::FakeUnit> unit;
    // These counters run for the whole test, connecting included, so tests take a copy beforehand
    // and compare differences.
    int onOffRebuilds = 0;
    int presetResets = 0;

private:
    /// A second binding on the same mirror: its value arrives in the same frame as the scene's.
    std::string& probe(std::string const& path) {
        auto found = _probes.find(path);
        if (found != _probes.end()) return found->second.value;
        // The entry is created in the map before the binding is made, because the binding is given
        // the address of its value and that address must not change later.
        Probe& p = _probes[path];
        // The fixture's paths have no node: their first element is the virtual device.
        Tarnhollow::NetPath full;
        full.parse(path, Tarnhollow::NetPath::NP_CONSOLE, false);
        full.setNode(unit->address());
        p.binding.reset(OV4GuiSVString::create(*ControlServices::getCtrlMgr(), full, &p.value, CT_SUBSCRIBE));
        // Waiting for the first value here keeps the subscription's reply from being mistaken for
        // a change the test makes afterwards. The outcome is not checked; a probe that got nothing
        // shows up in the caller's own wait.
        frame([&] { return p.binding->hasValue(); });
        return p.value;
    }
    // Members are destroyed in reverse order, so the binding goes before the string it writes
    // into. Swapping the two would leave it pointing at a dead string for a moment.
    struct Probe {
        std::string value;
        std::unique_ptr<OV4GuiSVString> binding;
    };
    std::map<std::string, Probe> _probes;
    std::string _settings;
};

// Each row puts the scene on a screen and wizard page, lets the unit report one state name and
// checks where the scene ends up and whether a new screen was created.
TEST_F(MainSceneUnitTest, TheUnitsWizardStateDrivesTheWizardScreenByTheStateTable) {
    connect();
    struct Case {
        const char* name;
        int screen;
        int wizardState;
        const char* exit;
        const char* reported;
        int screenAfter;
        int wizardAfter;
        bool rebuilt;
    };
    // The target can depend on the page as well as the name. "Inactive" leads from page 60 to 104
    // and from page 95 to 103, leaves 103 alone, and with WizardExit at "Yes" goes home to screen
    // 3 with wizard state 0.
    const Case cases[] = {
        {"StartAutoEQ on the home screen", 3, 0, "No", "StartAutoEQ", 20, 2, true},
        {"GetReferenceClip on page 17", 20, 17, "No", "GetReferenceClip", 20, 18, true},
        {"WizardComplete on page 45", 20, 45, "No", "WizardComplete", 20, 103, true},
        {"WizardComplete without a wizard page", 3, 0, "No", "WizardComplete", 3, 0, false},
        {"the state of the page shown", 20, 17, "No", "GetReferenceNoMic", 20, 17, false},
        {"Inactive on set-up page 60", 20, 60, "No", "Inactive", 20, 104, true},
        {"Inactive on feedback page 95", 20, 95, "No", "Inactive", 20, 103, true},
        {"Inactive on the main menu", 20, 103, "No", "Inactive", 20, 103, false},
        {"Inactive after WizardExit Yes", 20, 60, "Yes", "Inactive", 3, 0, true},
        {"a name outside the table", 20, 17, "No", "SomethingNew", 20, 17, false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Going through "Idle" makes the report under test a real change even when two rows in a
        // row use the same name, as the "Inactive" rows do. It comes before show(), so the row's
        // starting page is set last.
        unitReports(kWizardState, "Idle");
        // The exit flag has to be in place before the state is reported, because the scene reads
        // it when "Inactive" arrives.
        unitReports(kWizardExit, c.exit);
        show(c.screen, 0, c.wizardState);
        ASSERT_EQ(mainScene->getCurrentScreen(), c.screen);
        ASSERT_EQ(mainScene->getCurrentWizardState(), c.wizardState);
        // Creations are counted from here, after show() has built the starting screen, so only
        // those caused by the report count.
        const int created = log.created;

        unitReports(kWizardState, c.reported);
        // A screen change is requested first and carried out in a later frame, so one more frame
        // is run before looking.
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), c.screenAfter);
        EXPECT_EQ(mainScene->getCurrentWizardState(), c.wizardAfter);
        EXPECT_EQ(log.created > created, c.rebuilt);
    }
}

// Feeds one configuration string after another to the same scene. Nothing is reset between rows,
// so a row also shows that values derived from the previous string are replaced: after the full
// chain, geqMode goes from 1 to 2 and the first PEQ from 2 to 0.
TEST_F(MainSceneUnitTest, TheSignalChainIsDerivedFromTheUnitsConfigurationString) {
    connect();
    // For geq and mixer, 1 means the stereo block is in the chain and 2 that it is not. The peq
    // entries stand for the high, mid and low outputs in that order.
    struct Case {
        const char* name;
        std::string config;
        int geq;
        int mixer;
        int crossover;
        int peq[3];
    };
    const std::string head = "PRESET,Main,AUDIOPATH,";
    // Crossover codes: one band gives 1, or 2 with a mono sub; two bands give 3, or 4 with a mono
    // sub; three bands or no count give 5; four bands or no crossover give 0. PEQ types 0, 1 and 2
    // become 2, 3 and 1, and an output without a PEQ or with type 7 gets 0.
    const Case cases[] = {
        {"full chain", kFullChain, 1, 1, 1, {2, 0, 0}},
        {"no GEQ, no mixer, one band with a mono sub",
         head + "CLASS,OrbitlineCrossover,Crossover,NumBands,1,MonoSub,1,NumSlots,1",
         2,
         2,
         2,
         {0, 0, 0}},
        {"two bands",
         head + "CLASS,OrbitlineCrossover,Crossover,NumBands,2,MonoSub,0,NumSlots,1",
         2,
         2,
         3,
         {0, 0, 0}},
        {"two bands with a mono sub",
         head + "CLASS,OrbitlineCrossover,Crossover,NumBands,2,MonoSub,1,NumSlots,1",
         2,
         2,
         4,
         {0, 0, 0}},
        {"three bands",
         head + "CLASS,OrbitlineCrossover,Crossover,NumBands,3,MonoSub,1,NumSlots,1",
         2,
         2,
         5,
         {0, 0, 0}},
        {"bands not given count three",
         head + "CLASS,OrbitlineCrossover,Crossover,NumSlots,1",
         2,
         2,
         5,
         {0, 0, 0}},
        {"four bands are no layout",
         head + "CLASS,OrbitlineCrossover,Crossover,NumBands,4,NumSlots,1",
         2,
         2,
         0,
         {0, 0, 0}},
        {"PEQ types of the three outputs",
         head + "CLASS,OrbitlinePEQ,High Outputs PEQ,PEQType,0,NumChans,2,CLASS,OrbitlinePEQ,Mid Outputs "
                "PEQ,PEQType,1,"
                "NumChans,2,CLASS,OrbitlinePEQ,Low Outputs PEQ,PEQType,2,NumChans,2",
         2,
         2,
         0,
         {2, 3, 1}},
        {"a PEQ type outside the three",
         head + "CLASS,OrbitlinePEQ,Mid Outputs PEQ,PEQType,7,NumChans,2",
         2,
         2,
         0,
         {0, 0, 0}},
        {"a PEQ without its type counts type 0",
         head + "CLASS,OrbitlinePEQ,Low Outputs PEQ,NumChans,2",
         2,
         2,
         0,
         {0, 0, 2}},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // The first row repeats what connect() already had applied, so it checks the state after
        // connecting; every later row differs from the one before and is parsed anew.
        unitReports(kConfigString, c.config);
        EXPECT_EQ(mainScene->getSignalChain().geqMode, c.geq);
        EXPECT_EQ(mainScene->getSignalChain().mixerMode, c.mixer);
        EXPECT_EQ(mainScene->getSignalChain().crossoverConfig, c.crossover);
        EXPECT_EQ(mainScene->getSignalChain().outputPeqTypes[0], c.peq[0]);
        EXPECT_EQ(mainScene->getSignalChain().outputPeqTypes[1], c.peq[1]);
        EXPECT_EQ(mainScene->getSignalChain().outputPeqTypes[2], c.peq[2]);
    }
    // Odd values such as four bands or PEQ type 7 are accepted as strings; none of them counts as
    // a parse error.
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainSceneUnitTest, AConfigurationStringThatDoesNotParseIsReportedAndChangesNothing) {
    connect();
    // The string stops after the class name, where the good strings go on with an instance name
    // and its parameters.
    unitReports(kConfigString, "PRESET,Main,AUDIOPATH,CLASS,OrbitlineGEQ");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Error parsing config : "), std::string::npos) << errors[0];
    // These are still the values of kFullChain: stereo GEQ, stereo mixer, one band with stereo
    // subs, and PEQ type 0 stored as 2.
    EXPECT_EQ(mainScene->getSignalChain().geqMode, 1);
    EXPECT_EQ(mainScene->getSignalChain().mixerMode, 1);
    EXPECT_EQ(mainScene->getSignalChain().crossoverConfig, 1);
    EXPECT_EQ(mainScene->getSignalChain().outputPeqTypes[0], 2);
    // The parsed objects survive as well as the derived numbers, so a failed parse must not clear
    // the helper before it knows the new string is good.
    EXPECT_NE(inside().signalChain.wizardHelper.pcFindPoFromName("StereoGEQ"), nullptr);
    EXPECT_EQ(mainScene->getSignalChain().wizardHelper.getStoredConfigString(), kFullChain);

    // The link keeps delivering: the next good string is taken.
    unitReports(kConfigString, kWithoutGeq);
    EXPECT_EQ(mainScene->getSignalChain().geqMode, 2);
}

TEST_F(MainSceneUnitTest, AChangedChainSendsTheUserHomeFromTheScreensItInvalidates) {
    connect();
    show(MainScene::SCREEN_GEQ);
    // geqMode goes from 1 to 2 here, which takes away the block the GEQ screen edits.
    unitReports(kConfigString, kWithoutGeq);
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 3);

    // On the home screen the same kind of change rebuilds its on/off bindings instead.
    const int rebuilds = onOffRebuilds;
    unitReports(kConfigString, kFullChain);
    EXPECT_EQ(onOffRebuilds, rebuilds + 1);
    EXPECT_EQ(mainScene->getCurrentScreen(), 3);

    // Compared with kFullChain this changes the crossover from 1 to 3 and also drops the GEQ, the
    // mixer and the high PEQ.
    const std::string twoBands =
        "PRESET,Main,AUDIOPATH,CLASS,OrbitlineCrossover,Crossover,NumBands,2,NumSlots,1";
    for (int screen : {16, 17, 18, 19}) {
        // The full chain is restored in each round; without it the second round would report a
        // string the scene already has, and nothing would change.
        unitReports(kConfigString, kFullChain);
        show(screen, 1);
        unitReports(kConfigString, twoBands);
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), 3) << screen;
    }
}

TEST_F(MainSceneUnitTest, EveryConfigurationReportResubscribesTheScreenUnlessItSentTheUserHome) {
    connect();
    show(MainScene::SCREEN_COMPRESSOR);
    const int before = log.resubscribed;
    // The trailing comma makes the text differ from the stored one, so the scene does not pass it
    // over as a repetition, and the wait in unitReports() sees this very report.
    unitReports(kConfigString, kFullChain + ",");  // reported again, not changed in substance
    step();
    EXPECT_EQ(log.resubscribed, before + 1);

    show(MainScene::SCREEN_GEQ);
    const int onGeq = log.resubscribed;
    unitReports(kConfigString, kWithoutGeq);
    step();
    EXPECT_EQ(mainScene->getCurrentScreen(), 3);
    // The old screen is being replaced, so the count must stay where it was although the chain did
    // change.
    EXPECT_EQ(log.resubscribed, onGeq);
}

TEST_F(MainSceneUnitTest, AConfigurationReportedAgainUnchangedChangesNothing) {
    connect();
    // The scene has applied the string; the unit now repeats it word for word. A later report on
    // the same connection shows the repetitions were handled.
    struct Case {
        int screen;
        const char* changed;
    };
    // The mark starts as "Unchanged", so the rows use "Changed" and then "Unchanged": each is a
    // new value, and its arrival proves the earlier reports were worked through.
    const Case cases[] = {{MainScene::SCREEN_HOME, "Changed"}, {MainScene::SCREEN_COMPRESSOR, "Unchanged"}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.screen);
        show(c.screen);
        const int resubscribed = log.resubscribed;
        const int rebuilds = onOffRebuilds;
        // pushReports() sends the value the unit already holds, which changeValue() followed by a
        // wait could not tell apart from no report.
        for (int i = 0; i < 3; ++i) unit->pushReports(kConfigString);
        unitReports(kChanged, c.changed);
        step();
        EXPECT_EQ(log.resubscribed, resubscribed);
        EXPECT_EQ(onOffRebuilds, rebuilds);
        EXPECT_EQ(mainScene->getSignalChain().geqMode, 1);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(MainSceneUnitTest, AUnitThatFallsSilentSendsTheSceneBackToDiscovery) {
    connect();
    show(MainScene::SCREEN_HOME);
    ASSERT_EQ(mainScene->getCurrentScreen(), MainScene::SCREEN_HOME);
    // The menu bar's meters keep polling; from now on nothing answers them.
    auto device = link.lock();
    ASSERT_TRUE(device);
    // The timeout is shortened to 300 ms so that the loss is noticed well inside the 10 s guard of
    // frame().
    device->setPollTimeout(std::chrono::milliseconds(300));
    unit->setSilentAfterLogin(true);
    ASSERT_TRUE(frame([&] { return mainScene->getCurrentScreen() == MainScene::SCREEN_DISCOVERY; }));
}

TEST_F(MainSceneUnitTest, ALostConnectionIsSaidOnTheDiscoveryScreenItDropsTo) {
    // The real discovery screen and its message box are built in this test, so the fonts they use
    // have to be registered first.
    font("Fonts/HelNeueLight30.fnt");
    font("Fonts/HelMid24pt.fnt");
    font("Fonts/HelMid15pt.fnt");
    Tarnhollow::TarnhollowConsoleDiscovery::Timing stepped;
    stepped.stepped = true;  // the discovery screen sends no query
    DiscoLayer::setDiscoveryTiming(stepped);
    // A real DiscoLayer is created for this screen id, because the test needs its message box.
    ScreenTable::setCreator(MainScene::SCREEN_DISCOVERY, [] { return DiscoLayer::create(); });
    // The name is set before the connection is lost, since it becomes part of the message:
    // "Connection to Stage Left lost".
    ControlServices::_deviceDefinition.name = "Stage Left";
    connect();
    show(MainScene::SCREEN_HOME);
    auto device = link.lock();
    ASSERT_TRUE(device);
    device->setPollTimeout(std::chrono::milliseconds(300));
    unit->setSilentAfterLogin(true);
    ASSERT_TRUE(frame([&] { return mainScene->getCurrentScreen() == MainScene::SCREEN_DISCOVERY; }));
    auto* discovery = dynamic_cast<DiscoLayer*>(mainScene->getCurrentLayer());
    ASSERT_NE(discovery, nullptr);
    ASSERT_NE(discovery->getMessageBox(), nullptr);
    // At 60 frames a second 120 steps make the two seconds; the message must still be up after
    // them and wait for the user.
    for (int i = 0; i < 120; ++i) step();  // two seconds of searching beneath it
    fw::CCString* shown = discovery->getMessageBox()->getTitleForState(fw::extension::CCControlStateNormal);
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(shown->getCString(), "Connection to Stage Left lost");
    EXPECT_TRUE(discovery->getMessageBox()->awaitsDismissal());

    // The timing is set on the class and not on one screen, so it is put back for the tests that
    // follow.
    DiscoLayer::setDiscoveryTiming({});
}

// Runs the same fixture against a unit whose table has no current preset, so no preset number is
// ever reported.
class MainSceneWithoutPresetTest : public MainSceneUnitTest {
protected:
    bool withCurrentPreset() const override { return false; }
};

TEST_F(MainSceneWithoutPresetTest, BeforeTheFirstCurrentPresetReportNoConfigurationResubscribes) {
    // connect() cannot be used here: it waits for the name "Club Night", which needs a preset
    // number.
    mainScene->onConnect();
    ASSERT_TRUE(frame([&] { return mainScene->getSignalChain().geqMode == 1; }));
    show(MainScene::SCREEN_COMPRESSOR);
    const int before = log.resubscribed;
    unitReports(kConfigString, kWithoutGeq);
    step();
    // A number of -1 means no preset has been reported yet. The new string is still stored and
    // parsed in that state, but the screen is not resubscribed.
    EXPECT_EQ(inside().presetNumber, -1);
    EXPECT_EQ(log.resubscribed, before);
}

TEST_F(MainSceneUnitTest, ThePresetShownFollowsTheCurrentPresetItsNameAndItsChangedMark) {
    connect();
    EXPECT_EQ(mainScene->GetPresetNum(), 12);
    EXPECT_EQ(mainScene->GetPresetName(), "Club Night");
    EXPECT_EQ(mainScene->GetPresetState(), 0);
    struct Case {
        int number;
        const char* changed;
        int state;
        int shownNumber;
        const char* shownName;
    };
    // A "Changed" mark gives state 2 whatever the slot. Without it slot 12 gives 0 and slots 80
    // and 150 give 1. Slot 150 is also shown as number 0 with no name.
    const Case cases[] = {
        {80, "Unchanged", 1, 80, "Factory Hall"},
        {80, "Changed", 2, 80, "Factory Hall"},
        {12, "Changed", 2, 12, "Club Night"},
        {12, "Unchanged", 0, 12, "Club Night"},
        {150, "Unchanged", 1, 0, ""},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.number);
        unitReportsPreset(c.number);
        unitReports(kChanged, c.changed);
        // This waits for the name held internally, which for slot 150 is "Out of range". The empty
        // name checked below is therefore the getter's doing and not a report still on its way.
        ASSERT_TRUE(frame([&] { return inside().presetName == unit->variable(presetName(c.number)).text; }));
        EXPECT_EQ(mainScene->GetPresetState(), c.state);
        EXPECT_EQ(mainScene->GetPresetNum(), c.shownNumber);
        EXPECT_EQ(mainScene->GetPresetName(), c.shownName);
    }
    // A renamed slot shows its new name.
    unitReportsPreset(12);
    unitReports(presetName(12), "Late Show");
    EXPECT_EQ(mainScene->GetPresetName(), "Late Show");
}

// Covers the opposite direction, from the scene's setters to the lines and variables seen on the
// unit.
TEST_F(MainSceneUnitTest, TheWizardWritesGoToTheUnit) {
    connect();
    struct Case {
        std::function<void(MainScene&)> write;
        const char* event;
    };
    const Case cases[] = {{[](MainScene& s) { s.setWizardEventNext(); }, "Next"},
                          {[](MainScene& s) { s.setWizardEventPrevious(); }, "Previous"},
                          {[](MainScene& s) { s.setWizardEventCancel(); }, "Cancel"}};
    // The unit acts on each event and then reads "None" again: look for the write itself.
    auto received = [&](std::string const& event) {
        // All lines since the start are searched, which works because each event is written once
        // in this test and the three names differ.
        for (auto const& line : unit->receivedLines())
            if (line.text == "set \"" + kWizardEvent + "\\$\" \"" + event + "\"") return true;
        return false;
    };
    for (auto const& c : cases) {
        c.write(*mainScene);
        EXPECT_TRUE(frame([&] { return received(c.event); })) << c.event;
    }
    mainScene->setWizardStateSV("StartSetupWizard");
    // First the write must reach the unit's table; the wait after it covers the way back, where
    // the state name leads to screen 20 and wizard state 47.
    EXPECT_TRUE(frame([&] { return unit->variable(kWizardState).text == "StartSetupWizard"; }));
    // The unit reports its new state back, and the scene follows it to the wizard's page.
    EXPECT_TRUE(frame(
        [&] { return mainScene->getCurrentScreen() == 20 && mainScene->getCurrentWizardState() == 47; }));
}

TEST_F(MainSceneUnitTest, LeavingForDiscoveryUnbindsTheSceneAndClearsWhatItDerived) {
    connect();
    show(MainScene::SCREEN_HOME);
    // Checked beforehand so that the null checks below show a release and not a binding that was
    // never made.
    ASSERT_NE(inside().configStringSV, nullptr);
    // The probes subscribe to some of the same paths, so the unit would still count those as
    // subscribed after the scene has let go.
    dropProbes();

    show(MainScene::SCREEN_DISCOVERY);
    EXPECT_EQ(inside().configStringSV, nullptr);
    EXPECT_EQ(inside().wizardStateSV, nullptr);
    EXPECT_EQ(inside().wizardExitSV, nullptr);
    EXPECT_EQ(inside().wizardEventSV, nullptr);
    EXPECT_EQ(inside().currentPresetSV, nullptr);
    EXPECT_EQ(inside().changedSV, nullptr);
    EXPECT_EQ(inside().presetNameSV, nullptr);
    EXPECT_EQ(mainScene->getSignalChain().geqMode, 0);
    EXPECT_EQ(mainScene->getSignalChain().mixerMode, 0);
    EXPECT_EQ(mainScene->getSignalChain().crossoverConfig, 0);
    EXPECT_EQ(mainScene->getSignalChain().outputPeqTypes[0], 0);
    // The scene returns to the state before any report: -1 for the number and 0 for the derived
    // modes, which differs from the 2 that means a block is absent.
    EXPECT_EQ(inside().presetNumber, -1);
    EXPECT_EQ(inside().presetName, "");
    EXPECT_EQ(mainScene->GetPresetName(), "");
    EXPECT_FALSE(mainScene->getMenuBar()->getMiniMeters()->isSubscribed());
    // Unsubscribing travels over the link, so the unit learns of it some frames after the bindings
    // are gone.
    EXPECT_TRUE(frame([&] {
        return !unit->isSubscribed(kConfigString, "\\$") && !unit->isSubscribed(kWizardState, "\\$") &&
               !unit->isSubscribed(kCurrentPreset, "\\f");
    }));

    // Reports that still arrive change nothing now.
    unit->changeValue(kConfigString, "", {kWithoutGeq});
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(mainScene->getSignalChain().geqMode, 0);
}

TEST_F(MainSceneUnitTest, ConnectingChecksTheFirmwareOnlyWhenTheSettingAsksForIt) {
    for (bool check : {false, true}) {
        SCOPED_TRACE(check);
        fw::CCUserDefault::sharedUserDefault()->setBoolForKey("checkOnstart", check);
        // Both records are cleared or copied here so that each pass judges its own connect alone.
        firmware.started.clear();
        const int resets = presetResets;
        // Going back to discovery unbinds the scene, so the second pass connects from scratch like
        // the first.
        show(MainScene::SCREEN_DISCOVERY);

        // onConnect() is called directly and not through connect(), because the checks below look
        // at what it has done before any frame runs: screen 3 is requested at once but becomes
        // current only after step().
        mainScene->onConnect();
        EXPECT_EQ(firmware.started,
                  check ? std::vector<updatePhase>{PHASE_CHECK_AT_CONNECT} : std::vector<updatePhase>{});
        EXPECT_EQ(presetResets, resets + 1);
        EXPECT_EQ(mainScene->getRequestedScreen(), 3);
        EXPECT_NE(inside().configStringSV, nullptr);
        EXPECT_NE(inside().wizardEventSV, nullptr);
        EXPECT_NE(inside().changedSV, nullptr);
        EXPECT_TRUE(mainScene->getMenuBar()->getMiniMeters()->isSubscribed());
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), 3);
    }
}

TEST_F(MainSceneUnitTest, ASecondSubscribeKeepsTheBindingsItHas) {
    connect();
    // The addresses are compared afterwards; a subscribe() that made its bindings anew would
    // replace these objects.
    OV4GuiSVString* config = inside().configStringSV.get();
    auto* preset = inside().currentPresetSV.get();
    mainScene->subscribe();
    EXPECT_EQ(inside().configStringSV.get(), config);
    EXPECT_EQ(inside().currentPresetSV.get(), preset);
    EXPECT_TRUE(mainScene->getMenuBar()->getMiniMeters()->isSubscribed());
}

}  // namespace

// A damaged settings file is set aside under a ".bad" name, and the first connect after that tells
// the user. The second connect must add neither a box nor an error.
TEST_F(MainSceneUnitTest, AnUnreadableSettingsFileIsShownOnceAtTheNextConnect) {
    // Counts the active message boxes among the scene's direct children; a child of another type
    // makes the cast null and adds 0.
    auto messageBoxes = [&] {
        int shown = 0;
        fw::CCObject* child = nullptr;
        CCARRAY_FOREACH(mainScene->getChildren(), child) {
            auto* box = dynamic_cast<RZ4MessageBox*>(child);
            shown += box && box->isActive() ? 1 : 0;
        }
        return shown;
    };
    const std::string file = std::string(std::getenv("XDG_CONFIG_HOME")) + "/rz4control/UserDefault.xml";
    std::filesystem::create_directories(std::filesystem::path(file).parent_path());
    // The closing tag comes before any opening one, so this is not well-formed XML. The temporary
    // stream closes at the end of the statement, which puts the text on disk before the settings
    // are read again.
    std::ofstream(file) << "</a><userDefaultRoot><a>";
    // Without the purge the settings already in memory would be used and the damaged file would
    // not be read.
    fw::CCUserDefault::purgeSharedUserDefault();
    errors.clear();

    // The message box needs the built fonts; this fixture runs without assets otherwise.
    fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(std::string(RZ4_BINARY_DIR) + "/resources");
    fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
    mainScene->onConnect();
    EXPECT_EQ(messageBoxes(), 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(file + ".bad"), std::string::npos) << errors[0];
    EXPECT_TRUE(std::filesystem::exists(file + ".bad"));

    mainScene->onConnect();
    // The box from the first connect is still up, so a count of 1 means that no second one was
    // added.
    EXPECT_EQ(messageBoxes(), 1) << "told once";
    EXPECT_EQ(errors.size(), 1u);
}
