// The output-limiter screens with the shipped "Limiter" panel: the limiter by panel index in the
// title and in what the meter and both graphs bind, an index without a limiter, the threshold
// meter's images, a meter value the unit already holds, and a drag on the graph against the fake
// unit over the real console link.
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiControl.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/bound/OV4Button.h"
#include "core/OV4Exception.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "graphs/LimiterGraph.h"
#include "link/NetPath.h"
#include "screens/LimiterLayer.h"

#if __has_include("tools/fakeunit/FakeUnit.h")
#include "tests/screens/FakeUnitScreenTest.h"
#define RZ4_HAVE_FAKE_UNIT 1
#endif

namespace {

using screentest::Lines;

constexpr int kLimiter = 18;
using screenstest::kHome;
// The order matches the meter values 0 to 3, and shownImages() reports ids in this order.
const char* const kLimiterMeterImages[] = {"ThresholdMeterGreen", "ThresholdMeterYellow", "ThresholdMeterRed",
                                           "ThresholdMeterOff"};

// Builds the unit's answer to a read, for example: get "\\Preset\Mid Outputs
// Limiter\SV\ThresholdMeter\f" "3".
std::string meterReply(std::string const& object, std::string const& value) {
    return "get \"\\\\Preset\\" + object + "\\SV\\ThresholdMeter\\f\" \"" + value + "\"";
}

class LimiterLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        ScreenTable::setCreator(kLimiter, [] { return LimiterLayer::create(); });
        ScreenTable::setCreator(kHome, &emptyScreen);
        // Starting from the home screen and discarding the lines sent so far means that a later
        // sent() shows what opening the limiter screen caused.
        open(kHome);
        sent();
    }
    // Returning a list and not a single id lets a comparison fail both when no image is visible
    // and when two are.
    std::vector<std::string> shownImages() {
        std::vector<std::string> shown;
        for (char const* id : kLimiterMeterImages) {
            auto* image = component<fw::extension::CCScale9Sprite>(id);
            if (image && image->isVisible()) shown.push_back(id);
        }
        return shown;
    }
    /// The objects whose state variable `sv` the lines subscribe or read.
    static std::vector<std::string> subscribers(Lines const& lines, std::string const& sv) {
        std::vector<std::string> objects;
        for (std::string const& line : lines) {
            // The closing backslash is part of the search, so looking for Threshold does not match
            // ThresholdMeter.
            const size_t end = line.find("\\SV\\" + sv + "\\");
            // Lines that neither subscribe nor read are skipped, as are those without the
            // variable. This must come before the position is used below.
            if ((line.rfind("sub", 0) != 0 && line.rfind("get", 0) != 0) || end == std::string::npos) continue;
            const size_t begin = line.rfind('\\', end - 1) + 1;
            objects.push_back(line.substr(begin, end - begin));
        }
        return objects;
    }
    // Counts limiter screens among the scene's children, so one left behind is found even when the
    // scene already names another screen as current. A missing child list counts as none.
    int limiterScreensOnStage() const {
        int count = 0;
        fw::CCArray* children = mainScene->getChildren();
        for (unsigned i = 0; children && i < children->count(); ++i)
            count += dynamic_cast<LimiterLayer*>(children->objectAtIndex(i)) ? 1 : 0;
        return count;
    }
};

TEST_F(LimiterLayerTest, ThePanelIndexChoosesTheLimiterForTheTitleTheMeterAndBothGraphs) {
    struct Case {
        int index;
        char const* title;
        char const* object;
    };
    // The index runs from high to low: 1 is the high output, 2 the mid and 3 the low. The title
    // uses the singular and the object name the plural.
    const Case cases[] = {{1, "Limiter High Output", "High Outputs Limiter"},
                          {2, "Limiter Mid Output", "Mid Outputs Limiter"},
                          {3, "Limiter Low Output", "Low Outputs Limiter"}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.index);
        auto* screen = dynamic_cast<LimiterLayer*>(open(kLimiter, c.index));
        ASSERT_NE(screen, nullptr);
        EXPECT_EQ(screen->getContext(), c.object);
        auto* title = component<fw::CCLabelBMFont>("title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(std::string(title->getString()), c.title);
        for (char const* id : {"graph", "readOnlyGraph"}) {
            auto* graph = component<LimiterGraph>(id);
            ASSERT_NE(graph, nullptr) << id;
            EXPECT_EQ(graph->objectName, c.object);
            EXPECT_EQ(graph->controls.size(), 3u) << id;
            EXPECT_EQ(graph->getContentSize().width, graph->getContentSize().height) << "a square plot";
            // The paths held by the graph's controls are read as well as its object name, so a
            // control bound to another limiter would be noticed.
            for (auto const& control : graph->controls) {
                OV4::KivString object;
                const Tarnhollow::NetPath& path = control->getControlSV()->getNetPath();
                path.getObject(object, path.getProtocol());
                EXPECT_EQ(object, c.object) << id;
            }
        }
        const Lines lines = sent();
        for (char const* sv : {"Threshold", "SilkBend", "MaxInputLevel"}) {
            const auto objects = subscribers(lines, sv);
            EXPECT_FALSE(objects.empty()) << sv;
            // The count of matching objects must equal the whole list, so one line for another
            // limiter is enough to fail. The check for an empty list keeps zero from equalling
            // zero.
            EXPECT_EQ(std::count(objects.begin(), objects.end(), c.object), long(objects.size())) << sv;
        }
        ASSERT_NE(screen->thresholdMeter.control, nullptr);
        OV4::KivString meterObject;
        const Tarnhollow::NetPath& meter = screen->thresholdMeter.control->getControlSV()->getNetPath();
        meter.getObject(meterObject, meter.getProtocol());
        EXPECT_EQ(meterObject, c.object);
        const auto onOff = subscribers(lines, "Limiter");
        // Here it is enough that the chosen limiter is among the objects found.
        EXPECT_NE(std::find(onOff.begin(), onOff.end(), c.object), onOff.end()) << "the on/off button";
        EXPECT_NE(component<OV4Button>("ButtonOnOff"), nullptr);
        // Going home and dropping the sent lines lets the next index open a new screen and be
        // judged on its own traffic.
        open(kHome);
        sent();
    }

    // An index without a limiter: the first title, no context, and the scene returns home with no
    // screen left behind.
    for (int index : {0, 4}) {
        // 0 and 4 lie just outside the valid range of 1 to 3.
        SCOPED_TRACE(index);
        // The index is set directly so that a layer can be created and questioned without being
        // opened. Creating it must succeed, and the exception comes when its context is asked for.
        inside().currentPanelIndex = index;
        LimiterLayer* bare = LimiterLayer::create();
        ASSERT_NE(bare, nullptr);
        EXPECT_STREQ(bare->getDisplayName(), "Limiter High Output");
        EXPECT_STREQ(bare->getPanelName(), "Limiter");
        try {
            bare->getContext();
            ADD_FAILURE() << "no exception";
        } catch (OV4::OV4Exception const& e) {
            EXPECT_STREQ(e.what(), "Unknown limiter layer menu sub state");
        }
        // Cleared so that the single error expected next belongs to the opening of the screen.
        errors.clear();
        open(kLimiter, index);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Unknown limiter layer menu sub state"), std::string::npos) << errors[0];
        // The return home is carried out in the next frame, so the scene is examined after it.
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), kHome);
        EXPECT_EQ(limiterScreensOnStage(), 0);
    }
}

TEST_F(LimiterLayerTest, TheMeterShowsExactlyOneImagePerValueGreenFirst) {
    open(kLimiter, 3);
    // Before the unit has sent any meter value, green is already the one visible image.
    EXPECT_EQ(shownImages(), std::vector<std::string>{"ThresholdMeterGreen"});
    struct Case {
        char const* value;
        char const* shown;
    };
    // Values outside 0 to 3 take the nearest end: -4 shows green like 0, and 9 shows the off image
    // like 3.
    const Case cases[] = {{"-4", "ThresholdMeterGreen"}, {"0", "ThresholdMeterGreen"},
                          {"1", "ThresholdMeterYellow"}, {"2", "ThresholdMeterRed"},
                          {"3", "ThresholdMeterOff"},    {"9", "ThresholdMeterOff"}};
    for (Case const& c : cases) {
        receive({meterReply("Low Outputs Limiter", c.value)});
        EXPECT_EQ(shownImages(), std::vector<std::string>{c.shown}) << c.value;
    }
}

TEST_F(LimiterLayerTest, AMeterValueTheMiniMetersAlreadyHoldShowsAtOnce) {
    // Another binding, as the menu bar's mini meters hold theirs, keeps the value in the mirror.
    Tarnhollow::NetPath path;
    path.setNode(ControlServices::_deviceDefinition.address)
        .setVD("Preset")
        .addObject("Mid Outputs Limiter")
        .setSV("ThresholdMeter");
    int held = 0;
    // The binding writes into held through the pointer, so held is declared first and outlives it.
    // The test drops the binding itself once the screen has gone home.
    std::unique_ptr<OV4GuiSVUnits<int>> other(
        OV4GuiSVUnits<int>::create(*ControlServices::getCtrlMgr(), path, &held, CT_METER_POLLED));
    step();
    receive({meterReply("Mid Outputs Limiter", "3")});
    // Confirms that the value has arrived before the screen opens, otherwise the check after it
    // would prove nothing.
    ASSERT_EQ(held, 3);
    open(kLimiter, 2);
    // No further line is received after opening, so the image for 3 must come from the value
    // already held and not from a new report. Without that the meter would still be green.
    EXPECT_EQ(shownImages(), std::vector<std::string>{"ThresholdMeterOff"});
    open(kHome);
    other.reset();
}

#ifdef RZ4_HAVE_FAKE_UNIT

std::string limiterPath(std::string const& sv) {
    return R"(\\Preset\Mid Outputs Limiter\SV\)" + sv;
}

/// The mid limiter as the unit holds it: T -12, K 6, the input at -15 dB.
fakeunit::UnitTable limiterUnit() {
    fakeunit::UnitTable table;
    auto add = [&](char const* sv, double min, double max, double value) {
        table.add(screenstest::linkedVariable(limiterPath(sv), min, max, value));
    };
    add("Threshold", -60, 0, -12);
    add("SilkBend", 0, 30, 6);
    add("MaxInputLevel", 0, 100, 75);
    // A meter value of 1 stands for yellow, which the drag test waits for before it starts.
    add("ThresholdMeter", 0, 3, 1);
    return table;
}

class LimiterLayerUnitTest : public screenstest::FakeUnitScreenTest<LimiterLayerTest> {
protected:
    fakeunit::UnitTable table() override { return limiterUnit(); }
};

TEST_F(LimiterLayerUnitTest, TheHandleDraggedAlongTheDiagonalSendsTheThresholdTheCurveFollowsTheReport) {
    open(kLimiter, 2);
    auto* graph = component<LimiterGraph>("graph");
    ASSERT_NE(graph, nullptr);
    // The graph starts without the unit's values. Dragging before they arrive would miss the
    // handle, which sits at the threshold.
    ASSERT_TRUE(frameUntil([&] { return graph->threshold == -12.f && graph->silkBend == 6; }));
    ASSERT_TRUE(frameUntil([&] { return shownImages() == std::vector<std::string>{"ThresholdMeterYellow"}; }));
    EXPECT_NEAR(graph->maxInputLevel, 75.f, 0.01f);
    // Takes a point in decibels on the two axes to graph coordinates and then to world space,
    // where touches are given.
    auto world = [&](float x, float y) {
        return graph->convertToWorldSpace(graph->convertToGraphSpace(fw::CCPoint(x, y)));
    };
    // The touch must be claimed at its start. The threshold follows the point's foot on the
    // diagonal, the mean of its two coordinates: (-30, -10) gives (-30 - 10) / 2 = -20.
    auto drag = [&](fw::CCPoint from, fw::CCPoint to) {
        EXPECT_TRUE(graph->ccTouchBegan(touchAt(from.x, from.y), nullptr));
        graph->ccTouchMoved(touchAt(to.x, to.y), nullptr);
        graph->ccTouchEnded(touchAt(to.x, to.y), nullptr);
    };

    // The handle at (-12, -12) to the decibel point (-30, -10): its foot on the diagonal is -20.
    drag(world(-12.f, -12.f), world(-30.f, -10.f));
    EXPECT_FLOAT_EQ(graph->threshold, -12.f) << "nothing moves before the unit's report";
    ASSERT_TRUE(frameUntil([&] { return graph->threshold < -19.9f; }));
    EXPECT_NEAR(graph->threshold, -20.f, 0.01f);
    // Checked at the unit as well, so the graph is shown to follow a value that was really written
    // and reported back.
    EXPECT_NEAR(fake->variable(limiterPath("Threshold")).units, -20.0, 0.01);
    // An input of -10 lies 10 dB above the new threshold, beyond the bend of 6, so the output is
    // held flat at -20.
    EXPECT_NEAR(graph->yForX(-10.f), -20.f, 0.01f);

    // Past the lower-left corner: the plot's floor, never below.
    drag(world(-20.f, -20.f), world(-75.f, -72.f));
    // The foot of (-75, -72) would be -73.5, which is held at -60, the lowest threshold the unit's
    // table allows.
    ASSERT_TRUE(frameUntil([&] { return graph->threshold < -59.9f; }));
    EXPECT_NEAR(fake->variable(limiterPath("Threshold")).units, -60.0, 0.01);

    // A touch 40 points from the handle is claimed and moves nothing.
    const fw::CCPoint handle = world(-60.f, -60.f);
    drag(fw::CCPoint(handle.x + 40.f, handle.y), world(-10.f, -10.f));
    // A write that should not happen cannot be waited for, so twenty frames give it time to show
    // before the values are checked.
    for (int i = 0; i < 20; ++i) step();
    EXPECT_NEAR(fake->variable(limiterPath("Threshold")).units, -60.0, 0.01);
    EXPECT_FLOAT_EQ(graph->threshold, -60.f);
}

#endif

}  // namespace
