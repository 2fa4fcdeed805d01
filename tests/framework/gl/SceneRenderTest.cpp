// Scenes of framework nodes drawn by the director into the GL renderer, with the generated assets:
// colour layers, a nine-slice button with a bitmap-font title, a TTF label and a clipped region,
// checked by regions of the read-back frame.
#include <gtest/gtest.h>

#include "framework/model/cocos-ext.h"
#include "framework/model/cocos2d.h"
#include "tests/framework/gl/GLTestContext.h"

namespace {

using fw::CCPoint;
using gltest::brightPixels;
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

using SceneRenderTest = gltest::GLSceneTest;

TEST_F(SceneRenderTest, AColourLayerFillsTheScreen) {
    auto frame = drawFrame();
    EXPECT_TRUE(regionIs(frame, 0, 0, 1024, 768, kLayer, 2));
}

TEST_F(SceneRenderTest, ANineSliceButtonKeepsItsCornersUnscaledAndShowsItsBitmapFontTitle) {
    fw::extension::CCScale9Sprite* background = fw::extension::CCScale9Sprite::create("Common/Button.png");
    ASSERT_NE(background, nullptr);
    fw::CCLabelBMFont* title = fw::CCLabelBMFont::create("Connect", "Fonts/HelNeueBold30.fnt");
    ASSERT_NE(title, nullptr);
    fw::extension::CCControlButton* button = fw::extension::CCControlButton::create(title, background);
    ASSERT_NE(button, nullptr);
    button->setPreferredSize(fw::CCSize(300, 80));
    button->setPosition(CCPoint(512, 400));
    scene->addChild(button);
    auto frame = drawFrame();

    // The source image, composited over the layer as the frame shows it.
    fw::CCImage image;
    ASSERT_TRUE(image.initWithImageFile(
        fw::CCFileUtils::sharedFileUtils()->fullPathForFilename("Common/Button.png")));
    const int imageSize = image.getWidth();
    ASSERT_EQ(image.getHeight(), imageSize);
    auto source = [&](int x, int yFromTop) {
        const uint8_t* p = &image.getData()[size_t(yFromTop * imageSize + x) * 4];
        auto over = [&](int channel, int under) {
            return (channel * p[3] + under * (255 - p[3]) + 127) / 255;
        };
        return Rgb{over(p[0], kLayer.r), over(p[1], kLayer.g), over(p[2], kLayer.b)};
    };

    // Each corner cell (a third of the image) appears pixel for pixel at the button's corners,
    // though the button is several times the image's size.
    const int cap = imageSize / 3;
    const float left = 362.f, bottom = 360.f, width = 300.f, height = 80.f;
    for (int corner = 0; corner < 4; ++corner) {
        const bool right = corner & 1, top = corner & 2;
        for (int j = 0; j < cap; ++j)
            for (int i = 0; i < cap; ++i) {
                const float x = left + (right ? width - float(cap) : 0.f) + float(i) + 0.5f;
                const float y = bottom + (top ? height - float(cap) : 0.f) + float(j) + 0.5f;
                const int imageX = (right ? imageSize - cap : 0) + i;
                const int imageY = imageSize - 1 - ((top ? imageSize - cap : 0) + j);
                ASSERT_TRUE(gltest::pointIs(frame, x, y, source(imageX, imageY), 6))
                    << "corner " << corner << ", image pixel (" << imageX << ", " << imageY << ")";
            }
    }

    // The fill shows beside the title and the layer all around the button.
    const fw::CCRect text(512.f - title->getContentSize().width / 2.f,
                          400.f - title->getContentSize().height / 2.f, title->getContentSize().width,
                          title->getContentSize().height);
    ASSERT_GT(text.size.width, 60.f);
    ASSERT_LT(text.getMinX(), 500.f);
    ASSERT_GT(text.getMinX(), left + float(cap) + 12.f);
    const Rgb fill = source(imageSize / 2, imageSize / 2);
    EXPECT_TRUE(
        regionIs(frame, left + float(cap), 380, text.getMinX() - 2.f - left - float(cap), 40, fill, 4));
    EXPECT_TRUE(regionIs(frame, text.getMaxX() + 2.f, 380, left + width - float(cap) - text.getMaxX() - 2.f,
                         40, fill, 4));
    EXPECT_TRUE(regionIs(frame, 0, 0, left - 1.f, 768, kLayer, 2));
    EXPECT_TRUE(regionIs(frame, left + width + 1.f, 0, 1024.f - left - width - 1.f, 768, kLayer, 2));
    EXPECT_TRUE(regionIs(frame, left, bottom + height + 1.f, width, 300, kLayer, 2));
    EXPECT_TRUE(regionIs(frame, left, 0, width, bottom - 1.f, kLayer, 2));

    // The title's glyphs are drawn, bright on the dark fill, and nothing bright lies outside them.
    EXPECT_GT(brightPixels(frame, text, 200), int(text.size.width * text.size.height / 10)) << "title drawn";
    EXPECT_EQ(brightPixels(frame, fw::CCRect(left, bottom, width, text.getMinY() - bottom), 200), 0);
    EXPECT_EQ(
        brightPixels(frame, fw::CCRect(left, text.getMaxY(), width, bottom + height - text.getMaxY()), 200),
        0);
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
