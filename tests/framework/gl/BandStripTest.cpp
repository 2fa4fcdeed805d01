// Re-triangulated graph bands, headless: the new triangles must cover exactly what the strip's own
// triangles cover, point for point, and strips that are not bands are left alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "framework/gl/BandStrip.h"

namespace {

using fw::RenderVertex;

// Shared by every vertex built here unless a test passes or sets another, so a strip has one
// colour until a vertex is changed.
const fw::ccColor4F kColour{0.2f, 0.5f, 0.8f, 0.5f};

RenderVertex vertex(float x, float y, fw::ccColor4F colour = kColour) {
    RenderVertex v;
    v.x = x;
    v.y = y;
    v.color = colour;
    return v;
}

/// Pairs (x, baseline), (x, curve(x)) for `columns` + 1 values of x from x0 in steps of dx; with
/// curveFirst the curve point leads each pair.
std::vector<RenderVertex> band(float x0, float dx, int columns, float baseline,
                               const std::function<float(float)>& curve, bool curveFirst = false) {
    // The result has 2 * (columns + 1) vertices, so 40 columns give 82. Without curveFirst, pair i
    // has its baseline point at index 2i and its curve point at 2i + 1; the tests below rely on
    // this when they spoil single vertices.
    std::vector<RenderVertex> strip;
    for (int i = 0; i <= columns; ++i) {
        const float x = x0 + dx * float(i);
        const RenderVertex b = vertex(x, baseline), c = vertex(x, curve(x));
        strip.push_back(curveFirst ? c : b);
        strip.push_back(curveFirst ? b : c);
    }
    return strip;
}

/// Triangles (three vertices each) as GL assembles a strip.
std::vector<RenderVertex> stripTriangles(const std::vector<RenderVertex>& strip) {
    std::vector<RenderVertex> out;
    // Adding 2 to i, not taking 2 from the unsigned size, keeps a strip of fewer than three
    // vertices from wrapping round. Winding alternates from one triangle to the next and is left
    // that way.
    for (size_t i = 0; i + 2 < strip.size(); ++i)
        out.insert(out.end(), {strip[i], strip[i + 1], strip[i + 2]});
    return out;
}

// Twice the signed area of a, b and (x, y); the sign tells the side of the line a-b. For (0, 0),
// (4, 0) and (0, 2) it is 4 * 2 - 0 = 8, an area of 4.
double cross(const RenderVertex& a, const RenderVertex& b, double x, double y) {
    return (double(b.x) - a.x) * (y - a.y) - (double(b.y) - a.y) * (x - a.x);
}

/// Triangles sorted into vertical slices, so that a point is tested against its neighbours only.
class TriangleIndex {
public:
    TriangleIndex(const std::vector<RenderVertex>& triangles, float x0, float x1)
        : triangles_(triangles), x0_(x0) {
        // Sized before the loop because slice() clamps to the last slice. A triangle is entered in
        // each slice its x range touches: with x0 = 0, one reaching from x 3 to 9 goes into slices
        // 0, 1 and 2.
        slices_.resize(size_t((x1 - x0) / kSlice) + 2);
        for (size_t i = 0; i < triangles.size(); i += 3) {
            const float lo = std::min({triangles[i].x, triangles[i + 1].x, triangles[i + 2].x});
            const float hi = std::max({triangles[i].x, triangles[i + 1].x, triangles[i + 2].x});
            for (size_t s = slice(lo); s <= slice(hi); ++s) slices_[s].push_back(i);
        }
    }

    /// How many triangles hold the point strictly inside; -1 when it lies on an edge of one.
    int coverage(double x, double y) const {
        int count = 0;
        // One slice is enough: a triangle that holds the point also spans its x, so the
        // constructor entered it here.
        for (size_t i : slices_[slice(float(x))]) {
            const RenderVertex &a = triangles_[i], &b = triangles_[i + 1], &c = triangles_[i + 2];
            // The three values of a flat triangle sum to zero, so a point in line with it could
            // only give three zeros and would be reported as an edge hit.
            if (cross(a, b, c.x, c.y) == 0.0) continue;  // no area, draws nothing
            const double d0 = cross(a, b, x, y), d1 = cross(b, c, x, y), d2 = cross(c, a, x, y);
            // Both signs are accepted because the triangles of a strip alternate in winding.
            const bool inside = (d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0);
            if (!inside) continue;
            if (d0 == 0.0 || d1 == 0.0 || d2 == 0.0) return -1;
            ++count;
        }
        return count;
    }

private:
    static constexpr float kSlice = 4.f;
    // Clamping comes before the conversion, since a negative float has no defined value as size_t;
    // points outside the range fall into the first or last slice.
    size_t slice(float x) const {
        return size_t(std::clamp((x - x0_) / kSlice, 0.f, float(slices_.size() - 1)));
    }

    // Not a copy: the vector must outlive the index, which is why sameCoverage keeps its strip
    // triangles in a named local.
    const std::vector<RenderVertex>& triangles_;
    float x0_;
    std::vector<std::vector<size_t>> slices_;
};

/// Samples a grid over the strip's bounds at offsets no vertex shares and compares coverage.
::testing::AssertionResult sameCoverage(const std::vector<RenderVertex>& strip,
                                        const std::vector<RenderVertex>& split) {
    float x0 = 1e9f, x1 = -1e9f, y0 = 1e9f, y1 = -1e9f;
    for (const RenderVertex& v : strip)
        x0 = std::min(x0, v.x), x1 = std::max(x1, v.x), y0 = std::min(y0, v.y), y1 = std::max(y1, v.y);
    const std::vector<RenderVertex> original = stripTriangles(strip);
    const TriangleIndex before(original, x0 - 2.f, x1 + 2.f), after(split, x0 - 2.f, x1 + 2.f);
    int compared = 0;
    // The grid reaches 1 past the strip on each side, so spill just outside shows too. Steps of
    // 0.3389 in x put at least four samples in each row of a column 1.5 wide.
    for (double y = y0 - 1.0 + 0.1371; y < y1 + 1.0; y += 1.2913)
        for (double x = x0 - 1.0 + 0.0917; x < x1 + 1.0; x += 0.3389) {
            // Counts are compared, not just hit or miss. Where the curve crosses the baseline
            // within a column, the strip's two triangles overlap: with pairs (0, 0), (0, 1) and
            // (1, 0), (1, -1), the point (0.5, 0.25) lies in both, so the split must cover it
            // twice as well.
            const int want = before.coverage(x, y), got = after.coverage(x, y);
            if (want < 0 || got < 0) continue;
            ++compared;
            if (want != got)
                return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") covered " << got
                                                     << " times, the strip covers it " << want;
        }
    // Keeps the check from passing with next to nothing compared. The short band below, 6 wide and
    // 11 high, yields a grid of 24 by 10 points before edge hits are dropped.
    if (compared < 100) return ::testing::AssertionFailure() << "only " << compared << " points compared";
    return ::testing::AssertionSuccess();
}

TEST(BandStrip, TheNewTrianglesCoverExactlyWhatTheStripCovers) {
    struct Case {
        const char* name;
        std::vector<RenderVertex> strip;
    };
    const Case cases[] = {
        {"a wave crossing the baseline",
         band(40.25f, 1.5f, 600, 400.37f, [](float x) { return 400.37f + 150.f * std::sin(x * 0.0133f); })},
        {"a bump below the baseline, curve first, right to left",
         band(
             900.f, -1.5f, 400, 300.f,
             [](float x) { return 300.f - 120.f * std::exp(-(x - 600.f) * (x - 600.f) / 3000.f); }, true)},
        {"wide columns and a steep curve",
         band(10.f, 7.3f, 90, 50.f, [](float x) { return 50.f + 3.f * x * std::fabs(std::sin(x * 0.05f)); })},
        {"a curve resting on the baseline between bumps",
         band(0.f, 1.5f, 500, 200.f,
              [](float x) { return 200.f + std::max(0.f, 80.f * std::sin(x * 0.03f)); })},
        {"a flat curve", band(0.f, 2.f, 100, 10.f, [](float x) { return 60.f + 0.f * x; })},
        {"a short band", band(5.f, 3.f, 2, 0.f, [](float x) { return x; })},
    };
    for (const Case& c : cases) {
        std::vector<RenderVertex> split;
        ASSERT_TRUE(fw::splitBandStrip(c.strip.data(), c.strip.size(), 1.f, split)) << c.name;
        ASSERT_EQ(split.size() % 3, 0u) << c.name;
        for (const RenderVertex& v : split) EXPECT_EQ(v.color, kColour) << c.name;
        EXPECT_TRUE(sameCoverage(c.strip, split)) << c.name;
    }
}

TEST(BandStrip, ATallBandIsMostlyCoveredByWideTriangles) {
    // Columns a pixel and a half wide, as the equaliser bands have; the point of the split is that
    // a rasteriser working in blocks of 4 x 4 pixels sees mostly wide triangles.
    const std::vector<RenderVertex> strip =
        band(40.f, 1.5f, 600, 400.f, [](float x) { return 400.f + 150.f * std::sin(x * 0.0133f); });
    std::vector<RenderVertex> split;
    ASSERT_TRUE(fw::splitBandStrip(strip.data(), strip.size(), 1.f, split));
    // The strip's own triangles are 1.5 wide and would leave wideArea at zero, so the threshold
    // can only be met by triangles that span several columns.
    double area = 0.0, wideArea = 0.0;
    for (size_t i = 0; i < split.size(); i += 3) {
        const RenderVertex &a = split[i], &b = split[i + 1], &c = split[i + 2];
        const double triangle = std::fabs(cross(a, b, c.x, c.y)) / 2.0;
        const float width = std::max({a.x, b.x, c.x}) - std::min({a.x, b.x, c.x});
        area += triangle;
        if (width >= 4.f) wideArea += triangle;
    }
    EXPECT_GT(wideArea, 0.8 * area);
}

TEST(BandStrip, StripsThatAreNotOneColourBandsAreLeftAlone) {
    auto wave = [](float x) { return 100.f + 50.f * std::sin(x * 0.1f); };
    std::vector<RenderVertex> twoColours = band(0.f, 1.5f, 40, 100.f, wave);
    twoColours[7].color = fw::ccColor4F{1.f, 0.f, 0.f, 1.f};
    std::vector<RenderVertex> foldsBack = band(0.f, 1.5f, 40, 100.f, wave);
    // Indices 20 and 21 are pair 10, moved from x = 15 to the 13.5 of pair 9, so x stops advancing
    // for one column.
    foldsBack[20].x = foldsBack[21].x = foldsBack[18].x;
    std::vector<RenderVertex> slanted = band(0.f, 1.5f, 40, 100.f, wave);
    // The curve point of pair 5 goes to x = 8 while its baseline point stays at 7.5.
    slanted[11].x += 0.5f;
    std::vector<RenderVertex> noBaseline = band(0.f, 1.5f, 40, 100.f, wave);
    // Index 10 belongs to the even row and 13 to the odd one, so neither row keeps a single y.
    noBaseline[10].y += 1.f;
    noBaseline[13].y += 1.f;
    std::vector<RenderVertex> odd = band(0.f, 1.5f, 40, 100.f, wave);
    odd.pop_back();
    std::vector<RenderVertex> notANumber = band(0.f, 1.5f, 40, 100.f, wave);
    // Ordered comparisons with NaN are false, so a test for x going backwards would not notice
    // this pair.
    notANumber[16].x = notANumber[17].x = std::nanf("");
    // Two pairs are refused, while the three pairs of the short band above are accepted.
    const std::vector<RenderVertex> twoPairs = band(0.f, 1.5f, 1, 100.f, wave);
    struct Case {
        const char* name;
        const std::vector<RenderVertex>& strip;
    };
    const Case cases[] = {
        {"two colours", twoColours},   {"columns folding back", foldsBack},
        {"a slanted column", slanted}, {"no common baseline", noBaseline},
        {"an odd vertex count", odd},  {"a column at NaN", notANumber},
        {"one column", twoPairs},
    };
    for (const Case& c : cases) {
        std::vector<RenderVertex> split;
        EXPECT_FALSE(fw::splitBandStrip(c.strip.data(), c.strip.size(), 1.f, split)) << c.name;
        // A refusal must also leave the output untouched, not half filled.
        EXPECT_TRUE(split.empty()) << c.name;
    }
}

}  // namespace
