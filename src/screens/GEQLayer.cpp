#include "screens/GEQLayer.h"

#include "controls/widgets/RZ4ControlButton.h"
#include "core/OV4Exception.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/GEQGraph.h"
#include "shell/MainScene.h"

namespace {

/// The draw mode chosen last; it outlives the screens.
bool DrawOn = false;

struct GEQVariant {
    char const* displayName;
    char const* context;
};

/// The equaliser of the scene's current panel index; throws for an index without one.
GEQVariant const& geqVariant() {
    static const GEQVariant variants[] = {
        {"Graphic EQ Stereo", "StereoGEQ"},
        {"Graphic EQ Left", "LeftGEQ"},
        {"Graphic EQ Right", "RightGEQ"},
    };
    const int index = ScreenHost::current() ? ScreenHost::current()->getCurrentPanelIndex() : 0;
    if (index < 1 || index > 3) throw OV4::OV4Exception("Unknown GEQ layer menu sub state");
    return variants[index - 1];
}

}  // namespace

GEQLayer* GEQLayer::create() {
    return fw::ccCreate<GEQLayer>();
}

const char* GEQLayer::getDisplayName() {
    return geqVariant().displayName;
}

const char* GEQLayer::getPanelName() {
    return "GEQ";
}

std::string GEQLayer::getContext() const {
    return geqVariant().context;
}

bool GEQLayer::drawModeOn() {
    return DrawOn;
}

// ============================================================================================
// Lifecycle
// ============================================================================================

void GEQLayer::onLoad() {
    activeQuickCurve = -1;
    buttonNames = {"QuickCurveFlat",    "QuickCurveSmile", "QuickCurveBassBoost",
                   "QuickCurveRestore", "DrawButton",      "OnOffButton"};
    setTouchEnabled(true);
}

void GEQLayer::onShowPanel(int) {
    for (int tag = TAG_QUICK_CURVE_FLAT; tag <= TAG_ON_OFF; ++tag)
        hookUpButton(tag, cccontrol_selector(GEQLayer::handleButton));
    setDrawMode(DrawOn);
}

void GEQLayer::update(float) {
    lightButton(TAG_QUICK_CURVE_FLAT, activeQuickCurve == 0);
    lightButton(TAG_QUICK_CURVE_SMILE, activeQuickCurve == 1);
    lightButton(TAG_QUICK_CURVE_BASS_BOOST, activeQuickCurve == 2);
}

// ============================================================================================
// Buttons
// ============================================================================================

void GEQLayer::hookUpButton(int tag, fw::SEL_CCControlHandler action) {
    hookUpButtonById(buttonNames[size_t(tag)], tag, action);
}

void GEQLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    if (node && node->getTag() == TAG_DRAW) setDrawMode(!DrawOn);
}

void GEQLayer::setDrawMode(bool on) {
    if (auto* graph = componentAs<GEQGraph>("graph")) graph->drawMode = on;
    DrawOn = on;
    lightButton(TAG_DRAW, on);
}

void GEQLayer::lightButton(int tag, bool on) {
    if (tag < 0 || size_t(tag) >= buttonNames.size()) return;
    auto* button = componentAs<RZ4ControlButton>(buttonNames[size_t(tag)]);
    if (button && button->isSelected() != on) button->setSelected(on);
}
