// Sliders: the thumb's hit area, drags and their bounds, the plain slider's range rules, the bound
// slider's writes, aspects, disabled look and range checks, and the compressor-ratio positions.
#include "controls/binding/ControlSVT.h"
#include "controls/bound/OV4CompRatioSlider.h"
#include "controls/bound/OV4Slider.h"
#include "controls/widgets/RZ4Slider.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCSprite.h"
#include "tests/controls/BoundWidgetTestSupport.h"

using namespace boundwidgettest;
using fw::CCPoint;
using fw::CCRect;
using fw::CCSize;
using fwtest::EventLog;

namespace {

// Plays touches at scene points and replies from a unit, then reads the sliders' values and what
// the renderer drew. A plain slider takes its value straight from the touch; a bound one turns the
// touch into a write and moves when the unit answers. The ratio slider adds a table between thumb
// position and written value. All are placed at the same spot, so the touch points can be worked
// out from the value, and sent() is emptied between steps so that each check sees new lines.
const std::string RATIO = R"(\Preset\Comp\SV\Ratio)";
// The wire form of the path, with a doubled leading backslash and an open quote that the tests
// close after the aspect.
const std::string RATIO_Q = R"("\\Preset\Comp\SV\Ratio)";

// The test track is 100 x 10 and the knob 20 x 20, so a slider is 100 x 20; centred on (500, 300)
// its track runs from x 450 to 550 and a value's fraction f puts the knob's centre at 450 + 100 f.
class SliderTest : public WidgetTest {
protected:
    template <typename Slider>
    Slider* place(Slider* slider) {
        // Passes a failed create() on as null, so the calling test can assert on the pointer.
        if (!slider) return nullptr;
        slider->setPosition(CCPoint(500.f, 300.f));
        scene->addChild(slider);
        return slider;
    }
    RZ4Slider* plain(float min, float max, float value) {
        RZ4Slider* slider =
            place(RZ4Slider::create(Assets::sliderBackground, Assets::sliderProgress, Assets::sliderKnob));
        // The range comes before the value because setValue() clamps to it: with the default
        // maximum of 1, a value of 50 set first would end as 1.
        slider->setMinimumValue(min);
        slider->setMaximumValue(max);
        slider->setValue(value);
        return slider;
    }
    OV4Slider* bound(float min, float max, std::string const& sv = RATIO) {
        return place(OV4Slider::create(Assets::sliderBackground, Assets::sliderProgress, Assets::sliderKnob,
                                       Assets::sliderKnobSelected, *manager, path(sv), min, max));
    }
    /// The knob's centre as drawn (with either image), in world points.
    CCPoint knob() {
        // During a drag a bound slider draws its thumb with the selected image, so the ordinary
        // one may yield no commands.
        auto commands = drawnWith(texture(Assets::sliderKnob));
        if (commands.empty()) commands = drawnWith(texture(Assets::sliderKnobSelected));
        const CCRect r = extent(commands);
        return CCPoint(r.getMidX(), r.getMidY());
    }
    /// The progress bar as drawn.
    std::vector<fw::RecordingRenderer::Command> progress() {
        return drawnWith(texture(Assets::sliderProgress));
    }
};

// --- The plain slider ---

TEST_F(SliderTest, OnlyATouchOnTheThumbOrWithinHalfItsWidthAroundItStartsADrag) {
    // The knob at 50 covers x 490..510 and y 290..310; grown by half its width: x 485..515, y 285..315.
    struct Case {
        float x, y;
        bool claimed;
    };
    // Points sit one unit inside and outside each edge of the grown area, and the last two lie on
    // the track well away from the thumb.
    const Case cases[] = {{500, 300, true},  {486, 300, true},  {514, 300, true}, {484, 300, false},
                          {516, 300, false}, {500, 286, true},  {500, 314, true}, {500, 284, false},
                          {500, 316, false}, {460, 300, false}, {540, 300, false}};
    for (const Case& c : cases) {
        RZ4Slider* slider = plain(0, 100, 50);
        EventLog log;
        log.listen(slider);
        down(c.x, c.y);
        up(c.x, c.y);
        // An event stands for a claimed touch; an unclaimed one must leave the log empty.
        EXPECT_EQ(!log.events.empty(), c.claimed) << c.x << "," << c.y;
        if (!c.claimed) {
            EXPECT_FLOAT_EQ(slider->getValue(), 50.f)
                << c.x << "," << c.y << ": the track alone moves nothing";
        }
        // The next slider goes to the same place, so this one must leave the scene or it would
        // answer the next touch too.
        slider->removeFromParentAndCleanup(true);
    }
}

TEST_F(SliderTest, ADragFollowsTheFingerAndStopsAtTheAllowedBounds) {
    RZ4Slider* slider = plain(0, 100, 50);
    down(500, 300);
    EXPECT_TRUE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, 166) << "grey while dragged";
    // x 525 is (525 - 450) / 100 = 0.75 of the track, hence 75 in a range of 0 to 100.
    move(525, 300);
    EXPECT_FLOAT_EQ(slider->getValue(), 75.f);
    EXPECT_NEAR(knob().x, 525.f, 1e-3);
    // Once begun, the drag keeps following outside the track, and the value stops at the end of
    // the range.
    move(900, 300);
    EXPECT_FLOAT_EQ(slider->getValue(), 100.f);
    move(100, 300);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.f);
    up(100, 300);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(slider->getThumbSprite()->getColor().r, 255);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.f);

    slider->setMinimumAllowedValue(10);
    slider->setMaximumAllowedValue(90);
    // x 450 stands for 0, which the allowed minimum raises to 10. The allowed bounds limit touches
    // inside the unchanged range of 0 to 100.
    down(450, 300);
    EXPECT_FLOAT_EQ(slider->getValue(), 10.f);
    move(900, 300);
    EXPECT_FLOAT_EQ(slider->getValue(), 90.f);
    up(900, 300);
}

TEST_F(SliderTest, TheProgressBarRunsFromTheTracksLeftEndToTheThumb) {
    // 5 lies (5 + 10) / 20 = 0.75 of the way through the range, so the thumb and the bar's right
    // end are at 450 + 75 = 525.
    RZ4Slider* slider = plain(-10, 10, 5);
    const CCRect bar = extent(progress());
    EXPECT_NEAR(bar.getMinX(), 450.f, 1e-3);
    EXPECT_NEAR(bar.getMaxX(), 525.f, 1e-3);
    EXPECT_NEAR(knob().x, 525.f, 1e-3);
    EXPECT_NEAR(knob().y, 300.f, 1e-3);
    EXPECT_NEAR(extent(drawnWith(texture(Assets::sliderBackground))).getMinX(), 450.f, 1e-3);
    slider->setValue(40);
    EXPECT_FLOAT_EQ(slider->getValue(), 10.f) << "clamped to the range";
}

TEST_F(SliderTest, APlainSlidersRangeSettersKeepARangeAndItsTouchesGiveZeroUntilTheRangeIsSet) {
    RZ4Slider* slider =
        place(RZ4Slider::create(Assets::sliderBackground, Assets::sliderProgress, Assets::sliderKnob));
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 1.f);
    EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), 0.f);
    down(450, 300);
    // x 550 would give the range's maximum of 1, but the allowed maximum of 0 cuts it down.
    move(550, 300);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.f) << "the allowed bounds are still 0";
    up(550, 300);

    slider->setMaximumValue(5);
    // A minimum that reaches the maximum pushes it to one above, here 6, and lifts the value to 5.
    slider->setMinimumValue(5);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 5.f);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 6.f);
    EXPECT_FLOAT_EQ(slider->getValue(), 5.f);
    // The other direction: a maximum of 2 below the minimum of 5 pulls the minimum down to 2 - 1 =
    // 1, and the value is clamped from 5 to 2.
    slider->setMaximumValue(2);
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), 1.f);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 2.f);
    EXPECT_FLOAT_EQ(slider->getValue(), 2.f);
}

TEST_F(SliderTest, ADisabledPlainSliderFadesItsThumbAndTakesNoTouches) {
    RZ4Slider* slider = plain(0, 100, 50);
    slider->setEnabled(false);
    EXPECT_EQ(alpha(drawnWith(texture(Assets::sliderKnob))), 128);
    // The point is the middle of the thumb, so it is the disabled state and not the hit area that
    // refuses the touch.
    down(500, 300);
    up(500, 300);
    EXPECT_FALSE(slider->isSelected());
    slider->setEnabled(true);
    EXPECT_EQ(alpha(drawnWith(texture(Assets::sliderKnob))), 255);
}

// --- The bound slider ---

TEST_F(SliderTest, ABoundDragWritesEachPositionAndTheThumbMovesOnlyWhenTheUnitAnswers) {
    OV4Slider* slider = bound(0, 100);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(sent(), Lines{"sub " + RATIO_Q + R"(\*")"});
    // The reply carries several forms of one value. This slider works in percent and picks the
    // third, 40, which puts the thumb at 450 + 40 = 490.
    receive("subr " + RATIO_Q + R"(\*" "2:1" "2" "40" "2")");
    EXPECT_FLOAT_EQ(slider->getValue(), 40.f);
    EXPECT_NEAR(knob().x, 490.f, 1e-3);
    EventLog log;
    log.listen(slider);

    down(490, 300);
    // Touching down writes the position at once, even though it equals the value the unit already
    // reported.
    EXPECT_EQ(sent(), Lines{"set " + RATIO_Q + R"(\%" "40")"});
    // These two moves mean 70 and 80. Both fall while the write of 40 is unanswered, so 80
    // replaces 70 and 70 is never sent.
    move(520, 300);
    move(530, 300);
    EXPECT_TRUE(sent().empty()) << "one write in flight; the newest waits";
    EXPECT_FLOAT_EQ(slider->getValue(), 40.f) << "the thumb stays until the unit answers";
    EXPECT_NEAR(knob().x, 490.f, 1e-3);
    EXPECT_TRUE(log.events.empty());

    // The answer frees the line for the waiting 80. It repeats the value already shown, so it
    // causes no valueChanged; the single event below comes from the answer to 80.
    receive("setr " + RATIO_Q + R"(\%" "40")");
    EXPECT_EQ(sent(), Lines{"set " + RATIO_Q + R"(\%" "80")"});
    receive("setr " + RATIO_Q + R"(\%" "80")");
    EXPECT_FLOAT_EQ(slider->getValue(), 80.f);
    EXPECT_NEAR(knob().x, 530.f, 1e-3);
    EXPECT_EQ(log.events, fwtest::Events{"valueChanged"});
    up(530, 300);
    EXPECT_TRUE(sent().empty()) << "the end of a drag writes nothing";
}

TEST_F(SliderTest, TheThumbShowsTheSelectedImageDuringADragOnceAValueHasArrived) {
    OV4Slider* slider = bound(0, 100);
    receive("subr " + RATIO_Q + R"(\*" "2:1" "2" "40" "2")");
    // Touching down is enough to change the image; no movement is needed.
    down(490, 300);
    EXPECT_EQ(slider->getThumbSprite()->getTexture(), texture(Assets::sliderKnobSelected));
    up(490, 300);
    EXPECT_EQ(slider->getThumbSprite()->getTexture(), texture(Assets::sliderKnob));
}

TEST_F(SliderTest, ARangeOfZeroToHundredWorksInPercentAndAnyOtherValidRangeInUnits) {
    struct Case {
        float min, max;
        Tarnhollow::SV_ASPECT_TYPE aspect;
        float shown;  // the subscription's reply below, in the slider's aspect
    };
    // The reply used below holds 2 in units and 40 in percent. The units sliders clamp the 2 to
    // their own range: -60..-10 shows -10, 10..90 shows 10 and -1..1 shows 1.
    const Case cases[] = {
        {0, 100, Tarnhollow::SV_ASPECT_PERCENT, 40}, {0, 99.5f, Tarnhollow::SV_ASPECT_UNITS, 2},
        {1, 100, Tarnhollow::SV_ASPECT_UNITS, 2},    {-60, -10, Tarnhollow::SV_ASPECT_UNITS, -10},
        {10, 90, Tarnhollow::SV_ASPECT_UNITS, 10},   {-1, 1, Tarnhollow::SV_ASPECT_UNITS, 1}};
    int n = 0;
    for (const Case& c : cases) {
        // A state variable of its own per case keeps one slider's mirrored value from reaching the
        // next. The counter has already moved on when the reply is built, hence n - 1 there.
        const std::string sv = RATIO + std::to_string(n++);
        OV4Slider* slider = bound(c.min, c.max, sv);
        ASSERT_NE(slider, nullptr) << c.min << ".." << c.max;
        EXPECT_EQ(slider->getTypedControlSV()->getAspect(), c.aspect) << c.min << ".." << c.max;
        EXPECT_FLOAT_EQ(slider->getMinimumValue(), c.min);
        EXPECT_FLOAT_EQ(slider->getMaximumAllowedValue(), c.max);
        receive("subr " + RATIO_Q + std::to_string(n - 1) + R"(\*" "2:1" "2" "40" "2")");
        EXPECT_FLOAT_EQ(slider->getValue(), c.shown) << c.min << ".." << c.max;
        slider->removeFromParentAndCleanup(true);
    }
}

TEST_F(SliderTest, ABoundSlidersRangeMustKeepItsMinimumBelowItsMaximum) {
    for (auto range : {std::make_pair(20.f, 10.f), std::make_pair(5.f, 5.f)}) {
        EXPECT_EQ(failureOf([&] { bound(range.first, range.second); }), "OV4Meter attempt to set min > max")
            << range.first << ".." << range.second;
    }
    // The range is checked before the path is bound, so a refused slider leaves no connection
    // behind.
    EXPECT_EQ(unit(), nullptr) << "nothing was bound";
    OV4Slider* slider = bound(-60, 0);
    // Unlike the plain slider, which shifts the other bound, a bound slider throws and keeps its
    // old range.
    EXPECT_EQ(failureOf([&] { slider->setMinimumValue(1); }), "OV4Meter attempt to set min > max");
    EXPECT_EQ(failureOf([&] { slider->setMaximumValue(-61); }), "OV4Meter attempt to set max < min");
    EXPECT_FLOAT_EQ(slider->getMinimumValue(), -60.f);
    EXPECT_FLOAT_EQ(slider->getMaximumValue(), 0.f);
    // The allowed minimum moves along with the minimum, so drags stop at the new bound.
    slider->setMinimumValue(-40);
    EXPECT_FLOAT_EQ(slider->getMinimumAllowedValue(), -40.f);
}

TEST_F(SliderTest, ADisabledBoundSliderShowsZeroAFadedThumbAndNoProgressAndTakesNoTouches) {
    OV4Slider* slider = bound(-60, 0);
    EXPECT_EQ(alpha(drawnWith(texture(Assets::sliderKnob))), 100) << "disabled until the unit answers";
    receive("subr " + RATIO_Q + R"(\*" "-30 dB" "-30" "50" "-30")");
    EXPECT_FLOAT_EQ(slider->getValue(), -30.f);
    EXPECT_EQ(alpha(drawnWith(texture(Assets::sliderKnob))), 255);
    EXPECT_EQ(alpha(progress()), 255);
    EventLog log;
    log.listen(slider);
    sent();

    receive("set " + RATIO_Q + R"(\Enabled" "false")");
    // 0 is the top of this range, so disabling moves the thumb from the middle to the right end,
    // and the change from -30 to 0 is announced like any other.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.f);
    EXPECT_EQ(log.events, fwtest::Events{"valueChanged"});
    EXPECT_EQ(alpha(drawnWith(texture(Assets::sliderKnob))), 100);
    EXPECT_EQ(alpha(progress()), 0);
    // Starts at x 550, where the thumb now stands, so the touch would be claimed if the slider
    // were enabled.
    down(550, 300);
    move(500, 300);
    up(500, 300);
    EXPECT_TRUE(sent().empty());

    receive("set " + RATIO_Q + R"(\Enabled" "true")");
    EXPECT_EQ(alpha(drawnWith(texture(Assets::sliderKnob))), 255);
    EXPECT_EQ(alpha(progress()), 255);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.f) << "the old position comes back only with a value";
    // \f carries the value in units, the aspect this slider works in; any new value makes it show
    // a position again.
    receive("set " + RATIO_Q + R"(\f" "-45")");
    EXPECT_FLOAT_EQ(slider->getValue(), -45.f);

    // Uses another state variable, so the -45 mirrored above plays no part.
    OV4Slider* positive = bound(10, 90, RATIO + "B");
    positive->enableControl(false);
    EXPECT_FLOAT_EQ(positive->getValue(), 10.f) << "0 clamped into the range";
}

TEST_F(SliderTest, ASliderBoundToAValueAlreadyMirroredShowsItAtOnce) {
    bound(0, 100);
    receive("subr " + RATIO_Q + R"(\*" "2:1" "2" "40" "2")");
    // The first slider stays in the scene and keeps the mirror alive. Nothing is received after
    // this line, so the second slider must take its value while it is being created.
    OV4Slider* second = bound(0, 100);
    EXPECT_FLOAT_EQ(second->getValue(), 40.f);
    EXPECT_EQ(alpha(progress()), 255);
    EXPECT_TRUE(second->isTouchEnabled());
}

// --- The compressor-ratio slider ---

TEST(CompRatioTable, HoldsTheRatioStepsAsPercentOfTheRange) {
    const std::pair<int, float> entries[] = {
        {0, 0.f},        {1, 0.1010101f},  {10, 1.010101f},  {11, 1.2121212f}, {20, 3.030303f},
        {21, 4.040404f}, {31, 14.141414f}, {32, 19.191919f}, {36, 39.393939f}, {37, 100.f}};
    for (const auto& [index, value] : entries)
        EXPECT_FLOAT_EQ(OV4CompRatioSlider::_ratioValue[index], value) << index;
    // Strictly rising entries are what make a search for the first entry not below a value give
    // one definite position.
    for (int i = 1; i < OV4CompRatioSlider::kPositions; ++i)
        EXPECT_LT(OV4CompRatioSlider::_ratioValue[i - 1], OV4CompRatioSlider::_ratioValue[i]) << i;
}

TEST_F(SliderTest, DraggingTheRatioSliderWritesTheTableEntryOfTheNearestPosition) {
    OV4CompRatioSlider* slider = place(OV4CompRatioSlider::create(
        Assets::sliderBackground, Assets::sliderProgress, Assets::sliderKnob, *manager, path(RATIO), 0, 100));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->getTypedControlSV()->getAspect(), Tarnhollow::SV_ASPECT_PERCENT);
    receive("subr " + RATIO_Q + R"(\*" "1:1" "1" "0" "1")");
    // The location is in the slider's own points: 55 of 100 is 0.55 * 37 = 20.35, rounded to
    // position 20, whose entry is 3.030303.
    EXPECT_EQ(slider->positionForLocation(CCPoint(55, 0)), 20);
    EXPECT_FLOAT_EQ(slider->compRatioValueForLocation(CCPoint(55, 0)), 3.030303f);
    sent();

    struct Case {
        float x;
        const char* written;  // the entry as a Float32 goes on the wire (six decimals at most)
    };
    // Positions come from rounding fraction * 37: x 451 gives 0.37 and so position 0, x 452 gives
    // 0.74 and so position 1, written as 0.10101.
    const Case cases[] = {{450, "0"}, {550, "100"}, {505, "3.030303"}, {451, "0"}, {452, "0.10101"}};
    for (const Case& c : cases) {
        const std::string written = "set " + RATIO_Q + R"(\%" ")" + c.written + "\"";
        // With a range of 0 to 100 on a track 100 long, the value is also the thumb's distance
        // from x 450.
        down(450 + slider->getValue(), 300);
        EXPECT_EQ(sent(), Lines{"set " + RATIO_Q + R"(\%" "0")"}) << c.x << ": the thumb's own position";
        receive("setr " + RATIO_Q + R"(\%" "0")");
        move(c.x, 300);
        EXPECT_EQ(sent(), Lines{written}) << c.x;
        // Must arrive before the touch ends: a write still in flight would hold back the one that
        // up() causes.
        receive("setr " + RATIO_Q + R"(\%" ")" + c.written + "\"");
        up(c.x, 300);
        // Entry 3.030303 puts the thumb at 20 / 37 * 100 = 54.05, which rounds back to position
        // 20, so the same entry is written again.
        EXPECT_EQ(sent(), Lines{written}) << c.x << ": the end writes the entry where the unit put the thumb";
        receive("setr " + RATIO_Q + R"(\%" ")" + c.written + "\"");
        // Returns the thumb to the left end, so the next case again starts with a write of 0.
        receive("set " + RATIO_Q + R"(\%" "0")");
    }
}

TEST_F(SliderTest, AReportedRatioPutsTheThumbAtTheFirstPositionNotBelowIt) {
    OV4CompRatioSlider* slider = place(OV4CompRatioSlider::create(
        Assets::sliderBackground, Assets::sliderProgress, Assets::sliderKnob, *manager, path(RATIO), 0, 100));
    struct Case {
        const char* reported;
        float thumb;
    };
    // A thumb value is position / 37 * 100. 50 lies between entries 36 (39.39) and 37 (100) and
    // goes up to 37; 120 is beyond the table and stays at the last position. 1.0102 is slightly
    // above entry 10 (1.010101) yet still counts as it, while 1.02 moves on to 11: a tiny excess
    // from rounded reports is tolerated.
    const Case cases[] = {
        {"3.0303", 20.f / 37.f * 100.f}, {"50", 100.f}, {"0", 0.f}, {"1.0102", 10.f / 37.f * 100.f},
        {"1.02", 11.f / 37.f * 100.f},   {"120", 100.f}};
    // The subscription's reply comes first because a bound slider is disabled until the unit
    // answers; its 7 percent is none of the cases.
    receive("subr " + RATIO_Q + R"(\*" "x" "1" "7" "1")");
    for (const Case& c : cases) {
        receive("set " + RATIO_Q + R"(\%" ")" + c.reported + "\"");
        EXPECT_NEAR(slider->getValue(), c.thumb, 1e-4) << c.reported;
    }
    // Ties the formula used in the cases to a plain number: position 20 is drawn at about 54,
    // although its entry is about 3.
    EXPECT_NEAR(20.f / 37.f * 100.f, 54.054054f, 1e-4);
}

}  // namespace
