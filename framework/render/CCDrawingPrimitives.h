// The ccDraw* functions: immediate drawing helpers for draw() overrides.
//
// Thin calls into Renderer::current(): each draws with the "ShaderPosition_uColor" program in the
// colour last set by ccDrawColor4F/4B (white at start and after ccDrawInit), in node space of the
// node being drawn. Line width and blending are the renderer's current state. Main thread only.
#pragma once

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/ccTypes.h"

namespace fw {

/// Resets the drawing colour to white and the point size to 1.
void ccDrawInit();

void ccDrawColor4F(float r, float g, float b, float a);
void ccDrawColor4B(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
/// Point size for ccDrawPoint(s), in points.
void ccPointSize(float pointSize);
/// Line width for the following lines (the renderer's state), in points.
void ccLineWidth(float width);

void ccDrawPoint(const CCPoint& point);
void ccDrawPoints(const CCPoint* points, unsigned int numberOfPoints);
void ccDrawLine(const CCPoint& origin, const CCPoint& destination);
/// The outline of the axis-aligned rectangle with corners origin and destination.
void ccDrawRect(CCPoint origin, CCPoint destination);
void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color);
/// A polygon outline, closed back to the first vertex when closePolygon is set.
void ccDrawPoly(const CCPoint* vertices, unsigned int numOfVertices, bool closePolygon);
void ccDrawSolidPoly(const CCPoint* poli, unsigned int numberOfPoints, ccColor4F color);
/// A circle outline of segments segments, starting at angle (radians); with drawLineToCenter a
/// radius from the start point to the centre closes it.
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter, float scaleX, float scaleY);
void ccDrawCircle(const CCPoint& center, float radius, float angle, unsigned int segments,
                  bool drawLineToCenter);
void ccDrawSolidCircle(const CCPoint& center, float radius, float angle, unsigned int segments, float scaleX,
                       float scaleY);
void ccDrawSolidCircle(const CCPoint& center, float radius, float angle, unsigned int segments);

}  // namespace fw
