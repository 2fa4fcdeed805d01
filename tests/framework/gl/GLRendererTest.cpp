// The GL renderer drawing into a real (offscreen) context: primitives, state, clipping and merging,
// checked by regions of the read-back frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/gl/ccGLState.h"
#include "framework/model/resources/CCGLProgram.h"
#include "framework/model/resources/CCShaderCache.h"
#include "framework/render/CCDrawingPrimitives.h"
#include "tests/framework/gl/GLTestContext.h"

namespace {

using fw::CCPoint;
using gltest::pointIs;
using gltest::regionIs;
using gltest::Rgb;

const Rgb kBlack{0, 0, 0};
const Rgb kRed{255, 0, 0};
const Rgb kGreen{0, 255, 0};
const Rgb kBlue{0, 0, 255};
const Rgb kWhite{255, 255, 255};

// A one-point line on a whole coordinate may land on either pixel row beside it: look at both,
// across the line (dx, dy is the direction across).
::testing::AssertionResult lineCrosses(const fw::FrameImage& frame, float x, float y, float dx, float dy) {
    // Five samples, half a unit apart, and one hit is enough. Only red is read, so this suits the
    // white lines drawn here but would miss a green or blue one.
    for (float t : {-1.f, -0.5f, 0.f, 0.5f, 1.f})
        if (gltest::colorAt(frame, x + dx * t, y + dy * t).r > 128) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no line drawn across (" << x << ", " << y << ")";
}

// GoogleTest builds a new fixture for each TEST_F, so every test starts with a GLTestContext of
// its own.
class GLRendererTest : public ::testing::Test {
protected:
    gltest::GLTestContext gl;
};

TEST_F(GLRendererTest, ASolidRectangleFillsItsAreaAndLeavesTheBackgroundElsewhere) {
    gl.begin({0.f, 0.f, 1.f, 1.f});
    fw::ccDrawSolidRect(CCPoint(100, 100), CCPoint(300, 200), fw::ccColor4F{1.f, 0.f, 0.f, 1.f});
    auto frame = gl.finish();
    // Checked first, and fatally, because the regions below are laid out for a frame of 1024 x
    // 768.
    ASSERT_EQ(frame.width(), 1024);
    ASSERT_EQ(frame.height(), 768);
    // The regions stop a few units short of the edges, here 102 to 298 within 100 to 300, so the
    // result does not hang on how an edge pixel is rounded.
    EXPECT_TRUE(regionIs(frame, 102, 102, 196, 96, kRed));
    EXPECT_TRUE(regionIs(frame, 0, 0, 95, 768, kBlue));
    EXPECT_TRUE(regionIs(frame, 305, 0, 700, 768, kBlue));
    EXPECT_TRUE(regionIs(frame, 100, 205, 200, 500, kBlue));
}

TEST_F(GLRendererTest, EachDrawingPrimitiveColoursItsShapeAndNotItsSurroundings) {
    gl.begin();
    fw::ccDrawInit();
    // This white holds for the line, point, rectangle and outline circle below, until the colour
    // is changed for the filled circle. The solid polygon is passed its own colour.
    fw::ccDrawColor4B(255, 255, 255, 255);

    // Row 1: a thick line, a large point, a rectangle outline.
    fw::ccLineWidth(5);
    fw::ccDrawLine(CCPoint(50, 700), CCPoint(250, 700));
    fw::ccLineWidth(1);
    fw::ccPointSize(20);
    fw::ccDrawPoint(CCPoint(400, 700));
    fw::ccDrawRect(CCPoint(500, 650), CCPoint(700, 740));
    // Row 2: a concave "U", outline circle, filled circle.
    const CCPoint u[] = {{50, 450},  {250, 450}, {250, 600}, {200, 600},
                         {200, 500}, {100, 500}, {100, 600}, {50, 600}};
    // The notch spans x 100 to 200 and y 500 to 600. A plain fan from the first corner would paint
    // into it: its triangle (50, 450), (250, 450), (250, 600) holds the point (150, 510), which
    // must stay black.
    fw::ccDrawSolidPoly(u, 8, fw::ccColor4F{0.f, 1.f, 0.f, 1.f});
    fw::ccDrawCircle(CCPoint(450, 525), 60, 0, 60, false);
    fw::ccDrawColor4F(1.f, 0.f, 0.f, 1.f);
    fw::ccDrawSolidCircle(CCPoint(700, 525), 60, 0, 60);
    // Row 3: a strip coloured per vertex, red on the left and blue on the right.
    const CCPoint strip[] = {{50, 250}, {50, 350}, {250, 250}, {250, 350}};
    const fw::ccColor4B colors[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}, {0, 0, 255, 255}};
    // The program in use decides whether the colours in the vertices count: this one paints them,
    // while the u_color program in the next test ignores them.
    fw::CCShaderCache::sharedShaderCache()->programForKey(fw::kCCShader_PositionColor)->use();
    fw::ccGLDrawTriangleStrip(strip, colors, 4);
    auto frame = gl.finish();

    EXPECT_TRUE(pointIs(frame, 150, 700, kWhite)) << "line";
    EXPECT_TRUE(pointIs(frame, 150, 712, kBlack)) << "above the line";
    // A point of size 20 centred on (400, 700) reaches from 390 to 410, so this square lies 4
    // inside it; the next check, at y = 720, is 10 beyond its edge.
    EXPECT_TRUE(regionIs(frame, 394, 694, 12, 12, kWhite)) << "point";
    EXPECT_TRUE(pointIs(frame, 400, 720, kBlack)) << "beside the point";
    EXPECT_TRUE(lineCrosses(frame, 600, 650, 0, 1)) << "rectangle bottom edge";
    EXPECT_TRUE(lineCrosses(frame, 500, 700, 1, 0)) << "rectangle left edge";
    EXPECT_TRUE(regionIs(frame, 520, 670, 160, 50, kBlack)) << "inside the outline";
    EXPECT_TRUE(regionIs(frame, 55, 455, 190, 40, kGreen)) << "U base";
    EXPECT_TRUE(regionIs(frame, 55, 505, 40, 90, kGreen)) << "U left arm";
    EXPECT_TRUE(regionIs(frame, 205, 505, 40, 90, kGreen)) << "U right arm";
    EXPECT_TRUE(regionIs(frame, 105, 505, 90, 90, kBlack)) << "inside the U's notch";
    EXPECT_TRUE(lineCrosses(frame, 510, 525, 1, 0)) << "circle outline";
    EXPECT_TRUE(regionIs(frame, 420, 495, 60, 60, kBlack)) << "inside the outline circle";
    EXPECT_TRUE(regionIs(frame, 670, 495, 60, 60, kRed)) << "filled circle";
    EXPECT_TRUE(pointIs(frame, 765, 525, kBlack)) << "outside the filled circle";
    // Red fades to blue over 200 units, so x = 52 to 62 is 1 to 6 percent along: blue runs from
    // about 3 to 15 and red from about 252 to 240. The tolerance of 12 takes in that slope.
    EXPECT_TRUE(regionIs(frame, 52, 255, 10, 90, Rgb{245, 0, 10}, 12)) << "strip left";
    EXPECT_TRUE(regionIs(frame, 238, 255, 10, 90, Rgb{10, 0, 245}, 12)) << "strip right";
}

TEST_F(GLRendererTest, UniformColourProgramPaintsAStripInUColorWhateverTheVertexColours) {
    gl.begin();
    fw::CCGLProgram* program =
        fw::CCShaderCache::sharedShaderCache()->programForKey(fw::kCCShader_Position_uColor);
    // GL uniform calls act on the program in use, so the program is made current before u_color is
    // written.
    program->use();
    program->setUniformsForBuiltins();
    const float green[4] = {0.f, 1.f, 0.f, 1.f};
    program->setUniformLocationWith4fv(program->getUniformLocationForName("u_color"), green, 1);
    const CCPoint strip[] = {{100, 100}, {100, 300}, {400, 100}, {400, 300}};
    // Red on purpose: if the vertex colours got through, the strip would not come out green. The
    // fan further down is given no colours at all and must take u_color too.
    const fw::ccColor4B red[] = {{255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}, {255, 0, 0, 255}};
    fw::ccGLDrawTriangleStrip(strip, red, 4);
    const CCPoint fan[] = {{600, 100}, {800, 100}, {800, 300}, {600, 300}};
    fw::ccGLDrawTriangleFan(fan, 4);
    auto frame = gl.finish();
    EXPECT_TRUE(regionIs(frame, 105, 105, 290, 190, kGreen));
    EXPECT_TRUE(regionIs(frame, 605, 105, 190, 190, kGreen));
    EXPECT_TRUE(regionIs(frame, 420, 100, 160, 200, kBlack));
}

TEST_F(GLRendererTest, ScissorClipsToItsRectangleAndNestedScissorsIntersect) {
    gl.begin();
    fw::Renderer& r = gl.renderer();
    // The rectangle is origin and size, so this one covers x 100 to 500 and y 100 to 400. The
    // fills below span the whole frame, so what shows is the shape of the clip itself.
    r.pushScissor(fw::CCRect(100, 100, 400, 300));
    r.drawSolidRect(CCPoint(0, 0), CCPoint(1024, 768), fw::ccColor4F{1.f, 0.f, 0.f, 1.f});
    r.pushScissor(fw::CCRect(300, 300, 400, 300));  // overlaps the outer one in (300..500, 300..400)
    r.drawSolidRect(CCPoint(0, 0), CCPoint(1024, 768), fw::ccColor4F{0.f, 1.f, 0.f, 1.f});
    // Two pops match the two pushes; the blue rectangle lies outside both clips and shows only if
    // none is left in force.
    r.popScissor();
    r.popScissor();
    r.drawSolidRect(CCPoint(900, 700), CCPoint(1000, 750), fw::ccColor4F{0.f, 0.f, 1.f, 1.f});
    auto frame = gl.finish();
    // Stops at y = 298, below the part that the green fill paints over from y = 300.
    EXPECT_TRUE(regionIs(frame, 102, 102, 396, 196, kRed));
    EXPECT_TRUE(regionIs(frame, 302, 302, 196, 96, kGreen));
    EXPECT_TRUE(regionIs(frame, 0, 0, 95, 768, kBlack)) << "left of the clip";
    // Together with the next region this takes in the parts of the inner scissor that stick out of
    // the outer one, x 500 to 700 and y 400 to 600. They would be green if the inner rectangle
    // replaced the outer instead of being cut by it.
    EXPECT_TRUE(regionIs(frame, 505, 0, 380, 690, kBlack)) << "right of the clip";
    EXPECT_TRUE(regionIs(frame, 100, 405, 400, 290, kBlack)) << "above the clip";
    EXPECT_TRUE(regionIs(frame, 902, 702, 96, 46, kBlue)) << "drawing after the pops is unclipped";
}

TEST_F(GLRendererTest, CullingHidesClockwiseTrianglesOnlyWhileOn) {
    gl.begin();
    const CCPoint clockwise[] = {{100, 100}, {100, 300}, {300, 100}};  // (x up, y up): clockwise
    // Twice the signed area is 200 * 200 = 40000 here and -40000 for the triangle above, so the
    // two face opposite ways.
    const CCPoint counter[] = {{500, 100}, {700, 100}, {500, 300}};
    fw::Renderer& r = gl.renderer();
    fw::ccGLEnableCullFace(true);
    r.drawPrimitives(fw::Primitive::Triangles, clockwise, 3, fw::ccColor4F{1.f, 0.f, 0.f, 1.f});
    r.drawPrimitives(fw::Primitive::Triangles, counter, 3, fw::ccColor4F{0.f, 1.f, 0.f, 1.f});
    // The switch falls between draws of the same primitive type. Each triangle must be drawn with
    // the culling state set before it, even if the renderer gathers primitives before drawing
    // them.
    fw::ccGLEnableCullFace(false);
    const CCPoint clockwiseRight[] = {{800, 100}, {800, 300}, {1000, 100}};
    r.drawPrimitives(fw::Primitive::Triangles, clockwiseRight, 3, fw::ccColor4F{0.f, 0.f, 1.f, 1.f});
    auto frame = gl.finish();
    // Each point is 40 units in from the right-angled corner along both axes, well inside legs of
    // 200.
    EXPECT_TRUE(pointIs(frame, 140, 140, kBlack)) << "culled";
    EXPECT_TRUE(pointIs(frame, 540, 140, kGreen)) << "front-facing";
    EXPECT_TRUE(pointIs(frame, 840, 140, kBlue)) << "culling off";
}

TEST_F(GLRendererTest, StripsKeepTheirWindingWhenUnrolledSoCullingKeepsEveryTriangle) {
    gl.begin();
    fw::ccGLEnableCullFace(true);
    // A counter-clockwise strip: every triangle faces front, the odd ones included.
    const CCPoint strip[] = {{100, 300}, {100, 100}, {300, 300}, {300, 100}, {500, 300}, {500, 100}};
    gl.renderer().drawPrimitives(fw::Primitive::TriangleStrip, strip, 6, fw::ccColor4F{0.f, 1.f, 0.f, 1.f});
    auto frame = gl.finish();
    EXPECT_TRUE(regionIs(frame, 105, 105, 390, 190, kGreen));
}

TEST_F(GLRendererTest, BlendingFollowsTheStateSetBeforeEachPrimitive) {
    gl.begin();
    const fw::ccColor4F halfRed{1.f, 0.f, 0.f, 0.5f};
    fw::Renderer& r = gl.renderer();
    // Source alpha scales the red: 1.0 * 0.5 over black gives about 128. After the reset the
    // source factor is One, so the same colour arrives as full 255.
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
    r.drawSolidRect(CCPoint(100, 100), CCPoint(300, 300), halfRed);
    fw::ccGLBlendResetToCache();  // One, OneMinusSrcAlpha: the colour is taken as premultiplied
    r.drawSolidRect(CCPoint(500, 100), CCPoint(700, 300), halfRed);
    auto frame = gl.finish();
    EXPECT_TRUE(regionIs(frame, 110, 110, 180, 180, Rgb{128, 0, 0}, 3));
    EXPECT_TRUE(regionIs(frame, 510, 110, 180, 180, Rgb{255, 0, 0}, 3));
}

TEST_F(GLRendererTest, LineWidthSetByOneDrawerHoldsForTheLinesThatFollow) {
    gl.begin();
    fw::ccDrawInit();
    // Set once for two lines: drawing the first must not put the width back to 1.
    fw::ccGLLineWidth(3);
    fw::ccDrawLine(CCPoint(100, 400), CCPoint(900, 400));
    fw::ccDrawLine(CCPoint(100, 200), CCPoint(900, 200));  // another node's line, still 3 wide
    fw::ccGLLineWidth(1);
    fw::ccDrawLine(CCPoint(100, 600), CCPoint(900, 600));
    auto frame = gl.finish();
    // Counts lit pixel rows at x = 500, midway along the lines. The half unit puts each of the 13
    // samples in the middle of a row, from y - 5.5 to y + 6.5. Counting, not testing fixed rows,
    // allows for a line that lands on either side of its whole coordinate.
    auto thickness = [&](float y) {
        int lit = 0;
        for (int dy = -6; dy <= 6; ++dy)
            if (gltest::colorAt(frame, 500, y + float(dy) + 0.5f).r > 128) ++lit;
        return lit;
    };
    EXPECT_EQ(thickness(400), 3);
    EXPECT_EQ(thickness(200), 3);
    EXPECT_EQ(thickness(600), 1);
}

TEST_F(GLRendererTest, SmoothPointsAreRoundAndPlainPointsSquare) {
    gl.begin();
    fw::ccDrawInit();
    // A square of 40 reaches 20 from its centre on each axis. The corner checks below are 17 away
    // on both axes, about 24 in a straight line, so they are inside the square but outside a
    // circle of radius 20.
    fw::ccPointSize(40);
    fw::ccDrawPoint(CCPoint(200, 200));
    fw::ccGLEnablePointSmooth(true);
    fw::ccDrawPoint(CCPoint(600, 200));
    fw::ccGLEnablePointSmooth(false);
    auto frame = gl.finish();
    EXPECT_TRUE(pointIs(frame, 200, 200, kWhite));
    EXPECT_TRUE(pointIs(frame, 183, 183, kWhite)) << "square corner";
    EXPECT_TRUE(pointIs(frame, 600, 200, kWhite));
    // 583 - 400 is 183, the same offset from the centre (600, 200) as the square's corner check
    // has from (200, 200).
    EXPECT_TRUE(pointIs(frame, 583, 583 - 400, kBlack)) << "round: the corner stays empty";
}

TEST_F(GLRendererTest, GraphBandsDrawExactlyThePixelsOfTheirOwnTriangles) {
    // Band strips the renderer re-triangulates, overlapping and half transparent, at fractional
    // positions and under a scaled transform; drawn again as plain triangles, the frame must not
    // differ in a single pixel.
    struct Band {
        std::vector<CCPoint> strip;
        fw::ccColor4F colour;
        float scale;
    };
    // Baseline point first in each pair, then the curve point, giving 2 * (columns + 1) points.
    // The curve is a plain function pointer, which the lambdas below convert to because they
    // capture nothing.
    auto band = [](float x0, float dx, int columns, float baseline, float (*curve)(float)) {
        std::vector<CCPoint> strip;
        for (int i = 0; i <= columns; ++i) {
            const float x = x0 + dx * float(i);
            strip.emplace_back(x, baseline);
            strip.emplace_back(x, curve(x));
        }
        return strip;
    };
    const Band bands[] = {
        {band(40.25f, 1.5f, 600, 400.37f, [](float x) { return 400.37f + 150.f * std::sin(x * 0.0133f); }),
         {0.2f, 0.5f, 0.8f, 0.5f},
         1.f},
        {band(100.f, 1.5f, 500, 380.f,
              [](float x) { return 380.f + 200.f * std::exp(-(x - 500.f) * (x - 500.f) / 9000.f); }),
         {0.9f, 0.4f, 0.1f, 0.5f},
         1.f},
        {band(12.3f, 7.3f, 120, 150.f,
              [](float x) { return 150.f + 2.f * x * std::fabs(std::sin(x * 0.05f)); }),
         {0.3f, 0.9f, 0.3f, 0.6f},
         1.f},
        {band(20.f, 1.5f, 400, 200.f,
              [](float x) { return 200.f + std::max(0.f, 90.f * std::sin(x * 0.03f)); }),
         {0.8f, 0.8f, 0.8f, 0.4f},
         1.37f},
    };
    // Both runs share the clear colour, blending, band order and transforms, so only the way the
    // triangles are cut can make the frames differ. With half transparent bands, a pixel painted
    // twice or left out by one run shows as a changed colour.
    auto draw = [&](bool asTriangles) {
        gl.begin({0.05f, 0.1f, 0.15f, 1.f});
        fw::Renderer* r = fw::Renderer::current();
        r->setBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
        for (const Band& b : bands) {
            // The offset of 3.1 and 7.7 keeps edges off whole pixels: the first band starts at x =
            // 43.35. Scale 1.37 widens the last band's columns from 1.5 to about 2.06.
            r->setTransform(fw::CCAffineTransformMake(b.scale, 0.f, 0.f, b.scale, 3.1f, 7.7f));
            if (!asTriangles) {
                r->drawPrimitives(fw::Primitive::TriangleStrip, b.strip.data(), b.strip.size(), b.colour);
                continue;
            }
            std::vector<CCPoint> triangles;
            // Expands the strip one triangle per step, three vertices each: the first band's 1202
            // points become 1200 triangles, or 3600 vertices.
            for (size_t i = 0; i + 2 < b.strip.size(); ++i)
                triangles.insert(triangles.end(), {b.strip[i], b.strip[i + 1], b.strip[i + 2]});
            r->drawPrimitives(fw::Primitive::Triangles, triangles.data(), triangles.size(), b.colour);
        }
        return gl.finish();
    };
    const fw::FrameImage asStrips = draw(false);
    // Read now, because the second run replaces the statistics of the last frame.
    const size_t stripVertices = gl.renderer().lastFrameStats().vertices;
    const fw::FrameImage asTriangles = draw(true);
    // Equal counts would suggest that the strips were merely unrolled into the same triangles, and
    // the pixel comparison would then prove nothing about the new ones.
    ASSERT_NE(stripVertices, gl.renderer().lastFrameStats().vertices) << "the bands were re-triangulated";
    ASSERT_EQ(asStrips.rgba().size(), asTriangles.rgba().size());
    int differing = 0, firstX = -1, firstY = -1, painted = 0;
    // Column 1020 is clear of the bands: the one reaching furthest right, the first, ends at 40.25
    // + 900 + 3.1 = 943.35.
    const fw::FrameImage::Pixel background = asStrips.pixel(1020, 0);
    for (int y = 0; y < asStrips.height(); ++y)
        for (int x = 0; x < asStrips.width(); ++x) {
            const auto a = asStrips.pixel(x, y), b = asTriangles.pixel(x, y);
            if (a.r != background.r || a.g != background.g || a.b != background.b) ++painted;
            if (a.r == b.r && a.g == b.g && a.b == b.b) continue;
            // Only the first mismatch in scan order has its place recorded; the rest are just
            // counted.
            if (differing++ == 0) firstX = x, firstY = y;
        }
    EXPECT_EQ(differing, 0) << "first at column " << firstX << ", row " << firstY << " from the top";
    // Guards against two empty frames passing as equal; the whole frame has 786432 pixels.
    EXPECT_GT(painted, 100000) << "the bands cover much of the frame";
}

TEST_F(GLRendererTest, ConsecutivePrimitivesOfOneStateMergeIntoOneDrawCall) {
    struct Case {
        const char* name;
        void (*draw)();
        int drawCalls;
    };
    // Expected counts follow one rule: a primitive joins the previous one only if both draw with
    // the same state and kind, and a setting splits only the primitives it affects.
    const Case cases[] = {
        {"600 circles as separate line strips",
         [] {
             // Every circle is a line strip of its own, so one draw call also means that strips
             // can share a batch without being joined to each other. 30 columns by 20 rows end at
             // (977, 704), inside the frame.
             fw::ccDrawInit();
             fw::ccGLLineWidth(0.5f);
             for (int i = 0; i < 600; ++i)
                 fw::ccDrawCircle(CCPoint(float(20 + i % 30 * 33), float(20 + i / 30 * 36)), 12, 0, 30,
                                  false);
         },
         1},
        {"2000 solid quads",
         [] {
             // 50 quads to a row make 40 rows; the last one starts at (980, 741) and still fits in
             // the frame.
             for (int i = 0; i < 2000; ++i) {
                 const float x = float(i % 50 * 20), y = float(i / 50 * 19);
                 fw::ccDrawSolidRect(CCPoint(x, y), CCPoint(x + 15, y + 15),
                                     fw::ccColor4F{0.f, 1.f, 0.f, 1.f});
             }
         },
         1},
        {"lines then triangles then lines",
         [] {
             // The two lines share their state but must not be merged past the rectangle between
             // them, as that would change which is painted on top.
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
             fw::ccDrawSolidRect(CCPoint(0, 0), CCPoint(5, 5), fw::ccColor4F{1.f, 1.f, 1.f, 1.f});
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
         },
         3},
        {"a width change splits lines",
         [] {
             // Width belongs to the state of a line batch, so lines on either side of the change
             // need separate calls.
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
             fw::ccGLLineWidth(2);
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
         },
         2},
        {"a width change does not split filled shapes",
         [] {
             // Filled shapes do not use the line width, so the same change between two of them
             // costs no extra call.
             fw::ccDrawSolidRect(CCPoint(0, 0), CCPoint(5, 5), fw::ccColor4F{1.f, 1.f, 1.f, 1.f});
             fw::ccGLLineWidth(2);
             fw::ccDrawSolidRect(CCPoint(10, 0), CCPoint(15, 5), fw::ccColor4F{1.f, 0.f, 1.f, 1.f});
         },
         1},
        {"colour changes travel in the vertices and do not split",
         [] {
             // Each vertex carries its own colour, so lines of different colours still fit in one
             // batch.
             fw::ccDrawColor4F(1.f, 0.f, 0.f, 1.f);
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
             fw::ccDrawColor4F(0.f, 1.f, 0.f, 1.f);
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
         },
         1},
        {"a smoothing change splits lines",
         [] {
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
             fw::ccGLEnableLineSmooth(true);
             fw::ccDrawLine(CCPoint(0, 0), CCPoint(10, 10));
         },
         2},
        {"a blend change splits",
         [] {
             // Blending applies to a whole draw call, so even two identical rectangles cannot
             // share one across the change.
             fw::ccDrawSolidRect(CCPoint(0, 0), CCPoint(5, 5), fw::ccColor4F{1.f, 1.f, 1.f, 1.f});
             fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
             fw::ccDrawSolidRect(CCPoint(0, 0), CCPoint(5, 5), fw::ccColor4F{1.f, 1.f, 1.f, 1.f});
         },
         2},
    };
    for (const auto& c : cases) {
        gl.begin();
        c.draw();
        // Ends the frame directly instead of through finish(), since only the statistics are
        // needed here and no image is examined.
        gl.renderer().endFrame();
        EXPECT_EQ(gl.renderer().lastFrameStats().drawCalls, c.drawCalls) << c.name;
    }
}

}  // namespace
