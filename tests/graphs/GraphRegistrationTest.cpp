// GraphRegistration: graphs registered through it are built by the panel loader with their
// context, preset, size and labels, and placed like any component.
#include <gtest/gtest.h>

#include <string>

#include "framework/model/base/ccCreate.h"
#include "graphs/GraphRegistration.h"
#include "tests/graphs/GraphTestSupport.h"

using graphtest::TestGraph;
using paneltest::component;

namespace {

/// A graph class whose create takes no object name, as most graphs.
class NamelessGraph : public RZ4Graph {
public:
    NamelessGraph() : RZ4Graph("") {}
    static NamelessGraph* create() { return fw::ccCreate<NamelessGraph>(); }
};

// Writes one panel naming two graph elements and leaves each test to decide which classes stand
// behind the names. Registry entries belong to no fixture object, so TearDown takes both names out
// again; otherwise a later test could load a class registered here.
class GraphRegistrationTest : public graphtest::GraphStageTest {
protected:
    void SetUp() override {
        GraphStageTest::SetUp();
        writePanel("graphs", R"(<Include name="settings_common"/>
            <Panel>
              <LimiterGraph id="limiter" pos="6,4;6,4" tag="9" layer="3" visible="false"/>
              <ZRNGraph id="zrn" pos="3,2;6,4"/>
            </Panel>)");
    }
    void TearDown() override {
        PanelElementRegistry::unregisterElement("LimiterGraph");
        PanelElementRegistry::unregisterElement("ZRNGraph");
        GraphStageTest::TearDown();
    }
};

}  // namespace

TEST_F(GraphRegistrationTest, ALoadedGraphGetsItsContextPresetSizeLabelsAndPlacement) {
    GraphRegistration::registerGraphs();
    // Registration has to come before load, which looks for a class under the element's name.
    // TestGraph has a create that takes an object name and NamelessGraph has none, so one panel
    // covers both ways of making a graph.
    ASSERT_TRUE(GraphRegistration::add<TestGraph>("LimiterGraph"));
    ASSERT_TRUE(GraphRegistration::add<NamelessGraph>("ZRNGraph"));
    EXPECT_FALSE(GraphRegistration::add<TestGraph>("Label"));

    auto panels = load("graphs", "OutputLimiterHigh");
    ASSERT_EQ(panels.size(), 1u);
    auto* limiter = component<TestGraph>(panels[0], "limiter");
    ASSERT_NE(limiter, nullptr) << allDiagnostics();
    EXPECT_EQ(limiter->objectName, "OutputLimiterHigh");
    EXPECT_FALSE(limiter->logX);
    EXPECT_EQ(limiter->xMin, -60.f);
    EXPECT_EQ(limiter->xMinorLines, (std::vector<float>{-50.f, -30.f, -10.f}));
    EXPECT_EQ(limiter->getPreferredSize().width, 512.f);
    EXPECT_EQ(limiter->getContentSize().height, 384.f);
    // Seven of these labels belong to the x axis, as the xLabelValues count in the next test
    // shows, which leaves seven for the other axis.
    ASSERT_EQ(limiter->labelNodes.size(), 14u);
    EXPECT_EQ(static_cast<fw::CCLabelBMFont*>(limiter->labelNodes[0])->getString(), std::string("-60"));
    EXPECT_TRUE(limiter->labelNodes[0]->getPosition().equals(fw::CCPoint(37.f, 45.f)));
    EXPECT_TRUE(limiter->getAnchorPoint().equals(fw::CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(limiter->getPosition().equals(fw::CCPoint(512.f, 384.f)));
    EXPECT_EQ(limiter->getTag(), 9);
    EXPECT_FALSE(limiter->isVisible());
    EXPECT_EQ(limiter->getZOrder(), 3);
    EXPECT_EQ(limiter->getParent(), panels[0].root);

    auto* zrn = component<NamelessGraph>(panels[0], "zrn");
    ASSERT_NE(zrn, nullptr) << allDiagnostics();
    EXPECT_EQ(zrn->objectName, "") << "a graph without an object name ignores the context";
    EXPECT_TRUE(zrn->logX);
    EXPECT_EQ(zrn->xMin, 20.f);
    EXPECT_EQ(zrn->labelNodes.size(), 15u);
    // The zrn element has no visible attribute, so it must come out shown, unlike the limiter with
    // its visible="false".
    EXPECT_TRUE(zrn->isVisible());
}

TEST_F(GraphRegistrationTest, RegisteringAgainReplacesTheEntryAndNeverAppliesItTwice) {
    GraphRegistration::registerGraphs();
    GraphRegistration::registerGraphs();
    ASSERT_TRUE(GraphRegistration::add<NamelessGraph>("LimiterGraph"));
    // The first entry is of another class, so if it survived, the lookup as TestGraph below would
    // fail. The repeated TestGraph entry then looks for work done twice.
    ASSERT_TRUE(GraphRegistration::add<TestGraph>("LimiterGraph"));
    ASSERT_TRUE(GraphRegistration::add<TestGraph>("LimiterGraph"));

    auto panels = load("graphs", "Limiter");
    auto* limiter = component<TestGraph>(panels[0], "limiter");
    ASSERT_NE(limiter, nullptr) << "the last class registered for the name is made";
    // A preset appended twice would give 14 values here and 28 labels below. The child count also
    // catches label nodes left attached after labelNodes was refilled.
    EXPECT_EQ(limiter->xLabelValues.size(), 7u) << "one preset";
    EXPECT_EQ(limiter->labelNodes.size(), 14u);
    EXPECT_EQ(limiter->getChildrenCount(), 14u);
}
