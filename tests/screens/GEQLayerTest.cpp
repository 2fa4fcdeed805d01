// The graphic-EQ screen with the shipped "GEQ" panel: which equaliser each panel index opens, the
// draw-mode button and its memory across screens, the lighting of the buttons, the quick curves'
// shapes, and a panel without them. Then the same screen against the fake unit over the real
// console link: dragging, drawing, and the quick curves with their restore.
#include "tests/screens/FakeUnitScreenTest.h"
#include "tests/screens/ScreensTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/bound/OV4Button.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "graphs/GEQGraph.h"
#include "screens/GEQLayer.h"
#include "shell/QuickCurveMemory.h"

namespace {

constexpr int kGEQ = 9;
using screenstest::kHome;

class GEQLayerTest : public screenstest::ModuleScreenTest {
protected:
    void SetUp() override {
        ModuleScreenTest::SetUp();
        QuickCurveMemory::forgetAll();  // no test inherits another's kept gains
        ScreenTable::setCreator(kGEQ, [] { return GEQLayer::create(); });
        ScreenTable::setCreator(kHome, &emptyScreen);
        // Every test starts in knob mode, whatever the one before chose.
        if (auto* screen = dynamic_cast<GEQLayer*>(open(kGEQ, 1))) screen->setDrawMode(false);
        open(kHome);
        sent();
    }
    GEQLayer* screen() const { return dynamic_cast<GEQLayer*>(mainScene->getCurrentLayer()); }
};

TEST_F(GEQLayerTest, EachPanelIndexOpensItsEqualiserAndAnyOtherFailsTheLoad) {
    struct Case {
        int panelIndex;
        char const* title;
        char const* object;
    };
    const Case cases[] = {
        {1, "Graphic EQ Stereo", "StereoGEQ"},
        {2, "Graphic EQ Left", "LeftGEQ"},
        {3, "Graphic EQ Right", "RightGEQ"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.panelIndex);
        ASSERT_NE(dynamic_cast<GEQLayer*>(open(kGEQ, c.panelIndex)), nullptr);
        EXPECT_STREQ(screen()->getPanelName(), "GEQ");
        EXPECT_EQ(screen()->getContext(), c.object);
        auto* title = component<fw::CCLabelBMFont>("title");
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(std::string(title->getString()), c.title);
        auto* graph = component<GEQGraph>("graph");
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->objectName, c.object);
        EXPECT_FLOAT_EQ(graph->yMin, -12.f);
        EXPECT_FLOAT_EQ(graph->yMax, 12.f);

        // The graph's 31 bands and the on/off button, all under the screen's object.
        const std::string under = std::string(R"("\\Preset\)") + c.object + R"(\SV\)";
        int bands = 0;
        bool onOff = false;
        for (std::string const& line : sent()) {
            if (line.rfind("sub " + under, 0) != 0) continue;
            const std::string name = line.substr(4 + under.size(), line.size() - 4 - under.size() - 3);
            bands += name.find("Hz") != std::string::npos ? 1 : 0;
            onOff = onOff || name == "GraphicEQ";
        }
        EXPECT_EQ(bands, 31);
        EXPECT_TRUE(onOff);
        EXPECT_NE(component<OV4Button>("OnOffButton"), nullptr);
    }

    for (int index : {0, 4}) {
        SCOPED_TRACE(index);
        errors.clear();
        open(kGEQ, index);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("Unknown GEQ layer menu sub state"), std::string::npos) << errors[0];
        EXPECT_EQ(mainScene->getRequestedScreen(), kHome) << "the scene falls back to the home screen";
        step();
        EXPECT_EQ(mainScene->getCurrentScreen(), kHome);
    }
}

TEST_F(GEQLayerTest, TheDrawButtonTogglesDrawModeLitWhileOnAndTheNextScreenStartsInTheModeChosenLast) {
    open(kGEQ, 1);
    auto* draw = component<RZ4ControlButton>("DrawButton");
    auto* graph = component<GEQGraph>("graph");
    ASSERT_NE(draw, nullptr);
    ASSERT_NE(graph, nullptr);
    EXPECT_FALSE(graph->drawMode);
    EXPECT_FALSE(draw->isSelected());

    press(draw);
    EXPECT_TRUE(graph->drawMode);
    EXPECT_TRUE(draw->isSelected());
    press(draw);
    EXPECT_FALSE(graph->drawMode);
    EXPECT_FALSE(draw->isSelected());

    // The on/off button is the panel's own: it writes its state variable and the screen does nothing.
    press(component<OV4Button>("OnOffButton"));
    EXPECT_FALSE(graph->drawMode);
    EXPECT_FALSE(draw->isSelected());

    press(draw);
    open(kHome);
    open(kGEQ, 3);
    EXPECT_TRUE(component<GEQGraph>("graph")->drawMode);
    EXPECT_TRUE(component<RZ4ControlButton>("DrawButton")->isSelected());
    EXPECT_TRUE(GEQLayer::drawModeOn());
}

TEST_F(GEQLayerTest, TheQuickCurvesHaveTheirShapesWithinTheEqualisersRange) {
    auto const& curves = GEQLayer::quickCurves;
    auto mean = [](GEQLayer::Gains const& g, int from, int to) {
        float sum = 0.f;
        for (int i = from; i < to; ++i) sum += g[size_t(i)];
        return sum / float(to - from);
    };
    for (float gain : curves[0]) EXPECT_EQ(gain, 0.f);
    for (auto const& curve : curves)
        for (float gain : curve) {
            EXPECT_GE(gain, -12.f);
            EXPECT_LE(gain, 12.f);
        }
    // The smile: both ends (the first and last five bands) well over the middle (250 Hz to 2 kHz).
    GEQLayer::Gains const& smile = curves[1];
    EXPECT_GE(mean(smile, 0, 5) - mean(smile, 11, 21), 3.f);
    EXPECT_GE(mean(smile, 26, 31) - mean(smile, 11, 21), 3.f);
    EXPECT_EQ(smile[0], smile[30]);
    // The bass boost: the low third over the rest, falling without a rise on the way up.
    GEQLayer::Gains const& bass = curves[2];
    EXPECT_GE(mean(bass, 0, 10) - mean(bass, 10, 31), 3.f);
    for (int i = 1; i < 31; ++i) EXPECT_LE(bass[size_t(i)], bass[size_t(i - 1)]) << i;
    EXPECT_EQ(bass[30], 0.f);
}

TEST_F(GEQLayerTest, EveryTitleOfTheQuickCurveRowKeepsTenPointsFromItsButtonsEdges) {
    open(kGEQ, 1);
    for (char const* id : {"QuickCurveFlat", "QuickCurveSmile", "QuickCurveBassBoost", "QuickCurveRestore"}) {
        SCOPED_TRACE(id);
        auto* button = component<RZ4ControlButton>(id);
        ASSERT_NE(button, nullptr);
        fw::CCNode* title = button->getTitleLabel();
        ASSERT_NE(title, nullptr);
        const fw::CCRect frame = title->boundingBox();  // in the button's space
        EXPECT_GE(frame.getMinX(), 10.f);
        EXPECT_LE(frame.getMaxX(), button->getContentSize().width - 10.f);
    }
}

TEST_F(GEQLayerTest, QuickCurveButtonsAreLitOnlyForTheActiveCurveAndMissingComponentsAreSkipped) {
    std::string panel = R"(<Settings gridX="1024" gridY="768"/><Panel>)";
    for (char const* id : {"QuickCurveFlat", "QuickCurveSmile", "QuickCurveBassBoost", "QuickCurveRestore",
                           "DrawButton", "OnOffButton"})
        panel += std::string(R"(<Button labelFontFile="Fonts/HelMid15pt.fnt" pos="100,100;80,40" id=")") +
                 id + R"("/>)";
    usePanels({{"GEQ", panel + "</Panel>"}});
    open(kGEQ, 2);
    ASSERT_NE(screen(), nullptr);
    std::vector<RZ4ControlButton*> buttons;
    for (std::string const& id : screen()->buttonNames) buttons.push_back(component<RZ4ControlButton>(id));
    ASSERT_EQ(buttons.size(), 6u);
    for (int tag = 0; tag < 6; ++tag) {
        ASSERT_NE(buttons[tag], nullptr);
        EXPECT_EQ(buttons[tag]->getTag(), tag);
    }
    buttons[3]->setSelected(true);  // restore and on/off are not the rule's
    buttons[5]->setSelected(true);

    struct Case {
        int active;
        std::vector<bool> lit;  // quick-curve buttons 0 to 2
    };
    const Case cases[] = {{-1, {false, false, false}},
                          {0, {true, false, false}},
                          {1, {false, true, false}},
                          {2, {false, false, true}},
                          {3, {false, false, false}}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.active);
        screen()->activeQuickCurve = c.active;
        step();
        for (int tag = 0; tag < 3; ++tag) EXPECT_EQ(buttons[tag]->isSelected(), c.lit[tag]) << tag;
        EXPECT_TRUE(buttons[3]->isSelected());
        EXPECT_TRUE(buttons[5]->isSelected());
    }

    // Without a graph the quick curves and restore write nothing and light nothing; on/off does
    // nothing of the screen's; draw mode still works.
    press(buttons[1]);
    EXPECT_EQ(screen()->activeQuickCurve, 3);
    press(buttons[3]);
    press(buttons[5]);
    EXPECT_FALSE(GEQLayer::drawModeOn());
    press(buttons[4]);
    EXPECT_TRUE(GEQLayer::drawModeOn());
    EXPECT_TRUE(buttons[4]->isSelected());

    // A panel with none of the components loads, and the update and the draw mode pass them over.
    usePanels({{"GEQ", R"(<Settings gridX="1024" gridY="768"/><Panel/>)"}});
    open(kHome);
    errors.clear();
    open(kGEQ, 1);
    ASSERT_NE(screen(), nullptr);
    step();
    screen()->setDrawMode(false);
    EXPECT_FALSE(GEQLayer::drawModeOn());
    EXPECT_TRUE(errors.empty());
}

TEST_F(GEQLayerTest, ACurveIsLitWhenTheBandsHoldItEvenByAReportSkippedWhileABandAwaitedItsAnswer) {
    open(kGEQ, 1);
    auto* graph = component<GEQGraph>("graph");
    auto* smileButton = component<RZ4ControlButton>("QuickCurveSmile");
    ASSERT_NE(graph, nullptr);
    ASSERT_NE(smileButton, nullptr);
    GEQLayer::Gains const& smile = GEQLayer::quickCurves[1];
    auto band = [](int i) { return std::string(R"("\\Preset\StereoGEQ\SV\)") + GEQGraph::bands[size_t(i)]; };
    auto answer = [&](int i, float gain) {
        const std::string g = std::to_string(gain);
        return "subr " + band(i) + R"(\*" ")" + g + R"( dB" ")" + g + R"(" "50" ")" + g + "\"";
    };
    // No curve was pressed on this equaliser (as after the unit was left and connected again); the
    // unit holds the smile but for 20 Hz, still flat.
    std::vector<std::string> answers;
    for (int i = 0; i < GEQGraph::kBandCount; ++i)
        answers.push_back(answer(i, i == 0 ? 0.f : smile[size_t(i)]));
    receive(answers);
    step();
    EXPECT_FALSE(smileButton->isSelected());

    // 20 Hz loses its subscription; the report of its smile gain comes before the answer to the new
    // one, which only repeats it: the mirror passes that answer on to no one.
    receive({"unsub " + band(0) + R"(\*")", "set " + band(0) + R"(\f" "6")", answer(0, 6.f)});
    step();
    EXPECT_FLOAT_EQ(graph->gains[0], 6.f) << "the shown gain is the mirror's";
    EXPECT_TRUE(smileButton->isSelected());
    EXPECT_FALSE(component<RZ4ControlButton>("QuickCurveFlat")->isSelected());

    // Moved by hand, the band leaves the smile and it goes dark.
    receive({"set " + band(5) + R"(\f" "-2")"});
    step();
    EXPECT_FALSE(smileButton->isSelected());
}

// --- Against the fake unit ---

std::string bandPath(std::string const& object, std::string const& band) {
    return R"(\\Preset\)" + object + R"(\SV\)" + band;
}

/// An equaliser's bands as the unit holds them: -12 to 12 dB, each band at its own gain.
fakeunit::UnitTable equaliserUnit() {
    fakeunit::UnitTable table;
    for (char const* object : {"StereoGEQ", "LeftGEQ"}) {
        int i = 0;
        for (char const* band : GEQGraph::bands) {
            fakeunit::UnitVariable v;
            v.path = bandPath(object, band);
            v.linked = true;
            v.min = -12;
            v.max = 12;
            v.format = "%.1f dB";
            v.setUnits(double(i % 5) - 2.0);
            table.add(v);
            ++i;
        }
    }
    return table;
}

class GEQLayerUnitTest : public screenstest::FakeUnitScreenTest<GEQLayerTest> {
protected:
    fakeunit::UnitTable table() override { return equaliserUnit(); }

    /// The `set` lines the unit received on that equaliser's band, in order.
    std::vector<std::string> setsOn(std::string const& object, std::string const& band) {
        std::vector<std::string> out;
        const std::string prefix = "set \"" + bandPath(object, band) + "\\f\" ";
        for (auto const& line : fake->receivedLines())
            if (line.text.rfind(prefix, 0) == 0) out.push_back(line.text.substr(prefix.size()));
        return out;
    }
};

TEST_F(GEQLayerUnitTest, DraggingAKnobSendsTheBandsGainAndTheBarMovesOnlyWithTheUnitsReport) {
    open(kGEQ, 1);
    auto* graph = component<GEQGraph>("graph");
    ASSERT_NE(graph, nullptr);
    // The band names, blanks and dots and all, reach the unit and come back as values.
    ASSERT_TRUE(frameUntil([&] { return graph->gains[17] == 0.f && graph->gains[30] == -2.f; }));
    EXPECT_FLOAT_EQ(graph->gains[2], 0.f);
    EXPECT_FLOAT_EQ(graph->gains[18], 1.f);
    EXPECT_TRUE(fake->isSubscribed(bandPath("StereoGEQ", "1.0 kHz"), "\\*"));

    // Drag the 1.0 kHz knob to +6 dB and then to +9 dB, in node space of the graph.
    const fw::CCPoint knob = graph->convertToWorldSpace(graph->pointForChannel(17));
    const float perDb = (graph->graphToNodeY(12.f) - graph->graphToNodeY(0.f)) / 12.f;
    fw::CCTouch* began = touchAt(knob.x, knob.y);
    ASSERT_TRUE(graph->ccTouchBegan(began, nullptr));
    EXPECT_EQ(graph->selectedBand, 17);
    graph->ccTouchMoved(touchAt(knob.x, knob.y + 6.f * perDb), nullptr);
    graph->ccTouchMoved(touchAt(knob.x, knob.y + 9.f * perDb), nullptr);
    graph->ccTouchEnded(touchAt(knob.x, knob.y + 9.f * perDb), nullptr);
    EXPECT_FLOAT_EQ(graph->gains[17], 0.f) << "nothing moves before the unit's report is processed";

    ASSERT_TRUE(frameUntil([&] { return graph->gains[17] > 8.9f; }));
    EXPECT_NEAR(graph->gains[17], 9.f, 0.01f);
    const std::vector<std::string> sets = setsOn("StereoGEQ", "1.0 kHz");
    ASSERT_FALSE(sets.empty());
    EXPECT_NEAR(std::stod(sets.back().substr(1)), 9.0, 0.01) << sets.back();
    EXPECT_NEAR(fake->variable(bandPath("StereoGEQ", "1.0 kHz")).units, 9.0, 0.01);
}

TEST_F(GEQLayerUnitTest, ADrawModeSweepBelowThePlotSendsEachBandUnderTheFingerAtTheFloor) {
    open(kGEQ, 2);
    auto* graph = component<GEQGraph>("graph");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(frameUntil([&] { return graph->gains[30] == -2.f; }));
    graph->drawMode = true;

    const float y = graph->convertToWorldSpace(fw::CCPoint(0.f, 0.f)).y + 5.f;  // below the plot
    auto worldX = [&](float hz) {
        return graph->convertToWorldSpace(fw::CCPoint(graph->graphToNodeX(hz), 0.f)).x;
    };
    ASSERT_TRUE(graph->ccTouchBegan(touchAt(worldX(100.f), y), nullptr));
    graph->ccTouchMoved(touchAt(worldX(800.f), y), nullptr);
    graph->ccTouchEnded(touchAt(worldX(800.f), y), nullptr);

    ASSERT_TRUE(frameUntil([&] { return graph->gains[16] == -12.f && graph->gains[12] == -12.f; }));
    for (char const* band :
         {"125 Hz", "160 Hz", "200 Hz", "250 Hz", "315 Hz", "400 Hz", "500 Hz", "630 Hz", "800 Hz"}) {
        SCOPED_TRACE(band);
        const std::vector<std::string> sets = setsOn("LeftGEQ", band);
        ASSERT_FALSE(sets.empty());
        for (std::string const& value : sets) EXPECT_GE(std::stod(value.substr(1)), -12.0) << value;
        EXPECT_NEAR(fake->variable(bandPath("LeftGEQ", band)).units, -12.0, 0.01);
    }
    EXPECT_TRUE(setsOn("LeftGEQ", "100 Hz").empty()) << "the first step already lies past 100 Hz";
    EXPECT_TRUE(setsOn("StereoGEQ", "800 Hz").empty());
}

TEST_F(GEQLayerUnitTest, QuickCurvesSetTheUnitsGainsAndRestoreBringsBackThoseBeforeTheLatestRunAcrossVisits) {
    open(kGEQ, 1);
    auto* graph = component<GEQGraph>("graph");
    ASSERT_NE(graph, nullptr);
    GEQLayer::Gains original;
    for (int i = 0; i < GEQGraph::kBandCount; ++i) original[size_t(i)] = float(i % 5) - 2.f;
    ASSERT_TRUE(frameUntil([&] { return graph->gains == original; })) << "every band reported";

    auto unitGains = [&] {
        GEQLayer::Gains g;
        for (int i = 0; i < GEQGraph::kBandCount; ++i)
            g[size_t(i)] = float(fake->variable(bandPath("StereoGEQ", GEQGraph::bands[size_t(i)])).units);
        return g;
    };
    // The three quick curves lit, and whether Restore is active.
    auto lit = [&] {
        step();
        std::vector<bool> out;
        for (char const* id : {"QuickCurveFlat", "QuickCurveSmile", "QuickCurveBassBoost"})
            out.push_back(component<RZ4ControlButton>(id)->isSelected());
        out.push_back(component<RZ4ControlButton>("QuickCurveRestore")->isEnabled());
        return out;
    };
    // The unit holds `expected` in full and the graph shows it.
    auto reach = [&](GEQLayer::Gains const& expected) {
        ASSERT_TRUE(frameUntil([&] { return unitGains() == expected; })) << "the unit's gains";
        ASSERT_TRUE(frameUntil([&] { return graph->gains == expected; })) << "the graph's gains";
    };
    auto pressAndWait = [&](char const* id, GEQLayer::Gains const& expected) {
        SCOPED_TRACE(id);
        auto* button = component<RZ4ControlButton>(id);
        ASSERT_NE(button, nullptr);
        press(button);
        ASSERT_NO_FATAL_FAILURE(reach(expected));
    };
    // A band moved as a drag moves it.
    auto handEdit = [&](GEQLayer::Gains gains, int band, float gain) {
        gains[size_t(band)] = gain;
        graph->setBandGain(band, gain);
        return gains;
    };
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, false})) << "nothing to restore yet";

    // One run of three curves: each lit while the bands hold it; Restore goes back to the gains
    // from before the run's first curve, not to the smile or the bass boost.
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveSmile", GEQLayer::quickCurves[1]));
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, false, true}));
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveBassBoost", GEQLayer::quickCurves[2]));
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, true, true}));
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveFlat", GEQLayer::quickCurves[0]));
    EXPECT_EQ(lit(), (std::vector<bool>{true, false, false, true}));
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveRestore", original));
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, false}));

    // Smile, leave the screen, come back: the smile is lit and Restore still returns to the gains
    // from before it.
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveSmile", GEQLayer::quickCurves[1]));
    open(kHome);
    open(kGEQ, 1);
    graph = component<GEQGraph>("graph");
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(frameUntil([&] { return graph->gains == GEQLayer::quickCurves[1]; }))
        << "20 Hz shows " << graph->gains[0] << ", its binding "
        << (graph->bandControls[0]->isEnabled() ? "enabled" : "disabled")
        << (graph->bandControls[0]->hasValue() ? " with" : " without") << " a value";
    EXPECT_EQ(lit(), (std::vector<bool>{false, true, false, true}));
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveRestore", original));

    // A hand edit ends a run and unlights its curve: after flat, restore, a hand edit, smile and
    // a second hand edit, Restore returns to the gains with the first edit, from just before the
    // smile.
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveFlat", GEQLayer::quickCurves[0]));
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveRestore", original));
    const GEQLayer::Gains edited = handEdit(original, 17, 5.5f);
    ASSERT_NO_FATAL_FAILURE(reach(edited));
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveSmile", GEQLayer::quickCurves[1]));
    ASSERT_NO_FATAL_FAILURE(reach(handEdit(GEQLayer::quickCurves[1], 3, -4.f)));
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, true}));
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveRestore", edited));

    // With nothing to restore Restore writes nothing: the flat that follows it is the one write of
    // the first band, which the unit has once it holds the flat's last band.
    EXPECT_EQ(lit(), (std::vector<bool>{false, false, false, false}));
    fake->clearLog();
    screen()->restoreCurve();  // the button itself takes no touch while inactive
    ASSERT_NO_FATAL_FAILURE(pressAndWait("QuickCurveFlat", GEQLayer::quickCurves[0]));
    EXPECT_EQ(setsOn("StereoGEQ", "20 Hz"), (std::vector<std::string>{"\"0\""}));
}

}  // namespace
