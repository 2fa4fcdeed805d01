// Pasting what another program copied, into the real executable under a virtual X server, against
// the demonstration unit served by a fake unit on its own loopback address. The other program
// (selectionowner) takes the clipboard while the run waits, and a paste right after gives its text:
// 130 "B"s offered as Latin-1 only in a preset's name box after an earlier paste and the
// application's own copy of "aéb" (the box keeps 128 and says why), 4,000 characters handed over in parts
// whole, 5,000 in parts refused with the box's note, which goes as 300 characters pasted next take
// its place, and an owner that never answers a note that the clipboard could not be read, the window
// going on. What the unit was sent is read from the fake unit, the
// proxy user from the run's settings.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "tests/app/AppRun.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using apptest::Application;
using apptest::demoUnit;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::namesSent;
using apptest::outputFile;
using apptest::prepareRun;
using testsupport::ChildProcess;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

const std::string kSelectionOwner = RZ4_BINARY_DIR "/tests/tools/selectionowner";
/// A variable no screen of these runs shows, which the fake unit changes to let a script go on.
const std::string kCue = R"(\\Storage\Presets\SV\Name_70)";

/// The executable on a virtual X server of its own, saying first which display that is.
std::vector<std::string> underXvfbSayingDisplay(std::vector<std::string> const& arguments) {
    std::vector<std::string> command = {
        apptest::kOnOwnDisplay, "sh", "-c", "echo \"display $DISPLAY\"; exec \"$@\"", "sh",
        apptest::kExecutable};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

/// Script steps: say that step `n` may begin, and wait until the test lets it.
std::string cue(int n) {
    return "say ready " + std::to_string(n) + "\nwait-value " + kCue + " \"Step " + std::to_string(n) +
           "\" 300\n";
}

/// Runs a script whose cues hand the clipboard to another program: once the run says it is ready for
/// step n, a program with `owners[n - 1]` (selectionowner's arguments) takes the clipboard on the
/// run's display, and then the run goes on. Then to the end, where the script says "done".
void runHandingOver(fakeunit::FakeUnit& unit, std::vector<std::string> const& arguments,
                    std::vector<std::vector<std::string>> const& owners) {
    Application app(underXvfbSayingDisplay(arguments));
    std::unique_ptr<ChildProcess> owner;
    for (size_t step = 1; step <= owners.size(); ++step) {
        ASSERT_TRUE(app.waitForLine("script: ready " + std::to_string(step), kReachGuard)) << app.output();
        const std::string& said = app.output();
        const size_t at = said.find("display ");
        ASSERT_NE(at, std::string::npos) << said;
        setenv("DISPLAY", said.substr(at + 8, said.find('\n', at) - at - 8).c_str(), 1);
        std::vector<std::string> command = owners[step - 1];
        command.insert(command.begin(), kSelectionOwner);
        owner = std::make_unique<ChildProcess>(command);
        ASSERT_TRUE(owner->waitForLine("selectionowner: owns CLIPBOARD", kReachGuard)) << step;
        unit.changeValue(kCue, "", {"Step " + std::to_string(step)});
    }
    const bool done = app.waitForLine("script: done", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    EXPECT_TRUE(done) << app.output();
    EXPECT_EQ(code, 0) << app.output();
}

TEST(ClipboardEndToEnd, APasteRightAfterAnotherProgramCopiesGivesItsTextNotAnEarlierOne) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-clipboard-name-dirs");
    const std::string shot = outputFile("end-to-end-clipboard-name.png");
    const std::string b128(128, 'B');
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToPresets
                          << "touch-row 1 5\n"
                             "wait-row 1 5\n"
                             "wait-enabled 12\ntouch-node 12\nwait-text Rename preset 05\nwait-dialog\n"
                          // Another program's "aéb", pasted as the name's rules take it; then the same
                          // copied by the application itself.
                          << cue(1)
                          << "key ctrl+a\n"
                             "key ctrl+v\n"
                             "wait-text ab\n"
                             "clipboard a\xC3\xA9"
                             "b\n"
                             "wait-clipboard a\xC3\xA9"
                             "b\n"
                          // A program that offers its text as Latin-1 only copies 130 "B"s: the box
                          // keeps 128 and says why.
                          << cue(2)
                          << "key ctrl+a\n"
                             "key ctrl+v\n"
                             "wait-text "
                          << b128 << "\nwait-text " << RZ4TextBox::kNameTooLong << "\nscreenshot " << shot
                          << "\nkey return\nwait-update\nkey return\n"
                             "wait-no-dialog\n"
                             "wait-value \\\\Storage\\Presets\\SV\\Name_5 "
                          << b128 << "\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runHandingOver(unit, {"--interface", unit.address(), "--script", script},
                                           {{"a\xC3\xA9"
                                             "b"},
                                            {"--string-only", std::string(130, 'B')}}));
    EXPECT_EQ(namesSent(unit, 5), (std::vector<std::string>{b128}));
}

TEST(ClipboardEndToEnd, AClipboardHandedOverInPartsPastesWholeOrIsRefusedWithItsReasonAndASilentOneIsSaid) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-clipboard-parts-dirs");
    const std::string tooLong = outputFile("end-to-end-clipboard-too-long.png");
    const std::string mended = outputFile("end-to-end-clipboard-mended.txt");
    const std::string unreadable = outputFile("end-to-end-clipboard-unreadable.png");
    const std::string x4000(4000, 'x'), y5000(5000, 'y'), u300(300, 'u');
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToUtilities << "touch-id ProxyUser\nwait-focus ProxyUser\n"
                          << cue(1)
                          << "key ctrl+v\n"
                             "key return\n"
                             "wait-focus\n"
                             "touch-id ProxyUser\nwait-focus ProxyUser\n"
                          << cue(2) << "key ctrl+a\nkey ctrl+v\nwait-text " << RZ4TextBox::kPasteTooLong
                          << "\nscreenshot " << tooLong << "\n"
                          << "clipboard " << u300 << "\nkey ctrl+v\nwait-text " << u300
                          << "\nwait-update\nframes " << mended << "\n"
                          << cue(3) << "key ctrl+v\nwait-text " << RZ4TextBox::kClipboardUnreadable
                          << "\nscreenshot " << unreadable
                          << "\n"
                             // The window goes on: a key types as ever.
                             "key end\ntype z\nkey return\nwait-focus\n"
                             "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runHandingOver(
        unit, {"--interface", unit.address(), "--script", script},
        {{"--incr", "1000", x4000}, {"--incr", "1000", y5000}, {"--silent", "never handed over"}}));

    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    // The 4,000 whole, then the 300 over them; the refused 5,000 and the unreadable clipboard left
    // them as they were.
    EXPECT_EQ(saved.proxyUser, u300 + "z");
    // The note spoke of the text before the 300: it went with it.
    const auto shown = apptest::textsByComponent(mended);
    EXPECT_FALSE(shown.empty());
    for (auto const& [owner, texts] : shown)
        for (std::string const& text : texts) EXPECT_NE(text, RZ4TextBox::kPasteTooLong) << owner;
}

}  // namespace
