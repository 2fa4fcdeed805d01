// The parametric-EQ screens with the shipped "PEQ" and "AutoEQ" panels: which equaliser each panel
// index opens, band selection and the rebinding of the band controls, the width controls following
// the band's shape, the display switches and the AutoEQ button. Then a drag on the graph and the
// flat-restore button against the fake unit over the real console link.
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiControl.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Slider.h"
#include "framework/model/base/CCAffineTransform.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "graphs/PEQGraph.h"
#include "link/NetPath.h"
#include "screens/PEQLayer.h"
#include "shell/QuickCurveMemory.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

using screentest::Lines;

constexpr int kRoomEQ = 8;
constexpr int kOutputEQ = 17;
using screenstest::kHome;

class PEQLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        QuickCurveMemory::forgetAll();  // no test inherits another's kept gains
        ScreenTable::setCreator(kRoomEQ, [] { return PEQLayer::create(); });
        ScreenTable::setCreator(kOutputEQ, [] { return PEQLayer::create(); });
        ScreenTable::setCreator(kHome, &emptyScreen);
        open(kHome);
        sent();
    }
    PEQLayer* screen() const { return dynamic_cast<PEQLayer*>(mainScene->getCurrentLayer()); }
    /// The screen's update runs once per 1/30 s step.
    void tick() { step(PEQLayer::kUpdateInterval + 0.001f); }
    /// The state variable a bound component of the screen follows ("" when it follows none).
    std::string boundTo(std::string const& id) {
        auto* control = component<OV4GuiControl>(id);
        if (!control || !control->getControlSV()) return "";
        OV4::KivString sv;
        control->getControlSV()->getNetPath().getSV(sv);
        return sv;
    }
    /// Whether some line sent since the last call names the state variable.
    static bool names(Lines const& lines, std::string const& object, std::string const& sv) {
        const std::string key = "\\" + object + "\\SV\\" + sv + "\\";
        return std::any_of(lines.begin(), lines.end(), [&](std::string const& l) {
            return l.rfind("sub ", 0) == 0 && l.find(key) != std::string::npos;
        });
    }
    std::vector<int> litBandButtons() {
        std::vector<int> lit;
        for (int i = 1; i <= 8; ++i) {
            auto* b = component<RZ4ControlButton>("Button" + std::to_string(i));
            if (b && b->isSelected()) lit.push_back(i);
        }
        return lit;
    }
};

TEST_F(PEQLayerTest, EachPanelIndexOpensItsEqualiserAndAnyOtherFailsTheLoad) {
    struct Case {
        int screen, panelIndex;
        char const* panel;
        char const* title;
        char const* object;
    };
    const Case cases[] = {
        {kOutputEQ, 1, "PEQ", "High Output Parametric EQ", "High Outputs PEQ"},
        {kOutputEQ, 2, "PEQ", "Mid Output Parametric EQ", "Mid Outputs PEQ"},
        {kOutputEQ, 3, "PEQ", "Low Output Parametric EQ", "Low Outputs PEQ"},
        {kRoomEQ, 4, "AutoEQ", "AutoEQ", "RoomEQ"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.panelIndex);
        ASSERT_NE(dynamic_cast<PEQLayer*>(open(c.screen, c.panelIndex)), nullptr);
        EXPECT_STREQ(screen()->getPanelName(), c.panel);
        EXPECT_EQ(screen()->getContext(), c.object);
        auto* title = component<fw::CCLabelBMFont>("title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(std::string(title->getString()), c.title);
        auto* graph = component<PEQGraph>("graph");
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->objectName, c.object);
        EXPECT_TRUE(graph->logX);
        EXPECT_FLOAT_EQ(graph->yMax, 20.f);
        const Lines lines = sent();
        EXPECT_TRUE(names(lines, c.object, "Band_8_Slope"));
        EXPECT_TRUE(names(lines, c.object, "ParametricEQ")) << "the on/off button";
        OV4::KivString object, name;
        const Tarnhollow::NetPath path = screen()->getSVPath(3, "Gain");
        path.getObject(object, path.getProtocol());
        path.getSV(name);
        EXPECT_EQ(object, c.object);
        EXPECT_EQ(name, "Band_3_Gain");
    }

    for (int index : {0, 5}) {
        SCOPED_TRACE(index);
        errors.clear();
        open(kOutputEQ, index);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Unknown PEQ layer menu sub state"), std::string::npos) << errors[0];
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), kHome);
    }
}

TEST_F(PEQLayerTest, EveryControlOfBothEqualisersKeepsTheScreensMarginAndLiesBelowTheGraph) {
    // The processing screens keep their lowest controls 44 points or more above the window's
    // bottom edge; a button nearer reads as cut off.
    constexpr float kBottomMargin = 44.f;
    std::vector<std::string> ids = {
        "FreqNudgeLeft",      "FreqSlider",          "FreqNudgeRight", "GainNudgeLeft",     "GainSlider",
        "GainNudgeRight",     "QSlopeNudgeLeft",     "QSlopeSlider",   "QSlopeNudgeRight",  "TypeBellButton",
        "TypeLowShelfButton", "TypeHighShelfButton", "OnOffButton",    "FlatRestoreButton", "ResponseButton",
        "TargetButton",       "RoomButton",          "RunWizard"};
    for (int band = 1; band <= 8; ++band) ids.push_back("Button" + std::to_string(band));
    auto box = [](fw::CCNode* node) {
        return fw::CCRectApplyAffineTransform(
            fw::CCRect(0.f, 0.f, node->getContentSize().width, node->getContentSize().height),
            node->nodeToWorldTransform());
    };
    for (auto [screenId, panelIndex] : {std::pair{kOutputEQ, 1}, std::pair{kRoomEQ, 4}}) {
        SCOPED_TRACE(panelIndex);
        ASSERT_NE(dynamic_cast<PEQLayer*>(open(screenId, panelIndex)), nullptr);
        auto* graph = component<fw::CCNode>("graph");
        ASSERT_NE(graph, nullptr);
        const float graphBottom = box(graph).getMinY();
        int found = 0;
        for (std::string const& id : ids) {
            fw::CCNode* node = component<fw::CCNode>(id);
            if (!node) continue;  // the output equaliser has no room switches
            ++found;
            const fw::CCRect r = box(node);
            EXPECT_GE(r.getMinY(), kBottomMargin) << id;
            EXPECT_LE(r.getMaxY(), graphBottom) << id << " reaches into the graph";
        }
        EXPECT_GE(found, 20) << "the panel's controls were not found";
    }
}

TEST_F(PEQLayerTest, ABandButtonLightsOnTheNextUpdateAndRebindsTheControlsOnTheOneAfter) {
    open(kRoomEQ, 4);
    auto* graph = component<PEQGraph>("graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->selectedBand, 0);
    tick();
    tick();
    EXPECT_EQ(litBandButtons(), std::vector<int>{1});
    sent();

    press(component<RZ4ControlButton>("Button3"));
    EXPECT_EQ(graph->selectedBand, 2);
    tick();
    EXPECT_EQ(litBandButtons(), std::vector<int>{3});
    EXPECT_FALSE(names(sent(), "RoomEQ", "Band_3_Frequency")) << "rebound only on the update after";
    EXPECT_EQ(boundTo("GainSlider"), "Band_1_Gain");
    tick();
    for (char const* id : {"FreqSlider", "FreqValueLabel", "FreqNudgeLeft", "FreqNudgeRight"})
        EXPECT_EQ(boundTo(id), "Band_3_Frequency") << id;
    for (char const* id : {"GainSlider", "GainValueLabel", "GainNudgeLeft", "GainNudgeRight"})
        EXPECT_EQ(boundTo(id), "Band_3_Gain") << id;
    for (char const* id : {"TypeBellButton", "TypeLowShelfButton", "TypeHighShelfButton"})
        EXPECT_EQ(boundTo(id), "Band_3_Type") << id;
    for (char const* id : {"FreqSlider", "GainSlider", "QSlopeSlider"}) {
        auto* slider = component<RZ4Slider>(id);
        ASSERT_NE(slider, nullptr) << id;
        const fw::ccColor3B c = slider->getProgressSprite()->getColor();
        EXPECT_EQ(c.r, 131);
        EXPECT_EQ(c.g, 246);
        EXPECT_EQ(c.b, 131);
    }

    // The band's shape decides the width controls: Q for a bell, Slope otherwise.
    auto* label = component<fw::CCLabelBMFont>("QSlopeLabel");
    ASSERT_NE(label, nullptr);
    receive({R"(subr "\\Preset\RoomEQ\SV\Band_3_Type\*" "Low Shelf" "1" "50" "1")"});
    for (char const* id : {"QSlopeSlider", "QSlopeValueLabel", "QSlopeNudgeLeft", "QSlopeNudgeRight"})
        EXPECT_EQ(boundTo(id), "Band_3_Slope") << id;
    EXPECT_EQ(std::string(label->getString()), "Slope");
    receive({R"(subr "\\Preset\RoomEQ\SV\Band_3_Type\*" "Bell" "0" "0" "0")"});
    EXPECT_EQ(boundTo("QSlopeSlider"), "Band_3_Q");
    EXPECT_EQ(std::string(label->getString()), "Q");

    // A band picked on the graph does the same as its button.
    graph->selectedBand = 4;
    tick();
    EXPECT_EQ(litBandButtons(), std::vector<int>{5});
    tick();
    EXPECT_EQ(boundTo("GainValueLabel"), "Band_5_Gain");
}

TEST_F(PEQLayerTest, DisplayButtonsToggleTheGraphsCurvesAndRunWizardStartsAutoEqOncePerPress) {
    open(kRoomEQ, 4);
    auto* graph = component<PEQGraph>("graph");
    auto* response = component<RZ4ControlButton>("ResponseButton");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(response, nullptr);
    EXPECT_TRUE(response->isSelected());
    EXPECT_TRUE(graph->showResponse);
    press(response);
    EXPECT_FALSE(graph->showResponse);
    EXPECT_FALSE(response->isSelected());
    press(response);
    EXPECT_TRUE(graph->showResponse);
    for (char const* id : {"TargetButton", "RoomButton"}) {
        press(component<RZ4ControlButton>(id));
    }
    EXPECT_FALSE(graph->showTarget);
    EXPECT_FALSE(graph->showRoom);
    // The update keeps each button's look equal to its switch.
    graph->showRoom = true;
    tick();
    tick();  // the scheduler's first step only starts the interval
    EXPECT_TRUE(component<RZ4ControlButton>("RoomButton")->isSelected());
    sent();

    auto wizardSets = [&](Lines const& lines) {
        return std::count_if(lines.begin(), lines.end(), [](std::string const& l) {
            return l.rfind("set ", 0) == 0 && l.find(R"(\Wizard\SV\WizardState)") != std::string::npos &&
                   l.find("StartAutoEQ") != std::string::npos;
        });
    };
    press(component<RZ4ControlButton>("RunWizard"));
    receive({R"(subr "\\Node\Wizard\SV\WizardState\*" "Inactive" "0" "0" "Inactive")",
             R"(subr "\\Node\Wizard\SV\WizardState\$" "Inactive")"});
    step();
    EXPECT_EQ(wizardSets(sent()), 1);
    EXPECT_EQ(mainScene->getCurrentScreen(), kRoomEQ) << "nothing changes on the screen itself";
}

#ifdef RZ4_HAVE_FAKE_UNIT

std::string peqPath(std::string const& object, std::string const& sv) {
    return R"(\\Preset\)" + object + R"(\SV\)" + sv;
}

/// The room equaliser's bands as the unit holds them.
fakeunit::UnitTable parametricUnit() {
    fakeunit::UnitTable table;
    for (int b = 1; b <= 8; ++b) {
        auto add = [&](std::string const& name, double min, double max, double value, char const* format) {
            fakeunit::UnitVariable v;
            v.path = peqPath("RoomEQ", "Band_" + std::to_string(b) + "_" + name);
            v.linked = true;
            v.min = min;
            v.max = max;
            v.format = format;
            v.setUnits(value);
            table.add(v);
        };
        add("Frequency", 20, 20000, 125.0 * b, "%.0f Hz");
        add("Gain", -20, 20, b == 2 ? 6.0 : 0.0, "%.1f dB");
        add("Q", 0.1, 16, 1.0, "%.2f");
        add("Slope", 0.1, 2, 1.0, "%.2f");
        add("Type", 0, 2, 0, "%.0f");
    }
    return table;
}

class PEQLayerUnitTest : public screenstest::FakeUnitScreenTest<PEQLayerTest> {
protected:
    fakeunit::UnitTable table() override { return parametricUnit(); }

    /// The values of the `set` lines the unit received on that state variable, in order.
    std::vector<double> setsOn(std::string const& sv) {
        std::vector<double> out;
        const std::string prefix = "set \"" + peqPath("RoomEQ", sv) + "\\f\" \"";
        for (auto const& line : fake->receivedLines())
            if (line.text.rfind(prefix, 0) == 0) out.push_back(std::stod(line.text.substr(prefix.size())));
        return out;
    }
};

TEST_F(PEQLayerUnitTest, ADragSendsTheBandsFrequencyAndGainClampedAndTheHandleFollowsTheUnitsReport) {
    open(kRoomEQ, 4);
    auto* graph = component<PEQGraph>("graph");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(frameUntil([&] { return graph->calculator.bandRows[1].gain == 6.0; }));
    ASSERT_TRUE(frameUntil([&] { return graph->freqControls[1]->isEnabled(); }));
    step();

    const fw::CCPoint handle = graph->convertToWorldSpace(graph->getChannelPeakPoint(1));
    ASSERT_TRUE(graph->ccTouchBegan(touchAt(handle.x, handle.y), nullptr));
    EXPECT_EQ(graph->dragBand, 1);
    const fw::CCPoint to = graph->convertToWorldSpace(graph->graphToNode(fw::CCPoint(2000.f, -8.f)));
    graph->ccTouchMoved(touchAt(to.x, to.y), nullptr);
    EXPECT_DOUBLE_EQ(graph->calculator.bandRows[1].gain, 6.0) << "nothing moves before the unit's report";
    ASSERT_TRUE(frameUntil([&] { return graph->calculator.bandRows[1].gain < -7.9; }));
    step();
    EXPECT_NEAR(graph->calculator.bandRows[1].frequency, 2000.0, 2.0);
    EXPECT_NEAR(graph->handles[1]->getPosition().x, graph->graphToNodeX(2000.f), 0.5f);
    ASSERT_FALSE(setsOn("Band_2_Gain").empty());
    EXPECT_NEAR(setsOn("Band_2_Gain").back(), -8.0, 0.01);

    // Far past the plot's corner the values stay at the axis ends.
    const fw::CCPoint past = graph->convertToWorldSpace(fw::CCPoint(-500.f, -500.f));
    graph->ccTouchMoved(touchAt(past.x, past.y), nullptr);
    graph->ccTouchEnded(touchAt(past.x, past.y), nullptr);
    ASSERT_TRUE(frameUntil([&] { return graph->calculator.bandRows[1].gain < -19.9; }));
    EXPECT_NEAR(setsOn("Band_2_Frequency").back(), 20.0, 0.01);
    EXPECT_NEAR(setsOn("Band_2_Gain").back(), -20.0, 0.01);
}

TEST_F(PEQLayerUnitTest, FlatRestoreSendsZeroForEveryGainThenTheGainsItFoundAndSoOn) {
    const std::array<double, 8> gains = {-3.0, 6.0, 2.5, 0.0, -1.5, 4.0, 0.0, -6.0};
    for (int b = 0; b < 8; ++b)
        fake->changeValue(peqPath("RoomEQ", "Band_" + std::to_string(b + 1) + "_Gain"), "\\f",
                          {std::to_string(gains[size_t(b)])});
    open(kRoomEQ, 4);
    auto* graph = component<PEQGraph>("graph");
    auto* button = component<RZ4ControlButton>("FlatRestoreButton");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(button, nullptr);
    auto graphGains = [&] {
        std::array<double, 8> g;
        for (int b = 0; b < 8; ++b) g[size_t(b)] = graph->calculator.bandRows[b].gain;
        return g;
    };
    auto unitGains = [&] {
        std::array<double, 8> g;
        for (int b = 0; b < 8; ++b)
            g[size_t(b)] = fake->variable(peqPath("RoomEQ", "Band_" + std::to_string(b + 1) + "_Gain")).units;
        return g;
    };
    ASSERT_TRUE(frameUntil([&] { return graphGains() == gains; }));
    ASSERT_TRUE(frameUntil([&] { return graph->gainControls[7]->isEnabled(); }));
    const std::array<double, 8> flat{};

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        press(button);
        ASSERT_TRUE(frameUntil([&] { return unitGains() == flat; }));
        ASSERT_TRUE(frameUntil([&] { return graphGains() == flat; }));
        step();
        EXPECT_TRUE(button->isSelected()) << "lit while the bands are flat";
        press(button);
        EXPECT_FALSE(button->isSelected());
        ASSERT_TRUE(frameUntil([&] { return unitGains() == gains; }));
        ASSERT_TRUE(frameUntil([&] { return graphGains() == gains; }));
    }

    // The output equalisers' panel has the button too.
    open(kHome);
    open(kOutputEQ, 2);
    EXPECT_NE(component<RZ4ControlButton>("FlatRestoreButton"), nullptr);
}

TEST_F(PEQLayerUnitTest, AGainMovedAfterFlatUnlightsFlatRestoreAndItsNextPressFlattensAgainKeepingThatGain) {
    open(kRoomEQ, 4);
    auto* graph = component<PEQGraph>("graph");
    auto* button = component<RZ4ControlButton>("FlatRestoreButton");
    auto* plus = component<RZ4ControlButton>("GainNudgeRight");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(plus, nullptr);
    auto unitGain = [&](int band) {
        return fake->variable(peqPath("RoomEQ", "Band_" + std::to_string(band) + "_Gain")).units;
    };
    auto graphGain = [&](int band) { return graph->calculator.bandRows[band - 1].gain; };
    ASSERT_TRUE(frameUntil([&] { return graphGain(2) == 6.0 && graph->gainControls[7]->isEnabled(); }));

    press(button);
    ASSERT_TRUE(frameUntil([&] { return unitGain(2) == 0.0 && graphGain(2) == 0.0; }));
    step();
    ASSERT_TRUE(button->isSelected());

    // "+" on band 1, whose controls the screen shows first.
    ASSERT_TRUE(frameUntil([&] { return plus->isEnabled(); }));
    plus->sendActionsForControlEvents(fw::extension::CCControlEventTouchDown);  // "+" steps on touch-down
    press(plus);
    ASSERT_TRUE(frameUntil([&] { return graphGain(1) > 0.0; }));
    const double nudged = graphGain(1);
    step();
    EXPECT_FALSE(button->isSelected()) << "the bands are no longer flat";

    // Not a restore (band 2 would go back to 6 dB and band 1 to 0 dB) but a new flat, which Restore
    // then undoes to the nudged gain.
    press(button);
    ASSERT_TRUE(frameUntil([&] { return unitGain(1) == 0.0 && graphGain(1) == 0.0; }));
    EXPECT_EQ(unitGain(2), 0.0);
    step();
    ASSERT_TRUE(button->isSelected());
    press(button);
    ASSERT_TRUE(frameUntil([&] { return graphGain(1) == nudged; }));
    EXPECT_EQ(unitGain(2), 0.0);
    step();
    EXPECT_FALSE(button->isSelected());
}

#endif

}  // namespace
