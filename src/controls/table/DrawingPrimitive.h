// DrawingPrimitive: a plain node that draws one shape between two points, base of Line and Rect.
//
// The points and the colour are public fields in the node's own coordinates; an owner may write
// them at any time and calls setNeedsRedraw() after, so that the next frame draws with them. No touches, no bindings. Made with
// retain/release like every node; GUI thread only.
#pragma once

#include "framework/model/base/ccTypes.h"
#include "framework/model/nodes/CCNode.h"

class DrawingPrimitive : public fw::CCNode {
public:
    /// Copies the two points and the colour.
    DrawingPrimitive(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour);
    ~DrawingPrimitive() override;

    fw::CCPoint from;      ///< first point (a line's start, a rectangle's corner)
    fw::CCPoint to;        ///< second point (a line's end, the opposite corner)
    fw::ccColor4F colour;  ///< red, green, blue, alpha from 0 to 1
};
