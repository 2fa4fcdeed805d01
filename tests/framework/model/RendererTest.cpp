// Renderer and drawing helpers: transforms, colours, programs, scissor, state snapshots.
#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

class RendererTest : public fwtest::FrameworkTest {};

// A node that draws with the ccDraw* helpers.
class Drawing : public CCNode {
public:
    void draw() override {
        // Sets the current colour, which the line takes. The filled rectangle carries its own
        // colour as an argument instead.
        ccDrawColor4B(255, 0, 0, 255);
        ccLineWidth(2.f);
        ccDrawLine(CCPoint(0.f, 0.f), CCPoint(10.f, 0.f));
        ccDrawSolidRect(CCPoint(0.f, 0.f), CCPoint(4.f, 2.f), ccc4f(0.f, 1.f, 0.f, 0.5f));
        ccPointSize(3.f);
        ccDrawPoint(CCPoint(1.f, 1.f));
        ccDrawRect(CCPoint(0.f, 0.f), CCPoint(1.f, 1.f));
        ccDrawCircle(CCPoint(0.f, 0.f), 1.f, 0.f, 8, false);
        ccDrawSolidCircle(CCPoint(0.f, 0.f), 1.f, 0.f, 8);
        // An empty polygon must emit nothing, so the seven drawing calls here leave six commands.
        ccDrawPoly(nullptr, 0, false);
    }
};

TEST_F(RendererTest, DrawHelpersEmitTransformedPrimitivesInTheDrawingColour) {
    CCScene* scene = runScene();
    auto* node = new Drawing();
    node->setPosition(100.f, 200.f);
    node->setScale(2.f);
    scene->addChild(node);
    // The scene holds the node from here on, so the reference from new is no longer needed.
    node->release();
    step();

    const auto& cmds = renderer.commands();
    ASSERT_EQ(cmds.size(), 6u);
    const auto& line = cmds[0];
    EXPECT_EQ(line.type, Primitive::Lines);
    ASSERT_EQ(line.vertices.size(), 2u);
    // Vertices are recorded in world space: 100 + 10 * 2 = 120, while y stays at the node's 200.
    EXPECT_FLOAT_EQ(line.vertices[1].x, 120.f);
    EXPECT_FLOAT_EQ(line.vertices[1].y, 200.f);
    EXPECT_EQ(line.vertices[0].color, ccc4f(1.f, 0.f, 0.f, 1.f));
    EXPECT_EQ(line.state.program, "ShaderPosition_uColor");
    // The width stays at the 2 that was set: the node's scale does not widen the line.
    EXPECT_FLOAT_EQ(line.state.lineWidth, 2.f);

    const auto& rect = cmds[1];
    EXPECT_EQ(rect.type, Primitive::TriangleFan);
    ASSERT_EQ(rect.vertices.size(), 4u);
    // Vertex 2 is the corner opposite the origin, (4, 2) in the node: 100 + 4 * 2 = 108 and 200 +
    // 2 * 2 = 204.
    EXPECT_FLOAT_EQ(rect.vertices[2].x, 108.f);
    EXPECT_FLOAT_EQ(rect.vertices[2].y, 204.f);
    EXPECT_EQ(rect.vertices[0].color, ccc4f(0.f, 1.f, 0.f, 0.5f));

    EXPECT_EQ(cmds[2].type, Primitive::Points);
    EXPECT_FLOAT_EQ(cmds[2].state.pointSize, 3.f);
    EXPECT_EQ(cmds[3].type, Primitive::LineLoop);
    // Four corners are enough, because a line loop closes itself. The eight segments of the circle
    // likewise need eight vertices and not nine.
    EXPECT_EQ(cmds[3].vertices.size(), 4u);
    EXPECT_EQ(cmds[4].type, Primitive::LineLoop);
    EXPECT_EQ(cmds[4].vertices.size(), 8u);
    EXPECT_EQ(cmds[5].type, Primitive::TriangleFan);
    // The fan starts on the rim at angle 0, at 100 + 1 * 2, and not at the centre, which would be
    // 100.
    EXPECT_FLOAT_EQ(cmds[5].vertices[0].x, 102.f);
}

TEST_F(RendererTest, TheUniformColourProgramOverridesVertexColours) {
    // No director step runs in this test, so it opens the frame itself before it draws.
    renderer.beginFrame(FrameInfo());
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey("ShaderPosition_uColor");
    ASSERT_NE(program, nullptr);
    const int location = program->getUniformLocationForName("u_color");
    EXPECT_EQ(program->getUniformLocationForName("u_pointSize"), 1);
    EXPECT_EQ(program->getUniformLocationForName("u_other"), -1);
    const float colour[4] = {0.f, 0.f, 1.f, 0.5f};
    program->use();
    program->setUniformLocationWith4fv(location, colour, 1);
    const CCPoint strip[4] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Red at each vertex against a blue uniform, so the recorded colour tells which of the two
    // won.
    const ccColor4F colours[4] = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    Renderer* r = Renderer::current();
    r->setCullFace(false);
    r->drawPrimitives(Primitive::TriangleStrip, strip, colours, 4);
    // The uniform is still set at this point. Changing the program alone must bring the vertex
    // colours back.
    CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor")->use();
    r->drawPrimitives(Primitive::TriangleStrip, strip, colours, 4);

    ASSERT_EQ(renderer.commands().size(), 2u);
    EXPECT_EQ(renderer.commands()[0].vertices[3].color, ccc4f(0.f, 0.f, 1.f, 0.5f));
    EXPECT_EQ(renderer.commands()[0].state.program, "ShaderPosition_uColor");
    EXPECT_EQ(renderer.commands()[1].vertices[3].color, ccc4f(1.f, 0.f, 0.f, 1.f));
    // An unknown key gives null and not a fallback program, so callers have to check before they
    // use it.
    EXPECT_EQ(CCShaderCache::sharedShaderCache()->programForKey("Unknown"), nullptr);
}

TEST_F(RendererTest, OnlyTheUniformColourProgramHasColourAndPointSizeLocations) {
    struct Case {
        const char* program;
        const char* uniform;
        int location;
    };
    // The uniform colour program has its two uniforms at 0 and 1. A name that a program lacks
    // gives -1, the usual answer in OpenGL.
    const Case cases[] = {
        {"ShaderPosition_uColor", "u_color", 0},           {"ShaderPosition_uColor", "u_pointSize", 1},
        {"ShaderPosition_uColor", "u_other", -1},          {"ShaderPositionColor", "u_color", -1},
        {"ShaderPositionColor", "u_pointSize", -1},        {"ShaderPositionTextureColor", "u_color", -1},
        {"ShaderPositionTextureColor", "u_pointSize", -1},
    };
    for (const Case& c : cases) {
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(c.program);
        ASSERT_NE(program, nullptr) << c.program;
        EXPECT_EQ(program->getUniformLocationForName(c.uniform), c.location) << c.program << " " << c.uniform;
    }

    // Setting through the uniform colour program's locations changes nothing on a program without
    // those uniforms.
    renderer.beginFrame(FrameInfo());
    Renderer* r = Renderer::current();
    CCGLProgram* perVertex = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
    perVertex->use();
    // Set to something other than the 9 written below, so that a write through location 1 would
    // show.
    r->setPointSize(2.f);
    const float blue[4] = {0.f, 0.f, 1.f, 1.f};
    // The bare 0 and 1 are valid only on the other program; asking this one for the names gives
    // -1.
    perVertex->setUniformLocationWith4fv(0, blue, 1);
    perVertex->setUniformLocationWith1f(1, 9.f);
    // Using the program once more would bring out values that were stored by the calls above and
    // applied only on use.
    perVertex->use();
    EXPECT_FLOAT_EQ(r->state().pointSize, 2.f);
    // White is the uniform colour nobody has changed; blue would mean that the call had gone
    // through.
    EXPECT_EQ(r->uniformColor(), ccc4f(1.f, 1.f, 1.f, 1.f));
}

TEST_F(RendererTest, NestedScissorsIntersectAndPopRestoresTheOuterOne) {
    renderer.beginFrame(FrameInfo());
    Renderer* r = Renderer::current();
    const CCPoint p[2] = {{0, 0}, {1, 1}};
    // The scissor rectangles are given in the node's space, so this shift moves each of them 10 to
    // the right.
    r->setTransform(CCAffineTransformTranslate(CCAffineTransform(), 10.f, 0.f));
    r->pushScissor(CCRect(0.f, 0.f, 100.f, 100.f));
    r->pushScissor(CCRect(50.f, 50.f, 100.f, 100.f));
    r->drawPrimitives(Primitive::Lines, p, 2, ccc4f(1, 1, 1, 1));
    r->popScissor();
    r->drawPrimitives(Primitive::Lines, p, 2, ccc4f(1, 1, 1, 1));
    r->popScissor();
    r->drawPrimitives(Primitive::Lines, p, 2, ccc4f(1, 1, 1, 1));

    const auto& cmds = renderer.commands();
    ASSERT_EQ(cmds.size(), 3u);
    EXPECT_TRUE(cmds[0].state.scissorEnabled);
    // In the world the outer rectangle spans x 10 to 110 and y 0 to 100, the inner one x 60 to 160
    // and y 50 to 150. They share x 60 to 110 and y 50 to 100.
    EXPECT_EQ(cmds[0].state.scissor, CCRect(60.f, 50.f, 50.f, 50.f));
    EXPECT_EQ(cmds[1].state.scissor, CCRect(10.f, 0.f, 100.f, 100.f));
    EXPECT_FALSE(cmds[2].state.scissorEnabled);
    EXPECT_NE(cmds[0].state, cmds[1].state);
    // With the stack empty the whole state equals a fresh one, so the last pop clears the stored
    // rectangle as well as the flag.
    EXPECT_EQ(cmds[2].state, RenderState());
}

TEST_F(RendererTest, BlendAndSmoothingStateTravelsWithEachCommand) {
    renderer.beginFrame(FrameInfo());
    Renderer* r = Renderer::current();
    const CCPoint p[2] = {{0, 0}, {1, 1}};
    r->setBlendFunc(BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha);
    r->setLineSmooth(true);
    r->drawPrimitives(Primitive::Lines, p, 2, ccc4f(1, 1, 1, 1));
    // These changes come after the first draw. Its command must keep the state it was recorded
    // with, since a renderer that kept only a reference would show the later values in both.
    r->setLineSmooth(false);
    r->setBlendFunc(kCCBlendFuncDefault);
    r->drawPrimitives(Primitive::Lines, p, 2, ccc4f(1, 1, 1, 1));
    ASSERT_EQ(renderer.commands().size(), 2u);
    EXPECT_EQ(renderer.commands()[0].state.blend, kCCBlendFuncAlpha);
    EXPECT_TRUE(renderer.commands()[0].state.lineSmooth);
    EXPECT_EQ(renderer.commands()[1].state.blend, kCCBlendFuncDefault);
    EXPECT_FALSE(renderer.commands()[1].state.lineSmooth);
}

TEST_F(RendererTest, AColourLayerDrawsItsRectangleWithStraightAlpha) {
    CCScene* scene = runScene();
    CCLayerColor* layer = CCLayerColor::create(ccc4(255, 0, 0, 128), 20.f, 10.f);
    layer->setPosition(5.f, 5.f);
    scene->addChild(layer);
    step();
    // The layer is the only thing here that draws; the scene itself adds no command.
    ASSERT_EQ(renderer.commands().size(), 1u);
    const auto& cmd = renderer.commands()[0];
    EXPECT_EQ(cmd.state.blend, kCCBlendFuncAlpha);
    // The far corner is the position plus the size: 5 + 20 = 25 and 5 + 10 = 15.
    EXPECT_FLOAT_EQ(cmd.vertices[2].x, 25.f);
    EXPECT_FLOAT_EQ(cmd.vertices[2].y, 15.f);
    // An alpha byte of 128 becomes 128 / 255, about 0.502. The colour is not multiplied by it
    // beforehand, which is why the layer needs the alpha blend function checked above.
    EXPECT_NEAR(cmd.vertices[0].color.a, 128.f / 255.f, 1e-6f);
}

}  // namespace
