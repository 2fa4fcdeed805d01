// What number boxes take, in the real executable under a virtual X server against the demonstration
// unit served by a fake unit on its own loopback address: a figure typed key by key is taken whole
// or refused whole and said (a delay box never sends "1e3" as 13 ms, the proxy port never saves
// "8.5" as 85), an empty port ends its entry showing what is saved, the proxy is not turned on
// without an address, and an update's outcome holds the menu bar until its "OK". What the unit
// received is read from the fake unit, the proxy settings from the run's settings file, and what
// the screen showed from frame dumps; the refusals are kept as screenshots in the output folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "tests/app/AppRun.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"
#include "tools/fakeunit/UnitVariable.h"

namespace {

using apptest::delayText;
using apptest::delayWrites;
using apptest::demoUnit;
using apptest::kBackLine;
using apptest::kToHomeSettled;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::shownAmong;
using apptest::textsByComponent;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

// What could not be read is named, before what a port is.
const char* const kPortRefused =
    "\".\" is not part of a whole number. The proxy port must be a number from 1 to 65535";

/// Script steps that type `text` one key at a time, as a keyboard delivers it.
std::string keyByKey(std::string const& text) {
    std::string steps;
    for (char key : text) steps += std::string("type ") + key + "\n";
    return steps;
}

/// The proxy settings the run left in its settings file (prepareRun pointed the folder at it).
ProxySettings savedSettings() {
    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    return saved;
}

TEST(NumberEntryEndToEnd, ADelayFigureTheBoxCannotReadIsRefusedAndSaidAndNeverSentAsAnotherNumber) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = apptest::outputFile("end-to-end-delay-1e3-refused.png");
    const std::string left = apptest::outputFile("end-to-end-delay-left-refused.txt");
    const std::filesystem::path scratch = prepareRun("end-to-end-number-delay-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::string clear = apptest::keyPresses("backspace", 6);
    std::ofstream(script)
        << kToHomeSettled << "wait-shown PreDelay\ntouch-id PreDelay\nwait-screen 15 30\n"
        << "wait-value \"" << kBackLine << "\" \"" << delayText(10.0)
        << "\" 60\nwait-text 10.00\n"
        // "1e3" key by key and Return: refused whole, said, and the unit's figure shows again.
        << "touch-id TextBoxMS\n"
        << clear << keyByKey("1e3") << "wait-text 1e3\nkey return\n"
        << "wait-message \"e\" is not part of a figure\nkey return\n"
        << "wait-focus TextBoxMS\nwait-selected TextBoxMS yes\n"
        << "wait-text 1e3     # back in its box, to be mended\n"
        << "screenshot " << shot
        << "\nkey escape\nwait-update     # keys come a frame after taps\n"
        // A negative figure left by a touch on another box: the touch that ended it shows the
        // message, which stays for the next touch, Return or Escape; the figure waits in its box,
        // which has the focus again once the message is closed, until Escape.
        << "touch-id TextBoxFT\n"
        << clear << keyByKey("-5") << "wait-text -5\ntouch-id TextBoxMT\n"
        << "wait-message A delay is 0 to 112.5 ft\nwait-update\nwait-update\n"
        << "frames " << left
        << "\nkey escape\nwait-focus TextBoxFT\nkey escape\nwait-focus\n"
        // A figure it can read goes out, whole.
        << "touch-id TextBoxMS\n"
        << clear << keyByKey("20") << "key return\n"
        << "wait-value \"" << kBackLine << "\" \"" << delayText(20.0) << "\" 60\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    // Neither 13 ms (nor 1000), nor -5 ft: only the 20 ms.
    EXPECT_EQ(delayWrites(unit), (std::vector<std::string>{"set \"" + kBackLine + "\\$\" \"20ms\""}));
    EXPECT_DOUBLE_EQ(unit.variable(kBackLine).units, 20.0);
    // After the touch that ended the negative figure, the feet box keeps it, to be mended.
    EXPECT_EQ(textsByComponent(left)["TextBoxFT"], std::vector<std::string>{"-5"});
}

TEST(NumberEntryEndToEnd, APortIsTakenWholeALeadingZeroIsTheSameNumberAndEightPointFiveIsNeverSaved) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = apptest::outputFile("end-to-end-port-8.5-refused.png");
    const std::filesystem::path scratch = prepareRun("end-to-end-number-port-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << apptest::kToUtilities << "touch-id ProxyPort\n"
        << keyByKey("080") << "key return\nwait-focus\nwait-text 80\n"
        << "touch-id ProxyPort\n"
        << apptest::keyPresses("backspace", 2) << keyByKey("8.5") << "wait-text 8.5\nkey return\n"
        << "wait-text " << kPortRefused
        << "\nkey return\nwait-focus ProxyPort\nwait-selected ProxyPort yes\nwait-text 8.5\n"
        << "screenshot " << shot << "\n"
        << "key escape\nwait-focus\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));
    EXPECT_EQ(savedSettings().proxyPort, "80") << "080 is 80, and 8.5 was not saved as 85";
}

TEST(NumberEntryEndToEnd, AnEmptyPortEndsItsEntryShowingWhatIsSavedAndTheProxyNeedsAnAddress) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string emptied = apptest::outputFile("end-to-end-port-emptied.txt");
    const std::string escaped = apptest::outputFile("end-to-end-port-emptied-escape.txt");
    const std::string shot = apptest::outputFile("end-to-end-proxy-without-address.png");
    const std::string emptiedShot = apptest::outputFile("end-to-end-port-emptied.png");
    const std::filesystem::path scratch = prepareRun("end-to-end-number-empty-port-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToUtilities
                          << "touch-id ProxyPort\ntype 3128\nkey return\nwait-focus\n"
                          << "touch-id ProxyPort\n"
                          << apptest::keyPresses("backspace", 4) << "wait-update\nkey return\n"
                          << "wait-focus     # Return ended the entry\nwait-update\n"
                          << "frames " << emptied << "\nscreenshot " << emptiedShot
                          << "\nkey escape\nwait-update\n"
                          << "frames " << escaped << "\n"
                          << "touch-id ProxyEnable\n"
                          << "wait-text The proxy needs an address before it can be used\n"
                          << "screenshot " << shot << "\ntouch-id OKButton\nwait-update\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    // Saved: no port of its own; shown: the default port that stands for, before Escape and after.
    const ProxySettings saved = savedSettings();
    EXPECT_EQ(saved.proxyPort, "");
    EXPECT_FALSE(saved.proxyEnable);
    const std::string defaultPort = std::to_string(ProxySettings::kDefaultPort);
    EXPECT_EQ(textsByComponent(emptied)["ProxyPort"], std::vector<std::string>{defaultPort});
    EXPECT_EQ(textsByComponent(escaped)["ProxyPort"], std::vector<std::string>{defaultPort});
}

// "Up to date" is said with "OK", and closes as every message does: the first touch on the menu
// bar's Home closes it and is spent on it, the screen stays; the next one goes home.
TEST(NumberEntryEndToEnd, AnUpdatesOutcomeClosesOnATapSpentOnIt) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-number-outcome-dirs");
    const std::filesystem::path store = scratch / "store";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    // No revision: the unit is up to date.
    std::ofstream(store / "vexo-rz4-update/update.xml")
        << "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"/></config></xml>\n";
    rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(unit.address(), store.string(), {});

    const std::string held = apptest::outputFile("end-to-end-outcome-holds-bar.txt");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToUtilities << "touch-id updateWithCheckButton\n"
                          << "wait-text The unit's firmware is up to date\nwait-update\n"
                          << "touch-tile Home\nwait-update\nwait-update\nwait-update\n"
                          << "wait-screen 5\nframes " << held << "\n"
                          << "touch-tile Home\nwait-screen 3 30\n"
                          << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runToEnd(
        unit, underXvfb({"--interface", unit.address(), "--store-url", http.url(), "--script", script}),
        "done"));
    EXPECT_EQ(shownAmong(held, {"restartLabel", "OKButton"}), std::set<std::string>{})
        << "the touch on Home closed the outcome (and the screen stayed)";
}

}  // namespace
