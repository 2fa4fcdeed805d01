// What happens around an edit, in the real executable under a virtual X server against the
// demonstration unit served by a fake unit on its own loopback address, by key and touch events: a
// tap beside an open drop-down list only closes it, Escape after another client's change shows the
// unit's figure as it is then, Tab into the next delay box keeps it selected through the unit's
// answer, a refused figure (or proxy address) comes back selected in its box with the focus, and the
// discovery grid keeps its units through a login given up. What the unit received is read from the fake
// unit's log, what the screen showed from frame dumps; each moment is kept as a screenshot in the output
// folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"
#include "tools/fakeunit/UnitVariable.h"

namespace {

using apptest::Application;
using apptest::delayText;
using apptest::delayWrites;
using apptest::demoUnit;
using apptest::kBackLine;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::kToHomeSettled;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::textsByComponent;
using apptest::underXvfb;
using apptest::writesTo;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

const std::string kGenerator = R"(\\Preset\SignalGenerator\SV\Signal Generator)";
const std::string kPolarity = R"(\\Preset\Crossover\SV\Band_1_Polarity)";
const std::string kLowPassSlope = R"(\\Preset\Crossover\SV\Band_1_LPType)";

/// Script steps to the input delay screen, once its boxes show the unit's 10 ms.
const std::string kToInputDelay = kToHomeSettled +
                                  "wait-shown PreDelay\ntouch-id PreDelay\nwait-screen 15 30\n"
                                  "wait-value \"" +
                                  kBackLine + "\" \"" + delayText(10.0) + "\" 60\nwait-text 10.00\n";

/// The step that waits until the unit holds a delay of `ms` milliseconds.
std::string awaitDelay(double ms) {
    return "wait-value \"" + kBackLine + "\" \"" + delayText(ms) + "\" 60\n";
}

/// The "set" lines the unit received for the back-line delay, as their values.
std::vector<std::string> delaysSent(fakeunit::FakeUnit const& unit) {
    return writesTo(unit, kBackLine);
}

TEST(EditsEndToEnd, ATapBesideAnOpenListOnlyClosesIt) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-edits-beside-list-dirs");
    const std::string generatorShot = outputFile("end-to-end-edits-beside-type-list.png");
    const std::string crossoverShot = outputFile("end-to-end-edits-beside-slope-list.png");
    const std::string script = (scratch / "script.txt").string();
    // Each control beside its list is tapped twice: the first tap only closes the list, the second
    // presses it, once.
    std::ofstream(script) << kToHomeSettled
                          << "wait-shown Content\ntouch-id SignalGenerator\nwait-screen 12\n"
                             "wait-value \"" +
                                 kGenerator +
                                 "\" Off\n"
                                 "wait-update\n"
                                 "touch-id Type\nwait-update\n"
                                 "touch-id OnOffButton   # beside the open list\n"
                                 "wait-update\nwait-update\n"
                                 "screenshot "
                          << generatorShot
                          << "\ntouch-id OnOffButton\n"
                             "wait-value \"" +
                                 kGenerator +
                                 "\" On\n"
                                 "touch-tile Home\nwait-screen 3 30\n"
                                 "wait-shown Content\ntouch-id Crossover\nwait-screen 16\n"
                                 "touch-id LockUnlockButton\nwait-dialog\n"
                                 "touch 434 318          # the warning's OK\n"
                                 "wait-no-dialog\nwait-update\n"
                                 "touch-id LPSlopeType\nwait-update\n"
                                 "touch-id ButtonPolarityInverted   # beside the open list\n"
                                 "wait-update\nwait-update\n"
                                 "screenshot "
                          << crossoverShot
                          << "\ntouch-id ButtonPolarityInverted\n"
                             "wait-value \"" +
                                 kPolarity +
                                 "\" Inverted\n"
                                 "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(writesTo(unit, kGenerator), std::vector<std::string>{"1"}) << "only the second tap";
    EXPECT_EQ(writesTo(unit, kPolarity), std::vector<std::string>{"1"}) << "only the second tap";
    EXPECT_EQ(writesTo(unit, R"(\\Preset\SignalGenerator\SV\Type)"), std::vector<std::string>{});
    EXPECT_EQ(writesTo(unit, kLowPassSlope), std::vector<std::string>{});
}

// Another client moves the delay while the user types in a box; Escape then shows the unit's figure
// as it is, not the one from before the edit.
TEST(EditsEndToEnd, EscapeAfterAnotherClientsChangeShowsTheUnitsFigure) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-edits-escape-dirs");
    const std::string shot = outputFile("end-to-end-edits-escape-after-report.png");
    const std::string shown = outputFile("end-to-end-edits-escape-after-report.txt");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToInputDelay
                          << "touch-id TextBoxMS\nwait-focus TextBoxMS\nkey ctrl+a\ntype 7\nwait-text 7\n"
                             "say typed\n"
                          << awaitDelay(60.0)
                          << "wait-text 67.52         # the feet follow the other client's change\n"
                             "key escape\nwait-focus\nwait-text 60.00\n"
                             "wait-update\nwait-update\nwait-update\n"
                             "frames "
                          << shown << "\nscreenshot " << shot << "\nsay done\nquit\n";
    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const bool typed = app.waitForLine("script: typed", kReachGuard);
    if (typed) unit.changeValue(kBackLine, "\\$", {"60ms"});
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(typed) << app.output();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    EXPECT_EQ(textsByComponent(shown)["TextBoxMS"], std::vector<std::string>{"60.00"}) << "and it stays so";
    EXPECT_EQ(delayWrites(unit), std::vector<std::string>{}) << "Escape sent nothing";
}

// Tab sends the milliseconds and selects the feet; the unit's answer fills the feet box, which stays
// selected, so "3" replaces it and is what goes out.
TEST(EditsEndToEnd, TabIntoTheNextDelayBoxThenTheUnitsAnswerThenThreeSendsThree) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-edits-tab-dirs");
    const std::string shot = outputFile("end-to-end-edits-tab-after-answer.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToInputDelay
                          << "touch-id TextBoxMS\nwait-focus TextBoxMS\nkey ctrl+a\ntype 12.5\n"
                             "key tab\nwait-focus TextBoxFT\n"
                          << awaitDelay(12.5)
                          << "wait-text 14.07         # the unit's answer, in the box Tab selected\n"
                             "wait-update\nwait-selected TextBoxFT yes\n"
                             "screenshot "
                          << shot << "\ntype 3\nwait-text 3\nkey return\n"
                          << awaitDelay(3.0 / fakeunit::UnitVariable::kFeetPerMs) << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(delaysSent(unit), (std::vector<std::string>{"12.5ms", "3ft"}));
}

// A refused figure stays in its box, all selected, and has the focus once its message is closed:
// one key mends it.
TEST(EditsEndToEnd, ARefusedFigureLeavesItsTextSelectedInTheFocusedBox) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-edits-refused-dirs");
    const std::string shot = outputFile("end-to-end-edits-refused-selected.png");
    const std::string shown = outputFile("end-to-end-edits-refused-selected.txt");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToInputDelay
                          << "touch-id TextBoxMS\nwait-focus TextBoxMS\nkey ctrl+a\ntype abc\nkey return\n"
                             "wait-message \"abc\" is not part of a figure\n"
                             "key return          # closes the message\n"
                             "wait-focus TextBoxMS\nwait-selected TextBoxMS yes\nwait-text abc\n"
                             "wait-update\nframes "
                          << shown << "\nscreenshot " << shot << "\ntype 5\nkey return\n"
                          << awaitDelay(5.0) << "wait-focus\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(textsByComponent(shown)["TextBoxMS"], std::vector<std::string>{"abc"});
    EXPECT_EQ(delaysSent(unit), std::vector<std::string>{"5ms"}) << "only the mended figure";
}

// A refused proxy address stays in its box, selected, with the focus, and nothing is saved; one
// entry mends it. The proxy's login is not turned on without a user name and a password. A unit's
// long name keeps to its column, clear of the proxy's, and a tap on it says it whole.
TEST(EditsEndToEnd, ARefusedProxyAddressStaysSelectedInItsBoxUntilMended) {
    const std::string longName = "Balcony Left Rack RZ4 with a rather long instance name for testing";
    fakeunit::UnitTable table = demoUnit();
    table.attributes["\\\\Node\\AT\\Instance_Name"] = longName;
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-edits-proxy-dirs");
    const std::string shot = outputFile("end-to-end-edits-proxy-refused-selected.png");
    const std::string named = outputFile("end-to-end-edits-utilities-long-name.png");
    const std::string namedFrames = outputFile("end-to-end-edits-utilities-long-name.txt");
    const std::string whole = outputFile("end-to-end-edits-utilities-long-name-whole.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToUtilities << "touch-id ProxyIP\nwait-focus ProxyIP\n"
                          << "type my..proxy\nwait-text my..proxy\nkey return\n"
                          << "wait-text " << ProxySettings::kAddressLabel << "\nkey return\n"
                          << "wait-focus ProxyIP\nwait-selected ProxyIP yes\nwait-text my..proxy\n"
                          << "screenshot " << shot << "\n"
                          << "type myproxy.lan\nkey return\nwait-focus\nwait-update\n"
                          << "touch-id ProxyAuthentication\n"
                          << "wait-text Logging in to the proxy needs a user name and a password\n"
                          << "key return\nwait-update\nwait-selected ProxyAuthentication no\n"
                          << "frames " << namedFrames << "\nscreenshot " << named << "\n"
                          << "touch-id DeviceNameValue\nwait-message The unit's name\nwait-text " << longName
                          << "\nscreenshot " << whole << "\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(saved.proxyIP, "myproxy.lan") << "the mended address, and never the refused one";
    EXPECT_FALSE(saved.proxyAuthentication);

    const std::map<std::string, apptest::Frame> frames = apptest::readFrames(namedFrames);
    ASSERT_TRUE(frames.count("DeviceNameValue") && frames.count("ProxyEnable"));
    const apptest::Frame name = frames.at("DeviceNameValue"), proxy = frames.at("ProxyEnable");
    EXPECT_LT(name.x + name.w, proxy.x) << "the name keeps to its column";
    const std::vector<std::string> shown = textsByComponent(namedFrames)["DeviceNameValue"];
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("..."), std::string::npos) << shown[0];
}

// A login to a second unit given up at its password dialog restarts the discovery: the units listed
// stay in the grid meanwhile, the demonstration unit's tile among them.
TEST(EditsEndToEnd, TheGridKeepsItsUnitsThroughALoginGivenUpAtThePasswordDialog) {
    fakeunit::FakeUnit::Options demoAt;
    demoAt.address = "127.0.47.2";
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(demoAt);
    fakeunit::UnitTable lockedTable = demoUnit();
    lockedTable.password = "st4ge-left";
    fakeunit::FakeUnit::Options lockedAt;
    lockedAt.address = "127.0.47.3";
    fakeunit::FakeUnit locked(std::move(lockedTable));
    locked.start(lockedAt);
    const std::filesystem::path scratch = prepareRun("end-to-end-edits-grid-dirs");
    const std::string during = outputFile("end-to-end-edits-grid-during-login.png");
    const std::string after = outputFile("end-to-end-edits-grid-after-cancel.png");
    const std::string afterFrames = outputFile("end-to-end-edits-grid-after-cancel.txt");
    const std::string script = (scratch / "script.txt").string();
    // Tiles follow the units' addresses: 1000 the demonstration unit, 1001 the one with a password.
    std::ofstream(script)
        << "wait-screen 1\ntouch-id SearchForDevices\nwait-screen 2\n"
           "wait-node 1001 30\n"
           "touch-node 1001\n"
           "wait-text Enter password to login\nwait-dialog\n"
           "screenshot "
        << during
        << "\nkey escape            # Cancel\n"
           "wait-update           # the login is dropped and the discovery started again\n"
           "wait-update           # the grid is built anew, before the discovery's first query\n"
           "frames "
        << afterFrames << "\nwait-no-dialog\nwait-selected 1001 no   # no tile looks chosen\nscreenshot "
        << after << "\nsay done\nquit\n";
    Application app(
        underXvfb({"--interface", demoAt.address, "--interface", lockedAt.address, "--script", script}));
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    locked.stop();
    ASSERT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    // The tiles' texts, by the tag of their tile.
    auto texts = textsByComponent(afterFrames);
    EXPECT_EQ(texts["#1000"], (std::vector<std::string>{"Demo RZ4", demoAt.address}))
        << "the demonstration unit's tile stayed";
    EXPECT_EQ(texts["#1001"], (std::vector<std::string>{"Demo RZ4", lockedAt.address}));
    for (std::string const& text : texts["-"]) EXPECT_NE(text, "Searching for devices");
}

}  // namespace
