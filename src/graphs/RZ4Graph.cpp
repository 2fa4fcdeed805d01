#include "graphs/RZ4Graph.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string_view>

#include "controls/panel/PanelLoader.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/CCArray.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/nodes/CCLabelBMFont.h"
#include "framework/render/CCDrawingPrimitives.h"
#include "framework/render/Renderer.h"

namespace {

constexpr char const* kLabelFont = "Fonts/HelNeueMedium15.fnt";
constexpr float kMobileLabelScale = 0.666f;

constexpr fw::ccColor4F kBackground{0.2f, 0.2f, 0.2f, 1.f};
constexpr fw::ccColor4F kBold{1.f, 1.f, 1.f, 1.f};
constexpr fw::ccColor4F kGrid{1.f, 1.f, 1.f, 0.4f};
constexpr fw::ccColor4F kMinor{1.f, 1.f, 1.f, 0.2f};
constexpr float kBoldWidth = 2.f;
constexpr float kThinWidth = 1.f;
constexpr float kTickWidth = 2.f;

struct Margins {
    float left, right, top, bottom, tick, gap;
};
constexpr Margins kTablet{45.f, 30.f, 30.f, 45.f, 5.f, 8.f};
constexpr Margins kMobile{30.f, 20.f, 20.f, 30.f, 4.f, 5.f};

bool tabletLayout() {
    return PanelLoader::getInstance()->layout == 1;
}

/// t in 0..1 across the range (outside it for values outside).
float fraction(float v, float lo, float hi, bool log) {
    return log ? std::log10(v / lo) / std::log10(hi / lo) : (v - lo) / (hi - lo);
}

float valueAt(float t, float lo, float hi, bool log) {
    return log ? lo * std::pow(10.f, t * std::log10(hi / lo)) : lo + t * (hi - lo);
}

/// Grid lines and ticks run along an axis, where a solid box already covers exactly the line's area;
/// an antialiased edge would only blur them.
void drawAxisLine(fw::CCPoint const& from, fw::CCPoint const& to, float width, fw::ccColor4F const& colour) {
    const float half = width / 2.f;
    if (from.x == to.x)
        fw::ccDrawSolidRect(fw::CCPoint(from.x - half, from.y), fw::CCPoint(from.x + half, to.y), colour);
    else
        fw::ccDrawSolidRect(fw::CCPoint(from.x, from.y - half), fw::CCPoint(to.x, to.y + half), colour);
}

/// A point closer than this (in points) to the straight line past it is left out of a stroke.
constexpr float kStraight = 0.01f;
/// At most this many points are merged into one straight segment, which bounds the work per point.
constexpr size_t kMaxMerged = 64;

/// Leaves out the points of p that lie on a straight stretch between their neighbours: they add
/// triangles and nothing to the picture, and a finely sampled flat curve has hundreds of them.
void dropStraightPoints(std::vector<fw::CCPoint>& p, std::vector<fw::CCPoint>& kept) {
    const size_t n = p.size();
    if (n < 3) return;
    kept.clear();
    kept.push_back(p[0]);
    size_t anchor = 0;
    for (size_t i = 1; i + 1 < n; ++i) {
        // p[i] may go when every point since the last one kept lies on the chord to p[i + 1].
        const fw::CCPoint a = p[anchor], c = p[i + 1];
        const float dx = c.x - a.x, dy = c.y - a.y;
        const float squared = dx * dx + dy * dy;
        bool straight = i - anchor < kMaxMerged && squared > 0.f;
        for (size_t j = anchor + 1; straight && j <= i; ++j) {
            const float ux = p[j].x - a.x, uy = p[j].y - a.y;
            const float along = (ux * dx + uy * dy) / squared;
            const float across = std::fabs(ux * dy - uy * dx) / std::sqrt(squared);
            straight = along >= 0.f && along <= 1.f && across <= kStraight;
        }
        if (!straight) {
            kept.push_back(p[i]);
            anchor = i;
        }
    }
    kept.push_back(p[n - 1]);
    p.swap(kept);
}

/// Width of the alpha ramp on each edge of a curve, in points.
constexpr float kRamp = 1.f;
/// A bend sharper than this mitres no further out (times the half width), so a curve that folds
/// back on itself keeps its corner near the curve.
constexpr float kMiterLimit = 4.f;

float clampTo(float v, float lo, float hi) {
    if (v <= lo) return lo;
    if (v >= hi) return hi;
    return v;
}

}  // namespace

RZ4Graph::RZ4Graph(std::string const& name) : objectName(name) {}

RZ4Graph::~RZ4Graph() = default;

// ============================================================================================
// Life cycle
// ============================================================================================

bool RZ4Graph::init() {
    if (!CCControl::init()) return false;
    ignoreAnchorPointForPosition(false);
    const Margins& m = tabletLayout() ? kTablet : kMobile;
    marginLeft = m.left;
    marginRight = m.right;
    marginTop = m.top;
    marginBottom = m.bottom;
    tickLength = m.tick;
    labelGap = m.gap;
    return true;
}

// The bindings write a graph's values straight into its fields, and a graph derives its curves from
// them as it draws, so it asks for a frame every tick while it is on stage; the renderer redraws
// only the area whose drawing changed.
void RZ4Graph::onEnter() {
    CCControl::onEnter();
    scheduleUpdate();
}

void RZ4Graph::onExit() {
    unscheduleUpdate();
    CCControl::onExit();
}

void RZ4Graph::update(float) {
    setNeedsRedraw();
}

// ============================================================================================
// Drawing
// ============================================================================================

void RZ4Graph::draw() {
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);

    const float left = marginLeft;
    const float bottom = marginBottom;
    const float right = preferredSize.width - marginRight;
    const float top = preferredSize.height - marginTop;
    fw::ccDrawSolidRect(fw::CCPoint(left, bottom), fw::CCPoint(right, top), faded(kBackground));

    auto horizontal = [&](std::vector<float> const& values, float width, fw::ccColor4F const& colour) {
        for (float v : values) {
            const float y = graphToNodeY(v);
            drawAxisLine(fw::CCPoint(left, y), fw::CCPoint(right, y), width, faded(colour));
        }
    };
    auto vertical = [&](std::vector<float> const& values, float width, fw::ccColor4F const& colour) {
        for (float v : values) {
            const float x = graphToNodeX(v);
            drawAxisLine(fw::CCPoint(x, bottom), fw::CCPoint(x, top), width, faded(colour));
        }
    };

    horizontal(yBoldLines, kBoldWidth, kBold);
    horizontal(yGridLines, kThinWidth, kGrid);
    horizontal(yMinorLines, kThinWidth, kMinor);
    for (float v : yLabelValues) {
        const float y = graphToNodeY(v);
        drawAxisLine(fw::CCPoint(left, y), fw::CCPoint(left - tickLength, y), kTickWidth, faded(kBold));
    }

    vertical(xBoldLines, kBoldWidth, kBold);
    vertical(xGridLines, kThinWidth, kGrid);
    vertical(xMinorLines, kThinWidth, kMinor);
    for (float v : xLabelValues) {
        const float x = graphToNodeX(v);
        drawAxisLine(fw::CCPoint(x, bottom), fw::CCPoint(x, bottom - tickLength), kTickWidth, faded(kBold));
    }
}

void RZ4Graph::drawFinished() {
    fw::ccGLBlendFunc(fw::BlendFactor::One, fw::BlendFactor::OneMinusSrcAlpha);
}

fw::ccColor4F RZ4Graph::faded(fw::ccColor4F colour) {
    colour.a *= float(getDisplayedOpacity()) / 255.f;
    return colour;
}

void RZ4Graph::_drawLine(fw::CCPoint const& from, fw::CCPoint const& to, float width,
                         fw::ccColor4F const& colour) {
    const fw::CCPoint points[2] = {from, to};
    _drawPolyline(points, 2, width, colour);
}

void RZ4Graph::_drawPolyline(fw::CCPoint const* points, size_t count, float width,
                             fw::ccColor4F const& colour) {
    // Scratch kept between calls: a frame strokes many curves of a few hundred points each, and
    // drawing runs on the GUI thread only.
    static std::vector<fw::CCPoint> p, kept, normals, miters, tri;
    static std::vector<fw::ccColor4F> tint;
    p.clear(), normals.clear(), miters.clear(), tri.clear(), tint.clear();

    // Repeated points have no direction; the strip is built over the distinct ones.
    for (size_t i = 0; i < count; ++i)
        if (p.empty() || p.back().x != points[i].x || p.back().y != points[i].y) p.push_back(points[i]);
    dropStraightPoints(p, kept);
    const size_t n = p.size();
    if (n < 2 || !(width > 0.f)) return;

    normals.resize(n - 1);  // left of each segment, unit length
    for (size_t i = 0; i + 1 < n; ++i) {
        const float dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y;
        const float length = std::sqrt(dx * dx + dy * dy);
        normals[i] = fw::CCPoint(-dy / length, dx / length);
    }
    // Each point's offset direction, scaled so both neighbouring segments keep the full width.
    miters.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const fw::CCPoint a = normals[i == 0 ? 0 : i - 1];
        const fw::CCPoint b = normals[i + 1 == n ? n - 2 : i];
        fw::CCPoint m(a.x + b.x, a.y + b.y);
        const float length = std::sqrt(m.x * m.x + m.y * m.y);
        if (length < 1e-4f) {
            miters[i] = b;  // folds straight back
            continue;
        }
        m = fw::CCPoint(m.x / length, m.y / length);
        const float cosine = m.x * b.x + m.y * b.y;
        const float scale = cosine > 1.f / kMiterLimit ? 1.f / cosine : kMiterLimit;
        miters[i] = fw::CCPoint(m.x * scale, m.y * scale);
    }

    // Across the strip: outer edge (clear), inner edge (full alpha), inner edge, outer edge. A line
    // no wider than the ramp has no solid middle; its peak alpha shrinks with its width instead.
    const float half = width / 2.f;
    const float core = std::max(half - kRamp / 2.f, 0.f);
    const float outer = core + kRamp;
    const float peak = faded(colour).a * std::min(width / kRamp, 1.f);
    const float offsets[4] = {outer, core, -core, -outer};
    const fw::ccColor4F solid{colour.r, colour.g, colour.b, peak};
    const fw::ccColor4F clear{colour.r, colour.g, colour.b, 0.f};
    const fw::ccColor4F colours[4] = {clear, solid, solid, clear};
    // Bands between neighbouring edges; with no middle the two inner edges coincide.
    const int withMiddle[3][2] = {{0, 1}, {1, 2}, {2, 3}};
    const int withoutMiddle[2][2] = {{0, 1}, {2, 3}};
    const int bands = core > 0.f ? 3 : 2;
    const int(*edges)[2] = core > 0.f ? withMiddle : withoutMiddle;

    tri.reserve((n - 1) * size_t(bands) * 6);
    tint.reserve(tri.capacity());
    auto corner = [&](size_t i, int edge) {
        tri.emplace_back(p[i].x + miters[i].x * offsets[edge], p[i].y + miters[i].y * offsets[edge]);
        tint.push_back(colours[edge]);
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        for (int b = 0; b < bands; ++b) {
            const int e0 = edges[b][0], e1 = edges[b][1];
            corner(i, e0), corner(i, e1), corner(i + 1, e1);
            corner(i, e0), corner(i + 1, e1), corner(i + 1, e0);
        }
    }

    fw::Renderer* r = fw::Renderer::current();
    const std::string_view program = r->state().program;
    const bool cull = r->state().cullFace;
    r->setProgram(fw::kCCShader_PositionColor);
    r->setCullFace(false);  // the strip's triangles turn both ways where the curve does
    r->drawPrimitives(fw::Primitive::Triangles, tri.data(), tint.data(), tri.size());
    r->setProgram(program);
    r->setCullFace(cull);
}

// ============================================================================================
// Size and labels
// ============================================================================================

fw::CCSize RZ4Graph::getPreferredSize() {
    return preferredSize;
}

void RZ4Graph::setPreferredSize(fw::CCSize size) {
    setContentSize(size);
    preferredSize = size;

    // Only labels still among the children are touched: one a subclass removed may be gone.
    fw::CCArray* children = getChildren();
    for (fw::CCNode* label : labelNodes)
        if (children && children->containsObject(label)) removeChild(label, true);
    labelNodes.clear();

    const bool mobile = !tabletLayout();
    for (float v : yLabelValues)
        addLabel(v, fw::CCPoint(1.f, 0.5f), fw::CCPoint(marginLeft - labelGap, graphToNodeY(v)), mobile);
    for (float v : xLabelValues)
        addLabel(v, fw::CCPoint(0.5f, 1.f), fw::CCPoint(graphToNodeX(v), marginBottom - labelGap), mobile);
}

void RZ4Graph::addLabel(float value, fw::CCPoint const& anchor, fw::CCPoint const& position, bool mobile) {
    // A missing font leaves the graph without that label rather than without the graph.
    fw::CCLabelBMFont* label = fw::CCLabelBMFont::create(_makeLabelString(value).c_str(), kLabelFont);
    if (!label) return;
    label->setAnchorPoint(anchor);
    label->setPosition(position);
    addChild(label);
    if (mobile) label->setScale(kMobileLabelScale);
    labelNodes.push_back(label);
}

std::string RZ4Graph::_makeLabelString(float v) {
    // Truncating a value beyond int's range would be undefined; no axis comes near it.
    long n = 0;
    if (v >= float(INT_MAX))
        n = INT_MAX;
    else if (v <= float(INT_MIN))
        n = INT_MIN;
    else if (!std::isnan(v))
        n = static_cast<long>(v);
    char text[32];
    if (std::labs(n) < 1000)
        std::snprintf(text, sizeof text, "%ld", n);
    else
        std::snprintf(text, sizeof text, "%ldk", n / 1000);
    return text;
}

// ============================================================================================
// Transforms and clamping
// ============================================================================================

float RZ4Graph::graphToNodeX(float x) {
    const float width = preferredSize.width - marginLeft - marginRight;
    return marginLeft + fraction(x, xMin, xMax, logX) * width;
}

float RZ4Graph::graphToNodeY(float y) {
    const float height = preferredSize.height - marginBottom - marginTop;
    return marginBottom + fraction(y, yMin, yMax, logY) * height;
}

float RZ4Graph::nodeToGraphX(float nx) {
    const float t = (nx - marginLeft) / (preferredSize.width - marginLeft - marginRight);
    return valueAt(t, xMin, xMax, logX);
}

float RZ4Graph::nodeToGraphY(float ny) {
    const float t = (ny - marginBottom) / (preferredSize.height - marginBottom - marginTop);
    return valueAt(t, yMin, yMax, logY);
}

fw::CCPoint RZ4Graph::graphToNode(fw::CCPoint const& p) {
    return fw::CCPoint(graphToNodeX(p.x), graphToNodeY(p.y));
}

fw::CCPoint RZ4Graph::nodeToGraph(fw::CCPoint const& p) {
    return fw::CCPoint(nodeToGraphX(p.x), nodeToGraphY(p.y));
}

float RZ4Graph::clampGraphX(float x) {
    return clampTo(x, xMin, xMax);
}

float RZ4Graph::clampGraphY(float y) {
    return clampTo(y, yMin, yMax);
}

fw::CCPoint RZ4Graph::clampGraph(fw::CCPoint const& p) {
    return fw::CCPoint(clampGraphX(p.x), clampGraphY(p.y));
}

float RZ4Graph::clampNodeX(float nx) {
    return clampTo(nx, graphToNodeX(xMin), graphToNodeX(xMax));
}

float RZ4Graph::clampNodeY(float ny) {
    return clampTo(ny, graphToNodeY(yMin), graphToNodeY(yMax));
}

fw::CCPoint RZ4Graph::clampNode(fw::CCPoint const& p) {
    return fw::CCPoint(clampNodeX(p.x), clampNodeY(p.y));
}

fw::CCPoint RZ4Graph::locationFromTouch(fw::CCTouch* touch) {
    return convertToNodeSpace(touch->getLocation());
}
