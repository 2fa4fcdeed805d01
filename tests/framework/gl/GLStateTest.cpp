// The GL-state wrappers and array draws of draw() code, headless: what they set reaches the
// renderer's state and the drawn vertices.
#include <gtest/gtest.h>

#include "framework/gl/ccGLState.h"
#include "framework/model/resources/CCGLProgram.h"
#include "framework/model/resources/CCShaderCache.h"
#include "framework/render/RecordingRenderer.h"

namespace {

using fw::CCPoint;

// Every test body runs with a frame already open on a recording renderer, so each draw can be read
// back from commands() together with its state and vertices.
class GLStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::Renderer::setCurrent(&renderer);
        fw::FrameInfo frame;
        frame.designSize = fw::CCSize(1024, 768);
        renderer.beginFrame(frame);
    }
    // The renderer is a member of the fixture and is destroyed after this, so the current pointer
    // is cleared first and cannot dangle into the next test.
    void TearDown() override { fw::Renderer::setCurrent(nullptr); }
    fw::RecordingRenderer renderer;
};

TEST_F(GLStateTest, UColorPaintsEveryVertexAndPerVertexColoursPassUnderThePositionColorProgram) {
    auto* cache = fw::CCShaderCache::sharedShaderCache();
    fw::CCGLProgram* uColor = cache->programForKey(fw::kCCShader_Position_uColor);
    uColor->use();
    uColor->setUniformsForBuiltins();
    const float half[4] = {0.2f, 0.4f, 0.6f, 0.5f};
    // The expected colour is the four floats given here, which match none of the entries in the
    // colours array below.
    uColor->setUniformLocationWith4fv(uColor->getUniformLocationForName("u_color"), half, 1);
    const CCPoint strip[] = {{0, 0}, {0, 10}, {10, 0}, {10, 10}};
    const fw::ccColor4B colors[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {9, 9, 9, 9}};
    // Passing per-vertex colours here must make no difference: while this program is in use, the
    // uniform decides the colour of every vertex.
    fw::ccGLDrawTriangleStrip(strip, colors, 4);
    fw::ccGLDrawTriangleStrip(strip, 4);

    fw::CCGLProgram* perVertex = cache->programForKey(fw::kCCShader_PositionColor);
    perVertex->use();
    // The arrays are the same as in the first draw, so only the change of program can account for
    // a different result.
    fw::ccGLDrawTriangleStrip(strip, colors, 4);

    const auto& commands = renderer.commands();
    ASSERT_EQ(commands.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(commands[i].type, fw::Primitive::TriangleStrip);
        for (const auto& v : commands[i].vertices)
            EXPECT_EQ(v.color, (fw::ccColor4F{0.2f, 0.4f, 0.6f, 0.5f}));
    }
    EXPECT_EQ(commands[2].state.program, fw::kCCShader_PositionColor);
    // Vertex 1 was given the bytes 0, 255, 0, 255, which become 0, 1, 0, 1 as floats (255 / 255 =
    // 1).
    EXPECT_EQ(commands[2].vertices[1].color, (fw::ccColor4F{0.f, 1.f, 0.f, 1.f}));
}

TEST_F(GLStateTest, GLStateWrappersSetTheStateThatLaterPrimitivesCarry) {
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
    fw::ccGLEnableLineSmooth(true);
    fw::ccGLEnablePointSmooth(true);
    fw::ccGLEnableCullFace(true);
    fw::ccGLLineWidth(0.5f);
    auto* uColor = fw::CCShaderCache::sharedShaderCache()->programForKey(fw::kCCShader_Position_uColor);
    uColor->use();
    // Point size has no wrapper call in this test; it reaches the render state through a uniform
    // of the program in use.
    uColor->setUniformLocationWith1f(uColor->getUniformLocationForName("u_pointSize"), 6.f);
    const CCPoint line[] = {{0, 0}, {5, 5}, {9, 0}};
    fw::ccGLDrawLineStrip(line, 3);
    fw::ccGLBlendResetToCache();
    fw::ccGLEnableLineSmooth(false);
    fw::ccGLEnablePointSmooth(false);
    fw::ccGLEnableCullFace(false);
    // The count limits the draw to the first two of the three points, giving one segment.
    fw::ccGLDrawLines(line, 2);

    const auto& commands = renderer.commands();
    ASSERT_EQ(commands.size(), 2u);
    // Each command must hold the state as it was when drawn: these values are read after
    // everything was switched off again, so a state shared between commands would fail here.
    const fw::RenderState& on = commands[0].state;
    EXPECT_EQ(on.blend, fw::kCCBlendFuncAlpha);
    EXPECT_TRUE(on.lineSmooth);
    EXPECT_TRUE(on.pointSmooth);
    EXPECT_TRUE(on.cullFace);
    EXPECT_FLOAT_EQ(on.lineWidth, 0.5f);
    EXPECT_FLOAT_EQ(on.pointSize, 6.f);
    const fw::RenderState& off = commands[1].state;
    EXPECT_EQ(off.blend, fw::kCCBlendFuncDefault);
    EXPECT_FALSE(off.lineSmooth);
    EXPECT_FALSE(off.pointSmooth);
    EXPECT_FALSE(off.cullFace);
    EXPECT_FLOAT_EQ(off.lineWidth, 0.5f) << "width stays until changed";
}

}  // namespace
