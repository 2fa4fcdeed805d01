// Filling polygons that may be concave: ear clipping of a simple outline into a triangle list.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/model/base/CCGeometry.h"

namespace fw {

/// True when the outline turns one way only (collinear and repeated points aside), so that a fan
/// from its first point fills it.
bool isConvexPolygon(const CCPoint* points, size_t count);

/// The triangles (three points each) that fill the outline points[0..count), in either winding.
/// Concave outlines fill correctly; repeated and collinear points are tolerated. An outline that
/// crosses itself is filled as well as ear clipping can, never with a vertex outside the outline's
/// points. Fewer than three points give no triangle.
std::vector<CCPoint> triangulatePolygon(const CCPoint* points, size_t count);

}  // namespace fw
