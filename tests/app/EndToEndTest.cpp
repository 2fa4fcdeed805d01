// The first end-to-end run: the real executable under a virtual X server, its discovery restricted
// to a fake unit on its own loopback address, driven by a script through the start screen, the
// discovery screen, the login and the home screen; then the unit goes away and the application
// returns to the discovery screen. The screenshots stay in the test's output folder.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/FrameImage.h"
#include "framework/model/resources/CCUserDefault.h"
#include "tests/app/AppRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnNetwork.h"
#include "tests/support/RawClient.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/PresetNames.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::Application;
using apptest::demoFolders;
using apptest::demoUnit;
using apptest::kEndGuard;
using apptest::kOnOwnDisplay;
using apptest::kOutputFolder;
using apptest::kReachGuard;
using apptest::kToHomeScreen;
using apptest::kToHomeSettled;
using apptest::kToSetUpMenu;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::reach;
using apptest::underXvfb;

/// On the home screen: until it shows the unit's signal chain and the switches of its blocks.
const std::string kHomeChainSettled =
    "wait-shown Content      # the chain, once the unit's configuration has come\n"
    R"(wait-value \\Preset\RoomEQ\SV\ParametricEQ On)"
    "\n"
    R"(wait-value \\Preset\SubharmonicSynth\SV\SubharmonicSynth Off)"
    "\n"
    "wait-update\n";

// As root, the run's fixed addresses and the fake units' port are the test process's own.
::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

/// The colour of the pixel at design point (x, y), y upward, as 0xRRGGBB.
uint32_t colourAt(fw::FrameImage const& image, int x, int y) {
    const auto p = image.pixel(x, image.height() - 1 - y);
    return uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
}

/// How many pixels of a rectangle (design points, y upward) have exactly that colour.
int countColour(fw::FrameImage const& image, int x0, int y0, int x1, int y1, uint32_t colour) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += colourAt(image, x, y) == colour ? 1 : 0;
    return count;
}

TEST(EndToEnd, StartDiscoverLogInShowHomeThenLoseTheUnitAndReturnToDiscovery) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string discovery = outputFile("end-to-end-discovery.png");
    const std::string home = outputFile("end-to-end-home.png");
    const std::string back = outputFile("end-to-end-back.png");

    const std::filesystem::path scratch = prepareRun("end-to-end-home-dirs");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1000 30     # the unit's button in the grid\n"
                             "wait-update\n"
                             "screenshot "
                          << discovery
                          << "\n"
                             "touch-node 1000\n"
                             "wait-screen 3 30\n"
                          << kHomeChainSettled << "screenshot " << home
                          << "\n"
                             "say at-home\n"
                             "wait-screen 2 30\n"
                             "wait-update\n"
                             "screenshot "
                          << back << "\nquit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const bool home_reached = app.waitForLine("script: at-home", kReachGuard);
    unit.stop();
    const int code = app.wait(kEndGuard);
    ASSERT_TRUE(home_reached) << app.output();
    ASSERT_EQ(code, 0) << app.output();

    // The discovery screen lists the unit: its button holds the unit's picture in the first cell.
    const fw::FrameImage listed = fw::FrameImage::loadPng(discovery);
    ASSERT_EQ(listed.width(), 1024);
    EXPECT_GT(countColour(listed, 43, 455, 243, 540, 0x6fb1f0), 20) << "no unit picture in the first cell";

    // The home screen shows the chain: the room EQ block on (the front chain's blue), the
    // sub-harmonic synthesiser off (dark), the high band's blocks in its amber.
    const fw::FrameImage chain = fw::FrameImage::loadPng(home);
    EXPECT_EQ(colourAt(chain, 390, 520), 0x2e86deu);
    EXPECT_EQ(colourAt(chain, 630, 520), 0x1e2228u);
    EXPECT_EQ(colourAt(chain, 222, 385), 0xc98a12u);

    // Back on the discovery screen: the diagram is gone.
    const fw::FrameImage returned = fw::FrameImage::loadPng(back);
    EXPECT_NE(colourAt(returned, 390, 520), 0x2e86deu);
    EXPECT_EQ(unit.loginsAccepted(), 1);
}

TEST(EndToEnd, EntersAUnitByHandWithTypedTextAndReturnDragsAndSeesTheUnitsWizardState) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-typed-dirs");

    // Discovery looks where no unit answers: the unit is only reached through the typed address.
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1\n"
                             "touch-node 1           # Manual Entry\n"
                             "wait-dialog\n"
                             "type "
                          << unit.address()
                          << "\n"
                             "key return\n"
                             "wait-node 1000 30\n"
                             "drag 300 400 300 600 8 # across the grid\n"
                             "touch-node 1000\n"
                             "wait-screen 3 30\n"
                             "wait-wizard Inactive 30\n"
                             "say wizard-inactive\n"
                             "quit\n";
    Application app(underXvfb({"--interface", "127.0.0.1", "--script", script}));
    const bool reached = app.waitForLine("script: wizard-inactive", kReachGuard);
    const int code = app.wait(kEndGuard);
    ASSERT_TRUE(reached) << app.output();
    EXPECT_EQ(code, 0) << app.output();
    EXPECT_EQ(unit.loginsAccepted(), 1);
}

TEST(EndToEnd, AMistypedAddressAndAnAddressWhereNothingListensAreRefusedWithAReasonThatStays) {
    const std::filesystem::path scratch = prepareRun("end-to-end-refused-dirs");
    // Nothing listens on this loopback address: its connects are refused at once.
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1\n"
                             "touch-node 1           # Manual Entry\n"
                             "wait-dialog\n"
                             "type 999.1.2.3\n"
                             "key return\n"
                             "wait-text Not an address: type four numbers from 0 to 255, like 192.168.1.20  "
                             "# in the dialog, the text kept\n"
                          << apptest::keyPresses("backspace", std::string("999.1.2.3").size())
                          << "type 127.83.41.9\n"
                             "key return\n"
                             "wait-node 1000 30\n"
                             "touch-node 1000\n"
                             "wait-message Connection Failed: refused\n"
                             "wait 3                 # the reason must stay, not only show\n"
                             "wait-message Connection Failed: refused\n"
                             "say still-shown\n"
                             "quit\n";
    Application app(underXvfb({"--interface", "127.0.0.1", "--script", script}));
    const bool reached = app.waitForLine("script: still-shown", kReachGuard);
    const int code = app.wait(kEndGuard);
    ASSERT_TRUE(reached) << app.output();
    EXPECT_EQ(code, 0) << app.output();
}

TEST(EndToEnd, TheDemonstrationStartsItsThreePeersConnectsAndLeavesNoProcessBehind) {
    const std::string address = "127.0.31.7";  // none of the fake units' own 127.0.0.N
    const std::filesystem::path scratch = prepareRun("demo-run-dirs");
    setenv("RZ4_RUN_BUILD_DIR", RZ4_BINARY_DIR, 1);
    setenv("RZ4_DEMO_ADDRESS", address.c_str(), 1);
    // This run is about the peers and what is left behind; the other runs check for leaks, and a
    // leak check stopping four sanitized processes at once is what a loaded machine trips over.
    const std::string sanitizer = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (sanitizer + (sanitizer.empty() ? "" : ":") + "detect_leaks=0").c_str(), 1);

    // The application waits on the home screen until this test has looked at the peers and moved
    // the unit's wizard on; then it quits, as a person closing the window would.
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeScreen
                          << "say connected\n"
                             "wait-wizard Looked 60\n"
                             "quit\n";
    Application run({kOnOwnDisplay, RZ4_SOURCE_DIR "/scripts/run", "--demo", "--script", script});
    const bool connected = run.waitForLine("script: connected", kReachGuard);
    ASSERT_TRUE(connected) << run.output();

    // The script announced the FTP port and the store; both answer on the demonstration address.
    const std::string& out = run.output();
    const size_t ftpAt = out.find("its FTP on port ");
    const size_t storeAt = out.find("the store at http://" + address + ":");
    ASSERT_NE(ftpAt, std::string::npos) << out;
    ASSERT_NE(storeAt, std::string::npos) << out;
    const int ftpPort = std::atoi(out.c_str() + ftpAt + 16);
    const int storePort = std::atoi(out.c_str() + storeAt + 21 + address.size());
    auto ask = [&](int port, std::string const& request) {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(static_cast<uint16_t>(port));
        inet_pton(AF_INET, address.c_str(), &sa.sin_addr);
        std::string answer;
        if (connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0) {
            if (!request.empty()) send(fd, request.data(), request.size(), MSG_NOSIGNAL);
            char buffer[512];
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 10000) == 1) {
                const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
                if (n > 0) answer.assign(buffer, size_t(n));
            }
        }
        close(fd);
        return answer;
    };
    EXPECT_EQ(ask(ftpPort, "").rfind("220 ", 0), 0u) << "no FTP greeting on port " << ftpPort;
    EXPECT_NE(ask(storePort, "GET /vexo-rz4-update/update.xml HTTP/1.0\r\n\r\n").find("200"),
              std::string::npos);

    {
        rz4test::RawClient unit(address);
        unit.login();
        unit.send("set \"\\\\Node\\Wizard\\SV\\WizardState\\$\" \"Looked\"\n");
        EXPECT_EQ(unit.readLine().rfind("setr ", 0), 0u);
    }
    EXPECT_EQ(run.wait(kEndGuard), 0) << run.output();
    // Nothing of the run is left: its process group is empty.
    bool gone = false;
    for (int i = 0; i < 500 && !gone; ++i) {
        gone = kill(-run.pid(), 0) != 0 && errno == ESRCH;
        if (!gone) usleep(20000);
    }
    EXPECT_TRUE(gone) << "a process of the demonstration is still running";
}

/// The unit's table with another name and, when given, another password.
fakeunit::UnitTable namedUnit(std::string const& name, std::string const& password = {}) {
    fakeunit::UnitTable table = demoUnit();
    table.attributes["\\\\Node\\AT\\Instance_Name"] = name;
    if (!password.empty()) table.password = password;
    return table;
}

/// The columns, left to right, that hold a pixel brighter than `level` in every channel within the
/// rectangle (design points, y upward): the extent of light text there.
std::pair<int, int> lightColumns(fw::FrameImage const& image, int x0, int y0, int x1, int y1, int level) {
    int first = -1, last = -1;
    for (int x = x0; x < x1; ++x)
        for (int y = y0; y < y1; ++y) {
            const uint32_t c = colourAt(image, x, y);
            if (int(c >> 16) > level && int((c >> 8) & 0xff) > level && int(c & 0xff) > level) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    return {first, last};
}

/// Whether two shots hold the same pixels within the rectangle (design points, y upward).
bool sameRegion(fw::FrameImage const& a, fw::FrameImage const& b, int x0, int y0, int x1, int y1) {
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (colourAt(a, x, y) != colourAt(b, x, y)) return false;
    return true;
}

TEST(EndToEnd, LongAndUtf8NamesFitTheGridAndTheDialogsCoverWhatIsBehindThem) {
    const std::string longName = "Front of House Main Left Array Processor";
    const std::string utf8Name =
        "B\xC3\xBChne S\xC3\xBC"
        "d \xE2\x80\x93 \xC3\x91"
        "and\xC3\xBA";
    fakeunit::FakeUnit longUnit(namedUnit(longName));
    fakeunit::FakeUnit utf8Unit(namedUnit(utf8Name));
    fakeunit::FakeUnit locked(namedUnit("Locked", "backstage"));
    for (fakeunit::FakeUnit* unit : {&longUnit, &utf8Unit, &locked}) unit->start();
    // The grid lists the units in the link's order of addresses: shorter text first, then by bytes.
    std::vector<std::string> order{longUnit.address(), utf8Unit.address(), locked.address()};
    std::sort(order.begin(), order.end(), [](std::string const& a, std::string const& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    auto cell = [&](fakeunit::FakeUnit const& unit) {
        return int(std::find(order.begin(), order.end(), unit.address()) - order.begin());
    };

    const std::string names = outputFile("end-to-end-names.png");
    const std::string address = outputFile("end-to-end-address-dialog.png");
    const std::string password = outputFile("end-to-end-password-dialog.png");
    const std::string failed = outputFile("end-to-end-password-failed.png");
    const std::filesystem::path scratch = prepareRun("end-to-end-names-dirs");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1002 30\n"
                             "wait-update\n"
                             "screenshot "
                          << names
                          << "\n"
                             "touch-node 1          # Manual Entry\n"
                             "wait-dialog           # the dimming has faded in\n"
                             "screenshot "
                          << address
                          << "\n"
                             "key escape            # Cancel\n"
                             "wait-no-dialog\n"
                             "touch-node "
                          << 1000 + cell(locked)
                          << "\n"
                             "wait-message Connecting\n"
                             "wait-text Enter password to login  # the default password was refused\n"
                             "wait-dialog\n"
                             "screenshot "
                          << password
                          << "\n"
                             "type wrong\n"
                             "key return\n"
                             "wait-message Password Failed\n"
                             "screenshot "
                          << failed
                          << "\n"
                             "quit\n";

    std::vector<std::string> command = underXvfb({"--script", script});
    for (std::string const& a : order) {
        command.push_back("--interface");
        command.push_back(a);
    }
    Application app(command);
    const int code = app.wait(kReachGuard);
    ASSERT_EQ(code, 0) << app.output();

    // The names row of the grid, 8 to 24 points above the addresses' row (design y 280 to 296).
    const fw::FrameImage grid = fw::FrameImage::loadPng(names);
    const int rowY0 = 768 - 296, rowY1 = 768 - 280;
    auto cellLeft = [](int i) { return 143 + 246 * i - 100; };
    const auto longText =
        lightColumns(grid, cellLeft(cell(longUnit)) - 40, rowY0, cellLeft(cell(longUnit)) + 240, rowY1, 180);
    ASSERT_GE(longText.first, 0) << "no name under the long-named unit";
    EXPECT_GE(longText.first, cellLeft(cell(longUnit))) << "the long name runs out of its button";
    EXPECT_LT(longText.second, cellLeft(cell(longUnit)) + 200) << "the long name runs out of its button";
    const auto utf8Text =
        lightColumns(grid, cellLeft(cell(utf8Unit)), rowY0, cellLeft(cell(utf8Unit)) + 200, rowY1, 180);
    // The whole name is about 150 points wide; a missing dash or accented letter would narrow it.
    EXPECT_GE(utf8Text.second - utf8Text.first, 140) << utf8Text.first << ".." << utf8Text.second;

    // The address dialog over the units: its panel is opaque, so where the names lie under it
    // (below the text box, above the buttons) it shows its own grey only, that of its top corner.
    const fw::FrameImage overlay = fw::FrameImage::loadPng(address);
    const uint32_t panelGrey = colourAt(overlay, 300, 768 - 170);
    EXPECT_EQ(countColour(overlay, 300, 768 - 300, 720, 768 - 284, panelGrey), 420 * 16)
        << "something shows through the panel";

    // "Password Failed" shows below the password dialog and leaves its buttons as they were.
    const fw::FrameImage asked = fw::FrameImage::loadPng(password);
    const fw::FrameImage refused = fw::FrameImage::loadPng(failed);
    EXPECT_TRUE(sameRegion(asked, refused, 360, 768 - 360, 665, 768 - 305)) << "the buttons were covered";
    EXPECT_FALSE(sameRegion(asked, refused, 300, 768 - 560, 720, 768 - 440)) << "no message below the dialog";
    EXPECT_EQ(locked.loginsAccepted(), 0);
}

/// Script steps from start-up through the login to the wizard's main menu, by the menu bar's tile.
const std::string kToTheWizardMenu = kToHomeSettled +
                                     "touch-tile Wizard\n"
                                     "wait-screen 20 30\n"
                                     "wait-page MainMenu\n";

// The wizard screen against the demonstration unit's wizard: from the menu bar's wizard tile to the
// main menu, a room measurement through the level check, the microphone positions and the result
// back to the menu, then the set-up from its menu through every equipment page (the amplifier
// level among them) to the error page, and back at the set-up menu once Next there ends the unit's
// wizard.
TEST(EndToEnd, WalkTheWizardFromTheMainMenuThroughRoomMeasurementAndSetUpBackToTheSetUpMenu) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = kOutputFolder + "/end-to-end-wizard-";
    for (char const* name : {"menu", "light", "map", "result", "menu-again", "knob", "error"})
        std::remove((shot + name + ".png").c_str());
    const std::filesystem::path scratch = prepareRun("end-to-end-wizard-dirs");

    // Next on a unit page, or the first answer on a question page, then the unit's step that follows.
    auto next = [](char const* step) { return "touch-id NextButton\n" + reach(step); };
    auto answer = [](char const* step) { return "touch-id Choice1\n" + reach(step); };
    const std::string wizard = R"(\\Node\Wizard\SV\)";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToTheWizardMenu << "wait-update\n"
                          << "screenshot " << shot << "menu.png\n"
                          << "touch-id WizardSelectAutoEQ\n"
                          << reach("StartAutoEQ")
                          // The unit's pages of work move on by themselves: a touch there could land on
                          // the page after.
                          << reach("PromptAutoEQChoice") << answer("PromptRtaMic") << "touch-id NextButton\n"
                          << reach("GetReference")
                          // The light follows the streamed output meters: no one value marks it.
                          << "wait 1\nscreenshot " << shot << "light.png\n"
                          << next("GetReferenceAdjust") << next("MatchReference")
                          << next("MatchReferenceAdjust") << next("LevelAssistComplete")
                          << next("PromptAutoEQMeasurements") << "touch-id Choice2\n"
                          << reach("MicPosition1") << next("SetChirpLevel") << "touch-id NextButton\n"
                          << reach("AutoEQPlaceMic") << "wait-value " << wizard
                          << "CurrentMicPosition One\nwait-update\n"
                          << "screenshot " << shot << "map.png\n"
                          << next("AutoEQMeasuring") << "touch-id NextButton\n"
                          << reach("AutoEQResult") << "wait-update\nscreenshot " << shot << "result.png\n"
                          << "touch-id NextButton\n"
                          << reach("AutoEQComplete")
                          << "touch-id NextButton\nwait-wizard Inactive 30\nwait-page MainMenu\nwait-update\n"
                          << "screenshot " << shot << "menu-again.png\n"
                          << "touch-id WizardSelectSetup\nwait-page SetupMenu\n"
                             "touch-id SetupSelectSpeakerAmp\n"
                          << reach("StartSpeaker") << next("SelectMainSpeaker")
                          << next("SelectMainSpeakerMode") << answer("PromptUsingSubs")
                          << answer("SelectSubSpeaker") << next("SelectSubSpeakerMode")
                          << answer("SelectHighAmplifier") << next("PoweredHighAmplifier")
                          << next("SelectHighAmplifierSensitivity") << next("SelectHighAmplifierLevel")
                          << R"(wait-value \\Node\SetupWizardCurrentChoices\SV\HighAmplifierLevel 70)"
                             "\n"
                          << "wait-update\nscreenshot " << shot << "knob.png\n"
                          << next("SelectHighAmplifierMaxAnalogInputQarvo")
                          << next("SelectHighAmplifierSensitivityQarvo") << next("SelectMidAmplifier")
                          << next("SelectMidAmplifierSensitivity") << next("SelectMidAmplifierLevel")
                          << next("SelectMidAmplifierMaxAnalogInputQarvo")
                          << next("SelectMidAmplifierSensitivityQarvo") << next("SelectLowAmplifier")
                          << next("PoweredLowAmplifier") << next("SelectLowAmplifierSensitivity")
                          << next("SelectLowAmplifierLevel") << next("SelectLowAmplifierMaxAnalogInputQarvo")
                          << next("SelectLowAmplifierSensitivityQarvo") << next("SelectLowAmpBridgeMode")
                          << answer("SpeakerComplete") << next("PromptApplySetup") << "touch-id NextButton\n"
                          << reach("DisplayError")
                          // The load status's text is the unit's own list of what it lacks.
                          << "wait 1\nscreenshot " << shot << "error.png\n"
                          << "touch-id NextButton\n"
                             "wait-wizard Inactive 30\n"
                             "wait-page SetupMenu\n"
                             "say setup-menu-again\n"
                             "quit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const bool setUpMenu = app.waitForLine("script: setup-menu-again", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(setUpMenu) << app.output();
    ASSERT_EQ(code, 0) << app.output();
    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\AutoEQMeasurements").text, "3 (Better)");

    auto load = [&](char const* name) { return fw::FrameImage::loadPng(shot + name + ".png"); };
    // The main menu's buttons, in the buttons' own grey, down the middle; again after the result.
    for (char const* menu : {"menu", "menu-again"}) {
        const fw::FrameImage image = load(menu);
        ASSERT_EQ(image.width(), 1024);
        EXPECT_GT(countColour(image, 320, 330, 400, 350, 0x2b3038), 500) << menu;
    }
    // The level check lights the high left output's lamp (the demo's meters are loud enough).
    EXPECT_GT(countColour(load("light"), 385, 330, 415, 360, 0x39d353), 100);
    // The microphone map marks the position being measured.
    EXPECT_GT(countColour(load("map"), 570, 150, 870, 450, 0x2e86de), 50);
    // The amplifier level's knob is drawn in white.
    EXPECT_GT(countColour(load("knob"), 540, 270, 660, 390, 0xffffff), 50);
    // The error page shows the unit's load status across the middle.
    int bright = 0;
    const fw::FrameImage error = load("error");
    for (int y = 410; y < 450; ++y)
        for (int x = 100; x < 924; ++x) bright += (colourAt(error, x, y) >> 16) > 200 ? 1 : 0;
    EXPECT_GT(bright, 100);
}

// The wizard's equipment and tunings pages in the real executable, against the demonstration unit
// with its FTP server (on a port of its own) and download store: a brand and a speaker chosen on
// SelectMainSpeaker write that one choice; on the tunings page the store's newer files come in and
// the group only the store has is loaded onto the unit.
TEST(EndToEnd, ChooseASpeakerByBrandThenLoadAGroupOfTuningsFromTheStore) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = kOutputFolder + "/end-to-end-equipment-";
    for (char const* name : {"chooser", "tunings", "action"}) std::remove((shot + name + ".png").c_str());
    const std::filesystem::path scratch = prepareRun("end-to-end-equipment-dirs");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address(), folders + "/store");

    const std::string script = (scratch / "script.txt").string();
    // On the equipment and tunings pages table 1 is the brand filter; table 2 the chooser or the
    // tunings groups.
    std::ofstream(script) << kToSetUpMenu << "touch-id SetupSelectSpeakerAmp\n"
                          << reach("StartSpeaker") << "touch-id NextButton\n"
                          << reach("SelectMainSpeaker")
                          << "touch-row 1 3         # the filter's third row: Tavel\n"
                             "wait-row 1 3\n"
                             "touch-row 2 2         # the chooser's second row: Tavel's speaker\n"
                             "wait-row 2 2\n"
                          << "screenshot " << shot << "chooser.png\n"
                          << "say chosen\n"
                             "touch-id CancelButton\n"
                             "wait-wizard Inactive 30\n"
                             "wait-page SetupMenu\n"
                             "touch-id SetupManageTunings\n"
                             "wait-page ManageTunings\n"
                             "wait-shown TuningsTable  # once the unit's files are listed\n"
                             "touch-id UpdateFromCloud\n"
                             "wait-text Borrow Mini  # a group only the store has\n"
                             "wait-shown TuningsTable\n"
                             "wait-update\n"
                          << "screenshot " << shot << "tunings.png\n"
                          << "touch-row 2 1         # the first group: Borrow.Mini, only in the store\n"
                             "wait-row 2 1\n"
                             "wait-shown Action1\n"
                          << "screenshot " << shot << "action.png\n"
                          << "touch-id Action1\n"
                             "wait-update\n"
                             "touch-id MenuApply\n"
                             "wait-page SetupMenu     # the changes are on the unit\n"
                             "say applied\n"
                             "quit\n";

    Application app(underXvfb({"--interface", unit.address(), "--ftp-port", std::to_string(ftp.port()),
                               "--store-url", store.url(), "--script", script}));
    const bool chosen = app.waitForLine("script: chosen", kReachGuard);
    const bool applied = chosen && app.waitForLine("script: applied", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(applied) << app.output();
    ASSERT_EQ(code, 0) << app.output();

    // One write of the speaker: Tavel's, its whole item text.
    std::vector<std::string> sets;
    for (fakeunit::ReceivedLine const& line : unit.receivedLines()) {
        std::vector<std::string> tokens = fakeunit::tokenise(line.text);
        if (tokens.size() >= 3 && tokens[0] == "set" && tokens[1].find("MainSpeaker") != std::string::npos)
            sets.push_back(tokens[2]);
    }
    EXPECT_EQ(sets, std::vector<std::string>{"<Speaker Brand='Tavel' Series='Line' Model='L8'/>"});
    // The group only the store had went onto the unit (under a temporary name, then renamed).
    std::vector<std::string> stored;
    for (std::string const& command : ftp.commands())
        if (command.rfind("RNTO ", 0) == 0) stored.push_back(command);
    EXPECT_NE(std::find(stored.begin(), stored.end(), "RNTO Borrow_Mini_M5_2026_11_20_08_15.zmt"),
              stored.end())
        << ::testing::PrintToString(ftp.commands());

    // The selected rows in the tables' red: the chooser's and the filter's, then the tunings group's.
    const fw::FrameImage chooser = fw::FrameImage::loadPng(shot + "chooser.png");
    ASSERT_EQ(chooser.width(), 1024);
    EXPECT_GT(countColour(chooser, 300, 768 - 360, 900, 768 - 330, 0xa60d0d), 1000)
        << "no selected speaker row";
    EXPECT_GT(countColour(chooser, 50, 768 - 395, 200, 768 - 365, 0xa60d0d), 500) << "no selected brand row";
    const fw::FrameImage action = fw::FrameImage::loadPng(shot + "action.png");
    EXPECT_GT(countColour(action, 300, 768 - 335, 900, 768 - 308, 0xa60d0d), 1000) << "no selected group row";
    // The action button appeared over the tables, in the buttons' grey.
    EXPECT_GT(countColour(action, 590, 520, 740, 540, 0x2b3038), 500) << "no action button";
    const fw::FrameImage tunings = fw::FrameImage::loadPng(shot + "tunings.png");
    EXPECT_EQ(countColour(tunings, 590, 520, 740, 540, 0x2b3038), 0) << "an action button before a selection";
}

/// Runs the application against `unit` from the start screen to the home screen, then through the
/// script steps `steps`, and quits; the run's folders are named after `name`.
void runFromHome(fakeunit::FakeUnit& unit, std::string const& name, std::string const& steps) {
    const std::filesystem::path scratch = prepareRun("end-to-end-" + name + "-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled << steps << "quit\n";
    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const int code = app.wait(kReachGuard);
    unit.stop();
    ASSERT_EQ(code, 0) << app.output();
}

/// Script steps: until each state variable of the unit's object `object` (virtual device Preset)
/// holds its text, as the unit formats it; then until the shown screen has updated with them.
std::string valuesShown(std::string const& object,
                        std::vector<std::pair<std::string, std::string>> const& values) {
    std::string steps;
    for (auto const& [name, text] : values)
        steps += "wait-value \"\\\\Preset\\" + object + "\\SV\\" + name + "\" \"" + text + "\"\n";
    return steps + "wait-update\n";
}

/// Opens the graphic-EQ screen from the home block `block`, waits for the bands `values` to show,
/// writes a screenshot of it to `shot`, then runs the script steps `then`.
void showGraphicEqualiser(fakeunit::FakeUnit& unit, std::string const& block,
                          std::vector<std::pair<std::string, std::string>> const& values,
                          std::string const& shot, std::string const& then = "") {
    std::remove(shot.c_str());
    runFromHome(unit, block,
                "touch-id " + block + "\nwait-screen 9\n" +
                    valuesShown(block == "GEQStereo" ? "StereoGEQ" : block, values) + "screenshot " + shot +
                    "\n" + then);
}

// The graph spans (32, 120) to (992, 620); its plot runs from x 77 to 962 (31 slots of 28.55
// points) and from -12 dB at y 165 to +12 dB at y 590 (17.7 points a dB, 0 dB at y 377.5).
int slotX(int band) {
    return int(77.f + (float(band) + 0.5f) * 885.f / 31.f);
}
int gainY(float db) {
    return int(377.5f + db * 425.f / 24.f);
}

TEST(EndToEnd, HomeOpensTheStereoGraphicEqualiserWithItsBandsAsBarsAndKnobs) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = kOutputFolder + "/end-to-end-geq.png";
    const std::string dragged = outputFile("end-to-end-geq-dragged.png");
    // Then the 1.0 kHz knob (band 17, at -1 dB) is dragged up to +6 dB, in view points (y down).
    std::ostringstream drag;
    drag << "drag " << slotX(17) << " " << 768 - gainY(-1.f) << " " << slotX(17) << " " << 768 - gainY(6.f)
         << " 8\n"
         << valuesShown("StereoGEQ", {{"1.0 kHz", "6.0 dB"}}) << "screenshot " << dragged << "\n";
    ASSERT_NO_FATAL_FAILURE(showGraphicEqualiser(
        unit, "GEQStereo",
        {{"20 Hz", "4.0 dB"}, {"1.0 kHz", "-1.0 dB"}, {"2.5 kHz", "-3.0 dB"}, {"20.0 kHz", "2.5 dB"}}, shot,
        drag.str()));

    const fw::FrameImage geq = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(geq.width(), 1024);
    auto rgb = [&](int x, int y) { return geq.pixelFromBottom(x, y); };
    // Band 0 at +4 dB: a red-orange bar; band 30 at +2.5 dB: a yellow one; each half-way up.
    const auto low = rgb(slotX(0), gainY(2.f));
    EXPECT_GT(low.r, 150);
    EXPECT_LT(low.g, 100);
    const auto high = rgb(slotX(30), gainY(1.25f));
    EXPECT_GT(high.r, 150);
    EXPECT_GT(high.g, 150);
    EXPECT_LT(high.b, 80);
    // Band 21 at -3 dB: its bar hangs below the 0 dB line; the plot beside it is grey.
    const auto dip = rgb(slotX(21), gainY(-1.5f));
    EXPECT_GT(dip.r, 150);
    EXPECT_GT(dip.g, 100);
    const auto between = rgb(slotX(21) + 13, gainY(-1.5f));
    EXPECT_LT(between.r, 90);
    // The knobs: whitish quads on the gains, lighter than the bar below them.
    const auto knob = rgb(slotX(0), gainY(4.f));
    EXPECT_GT(knob.g, low.g + 40);
    EXPECT_GT(knob.b, 100);
    // Band 0's bar reaches above +3.6 dB.
    EXPECT_GT(rgb(slotX(0), gainY(3.6f)).r, 150);

    // The drag reached the unit, and the band's bar stands where the unit reported it.
    EXPECT_NEAR(unit.variable(R"(\\Preset\StereoGEQ\SV\1.0 kHz)").units, 6.0, 0.5);
    EXPECT_LT(rgb(slotX(17), gainY(3.f)).r, 90) << "no bar above 0 dB before the drag";
    const fw::FrameImage moved = fw::FrameImage::loadPng(dragged);
    ASSERT_EQ(moved.width(), 1024);
    EXPECT_GT(moved.pixelFromBottom(slotX(17), gainY(3.f)).r, 150);
    EXPECT_LT(moved.pixelFromBottom(slotX(17), gainY(-0.6f)).r, 90) << "nothing of the bar below 0 dB";
}

TEST(EndToEnd, AUnitWithTwoGraphicEqualisersOpensTheLeftOneFromItsOwnHomeBlock) {
    fakeunit::UnitTable table = demoUnit();
    fakeunit::UnitVariable config = *table.find(R"(\\Node\Wizard\SV\LoadedConfigString)");
    const std::string stereo = "CLASS,OrbitlineGEQ,StereoGEQ,NumChans,2,";
    const size_t at = config.text.find(stereo);
    ASSERT_NE(at, std::string::npos);
    config.text.replace(at, stereo.size(),
                        "CLASS,OrbitlineGEQ,LeftGEQ,NumChans,1,CLASS,OrbitlineGEQ,RightGEQ,NumChans,1,");
    config.raw = config.text;
    fakeunit::FakeUnit unit(table);
    unit.setVariable(config);
    unit.start();
    const std::string shot = kOutputFolder + "/end-to-end-geq-left.png";
    ASSERT_NO_FATAL_FAILURE(showGraphicEqualiser(unit, "LeftGEQ", {{"20 Hz", "3.0 dB"}}, shot));

    // The left equaliser's curve: band 0 at +3 dB, so nothing of it at +3.6 dB, and the red bar below.
    const fw::FrameImage geq = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(geq.width(), 1024);
    EXPECT_LT(geq.pixelFromBottom(slotX(0), gainY(3.6f)).r, 90);
    const auto low = geq.pixelFromBottom(slotX(0), gainY(1.5f));
    EXPECT_GT(low.r, 150);
    EXPECT_LT(low.g, 100);
}

TEST(EndToEnd, HomeOpensTheSubHarmonicSynthesiserWithFadedSlidersUntilItIsSwitchedOn) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string off = outputFile("end-to-end-shs-off.png");
    const std::string on = outputFile("end-to-end-shs-on.png");
    ASSERT_NO_FATAL_FAILURE(runFromHome(unit, "shs",
                                        "touch-id Subharmonic\n"
                                        "wait-screen 13\n" +
                                            valuesShown("SubharmonicSynth", {{"SubharmonicSynth", "Off"},
                                                                             {"SubHarmonics", "-12.0 dB"},
                                                                             {"SHS2436", "-6.0 dB"},
                                                                             {"SHS3656", "-18.0 dB"}}) +
                                            "screenshot " + off +
                                            "\n"
                                            "touch-id EnableButton\n" +
                                            valuesShown("SubharmonicSynth", {{"SubharmonicSynth", "On"}}) +
                                            "screenshot " + on + "\n"));
    EXPECT_TRUE(unit.waitForLine(R"(set "\\Preset\SubharmonicSynth\SV\SubharmonicSynth\f" "1")"));

    // The thumbs of the three sliders stand at the left of their tracks (values -12, -6 and -18 dB
    // of -40 to 0 dB); faded while off, full once on.
    auto brightest = [](fw::FrameImage const& image, int y) {
        int best = 0;
        for (int x = 380; x < 860; ++x) {
            const auto p = image.pixelFromBottom(x, y);
            best = std::max(best, int(p.r) + int(p.g) + int(p.b));
        }
        return best;
    };
    const fw::FrameImage faded = fw::FrameImage::loadPng(off);
    const fw::FrameImage full = fw::FrameImage::loadPng(on);
    ASSERT_EQ(faded.width(), 1024);
    for (int y : {440, 340, 240}) {
        SCOPED_TRACE(y);
        EXPECT_GT(brightest(full, y), 600) << "a full white thumb";
        EXPECT_LT(brightest(faded, y), brightest(full, y) - 100) << "a faded thumb";
    }
}

}  // namespace

namespace {

/// Runs the application against the demonstration unit from the start screen to the home screen,
/// touches the home block `block`, waits for screen `screen`, then runs the script steps `shown`
/// (until the screen shows what is checked) and writes a screenshot to `shot`. `then`: script steps
/// after the screenshot, before quitting.
void showFromHome(std::string const& block, int screen, std::string const& shown, std::string const& shot,
                  std::string const& then = "") {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    std::remove(shot.c_str());
    const std::filesystem::path scratch = prepareRun("end-to-end-" + block + "-dirs");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled << "touch-id " << block << "\nwait-screen " << screen << "\n"
                          << shown << "screenshot " << shot << "\n"
                          << then << "quit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const int code = app.wait(kReachGuard);
    unit.stop();
    ASSERT_EQ(code, 0) << app.output();
}

/// Pixels of a rectangle (design points, y upward) for which the test holds.
template <typename Test>
int countWhere(fw::FrameImage const& image, int x0, int y0, int x1, int y1, Test test) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += test(image.pixel(x, image.height() - 1 - y)) ? 1 : 0;
    return count;
}

// An output's graph spans (12, 266) to (1012, 638); its plot runs from 20 Hz at x 57 to 22 kHz at
// x 982 and from -20 dB at y 311 to +20 dB at y 608. The room's graph, over one more row of
// controls, spans (12, 304) to (1012, 638): its plot runs from -20 dB at y 349 to +20 dB at y 608.
int peqX(float hz) {
    return int(57.f + 925.f * std::log10(hz / 20.f) / std::log10(1100.f));
}
int peqY(float db) {
    return int(459.5f + db * 297.f / 40.f);
}
int roomY(float db) {
    return int(478.5f + db * 259.f / 40.f);
}

}  // namespace

TEST(EndToEnd, HomeOpensTheRoomAndTheMidOutputParametricEqualisersWithBandsAndMeasurements) {
    const std::string room = kOutputFolder + "/end-to-end-peq-room.png";
    // The measurements' curves come as texts of the unit's whole response: no value to wait for.
    ASSERT_NO_FATAL_FAILURE(showFromHome(
        "REQ", 8,
        valuesShown("RoomEQ", {{"Band_1_Gain", "4.5 dB"}, {"Band_2_Gain", "-3.0 dB"}}) + "wait 1.5\n", room));
    const fw::FrameImage req = fw::FrameImage::loadPng(room);
    ASSERT_EQ(req.width(), 1024);
    // Band 1 (63 Hz, +4.5 dB), selected: its red handle.
    EXPECT_GT(countWhere(req, peqX(63.f) - 20, roomY(4.5f) - 20, peqX(63.f) + 20, roomY(4.5f) + 20,
                         [](auto p) { return p.r > 200 && p.g < 110 && p.b < 110; }),
              100);
    // Band 2 (125 Hz, -3 dB): its yellow handle.
    EXPECT_GT(countWhere(req, peqX(125.f) - 16, roomY(-3.f) - 16, peqX(125.f) + 16, roomY(-3.f) + 16,
                         [](auto p) { return p.r > 200 && p.g > 200 && p.b > 100 && p.b < 190; }),
              60);
    // The target in yellow and the result in green run across the plot.
    EXPECT_GT(countWhere(req, 57, 349, 982, 608, [](auto p) { return p.r > 220 && p.g > 220 && p.b < 60; }),
              300);
    EXPECT_GT(
        countWhere(req, 57, 349, 982, 608,
                   [](auto p) { return p.g > 200 && p.r > 100 && p.r < 160 && p.b > 100 && p.b < 160; }),
        300);
    // The low end below 35 Hz is shaded: darker than the plot beside it at the same height.
    const auto shaded = req.pixel(peqX(25.f), req.height() - 1 - roomY(17.f));
    const auto open = req.pixel(peqX(300.f), req.height() - 1 - roomY(17.f));
    EXPECT_LT(int(shaded.r) + shaded.g + shaded.b + 20, int(open.r) + open.g + open.b);

    const std::string mid = kOutputFolder + "/end-to-end-peq-mid.png";
    ASSERT_NO_FATAL_FAILURE(showFromHome(
        "PEQMid", 17, valuesShown("Mid Outputs PEQ", {{"Band_1_Gain", "2.0 dB"}, {"Band_2_Gain", "-3.0 dB"}}),
        mid));
    const fw::FrameImage out = fw::FrameImage::loadPng(mid);
    ASSERT_EQ(out.width(), 1024);
    // Band 2 (400 Hz, -3 dB): its yellow handle; band 1 (200 Hz low shelf, +2 dB), selected: red.
    EXPECT_GT(countWhere(out, peqX(400.f) - 16, peqY(-3.f) - 16, peqX(400.f) + 16, peqY(-3.f) + 16,
                         [](auto p) { return p.r > 200 && p.g > 200 && p.b > 100 && p.b < 190; }),
              60);
    EXPECT_GT(countWhere(out, peqX(200.f) - 20, peqY(2.f) - 20, peqX(200.f) + 20, peqY(2.f) + 20,
                         [](auto p) { return p.r > 200 && p.g < 110 && p.b < 110; }),
              100);
    // No measurement on an output: no target line.
    EXPECT_LT(countWhere(out, 57, 311, 982, 608, [](auto p) { return p.r > 220 && p.g > 220 && p.b < 60; }),
              20);
}

/// What a dynamics graph screen shows: the graph spans (20, 90) to (540, 610) and its plot runs
/// from -60 dB to 0 dB over x 65 to 510 and y 135 to 580. Green signal under the curve below the
/// knee, red-orange gain reduction at `reduction` (input, output dB), nothing shaded at `beyond`
/// (past the input level), and one meter image lit beside the graph: green, yellow or red.
void expectDynamicsPicture(fw::FrameImage const& image, std::pair<float, float> reduction,
                           std::pair<float, float> beyond) {
    auto pixel = [&](std::pair<float, float> at) {
        return image.pixelFromBottom(int(65.f + 445.f * (at.first + 60.f) / 60.f),
                                     int(135.f + 445.f * (at.second + 60.f) / 60.f));
    };
    const auto signal = pixel({-40.f, -50.f});
    EXPECT_GT(int(signal.g), int(signal.r) + 40);
    EXPECT_GT(int(signal.g), int(signal.b) + 40);
    const auto shaded = pixel(reduction);
    EXPECT_GT(shaded.r, 120);
    EXPECT_GT(int(shaded.r), int(shaded.g) + 60);
    EXPECT_LT(shaded.b, 80);
    const auto clear = pixel(beyond);
    EXPECT_LT(int(clear.g), int(signal.g) - 40);
    const auto meter = image.pixelFromBottom(578, 350);
    EXPECT_GT(std::max({int(meter.r), int(meter.g)}), 150);
}

TEST(EndToEnd, HomeOpensTheCompressorWithItsCurveShadingAndMeter) {
    const std::string shot = kOutputFolder + "/end-to-end-compressor.png";
    // The input level and the meter are streamed readings: they need a moment after the figures.
    ASSERT_NO_FATAL_FAILURE(showFromHome(
        "Compressor", 14,
        valuesShown("Compressor", {{"Threshold", "-24.0 dB"}, {"Ratio", "4.0:1"}, {"Gain", "3.0 dB"}}) +
            "wait 1\n",
        shot));
    const fw::FrameImage image = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(image.width(), 1024);
    // The demonstration compressor: T -24, R 4, G 3, K 6, input at -15 dB; the gain reduction lies
    // between the curve (-19 dB) and y = x + G (-13 dB).
    expectDynamicsPicture(image, {-16.f, -16.f}, {-8.f, -45.f});
}

namespace {

/// Pixels in which two frames of equal size differ; -1 when their sizes differ or one is missing.
long differingPixels(std::string const& a, std::string const& b) {
    const fw::FrameImage first = fw::FrameImage::loadPng(a);
    const fw::FrameImage second = fw::FrameImage::loadPng(b);
    if (first.empty() || first.width() != second.width() || first.height() != second.height()) return -1;
    long count = 0;
    for (size_t i = 0; i < first.rgba().size(); i += 4)
        count += std::equal(first.rgba().begin() + long(i), first.rgba().begin() + long(i) + 4,
                            second.rgba().begin() + long(i))
                     ? 0
                     : 1;
    return count;
}

TEST(EndToEnd, WhatIsOnScreenIsWhatAFullRedrawDrawsAtEveryStage) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-redraw");

    // Each pair: the frame on screen as drawn only on change, and the same state drawn afresh.
    const std::vector<std::string> stages = {"start", "discovery",  "connecting",
                                             "home",  "home-later", "back"};
    auto pair = [&](std::string const& stage) {
        return "screenshot-pair " + (scratch / (stage + "-shown.png")).string() + " " +
               (scratch / (stage + "-full.png")).string() + "\n";
    };
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                          << "wait-update\n"
                          << pair("start") << "touch-id SearchForDevices\n"
                          << "wait-screen 2\n"
                             "wait-node 1000 30\n"
                             "wait-update\n"
                          << pair("discovery") << "touch-node 1000\n"
                          << "wait-message Connecting\n"
                          << pair("connecting") << "wait-screen 3 30\n"
                          << kHomeChainSettled << pair("home")
                          << "wait 0.4   # the meters move on: time must pass\n"
                          << pair("home-later") << "say at-home\n"
                          << "wait-screen 2 30   # the unit goes, the discovery screen returns\n"
                             "wait-update\n"
                          << pair("back") << "quit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const bool home_reached = app.waitForLine("script: at-home", kReachGuard);
    unit.stop();
    const int code = app.wait(kEndGuard);
    ASSERT_TRUE(home_reached) << app.output();
    ASSERT_EQ(code, 0) << app.output();
    for (std::string const& stage : stages)
        EXPECT_EQ(differingPixels((scratch / (stage + "-shown.png")).string(),
                                  (scratch / (stage + "-full.png")).string()),
                  0)
            << stage;
    // The meters moved between the two home pictures, so the pair there compared a changing screen.
    EXPECT_GT(
        differingPixels((scratch / "home-shown.png").string(), (scratch / "home-later-shown.png").string()),
        0);
}

}  // namespace

TEST(EndToEnd, HomeOpensTheMidOutputLimiterWithItsTitleCurveShadingAndMeter) {
    const std::string shot = kOutputFolder + "/end-to-end-limiter-mid.png";
    ASSERT_NO_FATAL_FAILURE(
        showFromHome("LimiterMid", 18,
                     valuesShown("Mid Outputs Limiter", {{"Threshold", "-14.0 dB"}}) + "wait 1\n", shot));
    const fw::FrameImage image = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(image.width(), 1024);
    // The title "Limiter Mid Output" in light grey above the graph.
    EXPECT_GT(
        countWhere(image, 312, 645, 712, 685, [](auto p) { return p.r > 150 && p.g > 150 && p.b > 150; }),
        150);
    // The demonstration's mid limiter: T -14, K 6, input at -3 dB; the reduction lies between the
    // threshold and the diagonal.
    expectDynamicsPicture(image, {-5.f, -9.f}, {-1.f, -45.f});
}

TEST(EndToEnd, HomeOpensTheCrossoverLockedAndItsWarningUnlocksIt) {
    const std::string locked = kOutputFolder + "/end-to-end-crossover-locked.png";
    const std::string warning = outputFile("end-to-end-crossover-warning.png");
    const std::string unlocked = outputFile("end-to-end-crossover-unlocked.png");
    // The dialog's "OK" sits left of the middle, near the bottom of the warning: it has no id.
    ASSERT_NO_FATAL_FAILURE(showFromHome(
        "Crossover", 16, valuesShown("Crossover", {{"Band_1_Gain", "0.0 dB"}, {"Band_3_Gain", "-2.0 dB"}}),
        locked,
        "touch-id LockUnlockButton\nwait-dialog\nscreenshot " + warning +
            "\ntouch 434 318\nwait-no-dialog\nwait-update\nscreenshot " + unlocked + "\n"));
    // The graph spans (12, 330) to (1012, 620); its plot runs from 16 Hz at x 57 to 20 kHz at x 982
    // and from -60 dB at y 375 to +20 dB at y 590. The demonstration's three bands at 0 dB to -2 dB:
    // green below 120 Hz, yellow between 120 Hz and 1.8 kHz, red above.
    auto x = [](float hz) { return int(57.f + 925.f * std::log10(hz / 16.f) / std::log10(1250.f)); };
    auto y = [](float db) { return int(375.f + 215.f * (db + 60.f) / 80.f); };
    {
        const fw::FrameImage image = fw::FrameImage::loadPng(unlocked);
        ASSERT_EQ(image.width(), 1024);
        const auto low = image.pixelFromBottom(x(40.f), y(-30.f));
        EXPECT_GT(int(low.g), int(low.r) + 40);
        EXPECT_GT(int(low.g), int(low.b) + 40);
        const auto mid = image.pixelFromBottom(x(450.f), y(-30.f));
        EXPECT_GT(mid.r, 90);
        EXPECT_GT(mid.g, 90);
        EXPECT_LT(int(mid.b) + 40, int(mid.r));
        const auto high = image.pixelFromBottom(x(6000.f), y(-30.f));
        EXPECT_GT(int(high.r), int(high.g) + 50);
        EXPECT_GT(int(high.r), int(high.b) + 50);
    }
    // Locked, the overlay darkens the controls; unlocked, they show plainly.
    const fw::FrameImage before = fw::FrameImage::loadPng(locked);
    const fw::FrameImage after = fw::FrameImage::loadPng(unlocked);
    auto brightness = [](fw::FrameImage const& image) {
        long sum = 0;
        for (int py = 80; py < 250; py += 4)
            for (int px = 20; px < 1000; px += 4) {
                const auto p = image.pixelFromBottom(px, py);
                sum += p.r + p.g + p.b;
            }
        return sum;
    };
    EXPECT_LT(brightness(before), brightness(after));
    // Locked, the whole graph (fills, curves, grid, handles and labels) shows faded: the plot's
    // colour stands out from the screen's background far less.
    auto colourfulness = [](fw::FrameImage const& image) {
        long sum = 0;
        for (int py = 345; py < 600; py += 3)
            for (int px = 20; px < 1000; px += 3) {
                const auto p = image.pixelFromBottom(px, py);
                sum += std::abs(int(p.r) - 24) + std::abs(int(p.g) - 26) + std::abs(int(p.b) - 30);
            }
        return sum;
    };
    EXPECT_LT(colourfulness(before) * 2, colourfulness(after));
    EXPECT_FALSE(fw::FrameImage::loadPng(warning).empty());
}

TEST(EndToEnd, HomeOpensTheAnalyserWithItsBandsAsRampColouredBarsUnderTheirPeakTicks) {
    const std::string shot = kOutputFolder + "/end-to-end-rta.png";
    // Every band is a streamed meter reading: no value to wait for.
    ASSERT_NO_FATAL_FAILURE(showFromHome("RTA", 11, "wait 1.5\n", shot));

    // The graph spans (32, 60) to (992, 620); its plot runs from x 77 to 962 (31 slots of 28.55
    // points) and from -50 dB at y 105 to +10 dB at y 590.
    const fw::FrameImage rta = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(rta.width(), 1024);
    // Columns 5 points right of the slot centres, clear of the vertical grid lines at 1k and 20k.
    auto slotX = [](int band) { return int(77.f + (float(band) + 0.5f) * 885.f / 31.f) + 5; };
    auto gapX = [](int band) { return int(77.f + float(band + 1) * 885.f / 31.f); };
    auto levelY = [](float db) { return int(105.f + (db + 50.f) * 485.f / 60.f); };
    auto rgb = [&](int x, int y) { return rta.pixelFromBottom(x, y); };
    // The demo's levels lie within 2.5 dB of pink noise in a room: 63 Hz near -20 dB, 20 kHz
    // near -48 dB.
    for (int band : {5, 17}) {
        SCOPED_TRACE(band);
        const auto foot = rgb(slotX(band), levelY(-47.f));
        EXPECT_GT(foot.b, 180) << "blue at the foot";
        EXPECT_LT(foot.r, 60);
        EXPECT_LT(foot.g, 30);
        const auto middle = rgb(slotX(band), levelY(-32.f));
        EXPECT_GT(middle.r, 60) << "purple further up";
        EXPECT_GT(middle.b, 140);
        EXPECT_LT(middle.g, 30);
        // The plot between two bars stays dark.
        const auto gap = rgb(gapX(band), levelY(-32.f));
        EXPECT_LT(gap.b, 100);
        // A peak tick: a light band on the bar's column, above -32 dB, that the gap beside it
        // does not share (grid lines cross both).
        bool tick = false;
        for (int y = levelY(-32.f); y < levelY(-10.f); ++y)
            if (rgb(slotX(band), y).g > 100 && rgb(gapX(band), y).g < 80) tick = true;
        EXPECT_TRUE(tick) << "no peak tick";
        // Nothing of the bar near the top of the plot.
        EXPECT_LT(rgb(slotX(band), levelY(5.f)).b, 100);
    }
    // The top band stands low: its bar ends below -40 dB (-38 clears the grid line).
    EXPECT_LT(rgb(slotX(30), levelY(-38.f)).b, 100);
    EXPECT_GT(rgb(slotX(30), levelY(-49.6f)).b, 180);
}

TEST(EndToEnd, HomeOpensFeedbackSuppressionWithItsNotchesHangingFromZeroInTheirColours) {
    const std::string shot = kOutputFolder + "/end-to-end-zrn.png";
    ASSERT_NO_FATAL_FAILURE(showFromHome(
        "ZRN", 10,
        valuesShown("Zrn",
                    {{"Band_1_Gain", "-9.0 dB"}, {"Band_2_Gain", "-12.0 dB"}, {"Band_3_Gain", "-15.0 dB"}}),
        shot));

    // The graph spans (32, 120) to (992, 620); its plot runs from 20 Hz at x 77 to 20 kHz at x 962
    // (three decades) and from -20 dB at y 165 to 0 dB at y 590.
    const fw::FrameImage zrn = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(zrn.width(), 1024);
    auto freqX = [](float hz) { return int(77.f + 885.f * std::log10(hz / 20.f) / 3.f); };
    auto levelY = [](float db) { return int(590.f + db * 425.f / 20.f); };
    auto rgb = [&](int x, int y) { return zrn.pixelFromBottom(x, y); };
    // The demo's notches: 250 Hz -9 dB (red), 630 Hz -12 dB (yellow), 1250 Hz -15 dB (green).
    const auto red = rgb(freqX(250.f), levelY(-4.f));
    EXPECT_GT(red.r, red.g + 40);
    EXPECT_GT(red.r, red.b + 40);
    const auto yellow = rgb(freqX(630.f), levelY(-5.f));
    EXPECT_GT(yellow.r, 110);
    EXPECT_GT(yellow.g, 110);
    EXPECT_GT(yellow.r, yellow.b + 30);
    const auto green = rgb(freqX(1250.f), levelY(-7.f));
    EXPECT_GT(green.g, green.r + 40);
    EXPECT_GT(green.g, green.b + 40);
    // Between the notches and below them the plot stays grey: nothing hangs at 100 Hz or 10 kHz,
    // nor under the 250 Hz notch's depth.
    for (auto const& grey : {rgb(freqX(100.f), levelY(-6.f)), rgb(freqX(10000.f), levelY(-6.f)),
                             rgb(freqX(250.f), levelY(-14.f))}) {
        EXPECT_LT(std::abs(int(grey.r) - int(grey.g)), 12);
        EXPECT_LT(std::abs(int(grey.g) - int(grey.b)), 12);
    }
}

// The signal generator from its home block, help from the menu bar's info tile and back, then the
// generator switched on: its home block shows it.
TEST(EndToEnd, HomeOpensTheSignalGeneratorTheInfoTileItsHelpAndTheHomeBlockFollowsTheSwitch) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-generator-dirs");
    const std::string homeBefore = outputFile("end-to-end-generator-home-before.png");
    const std::string generator = outputFile("end-to-end-generator.png");
    const std::string help = outputFile("end-to-end-generator-help.png");
    const std::string homeAfter = outputFile("end-to-end-generator-home-after.png");
    const std::string typeList = outputFile("end-to-end-generator-type-list.png");
    const std::string typeEscaped = outputFile("end-to-end-generator-type-escaped.png");

    const std::string script = (scratch / "script.txt").string();
    // The level's and the frequency's texts are their laws' own; the type, asked for after them,
    // comes last.
    const std::string controls =
        valuesShown("SignalGenerator", {{"Signal Generator", "Off"}, {"Type", "White Noise"}});
    std::ofstream(script) << kToHomeSettled << kHomeChainSettled << "screenshot " << homeBefore
                          << "\n"
                             "touch-id SignalGenerator\n"
                             "wait-screen 12\n"
                          << controls << "screenshot " << generator << "\n"
                          << "touch-id Type\n"
                             "wait-update\n"
                             "screenshot "
                          << typeList
                          << "\n"
                             "touch 900 600         # outside the list (no id): it closes\n"
                             "wait-update\n"
                             "touch-id Type\n"
                             "wait-update\n"
                             "key escape            # closes the list again, choosing nothing\n"
                             "wait-update\n"
                             "screenshot "
                          << typeEscaped
                          << "\n"
                             "touch-tile Info\n"
                             "wait-screen 4\n"
                             "wait-update\n"
                             "screenshot "
                          << help
                          << "\n"
                             "touch-id BackButton\n"
                             "wait-screen 12\n"
                          << controls << "touch-id OnOffButton\n"
                          << valuesShown("SignalGenerator", {{"Signal Generator", "On"}})
                          << "touch-tile Home\n"
                             "wait-screen 3\n"
                             "wait-shown Content\n"
                             "wait-update\n"
                             "screenshot "
                          << homeAfter << "\nquit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const int code = app.wait(kReachGuard);
    unit.stop();
    ASSERT_EQ(code, 0) << app.output();
    EXPECT_EQ(unit.variable(R"(\\Preset\SignalGenerator\SV\Signal Generator)").units, 1.0);
    EXPECT_EQ(unit.variable(R"(\\Preset\SignalGenerator\SV\Signal Generator)").text, "On");

    // The generator: the teal progress bars of level and frequency, the type box with its text.
    const fw::FrameImage shown = fw::FrameImage::loadPng(generator);
    ASSERT_EQ(shown.width(), 1024);
    const auto level = shown.pixelFromBottom(400, 340);  // left part of the level slider: filled
    EXPECT_GT(level.g, 150);
    EXPECT_GT(level.b, 150);
    EXPECT_LT(level.r, 180);
    const auto frequency = shown.pixelFromBottom(350, 240);
    EXPECT_GT(frequency.g, 150);
    int typeText = 0;  // light glyph pixels in the type box
    for (int y = 445; y < 475; ++y)
        for (int x = 390; x < 660; ++x) typeText += shown.pixelFromBottom(x, y).r > 150 ? 1 : 0;
    EXPECT_GT(typeText, 50);

    // The type list open downward over the level slider declared after it: its last row, "Sine", in
    // light text where the slider's teal bar would show, and none of the bar.
    const fw::FrameImage listed = fw::FrameImage::loadPng(typeList);
    ASSERT_EQ(listed.width(), 1024);
    int sineText = 0, teal = 0;
    for (int y = 336; y < 360; ++y)
        for (int x = 390; x < 670; ++x) {
            const auto p = listed.pixelFromBottom(x, y);
            sineText += (p.r > 180 && p.g > 180 && p.b > 180) ? 1 : 0;
            teal += (p.g > 150 && int(p.g) > int(p.r) + 40 && int(p.b) > int(p.r) + 30) ? 1 : 0;
        }
    EXPECT_GT(sineText, 30);
    EXPECT_EQ(teal, 0);
    // The current choice, "White Noise", the middle row, marked in the accent colour.
    const auto accentPixels = [](fw::FrameImage const& image, int y0, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 390; x < 670; ++x) {
                const auto p = image.pixelFromBottom(x, y);
                count += (std::abs(p.r - 0x92) < 12 && std::abs(p.g - 0xd4) < 12 && std::abs(p.b - 0xca) < 12)
                             ? 1
                             : 0;
            }
        return count;
    };
    EXPECT_GT(accentPixels(listed, 372, 400), 4000) << "the middle row marked";
    EXPECT_EQ(accentPixels(listed, 408, 418), 0) << "the first row not marked";

    // Escape closed the list: the level slider's teal bar shows again where the list lay, and the
    // type is still the one the unit had.
    const fw::FrameImage escaped = fw::FrameImage::loadPng(typeEscaped);
    ASSERT_EQ(escaped.width(), 1024);
    EXPECT_EQ(accentPixels(escaped, 372, 400), 0) << "no list row left";
    int levelBar = 0;
    for (int y = 334; y < 346; ++y)
        for (int x = 390; x < 600; ++x) {
            const auto p = escaped.pixelFromBottom(x, y);
            levelBar += (p.g > 150 && int(p.g) > int(p.r) + 40 && int(p.b) > int(p.r) + 30) ? 1 : 0;
        }
    EXPECT_GT(levelBar, 1000) << "the level slider's teal bar";
    EXPECT_EQ(unit.variable(R"(\\Preset\SignalGenerator\SV\Type)").text, "White Noise");

    // Help: the generator's picture, with its accent callouts, below the title.
    const fw::FrameImage helpShot = fw::FrameImage::loadPng(help);
    ASSERT_EQ(helpShot.width(), 1024);
    int accent = 0;
    for (int y = 60; y < 600; ++y)
        for (int x = 32; x < 992; ++x) {
            const auto p = helpShot.pixelFromBottom(x, y);
            accent +=
                (std::abs(p.r - 0x92) < 12 && std::abs(p.g - 0xd4) < 12 && std::abs(p.b - 0xca) < 12) ? 1 : 0;
        }
    EXPECT_GT(accent, 1500) << "four callout marks";

    // Home: the generator's block changed with the switch; nothing else of the panel did.
    const fw::FrameImage before = fw::FrameImage::loadPng(homeBefore);
    const fw::FrameImage after = fw::FrameImage::loadPng(homeAfter);
    ASSERT_EQ(after.width(), 1024);
    int changed = 0;
    for (int y = 0; y < 690; ++y)
        for (int x = 0; x < 1024; ++x) {
            const auto a = before.pixelFromBottom(x, y), b = after.pixelFromBottom(x, y);
            changed += (a.r != b.r || a.g != b.g || a.b != b.b) ? 1 : 0;
        }
    EXPECT_GT(changed, 500);
}

// The input and output delays from their home blocks and the meters from the menu bar's meters
// tile, with a clip and three limiter states set on the unit before the run.
TEST(EndToEnd, HomeOpensTheDelaysWithTheUnitsFiguresAndTheMetersTileTheLights) {
    fakeunit::UnitTable table = demoUnit();
    auto setUnits = [&](std::string const& path, double units) {
        fakeunit::UnitVariable* v = table.find(path);
        ASSERT_NE(v, nullptr) << path;
        v->setUnits(units);
    };
    setUnits(R"(\\Preset\InputMeters\SV\LeftInputClip)", 1);
    setUnits(R"(\\Preset\Low Outputs Limiter\SV\ThresholdMeter)", 0);
    setUnits(R"(\\Preset\Mid Outputs Limiter\SV\ThresholdMeter)", 2);
    setUnits(R"(\\Preset\High Outputs Limiter\SV\ThresholdMeter)", 1);
    fakeunit::FakeUnit unit(table);
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-delays-dirs");
    const std::string input = outputFile("end-to-end-input-delay.png");
    const std::string output = outputFile("end-to-end-output-delay.png");
    const std::string meters = outputFile("end-to-end-meters.png");

    const std::string script = (scratch / "script.txt").string();
    // A delay's text is its milliseconds, feet and metres.
    std::ofstream(script) << kToHomeSettled
                          << "touch-id PreDelay\n"
                             "wait-screen 15\n"
                          << valuesShown("Back Line Delay", {{"Amount", "10.00/11.25/3.43"}}) << "screenshot "
                          << input << "\n"
                          << "touch-tile Home\n"
                             "wait-screen 3\n"
                             "wait-shown DelayMid\n"
                             "touch-id DelayMid\n"
                             "wait-screen 19\n"
                          << valuesShown("High Outputs Delay", {{"Amount", "2.50/2.81/0.86"}})
                          << valuesShown("Mid Outputs Delay", {{"Amount", "5.00/5.63/1.72"}})
                          << valuesShown("Low Outputs Delay", {{"Amount", "7.50/8.44/2.57"}}) << "screenshot "
                          << output << "\n"
                          << "touch-tile Meters\n"
                             "wait-screen 7\n"
                             "wait 1                # meter readings, polled: no value to wait for\n"
                             "screenshot "
                          << meters << "\nquit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const int code = app.wait(kReachGuard);
    unit.stop();
    ASSERT_EQ(code, 0) << app.output();

    auto light = [](fw::FrameImage const& image, int x0, int y0, int x1, int y1) {
        int count = 0;  // pixels of light text
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = image.pixelFromBottom(x, y);
                count += p.r > 150 && p.g > 150 && p.b > 150 ? 1 : 0;
            }
        return count;
    };
    // Input delay: the three figures in their boxes, the speaker at 10 % of its track.
    const fw::FrameImage in = fw::FrameImage::loadPng(input);
    ASSERT_EQ(in.width(), 1024);
    for (int x : {200, 500, 800}) EXPECT_GT(light(in, x - 80, 230, x + 80, 270), 40) << "box at " << x;
    auto outline = [&](int x0, int x1) {
        int count = 0;  // the speaker's grey outline
        for (int y = 440; y < 500; ++y)
            for (int x = x0; x < x1; ++x) {
                const auto p = in.pixelFromBottom(x, y);
                count += p.r > 120 && p.g > 130 && p.b > 140 ? 1 : 0;
            }
        return count;
    };
    EXPECT_GT(outline(165, 220), 100) << "the speaker near x 192";
    EXPECT_EQ(outline(600, 900), 0) << "and nothing of it further along";

    // Output delay: three rows in their band colours, each with its figures.
    const fw::FrameImage out = fw::FrameImage::loadPng(output);
    ASSERT_EQ(out.width(), 1024);
    struct Row {
        int y;
        int r, g, b;
    };
    for (Row const& row : {Row{560, 205, 138, 18}, Row{370, 47, 158, 91}, Row{180, 184, 67, 58}}) {
        SCOPED_TRACE(row.y);
        int coloured = 0;  // the band's label
        for (int y = row.y + 50; y < row.y + 90; ++y)
            for (int x = 20; x < 140; ++x) {
                const auto p = out.pixelFromBottom(x, y);
                coloured +=
                    std::abs(p.r - row.r) < 40 && std::abs(p.g - row.g) < 40 && std::abs(p.b - row.b) < 40;
            }
        EXPECT_GT(coloured, 30);
        EXPECT_GT(light(out, 100, row.y - 80, 230, row.y - 40), 30) << "milliseconds";
    }

    // Meters: the left clip lit, the right dark; Low green, Mid red, High yellow on both channels.
    const fw::FrameImage shot = fw::FrameImage::loadPng(meters);
    ASSERT_EQ(shot.width(), 1024);
    auto at = [&](int x) { return shot.pixelFromBottom(x, 550); };
    EXPECT_GT(at(115).r, 180);
    EXPECT_LT(at(115).g, 100);
    EXPECT_LT(at(185).r, 60);
    for (int x : {380, 460}) {
        EXPECT_GT(at(x).g, 150) << x;
        EXPECT_LT(at(x).r, 100) << x;
    }
    for (int x : {580, 660}) {
        EXPECT_GT(at(x).r, 180) << x;
        EXPECT_LT(at(x).g, 100) << x;
    }
    for (int x : {780, 860}) {
        EXPECT_GT(at(x).r, 180) << x;
        EXPECT_GT(at(x).g, 150) << x;
        EXPECT_LT(at(x).b, 100) << x;
    }
}

TEST(EndToEnd, ThePresetScreenStoresAndTransfersPresetsBothWays) {
    const std::filesystem::path scratch = prepareRun("end-to-end-presets-dirs");
    const std::string demo = demoFolders(scratch);
    ASSERT_FALSE(demo.empty());
    // Slot 3 is the one whose file the unit has lost: the failed fetch below.
    std::filesystem::remove(demo + "/ftp/presets/Preset_3.preset");
    fakeunit::FakeUnit::Options options;
    options.address = "127.0.31.9";
    options.ftpRoot = demo + "/ftp";
    options.presetNameReader = &fakeunit::readPresetName;
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(options);
    rz4test::FtpPeer ftp(options.address, options.ftpRoot, {});

    const std::string filled = outputFile("end-to-end-presets.png");
    const std::string dialog = outputFile("end-to-end-presets-store.png");
    const std::string moved = outputFile("end-to-end-presets-transferred.png");
    const std::string missing = outputFile("end-to-end-presets-missing.png");
    // Table 1 is the unit's, its rows the slots; table 2 the local files. Each step waits for what
    // the one before it changes: the preset screen acts on its buttons at its next update, and a
    // transfer blocks the window while it runs.
    const std::string presets = R"(\\Storage\Presets\SV\)";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Presets\n"
                             "wait-screen 6 30\n"
                             "wait-text Club Night      # slot 12's name: the unit's names fill the table\n"
                             "screenshot "
                          << filled
                          << "\n"
                             "touch-row 1 5\n"
                             "wait-row 1 5\n"
                             "wait-enabled 10          # Store, once every slot has its name\n"
                             "touch-node 10\n"
                             "wait-text Store preset 05\n"
                             "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
                             "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
                             "type Evening\n"
                             "wait-text Evening\n"
                             "wait-dialog\n"
                             "screenshot "
                          << dialog
                          << "\n"
                             "key return\n"
                             "wait-no-dialog\n"
                          << "wait-value " << presets << "Name_5 Evening\n"
                          << "touch-row 1 12\n"
                             "wait-row 1 12\n"
                             "wait-enabled 1001        # Transfer >\n"
                             "touch-node 1001           # the download ends within this step\n"
                             "wait-row 2 1              # the downloaded file, selected\n"
                             "touch-row 1 5\n"
                             "wait-row 1 5\n"
                             "wait-enabled 1000        # < Transfer\n"
                             "touch-node 1000\n"
                             "wait-text Overwrite preset 05\n"
                             "key return\n"
                             "wait-no-dialog\n"
                          << "wait-value " << presets << "Name_5 \"Club Night\"\n"
                          << "wait-row 1 5\n"
                             "wait-row 2 1\n"
                             "screenshot "
                          << moved
                          << "\n"
                             "touch-row 1 3             # slot 3, which has no file on the unit\n"
                             "wait-row 1 3\n"
                             "wait-enabled 1001\n"
                             "touch-node 1001\n"
                             "wait-message Error downloading Jazz Trio\n"
                             "screenshot "
                          << missing << "\nsay done\nquit\n";

    Application app(underXvfb(
        {"--interface", unit.address(), "--ftp-port", std::to_string(ftp.port()), "--script", script}));
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    ASSERT_TRUE(done) << app.output();
    ASSERT_EQ(code, 0) << app.output();

    // The store wrote the typed name and the slot; the download made a local file of slot 12; the
    // upload put it into slot 5 under the name confirmed, and the unit reloaded the slot.
    EXPECT_EQ(unit.variable("\\\\Storage\\Presets\\SV\\Store").units, 5.0);
    EXPECT_TRUE(std::filesystem::exists(scratch / "data/rz4control/Presets/Club Night"));
    EXPECT_EQ(fakeunit::readPresetName(options.ftpRoot + "/presets/Preset_5.preset"), "Club Night");
    EXPECT_EQ(unit.variable("\\\\Storage\\Presets\\SV\\ReloadPreset").units, 5.0);
    EXPECT_EQ(unit.variable("\\\\Storage\\Presets\\SV\\Name_5").text, "Club Night");

    // The tables are filled: the header's dark grey over rows alternating in the table greys.
    const fw::FrameImage shown = fw::FrameImage::loadPng(filled);
    EXPECT_EQ(colourAt(shown, 150, 621), 0x323232u);
    EXPECT_GT(countColour(shown, 60, 150, 360, 576, 0x5a5a5au), 5000) << "no rows in the unit's table";
    // The store's dialog covers the middle of the screen.
    const fw::FrameImage asked = fw::FrameImage::loadPng(dialog);
    EXPECT_GT(countColour(asked, 300, 400, 720, 600, 0x515151u), 10000) << "no dialog";
    // Both selected rows are red: slot 5 on the unit's side, the downloaded file on the other.
    const fw::FrameImage after = fw::FrameImage::loadPng(moved);
    EXPECT_GT(countColour(after, 60, 405, 360, 423, 0xa60d0du), 1000) << "slot 5 not selected";
    EXPECT_GT(countColour(after, 650, 540, 950, 576, 0xa60d0du), 1000) << "the file not selected";
    // The failed fetch of slot 3 left no file behind.
    EXPECT_FALSE(std::filesystem::exists(scratch / "data/rz4control/Presets/Jazz Trio"));
}

namespace {

// Only a whole archive is sent to the unit: a gzipped tar of one small member, "rz4/firmware.txt".
const std::vector<unsigned char> kSmallImage = {
    0x1f, 0x8b, 0x08, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x03, 0xed, 0xd1, 0x31, 0x0a, 0xc2, 0x50, 0x0c,
    0x80, 0xe1, 0xcc, 0x9e, 0x22, 0x17, 0xa8, 0xa6, 0xf4, 0xa1, 0xf7, 0x70, 0x74, 0x2b, 0xf8, 0x8a, 0x0e,
    0xb6, 0x10, 0x53, 0x14, 0x4f, 0xef, 0xa3, 0x52, 0x84, 0xee, 0x8a, 0xe0, 0xff, 0x2d, 0x3f, 0x24, 0x43,
    0x86, 0xf8, 0x23, 0x6d, 0xba, 0xb3, 0x5f, 0x6e, 0xad, 0xe7, 0x75, 0xdc, 0x43, 0x3e, 0xc0, 0x8a, 0x6d,
    0x4a, 0x53, 0x8b, 0x65, 0xcd, 0xde, 0xbb, 0xd7, 0xbc, 0xae, 0xad, 0xd9, 0x89, 0x9a, 0x7c, 0xc1, 0x78,
    0x8d, 0xd6, 0xcb, 0x79, 0xf9, 0x4f, 0xfb, 0x43, 0xd2, 0xf9, 0xff, 0xda, 0x0d, 0xae, 0x71, 0xca, 0x9a,
    0xfb, 0x63, 0x15, 0x43, 0x55, 0xa2, 0x3e, 0xf6, 0x2b, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xfc, 0x9c, 0x27, 0x72, 0xc9, 0xef, 0x6a, 0x00, 0x28, 0x00, 0x00};

struct UtilitiesRun {
    std::string name;
    std::string newest;  // the store's newest version; empty: no store at all
    std::string list;    // "": a list offering `newest`; "missing"; "garbage"
    std::vector<std::string> ftpOptions;
    std::string says;  // the outcome's line on the screen
    bool updates;
};

std::vector<UtilitiesRun> utilitiesRuns() {
    const std::string restarting = "The unit restarts with its new firmware";
    return {
        {"update", "9.0.0.0", "", {}, restarting, true},
        {"current", "2.4.1.0", "", {}, "The unit's firmware is up to date", false},
        {"no_store", "", "", {}, "The check failed: no connection", false},
        {"list_missing", "9.0.0.0", "missing", {}, "The check failed: HTTP error 404", false},
        {"list_garbage", "9.0.0.0", "garbage", {}, "The update list is not readable", false},
        {"unit_refuses",
         "9.0.0.0",
         "",
         {"--fail-stor", "1"},
         "The unit refused the firmware: 451 Injected failure.",
         false},
    };
}

}  // namespace

// Each outcome of "Check and Update" is a run of the application and a case of its own, so that
// they run side by side.
class EndToEndUtilities : public ::testing::TestWithParam<const char*> {};

TEST_P(EndToEndUtilities, TheUtilitiesScreenUpdatesTheFirmwareOrSaysWhyNot) {
    const std::string host = "127.0.31.11";
    const std::vector<unsigned char>& image = kSmallImage;
    UtilitiesRun run;
    for (UtilitiesRun const& each : utilitiesRuns())
        if (each.name == GetParam()) run = each;
    ASSERT_EQ(run.name, GetParam());
    {
        const std::filesystem::path scratch = prepareRun("end-to-end-utilities-" + run.name);
        const std::filesystem::path store = scratch / "store";
        std::filesystem::create_directories(store / "vexo-rz4-update");
        std::filesystem::create_directories(scratch / "ftp");
        std::ofstream(store / "image.tar", std::ios::binary)
            .write(reinterpret_cast<char const*>(image.data()), std::streamsize(image.size()));
        rz4test::HttpPeer http = rz4test::HttpPeer::serveFolder(host, store.string());
        if (run.list == "garbage") {
            std::ofstream(store / "vexo-rz4-update/update.xml") << "\x01\x02 PK not a list \xff\n";
        } else if (run.list.empty()) {
            std::ofstream(store / "vexo-rz4-update/update.xml")
                << "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"><Product Name=\"RZ4 "
                   "Firmware\">\n"
                   "<Revision Version=\""
                << run.newest << "\" ImageUrl=\"" << http.url()
                << "image.tar\"/>\n</Product></Maker></config></xml>\n";
        }
        const std::string storeUrl = run.newest.empty() ? "http://" + host + ":9/" : http.url();
        rz4test::FtpPeer ftp(host, (scratch / "ftp").string(), run.ftpOptions);
        fakeunit::FakeUnit::Options options;
        options.address = host;
        fakeunit::FakeUnit unit(demoUnit());
        unit.start(options);

        const std::string idle = kOutputFolder + "/end-to-end-utilities-idle.png";
        const std::string shot = kOutputFolder + "/end-to-end-utilities-" + run.name + ".png";
        const std::string started = kOutputFolder + "/end-to-end-utilities-restarted.png";
        std::remove(shot.c_str());
        const std::string script = (scratch / "script.txt").string();
        std::ofstream out(script);
        out << kToHomeSettled
            << "touch-tile Utilities\n"
               "wait-screen 5 30\nwait-update\n";
        if (run.updates) out << "screenshot " << idle << "\n";
        out << "touch-id updateWithCheckButton\n"
               "wait-text "
            << run.says << "\nscreenshot " << shot << "\n";
        if (run.updates)
            out << "wait-screen 1 60      # the unit reboots, the start screen follows\n"
                   "wait-update\nscreenshot "
                << started << "\n";
        else
            out << "wait 1                # a reboot that must not come: only time shows it does not\n";
        out << "say done\nquit\n";
        out.close();

        Application app(underXvfb({"--interface", host, "--ftp-port", std::to_string(ftp.port()),
                                   "--store-url", storeUrl, "--script", script}));
        const bool done = app.waitForLine("script: done", kReachGuard);
        unit.stop();
        const int code = app.wait(kEndGuard);
        ASSERT_TRUE(done) << app.output();
        ASSERT_EQ(code, 0) << app.output();

        // The panel over the dimmed screen holds the outcome's line, in the error colour for a failure.
        const fw::FrameImage shown = fw::FrameImage::loadPng(shot);
        const uint32_t colour = run.updates || run.name == "current" ? 0xe6e6e6u : 0xf0786eu;
        EXPECT_GT(countColour(shown, 250, 385, 775, 415, colour), 50) << "no outcome line";

        const std::filesystem::path uploaded = scratch / "ftp/updRZ4Tar";
        EXPECT_EQ(std::filesystem::exists(uploaded), run.updates);
        // No reboot reaches the unit unless the image is on it.
        bool rebootSent = false;
        for (fakeunit::ReceivedLine const& line : unit.receivedLines())
            rebootSent = rebootSent || line.text.find("Reboot") != std::string::npos;
        EXPECT_EQ(rebootSent, run.updates);
        if (run.updates) {
            std::ifstream in(uploaded, std::ios::binary);
            EXPECT_EQ(std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {}), image);
            EXPECT_EQ(unit.variable("\\\\Node\\SV\\Reboot").text, "Yes");
            // The idle screen: the unit's values in their light grey, the update button beside them.
            const fw::FrameImage idleShown = fw::FrameImage::loadPng(idle);
            EXPECT_GT(countColour(idleShown, 250, 440, 480, 575, 0xe6e6e6u), 50) << "no unit values";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EachOutcome, EndToEndUtilities,
                         ::testing::Values("update", "current", "no_store", "list_missing", "list_garbage",
                                           "unit_refuses"),
                         [](::testing::TestParamInfo<const char*> const& info) {
                             return std::string(info.param);
                         });

TEST(EndToEnd, TheCheckAtConnectOffersTheUpdateOnTheHomeScreenWhenTheStoreAnswersAtOnce) {
    const std::string host = "127.0.31.12";
    const std::filesystem::path scratch = prepareRun("end-to-end-connect-offer");
    const std::filesystem::path store = scratch / "store";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    rz4test::HttpPeer http = rz4test::HttpPeer::serveFolder(host, store.string());
    std::ofstream(store / "vexo-rz4-update/update.xml")
        << "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"><Product Name=\"RZ4 Firmware\">\n"
           "<Revision Version=\"9.0.0.0\" ImageUrl=\""
        << http.url() << "image.tar\"/>\n</Product></Maker></config></xml>\n";
    fw::CCUserDefault::sharedUserDefault()->setBoolForKey("checkOnstart", true);
    fw::CCUserDefault::sharedUserDefault()->flush();
    fw::CCUserDefault::purgeSharedUserDefault();
    fakeunit::FakeUnit::Options options;
    options.address = host;
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(options);

    const std::string shot = outputFile("end-to-end-connect-offer.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << kToHomeSettled
        << "wait-text A new version of firmware is available for your RZ4. Would you like to "
           "install it ?\n"
           "screenshot "
        << shot << "\nsay offered\nquit\n";
    Application app(underXvfb({"--interface", host, "--store-url", http.url(), "--script", script}));
    const bool offered = app.waitForLine("script: offered", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(offered) << app.output();
    EXPECT_EQ(code, 0) << app.output();
    // The dialog's panel covers the middle of the home screen.
    const fw::FrameImage shown = fw::FrameImage::loadPng(shot);
    EXPECT_GT(countColour(shown, 300, 400, 720, 600, 0x515151u), 10000) << "no dialog";
}

TEST(EndToEnd, AStalledUnitTransferKeepsTheWindowPresentingFramesUntilThePageSaysItFailed) {
    fakeunit::FakeUnit::Options options;
    options.address = "127.0.31.13";
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(options);
    const std::filesystem::path scratch = prepareRun("end-to-end-stalled-transfer");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    // The unit's FTP server lists its files, then falls silent when one is fetched.
    rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {"--stall", "RETR"});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address(), folders + "/store");

    const std::string shot = outputFile("end-to-end-stalled-transfer.png");
    const std::string during = outputFile("end-to-end-stalled-transfer-during.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToSetUpMenu
                          << "say-transfer-frames\n"
                             "screenshot-transfer "
                          << during
                          << "\n"
                             "touch-id SetupManageTunings\n"
                             "wait 15               # three stalled attempts outlast one wait's time-out\n"
                             "wait-message Network error...\n"
                             "say-transfer-frames\n"
                             "screenshot "
                          << shot << "\nsay failed\nquit\n";
    Application app(underXvfb({"--interface", unit.address(), "--ftp-port", std::to_string(ftp.port()),
                               "--store-url", store.url(), "--script", script}));
    const bool failed = app.waitForLine("script: failed", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(failed) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    // The fetch that stalled was tried three times.
    const std::vector<std::string> commands = ftp.commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](std::string const& c) { return c.rfind("RETR ", 0) == 0; }),
              3)
        << ::testing::PrintToString(commands);
    // No frame showed a transfer before the page; many did while the fetch stalled.
    std::vector<unsigned long> frames;
    std::istringstream lines(app.output());
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("script: transfer frames ", 0) == 0) frames.push_back(std::stoul(line.substr(24)));
    ASSERT_EQ(frames.size(), 2u) << app.output();
    EXPECT_EQ(frames[0], 0u);
    EXPECT_GT(frames[1], 10u) << "the window stopped presenting frames during the stall";
    // A frame of the transfer: the band across the lower half with its light text.
    const fw::FrameImage band = fw::FrameImage::loadPng(during);
    int light = 0;
    for (int y = 180; y < 240; ++y)
        for (int x = 0; x < 1024; ++x) light += (colourAt(band, x, y) & 0xff) > 200 ? 1 : 0;
    EXPECT_GT(light, 200) << "no transfer text over the screen";
}
