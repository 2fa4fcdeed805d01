// PNG decoding, textures and sprites.
#include <fstream>

#include "tests/framework/model/FwTestSupport.h"

using namespace fw;

namespace {

// Follows images from PNG bytes to the quads a sprite draws. Tests that need a file write small
// single-colour PNGs into the fixture's temporary directory, then decode them into a CCImage, load
// them through the shared texture cache or build sprites on them. With one colour per file, the
// expected sizes and colours can be worked out by hand. The drawing tests add a sprite to a
// running scene, call step() and then read the commands left in the fixture's renderer.
class ImageTest : public fwtest::FrameworkTest {
protected:
    fwtest::TempDir dir;
};

TEST_F(ImageTest, DecodesRgbaAndRgbPngs) {
    fwtest::writePng(dir.file("rgba.png"), 3, 2, ccc4(10, 20, 30, 128));
    CCImage rgba;
    ASSERT_TRUE(rgba.initWithImageFile(dir.file("rgba.png")));
    EXPECT_EQ(rgba.getWidth(), 3);
    EXPECT_EQ(rgba.getHeight(), 2);
    EXPECT_TRUE(rgba.hasAlpha());
    // Pixels are four bytes in R, G, B, A order, so byte 3 is the alpha of the first pixel.
    EXPECT_EQ(rgba.getData()[3], 128);

    // An RGB PNG written by hand: 1 x 1, colour type 2, one red pixel.
    const unsigned char rgb[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d,
                                 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                                 0x08, 0x02, 0x00, 0x00, 0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00,
                                 0x0c, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0x00,
                                 0x00, 0x03, 0x01, 0x01, 0x00, 0xc9, 0xfe, 0x92, 0xef, 0x00, 0x00, 0x00,
                                 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    CCImage image;
    ASSERT_TRUE(image.initWithImageData(rgb, sizeof rgb));
    EXPECT_FALSE(image.hasAlpha());
    // One pixel takes four bytes even though the source has three channels, so code that walks the
    // data can step by four whatever hasAlpha() says.
    ASSERT_EQ(image.getData().size(), 4u);
    EXPECT_EQ(image.getData()[0], 255);
    EXPECT_EQ(image.getData()[1], 0);
    EXPECT_EQ(image.getData()[3], 255) << "opaque formats decode with full alpha";
}

TEST_F(ImageTest, DamagedOrMissingPngsFailCleanly) {
    fwtest::writePng(dir.file("good.png"), 4, 4, ccc4(1, 2, 3, 4));
    std::ifstream in(dir.file("good.png"), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CCImage image;
    // The cuts leave nothing at all, the 8-byte signature alone, a header chunk that ends one byte
    // into its checksum, and a file without its 12-byte end chunk and the byte before it.
    for (size_t cut : {size_t(0), size_t(8), size_t(30), bytes.size() - 13}) {
        EXPECT_FALSE(image.initWithImageData(bytes.data(), cut)) << cut;
        EXPECT_EQ(image.getWidth(), 0);
    }
    std::vector<char> flipped = bytes;
    flipped[40] ^= 0x55;  // inside the compressed data
    // The length is unchanged here, so the refusal has to come from the content and not from a
    // short buffer.
    EXPECT_FALSE(image.initWithImageData(flipped.data(), flipped.size()));
    EXPECT_FALSE(image.initWithImageFile(dir.file("absent.png")));
    // A file that cannot be loaded shows up as a null pointer from both the cache and the sprite
    // factory, so callers have to test the result before using it.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->addImage(dir.file("absent.png").c_str()), nullptr);
    EXPECT_EQ(CCSprite::create(dir.file("absent.png").c_str()), nullptr);
}

TEST_F(ImageTest, TexturesArePremultipliedAndCachedByPath) {
    fwtest::writePng(dir.file("half.png"), 2, 2, ccc4(200, 100, 50, 128));
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* texture = cache->addImage(dir.file("half.png").c_str());
    ASSERT_NE(texture, nullptr);
    // Equal pointers show that the second request was answered from the cache and made no second
    // texture.
    EXPECT_EQ(cache->addImage(dir.file("half.png").c_str()), texture);
    EXPECT_EQ(texture->getPixelsWide(), 2u);
    EXPECT_EQ(texture->getContentSize(), CCSize(2.f, 2.f));
    EXPECT_EQ(texture->getData()[0], 100);  // 200 * 128 / 255, rounded
    // 100 * 128 / 255 is 50.2, stored as 50. Alpha is not scaled and stays 128.
    EXPECT_EQ(texture->getData()[1], 50);
    EXPECT_EQ(texture->getData()[3], 128);

    // The extra reference keeps the texture alive while the cache lets go of it, so the release()
    // below is what frees it.
    texture->retain();
    cache->removeTexture(texture);
    texture->release();
    ASSERT_EQ(renderer.destroyedTextures().size(), 1u);
    // The texture is gone by now. Its pointer serves only as an address to compare and must not be
    // dereferenced.
    EXPECT_EQ(renderer.destroyedTextures()[0], texture) << "the backend hears of freed textures";
}

TEST_F(ImageTest, ASpritesSizeIsItsPngsSize) {
    // Width and height differ so that swapped axes would be noticed.
    const std::string path = fwtest::writePng(dir.file("button.png"), 37, 21, ccc4(255, 255, 255, 255));
    CCSprite* sprite = CCSprite::create(path.c_str());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), CCSize(37.f, 21.f));
    EXPECT_EQ(sprite->getAnchorPoint(), CCPoint(0.5f, 0.5f));

    // With a rectangle, the content size is the rectangle's 10 x 5 and not the image's 37 x 21.
    // The origin (1, 2) has no part in it.
    CCSprite* part = CCSprite::create(path.c_str(), CCRect(1.f, 2.f, 10.f, 5.f));
    EXPECT_EQ(part->getContentSize(), CCSize(10.f, 5.f));
}

TEST_F(ImageTest, SetTextureFollowsTheWholeImageUnlessTheSpriteWasCut) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    CCTexture2D* small =
        cache->addImage(fwtest::writePng(dir.file("small.png"), 10, 10, ccc4(0, 0, 0, 255)).c_str());
    CCTexture2D* large =
        cache->addImage(fwtest::writePng(dir.file("large.png"), 30, 20, ccc4(0, 0, 0, 255)).c_str());

    // No rectangle is given, so the sprite shows the whole image and its size goes from 10 x 10 to
    // 30 x 20 with the new texture.
    CCSprite* whole = CCSprite::createWithTexture(small);
    whole->setTexture(large);
    EXPECT_EQ(whole->getContentSize(), CCSize(30.f, 20.f));

    // This rectangle is not the whole 10 x 10 image, so it counts as a cut and survives the change
    // of texture, even though it is wider than either image.
    CCSprite* cut = CCSprite::createWithTexture(small, CCRect(0.f, 0.f, 100.f, 5.f));
    cut->setTexture(large);
    EXPECT_EQ(cut->getTextureRect(), CCRect(0.f, 0.f, 100.f, 5.f));

    // A sprite that starts with neither texture nor rectangle takes the full size of the first
    // texture it is given.
    CCSprite* empty = CCSprite::create();
    empty->setTexture(small);
    EXPECT_EQ(empty->getContentSize(), CCSize(10.f, 10.f));
}

TEST_F(ImageTest, SpritesDrawPremultipliedTintedQuads) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(
        fwtest::writePng(dir.file("tile.png"), 8, 4, ccc4(255, 255, 255, 255)).c_str());
    CCScene* scene = runScene();
    // The rectangle is 16 wide on a texture 8 wide, so u runs from 0 to 16 / 8 = 2.
    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(0.f, 0.f, 16.f, 4.f));
    ccTexParams repeat{TexFilter::Linear, TexFilter::Linear, TexWrap::Repeat, TexWrap::ClampToEdge};
    // The parameters end up on the texture itself, where the check below reads them back, so other
    // sprites that share the cached texture are affected too.
    sprite->setTexParameters(repeat);
    // With the anchor at the corner, the left edge lies at x = 10 and the right edge at 10 + 16 =
    // 26. A centred anchor would shift both.
    sprite->setAnchorPoint(CCPointZero);
    sprite->setPosition(10.f, 20.f);
    sprite->setColor(ccc3(255, 0, 0));
    sprite->setOpacity(128);
    scene->addChild(sprite);
    step();

    ASSERT_EQ(renderer.commands().size(), 1u);
    const auto& cmd = renderer.commands()[0];
    EXPECT_EQ(cmd.state.texture, texture);
    EXPECT_EQ(cmd.state.blend, kCCBlendFuncDefault);
    EXPECT_EQ(cmd.state.texture->getTexParameters().wrapS, TexWrap::Repeat);
    // One quad is sent as two triangles of three vertices each.
    ASSERT_EQ(cmd.vertices.size(), 6u);
    float maxU = 0.f, maxX = 0.f;
    for (const auto& v : cmd.vertices) maxU = std::max(maxU, v.u), maxX = std::max(maxX, v.x);
    EXPECT_FLOAT_EQ(maxU, 2.f) << "a rectangle twice the texture's width repeats it";
    EXPECT_FLOAT_EQ(maxX, 26.f);
    // Red is multiplied by the opacity: 255 / 255 * 128 / 255 is about 0.502, the same as alpha.
    EXPECT_NEAR(cmd.vertices[0].color.r, 128.f / 255.f, 1e-6f);
    EXPECT_EQ(cmd.vertices[0].color.g, 0.f);
    EXPECT_NEAR(cmd.vertices[0].color.a, 128.f / 255.f, 1e-6f);

    // Straight alpha keeps the full colour.
    sprite->setOpacityModifyRGB(false);
    step();
    // There is still one command after a second step, so the list holds the latest frame and does
    // not grow.
    ASSERT_EQ(renderer.commands().size(), 1u);
    EXPECT_EQ(renderer.commands()[0].vertices[0].color.r, 1.f);
    EXPECT_NEAR(renderer.commands()[0].vertices[0].color.a, 128.f / 255.f, 1e-6f);
}

TEST_F(ImageTest, ASpriteWithoutATextureDrawsASolidColour) {
    CCScene* scene = runScene();
    CCSprite* sprite = CCSprite::create();
    // Without a texture there is no image to take a size from, so the rectangle has to supply it.
    sprite->setTextureRect(CCRect(0.f, 0.f, 4.f, 3.f));
    sprite->setColor(ccc3(0, 255, 0));
    scene->addChild(sprite);
    step();
    ASSERT_EQ(renderer.commands().size(), 1u);
    EXPECT_EQ(renderer.commands()[0].state.texture, nullptr);
    // The tint is carried by the vertices. Opacity was not touched, so alpha is 1.
    EXPECT_EQ(renderer.commands()[0].vertices[0].color, ccc4f(0.f, 1.f, 0.f, 1.f));
}

}  // namespace
