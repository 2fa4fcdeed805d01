// Filling polygons that may be concave: ear clipping of a simple outline into a triangle list.
#pragma once

#include <cstddef>
#include <vector>

#include "CCGeometry.h"

namespace fw {

/// The triangles (three points each) that fill the outline points[0..count), in either winding.
/// Concave outlines fill correctly; repeated and collinear points are tolerated. An outline that
/// crosses itself is filled as well as ear clipping can, never with a vertex outside the outline's
/// points. Fewer than three points give no triangle.
std::vector<CCPoint> triangulatePolygon(const CCPoint* points, size_t count);

}  // namespace fw
