// What a text box says of what it refuses, in the real executable under a virtual X server against
// the demonstration unit served by a fake unit: in the preset screen's name dialog and in the
// discovery screen's address dialog a character the box cannot hold is named in the dialog's own
// panel, which grows upward to hold the wrapped reason while nothing beside the dialog changes; the
// reason stays through the keys after it (the entry is still not what was typed); and a Return typed
// right after a refused character says that the next one takes the text as it shows, which that one
// does (the unit receives the name; the address dialog closes, the address taken).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/gl/FrameImage.h"
#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"

namespace {

using apptest::demoUnit;
using apptest::kToPresets;
using apptest::namesSent;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

/// A text the frames file lists as drawn: its frame (view points, origin top-left) and whether it shows.
struct DrawnText {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
    bool shows = false;
    std::string text;
};

std::vector<DrawnText> drawnTexts(std::string const& framesFile) {
    std::vector<DrawnText> texts;
    std::ifstream in(framesFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string kind, id;
        DrawnText t;
        int shows = 0;
        if (!(fields >> kind) || kind != "text") continue;
        if (!(fields >> t.x >> t.y >> t.w >> t.h >> shows >> id)) continue;
        std::getline(fields, t.text);
        if (!t.text.empty() && t.text[0] == ' ') t.text.erase(0, 1);
        t.shows = shows == 1;
        texts.push_back(t);
    }
    return texts;
}

/// Between two screenshots of a dialog centred at (512, 500) and 450 wide, the second with a reason
/// shown: beside the dialog (left and right of its panel and shadow, below the menu bar, whose meters
/// move) not one pixel changed, and above the panel's old top it grew.
void expectOnlyTheDialogGrew(std::string const& before, std::string const& after) {
    constexpr float kPanelLeft = 512.f - 225.f, kPanelRight = 512.f + 225.f, kPanelTop = 500.f + 225.f / 2.f;
    const fw::FrameImage first = fw::FrameImage::loadPng(before);
    const fw::FrameImage second = fw::FrameImage::loadPng(after);
    ASSERT_EQ(first.width(), second.width());
    ASSERT_EQ(first.height(), second.height());
    const float scale = float(first.width()) / 1024.f;
    const int menuBar = int(71.f * scale);
    int beside = 0, above = 0;
    for (int y = menuBar; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x) {
            const fw::FrameImage::Pixel a = first.pixel(x, y), b = second.pixel(x, y);
            const bool same = a.r == b.r && a.g == b.g && a.b == b.b;
            const float designX = float(x) / scale;
            if (designX < kPanelLeft - 8.f || designX > kPanelRight + 8.f)
                beside += !same;
            else if (float(y) / scale < 768.f - kPanelTop)
                above += !same;
        }
    EXPECT_EQ(beside, 0) << "the reason ran out of the dialog";
    EXPECT_GT(above, 100) << "the panel grew upward to hold it";
}

/// Whether the frames file lists `text` as shown, each of its frames within the dialog's panel.
void expectShownInsideThePanel(std::string const& framesFile, std::string const& text) {
    constexpr float kPanelLeft = 512.f - 225.f, kPanelRight = 512.f + 225.f;
    bool shown = false;
    for (DrawnText const& t : drawnTexts(framesFile)) {
        if (t.text != text || !t.shows) continue;
        shown = true;
        EXPECT_GE(t.x, kPanelLeft);
        EXPECT_LE(t.x + t.w, kPanelRight);
        EXPECT_GT(t.h, 30.f) << "wrapped onto more than one line";
    }
    EXPECT_TRUE(shown) << "not shown: " << text;
}

TEST(TextBoxNotesEndToEnd, ANameDialogSaysTheRefusedCharacterInsideItselfUntilReturnEndsTheEntry) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("text-box-notes-name-dirs");
    const std::string before = outputFile("text-box-notes-name-before.png");
    const std::string after = outputFile("text-box-notes-name-after.png");
    const std::string beforeFrames = outputFile("text-box-notes-name-before.txt");
    const std::string afterFrames = outputFile("text-box-notes-name-after.txt");
    const std::string takenFrames = outputFile("text-box-notes-name-taken.txt");
    const std::string slashed = "\xC3\xB8";  // no name holds it
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToPresets
                          << "touch-row 1 5\n"
                             "wait-row 1 5\n"
                             "wait-enabled 12\n"
                             "touch-node 12               # Rename under the unit's table\n"
                             "wait-text Rename preset 05\n"
                             "wait-dialog\n"
                             "key ctrl+a\n"
                             "type Late\n"
                             "wait-text Late\n"
                             "wait-update\n"
                             "screenshot "
                          << before << "\nframes " << beforeFrames
                          << "\n"
                             // A refused character, its frame drawn, then a key the name takes: the reason
                             // goes with the text it spoke of.
                             "type "
                          << slashed
                          << "\n"
                             "wait-update\n"
                             "screenshot "
                          << after << "\nframes " << afterFrames
                          << "\n"
                             "type !\n"
                             "wait-text Late!\n"
                             "wait-update\n"
                             "frames "
                          << takenFrames
                          << "\n"
                             // Return right behind a refused character ends the entry all the same.
                             "type "
                          << slashed
                          << "\n"
                             "key return\n"
                             "wait-update\n"
                             "key return\n"
                             "wait-no-dialog\n"
                             "wait-value \\\\Storage\\Presets\\SV\\Name_5 \"Late!\"\n"
                             "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));
    EXPECT_EQ(namesSent(unit, 5), std::vector<std::string>{"Late!"});

    // The reason names the character, and its lines lie within the dialog's panel.
    const std::string said = "\"" + slashed + "\" cannot be in a name. " + RZ4TextBox::kNameCharacters;
    expectShownInsideThePanel(afterFrames, said);
    for (DrawnText const& t : drawnTexts(beforeFrames)) EXPECT_FALSE(t.text == said && t.shows);
    expectShownInsideThePanel(takenFrames, said);  // the name is still not what was typed
    expectOnlyTheDialogGrew(before, after);
}

TEST(TextBoxNotesEndToEnd, TheAddressDialogSaysTheRefusedCharacterInsideItselfAndReturnStillAddsTheUnit) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("text-box-notes-address-dirs");
    const std::string before = outputFile("text-box-notes-address-before.png");
    const std::string after = outputFile("text-box-notes-address-after.png");
    const std::string afterFrames = outputFile("text-box-notes-address-after.txt");
    const std::string takenFrames = outputFile("text-box-notes-address-taken.txt");
    // The fake unit's own address, typed with a character no address holds before its last part, and
    // with a leading zero, so that the box's text is not the unit tile's too.
    const std::string address = unit.address();
    ASSERT_EQ(address.rfind("127.0.0.", 0), 0u) << address;
    const std::string typed = "127.00.0";
    const std::string last = address.substr(address.rfind('.'));
    const std::string slashed = "\xC3\xB8";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << "wait-screen 1\n"
                             "touch-id SearchForDevices\n"
                             "wait-screen 2\n"
                             "wait-node 1000 30           # the unit's tile: the grid is settled\n"
                             "touch-node 1                # enter an address\n"
                             "wait-text Enter manual device IP address\n"
                             "wait-dialog\n"
                             "type "
                          << typed << "\nwait-text " << typed << "\nwait-update\nscreenshot " << before
                          << "\ntype " << slashed << "\nwait-update\nscreenshot " << after << "\nframes "
                          << afterFrames << "\ntype " << last << "\nwait-text " << typed << last
                          << "\nwait-update\nframes " << takenFrames << "\ntype " << slashed
                          << "\n"
                             "key return\n"
                             "wait-update\n"
                             "key return\n"
                             "wait-no-dialog\n"
                             "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    const std::string said = "\"" + slashed + "\" cannot be in an address. " + RZ4TextBox::kAddressRefused;
    expectShownInsideThePanel(afterFrames, said);
    expectShownInsideThePanel(takenFrames, said);  // typed on after it, still said
    expectOnlyTheDialogGrew(before, after);
}

// A click on "OK" after a character the name cannot hold first says what the next click takes, as
// Return does; the second click gives the unit that name.
TEST(TextBoxNotesEndToEnd, OkAfterARefusedCharacterFirstSaysWhatTheNextOkTakes) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("text-box-notes-ok-dirs");
    const std::string firstFrames = outputFile("text-box-notes-ok-first.txt");
    const std::string shot = outputFile("text-box-notes-ok-first.png");
    // The name dialog's "OK", centred 434 points from the left and 328 from the top of the window;
    // a reason grows the panel upward, and the button stays.
    const std::string ok = "touch 434 328\n";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToPresets
                          << "touch-row 1 5\n"
                             "wait-row 1 5\n"
                             "wait-enabled 12\n"
                             "touch-node 12               # Rename under the unit's table\n"
                             "wait-text Rename preset 05\n"
                             "wait-dialog\n"
                             "key ctrl+a\n"
                             "type Caf\xC3\xA9\n"
                             "wait-text Caf\n"
                             "wait-update\n"
                          << ok << "wait-update\nframes " << firstFrames << "\nscreenshot " << shot << "\n"
                          << ok
                          << "wait-no-dialog\n"
                             "wait-value \\\\Storage\\Presets\\SV\\Name_5 \"Caf\"\n"
                             "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));
    EXPECT_EQ(namesSent(unit, 5), std::vector<std::string>{"Caf"}) << "once, by the second click";
    const std::string said = "\"\xC3\xA9\" cannot be in a name. " + std::string(RZ4TextBox::kNameCharacters);
    expectShownInsideThePanel(firstFrames, said + " OK again takes \"Caf\" as it shows");
}

}  // namespace
