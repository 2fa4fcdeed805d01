// The dialogs of the real executable under a virtual X server, against a fake unit on its own
// loopback address: a password with a blank in it logs in as typed, the preset screen's
// "already exists" stays said, whole, beside the name the user must change, for as long as the user
// does nothing, a name no preset may have is refused with its reason, and "Transfer >" on a slot
// whose name no file may have says why and proposes a free one. What the unit was sent is read from
// its log.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::Application;
using apptest::demoUnit;
using apptest::kEndGuard;
using apptest::kReachGuard;
using apptest::kToHomeSettled;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::runSaying;
using apptest::runToEnd;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

TEST(DialogsEndToEnd, APasswordWithABlankIsSentAsTypedAndLogsIn) {
    fakeunit::UnitTable table = demoUnit();
    table.password = "my pass";
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-blank-password-dirs");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToPasswordDialog
                          << "type my pass\n"
                             "key return\n"
                             "wait-screen 3 30\n"
                             "say at-home\n"
                             "quit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "at-home"));

    std::vector<std::string> logins;
    for (auto const& line : unit.receivedLines())
        if (line.text.rfind("connect ", 0) == 0) logins.push_back(line.text);
    EXPECT_EQ(logins, (std::vector<std::string>{"connect administrator quellbrightox",
                                                "connect administrator my pass"}));
    EXPECT_EQ(unit.loginsAccepted(), 1);
}

TEST(DialogsEndToEnd, ATakenNameIsStillSaidWholeFiveSecondsLaterWhileTheUserDoesNothing) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-name-taken-dirs");
    const std::filesystem::path presets = scratch / "data/rz4control/Presets";
    std::filesystem::create_directories(presets);
    // Listed by name: "Club Night Fri" in the first row of the file table, "Late Set" in the second.
    for (const char* name : {"Late Set", "Club Night Fri"}) std::ofstream(presets / name) << name;

    const std::string taken = "File \"Club Night Fri\" already exists";
    const std::string shot = outputFile("end-to-end-name-taken.png");
    // The proposed "Late Set 02", erased a character a key.
    const std::string eraseProposal = apptest::keyPresses("backspace", std::string("Late Set 02").size());
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Presets\n"
                             "wait-screen 6 30\n"
                             "wait-text Late Set\n"
                             "touch-row 2 2         # the file table's second row\n"
                             "wait-row 2 2\n"
                             "say selected\n"
                             // The test then has the unit report another current preset, which
                             // the unit table shows at the screen's next update, the update that
                             // also enables the buttons for the selection and the names loaded.
                             "wait-text 07*\n"
                             "touch-node 20         # Copy\n"
                             "wait-text Late Set 02\n"
                             "wait-text Copy preset \"Late Set\"   # the file copied, named\n"
                          << eraseProposal
                          << "type Club Night Fri\n"
                             "key return\n"
                             "wait-text "
                          << taken
                          << "\n"
                             "say taken\n"
                             "wait 5                # the user does nothing: the time is the point\n"
                             "wait-text "
                          << taken << "\nscreenshot " << shot << "\nsay still-there\nquit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const bool selected = app.waitForLine("script: selected", kReachGuard);
    if (selected) unit.changeValue("\\\\Storage\\Presets\\SV\\CurrentPreset", "\\f", {"7"});
    const bool said = selected && app.waitForLine("script: taken", kReachGuard);
    const bool stayed = said && app.waitForLine("script: still-there", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(selected) << app.output();
    ASSERT_TRUE(said) << app.output();
    EXPECT_TRUE(stayed) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    // The copy was refused, and nothing else was made of the files.
    std::set<std::string> files;
    for (auto const& entry : std::filesystem::directory_iterator(presets))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Club Night Fri", "Late Set"}));
}

TEST(DialogsEndToEnd, ANameThatStartsWithADotIsRefusedWithItsReasonInTheDialog) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-name-refused-dirs");
    const std::filesystem::path presets = scratch / "data/rz4control/Presets";
    std::filesystem::create_directories(presets);
    std::ofstream(presets / "Late Set") << "Late Set";

    const std::string reason = "A name cannot start with \".\"";
    const std::string shot = outputFile("end-to-end-name-refused.png");
    const std::string eraseProposal = apptest::keyPresses("backspace", std::string("Late Set 02").size());
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Presets\n"
                             "wait-screen 6 30\n"
                             "wait-text Late Set\n"
                             "touch-row 2 1         # the file table's first row\n"
                             "wait-row 2 1\n"
                             "say selected\n"
                             // As above: the unit's report of another current preset marks the
                             // update that enables the buttons for the selection.
                             "wait-text 07*\n"
                             "touch-node 20         # Copy\n"
                             "wait-text Late Set 02\n"
                          << eraseProposal
                          << "type ..\n"
                             "key return\n"
                             "wait-text "
                          << reason << "\nscreenshot " << shot << "\nsay refused\nquit\n";

    Application app(underXvfb({"--interface", unit.address(), "--script", script}));
    const bool selected = app.waitForLine("script: selected", kReachGuard);
    if (selected) unit.changeValue("\\\\Storage\\Presets\\SV\\CurrentPreset", "\\f", {"7"});
    const bool refused = selected && app.waitForLine("script: refused", kReachGuard);
    const int code = app.wait(kEndGuard);
    unit.stop();
    ASSERT_TRUE(selected) << app.output();
    EXPECT_TRUE(refused) << app.output();
    EXPECT_EQ(code, 0) << app.output();

    std::set<std::string> files;
    for (auto const& entry : std::filesystem::directory_iterator(presets))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Late Set"}));
}

TEST(DialogsEndToEnd, TransferOfASlotWhoseNameIsRefusedSaysWhyAndProposesAFreeName) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-slot-name-refused-dirs");
    const std::filesystem::path presets = scratch / "data/rz4control/Presets";
    std::filesystem::create_directories(presets);
    // The name first proposed for the blank slot 14 is taken: the proposal must pass it over.
    std::ofstream(presets / "Slot 14 preset") << "Slot 14 preset";

    const std::string blankShot = outputFile("end-to-end-slot-name-blank.png");
    const std::string reservedShot = outputFile("end-to-end-slot-name-reserved.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Presets\n"
                             "wait-screen 6 30\n"
                             "wait-text Club Night      # slot 12's name: the unit's names fill the table\n"
                             "drag 218 560 218 380 60   # the unit's table, up by five rows and a little\n"
                             "touch-row 1 14            # blank\n"
                             "wait-row 1 14\n"
                             "wait-enabled 1001         # Transfer >\n"
                             "touch-node 1001\n"
                             "wait-dialog\n"
                             "wait-text Name not allowed, rename\n"
                             "wait-text Slot 14's name was refused. A name cannot be empty\n"
                             "wait-text Slot 14 preset 02\n"
                             "screenshot "
                          << blankShot
                          << "\n"
                             "say blank\n"
                             "key escape\n"
                             "wait-no-dialog\n"
                             "touch-row 1 15            # </>\n"
                             "wait-row 1 15\n"
                             "wait-enabled 1001\n"
                             "touch-node 1001\n"
                             "wait-dialog\n"
                             "wait-text Name not allowed, rename\n"
                             "wait-text Slot 15's name was refused. A name cannot hold \"<\"\n"
                             "wait-text Slot 15 preset\n"
                             "screenshot "
                          << reservedShot << "\nsay reserved\nkey escape\nwait-no-dialog\nquit\n";

    ASSERT_NO_FATAL_FAILURE(runSaying(unit, underXvfb({"--interface", unit.address(), "--script", script}),
                                      {"blank", "reserved"}));

    // Nothing was fetched under either name, and the taken file is as it was.
    std::set<std::string> files;
    for (auto const& entry : std::filesystem::directory_iterator(presets))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files, (std::set<std::string>{"Slot 14 preset"}));
}

}  // namespace
