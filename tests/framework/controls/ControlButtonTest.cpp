// Push buttons: the touch event table, who claims a touch, the zoom, titles and backgrounds per
// state, layout, cascading opacity and the target-action table.
#include "tests/framework/controls/ControlsTestSupport.h"

using namespace fw;
using namespace fw::extension;
using fwtest::EventLog;
using fwtest::Events;
using fwtest::FakeLabel;

namespace {

// A targeted handler behind the controls (priority 10) that counts the touches reaching it.
class Behind : public CCLayer {
public:
    static Behind* create() {
        Behind* layer = new Behind();
        layer->init();
        // The pool takes over the reference from new, so callers only add the layer to the scene
        // and never release it themselves.
        layer->autorelease();
        layer->setTouchMode(kCCTouchesOneByOne);
        layer->setTouchPriority(10);
        layer->setTouchEnabled(true);
        return layer;
    }
    // Returning false leaves the touch unclaimed, so the layer counts each touch once, when it
    // begins, and never holds it back from others.
    bool ccTouchBegan(CCTouch*, CCEvent*) override { return ++began, false; }
    int began = 0;
};

class ControlButtonTest : public fwtest::ControlsTest {
protected:
    /// A 100 x 40 button centred on (200, 200), on the scene.
    CCControlButton* makeButton(CCNode* parent = nullptr) {
        CCControlButton* button = CCControlButton::create(FakeLabel::create("OK"), background());
        // Centred on (200, 200), this size covers x from 150 to 250 and y from 180 to 220. The
        // touch coordinates in the tests below depend on these edges, so a change here shifts
        // which touches count as inside.
        button->setPreferredSize(CCSize(100.f, 40.f));
        button->setPosition(CCPoint(200.f, 200.f));
        (parent ? parent : scene)->addChild(button);
        return button;
    }
    CCScale9Sprite* background(const char* name = "button.png") {
        // The string returned by image() lives until the end of the full expression, so the
        // pointer from c_str() stays valid throughout the create call.
        return CCScale9Sprite::create(image(name, 30, 30).c_str());
    }
};

TEST_F(ControlButtonTest, TouchesSendTheEventsOfTheirPath) {
    struct Step {
        char kind;  // d(own), m(ove), u(p)
        float x, y;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        Events expected;
    };
    // Each move sends one event, chosen by comparing where the finger was with where it is. In the
    // long drag, 205 stays inside (dragInside), 400 leaves (dragExit), 410 stays outside
    // (dragOutside) and (200, 205) comes back (dragEnter). The edge case uses two opposite
    // corners, (150, 180) and (250, 220), so both ends of the range are inclusive; 149 is just
    // outside, and the later move onto the button then sends nothing.
    const Case cases[] = {
        {"tap inside", {{'d', 200, 200}, {'u', 200, 200}}, {"down", "upInside"}},
        {"release outside", {{'d', 200, 200}, {'u', 400, 400}}, {"down", "upOutside"}},
        {"release on the edge counts as inside", {{'d', 150, 180}, {'u', 250, 220}}, {"down", "upInside"}},
        {"drag out and back in",
         {{'d', 200, 200},
          {'m', 205, 200},
          {'m', 400, 200},
          {'m', 410, 200},
          {'m', 200, 205},
          {'u', 200, 205}},
         {"down", "dragInside", "dragExit", "dragOutside", "dragEnter", "upInside"}},
        {"drag out and release there",
         {{'d', 200, 200}, {'m', 260, 200}, {'u', 260, 200}},
         {"down", "dragExit", "upOutside"}},
        {"a touch that starts outside is not claimed",
         {{'d', 149, 200}, {'m', 200, 200}, {'u', 200, 200}},
         {}},
    };
    for (const Case& c : cases) {
        CCControlButton* button = makeButton();
        EventLog log;
        log.listen(button);
        for (const Step& s : c.steps) {
            if (s.kind == 'd') down(s.x, s.y);
            if (s.kind == 'm') move(s.x, s.y);
            if (s.kind == 'u') up(s.x, s.y);
        }
        EXPECT_EQ(log.events, c.expected) << c.name;
        // An unclaimed touch sends no event, so there is no sender to compare.
        if (!c.expected.empty()) {
            EXPECT_EQ(log.lastSender, button) << c.name;
        }
        EXPECT_FALSE(button->isHighlighted()) << c.name;
        EXPECT_FALSE(button->isPushed()) << c.name;
        EXPECT_EQ(button->getState(), CCControlStateNormal) << c.name;
        // The next case puts its own button in the same place, so this one has to go or it could
        // claim the touch first.
        button->removeFromParent();
    }
}

TEST_F(ControlButtonTest, HighlightFollowsTheFingerInAndOut) {
    CCControlButton* button = makeButton();
    down(200, 200);
    EXPECT_TRUE(button->isHighlighted());
    EXPECT_EQ(button->getState(), CCControlStateHighlighted);
    // x = 300 lies beyond the right edge at 250, yet the button keeps following the touch it has
    // claimed. That is why the move back to 210 can highlight it again without a new touch.
    move(300, 200);
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    move(210, 200);
    EXPECT_TRUE(button->isHighlighted());
    up(210, 200);
    EXPECT_FALSE(button->isHighlighted());
}

TEST_F(ControlButtonTest, ButtonsThatCannotBeSeenOrUsedLetTheTouchGoOn) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing.
        void (*setup)(CCControlButton* button, CCNode* parent);
    };
    const Case cases[] = {
        {"disabled", [](CCControlButton* b, CCNode*) { b->setEnabled(false); }},
        {"hidden", [](CCControlButton* b, CCNode*) { b->setVisible(false); }},
        {"hidden parent", [](CCControlButton*, CCNode* p) { p->setVisible(false); }},
        {"touch disabled", [](CCControlButton* b, CCNode*) { b->setTouchEnabled(false); }},
    };
    for (const Case& c : cases) {
        Behind* behind = Behind::create();
        scene->addChild(behind);
        CCNode* grandParent = CCNode::create();
        CCNode* parent = CCNode::create();
        grandParent->addChild(parent);
        scene->addChild(grandParent);
        CCControlButton* button = makeButton(parent);
        EventLog log;
        log.listen(button);
        // The setup receives the grandparent, not the button's direct parent. The "hidden parent"
        // case therefore hides a node two levels up, and a button that looked only at its own
        // parent's visibility would wrongly claim the touch.
        c.setup(button, grandParent);

        down(200, 200);
        up(200, 200);
        EXPECT_TRUE(log.events.empty()) << c.name;
        EXPECT_FALSE(button->isHighlighted()) << c.name;
        EXPECT_EQ(behind->began, 1) << c.name;
        // Both nodes leave the scene so that they take no part in the touches of the next case.
        grandParent->removeFromParent();
        behind->removeFromParent();
    }
}

TEST_F(ControlButtonTest, AClaimedTouchIsSwallowed) {
    Behind* behind = Behind::create();
    scene->addChild(behind);
    makeButton();
    tap(200, 200);
    EXPECT_EQ(behind->began, 0);
    // This tap misses the button and reaches the layer, which proves that the layer does listen
    // and that the 0 above comes from the button claiming the touch.
    tap(400, 400);
    EXPECT_EQ(behind->began, 1);
}

TEST_F(ControlButtonTest, ADisabledButtonCompletesItsTouchQuietly) {
    CCControlButton* button = makeButton();
    EventLog log;
    log.listen(button);
    down(200, 200);
    // The touch is already claimed when the button is disabled, so the move and the release still
    // arrive. Neither may send an event, and the release must not put the state back to Normal.
    button->setEnabled(false);
    move(205, 200);
    up(205, 200);
    EXPECT_EQ(log.events, (Events{"down"}));
    EXPECT_EQ(button->getState(), CCControlStateDisabled);
}

TEST_F(ControlButtonTest, ZoomGrowsWhilePressedAndReturns) {
    CCControlButton* button = makeButton();
    // Five frames make 0.1 seconds, enough for a zoom to finish; two frames stop it part of the
    // way, which the release test further down needs.
    auto frames = [this](int n) {
        for (int i = 0; i < n; ++i) step(0.02f);
    };
    down(200, 200);
    EXPECT_NE(button->getActionByTag(kZoomActionTag), nullptr);
    frames(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    // A finished zoom leaves the running actions, so a lookup by its tag finds nothing although
    // the scale stays at 1.1.
    EXPECT_EQ(button->getActionByTag(kZoomActionTag), nullptr);
    up(200, 200);
    frames(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.f);

    // Released halfway through the zoom: the running zoom is replaced, not stacked.
    down(200, 200);
    frames(2);
    EXPECT_GT(button->getScale(), 1.f);
    EXPECT_LT(button->getScale(), 1.1f);
    up(200, 200);
    // One action means the growing zoom was stopped before the shrinking one began. With both
    // running, each would set the scale and the button might not settle at 1.
    EXPECT_EQ(button->numberOfRunningActions(), 1u);
    frames(5);
    EXPECT_FLOAT_EQ(button->getScale(), 1.f);
}

TEST_F(ControlButtonTest, NoZoomWhenOffOrSelected) {
    CCControlButton* off = makeButton();
    off->setZoomOnTouchDown(false);
    down(200, 200);
    // With the zoom off, no action is started at all, which is stricter than checking that the
    // scale stays at 1.
    EXPECT_EQ(off->getActionByTag(kZoomActionTag), nullptr);
    step(0.1f);
    EXPECT_FLOAT_EQ(off->getScale(), 1.f);
    up(200, 200);
    // The second button takes the same place, so the first must not be there to claim its touch.
    off->removeFromParent();

    CCControlButton* selected = makeButton();
    selected->setSelected(true);
    down(200, 200);
    step(0.1f);
    EXPECT_FLOAT_EQ(selected->getScale(), 1.f);
    up(200, 200);
}

TEST_F(ControlButtonTest, TitlesAndColoursFollowTheStateWithNormalAsFallback) {
    FakeLabel* label = FakeLabel::create("Off");
    // Creating the button takes the label's text and colour as those of the Normal state, so the
    // colour has to be set before create is called.
    label->setColor(ccc3(10, 20, 30));
    CCControlButton* button = CCControlButton::create(label, background());
    scene->addChild(button);
    EXPECT_STREQ(button->getTitleForState(CCControlStateNormal)->getCString(), "Off");
    EXPECT_EQ(button->getTitleColorForState(CCControlStateNormal), ccc3(10, 20, 30));

    button->setTitleForState(CCString::create("On"), CCControlStateHighlighted);
    button->setTitleColorForState(ccRED, CCControlStateHighlighted);
    EXPECT_STREQ(button->getTitleForState(CCControlStateSelected)->getCString(), "Off")
        << "falls back to Normal";

    // One label serves both states here: a state change writes that state's title and colour into
    // it, and going back writes the Normal ones again. Anything set directly on the label would be
    // lost at the next change.
    button->setHighlighted(true);
    EXPECT_STREQ(label->getString(), "On");
    EXPECT_EQ(label->getColor(), ccRED);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "On");
    button->setHighlighted(false);
    EXPECT_STREQ(label->getString(), "Off");
    EXPECT_EQ(label->getColor(), ccc3(10, 20, 30));

    button->setTitleForState(CCString::create("Unavailable"), CCControlStateDisabled);
    button->setEnabled(false);
    EXPECT_EQ(button->getState(), CCControlStateDisabled);
    EXPECT_STREQ(label->getString(), "Unavailable");
    // Ending the highlight must take the enabled flag into account; setting the state straight to
    // Normal would make a disabled button look usable.
    button->setHighlighted(false);
    EXPECT_EQ(button->getState(), CCControlStateDisabled)
        << "unhighlighting a disabled button keeps it disabled";
}

TEST_F(ControlButtonTest, EachStateMayHaveItsOwnTitleLabel) {
    FakeLabel* normal = FakeLabel::create("a");
    CCControlButton* button = CCControlButton::create(normal, background());
    scene->addChild(button);
    FakeLabel* selected = FakeLabel::create("b");
    // The label becomes a child of the button at once but stays hidden until its state is shown,
    // so switching states only changes which label is visible.
    button->setTitleLabelForState(selected, CCControlStateHighlighted);
    EXPECT_EQ(button->getTitleLabelForState(CCControlStateDisabled), normal);
    EXPECT_EQ(button->getTitleLabelForState(CCControlStateHighlighted), selected);
    EXPECT_EQ(selected->getParent(), button);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(selected->isVisible());
    button->setHighlighted(true);
    EXPECT_EQ(button->getTitleLabel(), selected);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(selected->isVisible());
    // The label was made with "b", but Highlighted has no title of its own. The title falls back
    // to Normal's "a", which is then written into the Highlighted label.
    EXPECT_STREQ(selected->getString(), "a") << "the label shows the state's title";

    // Replacing a label takes the old one out of the button.
    FakeLabel* other = FakeLabel::create("c");
    // The button is still highlighted at this point, so the new label also becomes the current
    // title label immediately, without another state change.
    button->setTitleLabelForState(other, CCControlStateHighlighted);
    EXPECT_EQ(selected->getParent(), nullptr);
    EXPECT_EQ(button->getTitleLabel(), other);
}

TEST_F(ControlButtonTest, BackgroundsFollowTheStateAndThePreferredSize) {
    CCScale9Sprite* normal = background("n.png");
    CCControlButton* button = CCControlButton::create(FakeLabel::create("Title"), normal);
    scene->addChild(button);
    // Without a preferred size the background wraps the title (50 x 20) with the margins.
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    // "Title" has five characters and measures 50 x 20, so FakeLabel allows 10 per character. The
    // margins count twice because they lie on both sides of the title.
    EXPECT_EQ(normal->getContentSize(),
              CCSize(50.f + 2 * button->getHorizontalOrigin(), 20.f + 2 * button->getVerticalMargin()));
    EXPECT_EQ(button->getContentSize(), normal->getContentSize());

    CCScale9Sprite* highlighted = background("h.png");
    button->setBackgroundSpriteForState(highlighted, CCControlStateHighlighted);
    // A preferred size turns off wrapping the title and goes to the background of each state,
    // including the hidden Highlighted one. Its preferred size is checked below while it is still
    // hidden.
    button->setPreferredSize(CCSize(120.f, 40.f));
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(button->getContentSize(), CCSize(120.f, 40.f));
    EXPECT_EQ(normal->getContentSize(), CCSize(120.f, 40.f));
    EXPECT_EQ(highlighted->getPreferredSize(), CCSize(120.f, 40.f));
    // (60, 20) is half of 120 x 40: background and title are both centred in the button.
    EXPECT_EQ(normal->getPosition(), CCPoint(60.f, 20.f));
    EXPECT_EQ(button->getTitleLabel()->getPosition(), CCPoint(60.f, 20.f));
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(highlighted->isVisible());

    button->setHighlighted(true);
    EXPECT_EQ(button->getBackgroundSprite(), highlighted);
    EXPECT_FALSE(normal->isVisible());
    EXPECT_TRUE(highlighted->isVisible());
    EXPECT_EQ(button->getBackgroundSpriteForState(CCControlStateSelected), normal) << "falls back to Normal";

    // A title wider than the preferred size widens the button, not the background.
    button->setTitleForState(CCString::create("A much longer title"), CCControlStateHighlighted);
    // The title has 19 characters, so it is 190 wide and exceeds the preferred 120. The height
    // stays 40 because a 20-high title fits.
    EXPECT_EQ(button->getContentSize(), CCSize(190.f, 40.f));
    EXPECT_EQ(highlighted->getContentSize(), CCSize(120.f, 40.f));
}

// The look chosen from the flags rather than the state, as an application button does it.
class FlagButton : public CCControlButton {
public:
    static FlagButton* create(CCNode* label, CCScale9Sprite* background) {
        FlagButton* button = new FlagButton();
        button->initWithLabelAndBackgroundSprite(label, background);
        button->autorelease();
        return button;
    }
    // The selected flag wins over the state passed in, and the base class then does the lookup
    // with its usual fallback to Normal. The cast gives both branches of the conditional the same
    // type.
    CCScale9Sprite* getBackgroundSpriteForState(CCControlState state) override {
        return CCControlButton::getBackgroundSpriteForState(
            isSelected() ? CCControlState(CCControlStateSelected) : state);
    }
};

TEST_F(ControlButtonTest, AnOverriddenBackgroundLookupDecidesWhatShows) {
    CCScale9Sprite* normal = background("n.png");
    FlagButton* button = FlagButton::create(FakeLabel::create("x"), normal);
    CCScale9Sprite* selected = background("s.png");
    button->setBackgroundSpriteForState(selected, CCControlStateSelected);
    scene->addChild(button);
    button->setSelected(true);
    // Selecting leaves the state at Normal, so the base lookup alone would have given the normal
    // background. Seeing the selected one proves that the button picks its background through the
    // virtual getter.
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    EXPECT_EQ(button->getBackgroundSprite(), selected);
    EXPECT_TRUE(selected->isVisible());
    EXPECT_FALSE(normal->isVisible());
}

TEST_F(ControlButtonTest, OpacityAndColourCascadeToWhatIsDrawn) {
    CCControlButton* button = makeButton();
    CCNode* label = button->getTitleLabel();
    CCScale9Sprite* bg = button->getBackgroundSprite();
    button->setOpacity(100);
    EXPECT_EQ(dynamic_cast<CCRGBAProtocol*>(label)->getDisplayedOpacity(), 100);
    EXPECT_EQ(bg->getDisplayedOpacity(), 100);
    button->setColor(ccc3(255, 0, 0));
    EXPECT_EQ(bg->getDisplayedColor(), ccc3(255, 0, 0));

    // A background added later takes the button's displayed values too.
    CCScale9Sprite* later = background("later.png");
    // This background belongs to a state that is not showing, yet it must take the opacity of 100
    // when added, or it would appear fully opaque at the first highlight.
    button->setBackgroundSpriteForState(later, CCControlStateHighlighted);
    EXPECT_EQ(later->getDisplayedOpacity(), 100);

    step();
    // front() on an empty list is undefined, so the test stops here if the frame drew nothing.
    ASSERT_FALSE(renderer.commands().empty());
    const RenderVertex& v = renderer.commands().front().vertices.front();
    EXPECT_NEAR(v.color.a, 100.f / 255.f, 1e-3);
    // The colour channels are multiplied by the opacity before drawing: red 255 at opacity 100
    // gives 100 / 255, about 0.39, the same as alpha, while green stays 0.
    EXPECT_NEAR(v.color.r, 100.f / 255.f, 1e-3) << "premultiplied red";
    EXPECT_NEAR(v.color.g, 0.f, 1e-3);
}

TEST_F(ControlButtonTest, CreatorsMakeTheirLabelsAndRefuseNonLabels) {
    CCControlButton* titled = CCControlButton::create("Play", "Arial", 20.f);
    ASSERT_NE(titled, nullptr);
    EXPECT_STREQ(titled->getTitleForState(CCControlStateNormal)->getCString(), "Play");
    EXPECT_NE(dynamic_cast<CCLabelTTF*>(titled->getTitleLabel()), nullptr);

    CCScale9Sprite* bg = background();
    CCControlButton* plain = CCControlButton::create(bg);
    ASSERT_NE(plain, nullptr);
    // A button made from a background alone still has a title for Normal, an empty one, so callers
    // can read it without a null check.
    EXPECT_STREQ(plain->getTitleForState(CCControlStateNormal)->getCString(), "");
    EXPECT_EQ(plain->getBackgroundSpriteForState(CCControlStateNormal), bg);

    ASSERT_NE(CCControlButton::create(), nullptr);
    // A plain CCNode cannot show text, so create returns nullptr instead of a button without a
    // usable label. A null label is refused the same way.
    EXPECT_EQ(CCControlButton::create(CCNode::create(), background()), nullptr);
    EXPECT_EQ(CCControlButton::create(nullptr, background()), nullptr);
}

// --- Target-action ---

class Recorder : public CCObject {
public:
    // Each entry joins the method's letter and the event number it received, so "a256" is a()
    // called for ValueChanged and "a1" is a() called for TouchDown.
    void a(CCObject*, unsigned int event) { log.push_back("a" + std::to_string(event)); }
    void b(CCObject*, unsigned int event) { log.push_back("b" + std::to_string(event)); }
    std::vector<std::string> log;
};

TEST_F(ControlButtonTest, HandlersRunPerEventBitInOrderAndAreRemovedByTargetAndAction) {
    struct Case {
        const char* name;
        CCObject* target;  // nullptr: any
        bool withAction;   // false: any action
        Events expected;   // after removing from TouchDown
    };
    Recorder one, two;
    // The three TouchDown handlers are one/a, one/b and two/a. Removing one/a leaves "b1" from one
    // and "a1" from two; removing a() for any target leaves only "b1". A null target or action
    // matches everything in that position.
    const Case cases[] = {
        {"target and action", &one, true, {"b1", "a1"}},
        {"every action of a target", &one, false, {"a1"}},
        {"an action of any target", nullptr, true, {"b1"}},
        {"everything", nullptr, false, {}},
    };
    for (const Case& c : cases) {
        // The recorders are shared by all cases and must be emptied, while each case gets a new
        // control so that no registrations carry over.
        one.log.clear(), two.log.clear();
        CCControl* control = CCControl::create();
        control->addTargetWithActionForControlEvents(&one, cccontrol_selector(Recorder::a),
                                                     CCControlEventTouchDown | CCControlEventValueChanged);
        control->addTargetWithActionForControlEvents(&one, cccontrol_selector(Recorder::b),
                                                     CCControlEventTouchDown);
        control->addTargetWithActionForControlEvents(&two, cccontrol_selector(Recorder::a),
                                                     CCControlEventTouchDown);
        // The mask is split into its bits, lowest first: the handlers of TouchDown run in the
        // order they were added, then those of ValueChanged. Each handler receives a single event
        // number, never the whole mask.
        control->sendActionsForControlEvents(CCControlEventTouchDown | CCControlEventValueChanged);
        EXPECT_EQ(one.log, (Events{"a1", "b1", "a256"})) << c.name;
        EXPECT_EQ(two.log, (Events{"a1"})) << c.name;

        one.log.clear(), two.log.clear();
        control->removeTargetWithActionForControlEvents(
            c.target, c.withAction ? cccontrol_selector(Recorder::a) : nullptr, CCControlEventTouchDown);
        control->sendActionsForControlEvents(CCControlEventTouchDown);
        // Appending the entries of two after those of one gives a fixed order to compare,
        // whichever recorder was called first.
        one.log.insert(one.log.end(), two.log.begin(), two.log.end());
        EXPECT_EQ(one.log, c.expected) << c.name;
        // a() was added for both events in one call. Removing it from TouchDown must clear only
        // that bit and leave its ValueChanged registration working.
        control->sendActionsForControlEvents(CCControlEventValueChanged);
        EXPECT_EQ(one.log.back(), "a256") << c.name << ": other events keep their handlers";
    }
}

TEST_F(ControlButtonTest, AHandlerMayRemoveTheButtonWhileItsEventIsSent) {
    struct Remover : CCObject {
        void onUp(CCObject* sender, unsigned int) {
            static_cast<CCNode*>(sender)->removeFromParent();
            // The mask 0x1ff covers the nine lowest event bits, up to ValueChanged at 256. With
            // null target and action it clears all handlers for them, including the one running
            // now.
            static_cast<CCControl*>(sender)->removeTargetWithActionForControlEvents(nullptr, nullptr, 0x1ff);
            ++calls;
        }
        int calls = 0;
    } remover;
    CCControlButton* button = makeButton();
    button->addTargetWithActionForControlEvents(&remover, cccontrol_selector(Remover::onUp),
                                                CCControlEventTouchUpInside);
    // The same target and action are added twice on purpose, and both registrations count. The
    // first call removes them both, so the second call happens only if sending does not depend on
    // the table being changed under it.
    button->addTargetWithActionForControlEvents(&remover, cccontrol_selector(Remover::onUp),
                                                CCControlEventTouchUpInside);
    tap(200, 200);
    EXPECT_EQ(remover.calls, 2) << "handlers of the event being sent still run";
    step();
    // The button has left the scene and lost its handlers, so this tap must not raise the count
    // above 2.
    tap(200, 200);
    EXPECT_EQ(remover.calls, 2);
}

}  // namespace
