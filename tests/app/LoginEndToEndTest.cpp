// Typing into the real executable under a virtual X server, against a fake unit on its own loopback
// address. Logging in to a unit with a password of its own, as a new user does: a wrong password
// first, the unit's tile and the dialog's edge touched while the refusal is pending; "Password
// Failed" closed by Escape, which leaves the dialog open; the tile and the dialog's edge touched
// again, Return on the empty field (said why, nothing sent), then the right password typed without
// touching the field. A figure typed the German way into a delay box found by its reported frame, a
// second comma named as typed, and the unit's going said with its name and address. What the unit
// was sent is read from its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "framework/gl/FrameImage.h"
#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::demoUnit;
using apptest::Frame;
using apptest::kToHomeScreen;
using apptest::kToHomeSettled;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::readFrames;
using apptest::runToEnd;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

TEST(LoginEndToEnd, AWrongPasswordThenTouchesElsewhereThenTheRightOneTypedReachTheHomeScreen) {
    fakeunit::UnitTable table = demoUnit();
    table.password = "st4ge-left";
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-login-dirs");
    const std::string pending = outputFile("end-to-end-login-pending.png");

    // The dialog's panel is centred at (512, 268) in view points, 450 wide: its left edge at 287.
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToPasswordDialog
                          << "type wrong-one\n"
                             "key return\n"
                             "wait-message Attempting login\n"
                             "touch-node 1000      # the unit's tile\n"
                             "touch 290 268        # where the dialog's edge is: no id there\n"
                             "wait-update          # the screen has acted on the touches\n"
                             "wait-message Attempting login\n"
                             "screenshot "
                          << pending
                          << "\n"
                             "wait-message Password Failed\n"
                             "key escape           # closes the message, not the dialog under it\n"
                             "wait-update\n"
                             "touch 290 268        # the dialog's edge\n"
                             "touch 20 700         # the dimmed screen beside it\n"
                             "touch-node 1000\n"
                             "key return           # on the empty field: nothing is sent, and why\n"
                             "wait-text Type the unit's password first: an empty one is not sent\n"
                             "type st4ge-left\n"
                             "key return\n"
                             "wait-screen 3 30\n"
                             "say at-home\n"
                             "quit\n";

    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "at-home"));

    // The logins the unit was sent, in order: the default, the wrong one, the right one; never an
    // empty password.
    std::vector<std::string> logins;
    for (auto const& line : unit.receivedLines())
        if (line.text.rfind("connect ", 0) == 0) logins.push_back(line.text);
    EXPECT_EQ(logins, (std::vector<std::string>{"connect administrator quellbrightox",
                                                "connect administrator wrong-one",
                                                "connect administrator st4ge-left"}));
    EXPECT_EQ(unit.loginsAccepted(), 1);
}

TEST(LoginEndToEnd, ADelayBoxIsFramedAndTouchedWhereItIsDrawnAndTakesADecimalComma) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-textbox-dirs");
    const std::string shot = outputFile("end-to-end-textbox.png");
    const std::string frames = outputFile("end-to-end-textbox.txt");
    const std::string commaShot = outputFile("end-to-end-textbox-second-comma.png");
    const std::string lostShot = outputFile("end-to-end-unit-lost.png");
    const std::string delay = R"(wait-value "\\Preset\Back Line Delay\SV\Amount" )";

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "wait-shown PreDelay\n"
                             "touch-id PreDelay\n"
                             "wait-screen 15 30\n"
                          << delay << "10.00/11.25/3.43   # ms, feet and metres\n"
                          << "wait-update\n"
                             "screenshot "
                          << shot << "\nframes " << frames
                          << "\n"
                             "touch-id TextBoxMS\n"
                          << apptest::keyPresses("backspace", 6)
                          << "type 1,5\n"
                             "key return\n"
                             "wait-text 1.50\n"
                          << delay
                          << "1.50/1.69/0.51   # the unit has it\n"
                          // A second comma is named as typed, not as the point it would stand for.
                          << "touch-id TextBoxMS\n"
                          << apptest::keyPresses("backspace", 4)
                          << "type 1,5,2\nwait-text 1,5,2\nkey return\n"
                             "wait-message The second \",\" cannot be read\n"
                             "screenshot "
                          << commaShot
                          << "\nkey return\nwait-focus TextBoxMS\nkey escape\nwait-text 1.50\n"
                             "say typed\n"
                             // The unit goes: the discovery screen names it whole, with its address.
                             "wait-message Connection to Demo RZ4 lost\n"
                             "wait-text \"Demo RZ4\" at "
                          << unit.address() << "\nscreenshot " << lostShot << "\nsay lost\nquit\n";
    apptest::Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const bool typed = app.waitForLine("script: typed", apptest::kReachGuard);
    const std::vector<fakeunit::ReceivedLine> received = unit.receivedLines();
    if (typed) unit.stop();
    const bool lost = typed && app.waitForLine("script: lost", apptest::kReachGuard);
    const int code = app.wait(apptest::kEndGuard);
    unit.stop();
    ASSERT_TRUE(typed) << app.output();
    EXPECT_TRUE(lost) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    // Every box's reported frame holds the box's black field right inside each of its corners.
    const fw::FrameImage image = fw::FrameImage::loadPng(shot);
    const std::map<std::string, Frame> framed = readFrames(frames);
    for (const char* id : {"TextBoxMS", "TextBoxFT", "TextBoxMT"}) {
        SCOPED_TRACE(id);
        ASSERT_EQ(framed.count(id), 1u);
        const Frame f = framed.at(id);
        EXPECT_GT(f.w, 100.f);
        for (float fx : {f.x + 3.f, f.x + f.w - 4.f})
            for (float fy : {f.y + 3.f, f.y + f.h - 4.f}) {
                const auto p = image.pixel(int(fx), int(fy));
                EXPECT_EQ(uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b, 0u) << "at " << fx << "," << fy;
            }
    }

    // The touch found the box; the comma was the decimal point; one Return, one write.
    int writes = 0;
    for (auto const& line : received)
        if (line.text.find("Back Line Delay") != std::string::npos && line.text.rfind("set ", 0) == 0) {
            ++writes;
            EXPECT_NE(line.text.find("\"1.5ms\""), std::string::npos) << line.text;
        }
    EXPECT_EQ(writes, 1);
}

}  // namespace
