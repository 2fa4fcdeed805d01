// RZ4ControlButton: the application's plain push button.
//
// The framework's button with its own rules for the control state and for which background shows:
// while enabled the background follows the highlighted and selected flags (highlighted wins), not
// the state asked for; while disabled it is the framework's image for the state asked for. Made
// autoreleased with zoom on touch-down off; the scene graph owns it. GUI thread only.
#pragma once

#include <string>

#include "framework/model/extension/CCControlButton.h"

namespace fw {
namespace extension {
class CCScale9Sprite;  // a nine-slice background
}
}  // namespace fw

class RZ4ControlButton : public fw::extension::CCControlButton {
public:
    // --- Creation (autoreleased, zoom on touch-down off; null when initialisation fails) ---
    /// `label` must be a framework label (text and colour).
    static RZ4ControlButton* create(fw::CCNode* label, fw::extension::CCScale9Sprite* background);
    static RZ4ControlButton* create(std::string title, char const* fontName, float fontSize);
    /// An empty TTF title on the background.
    static RZ4ControlButton* create(fw::extension::CCScale9Sprite* background);

    // --- State ---
    /// Disabled (4) when false; when true the state follows the flags: Highlighted (2) when
    /// highlighted, else Selected (8) when selected, else Normal (1). Then a layout pass and the
    /// opacity 255 (enabled) or 100 (disabled).
    void setEnabled(bool enabled) override;
    /// Selected (8) when true; when false, Normal (1) unless highlighted or disabled.
    void setSelected(bool selected) override;
    /// Highlighted (2) when true; when false, Normal (1) or Selected (8) by the selected flag while
    /// enabled, unchanged while disabled. With zoom on touch-down, scales to 1.1 (highlighted,
    /// enabled, not selected) or 1.0 in 0.05 s.
    void setHighlighted(bool highlighted) override;

    // --- Look ---
    /// Enabled: Highlighted when highlighted, else Selected when selected, else Normal, whatever
    /// `state` is; disabled: `state`. The framework's lookup (with its Normal fallback) follows.
    fw::extension::CCScale9Sprite* getBackgroundSpriteForState(fw::extension::CCControlState state) override;
};
