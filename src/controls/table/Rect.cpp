/*
 * Fills the rectangle anew at each draw from the corners and colour that the DrawingPrimitive base
 * holds; this class adds no state of its own.
 */
#include "controls/table/Rect.h"

#include "framework/model/base/ccCreate.h"
#include "framework/render/CCDrawingPrimitives.h"

Rect* Rect::create(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour) {
    return fw::ccCreate<Rect>(fw::ccConstructed{}, from, to, colour);
}

Rect::Rect(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour)
    : DrawingPrimitive(from, to, colour) {}

Rect::~Rect() = default;

void Rect::draw() {
    fw::ccDrawSolidRect(from, to, colour);
}
