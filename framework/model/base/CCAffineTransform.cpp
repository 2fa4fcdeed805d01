/*
 * Applies, combines and inverts 2-D affine transforms, which are passed and returned as plain
 * values. Order matters when combining: Translate applies its offset before t, while Concat
 * applies t1 before t2.
 */
#include "framework/model/base/CCAffineTransform.h"

#include <cmath>

namespace fw {

const CCAffineTransform CCAffineTransformIdentity;

CCAffineTransform CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return CCAffineTransform{a, b, c, d, tx, ty};
}

CCPoint CCPointApplyAffineTransform(const CCPoint& p, const CCAffineTransform& t) {
    return CCPoint(t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty);
}

CCRect CCRectApplyAffineTransform(const CCRect& r, const CCAffineTransform& t) {
    // Rotation or skew can make any corner the outermost one, so all four are needed for the
    // bounds.
    CCPoint p[4] = {CCPointApplyAffineTransform(CCPoint(r.getMinX(), r.getMinY()), t),
                    CCPointApplyAffineTransform(CCPoint(r.getMaxX(), r.getMinY()), t),
                    CCPointApplyAffineTransform(CCPoint(r.getMinX(), r.getMaxY()), t),
                    CCPointApplyAffineTransform(CCPoint(r.getMaxX(), r.getMaxY()), t)};
    float x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const CCPoint& q : p) {
        x0 = std::fmin(x0, q.x), x1 = std::fmax(x1, q.x);
        y0 = std::fmin(y0, q.y), y1 = std::fmax(y1, q.y);
    }
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty) {
    // The offset goes through the linear part of t: under a scale of 2, translating by 5 shifts
    // the result by 10.
    return CCAffineTransform{t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    // Scaling by 2 and then moving by 3 takes x = 1 to 5; the opposite order would give 8.
    return CCAffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    float det = t.a * t.d - t.b * t.c;
    // Avoids the division by zero below.
    if (det == 0.f) return CCAffineTransform();
    float k = 1.f / det;
    // For x' = 2x + 6 with d = 1, k is 0.5, which gives a = 0.5 and tx = -3.
    return CCAffineTransform{
        k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx), k * (t.b * t.tx - t.a * t.ty)};
}

}  // namespace fw
