// Edits on the processing screens of the real executable under a virtual X server, against the
// demonstration unit served by a fake unit on its own loopback address: the graphic equaliser's
// quick curves and their restore, a parametric equaliser flattened and put back, delay figures
// typed and left unentered while "+" or the menu bar's "Home" takes the touch or entered with their
// point and no fraction, what no figure reads as holding the screen "Home" would leave, and the
// utilities screen's proxy boxes edited, taken back by Escape and refused, also by the touch on
// "Check and Update" that ends the edit (a pasted note going with the paste after it, and the box
// that said it staying under the update's shade). Every step waits for the
// unit's report of what it was sent (or for the text the screen shows); what the unit received, and
// what it holds at the end, is read from the fake unit (or the store), and the proxy settings from
// the run's settings file.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "controls/widgets/RZ4TextBox.h"
#include "framework/gl/FrameImage.h"
#include "framework/model/resources/CCUserDefault.h"
#include "graphs/GEQGraph.h"
#include "screens/GEQLayer.h"
#include "shell/ProxySettings.h"
#include "tests/app/AppRun.h"
#include "tests/peers/HttpPeer.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"
#include "tools/fakeunit/UnitTable.h"
#include "tools/fakeunit/UnitVariable.h"

namespace {

using apptest::delayText;
using apptest::demoUnit;
using apptest::kToHomeSettled;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::shownAmong;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

std::string svPath(std::string const& object, std::string const& sv) {
    return R"(\\Preset\)" + object + R"(\SV\)" + sv;
}

/// The gains the unit holds for the graphic equaliser's bands, lowest first.
GEQLayer::Gains graphicGains(fakeunit::FakeUnit const& unit) {
    GEQLayer::Gains gains;
    for (int i = 0; i < GEQGraph::kBandCount; ++i)
        gains[size_t(i)] = float(unit.variable(svPath("StereoGEQ", GEQGraph::bands[size_t(i)])).units);
    return gains;
}

/// The values of the "set" lines the unit received for a state variable's units, in order.
std::vector<double> setsOf(fakeunit::FakeUnit const& unit, std::string const& path) {
    std::vector<double> out;
    const std::string prefix = "set \"" + path + "\\f\" \"";
    for (auto const& line : unit.receivedLines())
        if (line.text.rfind(prefix, 0) == 0) out.push_back(std::stod(line.text.substr(prefix.size())));
    return out;
}

/// A script step that waits until the unit has reported the text for the state variable.
std::string waitValue(std::string const& path, std::string const& text) {
    return "wait-value \"" + path + "\" \"" + text + "\" 60\n";
}

TEST(ScreenEditsEndToEnd, TheQuickCurvesAndRestoreSetTheUnitsThirtyOneGains) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const GEQLayer::Gains before = graphicGains(unit);
    // The last band is written last: once the unit reports it, it has every band of the press.
    const std::string last = svPath("StereoGEQ", "20.0 kHz");
    ASSERT_EQ(before[30], 2.5f) << "the demonstration unit's top band, which the steps wait on";

    const std::filesystem::path scratch = prepareRun("end-to-end-quick-curves-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled << "touch-id GEQStereo\n"
                          << "wait-screen 9 30\n"
                          << waitValue(last, "2.5 dB") << "touch-id QuickCurveSmile\n"
                          << waitValue(last, "6.0 dB") << "touch-id QuickCurveBassBoost\n"
                          << waitValue(last, "0.0 dB") << "touch-id QuickCurveRestore\n"
                          << waitValue(last, "2.5 dB") << "touch-id QuickCurveFlat\n"
                          << waitValue(last, "0.0 dB") << "touch-id QuickCurveRestore\n"
                          << waitValue(last, "2.5 dB") << "say restored\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "restored"));

    // Band by band: the smile, the bass boost, the gains from before the first curve, flat, and
    // those gains again (not the flat's, nor a curve's); the unit ends where it began.
    GEQLayer::Gains const& smile = GEQLayer::quickCurves[1];
    GEQLayer::Gains const& bass = GEQLayer::quickCurves[2];
    for (int i = 0; i < GEQGraph::kBandCount; ++i) {
        const std::string path = svPath("StereoGEQ", GEQGraph::bands[size_t(i)]);
        SCOPED_TRACE(path);
        const std::vector<double> expected = {smile[size_t(i)], bass[size_t(i)], before[size_t(i)], 0.0,
                                              before[size_t(i)]};
        EXPECT_EQ(setsOf(unit, path), expected);
        EXPECT_EQ(unit.variable(path).units, before[size_t(i)]);
    }
}

TEST(ScreenEditsEndToEnd, FlatRestoreFlattensAParametricEqualiserAndPutsItsGainsBack) {
    fakeunit::UnitTable table = demoUnit();
    // A last band with a gain of its own, so that the steps can wait on it, written last.
    const std::string last = svPath("High Outputs PEQ", "Band_8_Gain");
    table.variables.at(last).setUnits(3.5);
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();
    std::array<double, 8> before;
    for (int b = 0; b < 8; ++b)
        before[size_t(b)] =
            unit.variable(svPath("High Outputs PEQ", "Band_" + std::to_string(b + 1) + "_Gain")).units;
    ASSERT_NE(before[0], 0.0);

    const std::filesystem::path scratch = prepareRun("end-to-end-flat-restore-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled << "touch-id PEQHigh\n"
                          << "wait-screen 17 30\n"
                          << waitValue(last, "3.5 dB") << "touch-id FlatRestoreButton\n"
                          << waitValue(last, "0.0 dB") << "touch-id FlatRestoreButton\n"
                          << waitValue(last, "3.5 dB") << "say put-back\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "put-back"));

    for (int b = 0; b < 8; ++b) {
        const std::string path = svPath("High Outputs PEQ", "Band_" + std::to_string(b + 1) + "_Gain");
        SCOPED_TRACE(path);
        EXPECT_EQ(setsOf(unit, path), (std::vector<double>{0.0, before[size_t(b)]}));
        EXPECT_EQ(unit.variable(path).units, before[size_t(b)]);
    }
}

TEST(ScreenEditsEndToEnd, AFigureTypedAndNotEnteredReachesTheUnitBeforePlusAndBeforeHome) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string high = svPath("High Outputs Delay", "Amount");
    const std::string mid = svPath("Mid Outputs Delay", "Amount");

    const std::filesystem::path scratch = prepareRun("end-to-end-delay-edits-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::string clear =
        "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
        "key backspace\n";
    std::ofstream(script) << kToHomeSettled << "touch-id DelayHigh\n"
                          << "wait-screen 19 30\n"
                          << waitValue(high, delayText(2.5)) << waitValue(mid, delayText(5.0))
                          << "touch-id TextBoxMSHigh\n"
                          << clear
                          << "type 6,5\nwait-text 6,5              # typed as it is; read as 6.5 when the entry ends\n"
                          << "touch-id DelayRightHigh   # the step button takes the touch\n"
                          << waitValue(high, delayText(7.5)) << "touch-id TextBoxMSMid\n"
                          << clear << "type 3,3\nwait-text 3,3\n"
                          << "touch-tile Home\n"
                          << "wait-screen 3 30\n"
                          << waitValue(mid, delayText(3.3)) << "say sent\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "sent"));

    // 6.5 and then the step (to 7.5); 3.3 though "Home" took the touch and ended the screen.
    std::vector<std::string> writes;
    for (auto const& line : unit.receivedLines())
        for (std::string const& path : {high, mid}) {
            if (line.text.rfind("set \"" + path, 0) == 0) writes.push_back(line.text);
            if (line.text.rfind("bump \"" + path, 0) == 0) writes.push_back("bump " + path);
        }
    EXPECT_EQ(writes, (std::vector<std::string>{"set \"" + high + "\\$\" \"6.5ms\"", "bump " + high,
                                                "set \"" + mid + "\\$\" \"3.3ms\""}));
    EXPECT_DOUBLE_EQ(unit.variable(high).units, 7.5);
    EXPECT_DOUBLE_EQ(unit.variable(mid).units, 3.3);
}

// --- A delay box shows the unit's value: after a figure the unit refuses, and after Escape ---

/// The texts the frames file says each component draws, by the component's id.
std::map<std::string, std::vector<std::string>> textsByComponent(std::string const& framesFile) {
    std::map<std::string, std::vector<std::string>> out;
    std::ifstream in(framesFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word, owner, shown;
        float x, y, w, h;
        int shows;
        if (!(fields >> word >> x >> y >> w >> h >> shows >> owner) || word != "text") continue;
        std::getline(fields >> std::ws, shown);
        out[owner].push_back(shown);
    }
    return out;
}

TEST(ScreenEditsEndToEnd, ADelayBoxShowsTheUnitsValueAfterARefusedFigureAndAfterEscape) {
    fakeunit::UnitTable table = demoUnit();
    const std::string backLine = svPath("Back Line Delay", "Amount");
    table.variables.at(backLine).setUnits(100.0);  // the maximum
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();
    const std::string atMaximum = delayText(100.0);
    const std::string refused = apptest::outputFile("end-to-end-delay-refused.txt");

    const std::filesystem::path scratch = prepareRun("end-to-end-delay-refused-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::string clear =
        "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
        "key backspace\n";
    std::ofstream(script) << kToHomeSettled << "wait-shown PreDelay\ntouch-id PreDelay\n"
                          << "wait-screen 15 30\n"
                          << waitValue(backLine, atMaximum) << "wait-text 100.00\n"
                          << "touch-id TextBoxMS\n"
                          << clear << "type 150\nwait-text 150\nkey return\n"
                          << "wait-message A delay is 0 to 100 ms\nkey return\n"
                          << "wait-focus TextBoxMS  # the refused figure, to be mended\n"
                          << "wait-selected TextBoxMS yes\nwait-text 150\n"
                          << "frames " << refused << "\nkey escape\nwait-update\n"
                          << "touch-id TextBoxMS\n"
                          << clear << "type 42\nwait-text 42\nkey escape\n"
                          << "wait-text 100.00\n"
                          << "touch-id TextBoxFT    # the touch that would send a figure still typed\n"
                          << "touch-id TextBoxMS\n"
                          << clear << "type 20\nkey return\n"
                          << waitValue(backLine, delayText(20.0)) << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    // After the refused figure its box holds it again, to be mended; the others read the unit's
    // 100 ms.
    const auto texts = textsByComponent(refused);
    std::vector<std::string> figures;
    for (const char* id : {"TextBoxMS", "TextBoxFT", "TextBoxMT"})
        figures.push_back(texts.count(id) ? texts.at(id).front() : std::string("(none)"));
    char expected[3][16];
    std::sscanf(atMaximum.c_str(), "%15[^/]/%15[^/]/%15s", expected[0], expected[1], expected[2]);
    EXPECT_EQ(figures, (std::vector<std::string>{"150", expected[1], expected[2]}));

    // The figure past the range never went out, nor the one taken back by Escape; the last one did.
    std::vector<std::string> writes;
    for (auto const& line : unit.receivedLines())
        if (line.text.rfind("set \"" + backLine, 0) == 0) writes.push_back(line.text);
    EXPECT_EQ(writes, (std::vector<std::string>{"set \"" + backLine + "\\$\" \"20ms\""}));
    EXPECT_DOUBLE_EQ(unit.variable(backLine).units, 20.0);
}

// Input Delay, what no figure reads as ("20 ms", "abc") typed and the menu bar's "Home" touched: the
// screen stays and says why, the typed text kept in its box and in view (no text drawn over it); the
// unit hears nothing. Closed and taken back by Escape, the box shows the unit's value and "Home"
// leaves.
TEST(ScreenEditsEndToEnd, AnEntryThatCannotBeTakenHoldsTheScreenTheUserAsksToLeaveAndIsSaid) {
    fakeunit::UnitTable table = demoUnit();
    const std::string backLine = svPath("Back Line Delay", "Amount");
    table.variables.at(backLine).setUnits(2.5);
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();
    const std::string unitsFigure = "2.50";
    const std::filesystem::path scratch = prepareRun("end-to-end-delay-leave-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::vector<std::string> typed = {"20 ms", "abc"};
    std::vector<std::string> frames;
    std::ofstream out(script);
    out << kToHomeSettled << "wait-shown PreDelay\ntouch-id PreDelay\nwait-screen 15 30\n"
        << "wait-text " << unitsFigure << "\n";
    for (std::string const& text : typed) {
        frames.push_back(apptest::outputFile("end-to-end-delay-leave-" + text.substr(0, 2) + ".txt"));
        out << "touch-id TextBoxMS\nkey ctrl+a\ntype " << text << "\nwait-text " << text << "\n"
            << "touch-tile Home\nwait-update\nwait-update\nwait-update\n"
            << "frames " << frames.back() << "\nscreenshot "
            << apptest::outputFile("end-to-end-delay-leave-" + text.substr(0, 2) + ".png") << "\n"
            << "key return\nwait-focus TextBoxMS\nwait-selected TextBoxMS yes\nkey escape\n"
            << "wait-text " << unitsFigure << "\n";
    }
    out << "touch-tile Home\nwait-screen 3 30\nsay done\nquit\n";
    out.close();
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    for (size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(typed[i]);
        const auto boxes = apptest::readFrames(frames[i]);
        ASSERT_TRUE(boxes.count("TextBoxMS")) << "the screen stayed";
        const apptest::Frame box = boxes.at("TextBoxMS");
        bool kept = false;
        std::ifstream in(frames[i]);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string word, owner, text;
            apptest::Frame t;
            int shows = 0;
            if (!(fields >> word >> t.x >> t.y >> t.w >> t.h >> shows >> owner) || word != "text" || !shows)
                continue;
            std::getline(fields >> std::ws, text);
            if (owner == "TextBoxMS") {
                kept = kept || text == typed[i];
                continue;
            }
            const bool apart =
                t.x + t.w <= box.x || box.x + box.w <= t.x || t.y + t.h <= box.y || box.y + box.h <= t.y;
            EXPECT_TRUE(apart) << "\"" << text << "\" drawn over the box";
        }
        EXPECT_TRUE(kept) << "the typed text stays in its box";
    }
    for (auto const& line : unit.receivedLines())
        EXPECT_NE(line.text.rfind("set \"" + backLine, 0), 0u) << line.text;
}

TEST(ScreenEditsEndToEnd, AFigureWithItsPointAndNoFractionIsSentWholeByReturnAndOnlyOnce) {
    fakeunit::UnitTable table = demoUnit();
    const std::string backLine = svPath("Back Line Delay", "Amount");
    table.variables.at(backLine).setUnits(20.0);
    fakeunit::FakeUnit unit(std::move(table));
    unit.start();

    const std::filesystem::path scratch = prepareRun("end-to-end-delay-point-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled << "wait-shown PreDelay\ntouch-id PreDelay\n"
                          << "wait-screen 15 30\n"
                          << waitValue(backLine, delayText(20.0)) << "wait-text 20.00\n"
                          << "touch-id TextBoxMS\n"
                          << "key backspace\nkey backspace\nkey backspace\nkey backspace\nkey backspace\n"
                          << "type 5.\nwait-text 5.\nkey return\n"
                          << waitValue(backLine, delayText(5.0))
                          << "touch-id TextBoxFT    # leaving the box must not send it again\n"
                          << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    std::vector<std::string> writes;
    for (auto const& line : unit.receivedLines())
        if (line.text.rfind("set \"" + backLine, 0) == 0) writes.push_back(line.text);
    EXPECT_EQ(writes, (std::vector<std::string>{"set \"" + backLine + "\\$\" \"5ms\""}));
}

TEST(ScreenEditsEndToEnd, EscapeInAProxyBoxKeepsWhatWasSavedAndAPortOutOfRangeIsRefusedAndSaid) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-proxy-boxes-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::string clearPort = "key backspace\nkey backspace\nkey backspace\nkey backspace\n";
    std::string clearAddress;
    for (int i = 0; i < 9; ++i) clearAddress += "key backspace\n";
    // Taps act at once, typed keys a frame later: each entry is waited for before the next tap.
    std::ofstream(script) << apptest::kToUtilities
                          // Saved by Return, then edited and taken back by Escape.
                          << "touch-id ProxyPort\ntype 3128\nkey return\nwait-focus\n"
                          << "touch-id ProxyIP\ntype 127.0.0.9\nkey return\nwait-focus\n"
                          << "touch-id ProxyPort\n"
                          << clearPort << "type 99\nwait-text 99\nkey escape\nwait-focus\n"
                          << "wait-text 3128\n"
                          << "touch-id ProxyIP\n"
                          << clearAddress << "type 10.1\nwait-text 10.1\nkey escape\nwait-focus\n"
                          << "wait-text 127.0.0.9\n"
                          // Edited and taken back with nothing saved before.
                          << "touch-id ProxyUser\ntype someone\nwait-text someone\nkey escape\nwait-focus\n"
                          // A port no proxy can have.
                          << "touch-id ProxyPort\n"
                          << clearPort << "type 99999\nkey return\n"
                          << "wait-text 99999 is not a port. "
                             "The proxy port must be a number from 1 to 65535\n"
                          << "key return\nwait-focus ProxyPort\nwait-selected ProxyPort yes\n"
                          << "key escape\nwait-focus\nwait-text 3128\n"
                          << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    // What the run left in its settings file (prepareRun pointed the settings folder at it).
    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(saved.proxyPort, "3128");
    EXPECT_EQ(saved.proxyIP, "127.0.0.9");
    EXPECT_EQ(saved.proxyUser, "");
}

// Where the graphic-EQ panel draws its knobs, in view points (y down): the plot runs from +12 dB
// at y 178 to -12 dB at y 603; the 40 Hz band lies at x 176, the 1.0 kHz band at x 576.
constexpr int kGeqKnob40HzX = 176;
constexpr int kGeqKnob1kHzX = 576;
int geqKnobY(double db) {
    return int(390.5 - db * 425.0 / 24.0);
}

TEST(ScreenEditsEndToEnd,
     RestoreAfterTheScreenWasLeftAndAfterAHandEditReturnsToTheGainsFromJustBeforeTheCurve) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const GEQLayer::Gains before = graphicGains(unit);
    const std::string last = svPath("StereoGEQ", "20.0 kHz");
    const std::string khz = svPath("StereoGEQ", "1.0 kHz");
    const std::string hz40 = svPath("StereoGEQ", "40 Hz");
    ASSERT_EQ(before[30], 2.5f);
    ASSERT_EQ(before[17], -1.f) << "the 1.0 kHz knob the drag starts on";
    ASSERT_EQ(GEQLayer::quickCurves[1][3], 4.5f) << "the 40 Hz knob of the smile the drag starts on";

    const std::filesystem::path scratch = prepareRun("end-to-end-quick-curve-runs-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::string toGeq = "touch-id GEQStereo\nwait-screen 9 30\n";
    std::ofstream(script)
        << kToHomeSettled << toGeq
        << waitValue(last, "2.5 dB")
        // Smile, away to the home screen and back: Restore still knows the gains from before.
        << "touch-id QuickCurveSmile\n"
        << waitValue(last, "6.0 dB") << "touch-tile Home\nwait-screen 3 30\nwait-update\n"
        << toGeq << "wait-enabled QuickCurveRestore 30\ntouch-id QuickCurveRestore\n"
        << waitValue(last, "2.5 dB")
        // A drag of 1.0 kHz past the top, then the smile and a drag of 40 Hz past the bottom:
        // Restore returns to the gains with the first drag.
        << "drag " << kGeqKnob1kHzX << " " << geqKnobY(-1.0) << " " << kGeqKnob1kHzX << " 150\n"
        << waitValue(khz, "12.0 dB") << "touch-id QuickCurveSmile\n"
        << waitValue(last, "6.0 dB") << "drag " << kGeqKnob40HzX << " " << geqKnobY(4.5) << " "
        << kGeqKnob40HzX << " 640\n"
        << waitValue(hz40, "-12.0 dB") << "touch-id QuickCurveRestore\n"
        << waitValue(last, "2.5 dB") << waitValue(hz40, "3.0 dB") << "say restored\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "restored"));

    GEQLayer::Gains expected = before;
    expected[17] = 12.f;
    for (int i = 0; i < GEQGraph::kBandCount; ++i) {
        const std::string path = svPath("StereoGEQ", GEQGraph::bands[size_t(i)]);
        SCOPED_TRACE(path);
        EXPECT_EQ(unit.variable(path).units, expected[size_t(i)]);
    }
    // Restore wrote 1.0 kHz back at the dragged gain, after the smile's 0 dB.
    const std::vector<double> sets = setsOf(unit, khz);
    ASSERT_GE(sets.size(), 2u);
    EXPECT_EQ(sets[sets.size() - 2], 0.0);
    EXPECT_EQ(sets.back(), 12.0);
}

TEST(ScreenEditsEndToEnd, AQuickCurveTheBandsHoldIsLitAfterAReconnectUntilABandIsMovedByHand) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string last = svPath("StereoGEQ", "20.0 kHz");
    const std::string hz40 = svPath("StereoGEQ", "40 Hz");
    ASSERT_EQ(GEQLayer::quickCurves[1][3], 4.5f) << "the 40 Hz knob of the smile the drag starts on";

    const std::filesystem::path scratch = prepareRun("end-to-end-quick-curve-reconnect-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::string toGeq = "touch-id GEQStereo\nwait-screen 9 30\n";
    std::ofstream(script)
        << kToHomeSettled << toGeq << waitValue(last, "2.5 dB") << "touch-id QuickCurveSmile\n"
        << waitValue(last, "6.0 dB")
        << "wait-selected QuickCurveSmile yes 30\n"
        // Back to the discovery screen, which leaves the unit, and in again.
        << "touch-tile Home\nwait-screen 3 30\nwait-update\ntouch-id Discovery\nwait-screen 2 30\n"
        << "wait-node 1000 30\ntouch-node 1000\nwait-screen 3 30\nwait-update\n"
        << toGeq
        << "wait-selected QuickCurveSmile yes 30\n"
        // A band moved by hand leaves the smile.
        << "drag " << kGeqKnob40HzX << " " << geqKnobY(4.5) << " " << kGeqKnob40HzX << " 640\n"
        << waitValue(hz40, "-12.0 dB") << "wait-selected QuickCurveSmile no 30\nsay dark\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "dark"));
    EXPECT_EQ(unit.loginsAccepted(), 2);
}

// The touch that ends an edit with a port no proxy can have lands on "Check and Update": the
// refusal shows alone and the check does not start; after OK the refused port waits in its box to be
// mended, Escape gives the saved one back, and the next touch on the button checks (the one update
// list the store is asked for).
TEST(ScreenEditsEndToEnd, ARefusedPortEndsTheTouchOnCheckAndUpdateWhichStartsNoCheck) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("end-to-end-proxy-port-check-dirs");
    const std::filesystem::path store = scratch / "store";
    const std::string list = "vexo-rz4-update/update.xml";
    std::filesystem::create_directories(store / "vexo-rz4-update");
    // No revision: the unit is up to date, so the check that does run ends on the screen.
    std::ofstream(store / list)
        << "<?xml version=\"1.0\"?>\n<xml><config><Maker Name=\"kov\"/></config></xml>\n";
    rz4test::HttpPeer http = rz4test::HttpPeer::hostileStore(unit.address(), store.string(), {});

    const std::string refused = apptest::outputFile("end-to-end-proxy-port-refused.txt");
    const std::string shot = apptest::outputFile("end-to-end-proxy-port-refused.png");
    const std::string dismissed = apptest::outputFile("end-to-end-proxy-port-dismissed.txt");
    const std::string upToDate = apptest::outputFile("end-to-end-proxy-port-up-to-date.png");
    const std::string script = (scratch / "script.txt").string();
    // A paste of a no-break space is a note; 3128 pasted over it takes it away.
    const std::string pasted = apptest::outputFile("end-to-end-proxy-port-pasted.txt");
    std::ofstream(script) << apptest::kToUtilities << "touch-id ProxyPort\nclipboard \xc2\xa0\nkey ctrl+v\n"
                          << "wait-text " << RZ4TextBox::kPasteEmpty << "\nclipboard 3128\nkey ctrl+v\n"
                          << "wait-text 3128\nwait-update\nframes " << pasted << "\nkey return\nwait-focus\n"
                          << "touch-id ProxyPort\n"
                          << apptest::keyPresses("backspace", 4) << "type 99999\nwait-text 99999\n"
                          << "touch-id updateWithCheckButton\n"
                          << "wait-text 99999 is not a port. "
                             "The proxy port must be a number from 1 to 65535\n"
                          << "wait-update\nwait-update\n"
                          << "frames " << refused << "\nscreenshot " << shot << "\n"
                          << "touch-id OKButton\nwait-update\n"
                          << "wait-focus ProxyPort\nwait-selected ProxyPort yes\n"
                          << "frames " << dismissed << "\nkey escape\nwait-focus\nwait-text 3128\n"
                          << "touch-id updateWithCheckButton\n"
                          << "wait-text The unit's firmware is up to date\n"
                          << "screenshot " << upToDate << "\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(runToEnd(
        unit, underXvfb({"--interface", unit.address(), "--store-url", http.url(), "--script", script}),
        "done"));

    const std::set<std::string> status = {"overLayImage1",
                                          "overLayImage2",
                                          "genericProgressLabel",
                                          "updateProgressLabel",
                                          "downloadingProgressLabel",
                                          "uploadingProgressLabel",
                                          "restartLabel",
                                          "errorLabel",
                                          "deviceRestarting",
                                          "progressMeter",
                                          "OKButton",
                                          "CancelButton"};
    // No shade: the refused port stays in view beside the panel.
    EXPECT_EQ(shownAmong(refused, status),
              (std::set<std::string>{"overLayImage2", "errorLabel", "OKButton"}));
    EXPECT_EQ(shownAmong(dismissed, status), std::set<std::string>{});
    EXPECT_EQ(apptest::textsByComponent(dismissed)["ProxyPort"], std::vector<std::string>{"99999"})
        << "after OK the refused port waits, selected, to be mended";
    for (auto const& [owner, texts] : apptest::textsByComponent(pasted))
        for (std::string const& text : texts)
            EXPECT_NE(text, RZ4TextBox::kPasteEmpty) << "untrue once 3128 came";

    // The box that said the note keeps its layer: the update's shade covers it like the rest.
    const auto boxes = apptest::readFrames(dismissed);
    ASSERT_TRUE(boxes.count("ProxyPort"));
    const apptest::Frame port = boxes.at("ProxyPort");
    const fw::FrameImage image = fw::FrameImage::loadPng(upToDate);
    const float scale = float(image.width()) / 1024.f;
    int bright = 0;
    for (int y = int(port.y * scale); y < int((port.y + port.h) * scale); ++y)
        for (int x = int(port.x * scale); x < int((port.x + port.w) * scale); ++x) {
            const auto p = image.pixel(x, y);
            bright += std::max({p.r, p.g, p.b}) > 150;
        }
    EXPECT_EQ(bright, 0) << "the Port box drawn over the shade";

    size_t lists = 0;
    for (std::string const& line : http.requests()) lists += line.find(list) != std::string::npos;
    EXPECT_EQ(lists, 1u) << "only the check after OK asked the store";

    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(saved.proxyPort, "3128");
}

}  // namespace
