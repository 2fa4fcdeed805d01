/*
 * Sets up a touch-down button and ties it to one state variable. A concrete form's init calls
 * initAndBind, which builds, dims and then binds the button. Later touches run that form's
 * handleSwitch, and writeValue carries an absolute value to the adapter.
 */
#include "controls/bound/OV4ButtonBase.h"

#include "controls/binding/ControlSVT.h"
#include "framework/model/extension/CCScale9Sprite.h"

using fw::extension::CCControlEventTouchDown;

namespace {
const uint8_t kOpacityEnabled = 255;
const uint8_t kOpacityDisabled = 100;
}  // namespace

OV4ButtonBase::~OV4ButtonBase() = default;

bool OV4ButtonBase::init(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                         Tarnhollow::ControllerManager&, Tarnhollow::NetPath const&) {
    if (!initWithLabelAndBackgroundSprite(label, background)) return false;
    // Runs only once the framework has accepted the label, so after a failed init the caller still
    // owns the button.
    autorelease();
    setZoomOnTouchDown(false);
    addTargetWithActionForControlEvents(this, cccontrol_selector(OV4ButtonBase::handleSwitch),
                                        CCControlEventTouchDown);
    return true;
}

bool OV4ButtonBase::initAndBind(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                                Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                Tarnhollow::SV_ASPECT_TYPE aspect) {
    if (!init(label, background, manager, path)) return false;
    // Dimming must precede createSV, which can deliver a held value at once; dimming afterwards
    // would undo that.
    enableControl(false);
    createSV(aspect, manager, path, CT_SUBSCRIBE);
    return true;
}

void OV4ButtonBase::setActive(bool active) {
    // Qualified because OV4Button's setHighlighted does nothing; a virtual call would never light
    // it.
    CCControlButton::setHighlighted(active);
}

void OV4ButtonBase::enableControl(bool enabled) {
    setEnabled(enabled);
    setTouchEnabled(enabled);
    setOpacity(enabled ? kOpacityEnabled : kOpacityDisabled);
}

void OV4ButtonBase::writeValue(float value) {
    if (OV4GuiControl::isEnabled() && _typedAdapter) _typedAdapter->setValue(value, *this);
}
