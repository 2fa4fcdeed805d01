// A 2-D affine transform: x' = a*x + c*y + tx, y' = b*x + d*y + ty.
//
// Nodes compute these on the CPU; the renderer applies the current one to every vertex.
#pragma once

#include "framework/model/base/CCGeometry.h"

namespace fw {

struct CCAffineTransform {
    float a = 1.f, b = 0.f, c = 0.f, d = 1.f;
    float tx = 0.f, ty = 0.f;
};

extern const CCAffineTransform CCAffineTransformIdentity;

CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
CCPoint CCPointApplyAffineTransform(const CCPoint& p, const CCAffineTransform& t);
/// The bounding box of the transformed rectangle.
CCRect CCRectApplyAffineTransform(const CCRect& r, const CCAffineTransform& t);
CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty);
/// t1 then t2: the result maps p to t2(t1(p)).
CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2);
/// The inverse; a singular transform (a zero scale) inverts to the identity.
CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t);

}  // namespace fw
