// Shared set-up of the graph tests: a minimal graph subclass and a stage with the label font.
#pragma once

#include "../controls/PanelTestSupport.h"

#include <string>

#include "RZ4Graph.h"

namespace graphtest {

/// The smallest graph: the base's drawing framed by its own subclass hooks, made the way every
/// graph class makes itself.
class TestGraph : public RZ4Graph {
public:
    explicit TestGraph(std::string const& objectName = "") : RZ4Graph(objectName) {}
    static TestGraph* create(std::string const& objectName) { return makeGraph<TestGraph>(objectName); }
    static TestGraph* create() { return makeGraph<TestGraph>(); }

    void draw() override {
        RZ4Graph::draw();
        drawFinished();
    }
    using RZ4Graph::_drawLine;
};

/// A running scene, the fixture panels, and the axis label font in the private folder.
class GraphStageTest : public paneltest::PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        font("Fonts/HelNeueMedium15.fnt");
    }
    void TearDown() override {
        loader->layout = 1;
        PanelTest::TearDown();
    }
};

}  // namespace graphtest
