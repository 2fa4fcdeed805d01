// Points, sizes and rectangles of the scene graph, in points (design-resolution units).
//
// Plain values; y grows upwards (GL convention) unless a name says "view" or "UI".
#pragma once

#include "framework/model/base/CCPlatformMacros.h"

namespace fw {

class CCSize;

/// A point or a 2-D vector.
class CCPoint {
public:
    float x = 0.f;
    float y = 0.f;

    CCPoint() = default;
    CCPoint(float x_, float y_) : x(x_), y(y_) {}
    explicit CCPoint(const CCSize& size);

    void setPoint(float x_, float y_) { x = x_, y = y_; }
    bool equals(const CCPoint& other) const { return x == other.x && y == other.y; }

    float getLength() const;
    float getDistance(const CCPoint& other) const { return (*this - other).getLength(); }
    CCPoint normalize() const;

    CCPoint operator+(const CCPoint& o) const { return CCPoint(x + o.x, y + o.y); }
    CCPoint operator-(const CCPoint& o) const { return CCPoint(x - o.x, y - o.y); }
    CCPoint operator-() const { return CCPoint(-x, -y); }
    CCPoint operator*(float a) const { return CCPoint(x * a, y * a); }
    CCPoint operator/(float a) const { return CCPoint(x / a, y / a); }
    bool operator==(const CCPoint& o) const { return equals(o); }
    bool operator!=(const CCPoint& o) const { return !equals(o); }
};

/// A width and a height.
class CCSize {
public:
    float width = 0.f;
    float height = 0.f;

    CCSize() = default;
    CCSize(float w, float h) : width(w), height(h) {}
    explicit CCSize(const CCPoint& p) : width(p.x), height(p.y) {}

    void setSize(float w, float h) { width = w, height = h; }
    bool equals(const CCSize& o) const { return width == o.width && height == o.height; }

    CCSize operator+(const CCSize& o) const { return CCSize(width + o.width, height + o.height); }
    CCSize operator-(const CCSize& o) const { return CCSize(width - o.width, height - o.height); }
    CCSize operator*(float a) const { return CCSize(width * a, height * a); }
    CCSize operator/(float a) const { return CCSize(width / a, height / a); }
    bool operator==(const CCSize& o) const { return equals(o); }
    bool operator!=(const CCSize& o) const { return !equals(o); }
};

/// An axis-aligned rectangle: origin is the lower-left corner, size may not be negative.
class CCRect {
public:
    CCPoint origin;
    CCSize size;

    CCRect() = default;
    CCRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}

    void setRect(float x, float y, float w, float h);
    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.f; }
    float getMaxY() const { return origin.y + size.height; }

    bool equals(const CCRect& o) const { return origin.equals(o.origin) && size.equals(o.size); }
    /// Edges count as inside.
    bool containsPoint(const CCPoint& p) const;
    bool intersectsRect(const CCRect& o) const;
    /// The common part of two rectangles; a zero-sized rectangle when they do not overlap.
    CCRect intersection(const CCRect& o) const;

    bool operator==(const CCRect& o) const { return equals(o); }
    bool operator!=(const CCRect& o) const { return !equals(o); }
};

inline CCPoint::CCPoint(const CCSize& size) : x(size.width), y(size.height) {}

// --- Constants and construction helpers ---
extern const CCPoint CCPointZero;
extern const CCSize CCSizeZero;
extern const CCRect CCRectZero;

inline CCPoint ccp(float x, float y) {
    return CCPoint(x, y);
}
inline CCPoint CCPointMake(float x, float y) {
    return CCPoint(x, y);
}
inline CCSize CCSizeMake(float w, float h) {
    return CCSize(w, h);
}
inline CCRect CCRectMake(float x, float y, float w, float h) {
    return CCRect(x, y, w, h);
}

inline CCPoint ccpAdd(const CCPoint& a, const CCPoint& b) {
    return a + b;
}
inline CCPoint ccpSub(const CCPoint& a, const CCPoint& b) {
    return a - b;
}
inline CCPoint ccpMult(const CCPoint& a, float s) {
    return a * s;
}
inline CCPoint ccpNeg(const CCPoint& a) {
    return -a;
}
inline CCPoint ccpMidpoint(const CCPoint& a, const CCPoint& b) {
    return (a + b) * 0.5f;
}
inline float ccpDot(const CCPoint& a, const CCPoint& b) {
    return a.x * b.x + a.y * b.y;
}
inline float ccpLength(const CCPoint& a) {
    return a.getLength();
}
inline float ccpDistance(const CCPoint& a, const CCPoint& b) {
    return a.getDistance(b);
}
inline CCPoint ccpNormalize(const CCPoint& a) {
    return a.normalize();
}

}  // namespace fw
