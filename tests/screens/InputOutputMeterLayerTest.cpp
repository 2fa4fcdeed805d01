// The input/output meters screen with the shipped "IOMeters" panel: clip lights and limiter lights
// from the unit's values (only the shown image draws), a muted output's meter greyed out as the
// menu bar's mini meter shows it, "MuteAll" (checked at the fake unit), its touch priority and
// nothing of it running after it is unloaded.
#include "tests/screens/ScreenSteps.h"
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4Meter.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/resources/CCFileUtils.h"
#include "framework/model/resources/CCImage.h"
#include "framework/model/resources/CCTextureCache.h"
#include "screens/InputOutputMeterLayer.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
// The tests against the fake unit are compiled when its header can be found. Without it the macro
// stays undefined and the rest of the file still builds.
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

constexpr int kMeters = 7;
using screenstest::kHome;

// Tests feed the screen lines as the unit would send them, then look at visibility flags and at
// the render commands of the next frame.
class InputOutputMeterLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kMeters, [] { return InputOutputMeterLayer::create(); });
        ScreenTable::setCreator(kHome, &screenstest::emptyScreen);
    }
    InputOutputMeterLayer* screen() const {
        // The layer is looked up on each call, so the result follows the scene. It is null when
        // the current layer is of another type, such as the empty home screen.
        return dynamic_cast<InputOutputMeterLayer*>(mainScene->getCurrentLayer());
    }
    /// The unit's report of a value in units.
    void report(std::string const& object, std::string const& sv, std::string const& units,
                const char* word = "set") {
        // Builds one protocol line. For InputMeters, LeftInputClip and "1" it reads: set
        // "\\Preset\InputMeters\SV\LeftInputClip\*" "1" "1" "0" "1". The tests pass "subr" as the
        // word for a value's first report and leave the default for later changes.
        receive({std::string(word) + R"( "\\Preset\)" + object + R"(\SV\)" + sv + R"(\*" ")" + units +
                 R"(" ")" + units + R"(" "0" ")" + units + "\""});
    }
    /// Which of the images are visible, and which of them drew in the next frame.
    std::pair<std::vector<bool>, std::vector<bool>> shownAndDrawn(std::vector<std::string> const& ids) {
        // The frame has to run first, because the render commands read below must reflect the
        // visibility just set.
        step();
        std::vector<bool> shown, drawn;
        for (std::string const& id : ids) {
            auto* image = component<fw::extension::CCScale9Sprite>(id);
            EXPECT_NE(image, nullptr) << id;
            // EXPECT_NE does not stop the function, so a missing image is guarded here and counts
            // as neither shown nor drawn. Both result lists keep the order and length of the ids.
            shown.push_back(image && image->isVisible());
            bool any = false;
            if (image) {
                // Positions are relative to the parent while the vertices are in world space, so
                // the centre is converted before comparing.
                const fw::CCPoint centre = image->getParent()->convertToWorldSpace(image->getPosition());
                // An image counts as drawn when a command with its own texture has a vertex within
                // 18 points across and 12 points up or down of its centre. Matching the texture
                // keeps a different picture at the same spot from being counted.
                for (auto const& command : renderer.commands())
                    for (auto const& v : command.vertices)
                        if (command.state.texture && std::abs(v.x - centre.x) < 18.f &&
                            std::abs(v.y - centre.y) < 12.f && command.state.texture == image->getTexture())
                            any = true;
            }
            drawn.push_back(any);
        }
        return {shown, drawn};
    }
};

TEST_F(InputOutputMeterLayerTest, TheClipLightFollowsTheInputsClipValue) {
    ASSERT_NE(open(kMeters), nullptr);
    EXPECT_EQ(std::string(component<fw::CCLabelBMFont>("title")->getString()), "IOMeters");
    struct Case {
        const char* units;
        bool on;
    };
    // The value is not treated as a plain zero test: 5 lights the clip, while -2 and 0.7 leave it
    // dark. The second 1 checks that the light comes back on after being off.
    const Case cases[] = {{"1", true}, {"0", false}, {"5", true}, {"-2", false}, {"1", true}, {"0.7", false}};
    report("InputMeters", "LeftInputClip", "0", "subr");
    // The right clip is set once and then left alone, so its images also show that the left value
    // does not reach them.
    report("InputMeters", "RightInputClip", "1", "subr");
    for (Case const& c : cases) {
        SCOPED_TRACE(c.units);
        report("InputMeters", "LeftInputClip", c.units);
        auto [shown, drawn] =
            shownAndDrawn({"LeftInputClipOff", "LeftInputClipOn", "RightInputClipOff", "RightInputClipOn"});
        // The order follows the ids passed above: left off, left on, right off, right on. For "1"
        // this gives false, true, false, true.
        const std::vector<bool> expected = {!c.on, c.on, false, true};
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(drawn, expected);
    }
}

TEST_F(InputOutputMeterLayerTest, ABandsLimiterLightsTheSameColourOnBothChannels) {
    ASSERT_NE(open(kMeters), nullptr);
    std::vector<std::string> mid, others;
    for (const char* channel : {"Left", "Right"})
        for (const char* colour : {"Green", "Yellow", "Red", "Off"}) {
            // The ids come out as MidLeftOutputLEDGreen and so on, four colours for the left
            // channel and then four for the right. The expected list below relies on this order,
            // and lit is a position in the colour list.
            mid.push_back(std::string("Mid") + channel + "OutputLED" + colour);
            for (const char* band : {"Low", "High"})
                others.push_back(std::string(band) + channel + "OutputLED" + colour);
        }
    // The three bands start from a known 0, so the picture of the other bands taken next is a
    // fixed reference.
    for (const char* band : {"Low", "Mid", "High"})
        report(std::string(band) + " Outputs Limiter", "ThresholdMeter", "0", "subr");
    const std::vector<bool> othersGreen = shownAndDrawn(others).first;

    struct Case {
        const char* units;
        int lit;  ///< 0 green, 1 yellow, 2 red, 3 off
    };
    // The cases cover the edges of the scale: below 0 stays green, 9 is dark like 3, and 2.9 is
    // red because the fraction is dropped.
    const Case cases[] = {{"2", 2}, {"3", 3}, {"1", 1}, {"9", 3}, {"-1", 0}, {"2.9", 2}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.units);
        report("Mid Outputs Limiter", "ThresholdMeter", c.units);
        std::vector<bool> expected;
        // Both channels get the same pattern. With lit at 2 the list is false, false, true, false,
        // twice over.
        for (int channel = 0; channel < 2; ++channel)
            for (int colour = 0; colour < 4; ++colour) expected.push_back(colour == c.lit);
        auto [shown, drawn] = shownAndDrawn(mid);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(drawn, expected);
        EXPECT_EQ(shownAndDrawn(others).first, othersGreen) << "the other bands keep theirs";
    }
}

TEST_F(InputOutputMeterLayerTest, AMutedOutputsMeterIsAFullGreyBarWhateverItsLevelAsInTheMenuBar) {
    ASSERT_NE(open(kMeters), nullptr);
    // The mutes are reported as 0 first, so the grey bar found later can come only from the one
    // mute the test turns on.
    for (const char* mute : InputOutputMeterLayer::kMutes) report("OutputGains", mute, "0", "subr");
    report("OutputMeters", "MidLeftOutput", "-30", "subr");
    auto* meter = component<OV4Meter>("MidLeftOutputMeter");
    ASSERT_NE(meter, nullptr);
    // The bounding box is in the parent's space. Its lower left and upper right corners are
    // converted to world space to be compared with drawn vertices.
    const fw::CCRect frame = meter->boundingBox();
    const fw::CCPoint low = meter->getParent()->convertToWorldSpace(frame.origin);
    const fw::CCPoint high = meter->getParent()->convertToWorldSpace(
        fw::CCPoint(frame.origin.x + frame.size.width, frame.origin.y + frame.size.height));

    // The frames of the untextured shapes drawn in the mini meter's grey.
    auto greyBars = [&] {
        step();
        std::vector<std::array<float, 4>> bars;
        const float grey = float(InputOutputMeterLayer::kMutedGrey) / 255.f;
        for (auto const& command : renderer.commands()) {
            // The bar is a plain coloured shape, so textured commands are passed over, and an
            // empty one has no box to measure.
            if (command.state.texture || command.vertices.empty()) continue;
            // The box starts inside out, so the first vertex replaces all four limits.
            std::array<float, 4> box = {1e9f, 1e9f, -1e9f, -1e9f};
            bool allGrey = true;
            for (auto const& v : command.vertices) {
                // The whole shape must be in the grey and opaque. A single vertex of another
                // colour rules the command out, so the meter's coloured bars are not counted.
                allGrey = allGrey && std::abs(v.color.r - grey) < 0.01f &&
                          std::abs(v.color.g - grey) < 0.01f && std::abs(v.color.b - grey) < 0.01f &&
                          v.color.a > 0.99f;
                box = {std::min(box[0], v.x), std::min(box[1], v.y), std::max(box[2], v.x),
                       std::max(box[3], v.y)};
            }
            if (allGrey) bars.push_back(box);
        }
        return bars;
    };
    // With nothing muted there must be no such shape at all, which is what lets the later count of
    // one be tied to the mute.
    EXPECT_TRUE(greyBars().empty());

    // The same full-size bar is expected at -30 and at 0, which shows that its extent does not
    // follow the level.
    for (const char* level : {"-30", "0"}) {
        SCOPED_TRACE(level);
        report("OutputMeters", "MidLeftOutput", level);
        report("OutputGains", "MidLeftOutputMute", "1");
        const auto bars = greyBars();
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_NEAR(bars[0][0], low.x, 1.f);
        EXPECT_NEAR(bars[0][1], low.y, 1.f);
        EXPECT_NEAR(bars[0][2], high.x, 1.f);
        EXPECT_NEAR(bars[0][3], high.y, 1.f);
        // Index 2 is the cover of the mid left output. The other five covers must stay hidden, so
        // a mute wired to the wrong output is caught.
        for (size_t i = 0; i < 6; ++i) EXPECT_EQ(screen()->muteCovers[i]->isVisible(), i == 2) << i;
        report("OutputGains", "MidLeftOutputMute", "0");
        EXPECT_TRUE(greyBars().empty());
    }
}

TEST_F(InputOutputMeterLayerTest, ThePanelBindsTheLevelsAndMutesByTheirWholePaths) {
    ASSERT_NE(open(kMeters), nullptr);
    for (const char* id : {"LeftInputMeter", "RightInputMeter", "LowLeftOutputMeter", "HighRightOutputMeter"})
        EXPECT_NE(component<OV4Meter>(id), nullptr) << id;
    for (const char* id : {"LowLeftMute", "MidRightMute", "HighRightMute"})
        EXPECT_NE(component<OV4Button>(id), nullptr) << id;
    const screenstest::Lines lines = sent();
    // A path counts when any sent line contains it, whatever word the line begins with. The paths
    // are written out to the variable's name, so a binding to the wrong object would not match.
    auto subscribed = [&](std::string const& path) {
        for (std::string const& line : lines)
            if (line.find(path) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(subscribed(R"(\\Preset\InputMeters\SV\LeftInput)"));
    EXPECT_TRUE(subscribed(R"(\\Preset\OutputMeters\SV\MidRightOutput)"));
    EXPECT_TRUE(subscribed(R"(\\Preset\OutputGains\SV\HighLeftOutputMute)"));
}

TEST_F(InputOutputMeterLayerTest, TheScreenIsAskedForTouchesAtPriorityOneAndSwallowsWhatItClaims) {
    /// A meters screen that claims every touch, and a delegate at each side of its priority.
    struct Claiming : InputOutputMeterLayer {
        // The comma operator counts the call and then returns true, which claims the touch.
        bool ccTouchBegan(fw::CCTouch*, fw::CCEvent*) override { return ++asked, true; }
        int asked = 0;
    };
    struct Spy : fw::CCObject, fw::CCTouchDelegate {
        // Returning false leaves the touch unclaimed, so the dispatcher goes on to the next
        // delegate and the spy does not alter the outcome.
        bool ccTouchBegan(fw::CCTouch*, fw::CCEvent*) override { return ++asked, false; }
        int asked = 0;
    };
    // This replaces the creator from SetUp. The layer is built by hand with new, init and
    // autorelease because create() would make the base type without the counter.
    ScreenTable::setCreator(kMeters, [] {
        auto* layer = new Claiming();
        layer->init();
        layer->autorelease();
        return static_cast<ControlLayer*>(layer);
    });
    auto* claiming = dynamic_cast<Claiming*>(open(kMeters));
    ASSERT_NE(claiming, nullptr);
    step();
    Spy before, after;
    fw::CCTouchDispatcher* dispatcher = fw::CCDirector::sharedDirector()->getTouchDispatcher();
    // Delegates with a lower number are asked first. Priorities 0 and 2 enclose the screen's 1, so
    // one spy hears the touch before the screen and the other would hear it after.
    dispatcher->addTargetedDelegate(&before, 0, false);
    dispatcher->addTargetedDelegate(&after, 2, false);
    step();
    screenstest::tapAt(fw::CCPoint(20.f, 68.f));  // over nothing of the panel
    EXPECT_EQ(before.asked, 1);
    EXPECT_EQ(claiming->asked, 1);
    EXPECT_EQ(after.asked, 0) << "swallowed";
    // The spies live on the stack, so the dispatcher must let go of them before the test returns.
    dispatcher->removeDelegate(&before);
    dispatcher->removeDelegate(&after);
    step();
}

TEST_F(InputOutputMeterLayerTest, NothingOfTheScreenRunsAfterItIsUnloaded) {
    ASSERT_NE(open(kMeters), nullptr);
    auto* clipOn = component<fw::extension::CCScale9Sprite>("LeftInputClipOn");
    ASSERT_NE(clipOn, nullptr);
    // The extra hold keeps the image valid after the panel is unloaded, so its visibility can
    // still be read. The release at the end balances it.
    clipOn->retain();
    report("InputMeters", "LeftInputClip", "0", "subr");
    EXPECT_FALSE(clipOn->isVisible());
    screen()->unload();
    EXPECT_TRUE(screen()->meterControls.empty());
    EXPECT_TRUE(screen()->muteControls.empty());
    // The value changes from 0 to 1, which lit this image in the clip test. It staying hidden
    // shows that the binding no longer acts.
    report("InputMeters", "LeftInputClip", "1");
    EXPECT_FALSE(clipOn->isVisible());
    open(kHome);
    // A report for a limiter light sent after the screen has been replaced must also reach nothing
    // that is gone.
    report("Mid Outputs Limiter", "ThresholdMeter", "2");
    clipOn->release();
}

#ifdef RZ4_HAVE_FAKE_UNIT

// --- Against the fake unit serving the demonstration unit's meters ---

class InputOutputMeterUnitTest : public screenstest::FakeUnitScreenTest<InputOutputMeterLayerTest> {
protected:
    fakeunit::UnitTable table() override {
        return fakeunit::UnitTable::load(RZ4_FIXTURES_DIR "/demo-unit.xml");
    }

    /// The mute writes the unit received, as "<mute> <value>".
    std::vector<std::string> muteWrites() {
        // Each matching line is cut after the prefix. The mute's name runs to the next backslash
        // and the value is what follows the last space, quotes included, giving for example:
        // MidRightOutputMute "1".
        std::vector<std::string> out;
        const std::string prefix = R"(set "\\Preset\OutputGains\SV\)";
        for (auto const& line : fake->receivedLines()) {
            if (line.text.rfind(prefix, 0) != 0) continue;
            const std::string rest = line.text.substr(prefix.size());
            out.push_back(rest.substr(0, rest.find('\\')) + " " + rest.substr(rest.rfind(' ') + 1));
        }
        return out;
    }
};

// A muted output must be told from an unmuted one at a glance: its button shows the red lit image,
// whose colour stands far from the grey of an unlit button (a contrast ratio of 3 or more).
TEST_F(InputOutputMeterUnitTest, AMutedOutputsButtonIsLitInAPlainColourUnmutedOnesStayGrey) {
    // One output is muted and one unmuted before the screen opens, so the buttons have to take
    // their looks from what the unit already holds.
    fake->changeValue(R"(\\Preset\OutputGains\SV\HighLeftOutputMute)", "\\f", {"1"});
    fake->changeValue(R"(\\Preset\OutputGains\SV\LowRightOutputMute)", "\\f", {"0"});
    ASSERT_NE(open(kMeters), nullptr);
    auto* muted = component<OV4Button>("HighLeftMute");
    auto* unmuted = component<OV4Button>("LowRightMute");
    ASSERT_TRUE(muted && unmuted);
    // The unit's values arrive over several frames, so the test waits for the mute at index 4, the
    // high left output, and then gives the button a few more frames to settle.
    ASSERT_TRUE(frameUntil([&] { return screen()->muteStates[4]; }));
    for (int i = 0; i < 3; ++i) step();

    auto shown = [](OV4Button* button) {
        // The button is asked for the sprite of the state it is in now, so the result follows the
        // unit's value. A state without a sprite gives null.
        fw::extension::CCScale9Sprite* look = button->getBackgroundSpriteForState(button->getState());
        return look ? look->getTexture() : nullptr;
    };
    fw::CCTextureCache* textures = fw::CCTextureCache::sharedTextureCache();
    EXPECT_EQ(shown(muted), textures->addImage("IOMeters/MuteOn.png"));
    EXPECT_EQ(shown(unmuted), textures->addImage("Common/Button.png"));

    // Relative luminance of each image's centre pixel.
    auto luminance = [](char const* name) {
        fw::CCImage image;
        EXPECT_TRUE(image.initWithImageFile(fw::CCFileUtils::sharedFileUtils()->fullPathForFilename(name))) << name;
        // An image that failed to load has no pixels to index, so the function leaves early after
        // the failure is recorded.
        if (image.getWidth() == 0) return 0.0;
        const int channels = image.hasAlpha() ? 4 : 3;
        // Pixels lie row by row with three or four bytes each. For a 10 by 6 image with alpha, the
        // centre is (3 * 10 + 5) * 4 = 140.
        const size_t at = (size_t(image.getHeight() / 2) * size_t(image.getWidth()) + size_t(image.getWidth() / 2)) *
                          size_t(channels);
        // Stored channel values are not proportional to light, so each is converted to linear
        // before the weighted sum. The weights add up to 1, which keeps the luminance between 0
        // and 1.
        auto linear = [](uint8_t v) {
            const double c = v / 255.0;
            return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        };
        auto const& p = image.getData();
        return 0.2126 * linear(p[at]) + 0.7152 * linear(p[at + 1]) + 0.0722 * linear(p[at + 2]);
    };
    const double lit = luminance("IOMeters/MuteOn.png");
    const double unlit = luminance("Common/Button.png");
    // The lighter value goes on top whichever image it is. Luminances of 0.25 and 0.05 would give
    // 0.30 / 0.10, exactly the limit of 3.
    EXPECT_GE((std::max(lit, unlit) + 0.05) / (std::min(lit, unlit) + 0.05), 3.0);
}

TEST_F(InputOutputMeterUnitTest, MuteAllMutesEverOutputEvenRightAfterLoadAndNeverUnmutes) {
    // One output is muted already.
    fake->changeValue(R"(\\Preset\OutputGains\SV\MidRightOutputMute)", "\\f", {"1"});
    ASSERT_NE(open(kMeters), nullptr);
    InputOutputMeterLayer* meters = screen();
    ASSERT_NE(meters->muteAllButton, nullptr);
    // The log is emptied so that the writes counted below come from the press.
    fake->clearLog();
    press(meters->muteAllButton);  // before the unit has reported any mute
    ASSERT_TRUE(frameUntil([&] { return muteWrites().size() >= 6; }));
    std::vector<std::string> expected;
    // Six writes of 1 are expected in the order of kMutes, including one for the output already
    // muted. A handler that toggled would send a 0 there.
    for (const char* mute : InputOutputMeterLayer::kMutes) expected.push_back(std::string(mute) + " \"1\"");
    EXPECT_EQ(muteWrites(), expected);
    ASSERT_TRUE(frameUntil([&] {
        for (bool muted : meters->muteStates)
            if (!muted) return false;
        return true;
    }));
    // The button is waited for separately from the stored mute states, since it follows the unit's
    // value through its own binding.
    ASSERT_TRUE(frameUntil([&] {
        return component<OV4Button>("LowLeftMute")->getState() == fw::extension::CCControlStateHighlighted;
    }));

    // Again with all muted: six more 1s; and another sender does nothing.
    fake->clearLog();
    // These two direct calls must send nothing. Had either acted, the log would hold more than the
    // six writes of the real press below.
    meters->handleMuteAllButton(component<OV4Button>("LowLeftMute"), 32);
    meters->handleMuteAllButton(nullptr, 32);
    press(meters->muteAllButton);
    ASSERT_TRUE(frameUntil([&] { return muteWrites().size() >= 6; }));
    // The wait above ends at six writes, so a few more frames give surplus ones time to arrive
    // before the lists are compared.
    for (int i = 0; i < 5; ++i) step();
    EXPECT_EQ(muteWrites(), expected);
}

#endif

}  // namespace
