/*
 * Draws a filled rectangle in one colour between two corner points. Objects from create are
 * already autoreleased, so a caller that keeps one must retain it.
 */
#include "Rect.h"

#include "CCDrawingPrimitives.h"

Rect* Rect::create(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour) {
    Rect* rect = new Rect(from, to, colour);
    rect->autorelease();
    return rect;
}

Rect::Rect(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour)
    : DrawingPrimitive(from, to, colour) {}

Rect::~Rect() = default;

void Rect::draw() {
    fw::ccDrawSolidRect(from, to, colour);
}
