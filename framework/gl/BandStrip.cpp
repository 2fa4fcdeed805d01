#include "framework/gl/BandStrip.h"

#include <cmath>
#include <functional>

namespace fw {

namespace {

// Runs of columns up to this wide (pixels) get one rectangle, on which narrower ones stack down to
// the leaf width: a software rasteriser shades blocks of 4 x 4 pixels, whole ones cheaply.
constexpr float kRunPixels = 64.f;
constexpr float kLeafPixels = 4.f;

}  // namespace

bool splitBandStrip(const RenderVertex* strip, size_t count, float pixel,
                    std::vector<RenderVertex>& triangles) {
    if (!strip || count < 6 || count % 2 != 0) return false;
    const size_t pairs = count / 2;
    const float runWidth = kRunPixels * pixel, leafWidth = kLeafPixels * pixel;

    // Which vertex of each pair lies on the baseline: the one whose y never changes.
    auto flat = [&](size_t first) {
        for (size_t k = 1; k < pairs; ++k)
            if (strip[2 * k + first].y != strip[first].y) return false;
        return true;
    };
    const size_t base = flat(0) ? 0 : flat(1) ? 1 : 2;
    if (base == 2) return false;
    auto bottom = [&](size_t k) -> const RenderVertex& { return strip[2 * k + base]; };
    auto top = [&](size_t k) -> const RenderVertex& { return strip[2 * k + 1 - base]; };

    const float baseline = bottom(0).y;
    const float direction = bottom(1).x - bottom(0).x;
    for (size_t k = 0; k < pairs; ++k) {
        if (top(k).x != bottom(k).x) return false;
        // Written so that a NaN fails: columns must not overlap or fold back.
        if (k > 0 && !((bottom(k).x - bottom(k - 1).x) * direction > 0.f)) return false;
        if (!(strip[2 * k].color == strip[0].color && strip[2 * k + 1].color == strip[0].color)) return false;
    }

    // Which side of the baseline a pair's curve point is on; 0 on it (or not a number).
    auto side = [&](size_t k) { return top(k).y > baseline ? 1 : top(k).y < baseline ? -1 : 0; };
    auto emit = [&](const RenderVertex& a, const RenderVertex& b, const RenderVertex& c) {
        triangles.push_back(a);
        triangles.push_back(b);
        triangles.push_back(c);
    };
    // New vertices only ever take an x and a y that original vertices have, so that every seam
    // lands exactly on an original edge.
    auto at = [&](float x, float y) {
        RenderVertex r = strip[0];
        r.x = x;
        r.y = y;
        return r;
    };

    // Fills the columns between pairs first and last from `floor` up to the curve: a rectangle up
    // to the curve point nearest the floor, then either each half the same way on top of it or, once
    // narrow, each column's cap between the rectangle and the curve (one triangle when the cap ends
    // on the rectangle's top).
    std::function<void(size_t, size_t, float)> fillRun = [&](size_t first, size_t last, float floor) {
        const int s = side(first);
        float rectTop = top(first).y;
        for (size_t j = first + 1; j <= last; ++j)
            if (s > 0 ? top(j).y < rectTop : top(j).y > rectTop) rectTop = top(j).y;
        if (rectTop != floor) {
            const RenderVertex a = at(bottom(first).x, floor), b = at(bottom(first).x, rectTop),
                               c = at(bottom(last).x, floor), d = at(bottom(last).x, rectTop);
            emit(a, b, c);
            emit(c, b, d);
        }
        const float width = std::fabs(bottom(last).x - bottom(first).x);
        if (last - first >= 2 && width >= 2.f * leafWidth) {
            // Split at the pair nearest the middle.
            const float middle = (bottom(first).x + bottom(last).x) / 2.f;
            size_t split = first + 1;
            while (split + 1 < last &&
                   std::fabs(bottom(split + 1).x - middle) < std::fabs(bottom(split).x - middle))
                ++split;
            fillRun(first, split, rectTop);
            fillRun(split, last, rectTop);
            return;
        }
        for (size_t j = first; j < last; ++j) {
            const RenderVertex left = at(bottom(j).x, rectTop), right = at(bottom(j + 1).x, rectTop);
            if (top(j).y != rectTop) emit(left, top(j), right);
            if (top(j + 1).y != rectTop) emit(right, top(j), top(j + 1));
        }
    };

    size_t k = 0;
    while (k + 1 < pairs) {
        // A run: pairs k..end with the curve strictly on one side of the baseline, until it is wide
        // enough.
        const int s = side(k);
        size_t end = k;
        if (s != 0)
            while (end + 1 < pairs && side(end + 1) == s && std::fabs(bottom(end).x - bottom(k).x) < runWidth)
                ++end;
        if (end < k + 2) {
            // One column, or one that touches or crosses the baseline: the strip's own two triangles,
            // ordered as GL orders them.
            emit(strip[2 * k], strip[2 * k + 1], strip[2 * k + 2]);
            emit(strip[2 * k + 2], strip[2 * k + 1], strip[2 * k + 3]);
            ++k;
            continue;
        }

        fillRun(k, end, baseline);
        k = end;
    }
    return true;
}

}  // namespace fw
