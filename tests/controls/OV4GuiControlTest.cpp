// The bound-control base: the tree of bound nodes, the registry and resubscription, the enabled
// state, and the lifetime of a control's adapter.
#include "controls/binding/ControlSV.h"
#include "controls/binding/OV4GuiAttribute.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/binding/OV4Layer.h"
#include "framework/model/nodes/CCNode.h"
#include "tests/controls/ControlsTestSupport.h"

using namespace ctltest;
using Tarnhollow::NetPath;

namespace {
// The bare path goes to `path()`. The `_Q` form is the same path as it stands in a message, with
// its opening quote but no closing one, so a test appends a suffix such as `\f"` or `\Enabled"`
// and closes the quote there.
const std::string CONTROL_GAIN = R"(\Preset\Zrn\SV\Gain)";
const std::string CONTROL_GAIN_Q = R"("\\Preset\Zrn\SV\Gain)";
const std::string CONTROL_GAIN_REPLY = "subr " + CONTROL_GAIN_Q + R"(\*" "1.5 dB" "1.5" "40" "1.5")";
}  // namespace

// --- The tree of bound nodes ---

TEST(BoundTree, AChildRegisteredUnderANodeWithAParentLandsInTheParentsListWithItsDescendants) {
    // The leaf takes its child while it has no parent, so the child first sits in the leaf's own
    // list. When the leaf then goes under mid, which already has a parent, both entries land in
    // the root's list and mid's stays empty. Only the lists are flattened: `getParentOV4` still
    // names the direct parent.
    OV4Node root, mid, leaf, leafChild;
    leaf.addChildOV4(&leafChild);
    root.addChildOV4(&mid);
    mid.addChildOV4(&leaf);
    EXPECT_EQ(root.getDescendants(), (std::vector<OV4Node*>{&mid, &leaf, &leafChild}));
    EXPECT_TRUE(mid.getDescendants().empty());
    EXPECT_EQ(leaf.getParentOV4(), &mid);
    EXPECT_EQ(mid.getParentOV4(), &root);
    EXPECT_EQ(root.getParentOV4(), nullptr);
}

using BoundLayer = UnitTest;

TEST_F(BoundLayer, APanelRootHoldsTheBoundNodesAddedUnderItAndUnderItsChildLayers) {
    OV4Layer* root = OV4Layer::create();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getParentOV4(), nullptr);
    FadingProbe* meter = FadingProbe::create();
    fw::CCNode* plain = fw::CCNode::create();
    OV4Layer* panel = OV4Layer::create();
    root->addChild(meter);
    root->addChild(plain, 3);
    root->addChild(panel, 1, 7);
    FadingProbe* slider = FadingProbe::create();
    panel->addChild(slider);

    EXPECT_EQ(meter->getParent(), root);
    EXPECT_EQ(plain->getParent(), root);
    EXPECT_EQ(panel->getTag(), 7);
    EXPECT_EQ(slider->getParent(), panel);
    // The plain node is a scene-graph child of the root but no bound node, so it is missing here.
    // The slider was added to the panel after the panel had a parent, so it is listed in the root
    // and not in the panel.
    EXPECT_EQ(root->getDescendants(), (std::vector<OV4Node*>{meter, panel, slider}));
    EXPECT_TRUE(panel->getDescendants().empty());

    // The qualified call runs the bound-node version, which clears the scene-graph parent and
    // takes the entry out of the root's list.
    root->OV4Node::removeChild(meter, true);
    EXPECT_EQ(meter->getParent(), nullptr);
    EXPECT_EQ(root->getDescendants(), (std::vector<OV4Node*>{panel, slider}));
    // The slider's entry is in the root's list, so the panel's lookup finds nothing and throws. By
    // then the slider has already lost its scene-graph parent, so a caller that catches this must
    // not assume that nothing changed.
    EXPECT_EQ(failureOf([&] { panel->OV4Node::removeChild(slider, true); }),
              "OV4Node cannot find object to remove");
    EXPECT_EQ(slider->getParent(), nullptr) << "the scene-graph removal happens first";
    EXPECT_NO_THROW(root->OV4Node::removeChild(nullptr, true));
}

TEST_F(BoundLayer, ANodeThatIsNotAFrameworkNodeCannotTakeChildren) {
    OV4Node bare;
    fw::CCNode* child = fw::CCNode::create();
    // The cast fails before anything is linked, so neither the child's parent nor the node's list
    // changes.
    EXPECT_EQ(failureOf([&] { bare.addChild(child); }), "Couldn't cast OV4Node to CCNode");
    EXPECT_EQ(child->getParent(), nullptr);
    EXPECT_TRUE(bare.getDescendants().empty());
}

// --- Registry and resubscription ---

using Registry = UnitTest;

TEST_F(Registry, ResubscriptionReachesRegisteredControlsOnlyAndSkipsAttributeBindings) {
    Probe<float> a, suppressed;
    a.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(R"(\Preset\Zrn\SV\A)"), CT_SUBSCRIBE);
    suppressed.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(R"(\Preset\Zrn\SV\B)"), CT_SUBSCRIBE);
    suppressed.suppressResubscribe();
    std::vector<std::string> attributes;
    std::unique_ptr<OV4GuiAttribute> attribute(
        OV4GuiAttribute::create2(*manager, path(R"(\Node\AT\Class_Name)"),
                                 [&](std::string value, OV4GuiControl*) { attributes.push_back(value); }));
    // The registry holds plain pointers. Suppressing a control takes it out, and an attribute
    // binding is not in it, which is why the walk below reaches one control of the three.
    EXPECT_EQ(OV4GuiControl::_allGuiControls, std::vector<OV4GuiControl*>{&a});
    receive(R"(get "\\Node\AT\Class_Name" "RZ4 Amp")");
    EXPECT_EQ(attributes, Lines{"RZ4 Amp"});
    // Reading the sent lines also empties them, so the next check sees only what the
    // resubscription sends.
    sent();

    // A fresh node without children is enough to start the walk, because it goes over the shared
    // registry and not over the node's own descendants.
    OV4Node().resubscribe();
    EXPECT_EQ(sent(), (Lines{R"(unsub "\\Preset\Zrn\SV\A\*")"
                             "\n",
                             R"(sub "\\Preset\Zrn\SV\A\*")"
                             "\n"}));
    EXPECT_EQ(attributes, Lines{"RZ4 Amp"});
    EXPECT_TRUE(a.isEnabled()) << "shown enabled until the unit says otherwise";
    EXPECT_FALSE(suppressed.isEnabled());
}

TEST_F(Registry, ResubscriptionSkipsControlsThatADeliveryDestroyedAndSurvivesNewOnes) {
    // The first binding's value, delivered again while it subscribes afresh, destroys the second
    // binding and makes new ones; the walk must neither call the dead one nor trip over the growth.
    std::unique_ptr<OV4GuiSVUnits<float>> second;
    // Owns the bindings made during the walk, so that they are still registered when the registry
    // is counted at the end.
    std::vector<std::unique_ptr<OV4GuiSVUnits<float>>> made;
    bool armed = false;
    float last = 0, sink = 0;
    std::unique_ptr<OV4GuiSVUnits<float>> first(OV4GuiSVUnits<float>::create(
        *manager, path(CONTROL_GAIN),
        [&](float v) {
            last = v;
            if (!armed) return;
            // Disarming comes before the changes below, so that a further delivery cannot destroy
            // and create a second time.
            armed = false;
            // This runs inside the walk, in the callback of a control that the walk is just
            // resubscribing. A walk over a saved copy of the pointers would still hold the
            // destroyed one, and a walk by iterator would break when the forty additions make the
            // vector reallocate.
            second.reset();
            for (int i = 0; i < 40; ++i)
                made.emplace_back(OV4GuiSVUnits<float>::create(
                    *manager, path(R"(\Preset\Zrn\SV\New)" + std::to_string(i)), &sink, CT_SUBSCRIBE));
        },
        CT_SUBSCRIBE));
    second.reset(OV4GuiSVUnits<float>::create(*manager, path(R"(\Preset\Zrn\SV\CONTROL_GAIN_Q)"), &sink,
                                              CT_SUBSCRIBE));
    // Not armed yet, so this first delivery only stores the value. It is the value that the walk
    // later delivers again.
    receive(CONTROL_GAIN_REPLY);
    EXPECT_EQ(last, 1.5f);

    armed = true;
    OV4Node().resubscribe();
    EXPECT_FALSE(armed) << "the value was delivered again during the walk";
    EXPECT_EQ(second, nullptr);
    // The first binding and the forty new ones; the destroyed one has left the registry.
    EXPECT_EQ(OV4GuiControl::_allGuiControls.size(), 41u);
}

TEST_F(Registry, AControlDisabledByTheUnitKeepsItsValueAndCannotBeRead) {
    Probe<float> p;
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(CONTROL_GAIN), CT_SUBSCRIBE);
    EXPECT_EQ(failureOf([&] { p.getValue(); }), "OV4GuiControl unable to retrieve value");
    receive(CONTROL_GAIN_REPLY);
    EXPECT_EQ(p.getValue(), 1.5f);

    // The 2.5 that arrives while the control is disabled is not handed over, and enabling the
    // control does not bring it back: the next value seen is 3.5. `hasValue` stays true meanwhile,
    // so it does not tell whether `getValue` will throw.
    receive("set " + CONTROL_GAIN_Q + R"(\Enabled" "false")");
    receive("set " + CONTROL_GAIN_Q + R"(\f" "2.5")");
    EXPECT_EQ(p.values(), std::vector<std::string>{"1.5"});
    EXPECT_TRUE(p.hasValue());
    EXPECT_EQ(failureOf([&] { p.getValue(); }), "OV4GuiControl unable to retrieve value");

    receive("set " + CONTROL_GAIN_Q + R"(\Enabled" "true")");
    receive("set " + CONTROL_GAIN_Q + R"(\f" "3.5")");
    EXPECT_EQ(p.values(), (std::vector<std::string>{"1.5", "3.5"}));
    EXPECT_EQ(p.getValue(), 3.5f);
}

TEST_F(Registry, TheEnabledStateIsShownAsOpacityOnlyOnColourNodes) {
    FadingProbe* fader = FadingProbe::create();
    fader->createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(CONTROL_GAIN), CT_SUBSCRIBE);
    // Starting from 100 shows that the 255 below is set when the reply enables the control.
    fader->setOpacity(100);
    receive(CONTROL_GAIN_REPLY);
    EXPECT_EQ(fader->getOpacity(), 255);
    EXPECT_EQ(fader->shown, std::vector<float>{1.5f});
    receive("set " + CONTROL_GAIN_Q + R"(\Enabled" "false")");
    EXPECT_EQ(fader->getOpacity(), 100);
    fader->enable(false);
    EXPECT_EQ(fader->getOpacity(), 255);
    EXPECT_EQ(fader->getAsCCNode(), static_cast<fw::CCNode*>(fader));

    // This probe is no colour node, so enabling and disabling have no opacity to change and must
    // pass quietly, while asking for the framework node throws.
    Probe<float> bare;
    EXPECT_NO_THROW(bare.enable(false));
    EXPECT_NO_THROW(bare.disable(true));
    EXPECT_EQ(failureOf([&] { bare.getAsCCNode(); }), "Couldn't cast OV4GuiControl to CCNode");
}

TEST_F(Registry, OnlyTheThreeValueAspectsMakeAnAdapter) {
    for (int aspect : {3, 4, 5, 6, 9}) {
        Probe<float> p;
        EXPECT_EQ(failureOf([&] {
                      p.createSV(Tarnhollow::SV_ASPECT_TYPE(aspect), *manager, path(CONTROL_GAIN),
                                 CT_SUBSCRIBE);
                  }),
                  "Unknown aspect type while creating ControlSV")
            << aspect;
        // The probe is still alive here, so the registry is empty because the failed creation left
        // no entry, not because a destructor removed it.
        EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty()) << aspect;
    }
}

// --- Rebinding and the adapter's lifetime ---

using Binding = UnitTest;

TEST_F(Binding, SubscribingToAnotherPathMovesTheAdapter) {
    Probe<float> p;
    // Without an earlier `createSV` there is no adapter to move, so subscribing throws.
    EXPECT_EQ(failureOf([&] { p.subscribe(path(CONTROL_GAIN)); }),
              "Expected parent while subscribing OV4GuiControl");
    p.createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(CONTROL_GAIN), CT_SUBSCRIBE);
    sent();
    // The old path is unsubscribed before the new one is subscribed. The SV root is "Gain" for
    // both, so only the full path shows that the adapter moved.
    p.subscribe(path(R"(\Preset\Zrn2\SV\Gain)"));
    EXPECT_EQ(sent(), (Lines{"unsub " + CONTROL_GAIN_Q + "\\*\"\n", R"(sub "\\Preset\Zrn2\SV\Gain\*")"
                                                                    "\n"}));
    EXPECT_EQ(p.getControlSV()->getSVRoot(), "Gain");
    EXPECT_EQ(p.getControlSV()->getNetPath(), path(R"(\Preset\Zrn2\SV\Gain)"));
}

TEST_F(Binding, DestroyingAControlUnsubscribesItsAdapter) {
    auto p = std::make_unique<Probe<float>>();
    p->createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(CONTROL_GAIN), CT_SUBSCRIBE);
    receive(CONTROL_GAIN_REPLY);
    sent();
    p.reset();
    EXPECT_EQ(sent(), Lines{"unsub " + CONTROL_GAIN_Q + "\\*\"\n"});
    EXPECT_TRUE(OV4GuiControl::_allGuiControls.empty());
    receive("set " + CONTROL_GAIN_Q + R"(\f" "9")");  // no callback is left to call
}

TEST_F(Binding, DestroyingControlsNeverThrowsOnceTheirUnitsConnectionIsGone) {
    auto gain = std::make_unique<Probe<float>>();
    gain->createSV(Tarnhollow::SV_ASPECT_UNITS, *manager, path(CONTROL_GAIN), CT_SUBSCRIBE);
    std::string text;
    std::unique_ptr<OV4GuiSVString> name(
        OV4GuiSVString::create(*manager, path(R"(\Node\Wizard\SV\Name)"), &text, CT_SUBSCRIBE));
    receive({CONTROL_GAIN_REPLY, R"(subr "\\Node\Wizard\SV\Name\*" "RZ4" "0" "0" "0")"});
    EXPECT_EQ(text, "RZ4");

    // The manager and the units go first, so the controls are destroyed with no connection to
    // unsubscribe from. An exception leaving a destructor would end the program, and the captured
    // output shows that nothing is printed either.
    manager.reset();
    units.made.clear();
    testing::internal::CaptureStdout();
    EXPECT_NO_THROW(gain.reset());
    EXPECT_NO_THROW(name.reset());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}
