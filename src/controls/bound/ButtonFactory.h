// ButtonFactory: makes the standard text buttons of the screens and dialogs.
//
// Every standard button has the same font, title colour, backgrounds and height: a bitmap-font
// label in nsGuiSpecification::FONT_BIG_TYPE coloured ccWHITE_GREY, the nine-slice background
// "Common/ButtonOn.png" ("Common/Button.png" while disabled), BUTTON_HEIGHT points high. Each
// operation returns the new button already added to the parent (with z order and tag), or null,
// adding nothing, when the button cannot be made (its font cannot be loaded). Static only; GUI
// thread only.
#pragma once

#include <string>

#include "framework/model/base/CCObject.h"

class OV4Button;
class RZ4ControlButton;

namespace fw {
class CCNode;
}
namespace Tarnhollow {
class ControllerManager;  // source of the mirrors
class NetPath;            // address of a state variable
}  // namespace Tarnhollow

class ButtonFactory {
public:
    /// The action of a standard button: a member of the target taking the sender and the event.
    using Action = void (fw::CCObject::*)(fw::CCObject*, unsigned int);

    /// A plain standard button at (x, y), width by BUTTON_HEIGHT, with zoom on touch-down by `zoom`;
    /// `action` runs on the target when a touch ends inside it.
    static RZ4ControlButton* create(fw::CCNode& parent, std::string const& text, float x, float y,
                                    Action action, fw::CCNode& target, int tag, float width, int z,
                                    bool zoom);
    /// A standard button bound to the units aspect of `path` with off value 0 and on value 1; always
    /// SHORT_BUTTON_WIDTH by BUTTON_HEIGHT (`width` is not used); no action.
    static OV4Button* create(fw::CCNode& parent, std::string const& text, float x, float y,
                             Tarnhollow::NetPath const& path, Tarnhollow::ControllerManager& manager, int tag,
                             float width, int z, bool zoom);
    /// The bound standard button above, with `action` run on the target when a touch ends inside it.
    static OV4Button* create(fw::CCNode& parent, std::string const& text, float x, float y,
                             Tarnhollow::NetPath const& path, Tarnhollow::ControllerManager& manager,
                             Action action, fw::CCNode& target, int tag, float width, int z, bool zoom);
};
