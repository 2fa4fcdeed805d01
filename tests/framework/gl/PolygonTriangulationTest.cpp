// Filling outlines that may be concave, headless: the triangles must cover the outline exactly once.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/render/PolygonTriangulation.h"

namespace {

using fw::CCPoint;

// Shoelace formula: j trails i by one and starts at the last point, so the closing edge is
// included. The result is positive for a counter-clockwise outline and negative for a clockwise
// one. For the 10 x 10 square the terms add up to 200, giving 100.
double signedArea(const std::vector<CCPoint>& outline) {
    double area = 0.0;
    for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++)
        area += double(outline[j].x) * outline[i].y - double(outline[i].x) * outline[j].y;
    return area / 2.0;
}

// Half the cross product of the two edges leaving a, positive when a, b, c run counter-clockwise.
// For (0,0), (10,0), (10,10) it is 10 * 10 / 2 = 50.
double triangleArea(const CCPoint& a, const CCPoint& b, const CCPoint& c) {
    return (double(b.x - a.x) * (c.y - a.y) - double(b.y - a.y) * (c.x - a.x)) / 2.0;
}

TEST(PolygonTriangulation, TrianglesCoverTheOutlineExactlyOnceWhateverItsShapeOrWinding) {
    struct Case {
        const char* name;
        std::vector<CCPoint> outline;
    };
    // The concave cases tell a real triangulation from a plain fan or hull: the U encloses 30 * 30
    // - 10 * 20 = 700, while its hull covers 900.
    const Case cases[] = {
        {"square", {{0, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"U shape", {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}}},
        {"U shape clockwise", {{0, 30}, {10, 30}, {10, 10}, {20, 10}, {20, 30}, {30, 30}, {30, 0}, {0, 0}}},
        {"star", {{0, 10}, {8, 8}, {10, 0}, {12, 8}, {20, 10}, {12, 12}, {10, 20}, {8, 12}}},
        {"arrow with a reflex vertex first", {{5, 5}, {0, 10}, {10, 0}, {0, -10}}},
        {"collinear and repeated points", {{0, 0}, {5, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}}},
        {"comb",
         {{0, 0},
          {50, 0},
          {50, 20},
          {40, 20},
          {40, 5},
          {30, 5},
          {30, 20},
          {20, 20},
          {20, 5},
          {10, 5},
          {10, 20},
          {0, 20}}},
    };
    for (const auto& c : cases) {
        std::vector<CCPoint> triangles = fw::triangulatePolygon(c.outline.data(), c.outline.size());
        // Stops before the loop below, which reads three points at a time and would run past the
        // end on a partial triangle.
        ASSERT_EQ(triangles.size() % 3, 0u) << c.name;
        double covered = 0.0;
        for (size_t i = 0; i < triangles.size(); i += 3) {
            const double a = triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]);
            // The triangles must be counter-clockwise even when the outline is given clockwise.
            EXPECT_GT(a, 0.0) << c.name << ": triangle " << i / 3 << " is not counter-clockwise";
            // The absolute value makes a triangle wound the wrong way add to the sum instead of
            // cancelling another one.
            covered += std::fabs(a);
        }
        // Overlapping or spilling triangles would cover more than the outline encloses.
        EXPECT_NEAR(covered, std::fabs(signedArea(c.outline)), 1e-6) << c.name;
    }
}

TEST(PolygonTriangulation, FewerThanThreePointsOrAFlatOutlineGiveNoTriangle) {
    const CCPoint two[] = {{0, 0}, {1, 1}};
    const CCPoint flat[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_TRUE(fw::triangulatePolygon(two, 2).empty());
    // A null pointer must give an empty result even though the count claims enough points.
    EXPECT_TRUE(fw::triangulatePolygon(nullptr, 5).empty());
    // Four points pass a check on the count, but they lie on one line and enclose nothing.
    EXPECT_TRUE(fw::triangulatePolygon(flat, 4).empty());
}

TEST(PolygonTriangulation, ASelfCrossingOutlineStillEndsWithPointsOfTheOutline) {
    // The edges (0,0)-(10,10) and (10,0)-(0,10) cross at (5,5), which is not a point of the
    // outline. Only termination, whole triangles and the use of given points are required here,
    // not the covered area.
    const CCPoint bowtie[] = {{0, 0}, {10, 10}, {10, 0}, {0, 10}};
    std::vector<CCPoint> triangles = fw::triangulatePolygon(bowtie, 4);
    EXPECT_EQ(triangles.size() % 3, 0u);
    for (const auto& p : triangles) {
        bool known = false;
        for (const auto& q : bowtie) known = known || p.equals(q);
        EXPECT_TRUE(known);
    }
}

TEST(PolygonTriangulation, ConvexityIsToldApartWhateverTheWinding) {
    const CCPoint square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const CCPoint squareClockwise[] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    // The point (5,0) lies on a straight edge, so its turn is zero and must not count as a change
    // of direction.
    const CCPoint withCollinear[] = {{0, 0}, {5, 0}, {10, 0}, {10, 10}, {0, 10}};
    // The corners at (20,10) and (10,10) turn the other way from the rest, which makes the outline
    // concave.
    const CCPoint u[] = {{0, 0}, {30, 0}, {30, 30}, {20, 30}, {20, 10}, {10, 10}, {10, 30}, {0, 30}};
    EXPECT_TRUE(fw::isConvexPolygon(square, 4));
    EXPECT_TRUE(fw::isConvexPolygon(squareClockwise, 4));
    EXPECT_TRUE(fw::isConvexPolygon(withCollinear, 5));
    EXPECT_FALSE(fw::isConvexPolygon(u, 8));
}

}  // namespace
