// What the user sees of texts, in the real executable under a virtual X server against the
// demonstration unit served by a fake unit on its own loopback address: a box holding only
// characters the fonts lack shows a mark for each (read from the screenshot's pixels inside the
// box's frame), a delay figure beyond the unit's range is refused unsent with the range said, and a
// proxy address with a blank is refused with its reason and never saved. The screenshots stay in the
// output folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/gl/FrameImage.h"
#include "framework/model/resources/CCUserDefault.h"
#include "shell/ProxySettings.h"
#include "tests/app/AppRun.h"
#include "tests/support/OwnNetwork.h"
#include "tools/fakeunit/FakeUnit.h"

namespace {

using apptest::delayWrites;
using apptest::demoUnit;
using apptest::kBackLine;
using apptest::prepareRun;
using apptest::runToEnd;
using apptest::underXvfb;

::testing::Environment* const kOwnNetwork = ::testing::AddGlobalTestEnvironment(new testsupport::OwnNetwork);

/// The proxy settings the run left in its settings file (prepareRun pointed the folder at it).
ProxySettings savedSettings() {
    fw::CCUserDefault::purgeSharedUserDefault();
    const ProxySettings saved;
    fw::CCUserDefault::purgeSharedUserDefault();
    return saved;
}

/// The pixels inside the frame (design points, origin top-left, as the screenshot's rows) that are
/// near white: what the boxes draw their text in, on their dark grey.
int whitePixelsIn(fw::FrameImage const& image, apptest::Frame const& frame) {
    int count = 0;
    for (int y = int(frame.y); y < int(frame.y + frame.h); ++y)
        for (int x = int(frame.x); x < int(frame.x + frame.w); ++x) {
            const fw::FrameImage::Pixel p = image.pixel(x, y);
            count += p.r > 200 && p.g > 200 && p.b > 200;
        }
    return count;
}

TEST(TextsEndToEnd, ABoxOfCharactersTheFontsLackShowsAMarkForEach) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = apptest::outputFile("end-to-end-texts-missing-glyphs.png");
    const std::string frames = apptest::outputFile("end-to-end-texts-missing-glyphs.txt");
    const std::filesystem::path scratch = prepareRun("end-to-end-texts-glyphs-dirs");
    const std::string script = (scratch / "script.txt").string();
    // Arabic letters, Arabic-Indic digits and an emoji: none of them in the bitmap fonts.
    const std::string lacking = "\xd8\xb9\xd8\xb1\xd8\xa8\xd9\x8a\xd9\xa1\xd9\xa2\xf0\x9f\x98\x80";
    std::ofstream(script) << apptest::kToUtilities << "touch-id ProxyUser\nwait-focus ProxyUser\n"
                          << "type " << lacking << "\nkey return\nwait-focus\nwait-update\n"
                          << "frames " << frames << "\nscreenshot " << shot << "\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(savedSettings().proxyUser, lacking);
    const auto shown = apptest::readFrames(frames);
    ASSERT_EQ(shown.count("ProxyUser"), 1u);
    ASSERT_EQ(shown.count("ProxyPassword"), 1u);
    const fw::FrameImage image = fw::FrameImage::loadPng(shot);
    // Seven marks of a few strokes each; the empty password box beside it draws only its grey
    // placeholder, no white.
    EXPECT_GT(whitePixelsIn(image, shown.at("ProxyUser")), 70);
    EXPECT_EQ(whitePixelsIn(image, shown.at("ProxyPassword")), 0);
}

TEST(TextsEndToEnd, ADelayBeyondTheUnitsRangeIsNeverSentAndTheScreenSaysTheRange) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = apptest::outputFile("end-to-end-texts-delay-range.png");
    const std::filesystem::path scratch = prepareRun("end-to-end-texts-delay-dirs");
    const std::string script = (scratch / "script.txt").string();
    const std::string clear = apptest::keyPresses("backspace", 6);
    std::ofstream(script) << apptest::kToHomeSettled
                          << "wait-shown PreDelay\ntouch-id PreDelay\nwait-screen 15 30\n"
                          << "wait-value \"" << kBackLine << "\" 10.00/11.25/3.43 60\nwait-text 10.00\n"
                          << "touch-id TextBoxMS\nwait-focus TextBoxMS\n"
                          << clear << "type 99999\nwait-text 99999\nkey return\n"
                          << "wait-message A delay is 0 to 100 ms\nwait-text 99999\n"
                          << "screenshot " << shot << "\nkey escape\nwait-focus TextBoxMS\nkey escape\n"
                          << "wait-focus\n"
                          << "touch-id TextBoxMS\nwait-focus TextBoxMS\n"
                          << clear << "type 100\nkey return\n"
                          << "wait-value \"" << kBackLine << "\" 100.00/112.53/34.30 60\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    EXPECT_EQ(delayWrites(unit), (std::vector<std::string>{"set \"" + kBackLine + "\\$\" \"100ms\""}))
        << "99999 never went out; the bound did";
}

TEST(TextsEndToEnd, AProxyAddressWithABlankIsRefusedWithItsReasonAndNeverSaved) {
    fakeunit::FakeUnit unit(demoUnit());
    unit.start();
    const std::string shot = apptest::outputFile("end-to-end-texts-proxy-blank.png");
    const std::filesystem::path scratch = prepareRun("end-to-end-texts-proxy-dirs");
    const std::string script = (scratch / "script.txt").string();
    std::ofstream(script) << apptest::kToUtilities
                          << "touch-id ProxyIP\nwait-focus ProxyIP\n"
                          // Refused as it is typed, the blank named in the box's note.
                          << "type proxy example.com\nwait-text \" \" cannot be in the proxy's address. "
                          << ProxySettings::kAddressCharacters << "\nscreenshot " << shot
                          << "\nkey return\nwait-update\nkey return\nwait-focus\n"
                          // With no address saved, "Use a Proxy" stays off and says why.
                          << "touch-id ProxyEnable\n"
                          << "wait-text The proxy needs an address before it can be used\n"
                          << "touch-id OKButton\nwait-update\nsay done\nquit\n";
    ASSERT_NO_FATAL_FAILURE(
        runToEnd(unit, underXvfb({"--interface", unit.address(), "--script", script}), "done"));

    const ProxySettings saved = savedSettings();
    EXPECT_EQ(saved.proxyIP, "");
    EXPECT_FALSE(saved.proxyEnable);
}

}  // namespace
