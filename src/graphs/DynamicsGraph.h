// DynamicsGraph: what the compressor and limiter transfer graphs share: output level against input
// level on a fixed -60..0 dB square (whatever the axis preset holds, which serves only the grid and
// labels), numbered drawing colours, primitives whose points are in decibels, the shaded regions
// built in 0.1 dB steps, and the input level from its percent position. GUI thread only.
#pragma once

#include <string>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/ccTypes.h"
#include "graphs/RZ4Graph.h"

class DynamicsGraph : public RZ4Graph {
public:
    static constexpr float kFloor = -60.f;        ///< dB at the left and bottom edges; 0 dB at the others
    static constexpr float kStep = 0.1f;          ///< dB between the points of a region or the dotted knee
    static constexpr float kPickDistance = 32.f;  ///< points: a handle farther away is not picked
    /// Colours of the shaded regions.
    static const fw::ccColor4B kKneeReduction;  ///< yellow
    static const fw::ccColor4B kSignal;         ///< green
    static const fw::ccColor4B kReduction;      ///< red-orange

    explicit DynamicsGraph(std::string const& objectName);

    /// The graph base's init; false when it fails (so the loader skips the graph). Then touch on and
    /// the vertex-colour shader program.
    bool init() override;

    // --- Fixed mapping: decibels <-> node coordinates ---
    fw::CCPoint convertToGraphSpace(fw::CCPoint const& db);
    fw::CCPoint convertToVisualSpace(fw::CCPoint const& node);
    /// Into -60..0.
    static float clampDb(float v);
    /// The input level in dB of a percent position: 0 % is -60 dB, 100 % is 0 dB.
    static float levelFromPercent(float percent);

    // --- Primitives (points in dB) ---
    /// Colour numbers: 0 light grey, 1 half-transparent grey, 2 dark grey, 3 and 4 yellow, 5 red,
    /// 6 green; any other leaves the drawing colour as it was.
    static void setColor(int colour);
    /// An outline circle of 30 segments, or 3 x radius when more.
    void drawCircle(int colour, float width, float radius, fw::CCPoint const& db);
    void drawLine(int colour, float width, fw::CCPoint const& from, fw::CCPoint const& to);
    /// A handle: radius 15; when selected filled and outlined in light grey at scale 1.2.
    void drawControlPoint(int colour, float width, fw::CCPoint const& db, bool selected);

    // --- Regions ---
    /// Calls step(x) for x from `from` in 0.1 dB steps while x <= `to`, each x first clamped to
    /// -60..0 (the next is that plus 0.1).
    template <typename F>
    static void stepDb(float from, float to, F step) {
        for (float x = from; x <= to;) {
            const float c = clampDb(x);
            step(c);
            x = c + kStep;
        }
    }
    /// One region: its vertex pairs (in dB) as a strip of one colour; nothing without a vertex.
    void drawRegion(std::vector<fw::CCPoint> const& db, fw::ccColor4B colour);

protected:
    /// The graph base's init, which init relies on.
    virtual bool initBase() { return RZ4Graph::init(); }
    /// Smoothing on, the vertex-colour program, no culling, straight-alpha blending.
    void beginShapes();
    /// Smoothing off and the base's finish.
    void endShapes();
};
