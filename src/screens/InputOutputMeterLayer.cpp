/*
 * Shows variables of the unit as pictures on the panel and writes its mutes on request. onLoad
 * first collects the images, then creates one binding per variable; each binding's callback either
 * picks one image out of a set or shows a grey cover over a meter. The six mute bindings work in
 * both directions: their reports drive the covers, and "MuteAll" writes through them. One index,
 * the position in kMutes, ties together the mute bindings, states, meters and covers. The
 * callbacks hold a pointer to the screen, so the bindings have to end before it does.
 */
#include "screens/InputOutputMeterLayer.h"

#include <algorithm>
#include <string>

#include "controls/table/DeviceDefinition.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/RZ4Meter.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCControl.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/input/CCTouchDispatcher.h"
#include "framework/model/nodes/CCLayerColor.h"
#include "framework/model/runtime/CCDirector.h"
#include "link/NetPath.h"

namespace {

// The node address is read from the shared device definition at the call, so it has to be filled
// in before onLoad builds its bindings.
Tarnhollow::NetPath meterPath(const char* object, const char* sv) {
    Tarnhollow::NetPath path;
    path.setNode(ControlLayer::_deviceDefinition.address).setVD("Preset").addObject(object).setSV(sv);
    return path;
}

}  // namespace

// The order here is the index used throughout for mutes, meters and covers. Each name has to end
// in "Mute", because onLoad swaps the last four letters to find the matching meter.
const char* const InputOutputMeterLayer::kMutes[6] = {
    "LowLeftOutputMute",  "LowRightOutputMute", "MidLeftOutputMute",
    "MidRightOutputMute", "HighLeftOutputMute", "HighRightOutputMute",
};

InputOutputMeterLayer* InputOutputMeterLayer::create() {
    return fw::ccCreate<InputOutputMeterLayer>();
}

InputOutputMeterLayer::~InputOutputMeterLayer() {
    // Members are destroyed in reverse order of declaration, so without these calls muteCovers
    // would be gone before the bindings whose callbacks read it. After onUnload the lists are
    // already empty and this does nothing.
    meterControls.clear();
    muteControls.clear();
}

const char* InputOutputMeterLayer::getDisplayName() {
    return "IOMeters";
}

const char* InputOutputMeterLayer::getPanelName() {
    return "IOMeters";
}

void InputOutputMeterLayer::registerWithTouchDispatcher() {
    fw::CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedDelegate(this, kTouchPriority, true);
}

// ============================================================================================
// Loading
// ============================================================================================

InputOutputMeterLayer::Images InputOutputMeterLayer::lookUp(std::vector<std::string> const& ids) const {
    Images images;
    for (std::string const& id : ids) {
        auto found = components->find(id);
        // A missing or differently typed component still takes a place, as null. Skipping it would
        // shift the later images, and a value would then light the wrong one.
        images.push_back(found == components->end()
                             ? nullptr
                             : dynamic_cast<fw::extension::CCScale9Sprite*>(found->second));
    }
    return images;
}

InputOutputMeterLayer::Images InputOutputMeterLayer::lookUpLeds(const char* band, const char* channel) const {
    std::vector<std::string> ids;
    // The order is the meaning of the unit's value: 0 picks Green and 3 picks Off. For "Low" and
    // "Left" the first id is "LowLeftOutputLEDGreen".
    for (const char* colour : {"Green", "Yellow", "Red", "Off"})
        ids.push_back(std::string(band) + channel + "OutputLED" + colour);
    return lookUp(ids);
}

void InputOutputMeterLayer::onLoad() {
    Tarnhollow::ControllerManager& manager = *getCtrlMgr();
    leftClipSprites = lookUp({"LeftInputClipOff", "LeftInputClipOn"});
    rightClipSprites = lookUp({"RightInputClipOff", "RightInputClipOn"});
    meterControls.emplace_back(OV4GuiSVUnits<int>::create(
        manager, meterPath("InputMeters", "LeftInputClip"), [this](int v) { updateLeftInputClip(v); },
        CT_SUBSCRIBE));
    meterControls.emplace_back(OV4GuiSVUnits<int>::create(
        manager, meterPath("InputMeters", "RightInputClip"), [this](int v) { updateRightInputClip(v); },
        CT_SUBSCRIBE));

    lowLeftLeds = lookUpLeds("Low", "Left");
    lowRightLeds = lookUpLeds("Low", "Right");
    midLeftLeds = lookUpLeds("Mid", "Left");
    midRightLeds = lookUpLeds("Mid", "Right");
    highLeftLeds = lookUpLeds("High", "Left");
    highRightLeds = lookUpLeds("High", "Right");
    // Each band has one threshold value for its two channels, so three bindings serve the six sets
    // of lights.
    meterControls.emplace_back(OV4GuiSVUnits<int>::create(
        manager, meterPath("Low Outputs Limiter", "ThresholdMeter"), [this](int v) { updateLowOutTh(v); },
        CT_SUBSCRIBE));
    meterControls.emplace_back(OV4GuiSVUnits<int>::create(
        manager, meterPath("Mid Outputs Limiter", "ThresholdMeter"), [this](int v) { updateMidOutTh(v); },
        CT_SUBSCRIBE));
    meterControls.emplace_back(OV4GuiSVUnits<int>::create(
        manager, meterPath("High Outputs Limiter", "ThresholdMeter"), [this](int v) { updateHighOutTh(v); },
        CT_SUBSCRIBE));

    auto found = components->find("MuteAll");
    muteAllButton = found == components->end() ? nullptr : dynamic_cast<RZ4ControlButton*>(found->second);
    if (muteAllButton)
        muteAllButton->addTargetWithActionForControlEvents(
            this, cccontrol_selector(InputOutputMeterLayer::handleMuteAllButton),
            fw::extension::CCControlEventTouchUpInside);

    // The grey bars exist before the mute bindings, so a mute the mirror already holds shows.
    outputMeters.clear();
    // Both lists are emptied before being filled, so that a second load starts again at index 0
    // and stays in step with kMutes.
    muteCovers.clear();
    for (const char* mute : kMutes) {
        std::string id(mute);
        id.replace(id.size() - 4, 4, "Meter");  // "LowLeftOutputMute" -> "LowLeftOutputMeter"
        auto meter = components->find(id);
        outputMeters.push_back(meter == components->end() ? nullptr : dynamic_cast<RZ4Meter*>(meter->second));
        fw::CCLayerColor* cover = nullptr;
        // Without a meter the cover stays null but is still added to the list below, which keeps
        // the indexes aligned.
        if (RZ4Meter* m = outputMeters.back()) {
            const fw::CCSize size = m->getContentSize();
            // As large as the meter and fully opaque (alpha 255), so the level moving underneath
            // cannot be seen.
            cover = fw::CCLayerColor::create(fw::ccColor4B{kMutedGrey, kMutedGrey, kMutedGrey, 255},
                                             size.width, size.height);
            if (cover) {
                cover->setPosition(fw::CCPoint(0.f, 0.f));
                // Hidden until the mute's binding reports true.
                cover->setVisible(false);
                // The high z-order draws the cover above the meter's children of lower order. The
                // meter keeps the cover alive as its child; muteCovers holds plain pointers that
                // are good only as long as the meter is.
                m->addChild(cover, 100);
            }
        }
        muteCovers.push_back(cover);
    }

    for (size_t i = 0; i < std::size(kMutes); ++i) {
        // The callback captures i by value, so each binding keeps its own index after the loop has
        // moved on.
        muteControls.emplace_back(OV4GuiSVUnits<bool>::create(
            manager, meterPath("OutputGains", kMutes[i]),
            [this, i](bool muted) {
                muteStates[i] = muted;
                showMute(i);
            },
            CT_SUBSCRIBE));
        // Enabled at once, so "MuteAll" reaches the unit even before it has reported the mutes.
        muteControls.back()->enable(true);
    }
}

void InputOutputMeterLayer::onUnload() {
    meterControls.clear();
    muteControls.clear();
}

// ============================================================================================
// The unit's meters
// ============================================================================================

void InputOutputMeterLayer::showOne(Images const& images, int index) {
    // At most one image stays visible, and an index that matches none hides the whole set. The
    // callers clamp first, so that does not arise from an odd value.
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i]) images[i]->setVisible(int(i) == index);
}

void InputOutputMeterLayer::showBand(Images const& left, Images const& right, int value) {
    // Values outside the range take the nearest end: 5 becomes 3 and shows Off, -1 becomes 0 and
    // shows Green.
    const int index = std::clamp(value, 0, 3);
    // Stops at the shorter set, so neither side is read past its end.
    const size_t count = std::min(left.size(), right.size());
    for (size_t i = 0; i < count; ++i) {
        if (left[i]) left[i]->setVisible(int(i) == index);
        if (right[i]) right[i]->setVisible(int(i) == index);
    }
}

void InputOutputMeterLayer::updateLeftInputClip(int value) {
    // Any value of 1 or more shows the "On" image, and 0 or less the "Off" one.
    showOne(leftClipSprites, std::clamp(value, 0, 1));
}

void InputOutputMeterLayer::updateRightInputClip(int value) {
    showOne(rightClipSprites, std::clamp(value, 0, 1));
}

void InputOutputMeterLayer::updateLowOutTh(int value) {
    showBand(lowLeftLeds, lowRightLeds, value);
}

void InputOutputMeterLayer::updateMidOutTh(int value) {
    showBand(midLeftLeds, midRightLeds, value);
}

void InputOutputMeterLayer::updateHighOutTh(int value) {
    showBand(highLeftLeds, highRightLeds, value);
}

void InputOutputMeterLayer::showMute(size_t i) {
    // The bounds check covers a call made before the covers exist; the state is kept in muteStates
    // either way.
    if (i < muteCovers.size() && muteCovers[i]) muteCovers[i]->setVisible(muteStates[i]);
}

// ============================================================================================
// Mute all
// ============================================================================================

void InputOutputMeterLayer::handleMuteAllButton(fw::CCObject* sender, unsigned int) {
    if (!muteAllButton || sender != muteAllButton) return;
    // The covers are not touched here: they change when the bindings call back with the mute.
    // Nothing reads the current mutes first, so pressing again simply writes 1 again.
    for (auto const& mute : muteControls)
        if (mute) mute->setValue(1.f);
}
