// Line: a node that draws a straight line between its two points, for the column boundaries of
// table cells.
//
// Every line of the interface is drawn in its light grey (111, 111, 111) at full opacity, whatever
// colour it was made with; the stored colour is kept but not used. GUI thread only.
#pragma once

#include "controls/table/DrawingPrimitive.h"

class Line : public DrawingPrimitive {
public:
    /// A new autoreleased line; never fails.
    static Line* create(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour);

    Line(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour);
    ~Line() override;

    /// The line at the current line width, in the interface's light grey.
    void draw() override;
};
