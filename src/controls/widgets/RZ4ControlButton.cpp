/*
 * Creates push buttons and recomputes the control state whenever the enabled, selected or
 * highlighted flag is set. The creation routes share withoutZoom, which runs after initialisation.
 * The setters write the state themselves and leave storing the flag to the base class, while the
 * background lookup goes back to the flags as long as the button is enabled.
 */
#include "controls/widgets/RZ4ControlButton.h"

#include "framework/model/actions/CCScaleTo.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/extension/CCScale9Sprite.h"

using fw::extension::CCControlState;
using fw::extension::CCControlStateDisabled;
using fw::extension::CCControlStateHighlighted;
using fw::extension::CCControlStateNormal;
using fw::extension::CCControlStateSelected;
using fw::extension::CCScale9Sprite;

namespace {

const uint8_t kButtonOpacityEnabled = 255;
const uint8_t kButtonOpacityDisabled = 100;
const float kZoomTime = 0.05f;
const float kZoomScale = 1.1f;

// After a successful initialisation, which turns zoom on touch-down on.
RZ4ControlButton* withoutZoom(RZ4ControlButton* button) {
    // A failed creation arrives here as null and is passed on unchanged.
    if (button) button->setZoomOnTouchDown(false);
    return button;
}

}  // namespace

RZ4ControlButton* RZ4ControlButton::create(fw::CCNode* label, CCScale9Sprite* background) {
    return withoutZoom(fw::ccCreate<RZ4ControlButton>(
        [&](RZ4ControlButton* b) { return b->initWithLabelAndBackgroundSprite(label, background); }));
}

RZ4ControlButton* RZ4ControlButton::create(std::string title, char const* fontName, float fontSize) {
    return withoutZoom(fw::ccCreate<RZ4ControlButton>([&](RZ4ControlButton* b) {
        return b->initWithTitleAndFontNameAndFontSize(title, fontName, fontSize);
    }));
}

RZ4ControlButton* RZ4ControlButton::create(CCScale9Sprite* background) {
    return withoutZoom(fw::ccCreate<RZ4ControlButton>(
        [&](RZ4ControlButton* b) { return b->initWithBackgroundSprite(background); }));
}

// --- State ---

void RZ4ControlButton::setEnabled(bool enabled) {
    // Runs first so that the state chosen below replaces the one the base sets; when disabling,
    // the base's state stands.
    CCControl::setEnabled(enabled);
    if (enabled)
        m_eState = m_bHighlighted ? CCControlStateHighlighted
                   : m_bSelected  ? CCControlStateSelected
                                  : CCControlStateNormal;
    needsLayout();
    setOpacity(enabled ? kButtonOpacityEnabled : kButtonOpacityDisabled);
}

void RZ4ControlButton::setSelected(bool selected) {
    // Clearing the selection of a highlighted button leaves its state alone; the later
    // setHighlighted(false) then finds the selected flag cleared and picks Normal.
    if (selected)
        m_eState = CCControlStateSelected;
    else if (!m_bHighlighted && m_bEnabled)
        m_eState = CCControlStateNormal;
    CCControl::setSelected(selected);
}

void RZ4ControlButton::setHighlighted(bool highlighted) {
    if (highlighted)
        m_eState = CCControlStateHighlighted;
    else if (m_bEnabled)
        m_eState = m_bSelected ? CCControlStateSelected : CCControlStateNormal;
    CCControl::setHighlighted(highlighted);
    // A zoom still running is stopped first, even with zooming off, so two scale actions never
    // pull at the button together.
    if (fw::CCAction* zoom = getActionByTag(fw::extension::kZoomActionTag)) stopAction(zoom);
    needsLayout();
    if (!m_zoomOnTouchDown) return;
    // Releasing, or highlighting a disabled or selected button, aims at 1.0, which also brings
    // back a button stopped halfway through its zoom.
    const float scale = highlighted && m_bEnabled && !m_bSelected ? kZoomScale : 1.f;
    fw::CCAction* zoom = fw::CCScaleTo::create(kZoomTime, scale);
    zoom->setTag(fw::extension::kZoomActionTag);
    runAction(zoom);
}

// --- Look ---

CCScale9Sprite* RZ4ControlButton::getBackgroundSpriteForState(CCControlState state) {
    // The requested state is overwritten here, so an enabled button gives the same background
    // whichever state the caller names.
    if (m_bEnabled) {
        if (m_bHighlighted)
            state = CCControlStateHighlighted;
        else
            state = m_bSelected ? CCControlStateSelected : CCControlStateNormal;
    }
    return CCControlButton::getBackgroundSpriteForState(state);
}
