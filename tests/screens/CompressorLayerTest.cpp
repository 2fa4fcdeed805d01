// The compressor screen with the shipped "Compressor" panel: what it binds, the threshold meter's
// four images, a panel without one of them, a meter value the unit already holds, and a drag on
// the graph against the fake unit over the real console link.
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/bound/OV4Button.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "graphs/CompressorGraph.h"
#include "screens/CompressorLayer.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
// Defined only when the fake unit's header is present, so without it the unit tests at the end
// drop out and the tests driven by receive() still build.
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

using screentest::Lines;

constexpr int kCompressor = 14;
using screenstest::kHome;
// Ordered by the meter value that shows each image, 0 to 3. shownImages() reports names in this
// order too.
const char* const kMeterImages[] = {"ThresholdMeterGreen", "ThresholdMeterYellow", "ThresholdMeterRed",
                                    "ThresholdMeterOff"};

// The raw literal keeps its backslashes as written and ends with the quote that opens the value,
// so "2" gives a line ending in \ThresholdMeter\f" "2".
std::string meterReply(std::string const& value) {
    return R"(get "\\Preset\Compressor\SV\ThresholdMeter\f" ")" + value + "\"";
}

class CompressorLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kCompressor, [] { return CompressorLayer::create(); });
        ScreenTable::setCreator(kHome, &emptyScreen);
        open(kHome);
        // The result is dropped on purpose: lines sent while the home screen opened should not
        // count among those a test reads after opening the compressor.
        sent();
    }
    /// The meter images shown, by name.
    std::vector<std::string> shownImages() {
        std::vector<std::string> shown;
        for (char const* id : kMeterImages) {
            // An id the panel lacks gives null and is skipped, which lets the test without the
            // yellow image use this helper as well.
            auto* image = component<fw::extension::CCScale9Sprite>(id);
            if (image && image->isVisible()) shown.push_back(id);
        }
        return shown;
    }
    // Must name the same variable as meterReply(), or the second binding would never receive the
    // replies.
    static Tarnhollow::NetPath meterPath() {
        Tarnhollow::NetPath path;
        path.setNode(ControlServices::_deviceDefinition.address)
            .setVD("Preset")
            .addObject("Compressor")
            .setSV("ThresholdMeter");
        return path;
    }
};

TEST_F(CompressorLayerTest, OpensWithTheCurveBoundAndTheMeterShowingOneImagePerValue) {
    ASSERT_NE(dynamic_cast<CompressorLayer*>(open(kCompressor)), nullptr);
    auto* title = component<fw::CCLabelBMFont>("title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(std::string(title->getString()), "Compressor");
    auto* graph = component<CompressorGraph>("graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->controls.size(), 5u);
    EXPECT_NE(component<OV4Button>("ButtonOnOff"), nullptr);
    const Lines lines = sent();
    for (char const* sv : {"Threshold", "Ratio", "Gain", "SilkBend", "MaxInputLevel", "Compressor"}) {
        // The closing backslash makes the name match whole: without it, a line for ThresholdMeter
        // would also satisfy Threshold.
        const std::string key = std::string(R"(\Compressor\SV\)") + sv + "\\";
        bool found = false;
        for (std::string const& line : lines) found = found || line.find(key) != std::string::npos;
        EXPECT_TRUE(found) << sv;
    }
    // No reply has arrived yet, so green is what the screen shows before it has a value.
    EXPECT_EQ(shownImages(), std::vector<std::string>{"ThresholdMeterGreen"});

    struct Case {
        char const* value;
        char const* shown;
    };
    // Values outside 0 to 3 take the nearest end: -1 shows green like 0, and 7 shows off like 3.
    const Case cases[] = {{"-1", "ThresholdMeterGreen"}, {"0", "ThresholdMeterGreen"},
                          {"1", "ThresholdMeterYellow"}, {"2", "ThresholdMeterRed"},
                          {"3", "ThresholdMeterOff"},    {"7", "ThresholdMeterOff"}};
    // The cases run on one open screen, and the comparison is with the full list, so each change
    // must also hide the image shown before.
    for (Case const& c : cases) {
        receive({meterReply(c.value)});
        EXPECT_EQ(shownImages(), std::vector<std::string>{c.shown}) << c.value;
    }
}

TEST_F(CompressorLayerTest, APanelWithoutTheYellowImageHidesEveryImageAtOne) {
    // Replaced before the screen opens, since the screen is built from the panel. This one also
    // has no graph and no button, and the screen must still open.
    usePanels({{"Compressor", R"(<Settings gridX="1024" gridY="768"/>
<Panel>
  <Label id="title" fontFile="Fonts/HelNeueBold30.fnt" text="" pos="512,665;600,40"/>
  <Image id="ThresholdMeterGreen" imageName="Compressor/ThresholdMeterGreen.png" pos="100,300;20,100"/>
  <Image id="ThresholdMeterRed" imageName="Compressor/ThresholdMeterRed.png" pos="100,300;20,100"/>
  <Image id="ThresholdMeterOff" imageName="Compressor/ThresholdMeterOff.png" pos="100,300;20,100"/>
</Panel>
)"}});
    ASSERT_NE(dynamic_cast<CompressorLayer*>(open(kCompressor)), nullptr);
    EXPECT_EQ(shownImages(), std::vector<std::string>{"ThresholdMeterGreen"});
    receive({meterReply("1")});
    // Green must go although nothing can take its place; the next value, 2, then shows red as
    // usual.
    EXPECT_TRUE(shownImages().empty());
    receive({meterReply("2")});
    EXPECT_EQ(shownImages(), std::vector<std::string>{"ThresholdMeterRed"});
    EXPECT_TRUE(errors.empty());
}

TEST_F(CompressorLayerTest, AMeterValueTheUnitAlreadyHoldsShowsAtOnce) {
    // Another binding (as the mini meters hold theirs) keeps the value in the mirror.
    int held = 0;
    // Writes into held through the pointer, so held is declared first and outlives the binding.
    std::unique_ptr<OV4GuiSVUnits<int>> other(
        OV4GuiSVUnits<int>::create(*ControlServices::getCtrlMgr(), meterPath(), &held, CT_METER_POLLED));
    step();
    receive({meterReply("2")});
    ASSERT_EQ(held, 2);
    // No reply is fed after this, so red can come only from the value already held.
    open(kCompressor);
    EXPECT_EQ(shownImages(), std::vector<std::string>{"ThresholdMeterRed"});
    // Leaves the compressor screen while the other binding still exists, then releases that
    // binding.
    open(kHome);
    other.reset();
}

#ifdef RZ4_HAVE_FAKE_UNIT

std::string compressorPath(std::string const& sv) {
    return R"(\\Preset\Compressor\SV\)" + sv;
}

/// The compressor as the unit holds it: T -20, R 4, G 0, K 10, the meter in the knee.
fakeunit::UnitTable compressorUnit() {
    fakeunit::UnitTable table;
    // The argument order is minimum, maximum, then the starting value in the variable's own units.
    auto add = [&](char const* sv, double min, double max, double value) {
        table.add(screenstest::linkedVariable(compressorPath(sv), min, max, value));
    };
    add("Threshold", -60, 0, -20);
    add("Ratio", 1, 100, 4);
    add("Gain", 0, 24, 0);
    add("SilkBend", 0, 30, 10);
    add("MaxInputLevel", 0, 100, 50);
    add("ThresholdMeter", 0, 3, 2);
    return table;
}

class CompressorLayerUnitTest : public screenstest::FakeUnitScreenTest<CompressorLayerTest> {
protected:
    fakeunit::UnitTable table() override { return compressorUnit(); }
};

TEST_F(CompressorLayerUnitTest, ADragSendsTheGainAndTheCurveFollowsOnlyTheUnitsReport) {
    open(kCompressor);
    auto* graph = component<CompressorGraph>("graph");
    ASSERT_NE(graph, nullptr);
    // Values arrive over the link across several frames, so the curve is read only once knee,
    // ratio and threshold are all in.
    ASSERT_TRUE(frameUntil(
        [&] { return graph->silkBend == 10 && graph->ratio == 4.f && graph->threshold == -20.f; }));
    ASSERT_TRUE(frameUntil([&] { return shownImages() == std::vector<std::string>{"ThresholdMeterRed"}; }));
    EXPECT_NEAR(graph->maxInputLevel, 50.f, 0.01f);
    // At the threshold the curve lies 1.875 dB under the input: (1 - 1/4) * 10 * 10 / (4 * 10) =
    // 1.875, with gain still 0.
    EXPECT_FLOAT_EQ(graph->yForX(-20.f), -21.875f);

    // The gain handle at (-60, -60) to 10 dB above the line y = x.
    const fw::CCPoint from = graph->convertToWorldSpace(graph->convertToGraphSpace(graph->gainPoint()));
    // Only the height above y = x counts as gain: -30 - (-40) = 10, even though the handle also
    // moves 20 dB sideways.
    const fw::CCPoint to = graph->convertToWorldSpace(graph->convertToGraphSpace(fw::CCPoint(-40.f, -30.f)));
    // Cocos2d-x passes moves and the end of a touch only to a target that claimed its beginning,
    // hence the assert.
    ASSERT_TRUE(graph->ccTouchBegan(touchAt(from.x, from.y), nullptr));
    EXPECT_TRUE(graph->gainTouched);
    graph->ccTouchMoved(touchAt(to.x, to.y), nullptr);
    graph->ccTouchEnded(touchAt(to.x, to.y), nullptr);
    // No frame has run since the drag, so the unit's answer cannot have been taken in yet.
    EXPECT_FLOAT_EQ(graph->gain, 0.f) << "nothing moves before the unit's report";
    ASSERT_TRUE(frameUntil([&] { return graph->gain > 9.9f; }));
    EXPECT_NEAR(graph->gain, 10.f, 0.01f);
    EXPECT_NEAR(fake->variable(compressorPath("Gain")).units, 10.0, 0.01);
    // Gain shifts the whole curve: -21.875 + 10 = -11.875.
    EXPECT_NEAR(graph->yForX(-20.f), -11.875f, 0.01f);
}

#endif

}  // namespace
