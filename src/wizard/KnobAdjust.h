// KnobAdjust: the panel component "KnobAdjust" of the wizard's amplifier-level pages: a drawn knob (a
// circle of radius 50 with a pointer) and a percent text 150 points to its left, showing a level from
// 0 to 100. It binds nothing: the wizard screen finds it by the id "Knob" and calls set with the level
// it reads from the unit. Made by the panel loader; GUI thread only.
#pragma once

#include "framework/model/base/CCGeometry.h"
#include "framework/model/nodes/CCNode.h"

namespace fw {
class CCLabelBMFont;
}

class KnobAdjust : public fw::CCNode {
public:
    /// A knob at level 0 with an empty label; autoreleased, or null.
    static KnobAdjust* create();
    bool init() override;

    /// Shows value: the label at once ("%d%%" of the value truncated toward zero, 42.7 giving "42%"),
    /// the pointer at the next frame. Values past 0 to 100 keep turning the pointer. A value with no
    /// whole-number form (NaN, infinite, beyond a 32-bit integer) changes nothing.
    void set(float value);
    /// The circle and the pointer, white, 3 points wide and smoothed, around the origin.
    void draw() override;

    float getValue() const { return value; }
    fw::CCLabelBMFont* getLabel() const { return label; }
    /// Where the pointer ends for a level: 315 degrees clockwise from down-left (0) to down-right (100).
    static fw::CCPoint pointerEnd(float value);

private:
    fw::CCLabelBMFont* label = nullptr;  ///< a child; null when the font cannot be loaded
    float value = 0.f;
};
