// Shared set-up of the graph tests: a minimal graph subclass and a stage with the label font.
#pragma once

#include "tests/controls/PanelTestSupport.h"

#include <cmath>
#include <string>
#include <vector>

#include "framework/model/base/ccCreate.h"
#include "graphs/RZ4Graph.h"

namespace graphtest {

/// The smallest graph: the base's drawing framed by its own subclass hooks, made the way every
/// graph class makes itself.
class TestGraph : public RZ4Graph {
public:
    explicit TestGraph(std::string const& objectName = "") : RZ4Graph(objectName) {}
    static TestGraph* create(std::string const& objectName) {
        return fw::ccCreate<TestGraph>(fw::ccOwnInit{}, objectName);
    }
    static TestGraph* create() { return fw::ccCreate<TestGraph>(); }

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

/// The last frame's curve strokes (RZ4Graph::_drawPolyline) whose inner colour is `colour`: triangles
/// with per-vertex colours, clear on the outer edges.
inline std::vector<fw::RecordingRenderer::Command> strokesIn(fw::RecordingRenderer const& renderer,
                                                             fw::ccColor4F colour) {
    std::vector<fw::RecordingRenderer::Command> out;
    for (auto const& cmd : renderer.commands()) {
        if (cmd.type != fw::Primitive::Triangles || cmd.vertices.size() < 12 || cmd.state.texture) continue;
        fw::ccColor4F v = cmd.vertices[1].color;
        if (cmd.vertices[0].color.a == 0.f && std::fabs(v.r - colour.r) < 2e-3f &&
            std::fabs(v.g - colour.g) < 2e-3f && std::fabs(v.b - colour.b) < 2e-3f &&
            std::fabs(v.a - colour.a) < 2e-3f)
            out.push_back(cmd);
    }
    return out;
}

/// Bands of triangles across a stroke of that width: edge ramps, and a solid middle when wider than
/// the one-point ramp.
inline size_t strokeBands(float width) {
    return width > 1.f ? 3u : 2u;
}

/// A stroke's centre points, halfway between its two outer edges.
inline std::vector<fw::CCPoint> strokeCentre(fw::RecordingRenderer::Command const& cmd, float width) {
    const size_t per = 6u * strokeBands(width), last = per - 6u;
    std::vector<fw::CCPoint> out;
    auto mid = [](fw::RenderVertex const& a, fw::RenderVertex const& b) {
        return fw::CCPoint((a.x + b.x) / 2.f, (a.y + b.y) / 2.f);
    };
    for (size_t s = 0; s + per <= cmd.vertices.size(); s += per) {
        out.push_back(mid(cmd.vertices[s], cmd.vertices[s + last + 1]));
        if (s + 2 * per > cmd.vertices.size())
            out.push_back(mid(cmd.vertices[s + 5], cmd.vertices[s + last + 2]));
    }
    return out;
}

/// A colour of 8-bit channels as the renderer records it.
inline fw::ccColor4F rgba(fw::ccColor4B c) {
    return {float(c.r) / 255.f, float(c.g) / 255.f, float(c.b) / 255.f, float(c.a) / 255.f};
}

/// The transfer graphs' test frame: 675 x 675 points, so the plot runs 600 x 600 from (45, 45),
/// 10 points a dB, -60 dB at 45 and 0 dB at 645.
const fw::CCSize kDynamicsFrame(675.f, 675.f);
inline float dynamicsNode(float db) {
    return 45.f + 10.f * (db + 60.f);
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
