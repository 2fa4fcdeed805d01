// Rect: a node that fills the axis-aligned rectangle between its two corners in its colour, the
// inset background of a table cell.
//
// The colour (alpha included) is read at every draw, so a cell recolours its row by writing it and
// asking for a redraw.
// GUI thread only.
#pragma once

#include "controls/table/DrawingPrimitive.h"

class Rect : public DrawingPrimitive {
public:
    /// A new autoreleased rectangle; never fails.
    static Rect* create(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour);

    Rect(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour);
    ~Rect() override;

    /// The filled rectangle in the stored colour.
    void draw() override;
};
