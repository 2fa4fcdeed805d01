// The keyboard of the real executable under a virtual X server, against the demonstration unit served
// by a fake unit on its own loopback address: a key chord never types its letter, Ctrl+A selects what
// a box holds so that a typed name replaces it, copy, cut and paste go through the window system's
// clipboard (what is pasted passing the box's own rules, a password never leaving its box), and Tab
// walks the utilities screen's proxy boxes, saving each as it leaves it; the caret keys edit where
// the caret stands, Shift selects, and Tab into a filled box selects its text so that typing
// replaces it. What the unit was sent is read from the fake unit, the proxy settings from the run's
// settings file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/gl/FrameImage.h"
#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"
#include "tools/fakeunit/UnitVariable.h"

namespace {

using apptest::delayText;
using apptest::demoUnit;
using apptest::Frame;
using apptest::kBackLine;
using apptest::kToHomeSettled;
using apptest::namesSent;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::readFrames;
using apptest::runToEnd;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

/// The preset dialog for slot 5 opened by its button (10 store, 12 rename), faded in.
std::string openSlot5Dialog(int button, std::string const& title) {
    const std::string tag = std::to_string(button);
    return "wait-enabled " + tag + "\ntouch-node " + tag + "\nwait-text " + title + "\nwait-dialog\n";
}

TEST(KeyboardEndToEnd, ChordsTypeNothingCtrlAReplacesAProposedNameAndTheClipboardCopiesCutsAndPastes) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-keyboard-presets-dirs");
    const std::string name5 = R"(wait-value \\Storage\Presets\SV\Name_5 )";
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << kToHomeSettled
        << "touch-tile Presets\n"
           "wait-screen 6 30\n"
           "wait-text Club Night\n"
           "touch-row 1 5\n"
           "wait-row 1 5\n"
        // The store dialog proposes the current preset's name, "Club Night": Ctrl+A, and the typed name
        // takes its place.
        << openSlot5Dialog(10, "Store preset 05")
        << "key ctrl+a\n"
           "type Test Store\n"
           "wait-text Test Store\n"
           "key return\n"
           "wait-no-dialog\n"
        << name5
        << "\"Test Store\"\n"
        // Chords that are no command, and commands with nothing to act on, type nothing.
        << openSlot5Dialog(12, "Rename preset 05")
        << "wait-clipboard\n"
           "key ctrl+c\nkey ctrl+v\nkey ctrl+z\nkey alt+x\nkey super+q\n"
           "type -B\n"
           "wait-text Test Store-B\n"
           "key return\n"
           "wait-no-dialog\n"
        << name5
        << "\"Test Store-B\"\n"
        // Copy and cut fill the window system's clipboard; paste inserts it where the caret is.
        << openSlot5Dialog(12, "Rename preset 05")
        << "key ctrl+a\nkey ctrl+c\n"
           "wait-clipboard Test Store-B\n"
           "key ctrl+x\n"
           "type Late\n"
           "key ctrl+v\n"
           "wait-text LateTest Store-B\n"
           "key return\n"
           "wait-no-dialog\n"
        << name5
        << "\"LateTest Store-B\"\n"
        // Another program's copy, pasted over the selection with Shift+Insert: what a name cannot hold
        // is left out, as when typed, and the first Return says that the next takes the name so.
        << "clipboard Caf\xC3\xA9 Night/2\n"
        << openSlot5Dialog(12, "Rename preset 05")
        << "key ctrl+a\n"
           "key shift+insert\n"
           "wait-text Caf Night2\n"
           "key return\n"
           "wait-update\n"
           "key return\n"
           "wait-no-dialog\n"
        << name5 << "\"Caf Night2\"\n"
        << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(namesSent(unit, 5),
              (std::vector<std::string>{"Test Store", "Test Store-B", "LateTest Store-B", "Caf Night2"}));
}

TEST(KeyboardEndToEnd, CtrlAShowsTheSelectionTabWalksTheProxyBoxesSavingEachAndAPasswordIsNeverCopied) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-keyboard-proxy-dirs");
    const std::string shot = outputFile("end-to-end-keyboard-selection.png");
    const std::string frames = outputFile("end-to-end-keyboard-selection.txt");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToUtilities
                          << "touch-id ProxyIP\ntype 127.0.0.5\nkey return\nwait-focus\n"
                             "touch-id ProxyIP\n"
                             "wait-focus ProxyIP\n"
                             "key ctrl+a\n"
                             "wait-selected ProxyIP yes\n"
                             "screenshot "
                          << shot << "\nframes " << frames
                          << "\n"
                             "key backspace\n"
                             "wait-selected ProxyIP no\n"
                             "type myproxy.lan\n"
                             "wait-text myproxy.lan\n"
                             // Tab leaves each box as a touch on the next one would, saving it.
                             "key tab\nwait-focus ProxyPort\n"
                             "type 3128\n"
                             "key tab\nwait-focus ProxyUser\n"
                             "type someone\n"
                             "key shift+tab\nwait-focus ProxyPort\n"
                             "key tab\nwait-focus ProxyUser\n"
                             "key tab\nwait-focus ProxyPassword\n"
                             "type pa55\n"
                             "key ctrl+a\nkey ctrl+c\nkey ctrl+x\n"
                             "wait-selected ProxyPassword yes\n"
                             "key return\n"
                             "wait-focus\n"
                             "wait-text ****\n"
                             "wait-clipboard\n"
                             "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(saved.proxyIP, "myproxy.lan");
    EXPECT_EQ(saved.proxyPort, "3128");
    EXPECT_EQ(saved.proxyUser, "someone");
    EXPECT_EQ(saved.proxyPassword, "pa55");

    // The selected address lies on its highlight: a band of the selection's colour across the box's
    // middle line, under the letters and not beyond the box.
    const fw::FrameImage image = fw::FrameImage::loadPng(shot);
    const std::map<std::string, Frame> framed = readFrames(frames);
    ASSERT_EQ(framed.count("ProxyIP"), 1u);
    const Frame box = framed.at("ProxyIP");
    auto isSelection = [](fw::FrameImage::Pixel p) { return p.r == 40 && p.g == 112 && p.b == 118; };
    int inside = 0;
    for (int x = int(box.x); x < int(box.x + box.w); ++x)
        for (int y = int(box.y); y < int(box.y + box.h); ++y) inside += isSelection(image.pixel(x, y));
    int outside = 0;
    for (int x = int(box.x) - 20; x < int(box.x + box.w) + 20; ++x)
        for (int y : {int(box.y) - 3, int(box.y + box.h) + 2}) outside += isSelection(image.pixel(x, y));
    EXPECT_GT(inside, 200) << "the highlight shows";
    EXPECT_EQ(outside, 0);
}

/// The figures the unit was sent for the back-line delay, each with its unit ("30.0ms").
std::vector<std::string> delaysSent(fakeunit::FakeUnit const& unit) {
    std::vector<std::string> sent;
    for (auto const& line : unit.receivedLines()) {
        if (line.text.rfind("set \"" + kBackLine, 0) != 0) continue;
        const size_t close = line.text.rfind('"');
        const size_t open =
            close == std::string::npos || close == 0 ? close : line.text.rfind('"', close - 1);
        if (open != std::string::npos) sent.push_back(line.text.substr(open + 1, close - open - 1));
    }
    return sent;
}

TEST(KeyboardEndToEnd, CaretKeysEditWhereTheCaretStandsShiftSelectsAndTabIntoAFilledBoxReplacesItsText) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-keyboard-caret-dirs");
    const std::string caretShot = outputFile("end-to-end-keyboard-caret.png");
    const std::string selectionShot = outputFile("end-to-end-keyboard-shift-selection.png");
    const std::string script = (scratch / "script.txt").string();
    auto awaitDelay = [](double ms) {
        return "wait-value \"" + kBackLine + "\" \"" + delayText(ms) + "\" 60\n";
    };
    std::ofstream(script)
        << kToHomeSettled << "wait-shown PreDelay\ntouch-id PreDelay\nwait-screen 15 30\n"
        << awaitDelay(10.0)
        << "wait-text 10.00\n"
        // "10.00": Home, Delete, "3" gives "30.00"; End, Left, Backspace takes the last but one
        // character: "30.0", the caret before its last digit.
        << "touch-id TextBoxMS\nwait-focus TextBoxMS\n"
           "key home\nkey delete\ntype 3\nkey end\nkey left\nkey backspace\n"
           "wait-text 30.0\n"
           "screenshot "
        << caretShot << "\nkey return\n"
        << awaitDelay(30.0)
        << "wait-text 30.00\n"
        // Shift+Left twice selects the last two digits, which the typed one replaces.
        << "touch-id TextBoxMS\nwait-focus TextBoxMS\n"
           "key end\nkey shift+left\nkey shift+left\n"
           "wait-selected TextBoxMS yes\n"
           "screenshot "
        << selectionShot << "\ntype 5\nwait-text 30.5\nkey return\n"
        << awaitDelay(30.5)
        << "wait-text 30.50\n"
        // Ctrl+A, then Left: no selection left, the caret at the start, where Delete takes the "3".
        << "touch-id TextBoxMS\nwait-focus TextBoxMS\n"
           "key ctrl+a\nwait-selected TextBoxMS yes\n"
           "key left\nwait-selected TextBoxMS no\n"
           "key delete\nwait-text 0.50\nkey return\n"
        << awaitDelay(0.5)
        << "wait-text 0.50\n"
        // Two quick taps on its leading "0" (the box's left end on the screen): that word only,
        // which "25" replaces.
        << "touch 125 518\ntouch 125 518\nwait-selected TextBoxMS yes\n"
           "type 25\nwait-text 25.50\nkey return\n"
        << awaitDelay(25.5)
        // Tab from the milliseconds to the feet, which it selects: "3" replaces the feet, not appended.
        << "touch-id TextBoxMS\nwait-focus TextBoxMS\n"
           "key tab\nwait-focus TextBoxFT\nwait-selected TextBoxFT yes\n"
           "type 3\nwait-text 3\nkey return\n"
        << awaitDelay(3.0 / fakeunit::UnitVariable::kFeetPerMs) << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(delaysSent(unit), (std::vector<std::string>{"30.0ms", "30.5ms", "0.50ms", "25.50ms", "3ft"}));

    // The caret stands inside the figure, and the selection lies on the last two digits: both are
    // looked at by eye too (the output folder keeps the pictures).
    const fw::FrameImage caret = fw::FrameImage::loadPng(caretShot);
    const fw::FrameImage selection = fw::FrameImage::loadPng(selectionShot);
    EXPECT_GT(caret.width(), 0);
    int highlighted = 0;
    for (int x = 0; x < selection.width(); ++x)
        for (int y = 0; y < selection.height(); ++y) {
            const fw::FrameImage::Pixel p = selection.pixel(x, y);
            highlighted += p.r == 40 && p.g == 112 && p.b == 118;
        }
    EXPECT_GT(highlighted, 100) << "the Shift selection is drawn";
}

TEST(KeyboardEndToEnd, ANameTypedPastItsLongestStopsThereAndTheBoxSaysSoWithTheCaretInView) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-keyboard-name-limit-dirs");
    const std::string shot = outputFile("end-to-end-keyboard-name-limit.png");
    const std::string script = (scratch / "script.txt").string();
    const std::string name(120, 'n');
    std::ofstream(script) << kToHomeSettled
                          << "touch-tile Presets\n"
                             "wait-screen 6 30\n"
                             "wait-text Club Night\n"
                             "touch-row 1 5\n"
                             "wait-row 1 5\n"
                          << openSlot5Dialog(12, "Rename preset 05") << "key ctrl+a\ntype " << name
                          << "\ntype 0123456789\n"
                          << "wait-text " << RZ4TextBox::kNameTooLong << "\nscreenshot " << shot
                          << "\nkey escape\nwait-no-dialog\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));
    EXPECT_TRUE(namesSent(unit, 5).empty());
}

}  // namespace
