// Line and Rect: what they hand the renderer.
#include <gtest/gtest.h>

#include "controls/table/Line.h"
#include "controls/table/Rect.h"
#include "framework/model/cocos2d.h"

using namespace fw;

namespace {

// Runs a scene against a recording renderer, so a test can inspect the primitives that a node
// submitted during a frame.
class PrimitivesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts from a new director, so no scene or renderer from an earlier test remains. The
        // renderer is set before anything that may draw.
        CCDirector::purgeSharedDirector();
        CCDirector::sharedDirector()->setRenderer(&renderer);
        ccDrawInit();
        scene = CCScene::create();
        CCDirector::sharedDirector()->runWithScene(scene);
        step();
    }
    void TearDown() override {
        // The director goes while the renderer member still exists. The current-renderer pointer
        // is then cleared, because the renderer is destroyed with the fixture.
        CCDirector::purgeSharedDirector();
        Renderer::setCurrent(nullptr);
    }
    void step() { CCDirector::sharedDirector()->step(1.f / 30.f); }

    RecordingRenderer renderer;
    CCScene* scene = nullptr;
};

TEST_F(PrimitivesTest, ALineDrawsInLightGreyWhateverColourItWasGiven) {
    Line* line = Line::create(CCPoint(10.f, 0.f), CCPoint(10.f, 36.f), ccc4f(1.f, 1.f, 1.f, 1.f));
    line->setPosition(100.f, 200.f);
    scene->addChild(line);
    step();

    ASSERT_EQ(renderer.commands().size(), 1u);
    const auto& cmd = renderer.commands()[0];
    EXPECT_EQ(cmd.type, Primitive::Lines);
    ASSERT_EQ(cmd.vertices.size(), 2u);
    // The vertices arrive in scene coordinates, with the node's position added: 100 + 10 = 110
    // across, 200 + 0 and 200 + 36 = 236 upwards.
    EXPECT_FLOAT_EQ(cmd.vertices[0].x, 110.f);
    EXPECT_FLOAT_EQ(cmd.vertices[0].y, 200.f);
    EXPECT_FLOAT_EQ(cmd.vertices[1].y, 236.f);
    const float grey = 111.f / 255.f;
    for (const auto& v : cmd.vertices) EXPECT_EQ(v.color, ccc4f(grey, grey, grey, 1.f));
    EXPECT_EQ(line->colour, ccc4f(1.f, 1.f, 1.f, 1.f)) << "the stored colour is kept";
}

TEST_F(PrimitivesTest, ARectFillsBetweenItsCornersInTheColourItHoldsAtDrawTime) {
    Rect* rect = Rect::create(CCPoint(2.f, 1.f), CCPoint(99.f, 35.f), ccc4f(0.f, 0.f, 0.f, 0.f));
    scene->addChild(rect);
    step();
    ASSERT_EQ(renderer.commands().size(), 1u);
    EXPECT_EQ(renderer.commands()[0].type, Primitive::TriangleFan);
    EXPECT_FLOAT_EQ(renderer.commands()[0].vertices[0].color.a, 0.f) << "alpha 0 draws nothing visible";

    rect->colour = ccc4FFromccc3B(ccc3(90, 90, 90));
    // The colour is assigned straight to the field, so the redraw is requested separately.
    rect->setNeedsRedraw();
    step();
    // Index 0 is now the new drawing: the recorded commands do not pile up from frame to frame.
    const auto& cmd = renderer.commands()[0];
    ASSERT_EQ(cmd.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(cmd.vertices[0].x, 2.f);
    EXPECT_FLOAT_EQ(cmd.vertices[0].y, 1.f);
    // In the fan, vertex 2 lies diagonally opposite vertex 0, so these two are enough to fix the
    // rectangle.
    EXPECT_FLOAT_EQ(cmd.vertices[2].x, 99.f);
    EXPECT_FLOAT_EQ(cmd.vertices[2].y, 35.f);
    for (const auto& v : cmd.vertices) EXPECT_EQ(v.color, ccc4f(90 / 255.f, 90 / 255.f, 90 / 255.f, 1.f));
}

}  // namespace
