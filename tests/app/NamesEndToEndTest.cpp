// What the screens say of names and outcomes, in the real executable under a virtual X server
// against the demonstration unit and its FTP server: "Transfer >" on a slot the unit holds no file
// for says so under its message, naming the slot, and at once where its name names no file, before
// any name is asked; two long names that differ only at their ends show apart in both preset tables and
// in the tunings table; and an apply on the tunings page says, back on the set-up menu, what it
// loaded onto the unit (the store's group chosen, and the updates proposed for the groups the unit
// holds older).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/app/AppRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::demoFolders;
using apptest::demoUnit;
using apptest::demoUnitEdited;
using apptest::kToHomeSettled;
using apptest::kToManageTunings;
using apptest::kToSlot13;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::reach;
using apptest::runSaying;
using apptest::runToEnd;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

/// The files of the run's Presets folder.
std::set<std::string> filesIn(std::filesystem::path const& folder) {
    std::set<std::string> files;
    for (auto const& entry : std::filesystem::directory_iterator(folder))
        files.insert(entry.path().filename().string());
    return files;
}

TEST(NamesEndToEnd, TransferOfASlotTheUnitHoldsNoFileForSaysSoAndNamesTheSlot) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("names-empty-slot-dirs");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {});
    const std::filesystem::path presets = scratch / "data/rz4control/Presets";
    std::filesystem::create_directories(presets);

    const std::string directShot = outputFile("names-empty-slot.png");
    const std::string proposedShot = outputFile("names-empty-slot-proposed.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToSlot13
                          << "touch-node 1001\n"
                             "wait-message Error downloading User 13\n"
                             "wait-text the unit has no preset in slot 13\n"
                             "screenshot "
                          << directShot
                          << "\n"
                             "say direct\n"
                             "key escape\n"
                             "wait-update               # closed by Escape, not the next touch\n"
                             // Slot 14 has an empty name, which names no file: that the unit has
                             // nothing in it is said at once, naming the slot, before any name is
                             // asked for.
                             "touch-row 1 14\n"
                             "wait-row 1 14\n"
                             "wait-enabled 1001\n"
                             "touch-node 1001\n"
                             "wait-message Error transferring Slot 14\n"
                             "wait-text the unit has no preset in slot 14\n"
                             "wait-no-dialog\n"
                             "screenshot "
                          << proposedShot << "\nsay proposed\nquit\n";

    ASSERT_NO_FATAL_FAILURE(runSaying(unit,
                                      underXvfb({"--interface", unit.address(), "--ftp-port",
                                                 std::to_string(ftp.port()), "--script", script}),
                                      {"direct", "proposed"}));

    // The unit was asked for both slots' files (their size first, which it answered 550), and
    // nothing was made of either.
    std::vector<std::string> asked;
    for (std::string const& command : ftp.commands())
        if (command.rfind("SIZE ", 0) == 0 || command.rfind("RETR ", 0) == 0) asked.push_back(command);
    EXPECT_EQ(asked, (std::vector<std::string>{"SIZE Preset_13.preset", "SIZE Preset_14.preset"}))
        << ::testing::PrintToString(ftp.commands());
    EXPECT_EQ(filesIn(presets), std::set<std::string>{});
}

TEST(NamesEndToEnd, TwoLongNamesThatDifferOnlyAtTheEndShowApartInThePresetTablesAndTheChooser) {
    // Slots 10 and 11 of the unit, two local files and two of the unit's main speakers, of long
    // names that differ only at the end.
    const std::string a12 = "<choice>&lt;Speaker Brand='Lanterne' Series='Arc' Model='A12'/&gt;</choice>";
    auto flown = [](const char* end) {
        return std::string(
                   "<choice>&lt;Speaker Brand='Tavel' Series='Line' Model='Flown Left Hang Array Element ") +
               end + "'/&gt;</choice>";
    };
    fakeunit::FakeUnit unit(
        demoUnitEdited({{"text=\"Main Act\"", "text=\"Saturday Night Main Room Warmup Set 1\""},
                        {"text=\"Encore\"", "text=\"Saturday Night Main Room Warmup Set 2\""},
                        {a12, a12 + flown("1") + flown("2")}}));
    unit.start();
    const std::filesystem::path scratch = prepareRun("names-long-dirs");
    const std::filesystem::path presets = scratch / "data/rz4control/Presets";
    std::filesystem::create_directories(presets);
    for (const char* name :
         {"Saturday Night Main Room Warmup Set 01", "Saturday Night Main Room Warmup Set 02",
          "WWWWWWWWWWWWWWWWWWWWWWWWiiiiiiiiiiiiiiii", "WWWWWWWWWWWWWWWWWWWWWWWWiiiiiiiiiiiiiiii 02"})
        std::ofstream(presets / name) << name;

    const std::string shot = outputFile("names-long.png");
    const std::string chooserShot = outputFile("names-long-chooser.png");
    const std::string script = (scratch / "script.txt").string();
    // Each table shows a name's start and its end, two thirds from the start: at most 28 characters
    // of a slot's name, 33 of a file's, and fewer where those are wider than the room the column
    // leaves left of the scroll bar.
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Presets\n"
                             "wait-screen 6 30\n"
                             "wait-text Saturday Night Mai...up Set 1\n"
                             "wait-text Saturday Night Mai...up Set 2\n"
                             "wait-text Saturday Night Main Ro...rmup Set 01\n"
                             "wait-text Saturday Night Main Ro...rmup Set 02\n"
                             // Wide letters: fewer of them fit, still from both ends.
                             "wait-text WWWWWWWWWWWWWWWW...iiiiiiii\n"
                             "wait-text WWWWWWWWWWWWWWW...iiii 02\n"
                             "wait-update\n"
                             "screenshot "
                          << shot
                          << "\n"
                             "touch-tile Wizard\n"
                             "wait-screen 20 30\n"
                             "wait-page MainMenu\n"
                             "touch-id WizardSelectSetup\n"
                             "wait-page SetupMenu\n"
                             "touch-id SetupSelectSpeakerAmp\n"
                          << reach("StartSpeaker") << "touch-id NextButton\n"
                          << reach("SelectMainSpeaker")
                          << "wait-text Flown Left H...ent 1\n"
                             "wait-text Flown Left H...ent 2\n"
                             "screenshot "
                          << chooserShot << "\nsay shown\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "shown"));
}

/// The demonstration's folders (as demoFolders) from its sources with two more store tunings, of a
/// long series that differs only at its end; "" on failure.
std::string demoFoldersWithLongSeries(std::filesystem::path const& scratch) {
    const std::filesystem::path source = scratch / "demo-source";
    std::filesystem::copy(RZ4_FIXTURES_DIR "/demo", source, std::filesystem::copy_options::recursive);
    for (const char* end : {"1", "2"}) {
        const std::string series = std::string("Stadium Line Array Flown Left Hang Rig ") + end;
        std::ofstream(source / ("store/vexo-speaker-tunings/Borrow_Stadium_S" + std::string(end) +
                                "_2026_11_20_08_15.xml"))
            << "<?xml version=\"1.0\"?>\n<SpeakerTuning Version=\"1\" Name=\"Stadium\" CodeName=\"Stadium\" "
               "Brand=\"Borrow\" Series=\""
            << series << "\" CabinetCount=\"1\">\n  <Cabinet Type=\"0\" Brand=\"Borrow\" Series=\"" << series
            << "\" Model=\"S\" Powered=\"0\" InputCount=\"1\" DriverCount=\"2\"/>\n</SpeakerTuning>\n";
    }
    const std::string folders = (scratch / "demo").string();
    const std::string command =
        RZ4_BINARY_DIR "/tools/demofiles/demofiles " + source.string() + " " + folders;
    return std::system(command.c_str()) == 0 ? folders : std::string();
}

TEST(NamesEndToEnd, AnApplyOfTheTuningsSaysWhatItLoadedOntoTheUnit) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("names-applied-dirs");
    const std::string folders = demoFoldersWithLongSeries(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {});
    rz4test::HttpPeer store = rz4test::HttpPeer::serveFolder(unit.address(), folders + "/store");

    const std::string shot = outputFile("names-applied.png");
    const std::string tuningsShot = outputFile("names-tunings.png");
    const std::string script = (scratch / "script.txt").string();
    // On the tunings page table 2 holds the groups; the first, Borrow.Mini, only the store has.
    std::ofstream(script) << kToManageTunings
                          << "wait-shown TuningsTable\n"
                             "touch-id UpdateFromCloud\n"
                             "wait-text Borrow Mini\n"
                             "wait-shown TuningsTable\n"
                             "wait-update\n"
                             // The long series show their start and their end, apart.
                             "wait-text Borrow Stadium L...g Rig 1\n"
                             "wait-text Borrow Stadium L...g Rig 2\n"
                             "screenshot "
                          << tuningsShot
                          << "\n"
                             "touch-row 2 1\n"
                             "wait-row 2 1\n"
                             "wait-shown Action1\n"
                             "touch-id Action1\n"
                             "wait-update\n"
                             "touch-id MenuApply\n"
                             "wait-page SetupMenu\n"
                             "wait-message Changes applied\n"
                             "wait-text 3 files loaded onto the unit\n"
                             "screenshot "
                          << shot << "\nsay applied\nquit\n";

    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit,
                 underXvfb({"--interface", unit.address(), "--ftp-port", std::to_string(ftp.port()),
                            "--store-url", store.url(), "--script", script}),
                 "applied"));

    // What it said is what the unit was sent: each file renamed into place when whole.
    std::vector<std::string> stored;
    for (std::string const& command : ftp.commands())
        if (command.rfind("RNTO ", 0) == 0) stored.push_back(command);
    EXPECT_EQ(stored.size(), 3u) << ::testing::PrintToString(stored);
}

}  // namespace
