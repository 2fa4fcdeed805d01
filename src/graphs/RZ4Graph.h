// RZ4Graph: the base of every response and transfer graph on the processing screens (graphic and
// parametric equaliser, feedback suppression, analyser, crossover, compressor, limiter).
//
// It owns what they share: a plot area inside fixed margins, the value range of each axis (x
// optionally logarithmic), grid lines and tick marks drawn from per-axis value lists, the axis
// labels, the transforms between graph values (hertz, decibels) and node coordinates, and clamping.
// A subclass adds its curves, bars or handles, its bindings and its touches.
//
// Graphs are built by the panel loader through GraphRegistration: create (construct + init), the
// axis preset of the element name (_ticksForGraphType), setPreferredSize with the frame size, then
// anchor (0.5, 0.5) and the loader's usual placement. The graph is a child of its panel and is
// released with it. GUI thread only.
//
// Writing a subclass:
//   - Constructor: pass the processing-object name (or "") to RZ4Graph. Keep it public.
//   - `static X* create(...)`: `return fw::ccCreate<X>(fw::ccOwnInit{}, ...);` (null when init fails).
//   - `bool init() override`: call RZ4Graph::init() first and fail when it fails; then switch
//     touch on or off (CCControl turns it on), look up the shader program once per class, bind.
//   - `void draw() override`: RZ4Graph::draw() first (background and grid, leaves straight-alpha
//     blending on), then the own shapes, then drawFinished() last.
//   - Interactive graphs: ccTouchBegan/Moved/Ended take locationFromTouch(), convert with
//     nodeToGraph() and keep the value inside the axes with clampGraph().
//
// Geometry: node coordinates have their origin at the graph's lower-left corner; W x H is
// preferredSize (= content size). The plot area runs from (marginLeft, marginBottom) to
// (W - marginRight, H - marginTop). Tick marks stick out of it by tickLength; labels sit labelGap
// outside it (y labels left of it, x labels below it).
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/base/ccTypes.h"
#include "framework/model/extension/CCControl.h"

namespace fw {
class CCTouch;
}

class RZ4Graph : public fw::extension::CCControl {
public:
    /// Empty lists, zero size, no labels; linear 0..1 on both axes and the tablet margins until a
    /// preset and init() set them, so no field is ever unset.
    explicit RZ4Graph(std::string const& objectName);
    ~RZ4Graph() override;

    // --- Life cycle ---
    /// The control base's init (false when it fails); then the anchor point counts for the position
    /// and the margins follow PanelLoader's layout (1 tablet, else mobile).
    bool init() override;

    // --- Drawing (subclasses: RZ4Graph::draw() first, drawFinished() last) ---
    /// Straight-alpha blending (SrcAlpha, OneMinusSrcAlpha), then the plot background, then for y
    /// and then x: bold, grid and minor lines and the ticks of the label values.
    void draw() override;
    /// Back to the framework's premultiplied blending (One, OneMinusSrcAlpha) for the next nodes.
    void drawFinished();
    void onEnter() override;
    void onExit() override;
    /// Runs every tick while on stage and asks for the next frame (see onEnter); a subclass that
    /// overrides it calls it too.
    void update(float dt) override;

    // --- Size and labels ---
    virtual fw::CCSize getPreferredSize();
    /// Sets the content size and rebuilds the axis labels from the label lists: every earlier
    /// label is removed, so calling it again leaves exactly one set. Call after the preset.
    virtual void setPreferredSize(fw::CCSize size);

    // --- Transforms: graph values <-> node coordinates (single precision, never clamped) ---
    // A log axis needs min > 0 and values > 0; values outside the range land outside the plot.
    float graphToNodeX(float x);
    float graphToNodeY(float y);
    float nodeToGraphX(float nx);
    float nodeToGraphY(float ny);
    fw::CCPoint graphToNode(fw::CCPoint const& p);
    fw::CCPoint nodeToGraph(fw::CCPoint const& p);

    // --- Clamping ---
    /// Into [xMin, xMax] (or [yMin, yMax]) in graph values.
    float clampGraphX(float x);
    float clampGraphY(float y);
    fw::CCPoint clampGraph(fw::CCPoint const& p);
    /// Between the node positions of the axis ends (the lower bound is tested first).
    float clampNodeX(float nx);
    float clampNodeY(float ny);
    fw::CCPoint clampNode(fw::CCPoint const& p);

    // --- Touch ---
    /// The touch's world location in this graph's node space.
    fw::CCPoint locationFromTouch(fw::CCTouch* touch);

    /// A label's text: v truncated toward zero; "%d" below 1000 in magnitude, else "%dk" of the
    /// thousands (1500 gives "1k", -1000 gives "-1k").
    static std::string _makeLabelString(float v);

    // --- Axes: filled by the preset (_ticksForGraphType), open to subclasses ---
    bool logX = false;                ///< x axis is base-10 logarithmic
    float xMin = 0.f;                 ///< graph value at the plot's left edge
    float xMax = 1.f;                 ///< graph value at the plot's right edge
    std::vector<float> xMinorLines;   ///< faint vertical lines (width 1, alpha 0.2)
    std::vector<float> xGridLines;    ///< grid vertical lines (width 1, alpha 0.4)
    std::vector<float> xBoldLines;    ///< bold vertical lines (width 2, opaque)
    std::vector<float> xLabelValues;  ///< x ticks with a label below the plot
    bool logY = false;
    float yMin = 0.f;  ///< graph value at the plot's bottom edge
    float yMax = 1.f;  ///< graph value at the plot's top edge
    std::vector<float> yMinorLines;
    std::vector<float> yGridLines;
    std::vector<float> yBoldLines;
    std::vector<float> yLabelValues;  ///< y ticks with a label left of the plot

    // --- Layout: set by init() from the loader's layout ---
    fw::CCSize preferredSize;  ///< full size in points, equal to the content size
    float marginLeft = 45.f;   ///< plot area's distance from each edge
    float marginRight = 30.f;
    float marginTop = 30.f;
    float marginBottom = 45.f;
    float tickLength = 5.f;               ///< ticks are drawn outside the plot area
    float labelGap = 8.f;                 ///< between the plot area's edge and the label texts
    std::vector<fw::CCNode*> labelNodes;  ///< the current labels, children of the graph (not owned)

    std::string objectName;  ///< processing object the graph shows ("" when it has none)

protected:
    /// colour with its alpha scaled by the graph's displayed opacity, so a faded graph fades its own
    /// drawing as its children (handles, labels) fade with it.
    fw::ccColor4F faded(fw::ccColor4F colour);

    /// Every curve of a graph goes through here: the polyline points[0..count) as one joined strip
    /// of the given width measured across the curve, mitred at its bends, with a one-point alpha
    /// ramp on both edges so a steep or falling stretch looks as smooth and whole as a flat one.
    /// The colour's alpha, faded by the graph's opacity, is the line's inner alpha. Fewer than two
    /// distinct points draw nothing.
    void _drawPolyline(fw::CCPoint const* points, size_t count, float width, fw::ccColor4F const& colour);
    /// One segment through the same path as _drawPolyline.
    void _drawLine(fw::CCPoint const& from, fw::CCPoint const& to, float width, fw::ccColor4F const& colour);

private:
    void addLabel(float value, fw::CCPoint const& anchor, fw::CCPoint const& position, bool mobile);

};
