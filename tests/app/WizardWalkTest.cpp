// The whole set-up walked in the real executable against the demonstration unit and its files, as a
// user answers it: a question answered on every question page, the unit's equipment picks kept,
// through to "The unit is ready." and home; a second walk with no subwoofers never asks for them; a
// speaker whose file the unit lacks ends on the error page that names it, and at the set-up menu.
// And the preset screen storing an edited current preset into its own slot.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/PresetNames.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::demoUnit;
using apptest::kToHomeSettled;
using apptest::kToSetUpMenu;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::reach;
using apptest::runToEnd;
using apptest::underXvfb;
using apptest::writesTo;

// As root, the run's addresses and the fake unit's port are the test process's own.
::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

const std::string kChoices = "\\\\Node\\SetupWizardCurrentChoices\\SV\\";

/// Next on a page, then the unit's step that follows.
std::string next(char const* step) {
    return "touch-id NextButton\n" + reach(step);
}
/// The answer `choice` (1 to 4) of a question page, then the unit's step that follows.
std::string answer(int choice, char const* step) {
    return "touch-id Choice" + std::to_string(choice) + "\n" + reach(step);
}

/// The set-up from the set-up menu's "Run Whole Set-up" to the subwoofer question.
std::string toTheSubwooferQuestion() {
    return kToSetUpMenu + "touch-id SetupSelectRunAll\n" + reach("StartSetupWizard") + next("StartFromWhat") +
           answer(1, "ConfirmStartNew") + next("StartInput") + next("SelectInput") + answer(2, "StartGEQ") +
           next("SelectGEQ") + answer(2, "StartCompressor") + next("SelectCompressor") +
           answer(1, "StartSpeaker") + next("SelectMainSpeaker") + next("SelectMainSpeakerMode") +
           answer(1, "PromptUsingSubs");
}

/// From the first amplifier page to "Apply" pressed on the page that asks for it.
std::string fromTheAmplifiersToApplying() {
    return next("PoweredHighAmplifier") + next("SelectHighAmplifierSensitivity") +
           next("SelectHighAmplifierLevel") + next("SelectHighAmplifierMaxAnalogInputQarvo") +
           next("SelectHighAmplifierSensitivityQarvo") + next("SelectMidAmplifier") +
           next("SelectMidAmplifierSensitivity") + next("SelectMidAmplifierLevel") +
           next("SelectMidAmplifierMaxAnalogInputQarvo") + next("SelectMidAmplifierSensitivityQarvo") +
           next("SelectLowAmplifier") + next("PoweredLowAmplifier") + next("SelectLowAmplifierSensitivity") +
           next("SelectLowAmplifierLevel") + next("SelectLowAmplifierMaxAnalogInputQarvo") +
           next("SelectLowAmplifierSensitivityQarvo") + next("SelectLowAmpBridgeMode") +
           answer(1, "SpeakerComplete") + next("PromptApplySetup") + "touch-id NextButton\n";
}

/// From the first amplifier page to the applied set-up, its page shot into `shot`, and home.
std::string fromTheAmplifiersHome(std::string const& shot) {
    // "Loading the new settings..." moves on by itself: a touch there could land on the page after.
    return fromTheAmplifiersToApplying() + reach("SetupComplete") + "wait-update\nscreenshot " + shot +
           "\nsay complete\n" + "touch-id NextButton\nwait-screen 3 30\nsay home-again\nquit\n";
}

/// The demonstration's folders laid out for one run; the unit serves them as its FTP folder.
std::string unitFolder(std::filesystem::path const& scratch) {
    const std::string folders = apptest::demoFolders(scratch);
    EXPECT_FALSE(folders.empty());
    return folders + "/ftp";
}

/// Whether any line the application sent names the variable (a page that showed binds it).
bool named(fakeunit::FakeUnit const& unit, std::string const& name) {
    for (fakeunit::ReceivedLine const& line : unit.receivedLines())
        if (line.text.find(name) != std::string::npos) return true;
    return false;
}

/// Runs a script against the unit until its "home-again" and on to its end, then stops the unit.
void run(fakeunit::FakeUnit& unit, std::string const& script) {
    runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "home-again");
}

TEST(WizardWalk, TheWholeSetUpAnsweredOnEveryQuestionPageEndsInSetupCompleteAndHome) {
    const std::filesystem::path scratch = prepareRun("wizard-walk-whole");
    fakeunit::FakeUnit::Options options;
    options.ftpRoot = unitFolder(scratch);
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(options);
    const std::string shot = outputFile("wizard-walk-complete.png");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << toTheSubwooferQuestion() << answer(1, "SelectSubSpeaker")
                          << next("SelectSubSpeakerMode") << answer(1, "SelectHighAmplifier")
                          << fromTheAmplifiersHome(shot);
    ASSERT_NO_FATAL_FAILURE(run(unit, script));

    // Each question's answer went to the unit once, as chosen on its page.
    struct Answer {
        const char* variable;
        const char* value;
    };
    for (Answer const& a : {Answer{"StartFrom", "New"}, Answer{"InputMode", "Mono"}, Answer{"UsingGEQ", "No"},
                            Answer{"UsingCompressor", "Yes"}, Answer{"UsingSubs", "Yes"}}) {
        const std::vector<std::string> writes = writesTo(unit, kChoices + a.variable);
        // An answer equal to the unit's value is not written again; the unit holds it either way.
        EXPECT_LE(writes.size(), 1u) << a.variable;
        EXPECT_EQ(unit.variable(kChoices + a.variable).text, a.value) << a.variable;
    }
    // The unit loaded the set-up: no error, the graphic EQ off and the compressor on as answered.
    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\LastLoadStatus").text, "");
    EXPECT_EQ(unit.variable("\\\\Preset\\StereoGEQ\\SV\\GraphicEQ").text, "Off");
    EXPECT_EQ(unit.variable("\\\\Preset\\Compressor\\SV\\Compressor").text, "On");
    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\WizardState").text, "Inactive");
    EXPECT_TRUE(named(unit, "SubSpeaker"));
    EXPECT_TRUE(std::filesystem::exists(shot));
}

TEST(WizardWalk, NoSubwoofersGoesFromTheQuestionToTheAmplifiersWithoutAskingForThem) {
    const std::filesystem::path scratch = prepareRun("wizard-walk-no-subs");
    fakeunit::FakeUnit::Options options;
    options.ftpRoot = unitFolder(scratch);
    // A subwoofer whose file the unit lacks: picked, it would stop the set-up on the error page.
    fakeunit::UnitTable table = demoUnit();
    table.find(kChoices + "SubSpeaker")
        ->apply("", {"<Speaker Brand='Tavel' Series='Line' Model='L Sub 15'/>"});
    fakeunit::FakeUnit unit(table);
    unit.start(options);
    const std::string shot = outputFile("wizard-walk-no-subs-complete.png");

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << toTheSubwooferQuestion() << answer(2, "SelectHighAmplifier")
                          << fromTheAmplifiersHome(shot);
    ASSERT_NO_FATAL_FAILURE(run(unit, script));

    EXPECT_EQ(unit.variable(kChoices + "UsingSubs").text, "No");
    EXPECT_EQ(writesTo(unit, kChoices + "UsingSubs"), std::vector<std::string>{"No"});
    // Neither subwoofer page showed: nothing of the application ever named their variables.
    EXPECT_FALSE(named(unit, "SubSpeaker"));
    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\LastLoadStatus").text, "");
}

// A main speaker whose file the unit lacks (one only the store has): applying the set-up ends on the
// error page, which names the file, and Next there ends the unit's wizard at the set-up menu.
TEST(WizardWalk, AMissingSpeakerFileIsNamedOnTheErrorPageWhoseNextEndsAtTheSetUpMenu) {
    const std::filesystem::path scratch = prepareRun("wizard-walk-missing-file");
    fakeunit::FakeUnit::Options options;
    options.ftpRoot = unitFolder(scratch);
    fakeunit::UnitTable table = demoUnit();
    table.find(kChoices + "MainSpeaker")->apply("", {"<Speaker Brand='Lanterne' Series='Arc' Model='C8'/>"});
    fakeunit::FakeUnit unit(table);
    unit.start(options);
    const std::string shot = outputFile("wizard-walk-missing-file.png");
    const std::string reason = "The speaker file 'Lanterne Arc C8' of the main speakers is missing";

    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << toTheSubwooferQuestion() << answer(2, "SelectHighAmplifier")
                          << fromTheAmplifiersToApplying() << reach("DisplayError") << "wait-text " << reason
                          << "\nwait-update\nscreenshot " << shot << "\n"
                          << "touch-id NextButton\n"
                             "wait-wizard Inactive 30\n"
                             "wait-page SetupMenu\n"
                             "wait-text Run Whole Set-up\n"
                             "say home-again\nquit\n";
    ASSERT_NO_FATAL_FAILURE(run(unit, script));

    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\LastLoadStatus").text, reason);
    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\WizardExit").text, "No");
    const std::vector<std::string> events = writesTo(unit, "\\\\Node\\Wizard\\SV\\WizardEvent");
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "Next") << "the error page's Next, not the unit on its own";
    EXPECT_TRUE(std::filesystem::exists(shot));
}

// With the current preset edited (the limiter switched on its screen), its own slot selected on the
// preset screen takes "Store": the unit stores slot 12 and the preset is unchanged again.
TEST(WizardWalk, AnEditedCurrentPresetIsStoredIntoItsOwnSlot) {
    const std::filesystem::path scratch = prepareRun("preset-store-current");
    fakeunit::FakeUnit::Options options;
    options.ftpRoot = unitFolder(scratch);
    options.presetNameReader = &fakeunit::readPresetName;
    options.presetWriter = &fakeunit::writePreset;
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(options);
    const std::string presets = "\\\\Storage\\Presets\\SV\\";
    ASSERT_EQ(unit.variable(presets + "CurrentPreset").units, 12.0);
    std::filesystem::remove(options.ftpRoot + "/presets/Preset_12.preset");

    const std::string script = (scratch / "script.txt").string();
    const std::string limiter = R"("\\Preset\High Outputs Limiter\SV\Limiter")";
    std::ofstream(script) << kToHomeSettled
                          << "touch-id LimiterHigh\nwait-screen 18 30\n"
                          << "wait-value " << limiter << " On   # the switch's state has come\n"
                          << "touch-id ButtonOnOff  # an edit of the current preset\n"
                          << "wait-value " << limiter << " Off\n"
                          << "wait-value " << presets << "Changed Changed\n"
                          << "touch-tile Presets\n"
                             "wait-screen 6 30\n"
                             "wait-text Club Night  # the unit's names fill the table\n"
                             "touch-row 1 12        # slot 12, the current preset\n"
                             "wait-row 1 12\n"
                             "wait-enabled 10      # Store, once every slot has its name\n"
                             "touch-node 10\n"
                             "wait-text Store preset 12\n"
                             "key return            # under the name it has\n"
                             "wait-no-dialog\n"
                          << "wait-value " << presets << "Changed Unchanged\n"
                          << "say home-again\nquit\n";
    ASSERT_NO_FATAL_FAILURE(run(unit, script));

    EXPECT_EQ(writesTo(unit, presets + "Store"), std::vector<std::string>{"12"});
    EXPECT_EQ(unit.variable(presets + "Changed").text, "Unchanged");
    EXPECT_EQ(fakeunit::readPresetName(options.ftpRoot + "/presets/Preset_12.preset"), "Club Night");
}

// From the set-up menu, "Speakers and Amplifiers" and Back on its first page return to that menu (not
// to the compressor question); "Inputs" answered ends at the menu too, not in the graphic EQ; and the
// room measurement's "One moment..." moves on by itself. Every wait is on what the window shows.
TEST(WizardWalk, BackAndASinglePartFromTheSetUpMenuReturnToItAndAWaitingPageMovesOn) {
    const std::filesystem::path scratch = prepareRun("wizard-walk-parts");
    fakeunit::FakeUnit::Options options;
    options.ftpRoot = unitFolder(scratch);
    fakeunit::FakeUnit unit(demoUnit());
    unit.start(options);

    const std::string setUpMenu = "wait-text Run Whole Set-up\n";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Wizard\n"
                             "wait-screen 20 30\nwait-page MainMenu\n"
                             "wait-text What would you like to do?\n"
                             "touch-id WizardSelectSetup\n"
                          << setUpMenu
                          << "touch-id SetupSelectSpeakerAmp\n"
                             "wait-text Next, the speakers and amplifiers.\n"
                             "touch-id BackButton\n"
                             "wait-wizard Inactive 30\n"
                          << setUpMenu
                          << "say back-at-the-menu\n"
                             "touch-id SetupSelectInput\n"
                             "wait-text Next, the inputs.\n"
                             "touch-id NextButton\n"
                             "wait-text How are the inputs used?\n"
                             "touch-id Choice2\n"
                             "wait-wizard Inactive 30\n"
                          << setUpMenu
                          << "say inputs-done\n"
                             "touch-id MenuBack\n"
                             "wait-text What would you like to do?\n"
                             "touch-id WizardSelectAutoEQ\n"
                             "wait-wizard StartAutoEQ 30\n"
                             "wait-wizard PromptAutoEQChoice 30\n"
                             "wait-text Check the levels first, or measure right away?\n"
                             "say home-again\nquit\n";
    ASSERT_NO_FATAL_FAILURE(run(unit, script));

    EXPECT_EQ(writesTo(unit, "\\\\Node\\Wizard\\SV\\WizardEvent"),
              (std::vector<std::string>{"Previous", "Next", "Next"}));
    EXPECT_EQ(unit.variable(kChoices + "InputMode").text, "Mono");
    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\WizardExit").text, "No");
    // Nothing past the parts asked for showed: no page bound the graphic EQ's or a speaker's answer.
    EXPECT_FALSE(named(unit, "MainSpeaker"));
}

}  // namespace
