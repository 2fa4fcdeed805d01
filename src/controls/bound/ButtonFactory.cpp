/*
 * Assembles standard text buttons in two stages: a create overload makes the label and the plain
 * or bound button, then finish applies the shared look and adds it to the parent. A null label or
 * button ends the work before finish, so the parent is left untouched. The bound overload with an
 * action builds on the one without.
 */
#include "controls/bound/ButtonFactory.h"

#include "controls/bound/OV4Button.h"
#include "controls/widgets/RZ4ControlButton.h"
#include "controls/widgets/nsGuiSpecification.h"
#include "framework/model/extension/CCScale9Sprite.h"
#include "framework/model/nodes/CCLabelBMFont.h"

using fw::extension::CCControlEventTouchUpInside;
using fw::extension::CCControlStateDisabled;
using fw::extension::CCScale9Sprite;

namespace {

const char* const kBackground = "Common/ButtonOn.png";
const char* const kDisabledBackground = "Common/Button.png";

// Null when the label cannot be made; both callers test for it before they create a button.
fw::CCLabelBMFont* standardLabel(std::string const& text) {
    fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(text.c_str(), nsGuiSpecification::FONT_BIG_TYPE);
    if (label) label->setColor(nsGuiSpecification::ccWHITE_GREY);
    return label;
}

/// The steps every standard button shares once it exists.
template <typename Button>
Button* finish(Button* button, fw::CCNode& parent, float x, float y, float width, int tag, int z, bool zoom) {
    // A missing image leaves that state without a background rather than failing the button.
    if (CCScale9Sprite* disabled = CCScale9Sprite::create(kDisabledBackground))
        button->setBackgroundSpriteForState(disabled, CCControlStateDisabled);
    button->setPosition(fw::CCPoint(x, y));
    button->setPreferredSize(fw::CCSize(width, nsGuiSpecification::BUTTON_HEIGHT));
    button->setZoomOnTouchDown(zoom);
    // Added last, so the button joins the parent with its position, size and zoom setting already
    // in place.
    parent.addChild(button, z, tag);
    return button;
}

}  // namespace

RZ4ControlButton* ButtonFactory::create(fw::CCNode& parent, std::string const& text, float x, float y,
                                        Action action, fw::CCNode& target, int tag, float width, int z,
                                        bool zoom) {
    fw::CCLabelBMFont* label = standardLabel(text);
    if (!label) return nullptr;
    // The background sprite is passed on without a test here, unlike the label.
    RZ4ControlButton* button = RZ4ControlButton::create(label, CCScale9Sprite::create(kBackground));
    if (!button) return nullptr;
    button->addTargetWithActionForControlEvents(&target, action, CCControlEventTouchUpInside);
    return finish(button, parent, x, y, width, tag, z, zoom);
}

OV4Button* ButtonFactory::create(fw::CCNode& parent, std::string const& text, float x, float y,
                                 Tarnhollow::NetPath const& path, Tarnhollow::ControllerManager& manager,
                                 int tag, float, int z, bool zoom) {
    fw::CCLabelBMFont* label = standardLabel(text);
    if (!label) return nullptr;
    // Off is 0 and on is 1, and OV4Button compares for equality: a reported 2 counts as off, so
    // its handleSwitch would then write 1.
    OV4Button* button =
        OV4Button::create(label, CCScale9Sprite::create(kBackground), manager, path, 0.0, 1.0);
    if (!button) return nullptr;
    // The fixed short width is passed here because this overload leaves its own width parameter
    // unnamed and unused.
    return finish(button, parent, x, y, nsGuiSpecification::SHORT_BUTTON_WIDTH, tag, z, zoom);
}

OV4Button* ButtonFactory::create(fw::CCNode& parent, std::string const& text, float x, float y,
                                 Tarnhollow::NetPath const& path, Tarnhollow::ControllerManager& manager,
                                 Action action, fw::CCNode& target, int tag, float width, int z, bool zoom) {
    // Without an action among the arguments this selects the overload above, so the width given
    // here has no effect either.
    OV4Button* button = create(parent, text, x, y, path, manager, tag, width, z, zoom);
    // By now the button is bound and in the parent; the action is attached afterwards, so it plays
    // no part in a value delivered during binding.
    if (button) button->addTargetWithActionForControlEvents(&target, action, CCControlEventTouchUpInside);
    return button;
}
