// Re-triangulating the fill of a graph band for a software rasteriser.
//
// A band is a triangle strip of vertex pairs (x, baseline) and (x, curve) at x strictly rising or
// falling, in one colour. Drawn as given it is a row of columns one or two pixels wide, and a
// rasteriser that shades in blocks of pixels touches every block of a column several times over.
// Cut into rectangles stacked under the curve, narrower the higher they sit, plus thin caps between
// the top rectangles and the curve, the same area is covered by far fewer partial blocks. The new
// triangles tile exactly the columns the strip covers (shared edges and vertical or horizontal
// seams only, every new vertex on an original column edge), so the same pixels are drawn; columns
// where the curve touches or crosses the baseline are passed on as the strip's own triangles. Pure
// geometry; any thread.
#pragma once

#include <cstddef>
#include <vector>

#include "framework/render/Renderer.h"

namespace fw {

/// Appends to `triangles` (three vertices each) the band `strip[0..count)` re-triangulated, and
/// returns true; returns false and appends nothing when the strip is not a one-colour band of at
/// least three pairs. `pixel` is the size of a pixel in the strip's units.
bool splitBandStrip(const RenderVertex* strip, size_t count, float pixel,
                    std::vector<RenderVertex>& triangles);

}  // namespace fw
