// Scenes of framework nodes drawn by the director into the GL renderer, with the generated assets:
// colour layers, a button image with a bitmap-font title, a TTF label and a clipped region, checked
// by regions of the read-back frame.
#include <gtest/gtest.h>

#include "GLTestContext.h"
#include "cocos2d.h"

namespace {

using fw::CCPoint;
using gltest::colorAt;
using gltest::regionIs;
using gltest::Rgb;

const Rgb kLayer{20, 40, 60};

// Clips its children to its content rectangle, as a scroll view does.
class ClipNode : public fw::CCNode {
public:
    static ClipNode* create(const fw::CCSize& size) {
        auto* node = new ClipNode();
        node->setContentSize(size);
        node->autorelease();
        return node;
    }
    void visit() override {
        fw::Renderer* r = fw::Renderer::current();
        r->pushTransform();
        r->setTransform(fw::CCAffineTransformConcat(nodeToParentTransform(), r->transform()));
        r->pushScissor(fw::CCRect(0, 0, getContentSize().width, getContentSize().height));
        r->popTransform();
        fw::CCNode::visit();
        r->popScissor();
    }
};

// Pixels in the design rectangle whose red, green and blue are all at least `floor`.
int brightPixels(const fw::FrameImage& frame, const fw::CCRect& rect, int floor) {
    int count = 0;
    for (int y = int(rect.getMinY()); y < int(rect.getMaxY()); ++y)
        for (int x = int(rect.getMinX()); x < int(rect.getMaxX()); ++x) {
            const Rgb c = colorAt(frame, float(x) + 0.5f, float(y) + 0.5f);
            if (c.r >= floor && c.g >= floor && c.b >= floor) ++count;
        }
    return count;
}

class SceneRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::CCDirector::purgeSharedDirector();
        fw::CCDirector* director = fw::CCDirector::sharedDirector();
        director->setRenderer(&gl.renderer());
        fw::CCEGLView* view = fw::CCEGLView::sharedOpenGLView();
        view->setFrameSize(float(gl.window().drawableWidth()), float(gl.window().drawableHeight()));
        view->setDesignResolutionSize(1024.f, 768.f, fw::kResolutionNoBorder);
        fw::CCFileUtils::sharedFileUtils()->setResourceRootPath(RZ4_BINARY_DIR "/resources");
        fw::CCFileUtils::sharedFileUtils()->setSearchPaths({"medium", "data"});
        scene = fw::CCScene::create();
        scene->addChild(fw::CCLayerColor::create(fw::ccc4(20, 40, 60, 255), 1024, 768), -10);
        director->runWithScene(scene);
    }
    void TearDown() override {
        fw::CCDirector::purgeSharedDirector();
        fw::Renderer::setCurrent(nullptr);
        fw::CCTextureCache::purgeSharedTextureCache();
        fw::CCBMFontConfiguration::purgeCachedData();
    }
    fw::FrameImage drawFrame() {
        fw::CCDirector::sharedDirector()->step(1.f / 30.f);
        return gl.renderer().readFrame();
    }

    gltest::GLTestContext gl;
    fw::CCScene* scene = nullptr;
};

TEST_F(SceneRenderTest, AColourLayerFillsTheScreen) {
    auto frame = drawFrame();
    EXPECT_TRUE(regionIs(frame, 0, 0, 1024, 768, kLayer, 2));
}

TEST_F(SceneRenderTest, AButtonImageShowsItsBitmapFontTitleInsideItAndNowhereElse) {
    fw::CCSprite* button = fw::CCSprite::create("Common/Button.png");
    ASSERT_NE(button, nullptr);
    button->setScaleX(300.f / button->getContentSize().width);
    button->setScaleY(80.f / button->getContentSize().height);
    button->setPosition(CCPoint(512, 600));
    scene->addChild(button);
    fw::CCLabelBMFont* title = fw::CCLabelBMFont::create("Connect", "Fonts/HelNeueBold30.fnt");
    ASSERT_NE(title, nullptr);
    title->setPosition(CCPoint(512, 600));
    scene->addChild(title);
    auto frame = drawFrame();

    const fw::CCRect text = title->boundingBox();
    ASSERT_GT(text.size.width, 60.f);
    ASSERT_LT(text.size.width, 280.f);
    EXPECT_GT(brightPixels(frame, text, 200), int(text.size.width * text.size.height / 10)) << "title drawn";
    // The button's fill shows beside the title, and the layer beyond the button.
    EXPECT_TRUE(regionIs(frame, 372, 570, 15, 60, Rgb{43, 48, 56}, 6));
    EXPECT_TRUE(regionIs(frame, 640, 570, 15, 60, Rgb{43, 48, 56}, 6));
    EXPECT_TRUE(regionIs(frame, 300, 650, 424, 60, kLayer, 2));
    EXPECT_EQ(brightPixels(frame, fw::CCRect(362, 500, 300, 50), 200), 0) << "nothing bright below";
}

TEST_F(SceneRenderTest, ATrueTypeLabelDrawsInItsColourWithinItsBounds) {
    fw::CCLabelTTF* label = fw::CCLabelTTF::create("Searching for devices", "Arial", 32);
    ASSERT_NE(label, nullptr);
    label->setColor(fw::ccc3(255, 255, 0));
    label->setPosition(CCPoint(512, 300));
    scene->addChild(label);
    auto frame = drawFrame();

    const fw::CCRect box = label->boundingBox();
    ASSERT_GT(box.size.width, 150.f);
    int yellow = 0;
    for (int y = int(box.getMinY()); y < int(box.getMaxY()); ++y)
        for (int x = int(box.getMinX()); x < int(box.getMaxX()); ++x) {
            const Rgb c = colorAt(frame, float(x) + 0.5f, float(y) + 0.5f);
            if (c.r > 200 && c.g > 200 && c.b < 100) ++yellow;
        }
    EXPECT_GT(yellow, int(box.size.width * box.size.height / 20));
    EXPECT_TRUE(regionIs(frame, box.getMinX(), box.getMaxY() + 4, box.size.width, 40, kLayer, 2));
    EXPECT_TRUE(regionIs(frame, box.getMinX(), box.getMinY() - 44, box.size.width, 40, kLayer, 2));
}

TEST_F(SceneRenderTest, AClippedRegionShowsItsContentOnlyInsideTheClip) {
    ClipNode* clip = ClipNode::create(fw::CCSize(200, 150));
    clip->setPosition(CCPoint(100, 100));
    scene->addChild(clip);
    // Content far larger than the clip, scrolled so that it starts left of and below the clip.
    fw::CCLayerColor* content = fw::CCLayerColor::create(fw::ccc4(255, 0, 0, 255), 1024, 768);
    content->setPosition(CCPoint(-300, -300));
    clip->addChild(content);
    auto frame = drawFrame();
    EXPECT_TRUE(regionIs(frame, 102, 102, 196, 146, Rgb{255, 0, 0}, 2));
    EXPECT_TRUE(regionIs(frame, 0, 0, 95, 768, kLayer, 2));
    EXPECT_TRUE(regionIs(frame, 305, 0, 700, 768, kLayer, 2));
    EXPECT_TRUE(regionIs(frame, 100, 255, 200, 500, kLayer, 2));
    EXPECT_TRUE(regionIs(frame, 100, 0, 200, 95, kLayer, 2));
}

}  // namespace
