#include "controls/bound/OV4Button.h"

#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelTTF.h"

namespace {
// The framework's own size for the empty title of a background-only button.
const float kEmptyTitleFontSize = 30.f;
}  // namespace

OV4Button* OV4Button::create(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             double offValue, double onValue) {
    OV4Button* button = new OV4Button(offValue, onValue);
    if (!button->init(label, background, manager, path)) {
        delete button;
        return nullptr;
    }
    return button;
}

OV4Button* OV4Button::create(fw::extension::CCScale9Sprite* background,
                             Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path,
                             double offValue, double onValue) {
    return create(fw::CCLabelTTF::create("", "Arial", kEmptyTitleFontSize), background, manager, path,
                  offValue, onValue);
}

bool OV4Button::init(fw::CCNode* label, fw::extension::CCScale9Sprite* background,
                     Tarnhollow::ControllerManager& manager, Tarnhollow::NetPath const& path) {
    return initAndBind(label, background, manager, path, Tarnhollow::SV_ASPECT_UNITS);
}

void OV4Button::updateControl(float const& value) {
    // The unit's value arrives narrowed to float; an on value such as 0.1 must be narrowed the same
    // way or it never matches.
    _on = value == static_cast<float>(_onValue);
    setActive(_on);
    needsLayout();
    // The has-value flag is set after this delivery, so the first one after binding sends nothing.
    if (hasValue()) sendActionsForControlEvents(fw::extension::CCControlEventValueChanged);
}

void OV4Button::handleSwitch(fw::CCObject*, unsigned int) {
    setValue(static_cast<float>(_on ? _offValue : _onValue));
}

void OV4Button::setValue(float value) {
    writeValue(value);
}

void OV4Button::setHighlighted(bool) {}
