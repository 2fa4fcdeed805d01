// The level knob: its label, the circle and pointer it draws through the renderer, and values that
// have no whole-number form.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/wizard/WizardTestSupport.h"
#include "wizard/KnobAdjust.h"

namespace {

using Command = fw::RecordingRenderer::Command;

class KnobAdjustTest : public wizardtest::WizardStageTest {
protected:
    void SetUp() override {
        WizardStageTest::SetUp();
        knob = KnobAdjust::create();
        ASSERT_NE(knob, nullptr);
        knob->setPosition(512.f, 384.f);
        scene->addChild(knob);
    }
    /// The untextured commands of the next frame.
    std::vector<Command> drawn() {
        renderer.clearCommands();
        step();
        std::vector<Command> out;
        for (Command const& c : renderer.commands())
            if (!c.state.texture) out.push_back(c);
        return out;
    }
    std::string label() const { return knob->getLabel()->getString(); }

    KnobAdjust* knob = nullptr;
};

TEST_F(KnobAdjustTest, DrawsACircleOfRadiusFiftyAndAPointerThreePointsWideAndSmoothed) {
    std::vector<Command> commands = drawn();
    ASSERT_EQ(commands.size(), 2u);
    Command const& circle = commands[0];
    EXPECT_EQ(circle.type, fw::Primitive::LineLoop);
    EXPECT_EQ(circle.vertices.size(), 64u);
    for (fw::RenderVertex const& v : circle.vertices)
        EXPECT_NEAR(std::hypot(v.x - 512.f, v.y - 384.f), 50.f, 1e-3f);
    Command const& pointer = commands[1];
    EXPECT_EQ(pointer.type, fw::Primitive::Lines);
    ASSERT_EQ(pointer.vertices.size(), 2u);
    EXPECT_FLOAT_EQ(pointer.vertices[0].x, 512.f);
    EXPECT_FLOAT_EQ(pointer.vertices[0].y, 384.f);
    for (Command const& c : commands) {
        EXPECT_FLOAT_EQ(c.state.lineWidth, 3.f);
        EXPECT_TRUE(c.state.lineSmooth);
        EXPECT_EQ(c.vertices[0].color, fw::ccc4f(1.f, 1.f, 1.f, 1.f));
    }
    EXPECT_FALSE(renderer.state().lineSmooth) << "smoothing is off again after the knob";
    EXPECT_FLOAT_EQ(renderer.state().lineWidth, 1.f) << "later lines keep their own width";
}

TEST_F(KnobAdjustTest, TheLabelShowsTheTruncatedLevelAndThePointerTurnsClockwise) {
    EXPECT_EQ(label(), "") << "empty before the first level";
    std::vector<Command> before = drawn();
    EXPECT_NEAR(before[1].vertices[1].x - 512.f, -19.13f, 0.01f) << "at first the pointer shows 0";
    EXPECT_NEAR(before[1].vertices[1].y - 384.f, -46.19f, 0.01f);

    const struct {
        float value;
        const char* label;
        float x, y;  // pointer end from the centre
    } cases[] = {
        {0.f, "0%", -19.13f, -46.19f},    {100.f, "100%", 19.13f, -46.19f}, {50.f, "50%", 0.f, 50.f},
        {42.7f, "42%", -19.53f, 46.03f},  {-3.5f, "-3%", -9.95f, -49.f},  // a little past 0, towards down
        {150.f, "150%", -35.36f, 35.36f},
    };
    for (const auto& c : cases) {
        knob->set(c.value);
        EXPECT_EQ(label(), c.label) << c.value;
        EXPECT_FLOAT_EQ(knob->getValue(), c.value);
        std::vector<Command> commands = drawn();
        ASSERT_EQ(commands.size(), 2u);
        EXPECT_NEAR(commands[1].vertices[1].x - 512.f, c.x, 0.01f) << c.value;
        EXPECT_NEAR(commands[1].vertices[1].y - 384.f, c.y, 0.01f) << c.value;
    }
    EXPECT_NEAR(std::atan2(KnobAdjust::pointerEnd(-3.5f).y, KnobAdjust::pointerEnd(-3.5f).x) * 180.0 / M_PI,
                -101.475, 1e-3);
}

TEST_F(KnobAdjustTest, AValueWithoutAWholeNumberFormChangesNothing) {
    knob->set(42.f);
    const float rejected[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              2147483648.f,
                              3e9f,
                              -2147483904.f,
                              std::numeric_limits<float>::max()};
    for (float value : rejected) {
        knob->set(value);
        EXPECT_EQ(label(), "42%") << value;
        EXPECT_FLOAT_EQ(knob->getValue(), 42.f) << value;
    }
    knob->set(-2147483648.f);
    EXPECT_EQ(label(), "-2147483648%") << "the lowest 32-bit integer is still one";
    knob->set(2147483520.f);
    EXPECT_EQ(label(), "2147483520%");
}

TEST_F(KnobAdjustTest, TheLabelStandsBesideTheKnobInTheLargeBoldFont) {
    EXPECT_FLOAT_EQ(knob->getLabel()->getPositionX(), -150.f);
    EXPECT_FLOAT_EQ(knob->getLabel()->getPositionY(), 0.f);
    EXPECT_STREQ(knob->getLabel()->getFntFile(), "Fonts/HelNeueBold30.fnt");
}

}  // namespace
