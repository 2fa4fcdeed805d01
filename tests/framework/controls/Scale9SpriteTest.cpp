// Nine-slice sprites: the grid at several sizes, cap insets, image rectangles, and what is drawn.
#include <algorithm>
#include <set>

#include "tests/framework/controls/ControlsTestSupport.h"

using namespace fw;
using namespace fw::extension;

namespace {

// Checks a nine-slice sprite from its geometry up to the command the renderer receives. The
// geometry tests write a PNG, build a sprite from it and read back its quads; a shared helper
// reduces the quads to their distinct x and y edges, so a whole grid can be compared as two short
// lists. The drawing tests put the sprite on the scene and step a frame, since drawing shows only
// in the recording renderer. Positions grow upwards, while the texture's v grows downwards from
// the image's top row.
class Scale9SpriteTest : public fwtest::ControlsTest {
protected:
    /// The distinct x and y edges of the pieces, and checks that no piece is inverted.
    static void edges(CCScale9Sprite* sprite, std::vector<float>& xs, std::vector<float>& ys) {
        // Neighbouring pieces share an edge and the set folds equal values into one, so three
        // columns give four x values. This needs both pieces to reach the shared edge as the same
        // float; a tiny gap would appear as an extra edge.
        std::set<float> x, y;
        for (const ccV2F_C4B_T2F_Quad& q : sprite->getQuads()) {
            EXPECT_GT(q.br.vertices.x, q.bl.vertices.x) << "piece drawn inverted or empty";
            EXPECT_GT(q.tl.vertices.y, q.bl.vertices.y) << "piece drawn inverted or empty";
            // Equality is allowed because a centre cell cut to nothing still yields a stretched
            // piece, whose part of the image has no height.
            EXPECT_LE(q.tl.texCoords.v, q.bl.texCoords.v) << "the image's top must be drawn on top";
            x.insert({q.bl.vertices.x, q.br.vertices.x});
            y.insert({q.bl.vertices.y, q.tl.vertices.y});
        }
        xs.assign(x.begin(), x.end());
        ys.assign(y.begin(), y.end());
    }
};

TEST_F(Scale9SpriteTest, CornersKeepTheirSizeAndShrinkInProportionBelowTheCaps) {
    // A 40 x 20 image whose centre cell is (5, 4, 25, 10): caps left 5, right 10, top 4, bottom 6.
    CCScale9Sprite* sprite =
        CCScale9Sprite::create(image("panel.png", 40, 20).c_str(), CCRectZero, CCRect(5.f, 4.f, 25.f, 10.f));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getOriginalSize(), CCSize(40.f, 20.f));
    EXPECT_EQ(sprite->getContentSize(), CCSize(40.f, 20.f));
    struct Case {
        CCSize size;
        std::vector<float> xs, ys;
        size_t pieces;
    };
    // The caps add up to 15 across and 10 upwards. At 100 x 50 the right cap starts at 100 - 10 =
    // 90 and the top cap at 50 - 4 = 46. At 9 x 5 the left cap becomes 5 * 0.6 = 3 and the bottom
    // one 6 * 0.5 = 3. At 100 x 3 only the height is short, so only that axis shrinks: 6 * 0.3 =
    // 1.8, and three columns by two rows make 6 pieces.
    const Case cases[] = {
        {CCSize(40, 20), {0, 5, 30, 40}, {0, 6, 16, 20}, 9},
        {CCSize(100, 50), {0, 5, 90, 100}, {0, 6, 46, 50}, 9},
        {CCSize(15, 10), {0, 5, 15}, {0, 6, 10}, 4},  // exactly the caps: no centre
        {CCSize(9, 5), {0, 3, 9}, {0, 3, 5}, 4},      // smaller: caps scaled by 9/15 and 5/10
        {CCSize(100, 3), {0, 5, 90, 100}, {0, 1.8f, 3}, 6},
        {CCSize(0, 0), {}, {}, 0},
    };
    for (const Case& c : cases) {
        // One sprite goes through all the sizes, so a result may depend only on the size just set,
        // not on caps shrunk for an earlier one.
        sprite->setPreferredSize(c.size);
        EXPECT_EQ(sprite->getContentSize(), c.size);
        EXPECT_EQ(sprite->getPreferredSize(), c.size);
        std::vector<float> xs, ys;
        edges(sprite, xs, ys);
        // A fatal check, because the loop below would otherwise index past the end of the shorter
        // list.
        ASSERT_EQ(xs.size(), c.xs.size()) << c.size.width << "x" << c.size.height;
        for (size_t i = 0; i < xs.size(); ++i) EXPECT_FLOAT_EQ(xs[i], c.xs[i]) << c.size.width;
        ASSERT_EQ(ys.size(), c.ys.size()) << c.size.width << "x" << c.size.height;
        for (size_t i = 0; i < ys.size(); ++i) EXPECT_FLOAT_EQ(ys[i], c.ys[i]) << c.size.height;
        EXPECT_EQ(sprite->getQuads().size(), c.pieces) << c.size.width << "x" << c.size.height;
    }
}

TEST_F(Scale9SpriteTest, TheCornerPiecesShowTheImageCorners) {
    CCScale9Sprite* sprite =
        CCScale9Sprite::create(image("panel.png", 40, 20).c_str(), CCRectZero, CCRect(5.f, 4.f, 25.f, 10.f));
    sprite->setPreferredSize(CCSize(100.f, 50.f));
    std::vector<ccV2F_C4B_T2F_Quad> quads = sprite->getQuads();
    ASSERT_EQ(quads.size(), 9u);
    // Relies on the order of the pieces: the first is the bottom-left corner and the last the
    // top-right one.
    const ccV2F_C4B_T2F_Quad& bottomLeft = quads.front();
    EXPECT_FLOAT_EQ(bottomLeft.bl.texCoords.u, 0.f);
    EXPECT_FLOAT_EQ(bottomLeft.br.texCoords.u, 5.f / 40.f);
    EXPECT_FLOAT_EQ(bottomLeft.bl.texCoords.v, 1.f) << "the image's bottom row";
    // The bottom cap is 20 - 4 - 10 = 6 rows high, so its upper edge lies 14 rows below the
    // image's top.
    EXPECT_FLOAT_EQ(bottomLeft.tl.texCoords.v, 14.f / 20.f);
    const ccV2F_C4B_T2F_Quad& topRight = quads.back();
    EXPECT_FLOAT_EQ(topRight.tr.texCoords.u, 1.f);
    EXPECT_FLOAT_EQ(topRight.bl.texCoords.u, 30.f / 40.f);
    EXPECT_FLOAT_EQ(topRight.tr.texCoords.v, 0.f) << "the image's top row";
    EXPECT_FLOAT_EQ(topRight.bl.texCoords.v, 4.f / 20.f);
}

TEST_F(Scale9SpriteTest, CapInsetsDefaultToTheCentreThirdAndAreCutToTheImage) {
    struct Case {
        const char* name;
        CCRect caps;
        std::vector<float> xs, ys;
    };
    // Caps are first cut to the 30 x 30 image. (4, 4, 30, 30) leaves 26 x 26, so there is no right
    // or bottom cap and only one inner edge per axis: x = 4 and y = 50 - 4 = 46. (-5, -5, 15, 15)
    // leaves (0, 0, 10, 10), so right and bottom caps of 20 remain. Caps outside the image leave
    // an empty centre at its far corner: the left and top caps take all 30 points.
    const Case cases[] = {
        {"no caps given: the centre third", CCRectZero, {0, 10, 90, 100}, {0, 10, 40, 50}},
        {"caps running past the right and bottom", CCRect(4, 4, 30, 30), {0, 4, 100}, {0, 46, 50}},
        {"caps starting before the image", CCRect(-5, -5, 15, 15), {0, 80, 100}, {0, 20, 50}},
        {"caps entirely outside the image", CCRect(50, 50, 10, 10), {0, 30, 100}, {0, 20, 50}},
    };
    const std::string file = image("square.png", 30, 30);
    for (const Case& c : cases) {
        CCScale9Sprite* sprite = CCScale9Sprite::create(file.c_str(), CCRectZero, c.caps);
        sprite->setPreferredSize(CCSize(100.f, 50.f));
        std::vector<float> xs, ys;
        edges(sprite, xs, ys);
        EXPECT_EQ(xs, c.xs) << c.name;
        EXPECT_EQ(ys, c.ys) << c.name;
    }
}

TEST_F(Scale9SpriteTest, AnImageRectangleLimitsTheTexturePart) {
    CCScale9Sprite* sprite = CCScale9Sprite::create(image("strip.png", 40, 20).c_str(), CCRect(10, 0, 20, 20),
                                                    CCRect(5, 5, 10, 10));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getOriginalSize(), CCSize(20.f, 20.f));
    std::vector<ccV2F_C4B_T2F_Quad> quads = sprite->getQuads();
    ASSERT_EQ(quads.size(), 9u);
    EXPECT_FLOAT_EQ(quads.front().bl.texCoords.u, 10.f / 40.f);
    // Caps count from the rectangle's corner, not the image's: the left cap ends at 10 + 5 = 15 of
    // the texture's 40 columns.
    EXPECT_FLOAT_EQ(quads.front().br.texCoords.u, 15.f / 40.f);
    EXPECT_FLOAT_EQ(quads.back().br.texCoords.u, 30.f / 40.f);
}

TEST_F(Scale9SpriteTest, DrawsTintedQuadsWhereItsTransformPutsThem) {
    CCScale9Sprite* sprite = CCScale9Sprite::create(image("panel.png", 30, 30).c_str());
    sprite->setPreferredSize(CCSize(100.f, 50.f));
    sprite->setPosition(CCPoint(200.f, 100.f));
    sprite->setColor(ccc3(255, 128, 0));
    sprite->setOpacity(128);
    scene->addChild(sprite);

    struct Case {
        const char* name;
        float rotation, scale;
        CCRect box;
    };
    // The position is the sprite's centre: 100 x 50 around (200, 100) starts at (150, 75). A
    // quarter turn swaps the sides around that same point, giving 50 x 100 from (175, 50).
    const Case cases[] = {
        {"plain", 0.f, 1.f, CCRect(150, 75, 100, 50)},
        {"scaled", 0.f, 2.f, CCRect(100, 50, 200, 100)},
        {"turned a quarter", 90.f, 1.f, CCRect(175, 50, 50, 100)},
    };
    for (const Case& c : cases) {
        sprite->setRotation(c.rotation);
        sprite->setScale(c.scale);
        step();
        ASSERT_EQ(renderer.commands().size(), 1u) << c.name << ": nine pieces in one command";
        const RecordingRenderer::Command& command = renderer.commands().front();
        // Two triangles of three vertices for each of the nine pieces.
        EXPECT_EQ(command.vertices.size(), 9u * 6u) << c.name;
        EXPECT_EQ(command.state.texture, sprite->getTexture()) << c.name;
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (const RenderVertex& v : command.vertices) {
            x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
        }
        EXPECT_NEAR(x0, c.box.getMinX(), 1e-3) << c.name;
        EXPECT_NEAR(x1, c.box.getMaxX(), 1e-3) << c.name;
        EXPECT_NEAR(y0, c.box.getMinY(), 1e-3) << c.name;
        EXPECT_NEAR(y1, c.box.getMaxY(), 1e-3) << c.name;
        const ccColor4F& colour = command.vertices.front().color;
        EXPECT_NEAR(colour.r, 128.f / 255.f, 1e-3) << c.name << ": colours are premultiplied";
        // Premultiplying gives (128 / 255) * (128 / 255), about 0.25196, which lies just within
        // the tolerance of 64 / 255, about 0.25098.
        EXPECT_NEAR(colour.g, 64.f / 255.f, 1e-3) << c.name;
        EXPECT_NEAR(colour.b, 0.f, 1e-3) << c.name;
        EXPECT_NEAR(colour.a, 128.f / 255.f, 1e-3) << c.name;
    }
}

TEST_F(Scale9SpriteTest, AMissingImageMakesNoSpriteAndAnEmptyOneDrawsNothing) {
    EXPECT_EQ(CCScale9Sprite::create(dir.file("absent.png").c_str()), nullptr);
    EXPECT_EQ(CCScale9Sprite::create(nullptr), nullptr);
    CCScale9Sprite* empty = CCScale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    empty->setPreferredSize(CCSize(50.f, 50.f));
    scene->addChild(empty);
    step();
    EXPECT_TRUE(renderer.commands().empty());
}

}  // namespace
