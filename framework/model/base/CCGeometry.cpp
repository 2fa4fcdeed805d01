#include "framework/model/base/CCGeometry.h"

#include <algorithm>
#include <cmath>

namespace fw {

const CCPoint CCPointZero;
const CCSize CCSizeZero;
const CCRect CCRectZero;

// --- CCPoint ---

float CCPoint::getLength() const {
    return std::sqrt(x * x + y * y);
}

CCPoint CCPoint::normalize() const {
    float length = getLength();
    if (length == 0.f) return CCPoint(1.f, 0.f);
    return *this / length;
}

// --- CCRect ---

void CCRect::setRect(float x, float y, float w, float h) {
    assert(w >= 0.f && h >= 0.f);
    origin.setPoint(x, y);
    size.setSize(w, h);
}

bool CCRect::containsPoint(const CCPoint& p) const {
    return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

bool CCRect::intersectsRect(const CCRect& o) const {
    return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
             o.getMaxY() < getMinY());
}

CCRect CCRect::intersection(const CCRect& o) const {
    float x0 = std::max(getMinX(), o.getMinX());
    float y0 = std::max(getMinY(), o.getMinY());
    float x1 = std::min(getMaxX(), o.getMaxX());
    float y1 = std::min(getMaxY(), o.getMaxY());
    if (x1 <= x0 || y1 <= y0) return CCRect(x0, y0, 0.f, 0.f);
    return CCRect(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace fw
