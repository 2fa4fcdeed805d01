// The kept picture: frames that may redraw only what changed come out pixel for pixel as the same
// frames drawn afresh, whatever changed between them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/framework/gl/GLTestContext.h"

namespace {

using fw::CCPoint;
using fw::ccColor4F;

const ccColor4F kRedFill{1.f, 0.f, 0.f, 1.f};
const ccColor4F kBlueFill{0.f, 0.f, 1.f, 1.f};
const ccColor4F kGreenFill{0.f, 1.f, 0.f, 0.5f};

/// What one frame draws: rectangles and lines, placed by a few numbers the cases change.
struct Scene {
    float redX = 100.f;
    bool extra = false;          // one more rectangle in the middle of the frame
    bool greenFirst = false;     // two overlapping rectangles in the other order
    float clippedX = 600.f;      // a rectangle inside a scissor
    float lineY = 500.f;         // a wide smoothed line
    ccColor4F clear{0.f, 0.f, 0.f, 1.f};

    void draw(fw::Renderer& r) const {
        r.drawSolidRect(CCPoint(0.f, 0.f), CCPoint(1024.f, 200.f), kBlueFill);
        r.drawSolidRect(CCPoint(redX, 250.f), CCPoint(redX + 40.f, 290.f), kRedFill);
        if (extra) r.drawSolidRect(CCPoint(700.f, 250.f), CCPoint(760.f, 300.f), kBlueFill);
        const auto red = [&] { r.drawSolidRect(CCPoint(400.f, 320.f), CCPoint(460.f, 380.f), kRedFill); };
        const auto green = [&] { r.drawSolidRect(CCPoint(430.f, 350.f), CCPoint(490.f, 410.f), kGreenFill); };
        if (greenFirst) {
            green();
            red();
        } else {
            red();
            green();
        }
        r.pushScissor(fw::CCRect(550.f, 550.f, 100.f, 100.f));
        r.drawSolidRect(CCPoint(clippedX, 560.f), CCPoint(clippedX + 80.f, 640.f), kRedFill);
        r.popScissor();
        r.setLineWidth(3.f);
        r.setLineSmooth(true);
        const CCPoint line[2] = {CCPoint(100.f, lineY), CCPoint(900.f, lineY + 30.f)};
        r.drawPrimitives(fw::Primitive::Lines, line, 2, kRedFill);
        r.setLineSmooth(false);
        r.setLineWidth(1.f);
    }
};

class KeptPictureTest : public ::testing::Test {
protected:
    fw::FrameImage drawn(const Scene& scene, bool onlyWhatChanged) {
        fw::FrameInfo frame = gl.frameInfo(scene.clear);
        frame.onlyWhatChanged = onlyWhatChanged;
        gl.renderer().beginFrame(frame);
        scene.draw(gl.renderer());
        return gl.finish();
    }
    gltest::GLTestContext gl;
};

TEST_F(KeptPictureTest, FramesRedrawnWhereTheyChangedMatchTheSameFramesDrawnAfresh) {
    struct Case {
        const char* change;
        std::function<void(Scene&)> apply;
    };
    const Case cases[] = {
        {"nothing yet", [](Scene&) {}},
        {"a rectangle moved", [](Scene& s) { s.redX = 300.f; }},
        {"nothing", [](Scene&) {}},
        {"a rectangle added", [](Scene& s) { s.extra = true; }},
        {"the rectangle removed", [](Scene& s) { s.extra = false; }},
        {"two overlapping rectangles swapped", [](Scene& s) { s.greenFirst = true; }},
        {"a clipped rectangle moved", [](Scene& s) { s.clippedX = 520.f; }},
        {"a smoothed line moved", [](Scene& s) { s.lineY = 450.f; }},
        {"the clear colour", [](Scene& s) { s.clear = ccColor4F{0.2f, 0.2f, 0.2f, 1.f}; }},
    };
    Scene scene;
    drawn(scene, true);
    for (const Case& c : cases) {
        c.apply(scene);
        const fw::FrameImage kept = drawn(scene, true);
        const int drawCalls = gl.renderer().lastFrameStats().drawCalls;
        const fw::FrameImage afresh = drawn(scene, false);
        ASSERT_FALSE(kept.empty());
        EXPECT_TRUE(kept.rgba() == afresh.rgba()) << c.change;
        if (std::string(c.change) == "nothing") {
            EXPECT_EQ(drawCalls, 0) << "an unchanged frame draws nothing";
        }
        // Drawn afresh after, so the next kept frame starts from the afresh one: draw it kept again.
        drawn(scene, true);
    }
}

}  // namespace
