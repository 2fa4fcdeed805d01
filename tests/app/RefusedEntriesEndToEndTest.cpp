// A refused entry in the real executable under a virtual X server, against the demonstration unit
// served by a fake unit: the message that says why closes on a tap on it or beside it (which presses
// nothing beneath), on Return and on Escape, and stays closed, while the refused text waits in its
// box, selected, with the focus, to be mended; the message leaves the box in view. The utilities
// screen's proxy boxes refuse the same way (Return closes their panel, a tap on the panel empties
// nothing), name a refused character as it is typed, and keep a note off the box below; the
// dialogs keep a refused entry selected as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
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

namespace {

using apptest::delayText;
using apptest::demoUnit;
using apptest::kToHomeSettled;
using apptest::kToUtilities;
using apptest::outputFile;
using apptest::prepareRun;
using apptest::readFrames;
using apptest::runToEnd;
using apptest::textsByComponent;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

const std::string kMid = R"(\\Preset\Mid Outputs Delay\SV\Amount)";
const std::string kLow = R"(\\Preset\Low Outputs Delay\SV\Amount)";
const std::string kDelaySaid = "\"abc\" is not part of a figure";
const std::string kPortRefused =
    "\".\" is not part of a whole number. The proxy port must be a number from 1 to 65535";

/// Every text a frames file says shows, whatever it belongs to.
std::vector<std::string> shownTexts(std::string const& framesFile) {
    std::vector<std::string> out;
    for (auto const& [owner, texts] : textsByComponent(framesFile))
        out.insert(out.end(), texts.begin(), texts.end());
    return out;
}

bool shows(std::string const& framesFile, std::string const& text) {
    const std::vector<std::string> texts = shownTexts(framesFile);
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

/// What the frames file says the component shows, or "(none)".
std::string textOf(std::string const& framesFile, std::string const& id) {
    const auto texts = textsByComponent(framesFile);
    return texts.count(id) ? texts.at(id).front() : std::string("(none)");
}

/// The lines the unit received that write to or step the state variable.
std::vector<std::string> changesOf(fakeunit::FakeUnit const& unit, std::string const& path) {
    std::vector<std::string> out;
    for (auto const& line : unit.receivedLines())
        if (line.text.rfind("set \"" + path, 0) == 0 || line.text.rfind("bump \"" + path, 0) == 0)
            out.push_back(line.text);
    return out;
}

/// The message's lines (the texts no component owns), with the margin of the panel about them,
/// meet no component (a control, a box, a picture or the track it slides along) and no other text.
void expectMessageCoversNothing(std::string const& framesFile) {
    constexpr float kPanelMargin = 10.f;
    std::vector<std::pair<std::string, apptest::Frame>> others;
    bool said = false;
    apptest::Frame message;
    std::ifstream in(framesFile);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word, owner, text;
        apptest::Frame f;
        int shown = 0;
        if (!(fields >> word >> f.x >> f.y >> f.w >> f.h >> shown) || shown != 1) continue;
        if (word == "text") {
            fields >> owner;
            std::getline(fields >> std::ws, text);
            if (owner == "-") {
                if (!said) message = f;
                const float right = std::max(message.x + message.w, f.x + f.w);
                const float bottom = std::max(message.y + message.h, f.y + f.h);
                message.x = std::min(message.x, f.x);
                message.y = std::min(message.y, f.y);
                message.w = right - message.x;
                message.h = bottom - message.y;
                said = true;
                continue;
            }
        } else if (word.rfind("Layout", 0) == 0) {
            continue;  // a row's group: what it holds is listed
        }
        others.emplace_back(word == "text" ? text : word, f);
    }
    ASSERT_TRUE(said) << framesFile;
    message.x -= kPanelMargin;
    message.y -= kPanelMargin;
    message.w += 2.f * kPanelMargin;
    message.h += 2.f * kPanelMargin;
    for (auto const& [what, f] : others) {
        const bool apart = message.x + message.w <= f.x || f.x + f.w <= message.x ||
                           message.y + message.h <= f.y || f.y + f.h <= message.y;
        EXPECT_TRUE(apart) << "the message at " << message.x << "," << message.y << " " << message.w << "x"
                           << message.h << " covers " << what;
    }
}

// --- The delay box's refusal, closed each way ---

struct Closing {
    const char* name;
    const char* step;  ///< the script step that closes the message
};

void PrintTo(Closing const& c, std::ostream* os) {
    *os << c.name;
}

class DelayRefusalClosed : public ::testing::TestWithParam<Closing> {};

// Output Delay, Mid ms box, "abc" and Return: the message covers nothing of the screen. Closed, it
// stays closed; "abc" waits in its box, selected, with the focus; the unit hears nothing, and the
// Low "+" tapped beside the message does not step the Low delay. Once (closed by Return), Input
// Delay's "4 2" too: its message covers nothing either.
TEST_P(DelayRefusalClosed, TheMessageGoesAndTheRefusedTextWaitsSelectedWithTheFocus) {
    const Closing& c = GetParam();
    const bool inputToo = std::string(c.name) == "return";
    const std::string inputFrames = inputToo ? outputFile("refused-delay-input-shown.txt") : std::string();
    const std::string inputSteps =
        !inputToo ? std::string()
                  : "key escape\nwait-update\ntouch-tile Home\nwait-screen 3 30\nwait-shown PreDelay\n"
                    "touch-id PreDelay\nwait-screen 15 30\ntouch-id TextBoxMS\nkey ctrl+a\ntype 4 2\n"
                    "wait-text 4 2\nkey return\nwait-message A blank cannot be in a figure\nwait-update\n"
                    "frames " +
                        inputFrames + "\nscreenshot " + outputFile("refused-delay-input-shown.png") + "\n";
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string name = std::string("refused-delay-") + c.name;
    const std::string shownFrames = outputFile(name + "-shown.txt");
    const std::string shownShot = outputFile(name + "-shown.png");
    const std::string closedFrames = outputFile(name + "-closed.txt");
    const std::string closedShot = outputFile(name + "-closed.png");
    const std::filesystem::path scratch = prepareRun(name + "-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled << "touch-id DelayHigh\nwait-screen 19 30\n"
                          << "wait-value \"" << kMid << "\" \"" << delayText(5.0) << "\" 60\n"
                          << "wait-value \"" << kLow << "\" \"" << delayText(7.5) << "\" 60\n"
                          << "touch-id TextBoxMSMid\nkey ctrl+a\ntype abc\nwait-text abc\nkey return\n"
                          << "wait-message " << kDelaySaid << "\nwait-update\n"
                          << "frames " << shownFrames << "\nscreenshot " << shownShot << "\n"
                          << c.step << "\nwait-update\n"
                          << "wait-focus TextBoxMSMid\nwait-selected TextBoxMSMid yes\n"
                          << "wait-update\nwait-update\n"
                          << "frames " << closedFrames << "\nscreenshot " << closedShot << "\n"
                          << inputSteps << "say closed\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "closed"));

    EXPECT_TRUE(shows(shownFrames, kDelaySaid));
    expectMessageCoversNothing(shownFrames);
    if (inputToo) expectMessageCoversNothing(inputFrames);
    EXPECT_EQ(textOf(shownFrames, "TextBoxMSMid"), "abc") << "the refused text stays in its box";
    EXPECT_FALSE(shows(closedFrames, kDelaySaid)) << "closed, it stays closed";
    EXPECT_EQ(textOf(closedFrames, "TextBoxMSMid"), "abc");
    EXPECT_EQ(changesOf(unit, kMid), std::vector<std::string>{});
    EXPECT_EQ(changesOf(unit, kLow), std::vector<std::string>{}) << "the closing touch pressed nothing";
}

INSTANTIATE_TEST_SUITE_P(
    EachWay, DelayRefusalClosed,
    ::testing::Values(Closing{"tap-on-it", "touch 300 716         # on the message, under the Low row"},
                      Closing{"tap-beside-it", "touch-id DelayRightLow  # Low \"+\""},
                      Closing{"return", "key return"}, Closing{"escape", "key escape"}),
    [](::testing::TestParamInfo<Closing> const& info) {
        std::string n = info.param.name;
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

// A figure typed while the refusal is said closes it and types over the refused text, which Return
// then sends: no key is lost to the message.
TEST(RefusedEntriesEndToEnd, AKeyTypedWhileADelayRefusalIsSaidReachesTheBox) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string typedFrames = outputFile("refused-delay-key-typed.txt");
    const std::filesystem::path scratch = prepareRun("refused-delay-key-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToHomeSettled << "touch-id DelayHigh\nwait-screen 19 30\n"
                          << "wait-value \"" << kMid << "\" \"" << delayText(5.0) << "\" 60\n"
                          << "touch-id TextBoxMSMid\nkey ctrl+a\ntype abc\nwait-text abc\nkey return\n"
                          << "wait-message " << kDelaySaid << "\nwait-update\n"
                          << "type 6\nwait-focus TextBoxMSMid\nwait-update\nframes " << typedFrames << "\n"
                          << "key return\nwait-value \"" << kMid << "\" \"" << delayText(6.0) << "\" 60\n"
                          << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));
    EXPECT_FALSE(shows(typedFrames, kDelaySaid)) << "the key closed the message";
    EXPECT_EQ(textOf(typedFrames, "TextBoxMSMid"), "6") << "and typed over the refused text";
}

// --- The proxy boxes ---

ProxySettings savedSettings() {
    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    return saved;
}

// A port of "8.5" and Return: the panel says why; a tap on the panel beside its OK closes it, as
// every message closes, and "8.5" waits in its box, selected, with the focus; a figure typed over
// it is saved.
TEST(RefusedEntriesEndToEnd, ReturnClosesTheProxyRefusalAndTheTypedPortWaitsSelected) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string panelFrames = outputFile("refused-proxy-port-panel.txt");
    const std::string closedFrames = outputFile("refused-proxy-port-closed.txt");
    const std::filesystem::path scratch = prepareRun("refused-proxy-port-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToUtilities << "touch-id ProxyPort\ntype 8.5\nwait-text 8.5\nkey return\n"
                          << "wait-text " << kPortRefused << "\nwait-update\n"
                          << "frames " << panelFrames << "\nscreenshot "
                          << outputFile("refused-proxy-port-panel.png") << "\n"
                          << "touch-id overLayImage2   # the panel, beside its OK\nwait-update\n"
                          << "wait-focus ProxyPort\nwait-selected ProxyPort yes\n"
                          << "frames " << closedFrames << "\n"
                          << "type 3128\nkey return\nwait-focus\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_TRUE(shows(panelFrames, kPortRefused)) << "still said";
    EXPECT_EQ(textOf(panelFrames, "ProxyPort"), "8.5") << "the panel's tap emptied nothing";
    // The panel stands clear of the box it speaks of, and no shade lies over that box.
    const auto frames = readFrames(panelFrames);
    ASSERT_TRUE(frames.count("overLayImage2") && frames.count("ProxyPort"));
    const apptest::Frame panel = frames.at("overLayImage2"), port = frames.at("ProxyPort");
    EXPECT_TRUE(panel.x + panel.w <= port.x || port.x + port.w <= panel.x || panel.y + panel.h <= port.y ||
                port.y + port.h <= panel.y)
        << "panel at " << panel.x << "," << panel.y << " " << panel.w << "x" << panel.h;
    EXPECT_EQ(apptest::shownAmong(panelFrames, {"overLayImage1"}), std::set<std::string>{});
    EXPECT_EQ(apptest::shownAmong(closedFrames, {"errorLabel", "OKButton"}), std::set<std::string>{});
    EXPECT_EQ(textOf(closedFrames, "ProxyPort"), "8.5");
    EXPECT_EQ(savedSettings().proxyPort, "3128");
}

// "ø" and "_" typed into the address box are refused as they are typed, each named in the box's note,
// which stays through the keys after it; Return first says that the next one takes the address as it
// shows, and "a..b" is then said on the panel, which OK closes, leaving "a..b" selected with the
// focus. "my_proxy" typed at a typist's pace keeps its note until Return has said that "myproxy" is
// what a second Return saves.
TEST(RefusedEntriesEndToEnd, TheProxyAddressNamesARefusedCharacterAsTypedAndKeepsARefusedAddress) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string rule =
        std::string(" cannot be in the proxy's address. ") + ProxySettings::kAddressCharacters;
    const std::string closedFrames = outputFile("refused-proxy-address-closed.txt");
    const std::string noteFrames = outputFile("refused-proxy-address-note.txt");
    const std::string shot = outputFile("refused-proxy-address-note.png");
    const std::string typedFrames = outputFile("refused-proxy-address-typed.txt");
    const std::string saidFrames = outputFile("refused-proxy-address-said.txt");
    const std::filesystem::path scratch = prepareRun("refused-proxy-address-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << kToUtilities << "touch-id ProxyIP\ntype a\ntype \xc3\xb8\n"
        << "wait-text \"\xc3\xb8\"" << rule << "\nwait-update\nframes " << noteFrames << "\nscreenshot "
        << shot << "\n"
        << "type _\nwait-text \"_\"" << rule << "\n"
        << "type .\ntype .\ntype b\nwait-text a..b\nwait-update\nframes " << typedFrames
        << "\nkey return\nwait-update\nkey return\n"
        << "wait-text " << ProxySettings::kAddressLabel << "\nwait-update\n"
        << "touch-id OKButton\nwait-update\n"
        << "wait-focus ProxyIP\nwait-selected ProxyIP yes\n"
        << "frames " << closedFrames << "\n"
        << "type m\ntype y\ntype _\ntype p\ntype r\ntype o\ntype x\ntype y\nwait-text myproxy\n"
        << "key return\nwait-update\nframes " << saidFrames << "\nkey return\nwait-focus\n"
        << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(textOf(closedFrames, "ProxyIP"), "a..b") << "neither refused character went in";
    EXPECT_TRUE(shows(typedFrames, "\"_\"" + rule)) << "the note stays through the keys after it";
    EXPECT_EQ(textOf(typedFrames, "ProxyIP"), "a..b");
    EXPECT_TRUE(shows(saidFrames, "\"_\"" + rule + " Return again takes \"myproxy\" as it shows"))
        << "the first Return says what the second saves";
    // The note stands clear of its box and of every other box, button and text on the screen.
    std::vector<std::pair<std::string, apptest::Frame>> others;
    apptest::Frame note;
    bool noted = false;
    std::ifstream in(noteFrames);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word, owner, text;
        apptest::Frame f;
        int shown = 0;
        if (!(fields >> word >> f.x >> f.y >> f.w >> f.h >> shown) || shown != 1) continue;
        if (word == "text") {
            fields >> owner;
            std::getline(fields >> std::ws, text);
            if (text == "\"\xc3\xb8\"" + rule) {
                note = f;
                noted = true;
                continue;
            }
        }
        others.emplace_back(word == "text" ? text : word, f);
    }
    ASSERT_TRUE(noted);
    for (auto const& [what, f] : others) {
        const bool apart =
            note.x + note.w <= f.x || f.x + f.w <= note.x || note.y + note.h <= f.y || f.y + f.h <= note.y;
        EXPECT_TRUE(apart) << "the note covers " << what;
    }
    EXPECT_EQ(savedSettings().proxyIP, "myproxy");
}

// What the note says the next Return saves follows the keys typed after the first Return, and the
// second saves just that; a line too long to paste is said until another line is pasted in its place.
TEST(RefusedEntriesEndToEnd, TheProxyAddressNoteQuotesWhatTheNextReturnSavesAndGoesWithAPasteInItsPlace) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::filesystem::path scratch = prepareRun("refused-proxy-quote-dirs");
    const std::string saidFrames = outputFile("refused-proxy-quote-said.txt");
    const std::string typedFrames = outputFile("refused-proxy-quote-typed.txt");
    const std::string typedShot = outputFile("refused-proxy-quote-typed.png");
    const std::string refusedFrames = outputFile("refused-proxy-paste-refused.txt");
    const std::string replacedFrames = outputFile("refused-proxy-paste-replaced.txt");
    const std::string rule =
        std::string("\"_\" cannot be in the proxy's address. ") + ProxySettings::kAddressCharacters;
    const std::string u300(300, 'u');
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToUtilities << "touch-id ProxyIP\nwait-focus ProxyIP\n"
                          << "type abc\ntype _\nwait-text " << rule << "\nkey return\nwait-update\n"
                          << "frames " << saidFrames << "\n"
                          << "type d\nwait-text abcd\nwait-update\nframes " << typedFrames << "\nscreenshot "
                          << typedShot
                          << "\nkey return\nwait-focus\n"
                          // An emptied box, a line too long refused, then another pasted in its place.
                          << "touch-id ProxyIP\nwait-focus ProxyIP\nkey ctrl+a\nkey backspace\n"
                          << "clipboard " << std::string(5000, 'x') << "\nkey ctrl+v\nwait-text "
                          << RZ4TextBox::kPasteTooLong << "\nwait-update\nframes " << refusedFrames << "\n"
                          << "clipboard " << u300 << "\nkey ctrl+a\nkey ctrl+v\nwait-text " << u300
                          << "\nwait-update\nframes " << replacedFrames << "\n"
                          << "say done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_TRUE(shows(saidFrames, rule + " Return again takes \"abc\" as it shows"));
    EXPECT_TRUE(shows(typedFrames, rule + " Return again takes \"abcd\" as it shows"))
        << "the quote follows the key typed after it";
    EXPECT_EQ(savedSettings().proxyIP, "abcd") << "what the note quoted";
    EXPECT_TRUE(shows(refusedFrames, RZ4TextBox::kPasteTooLong));
    EXPECT_FALSE(shows(replacedFrames, RZ4TextBox::kPasteTooLong)) << "the pasted line took its place";
    EXPECT_EQ(textOf(replacedFrames, "ProxyIP"), u300);
}

// A line too long to paste into the User box: its note keeps off the Password box below.
TEST(RefusedEntriesEndToEnd, TheNoteUnderTheProxyUserBoxKeepsOffThePasswordBox) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string frames = outputFile("refused-proxy-user-note.txt");
    const std::string shot = outputFile("refused-proxy-user-note.png");
    const std::string said = "A pasted line has at most 4096 characters";
    const std::filesystem::path scratch = prepareRun("refused-proxy-user-note-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << kToUtilities << "clipboard " << std::string(5000, 'u') << "\n"
                          << "touch-id ProxyUser\nkey ctrl+v\nwait-text " << said << "\nwait-update\n"
                          << "frames " << frames << "\nscreenshot " << shot << "\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    // The note's band reaches a few points beyond its text.
    constexpr float kBand = 4.f;
    const auto boxes = readFrames(frames);
    ASSERT_TRUE(boxes.count("ProxyPassword"));
    const apptest::Frame password = boxes.at("ProxyPassword");
    std::ifstream in(frames);
    std::string line;
    bool found = false;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string word, owner, text;
        apptest::Frame t;
        int shown = 0;
        if (!(fields >> word >> t.x >> t.y >> t.w >> t.h >> shown >> owner) || word != "text") continue;
        std::getline(fields >> std::ws, text);
        if (text != said || shown != 1) continue;
        found = true;
        const bool apart = t.x + t.w + kBand <= password.x || password.x + password.w <= t.x - kBand ||
                           t.y + t.h + kBand <= password.y || password.y + password.h <= t.y - kBand;
        EXPECT_TRUE(apart) << "note at " << t.x << "," << t.y << " " << t.w << "x" << t.h
                           << ", Password box at " << password.x << "," << password.y;
    }
    EXPECT_TRUE(found);
}

// --- The dialogs ---

/// The points of the design rectangle (x0..x1, y0..y1, y up) drawn in the selection's colour.
int selectionPoints(std::string const& png, int x0, int y0, int x1, int y1) {
    const fw::FrameImage image = fw::FrameImage::loadPng(png);
    const float scale = float(image.width()) / 1024.f;
    int count = 0;
    for (int y = int(float(y0) * scale); y < int(float(y1) * scale); ++y)
        for (int x = int(float(x0) * scale); x < int(float(x1) * scale); ++x) {
            const auto p = image.pixel(x, image.height() - 1 - y);
            count += p.r == 40 && p.g == 112 && p.b == 118;
        }
    return count;
}

// "127.0." in Manual Entry and OK: "Not an address: ...", and the text stays, all selected,
// with the focus: the next key replaces it.
TEST(RefusedEntriesEndToEnd, ManualEntryKeepsARefusedAddressSelected) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = outputFile("refused-manual-entry.png");
    const std::filesystem::path scratch = prepareRun("refused-manual-entry-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script)
        << "wait-screen 1\ntouch-id SearchForDevices\nwait-screen 2\n"
        << "touch-node 1             # Manual Entry\nwait-dialog\n"
        << "type 127.0.\nwait-text 127.0.\nkey return\n"
        << "wait-text Not an address: type four numbers from 0 to 255, like 192.168.1.20\nwait-update\n"
        << "screenshot " << shot << "\ntype 9\nwait-text 9\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    // The dialog's field: 285 wide, centred at x 512, 122 points above the panel's foot (y 387.5).
    EXPECT_GT(selectionPoints(shot, 512 - 142, 509 - 16, 512 + 142, 509 + 16), 100) << "selected";
}

}  // namespace
