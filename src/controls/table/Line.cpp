#include "controls/table/Line.h"

#include "framework/model/base/ccCreate.h"
#include "framework/render/CCDrawingPrimitives.h"

namespace {
// The interface's light grey; lines ignore the colour they are given so table grids look alike.
constexpr uint8_t kLightGrey = 111;
}  // namespace

Line* Line::create(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour) {
    return fw::ccCreate<Line>(fw::ccConstructed{}, from, to, colour);
}

Line::Line(fw::CCPoint const& from, fw::CCPoint const& to, fw::ccColor4F const& colour)
    : DrawingPrimitive(from, to, colour) {}

Line::~Line() = default;

void Line::draw() {
    fw::ccDrawColor4B(kLightGrey, kLightGrey, kLightGrey, 255);
    fw::ccDrawLine(from, to);
}
