// Buttons: the plain button's state and background rules, the bound on/off and select-one buttons,
// the bump button, and the disabled look, against the real mirror and the recording renderer.
#include "controls/binding/ControlSVT.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ButtonBump.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "tests/controls/BoundWidgetTestSupport.h"

using namespace boundwidgettest;
using fw::CCPoint;
using fw::CCSize;
using fw::extension::CCControlStateDisabled;
using fw::extension::CCControlStateHighlighted;
using fw::extension::CCControlStateNormal;
using fw::extension::CCControlStateSelected;
using fw::extension::CCScale9Sprite;
using fwtest::EventLog;
using fwtest::FakeLabel;

namespace {

const std::string MUTE = R"(\Preset\Zrn\SV\Mute)";
/// The quoted path of MUTE as the unit and the mirror write it; the suffix and the closing quote follow.
const std::string MUTE_Q = R"("\\Preset\Zrn\SV\Mute)";

/// The unit's answer to a subscription, with the value in every aspect.
std::string subscribed(std::string const& q, std::string const& value) {
    // q must still have its quote open, as MUTE_Q has, because \*" closes it here. For MUTE_Q and
    // "1" the line ends in \Mute\*" "1" "1" "1" "1". With the same value in all four places, a
    // test need not care which aspect the button reads.
    return "subr " + q + R"(\*" ")" + value + R"(" ")" + value + R"(" ")" + value + R"(" ")" + value + "\"";
}

// Buttons here carry FakeLabel titles, so the two background images are what tells the looks apart
// in the drawn frames.
class ButtonTest : public WidgetTest {
protected:
    /// A bound on/off button with a normal and a highlighted (lit) background, 100 x 40 at `at`.
    OV4Button* bound(double off, double on, CCPoint at = CCPoint(200.f, 200.f),
                     std::string const& sv = MUTE) {
        // Different off and on values make a toggle; equal ones make a select-one button, which
        // writes the same value on each press. Creation also subscribes to the path, so a line is
        // waiting in sent() afterwards if this is the path's first binding.
        OV4Button* button = OV4Button::create(
            FakeLabel::create("Mute"), CCScale9Sprite::create(Assets::button), *manager, path(sv), off, on);
        // Null is passed on, so that a test can assert on it instead of crashing in the setup
        // below.
        if (!button) return nullptr;
        button->setBackgroundSpriteForState(CCScale9Sprite::create(Assets::buttonHighlighted),
                                            CCControlStateHighlighted);
        button->setPreferredSize(CCSize(100.f, 40.f));
        button->setPosition(at);
        // The button is autoreleased, and the scene keeps it alive from here. It must also be in
        // the scene to be drawn and to get touches.
        scene->addChild(button);
        return button;
    }
    /// Frames enough for the 0.05 s zoom to end.
    void settle() {
        // Five frames of 0.02 s make 0.1 s, twice the length of the zoom.
        for (int i = 0; i < 5; ++i) step(0.02f);
    }
    // Asks for both the picture and the value, and draws a frame to do so. The picture is searched
    // for in the whole frame, so with a second lit button in the scene the answer would no longer
    // be about this one.
    bool lit(OV4Button* button) {
        return !drawnWith(texture(Assets::buttonHighlighted)).empty() && button->isOn();
    }
};

// --- The plain button ---

TEST_F(ButtonTest, APlainButtonsStateFollowsItsFlagsAndTheBackgroundFollowsTheFlagsWhileEnabled) {
    // Not among the fixture's images, so it is written here, before a sprite loads it. With a
    // separate image for each of the four states, the texture alone tells which background is
    // showing.
    png("Common/ButtonDisabled.png", 30, 30);
    RZ4ControlButton* button =
        RZ4ControlButton::create(FakeLabel::create("Go"), CCScale9Sprite::create(Assets::button));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->getZoomOnTouchDown());
    button->setBackgroundSpriteForState(CCScale9Sprite::create(Assets::buttonHighlighted),
                                        CCControlStateHighlighted);
    button->setBackgroundSpriteForState(CCScale9Sprite::create(Assets::buttonOn), CCControlStateSelected);
    button->setBackgroundSpriteForState(CCScale9Sprite::create("Common/ButtonDisabled.png"),
                                        CCControlStateDisabled);
    button->setPreferredSize(CCSize(100.f, 40.f));
    button->setPosition(CCPoint(200.f, 200.f));
    scene->addChild(button);

    // Each step is applied to the button as the previous steps left it.
    struct Step {
        const char* what;
        char op;  // e(nable) s(elect) h(ighlight)
        bool on;
        unsigned int state;
        const char* shown;
    };
    // The order matters, as flags carry over. For example, select then highlight shows the
    // highlight, and removing the highlight falls back to selected because that flag is still set.
    // By the time the button is enabled again, both flags have been cleared while it was disabled,
    // so it comes back as normal.
    const Step steps[] = {
        {"select", 's', true, CCControlStateSelected, Assets::buttonOn},
        {"highlight while selected", 'h', true, CCControlStateHighlighted, Assets::buttonHighlighted},
        {"unhighlight returns to selected", 'h', false, CCControlStateSelected, Assets::buttonOn},
        {"disable", 'e', false, CCControlStateDisabled, "Common/ButtonDisabled.png"},
        {"unselect while disabled keeps disabled", 's', false, CCControlStateDisabled,
         "Common/ButtonDisabled.png"},
        // While disabled the image is the one of the state asked for, whatever the flags say.
        {"highlight while disabled", 'h', true, CCControlStateHighlighted, Assets::buttonHighlighted},
        {"unhighlight while disabled leaves the state", 'h', false, CCControlStateHighlighted,
         Assets::buttonHighlighted},
        {"enable follows the flags", 'e', true, CCControlStateNormal, Assets::button},
        {"highlight", 'h', true, CCControlStateHighlighted, Assets::buttonHighlighted},
        {"unselect while highlighted leaves the state", 's', false, CCControlStateHighlighted,
         Assets::buttonHighlighted},
        {"unhighlight", 'h', false, CCControlStateNormal, Assets::button},
    };
    for (const Step& s : steps) {
        if (s.op == 'e') button->setEnabled(s.on);
        if (s.op == 's') button->setSelected(s.on);
        if (s.op == 'h') button->setHighlighted(s.on);
        EXPECT_EQ(button->getState(), s.state) << s.what;
        // The first check looks at the sprite the button holds, the next at what was really drawn:
        // one command with that texture.
        EXPECT_EQ(button->getBackgroundSprite()->getTexture(), texture(s.shown)) << s.what;
        EXPECT_EQ(drawnWith(texture(s.shown)).size(), 1u) << s.what;
        // Opacity follows the enabled flag and not the state: the row that highlights a disabled
        // button shows the highlighted image, yet at 100.
        EXPECT_EQ(alpha(drawnWith(texture(s.shown))), button->isEnabled() ? 255 : 100) << s.what;
    }
}

TEST_F(ButtonTest, APlainButtonZoomsOnlyWhenAskedAndOnlyWhileEnabledAndNotSelected) {
    RZ4ControlButton* button =
        RZ4ControlButton::create(FakeLabel::create("Go"), CCScale9Sprite::create(Assets::button));
    scene->addChild(button);
    button->setHighlighted(true);
    settle();
    EXPECT_FLOAT_EQ(button->getScale(), 1.f) << "zoom is off after creation";

    button->setZoomOnTouchDown(true);
    // The button is already highlighted from the first part. The call must start the zoom all the
    // same, so setHighlighted may not return early when the flag is unchanged.
    button->setHighlighted(true);
    settle();
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    // Selected after the zoom has ended at 1.1, so the next highlight has to bring the scale back
    // to 1 and not merely refrain from growing.
    button->setSelected(true);
    button->setHighlighted(true);
    settle();
    EXPECT_FLOAT_EQ(button->getScale(), 1.f);
}

// --- The bound on/off button ---

TEST_F(ButtonTest, ABoundToggleWritesOneAndZeroAndLightsOnlyWhenTheUnitAnswers) {
    OV4Button* button = bound(0, 1);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(sent(), Lines{"sub " + MUTE_Q + R"(\*")"});
    // The button is still disabled at this point, as no value has arrived. The press is lost, not
    // kept for later: the answer below is followed by one write, that of the next touch.
    tap(200.f, 200.f);
    EXPECT_TRUE(sent().empty()) << "nothing is written before the unit answers";

    receive(subscribed(MUTE_Q, "0"));
    EXPECT_FALSE(lit(button));
    down(200.f, 200.f);
    EXPECT_EQ(sent(), Lines{"set " + MUTE_Q + R"(\f" "1")"}) << "the write goes out on touch-down";
    EXPECT_FALSE(lit(button)) << "a touch neither lights nor highlights it";
    // The release writes nothing, so one tap makes one write.
    up(200.f, 200.f);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(lit(button));

    receive("setr " + MUTE_Q + R"(\f" "1")");
    EXPECT_TRUE(lit(button));
    // On a bound button the highlighted state stands for the reported value and not for a finger,
    // which is why it holds here with no touch down.
    EXPECT_EQ(button->getState(), CCControlStateHighlighted);
    tap(200.f, 200.f);
    EXPECT_EQ(sent(), Lines{"set " + MUTE_Q + R"(\f" "0")"});
    EXPECT_TRUE(lit(button)) << "still lit until the unit reports 0";
    receive("setr " + MUTE_Q + R"(\f" "0")");
    EXPECT_FALSE(lit(button));
    EXPECT_EQ(button->getState(), CCControlStateNormal);
}

TEST_F(ButtonTest, ASelectOneGroupWritesEachButtonsOwnValueAndLightsTheOneTheUnitReports) {
    const std::string MODE = R"(\Preset\Zrn\SV\Mode)";
    const std::string QM = R"("\\Preset\Zrn\SV\Mode)";
    // Both buttons share one path and differ in their value. Off equals on in each, so a press can
    // never write the other's value or a 0.
    OV4Button* two = bound(2, 2, CCPoint(200.f, 200.f), MODE);
    OV4Button* three = bound(3, 3, CCPoint(400.f, 200.f), MODE);
    // One answer serves both buttons, since they are bound to the same variable.
    receive(subscribed(QM, "2"));
    EXPECT_TRUE(two->isOn());
    EXPECT_FALSE(three->isOn());
    sent();

    tap(400.f, 200.f);
    EXPECT_EQ(sent(), Lines{"set " + QM + R"(\f" "3")"});
    // The single report turns one button on and the other off; the buttons do not know of each
    // other.
    receive("setr " + QM + R"(\f" "3")");
    EXPECT_FALSE(two->isOn());
    EXPECT_TRUE(three->isOn());
    EXPECT_EQ(drawnWith(texture(Assets::buttonHighlighted)).size(), 1u) << "exactly one is lit";

    tap(400.f, 200.f);
    EXPECT_EQ(sent(), Lines{"set " + QM + R"(\f" "3")"}) << "the lit one writes its value again";
}

TEST_F(ButtonTest, AnOnValueLightsWhenTheReportedValueMatchesItAtFloatPrecision) {
    struct Case {
        double on;
        const char* reported;
        bool lit;
    };
    // The value is compared as a float. As a float 0.1 is about 0.1000000015, which differs from
    // the double 0.1, so a comparison in double would leave that button dark. The last case guards
    // the other side: floats near 1 lie about 0.0000001 apart, so 1.0001 stays distinct from 1.
    const Case cases[] = {{0.1, "0.1", true}, {0.3, "0.3", true},  {-2.5, "-2.5", true},
                          {1, "1", true},     {0.1, "0.2", false}, {1, "1.0001", false}};
    int n = 0;
    for (const Case& c : cases) {
        // Each case has a variable of its own, so no value mirrored for an earlier case can light
        // the new button. The counter moves on here, hence the n - 1 in the next line: both name
        // the same variable.
        const std::string sv = R"(\Preset\Zrn\SV\Level)" + std::to_string(n++);
        const std::string q = R"("\\Preset\Zrn\SV\Level)" + std::to_string(n - 1);
        OV4Button* button = bound(0, c.on, CCPoint(200.f, 200.f), sv);
        receive(subscribed(q, c.reported));
        EXPECT_EQ(button->isOn(), c.lit) << c.on << " against " << c.reported;
        EXPECT_EQ(button->isHighlighted(), c.lit) << c.on << " against " << c.reported;
        button->removeFromParentAndCleanup(true);
    }
}

TEST_F(ButtonTest, TheFirstDeliveryAfterBindingSendsNoValueChangedEventAndLaterOnesDo) {
    OV4Button* button = bound(0, 1);
    EventLog log;
    button->addTargetWithActionForControlEvents(&log, cccontrol_selector(EventLog::onEvent),
                                                fw::extension::CCControlEventValueChanged);
    receive(subscribed(MUTE_Q, "1"));
    // Shows that the first value did arrive, so the empty log means a silent delivery and not a
    // missing one.
    EXPECT_TRUE(button->hasValue());
    EXPECT_TRUE(log.events.empty());
    // The value goes from 1 to 0 and back to 1, so each line is a real change and gives one event.
    receive("set " + MUTE_Q + R"(\f" "0")");
    receive("set " + MUTE_Q + R"(\f" "1")");
    EXPECT_EQ(log.events, (fwtest::Events{"valueChanged", "valueChanged"}));
    EXPECT_EQ(log.lastSender, button);
}

TEST_F(ButtonTest, AButtonBoundToAValueAlreadyMirroredShowsItAtOnce) {
    bound(0, 1);
    receive(subscribed(MUTE_Q, "1"));
    // No line is received after this, so the value can come only from the mirror, during creation.
    // Without that the button would stay disabled, waiting for an answer.
    OV4Button* second = bound(0, 1, CCPoint(400.f, 200.f));
    EXPECT_TRUE(second->isOn());
    EXPECT_TRUE(second->isHighlighted());
    EXPECT_TRUE(second->isEnabled());
    EXPECT_EQ(second->getOpacity(), 255);
    EXPECT_TRUE(second->hasValue());
}

TEST_F(ButtonTest, ADisabledButtonIsDrawnAtOpacity100TakesNoTouchesAndKeepsItsLook) {
    OV4Button* button = bound(0, 1);
    EXPECT_EQ(alpha(drawnWith(texture(Assets::button))), 100) << "disabled until the unit answers";
    receive(subscribed(MUTE_Q, "1"));
    EXPECT_EQ(alpha(drawnWith(texture(Assets::buttonHighlighted))), 255);
    sent();

    struct Case {
        const char* what;
        std::string off, on;
    };
    // Two ways to lose the control: an Enabled flag set to false, and the end of the subscription.
    // Each case ends with the button enabled and on, which is the state the next one starts from.
    const Case cases[] = {
        {"the unit disables it", "set " + MUTE_Q + R"(\Enabled" "false")",
         "set " + MUTE_Q + R"(\Enabled" "true")"},
        {"the unit drops it", "unsub " + MUTE_Q + R"(\*")", "subr " + MUTE_Q + R"(\*" "1" "1" "1" "1")"},
    };
    for (const Case& c : cases) {
        receive(c.off);
        EXPECT_FALSE(button->isEnabled()) << c.what;
        EXPECT_EQ(button->getState(), CCControlStateDisabled) << c.what;
        // The value is still on, but the disabled state decides the picture. bound sets no
        // background for that state, so the normal one is shown.
        EXPECT_EQ(alpha(drawnWith(texture(Assets::button))), 100) << c.what << ": the disabled state's image";
        tap(200.f, 200.f);
        EXPECT_TRUE(sent().empty()) << c.what;
        // The value is changed behind the disabled button, which must keep the one it had.
        receive("set " + MUTE_Q + R"(\f" "0")");
        EXPECT_TRUE(button->isOn()) << c.what << ": no values reach it while disabled";
        // Puts the value back to 1 before the button returns. In the first case the line that
        // enables it carries no value, so the button takes up what was sent here; in the second
        // the new answer brings its own 1.
        receive("set " + MUTE_Q + R"(\f" "1")");
        receive(c.on);
        EXPECT_TRUE(button->isEnabled()) << c.what;
        EXPECT_EQ(alpha(drawnWith(texture(Assets::buttonHighlighted))), 255) << c.what << ": lit again";
        // Empties the queue, so that the next case's check for no writes starts from nothing.
        sent();
    }
}

// --- The bump button ---

TEST_F(ButtonTest, ABumpButtonSendsOneStepPerTouchDownAndShowsNoValue) {
    OV4ButtonBump* bump = OV4ButtonBump::create(
        FakeLabel::create("+"), CCScale9Sprite::create(Assets::button), *manager, path(MUTE), 1.0);
    ASSERT_NE(bump, nullptr);
    bump->setBackgroundSpriteForState(CCScale9Sprite::create(Assets::buttonHighlighted),
                                      CCControlStateHighlighted);
    bump->setPreferredSize(CCSize(100.f, 40.f));
    bump->setPosition(CCPoint(200.f, 200.f));
    scene->addChild(bump);
    receive(subscribed(MUTE_Q, "40"));
    // The aspect it listens to differs from the one it writes: steps go out on \step, while the
    // unit answers on \%.
    EXPECT_EQ(bump->getTypedControlSV()->getAspect(), Tarnhollow::SV_ASPECT_PERCENT);
    sent();

    down(200.f, 200.f);
    EXPECT_EQ(sent(), Lines{"bump " + MUTE_Q + R"(\step" "1")"});
    EXPECT_TRUE(bump->isHighlighted()) << "a bump button keeps the touch highlight";
    up(200.f, 200.f);
    EXPECT_TRUE(sent().empty());
    EXPECT_FALSE(bump->isHighlighted());
    // The answer moves the value from 40 to 41. The button takes it without lighting, since it has
    // no on value to match.
    receive("bumpr " + MUTE_Q + R"(\%" "41")");
    EXPECT_FALSE(bump->isOn());
    EXPECT_TRUE(drawnWith(texture(Assets::buttonHighlighted)).empty());

    // The second press again sends 1 and not 42: the step is relative, and the unit does the
    // adding.
    down(200.f, 200.f);
    EXPECT_EQ(sent(), Lines{"bump " + MUTE_Q + R"(\step" "1")"});
    up(200.f, 200.f);
}

}  // namespace
