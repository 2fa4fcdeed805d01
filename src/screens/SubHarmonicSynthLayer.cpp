/*
 * Keeps three sliders usable only while the synthesiser's switch reads "On". onLoad finds the
 * controls and binds the switch's text, whose reports arrive in buttonCallback; that stores the
 * text and sets the sliders. update then reads the stored text and disables again whichever slider
 * has enabled itself since. The text binding ends in onUnload, or at the latest in the destructor.
 */
#include "screens/SubHarmonicSynthLayer.h"

#include "controls/binding/OV4GuiSVString.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4Slider.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/model/base/CCString.h"
#include "framework/model/base/ccCreate.h"
#include "link/NetPath.h"

namespace {

// Used as the panel context, the object name and the state variable's name alike.
constexpr char const* kObject = "SubharmonicSynth";

}  // namespace

SubHarmonicSynthLayer* SubHarmonicSynthLayer::create() {
    return fw::ccCreate<SubHarmonicSynthLayer>();
}

SubHarmonicSynthLayer::SubHarmonicSynthLayer()
    : onTitle(new fw::CCString("On")), offTitle(new fw::CCString("Off")) {}

SubHarmonicSynthLayer::~SubHarmonicSynthLayer() {
    // The binding calls back into this object and would otherwise outlive switchText, which is
    // declared after it and so destroyed first.
    enableBinding.reset();
    onTitle->release();
    offTitle->release();
}

const char* SubHarmonicSynthLayer::getDisplayName() {
    return "Subharmonic Synth";
}

const char* SubHarmonicSynthLayer::getPanelName() {
    return "SubharmonicSynth";
}

std::string SubHarmonicSynthLayer::getContext() const {
    return kObject;
}

// ============================================================================================
// Lifecycle
// ============================================================================================

void SubHarmonicSynthLayer::onLoad() {
    // The sliders are looked up before the binding is made, because a binding can deliver the
    // unit's present value while it is being created, and buttonCallback needs the pointers by
    // then.
    subHarmonicsSlider = componentAs<OV4Slider>("SubHarmonics");
    shs2436Slider = componentAs<OV4Slider>("SHS2436");
    shs3656Slider = componentAs<OV4Slider>("SHS3656");
    enableButton = componentAs<OV4Button>("EnableButton");

    if (enableButton) {
        Tarnhollow::NetPath path;
        path.setNode(_deviceDefinition.address).setVD("Preset").addObject(kObject).setSV(kObject);
        enableButton->subscribe(path);
        enableBinding.reset(OV4GuiSVString::create(
            *getCtrlMgr(), path, [this](std::string value) { buttonCallback(std::move(value)); },
            CT_SUBSCRIBE));
        enableButton->setTitleForState(offTitle, fw::extension::CCControlStateNormal);
        enableButton->setTitleForState(onTitle, fw::extension::CCControlStateHighlighted);
    }

    setTouchEnabled(true);
}

void SubHarmonicSynthLayer::onUnload() {
    enableBinding.reset();
}

// ============================================================================================
// The switch
// ============================================================================================

std::array<OV4Slider*, 3> SubHarmonicSynthLayer::sliders() const {
    return {subHarmonicsSlider, shs2436Slider, shs3656Slider};
}

void SubHarmonicSynthLayer::buttonCallback(std::string value) {
    // Other texts leave both the sliders and switchText as they were, so update goes on enforcing
    // the last valid state.
    if (value != "On" && value != "Off") return;
    switchText = value;
    for (OV4Slider* slider : sliders())
        if (slider) slider->setEnabled(value == "On");
}

void SubHarmonicSynthLayer::update(float) {
    // Only "Off" is enforced. Before the first report switchText is empty, and the sliders are
    // left to their own bindings.
    if (switchText != "Off") return;
    for (OV4Slider* slider : sliders())
        if (slider && slider->isEnabled()) slider->setEnabled(false);
}
