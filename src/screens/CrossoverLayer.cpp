#include "screens/CrossoverLayer.h"

#include "controls/binding/OV4GuiControl.h"
#include "controls/bound/OV4Button.h"
#include "controls/bound/OV4ComboBox.h"
#include "controls/bound/OV4Slider.h"
#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Slider.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "core/Diagnostics.h"
#include "framework/model/base/CCString.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/model/runtime/CCDirector.h"
#include "graphs/CrossoverGraph.h"
#include "link/NetPath.h"
#include "shell/MainScene.h"
#include "shell/RZ4Dialog.h"

namespace {

const fw::ccColor3B kBandColours[3] = {{51, 153, 0}, {255, 210, 0}, {255, 51, 0}};

// The editing controls of each state variable of a band, in binding order, by the entry of the
// band's list of names.
struct Group {
    int entry;  // _HPFrequency 0, _HPType 1, _Gain 2, _LPFrequency 3, _LPType 4, _Polarity 5
    std::vector<char const*> ids;
};
const Group kGroups[] = {
    {0, {"HPFrequencySlider", "HPFrequencyValueLabel", "ButtonHighPassDown", "ButtonHighPassUp"}},
    {3, {"LPFrequencySlider", "LPFrequencyValueLabel", "ButtonLowPassDown", "ButtonLowPassUp"}},
    {2, {"GainSlider", "GainValueLabel", "ButtonGainDown", "ButtonGainUp"}},
    {5, {"ButtonPolarityNormal", "ButtonPolarityInverted"}},
    {1, {"HPSlopeType"}},
    {4, {"LPSlopeType"}},
};

}  // namespace

CrossoverLayer* CrossoverLayer::create() {
    return fw::ccCreate<CrossoverLayer>();
}

const char* CrossoverLayer::getDisplayName() {
    return "Crossover";
}

const char* CrossoverLayer::getPanelName() {
    return "Crossover";
}

std::string CrossoverLayer::getContext() const {
    return "Crossover";
}

template <typename T>
T* CrossoverLayer::find(std::string const& id) const {
    if (!components) return nullptr;
    auto found = components->find(id);
    return found == components->end() ? nullptr : dynamic_cast<T*>(found->second);
}

int CrossoverLayer::configuration() const {
    return ScreenHost::current() ? ScreenHost::current()->getSignalChain().crossoverConfig : 0;
}

int CrossoverLayer::bandListFor(int button, int configuration) {
    if (button != TAG_LOW_BAND) return button;
    if (configuration == 2 || configuration == 4) return 3;
    return configuration == 3 ? 1 : 2;
}

// ============================================================================================
// Hooks
// ============================================================================================

void CrossoverLayer::onLoad() {
    buttonNames = {"ButtonHighBand",    "ButtonMidBand",      "ButtonLowBand",   "ButtonHighPassUp",
                   "ButtonHighPassDown", "ButtonLowPassUp",    "ButtonLowPassDown", "ButtonGainUp",
                   "ButtonGainDown",    "ButtonPolarityNormal", "ButtonPolarityInverted"};
    sliderNames = {"HPFrequencySlider", "LPFrequencySlider", "GainSlider"};
    const char* const prefixes[4] = {"Band_1", "Band_2", "Band_3", "MonoSub"};
    for (int i = 0; i < 4; ++i) {
        bandSVNames[size_t(i)].clear();
        for (char const* suffix : {"_HPFrequency", "_HPType", "_Gain", "_LPFrequency", "_LPType", "_Polarity"})
            bandSVNames[size_t(i)].push_back(std::string(prefixes[i]) + suffix);
    }
    setTouchEnabled(true);
    graph = find<CrossoverGraph>("graph");
    setControlsEnabled(false);
    const fw::CCSize design = fw::CCDirector::sharedDirector()->getWinSize();
    warningDialog = RZ4Dialog::create(*this, fw::CCPoint(design.width * 0.5f, 500.f),
                                      static_cast<RZ4Dialog::Action>(&CrossoverLayer::handleButton), TAG_OK,
                                      TAG_CANCEL, RZ4Dialog::kNoTextBox, kWarning, "",
                                      RZ4TextBox::kRZ4TextBoxInputModeAny, nsGuiSpecification::ZORDER_DIALOG_BOX);
    if (warningDialog) {
        warningDialog->setDialogHeight(205.f);
        addChild(warningDialog, nsGuiSpecification::ZORDER_DIALOG_BOX);
    }
}

void CrossoverLayer::onShowPanel(int) {
    for (int tag = TAG_HIGH_BAND; tag <= TAG_LOW_BAND; ++tag) hookUpButton(tag);
    if (auto* lock = find<RZ4ControlButton>("LockUnlockButton")) {
        lock->setTag(TAG_LOCK);
        lock->addTargetWithActionForControlEvents(this, cccontrol_selector(CrossoverLayer::handleButton),
                                                  fw::extension::CCControlEventTouchUpInside);
    }
    graph = find<CrossoverGraph>("graph");
    setButtonAsHighlighted(true, currentBand);
    const bool inverted = graph && graph->bandCurves[size_t(currentBand)].polarity != 0;
    setButtonAsHighlighted(true, inverted ? TAG_POLARITY_INVERTED : TAG_POLARITY_NORMAL);
}

void CrossoverLayer::onSubscribe() {
    if (auto* g = find<CrossoverGraph>("graph")) g->bindVariablesToSV();
    hookUpSVsForBand(currentBand);
    setControlsEnabled(false);
}

void CrossoverLayer::update(float dt) {
    ControlLayer::update(dt);
    if (auto* lock = find<RZ4ControlButton>("LockUnlockButton")) setControlsEnabled(lock->isSelected());
    const int config = configuration();
    if (config >= 1 && config <= 5) {
        setButtonAsEnabled(true, TAG_HIGH_BAND);
        setButtonAsEnabled(config >= 4, TAG_MID_BAND);
        setButtonAsEnabled(config >= 2, TAG_LOW_BAND);
        // The third button edits the mono sub, the second band or the third by configuration, and
        // says which.
        static char const* const kBandTitles[4] = {"Band 1", "Band 2", "Band 3", "Mono Sub"};
        char const* title = kBandTitles[bandListFor(TAG_LOW_BAND, config)];
        auto* third = find<RZ4ControlButton>(buttonNames[TAG_LOW_BAND]);
        fw::CCString* shown = third ? third->getTitleForState(fw::extension::CCControlStateNormal) : nullptr;
        if (third && (!shown || std::string(shown->getCString()) != title))
            for (auto state : {fw::extension::CCControlStateNormal, fw::extension::CCControlStateHighlighted,
                               fw::extension::CCControlStateSelected})
                third->setTitleForState(fw::CCString::create(title), state);
    }
    if (graph && graph->selectedBand != currentBand) {
        setButtonAsHighlighted(false, currentBand);
        currentBand = graph->selectedBand;
        setButtonAsHighlighted(true, currentBand);
        hookUpSVsForBand(currentBand);
    }
}

// ============================================================================================
// Buttons and bindings
// ============================================================================================

void CrossoverLayer::hookUpButton(int index) {
    if (index < TAG_HIGH_BAND || index > TAG_LOW_BAND) return;
    if (auto* button = find<RZ4ControlButton>(buttonNames[size_t(index)])) {
        button->setTag(index);
        button->addTargetWithActionForControlEvents(this, cccontrol_selector(CrossoverLayer::handleButton),
                                                    fw::extension::CCControlEventTouchUpInside);
    }
}

void CrossoverLayer::handleButton(fw::CCObject* sender, unsigned int) {
    auto* node = dynamic_cast<fw::CCNode*>(sender);
    const int tag = node ? node->getTag() : -1;
    setButtonAsHighlighted(false, currentBand);
    auto* lock = find<RZ4ControlButton>("LockUnlockButton");
    switch (tag) {
        case TAG_HIGH_BAND:
        case TAG_MID_BAND:
        case TAG_LOW_BAND:
            if (graph) graph->selectedBand = tag;
            currentBand = tag;
            break;
        case TAG_POLARITY_NORMAL:
            setButtonAsHighlighted(false, TAG_POLARITY_INVERTED);
            setButtonAsHighlighted(true, TAG_POLARITY_NORMAL);
            break;
        case TAG_POLARITY_INVERTED:
            setButtonAsHighlighted(true, TAG_POLARITY_INVERTED);
            setButtonAsHighlighted(false, TAG_POLARITY_NORMAL);
            break;
        case TAG_LOCK:
            if (auto* button = dynamic_cast<RZ4ControlButton*>(sender)) {
                if (button->isSelected()) {
                    button->setSelected(false);
                    if (graph) graph->setEnabled(false);
                    setControlsEnabled(false);
                } else if (warningDialog) {
                    // The button stays unlit behind the warning: only OK unlocks, and the screen
                    // must not look unlocked while the user is still being asked.
                    warningDialog->show(true);
                } else {
                    button->setSelected(true);
                }
            }
            break;
        case TAG_OK:
            if (warningDialog) warningDialog->show(false);
            if (lock) lock->setSelected(true);
            if (graph) graph->setEnabled(true);
            setControlsEnabled(true);
            break;
        case TAG_CANCEL:
            if (warningDialog) warningDialog->show(false);
            if (lock) lock->setSelected(false);
            if (graph) graph->setEnabled(false);
            setControlsEnabled(false);
            break;
        default:
            diag::write(diag::Level::Info, "Button Not Found!");
            break;
    }
    setButtonAsHighlighted(true, currentBand);
    hookUpSVsForBand(currentBand);
}

void CrossoverLayer::hookUpSVsForBand(int button) {
    const auto& names = bandSVNames[size_t(bandListFor(button, configuration()))];
    if (names.empty()) return;
    for (Group const& group : kGroups) {
        Tarnhollow::NetPath path;
        path.setNode(ControlLayer::_deviceDefinition.address)
            .setVD("Preset")
            .addObject("Crossover")
            .setSV(names[size_t(group.entry)]);
        for (char const* id : group.ids)
            if (auto* control = find<OV4GuiControl>(id)) control->subscribe(path);
    }
}

void CrossoverLayer::setControlsEnabled(bool enabled) {
    if (auto* message = find<fw::CCLabelBMFont>("lockedMessage")) message->setVisible(!enabled);
    for (size_t i = 3; i < buttonNames.size(); ++i)
        if (auto* button = find<RZ4ControlButton>(buttonNames[i])) button->setTouchEnabled(enabled);
    for (std::string const& id : sliderNames)
        if (auto* slider = find<OV4Slider>(id)) slider->setTouchEnabled(enabled);
    for (char const* id : {"HPSlopeType", "LPSlopeType"})
        if (auto* combo = find<OV4ComboBox>(id)) combo->setTouchEnabled(enabled);
    if (auto* overlay = find<fw::extension::CCScale9Sprite>("OverlayLayer")) overlay->setVisible(!enabled);
    if (graph) {
        graph->setOpacity(enabled ? 255 : 70);
        graph->setEnabled(enabled);
    }
}

void CrossoverLayer::setButtonAsHighlighted(bool on, int index) {
    if (index < 0 || size_t(index) >= buttonNames.size()) return;
    if (auto* button = find<RZ4ControlButton>(buttonNames[size_t(index)])) button->setHighlighted(on);
    if (index > TAG_LOW_BAND || currentBand < 0 || currentBand > TAG_LOW_BAND) return;
    for (std::string const& id : sliderNames)
        if (auto* slider = find<RZ4Slider>(id))
            if (slider->getProgressSprite()) slider->getProgressSprite()->setColor(kBandColours[currentBand]);
}

void CrossoverLayer::setButtonAsEnabled(bool shown, int index) {
    if (auto* button = find<RZ4ControlButton>(buttonNames[size_t(index)])) button->setVisible(shown);
}
