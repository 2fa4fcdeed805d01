// Shared set-up of the graph tests: a minimal graph subclass and a stage with the label font.
#pragma once

#include "../controls/PanelTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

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

/// The last frame's untextured commands of one kind whose first vertex has the colour.
inline std::vector<fw::RecordingRenderer::Command> commandsIn(fw::RecordingRenderer const& renderer,
                                                              fw::Primitive type, fw::ccColor4F colour) {
    std::vector<fw::RecordingRenderer::Command> out;
    for (auto const& cmd : renderer.commands()) {
        if (cmd.type != type || cmd.vertices.empty() || cmd.state.texture) continue;
        fw::ccColor4F v = cmd.vertices[0].color;
        if (std::fabs(v.r - colour.r) < 2e-3f && std::fabs(v.g - colour.g) < 2e-3f &&
            std::fabs(v.b - colour.b) < 2e-3f && std::fabs(v.a - colour.a) < 2e-3f)
            out.push_back(cmd);
    }
    return out;
}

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
