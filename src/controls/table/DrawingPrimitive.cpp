/*
 * Keeps its own copies of the points and colour, so callers may pass temporaries.
 */
#include "controls/table/DrawingPrimitive.h"

DrawingPrimitive::DrawingPrimitive(fw::CCPoint const& from, fw::CCPoint const& to,
                                   fw::ccColor4F const& colour)
    : from(from), to(to), colour(colour) {}

DrawingPrimitive::~DrawingPrimitive() = default;
