/*
 * Maps decibel points onto the plot rectangle and draws circles, lines, handles and filled strips
 * there. The two conversions are inverses over a fixed 60 dB span on both axes, and the primitives
 * go through convertToGraphSpace, so callers pass decibels. Outlines take the shared drawing
 * colour that setColor sets, while regions carry a colour per vertex. Shapes belong between
 * beginShapes and endShapes, which switch smoothing on and off around them.
 */
#include "graphs/DynamicsGraph.h"

#include <algorithm>
#include <cmath>

#include "framework/gl/ccGLState.h"
#include "framework/model/resources/CCGLProgram.h"
#include "framework/model/resources/CCShaderCache.h"
#include "framework/render/CCDrawingPrimitives.h"

const fw::ccColor4B DynamicsGraph::kKneeReduction{255, 232, 0, 127};
const fw::ccColor4B DynamicsGraph::kSignal{51, 153, 0, 127};
const fw::ccColor4B DynamicsGraph::kReduction{243, 68, 0, 127};

namespace {

// One program pointer serves all graphs of this kind; each init looks it up again, and the drawing
// code skips binding while it is null.
fw::CCGLProgram* s_pDynamicsShader = nullptr;

constexpr float kHandleRadius = 15.f;
constexpr unsigned kHandleSegments = 45;
constexpr float kSelectedScale = 1.2f;

}  // namespace

DynamicsGraph::DynamicsGraph(std::string const& objectName) : RZ4Graph(objectName) {}

bool DynamicsGraph::init() {
    if (!initBase()) return false;
    setTouchEnabled(true);
    s_pDynamicsShader = fw::CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
    return true;
}

// ============================================================================================
// Mapping
// ============================================================================================

fw::CCPoint DynamicsGraph::convertToGraphSpace(fw::CCPoint const& db) {
    // The plot is what the margins leave of the preferred size. With 300 points left, -15 dB lands
    // 300 x 45 / 60 = 225 points past the left or bottom margin. Nothing is clamped, so a level
    // above 0 dB falls outside the plot.
    const double w = double(preferredSize.width) - (double(marginLeft) + double(marginRight));
    const double h = double(preferredSize.height) - (double(marginBottom) + double(marginTop));
    return fw::CCPoint(float(double(marginLeft) + w * (double(db.x) + 60.0) / 60.0),
                       float(double(marginBottom) + h * (double(db.y) + 60.0) / 60.0));
}

fw::CCPoint DynamicsGraph::convertToVisualSpace(fw::CCPoint const& node) {
    const float w = preferredSize.width - (marginRight + marginLeft);
    const float h = preferredSize.height - (marginBottom + marginTop);
    // Here 225 points into a 300-point plot give 225 x 60 / 300 - 60 = -15 dB. The plot must not
    // be zero in size, and a point outside it gives a level outside -60..0.
    return fw::CCPoint((node.x - marginLeft) * 60.f / w - 60.f, (node.y - marginBottom) * 60.f / h - 60.f);
}

float DynamicsGraph::clampDb(float v) {
    return std::min(std::max(v, kFloor), 0.f);
}

float DynamicsGraph::levelFromPercent(float percent) {
    return float(double(percent) * 60.0 / 100.0 - 60.0);
}

// ============================================================================================
// Primitives
// ============================================================================================

void DynamicsGraph::setColor(int colour) {
    switch (colour) {
        case 0:
            fw::ccDrawColor4F(0.8f, 0.8f, 0.8f, 1.f);
            break;
        case 1:
            fw::ccDrawColor4F(0.5f, 0.5f, 0.5f, 0.5f);
            break;
        case 2:
            fw::ccDrawColor4F(0.3f, 0.3f, 0.3f, 1.f);
            break;
        case 3:
        case 4:
            fw::ccDrawColor4F(1.f, 1.f, 0.f, 1.f);
            break;
        case 5:
            fw::ccDrawColor4F(1.f, 0.f, 0.f, 1.f);
            break;
        case 6:
            fw::ccDrawColor4F(0.f, 1.f, 0.f, 1.f);
            break;
        default:
            break;
    }
}

void DynamicsGraph::drawCircle(int colour, float width, float radius, fw::CCPoint const& db) {
    setColor(colour);
    fw::ccGLLineWidth(width);
    const float more = 3.f * radius;
    // The radius is in points, unlike the centre: 12 gives 36 segments, 5 stays at the minimum of
    // 30.
    const unsigned segments = more > 30.f ? unsigned(more) : 30u;
    fw::ccDrawCircle(convertToGraphSpace(db), radius, float(M_PI), segments, false);
}

void DynamicsGraph::drawLine(int colour, float width, fw::CCPoint const& from, fw::CCPoint const& to) {
    setColor(colour);
    fw::ccGLLineWidth(width);
    fw::ccDrawLine(convertToGraphSpace(from), convertToGraphSpace(to));
}

void DynamicsGraph::drawControlPoint(int colour, float width, fw::CCPoint const& db, bool selected) {
    setColor(colour);
    fw::ccGLLineWidth(width);
    const fw::CCPoint at = convertToGraphSpace(db);
    if (selected) {
        fw::ccDrawSolidCircle(at, kHandleRadius, float(M_PI), kHandleSegments, kSelectedScale,
                              kSelectedScale);
        // The fill above needs the handle's own colour, so the switch to grey comes only now, and
        // grey remains the drawing colour afterwards. Scale 1.2 makes the radius 18 points.
        fw::ccDrawColor4F(0.8f, 0.8f, 0.8f, 1.f);
        fw::ccDrawCircle(at, kHandleRadius, float(M_PI), kHandleSegments, false, kSelectedScale,
                         kSelectedScale);
    } else {
        fw::ccDrawCircle(at, kHandleRadius, float(M_PI), kHandleSegments, false);
    }
}

void DynamicsGraph::drawRegion(std::vector<fw::CCPoint> const& db, fw::ccColor4B colour) {
    if (db.empty()) return;
    std::vector<fw::CCPoint> nodes;
    nodes.reserve(db.size());
    for (fw::CCPoint const& p : db) nodes.push_back(convertToGraphSpace(p));
    const std::vector<fw::ccColor4B> colours(nodes.size(), colour);
    if (s_pDynamicsShader) {
        // Binding again here keeps a region independent of what was drawn before it; use comes
        // first because uniforms go to the current program.
        s_pDynamicsShader->use();
        s_pDynamicsShader->setUniformsForBuiltins();
    }
    fw::ccGLDrawTriangleStrip(nodes.data(), colours.data(), unsigned(nodes.size()));
}

void DynamicsGraph::beginShapes() {
    fw::ccGLEnablePointSmooth(true);
    fw::ccGLEnableLineSmooth(true);
    if (s_pDynamicsShader) {
        s_pDynamicsShader->use();
        s_pDynamicsShader->setUniformsForBuiltins();
    }
    // With culling off, a strip shows whichever way its vertex pairs wind.
    fw::ccGLEnableCullFace(false);
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
}

void DynamicsGraph::endShapes() {
    fw::ccGLEnablePointSmooth(false);
    fw::ccGLEnableLineSmooth(false);
    drawFinished();
}
