// The standard buttons: size, font colour, backgrounds, z order and tag, the touch-up action, and the
// bound form's fixed size and writes.
#include <filesystem>

#include "controls/binding/ControlSVT.h"
#include "controls/bound/ButtonFactory.h"
#include "controls/bound/OV4Button.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "tests/controls/BoundWidgetTestSupport.h"

using namespace boundwidgettest;
using fw::CCPoint;
using fw::CCSize;

namespace {

// The wire form doubles the leading backslash, so SAVE has one and SAVE_Q two. SAVE_Q also opens a
// quote that it leaves open: a line built from it must append a suffix that closes it, such as \f"
// or \*".
const std::string SAVE = R"(\Node\Presets\SV\Save)";
const std::string SAVE_Q = R"("\\Node\Presets\SV\Save)";

/// A screen-like target that records the tags of the buttons whose action ran.
class Target : public fw::CCNode {
public:
    // The cast is unchecked, so the sender must be a node; here it is the button that was touched.
    // Each run appends its tag, so the list shows how often the action ran as well as for which
    // button.
    void onButton(fw::CCObject* sender, unsigned int) {
        tags.push_back(static_cast<fw::CCNode*>(sender)->getTag());
    }
    std::vector<int> tags;
};

class ButtonFactoryTest : public WidgetTest {
protected:
    // A bare member pointer, which means nothing without its object, so it is passed together with
    // target. Both are fixture members and so still exist when TearDown frees the buttons in the
    // scene.
    ButtonFactory::Action action = cccontrol_selector(Target::onButton);
    Target target;
};

TEST_F(ButtonFactoryTest, AStandardButtonIsFortyPointsHighWhateverItsWidth) {
    // The width of 20 is half the height, which shows that neither the label nor the height sets a
    // minimum width.
    for (float width : {130.f, 160.f, 20.f}) {
        RZ4ControlButton* button =
            ButtonFactory::create(*scene, "OK", 300.f, 200.f, action, target, 7, width, 3, true);
        ASSERT_NE(button, nullptr) << width;
        EXPECT_EQ(button->getParent(), scene) << width;
        EXPECT_EQ(button->getTag(), 7) << width;
        EXPECT_EQ(button->getZOrder(), 3) << width;
        EXPECT_TRUE(button->getPosition().equals(CCPoint(300.f, 200.f))) << width;
        // Checked against the constant here and against a literal 40 below, so a change of the
        // constant alone fails the test.
        EXPECT_TRUE(button->getPreferredSize().equals(CCSize(width, nsGuiSpecification::BUTTON_HEIGHT)))
            << width;
        EXPECT_TRUE(button->getContentSize().equals(CCSize(width, 40.f))) << width;
        EXPECT_TRUE(button->getZoomOnTouchDown()) << width;
        auto* label = dynamic_cast<fw::CCLabelBMFont*>(button->getTitleLabel());
        ASSERT_NE(label, nullptr) << width;
        EXPECT_STREQ(label->getString(), "OK");
        EXPECT_STREQ(label->getFntFile(), nsGuiSpecification::FONT_BIG_TYPE);
        const fw::ccColor3B colour = button->getCurrentTitleColor();
        EXPECT_EQ((std::vector<int>{colour.r, colour.g, colour.b}), (std::vector<int>{200, 200, 200}));
        // Every round uses the same position, so the button goes before the next one is made.
        button->removeFromParentAndCleanup(true);
    }
    EXPECT_FALSE(
        ButtonFactory::create(*scene, "OK", 0, 0, action, target, 0, 130.f, 0, false)->getZoomOnTouchDown());
}

TEST_F(ButtonFactoryTest, AStandardButtonRunsItsActionWhenATouchEndsInsideIt) {
    ButtonFactory::create(*scene, "OK", 300.f, 200.f, action, target, 7, 130.f, 0, false);
    down(300.f, 200.f);
    EXPECT_TRUE(target.tags.empty());
    up(300.f, 200.f);
    EXPECT_EQ(target.tags, std::vector<int>{7});
    // The second touch starts inside but ends 200 points to the right, beyond a button 130 wide.
    // The list stays at one 7; a second run would make it {7, 7}.
    down(300.f, 200.f);
    up(500.f, 200.f);
    EXPECT_EQ(target.tags, std::vector<int>{7}) << "a touch that ends outside runs nothing";
}

TEST_F(ButtonFactoryTest, AStandardButtonShowsButtonOnWhileEnabledAndButtonWhileDisabled) {
    RZ4ControlButton* button =
        ButtonFactory::create(*scene, "OK", 300.f, 200.f, action, target, 7, 130.f, 0, false);
    // drawnWith draws a new frame on each call. An alpha of 255 also proves that something was
    // drawn, since alpha gives -1 for no commands.
    auto on = drawnWith(texture(Assets::buttonOn));
    EXPECT_EQ(alpha(on), 255);
    EXPECT_TRUE(drawnWith(texture(Assets::button)).empty());
    // The image is 30 x 30, so an extent of 130 x 40 shows that the background is stretched to the
    // preferred size.
    const fw::CCRect box = extent(on);
    EXPECT_FLOAT_EQ(box.size.width, 130.f);
    EXPECT_FLOAT_EQ(box.size.height, 40.f);

    button->setEnabled(false);
    EXPECT_TRUE(drawnWith(texture(Assets::buttonOn)).empty());
    EXPECT_EQ(alpha(drawnWith(texture(Assets::button))), 100);
}

TEST_F(ButtonFactoryTest, ABoundStandardButtonIs106By40AndTogglesTheStateVariable) {
    // A width of 300 is asked for and must be ignored: the bound form takes SHORT_BUTTON_WIDTH.
    OV4Button* button =
        ButtonFactory::create(*scene, "Save", 300.f, 200.f, path(SAVE), *manager, 9, 300.f, 2, false);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->getPreferredSize().equals(CCSize(nsGuiSpecification::SHORT_BUTTON_WIDTH, 40.f)));
    EXPECT_EQ(button->getTag(), 9);
    EXPECT_EQ(button->getTypedControlSV()->getAspect(), Tarnhollow::SV_ASPECT_UNITS);
    // The subscription is queued by the creation itself. sent() empties the queue, so the later
    // checks see just what the taps wrote.
    EXPECT_EQ(sent(), Lines{"sub " + SAVE_Q + R"(\*")"});
    receive("subr " + SAVE_Q + R"(\*" "Off" "0" "0" "0")");
    EXPECT_EQ(alpha(drawnWith(texture(Assets::buttonOn))), 255);

    tap(300.f, 200.f);
    EXPECT_EQ(sent(), Lines{"set " + SAVE_Q + R"(\f" "1")"});
    // The report comes before the second tap because the toggle goes by the value the unit last
    // reported: with 1 reported, the tap writes 0.
    receive("setr " + SAVE_Q + R"(\f" "1")");
    tap(300.f, 200.f);
    EXPECT_EQ(sent(), Lines{"set " + SAVE_Q + R"(\f" "0")"});
}

TEST_F(ButtonFactoryTest, ABoundStandardButtonWithAnActionWritesOnTouchDownAndRunsTheActionOnTouchUp) {
    ButtonFactory::create(*scene, "Save", 300.f, 200.f, path(SAVE), *manager, action, target, 9, 130.f, 0,
                          false);
    receive("subr " + SAVE_Q + R"(\*" "Off" "0" "0" "0")");
    // Drops the subscription line, so that the next check sees the write alone.
    sent();
    down(300.f, 200.f);
    EXPECT_EQ(sent(), Lines{"set " + SAVE_Q + R"(\f" "1")"});
    EXPECT_TRUE(target.tags.empty());
    up(300.f, 200.f);
    EXPECT_EQ(target.tags, std::vector<int>{9});
}

TEST_F(ButtonFactoryTest, AButtonWhoseFontCannotBeLoadedIsNotMadeAndNothingIsAdded) {
    // The fixture wrote the font in SetUp, so it has to go before the first button tries to load
    // it.
    std::filesystem::remove(dir.file(Assets::bigFont));
    const unsigned int before = scene->getChildrenCount();
    EXPECT_EQ(ButtonFactory::create(*scene, "OK", 0, 0, action, target, 1, 130.f, 0, false), nullptr);
    EXPECT_EQ(ButtonFactory::create(*scene, "OK", 0, 0, path(SAVE), *manager, 1, 130.f, 0, false), nullptr);
    EXPECT_EQ(scene->getChildrenCount(), before);
    // A failed creation must leave no trace: no child in the scene, no entry in the list of
    // controls and no device for the unit, which would appear with the first binding.
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty());
    EXPECT_EQ(unit(), nullptr) << "nothing was bound";
}

}  // namespace
