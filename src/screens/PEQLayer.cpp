/*
 * Edits one equaliser band at a time through a single set of sliders, labels and buttons. The
 * graph's selectedBand is the master: band buttons only set it, and update notices the difference
 * from boundBand, lights the matching button and rebinds the controls a frame later. The band's
 * type in turn decides whether the width controls work on "Q" or "Slope". The flat button either
 * zeroes the gains or brings back the earlier ones, with flatRun remembering them. The graph also
 * holds the three curve switches, which their buttons follow each frame.
 */
#include "screens/PEQLayer.h"

#include <utility>

#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/binding/SVHelper.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Slider.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "graphs/PEQGraph.h"
#include "link/NetPath.h"
#include "shell/MainScene.h"

namespace {

struct PEQVariant {
    char const* panel;
    char const* displayName;
    char const* context;
};

/// The equaliser of the scene's current panel index; null for an index without one.
PEQVariant const* peqVariant() {
    // Ordered by panel index less one. Index 4 is the room equaliser, with a panel of its own; the
    // three output equalisers share "PEQ".
    static const PEQVariant variants[] = {
        {"PEQ", "High Output Parametric EQ", "High Outputs PEQ"},
        {"PEQ", "Mid Output Parametric EQ", "Mid Outputs PEQ"},
        {"PEQ", "Low Output Parametric EQ", "Low Outputs PEQ"},
        {"AutoEQ", "AutoEQ", "RoomEQ"},
    };
    const int index = ScreenHost::current() ? ScreenHost::current()->getCurrentPanelIndex() : 0;
    return index >= 1 && index <= 4 ? &variants[index - 1] : nullptr;
}

PEQVariant const& knownPEQVariant() {
    // Display name and context need a real equaliser and throw without one, while getPanelName
    // uses peqVariant directly and falls back to "PEQ".
    if (PEQVariant const* v = peqVariant()) return *v;
    throw OV4::OV4Exception("Unknown PEQ layer menu sub state");
}

const char* const kFrequencyIds[] = {"FreqSlider", "FreqValueLabel", "FreqNudgeLeft", "FreqNudgeRight"};
const char* const kGainIds[] = {"GainSlider", "GainValueLabel", "GainNudgeLeft", "GainNudgeRight"};
const char* const kTypeIds[] = {"TypeBellButton", "TypeLowShelfButton", "TypeHighShelfButton"};
const char* const kWidthIds[] = {"QSlopeSlider", "QSlopeValueLabel", "QSlopeNudgeLeft", "QSlopeNudgeRight"};

}  // namespace

PEQLayer::PEQLayer() = default;

PEQLayer::~PEQLayer() = default;

PEQLayer* PEQLayer::create() {
    return fw::ccCreate<PEQLayer>();
}

const char* PEQLayer::getDisplayName() {
    return knownPEQVariant().displayName;
}

const char* PEQLayer::getPanelName() {
    PEQVariant const* v = peqVariant();
    return v ? v->panel : "PEQ";
}

std::string PEQLayer::getContext() const {
    return knownPEQVariant().context;
}

Tarnhollow::NetPath PEQLayer::getSVPath(int band, std::string const& name) const {
    Tarnhollow::NetPath path;
    // Bands count from 1 in the unit's names but from 0 in tags and selectedBand, so callers add 1
    // first: band 3 with "Gain" gives "Band_3_Gain".
    path.setNode(ControlLayer::_deviceDefinition.address)
        .setVD("Preset")
        .addObject(getContext())
        .setSV("Band_" + std::to_string(band) + "_" + name);
    return path;
}

// ============================================================================================
// Lifecycle
// ============================================================================================

void PEQLayer::onLoad() {
    // A name's position is its button's tag, so this order has to match the TAG_ constants. The
    // eight band buttons come first because their tags double as the graph's band numbers.
    componentNames = {"Button1",
                      "Button2",
                      "Button3",
                      "Button4",
                      "Button5",
                      "Button6",
                      "Button7",
                      "Button8",
                      "TypeBellButton",
                      "TypeLowShelfButton",
                      "TypeHighShelfButton",
                      "FlatRestoreButton",
                      "OnOffButton",
                      "FreqNudgeLeft",
                      "FreqNudgeRight",
                      "GainNudgeLeft",
                      "GainNudgeRight",
                      "QSlopeNudgeLeft",
                      "QSlopeNudgeRight",
                      "RunWizard",
                      "ResultButton",
                      "ResponseButton",
                      "TargetButton",
                      "RoomButton"};
    setTouchEnabled(true);
    // Holds a single curve, one gain of 0.0 per band, which the flat button refers to as curve 0.
    // It is made before the graph is looked for, so it exists even on a panel without one.
    flatRun.reset(new QuickCurveRun(getContext(), {QuickCurveRun::Gains(size_t(PEQGraph::kBandCount), 0.0)}));
    PEQGraph* g = findGraph();
    if (!g) return;
    // In the same order as the response, target and room tags, so i picks both the switch and its
    // button.
    bool PEQGraph::*switches[] = {&PEQGraph::showResponse, &PEQGraph::showTarget, &PEQGraph::showRoom};
    for (int i = 0; i < 3; ++i) {
        auto found = components->find(componentNames[size_t(TAG_RESPONSE + i)]);
        auto* button = found == components->end() ? nullptr : dynamic_cast<RZ4ControlButton*>(found->second);
        if (!button) continue;
        // A curve is switched on only when its button is there; otherwise the graph keeps its own
        // setting.
        g->*switches[i] = true;
        button->setSelected(true);
    }
}

void PEQLayer::onUnload() {
    // The callback points at this screen, so the binding must not outlive the panel.
    typeControl.reset();
}

void PEQLayer::onShowPanel(int) {
    for (int tag = 0; tag < TAG_COUNT; ++tag) hookUpButton(tag, cccontrol_selector(PEQLayer::handleButton));
    // No real band has this number, so the next update is bound to treat the selection as new and
    // bind the controls.
    boundBand = -1;
    graph = findGraph();
    if (graph) graph->selectedBand = 0;
}

PEQGraph* PEQLayer::findGraph() const {
    auto found = components->find("graph");
    return found == components->end() ? nullptr : dynamic_cast<PEQGraph*>(found->second);
}

// ============================================================================================
// Per frame
// ============================================================================================

void PEQLayer::update(float) {
    // Runs before the band check below, so binding waits one frame after a change. Tapping
    // "Button3" sets selectedBand to 2; the next update stores it in boundBand and lights the
    // button, and the one after that binds the controls to band 3.
    if (rebindPending) {
        drawBandControls();
        rebindPending = false;
    }
    if (boundBand == -1) {
        // Without a graph the first band is taken and its button lit, but no rebind is asked for.
        boundBand = graph ? graph->selectedBand : 0;
        rebindPending = graph != nullptr;
        lightBandButtons();
    } else if (graph && boundBand != graph->selectedBand) {
        boundBand = graph->selectedBand;
        rebindPending = true;
        lightBandButtons();
    }
    if (!graph) return;
    if (auto* flat = componentAs<RZ4ControlButton>(componentNames[TAG_FLAT_RESTORE])) {
        const bool lit = flatRestoreLit();
        // Set only on a change, since this runs every frame.
        if (flat->isSelected() != lit) flat->setSelected(lit);
    }
    // The graph's switches decide, so a button follows even when something other than its own
    // press changed the curve.
    bool const shown[] = {graph->showResponse, graph->showTarget, graph->showRoom};
    for (int i = 0; i < 3; ++i) {
        auto found = components->find(componentNames[size_t(TAG_RESPONSE + i)]);
        auto* button = found == components->end() ? nullptr : dynamic_cast<RZ4ControlButton*>(found->second);
        if (button && button->isSelected() != shown[i]) button->setSelected(shown[i]);
    }
}

void PEQLayer::lightBandButtons() {
    for (int tag = TAG_BAND_1; tag <= TAG_BAND_8; ++tag) {
        auto found = components->find(componentNames[size_t(tag)]);
        auto* button = found == components->end() ? nullptr : dynamic_cast<RZ4ControlButton*>(found->second);
        // Lights the bound band's button and puts out the other seven.
        if (button && button->isSelected() != (tag == boundBand)) button->setSelected(tag == boundBand);
    }
}

// ============================================================================================
// Buttons
// ============================================================================================

void PEQLayer::hookUpButton(int tag, fw::SEL_CCControlHandler action) {
    hookUpButtonById(componentNames[size_t(tag)], tag, action);
}

void PEQLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* button = dynamic_cast<RZ4ControlButton*>(sender);
    if (!button) return;
    const int tag = button->getTag();
    if (tag >= TAG_BAND_1 && tag <= TAG_BAND_8) {
        // Only the selection moves here; update does the lighting and binding.
        if (graph) graph->selectedBand = tag;
    } else if (tag == TAG_FLAT_RESTORE) {
        flatRestore();
        // Shows the outcome at once instead of waiting for the next update, which works it out
        // again.
        button->setSelected(flatRestoreLit());
    } else if (tag == TAG_RUN_WIZARD) {
        SVHelper::setSV("Node;Wizard;WizardState", "StartAutoEQ", {});
    } else if (tag >= TAG_RESPONSE && tag <= TAG_ROOM) {
        if (!graph) return;
        bool PEQGraph::*switches[] = {&PEQGraph::showResponse, &PEQGraph::showTarget, &PEQGraph::showRoom};
        // Both lines negate the same old state, so the graph has to come first. With the button
        // flipped first, its new state would be negated back and the curve would stay as it was.
        graph->*switches[tag - TAG_RESPONSE] = !button->isSelected();
        button->setSelected(!button->isSelected());
    }
}

bool PEQLayer::reportedGains(QuickCurveRun::Gains& out) const {
    // All or nothing: a single band without a reported gain makes the whole set unusable, because
    // a curve stored with a gap could not be restored faithfully.
    if (!graph || graph->gainControls.size() != size_t(PEQGraph::kBandCount)) return false;
    // A gain's binding takes writes only once the unit has answered its subscription.
    for (auto const& control : graph->gainControls)
        if (!control || !control->isEnabled() || !control->hasValue()) return false;
    out.clear();
    // The numbers come from the calculator's rows; the bindings above only tell whether the unit
    // has answered.
    for (int b = 0; b < PEQGraph::kBandCount; ++b) out.push_back(graph->calculator.bandRows[b].gain);
    return true;
}

bool PEQLayer::flatRestoreLit() {
    QuickCurveRun::Gains now;
    if (!flatRun || !reportedGains(now)) return false;
    // flatRun is given the current gains before it is asked about them, and as update calls this
    // each frame it keeps up with edits made elsewhere.
    flatRun->follow(now);
    // Lit only while the gains match the flat curve and there is something to go back to. Gains
    // that were flat from the start are not enough by themselves.
    return flatRun->heldRunCurve(now) == 0 && flatRun->canRestore();
}

void PEQLayer::flatRestore() {
    QuickCurveRun::Gains now;
    if (!flatRun || !reportedGains(now)) return;
    // The same button undoes itself. With gains of 3 and -2, the first press stores them and
    // writes zeros; a press while lit writes 3 and -2 back.
    if (flatRestoreLit()) {
        const QuickCurveRun::Gains before = flatRun->restore();
        // Stops at the shorter of the band count and the stored curve.
        for (int b = 0; b < PEQGraph::kBandCount && size_t(b) < before.size(); ++b)
            graph->setBandGain(b, before[size_t(b)]);
        return;
    }
    // Records the gains before the loop overwrites them with zeros, as they are what a later press
    // restores.
    flatRun->press(0, now);
    for (int b = 0; b < PEQGraph::kBandCount; ++b) graph->setBandGain(b, 0.0);
}

// ============================================================================================
// Band controls
// ============================================================================================

void PEQLayer::drawBandControls() {
    const int band = boundBand + 1;
    // Drops the old binding before the new one is made. The reset below alone would create the new
    // one first, leaving two callbacks alive for a moment, both steering the width controls.
    typeControl.reset();
    typeControl.reset(OV4GuiSVUnits<int>::create(
        *getCtrlMgr(), getSVPath(band, "Type"), [this](int type) { subscribeQSlope(type); }, CT_SUBSCRIBE));
    for (char const* id : kFrequencyIds) subscribeSV(id, getSVPath(band, "Frequency"), false);
    for (char const* id : kGainIds) subscribeSV(id, getSVPath(band, "Gain"), false);
    for (char const* id : kTypeIds) subscribeSV(id, getSVPath(band, "Type"), false);

    fw::ccColor3B colour{0, 0, 0};
    // A band outside the graph's range leaves the sliders black; band 1 takes bandColours[0].
    if (band >= 1 && band <= PEQGraph::kBandCount) colour = PEQGraph::bandColours[size_t(band - 1)];
    for (char const* id : {"FreqSlider", "GainSlider", "QSlopeSlider"}) {
        auto found = components->find(id);
        auto* slider = found == components->end() ? nullptr : dynamic_cast<RZ4Slider*>(found->second);
        if (slider && slider->getProgressSprite()) slider->getProgressSprite()->setColor(colour);
    }
}

void PEQLayer::subscribeQSlope(int type) {
    // Type 0 has a Q and every other type a slope. Both share the same four controls, so these are
    // subscribed again whenever the type is reported.
    const char* name = type == 0 ? "Q" : "Slope";
    for (char const* id : kWidthIds) subscribeSV(id, getSVPath(boundBand + 1, name), false);
    auto found = components->find("QSlopeLabel");
    // The label is optional; the controls above are already bound by now.
    if (found == components->end()) return;
    if (auto* label = dynamic_cast<fw::CCLabelBMFont*>(found->second)) label->setString(name);
}
