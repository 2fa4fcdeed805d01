// The crossover screen with the shipped "Crossover" panel: it opens locked and unlocks only through
// the warning, the band buttons follow the configuration and rebind the controls to their band, a
// handle picked on the graph moves the highlight and the bindings within one update, and an unknown
// tag.
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiControl.h"
#include "controls/bound/OV4ComboBox.h"
#include "controls/bound/OV4Slider.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/runtime/CCDirector.h"
#include "graphs/CrossoverGraph.h"
#include "link/NetPath.h"
#include "screens/CrossoverLayer.h"
#include "shell/RZ4Dialog.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

constexpr int kCrossover = 16;
using screenstest::kHome;

class CrossoverLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kCrossover, [] { return CrossoverLayer::create(); });
        ScreenTable::setCreator(kHome, &emptyScreen);
        open(kHome);
        sent();
    }
    CrossoverLayer* openCrossover(int configuration) {
        inside().signalChain.crossoverConfig = configuration;
        auto* layer = dynamic_cast<CrossoverLayer*>(open(kCrossover));
        tick();  // the update's timer starts counting on its first frame
        return layer;
    }
    void tick() { step(CrossoverLayer::kUpdateInterval + 0.001f); }
    CrossoverLayer* screen() const { return dynamic_cast<CrossoverLayer*>(mainScene->getCurrentLayer()); }
    std::string boundTo(std::string const& id) {
        auto* control = component<OV4GuiControl>(id);
        if (!control || !control->getControlSV()) return "";
        OV4::KivString sv;
        control->getControlSV()->getNetPath().getSV(sv);
        return sv;
    }
    /// Presses as a sender carrying the tag would.
    void pressTag(int tag) {
        fw::CCNode sender;
        sender.setTag(tag);
        screen()->handleButton(&sender, 0);
    }
    bool locked() {
        auto* slider = component<OV4Slider>("HPFrequencySlider");
        auto* combo = component<OV4ComboBox>("LPSlopeType");
        auto* button = component<RZ4ControlButton>("ButtonGainUp");
        auto* graph = component<CrossoverGraph>("graph");
        const bool off = !slider->isTouchEnabled() && !combo->isTouchEnabled() && !button->isTouchEnabled() &&
                         component<fw::CCLabelBMFont>("lockedMessage")->isVisible() &&
                         component<fw::extension::CCScale9Sprite>("OverlayLayer")->isVisible() &&
                         graph->getOpacity() == 70 && !graph->isEnabled();
        const bool on = slider->isTouchEnabled() && combo->isTouchEnabled() && button->isTouchEnabled() &&
                        !component<fw::CCLabelBMFont>("lockedMessage")->isVisible() &&
                        !component<fw::extension::CCScale9Sprite>("OverlayLayer")->isVisible() &&
                        graph->getOpacity() == 255 && graph->isEnabled();
        EXPECT_TRUE(off || on) << "every control follows the lock";
        return off;
    }
};

TEST_F(CrossoverLayerTest, OpensLockedAndUnlocksOnlyThroughTheWarning) {
    CrossoverLayer* s = openCrossover(5);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(component<fw::CCLabelBMFont>("title")->getString()), "Crossover");
    ASSERT_NE(component<CrossoverGraph>("graph"), nullptr);
    EXPECT_TRUE(locked());
    tick();
    EXPECT_TRUE(locked());
    ASSERT_NE(s->warningDialog, nullptr);
    EXPECT_FALSE(s->warningDialog->isShown());
    auto* lock = component<RZ4ControlButton>("LockUnlockButton");
    ASSERT_NE(lock, nullptr);

    // A whole tap on the lock: behind its warning the button is neither lit nor unlocked.
    fw::CCTouch* finger = new fw::CCTouch();
    const fw::CCPoint centre = lock->convertToWorldSpace(
        fw::CCPoint(lock->getContentSize().width * 0.5f, lock->getContentSize().height * 0.5f));
    finger->setTouchInfo(1, centre.x, fw::CCDirector::sharedDirector()->getWinSize().height - centre.y);
    ASSERT_TRUE(lock->ccTouchBegan(finger, nullptr));
    lock->ccTouchEnded(finger, nullptr);
    finger->release();
    EXPECT_TRUE(s->warningDialog->isShown());
    tick();
    EXPECT_FALSE(lock->isSelected()) << "drawn lit behind the warning";
    EXPECT_FALSE(lock->isHighlighted()) << "drawn pressed behind the warning";
    EXPECT_TRUE(locked()) << "the screen looks unlocked before OK";
    pressTag(CrossoverLayer::TAG_CANCEL);
    tick();
    EXPECT_FALSE(s->warningDialog->isShown());
    EXPECT_FALSE(lock->isSelected());
    EXPECT_TRUE(locked());

    press(lock);
    pressTag(CrossoverLayer::TAG_OK);
    tick();
    EXPECT_FALSE(s->warningDialog->isShown());
    EXPECT_TRUE(lock->isSelected());
    EXPECT_FALSE(locked());

    press(lock);  // a second press locks at once
    EXPECT_FALSE(s->warningDialog->isShown());
    tick();
    EXPECT_TRUE(locked());
}

// An opened list raises its box above its siblings while it is open; closed again, the box must
// still lie under the lock's overlay and message.
TEST_F(CrossoverLayerTest, ASlopeListOnceOpenedIsDrawnUnderTheLockOverlayWhenLockedAgain) {
    CrossoverLayer* s = openCrossover(5);
    ASSERT_NE(s, nullptr);
    auto* lock = component<RZ4ControlButton>("LockUnlockButton");
    auto* overlay = component<fw::extension::CCScale9Sprite>("OverlayLayer");
    auto* message = component<fw::CCLabelBMFont>("lockedMessage");
    ASSERT_TRUE(lock && overlay && message);
    press(lock);
    pressTag(CrossoverLayer::TAG_OK);
    tick();
    ASSERT_FALSE(locked());
    for (char const* id : {"HPSlopeType", "LPSlopeType"}) {
        auto* combo = component<OV4ComboBox>(id);
        ASSERT_NE(combo, nullptr) << id;
        combo->setTableVisible(true);
        combo->setTableVisible(false);
    }
    press(lock);
    tick();
    ASSERT_TRUE(locked());

    fw::CCNode* parent = overlay->getParent();
    ASSERT_NE(parent, nullptr);
    parent->sortAllChildren();
    fw::CCArray* children = parent->getChildren();
    auto drawOrder = [&](fw::CCNode* node) { return children->indexOfObject(node); };
    for (char const* id : {"HPSlopeType", "LPSlopeType"}) {
        auto* combo = component<OV4ComboBox>(id);
        ASSERT_EQ(combo->getParent(), parent) << id;
        EXPECT_LT(drawOrder(combo), drawOrder(overlay)) << id;
        EXPECT_LT(drawOrder(combo), drawOrder(message)) << id;
    }
    EXPECT_LT(drawOrder(overlay), drawOrder(message));
}

TEST_F(CrossoverLayerTest, BandButtonsFollowTheConfigurationAndRebindTheControlsToTheirBand) {
    struct Case {
        int configuration;
        bool mid, low;
        char const* lowBand;
        char const* lowTitle;
    };
    const Case cases[] = {{1, false, false, "Band_3", "Band 3"},
                          {2, false, true, "MonoSub", "Mono Sub"},
                          {3, false, true, "Band_2", "Band 2"},
                          {4, true, true, "MonoSub", "Mono Sub"},
                          {5, true, true, "Band_3", "Band 3"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.configuration);
        ASSERT_NE(openCrossover(c.configuration), nullptr);
        tick();
        EXPECT_TRUE(component<RZ4ControlButton>("ButtonHighBand")->isVisible());
        EXPECT_EQ(component<RZ4ControlButton>("ButtonMidBand")->isVisible(), c.mid);
        EXPECT_EQ(component<RZ4ControlButton>("ButtonLowBand")->isVisible(), c.low);
        EXPECT_STREQ(component<RZ4ControlButton>("ButtonLowBand")->getCurrentTitle()->getCString(),
                     c.lowTitle)
            << "the third button names the band it edits";
        EXPECT_STREQ(component<RZ4ControlButton>("ButtonMidBand")->getCurrentTitle()->getCString(), "Band 2");
        EXPECT_EQ(boundTo("HPFrequencySlider"), "Band_1_HPFrequency");
        press(component<RZ4ControlButton>("ButtonLowBand"));
        const std::string band = c.lowBand;
        EXPECT_EQ(screen()->currentBand, 2);
        EXPECT_STREQ(component<RZ4ControlButton>("ButtonLowBand")->getCurrentTitle()->getCString(),
                     c.lowTitle)
            << "lit too";
        EXPECT_EQ(component<CrossoverGraph>("graph")->selectedBand, 2);
        struct Bound {
            char const* id;
            char const* suffix;
        };
        for (Bound b : {Bound{"HPFrequencySlider", "_HPFrequency"}, Bound{"HPFrequencyValueLabel", "_HPFrequency"},
                        Bound{"ButtonLowPassUp", "_LPFrequency"}, Bound{"GainSlider", "_Gain"},
                        Bound{"ButtonPolarityInverted", "_Polarity"}, Bound{"HPSlopeType", "_HPType"},
                        Bound{"LPSlopeType", "_LPType"}})
            EXPECT_EQ(boundTo(b.id), band + b.suffix) << b.id;
        open(kHome);
    }
}

TEST_F(CrossoverLayerTest, AHandlePickedOnTheGraphMovesTheHighlightColoursTheBarsAndRebindsInOneUpdate) {
    ASSERT_NE(openCrossover(5), nullptr);
    auto* graph = component<CrossoverGraph>("graph");
    EXPECT_TRUE(component<RZ4ControlButton>("ButtonHighBand")->isHighlighted());
    graph->selectedBand = 2;  // as a pick of a record-2 handle leaves it
    tick();
    EXPECT_EQ(screen()->currentBand, 2);
    EXPECT_FALSE(component<RZ4ControlButton>("ButtonHighBand")->isHighlighted());
    EXPECT_TRUE(component<RZ4ControlButton>("ButtonLowBand")->isHighlighted());
    for (char const* id : {"HPFrequencySlider", "LPFrequencySlider", "GainSlider"}) {
        const fw::ccColor3B c = component<OV4Slider>(id)->getProgressSprite()->getColor();
        EXPECT_EQ(int(c.r) * 65536 + int(c.g) * 256 + int(c.b), 255 * 65536 + 51 * 256) << id;
    }
    EXPECT_EQ(boundTo("LPFrequencySlider"), "Band_3_LPFrequency");

    // An unknown tag says so and still rebinds to the current band.
    graph->selectedBand = 0;
    tick();
    ASSERT_EQ(boundTo("GainSlider"), "Band_1_Gain");
    screen()->currentBand = 1;
    graph->selectedBand = 1;
    testing::internal::CaptureStdout();
    pressTag(42);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Button Not Found!");
    EXPECT_EQ(boundTo("GainSlider"), "Band_2_Gain");
    EXPECT_EQ(CrossoverLayer::bandListFor(2, 3), 1);
}

}  // namespace

namespace {

// The panel's controls subscribe the first band before the graph does, so the graph's first value
// comes from a report of all aspects at once; one equal to the mirror's empty start (0 dB) must still
// reach it, or the band stays drawn at its first 20 dB.
TEST_F(CrossoverLayerTest, AFirstReportOfZeroDecibelsReachesTheGraph) {
    ASSERT_NE(openCrossover(5), nullptr);
    auto* graph = component<CrossoverGraph>("graph");
    ASSERT_FLOAT_EQ(graph->bandCurves[0].gain, 20.f);
    receive({R"(subr "\\Preset\Crossover\SV\Band_1_Gain\*" "0.0 dB" "0" "77" "0")",
             R"(subr "\\Preset\Crossover\SV\Band_1_HPType\*" "BW 6" "0" "0" "0")"});
    tick();
    EXPECT_FLOAT_EQ(graph->bandCurves[0].gain, 0.f);
    EXPECT_EQ(boundTo("GainValueLabel"), "Band_1_Gain");
}

}  // namespace

#ifdef RZ4_HAVE_FAKE_UNIT

namespace {

std::string crossoverPath(std::string const& sv) {
    return R"(\\Preset\Crossover\SV\)" + sv;
}

/// Three bands and the mono sub; each polarity also under the name the graph binds, "\f" included.
fakeunit::UnitTable crossoverUnit() {
    fakeunit::UnitTable table;
    struct Band {
        char const* prefix;
        double hp, lp, gain;
        int polarity;
    };
    for (Band b : {Band{"Band_1", 15.9, 120, 0, 0}, Band{"Band_2", 120, 1800, -1, 0}, Band{"Band_3", 1800, 20100, -2, 1},
                   Band{"MonoSub", 15.9, 90, -3, 1}}) {
        const std::string p = b.prefix;
        table.add(screenstest::linkedVariable(crossoverPath(p + "_HPFrequency"), 15.9, 20100, b.hp));
        table.add(screenstest::linkedVariable(crossoverPath(p + "_LPFrequency"), 15.9, 20100, b.lp));
        table.add(screenstest::linkedVariable(crossoverPath(p + "_Gain"), -40, 12, b.gain));
        for (char const* t : {"_HPType", "_LPType"})
            table.add(screenstest::linkedVariable(crossoverPath(p + t), 0, 11, 9));
        for (std::string const& name : {p + "_Polarity", p + "_Polarity\\f"}) {
            fakeunit::UnitVariable v;
            v.path = crossoverPath(name);
            v.choices = {"Normal", "Inverted"};
            v.setUnits(b.polarity);
            table.add(v);
        }
    }
    return table;
}

class CrossoverLayerUnitTest : public screenstest::FakeUnitScreenTest<CrossoverLayerTest> {
protected:
    fakeunit::UnitTable table() override { return crossoverUnit(); }
};

TEST_F(CrossoverLayerUnitTest, RecordsFollowTheirBandsAndADragSendsTheFrequencyTheCurveFollowsTheReport) {
    struct Case {
        int configuration;
        float gains[3];  // 20: the record stays unbound
    };
    const Case cases[] = {{5, {0.f, -1.f, -2.f}}, {3, {0.f, 20.f, -1.f}}, {2, {0.f, 20.f, -3.f}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.configuration);
        ASSERT_NE(openCrossover(c.configuration), nullptr);
        auto* graph = component<CrossoverGraph>("graph");
        ASSERT_TRUE(frameUntil([&] {
            return graph->bandCurves[0].lpFrequency == 120.f && graph->bandCurves[2].gain == c.gains[2];
        }));
        for (int r = 0; r < 3; ++r) EXPECT_FLOAT_EQ(graph->bandCurves[size_t(r)].gain, c.gains[r]) << r;
        open(kHome);
    }

    ASSERT_NE(openCrossover(5), nullptr);
    auto* graph = component<CrossoverGraph>("graph");
    ASSERT_TRUE(frameUntil([&] { return graph->bandCurves[1].lpFrequency == 1800.f; }));
    tick();
    press(component<RZ4ControlButton>("LockUnlockButton"));
    pressTag(CrossoverLayer::TAG_OK);
    tick();
    ASSERT_TRUE(graph->isEnabled());
    auto drag = [&](fw::CCSprite* handle, float toX) {
        const fw::CCPoint from = graph->convertToWorldSpace(handle->getPosition());
        const fw::CCPoint to = graph->convertToWorldSpace(fw::CCPoint(toX, handle->getPosition().y));
        EXPECT_TRUE(graph->ccTouchBegan(touchAt(from.x, from.y), nullptr));
        graph->ccTouchMoved(touchAt(to.x, to.y), nullptr);
        graph->ccTouchEnded(touchAt(to.x, to.y), nullptr);
    };
    // Record 1's low-pass handle to where 5 kHz sits: "Band_2_LPFrequency" follows once reported.
    const float x5k = graph->graphToNodeX(5000.f);
    drag(graph->handles[1].lpHandle, x5k);
    EXPECT_FLOAT_EQ(graph->bandCurves[1].lpFrequency, 1800.f) << "nothing moves before the unit's report";
    ASSERT_TRUE(frameUntil([&] { return graph->bandCurves[1].lpFrequency > 4000.f; }));
    EXPECT_NEAR(fake->variable(crossoverPath("Band_2_LPFrequency")).units, graph->nodeToGraphX(x5k), 1.0);
    // Record 2's high-pass past the left edge: the unit keeps it at its floor, 15.9 Hz, "off".
    drag(graph->handles[2].hpHandle, 2.f);
    ASSERT_TRUE(frameUntil([&] { return graph->bandCurves[2].hpFrequency < 16.f; }));
    EXPECT_NEAR(graph->bandCurves[2].hpFrequency, 15.9f, 1e-4f);
}

}  // namespace

#endif
