// Messages in the real executable against the demonstration unit: the tap that closes one selects
// or starts nothing beneath it (the preset screen's failed transfer over the unit's table, the
// set-up menu's word on an apply over its buttons); a message naming a long file keeps its text
// within its panel; and the wizard's error page shows the unit's reason from its first frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "framework/gl/FrameImage.h"
#include "tests/app/AppRun.h"
#include "tests/peers/FtpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::demoFolders;
using apptest::demoUnit;
using apptest::demoUnitEdited;
using apptest::kToManageTunings;
using apptest::kToSetUpMenu;
using apptest::kToSlot13;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::reach;
using apptest::runSaying;
using apptest::runToEnd;
using apptest::textsByComponent;
using apptest::underXvfb;
using apptest::writesTo;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

/// Every text a frames file says shows, whatever it belongs to.
std::vector<std::string> shownTexts(std::string const& framesFile) {
    std::vector<std::string> out;
    for (auto const& [owner, texts] : textsByComponent(framesFile))
        out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

/// The colour of the pixel at design point (x, y), y upward, as 0xRRGGBB.
uint32_t colourAt(fw::FrameImage const& image, int x, int y) {
    const auto p = image.pixel(x, image.height() - 1 - y);
    return uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
}

/// The points of a rectangle (design points, y upward) where two shots differ.
int differingPoints(fw::FrameImage const& a, fw::FrameImage const& b, int x0, int y0, int x1, int y1) {
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) count += colourAt(a, x, y) != colourAt(b, x, y) ? 1 : 0;
    return count;
}

const std::string kWizardState = "\\\\Node\\Wizard\\SV\\WizardState";

// "Transfer >" on User 13, which the unit holds no file for, says so over the unit's table. The
// tap on the message, right over slot 11, closes it and selects nothing; the same tap again, with
// the message gone, selects slot 11.
TEST(MessageTapsEndToEnd, ATapOnAFailedTransfersMessageSelectsNoSlotBeneathIt) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("message-taps-preset-dirs");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {});

    const std::string shot = outputFile("message-taps-preset.png");
    const std::string closed = outputFile("message-taps-preset-closed.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToSlot13
                          << "touch-node 1001\n"
                             "wait-message Error downloading User 13\n"
                             "wait-update\n"
                             "screenshot "
                          << shot
                          << "\n"
                             "touch 300 390             # on the message, over slot 11\n"
                             "wait-update\n"
                             "wait-row 1 13 5           # still the slot it was\n"
                             "screenshot "
                          << closed
                          << "\n"
                             "say closed\n"
                             "touch 300 390\n"
                             "wait-row 1 11\n"
                             "say selected\n"
                             "quit\n";

    runSaying(unit,
              underXvfb({"--interface", unit.address(), "--ftp-port", std::to_string(ftp.port()), "--script",
                         script}),
              {"closed", "selected"});
}

// A slot whose long name the unit holds no file for: the message's text keeps its start and its
// end within the panel, which covers the table behind it only between its own edges.
TEST(MessageTapsEndToEnd, AMessageNamingALongFileKeepsItsTextWithinItsPanel) {
    const std::string longName = "User 13 Club Night Friday Late Session Extended";
    fakeunit::FakeUnit unit(demoUnitEdited({{"text=\"User 13\"", "text=\"" + longName + "\""}}));
    unit.start();
    const std::filesystem::path scratch = prepareRun("message-taps-long-dirs");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {});

    const std::string before = outputFile("message-taps-long-before.png");
    const std::string shot = outputFile("message-taps-long.png");
    const std::string frames = outputFile("message-taps-long-frames.txt");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToSlot13
                          << "wait-update\n"
                             "screenshot "
                          << before
                          << "\n"
                             "touch-node 1001\n"
                             "wait-text the unit has no preset in slot 13\n"
                             "wait-update\n"
                             "screenshot "
                          << shot << "\nframes " << frames << "\nsay shown\nquit\n";

    ASSERT_NO_FATAL_FAILURE(runToEnd(unit,
                                     underXvfb({"--interface", unit.address(), "--ftp-port",
                                                std::to_string(ftp.port()), "--script", script}),
                                     "shown"));

    // The text keeps the slot's start and the name's end, "..." between them.
    std::string title;
    for (std::string const& text : shownTexts(frames))
        if (text.rfind("Error downloading", 0) == 0) title = text;
    ASSERT_FALSE(title.empty());
    EXPECT_NE(title.find("..."), std::string::npos) << title;
    EXPECT_EQ(title.substr(title.size() - 8), "Extended") << title;

    // The panel spans 218 to 806 across the middle of the window (384 up, 240 high): beside it, in
    // the band of its text, the screen is as it was before the message.
    const fw::FrameImage without = fw::FrameImage::loadPng(before);
    const fw::FrameImage with = fw::FrameImage::loadPng(shot);
    ASSERT_EQ(with.width(), 1024);
    EXPECT_EQ(differingPoints(without, with, 100, 340, 216, 440), 0) << "left of the panel";
    EXPECT_EQ(differingPoints(without, with, 808, 340, 924, 440), 0) << "right of the panel";
    EXPECT_GT(differingPoints(without, with, 230, 340, 794, 440), 0) << "the message shows";
}

// An apply that changed nothing says so alone on the set-up menu; a tap on that message, right over
// "Inputs" and then over "Graphic EQ", closes it and starts neither part of the set-up.
TEST(MessageTapsEndToEnd, ATapOnTheSetUpMenusMessageStartsNoPartOfTheSetUp) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("message-taps-setup-dirs");
    const std::string folders = demoFolders(scratch);
    ASSERT_FALSE(folders.empty());
    rz4test::FtpPeer ftp(unit.address(), folders + "/ftp", {});

    const std::string shot = outputFile("message-taps-setup.png");
    const std::string frames = outputFile("message-taps-setup-frames.txt");
    const std::string script = (scratch / "script.txt").string();
    // The menu's buttons "Inputs" and "Graphic EQ" lie at 348 and 428 down the window, under the
    // message's panel (264 to 504).
    std::ofstream(script) << kToManageTunings
                          << "wait-shown TuningsTable\n"
                             "wait-update\n"
                             "touch-id MenuApply\n"
                             "wait-page SetupMenu\n"
                             "wait-message Nothing needed changing on the unit\n"
                             "wait-update\n"
                             "screenshot "
                          << shot << "\nframes " << frames
                          << "\n"
                             "touch 512 348             # on the message, over Inputs\n"
                             "wait-update\n"
                             "touch 512 428             # over Graphic EQ, the message gone\n"
                             "wait-wizard StartGEQ 30\n"
                             "say started\n"
                             "quit\n";

    ASSERT_NO_FATAL_FAILURE(runToEnd(unit,
                                     underXvfb({"--interface", unit.address(), "--ftp-port",
                                                std::to_string(ftp.port()), "--script", script}),
                                     "started"));

    // Alone: no "Changes applied" over it.
    std::vector<std::string> said;
    for (std::string const& text : shownTexts(frames))
        if (text.find("Changes applied") != std::string::npos || text.find("changing") != std::string::npos)
            said.push_back(text);
    EXPECT_EQ(said, std::vector<std::string>{"Nothing needed changing on the unit"});
    // The only part of the set-up started is the one touched once the message had gone.
    EXPECT_EQ(writesTo(unit, kWizardState), std::vector<std::string>{"StartGEQ"});
}

// The unit checks the set-up's files as it applies it: the main speaker's file is missing, so it
// says why and goes to its error page, which names the file from the first frame it shows.
TEST(MessageTapsEndToEnd, TheErrorPageShowsTheUnitsReasonFromItsFirstFrame) {
    // The speaker part goes straight to applying, so the walk is short.
    fakeunit::UnitTable table = demoUnitEdited({{"<step name=\"StartSpeaker\" next=\"SelectMainSpeaker\"",
                                                 "<step name=\"StartSpeaker\" next=\"SetupApply\""}});
    table.find("\\\\Node\\SetupWizardCurrentChoices\\SV\\MainSpeaker")
        ->apply("", {"<Speaker Brand='Lanterne' Series='Arc' Model='C8'/>"});
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();
    const std::filesystem::path scratch = prepareRun("message-taps-error-page-dirs");
    const std::string reason = "The speaker file 'Lanterne Arc C8' of the main speakers is missing";

    const std::string first = outputFile("message-taps-error-page-first.txt");
    const std::string shot = outputFile("message-taps-error-page.png");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToSetUpMenu << "touch-id SetupSelectSpeakerAmp\n"
                          << reach("StartSpeaker") << "touch-id NextButton\n"
                          << reach("SetupApply") << reach("DisplayError") << "frames " << first
                          << "\nwait-update\nscreenshot " << shot << "\nsay error-page\nquit\n";

    runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "error-page");

    EXPECT_EQ(unit.variable("\\\\Node\\Wizard\\SV\\LastLoadStatus").text, reason);
    const auto texts = textsByComponent(first);
    EXPECT_EQ(texts.count("ErrorMessage") ? texts.at("ErrorMessage") : std::vector<std::string>{},
              std::vector<std::string>{reason})
        << "the page's first frame";
}

}  // namespace
