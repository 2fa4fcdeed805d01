/*
 * Turns each touch-down into one relative step request to the unit. Both create forms end in init,
 * which binds through the base class's initAndBind; from then on handleSwitch passes the fixed
 * amount to the adapter. Values coming back are ignored, so no running total is kept here.
 */
#include "controls/bound/OV4ButtonBump.h"

#include "controls/binding/ControlSVT.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelTTF.h"

namespace {
// The framework's own size for the empty title of a background-only button.
const float kBumpEmptyTitleFontSize = 30.f;
}  // namespace

OV4ButtonBump* OV4ButtonBump::create(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                                     Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                     double amount) {
    OV4ButtonBump* button = new OV4ButtonBump(amount);
    if (!button->init(label, background, manager, path)) {
        // Plain delete is right here: the base init autoreleases only on success, and for the same
        // reason the success path must not autorelease again.
        delete button;
        return nullptr;
    }
    return button;
}

OV4ButtonBump* OV4ButtonBump::create(fw::extension::CCScale9Sprite* background,
                                     Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                                     double amount) {
    return create(fw::CCLabelTTF::create("", "Arial", kBumpEmptyTitleFontSize), background, manager, path,
                  amount);
}

bool OV4ButtonBump::init(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                         Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path) {
    return initAndBind(label, background, manager, path, Tarnhollow::SV_ASPECT_PERCENT);
}

void OV4ButtonBump::updateControl(float const&) {}

void OV4ButtonBump::handleSwitch(fw::CCObject*, unsigned int) {
    // Uses stepValue rather than writeValue, which would set the amount as an absolute value. With
    // an amount of 0.5, three touches send three bumps of 0.5.
    if (OV4GuiControl::isEnabled() && _typedAdapter)
        _typedAdapter->stepValue(static_cast<float>(_amount), *this);
}

void OV4ButtonBump::setValue(float value) {
    writeValue(value);
}
