#include "framework/render/PolygonTriangulation.h"

#include <algorithm>
#include <numeric>

namespace fw {

namespace {

double cross(const CCPoint& o, const CCPoint& a, const CCPoint& b) {
    return double(a.x - o.x) * double(b.y - o.y) - double(a.y - o.y) * double(b.x - o.x);
}

// Inside or on the edge of the counter-clockwise triangle abc.
bool inTriangle(const CCPoint& p, const CCPoint& a, const CCPoint& b, const CCPoint& c) {
    return cross(a, b, p) >= 0.0 && cross(b, c, p) >= 0.0 && cross(c, a, p) >= 0.0;
}

}  // namespace

bool isConvexPolygon(const CCPoint* points, size_t count) {
    if (!points || count < 3) return false;
    int sign = 0;
    for (size_t i = 0; i < count; ++i) {
        const double turn = cross(points[i], points[(i + 1) % count], points[(i + 2) % count]);
        const int s = turn > 0.0 ? 1 : turn < 0.0 ? -1 : 0;
        if (s == 0) continue;
        if (sign != 0 && s != sign) return false;
        sign = s;
    }
    return true;
}

std::vector<CCPoint> triangulatePolygon(const CCPoint* points, size_t count) {
    std::vector<CCPoint> triangles;
    if (!points || count < 3) return triangles;

    // Work on a counter-clockwise ring of indices; the signed area tells the outline's winding.
    double area = 0.0;
    for (size_t i = 0, j = count - 1; i < count; j = i++)
        area += double(points[j].x) * double(points[i].y) - double(points[i].x) * double(points[j].y);
    std::vector<size_t> ring(count);
    std::iota(ring.begin(), ring.end(), size_t(0));
    if (area < 0.0) std::reverse(ring.begin(), ring.end());

    triangles.reserve((count - 2) * 3);
    size_t misses = 0;  // ears looked for in a row without finding one
    size_t i = 0;
    while (ring.size() > 3) {
        const size_t n = ring.size();
        const size_t prev = ring[(i + n - 1) % n], cur = ring[i % n], next = ring[(i + 1) % n];
        const CCPoint &a = points[prev], &b = points[cur], &c = points[next];
        const double turn = cross(a, b, c);
        bool ear = turn > 0.0;
        for (size_t k = 0; ear && k < n; ++k) {
            const size_t v = ring[k];
            if (v == prev || v == cur || v == next) continue;
            if (points[v].equals(a) || points[v].equals(b) || points[v].equals(c)) continue;
            if (inTriangle(points[v], a, b, c)) ear = false;
        }
        // A flat corner (collinear or repeated point) adds no area: drop it without a triangle.
        const bool flat = turn == 0.0;
        if (ear || flat || misses >= n) {
            // After a full lap without an ear the outline crosses itself; cutting the corner anyway
            // guarantees progress.
            if (!flat) {
                triangles.push_back(a);
                triangles.push_back(b);
                triangles.push_back(c);
            }
            ring.erase(ring.begin() + std::ptrdiff_t(i % n));
            misses = 0;
            if (i >= ring.size()) i = 0;
        } else {
            ++misses;
            i = (i + 1) % n;
        }
    }
    if (cross(points[ring[0]], points[ring[1]], points[ring[2]]) != 0.0) {
        triangles.push_back(points[ring[0]]);
        triangles.push_back(points[ring[1]]);
        triangles.push_back(points[ring[2]]);
    }
    return triangles;
}

}  // namespace fw
