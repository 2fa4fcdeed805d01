/*
 * Keeps twelve filter bands in step with the unit and draws their responses from cached curves.
 * The bindings made in init write straight into the calculator's rows; nothing is redrawn or
 * recomputed at that moment. The next draw compares the rows with the values used last time,
 * refills curvePoints if they differ, and works out the x positions that the humps and outlines
 * share. Hence drawHump and drawLine rely on draw having prepared both tables, and they take turns
 * using one scratch buffer. The shader handle is shared by all instances.
 */
#include "graphs/ZRNGraph.h"

#include <cmath>
#include <string>
#include <string_view>

#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/resources/CCGLProgram.h"
#include "framework/model/resources/CCShaderCache.h"
#include "framework/render/Renderer.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"

namespace {

bool s_bZRNInitialized = false;
fw::CCGLProgram* s_pZRNShader = nullptr;
int s_nZRNColorLocation = -1;

constexpr int kLastPoint = ZRNGraph::kPointCount - 1;

// Narrows to float, then limits: -35 gives -20, -7.5 stays, and +2 gives 0. The floor is returned
// as kFloor itself, which lets drawLine find cut points with an exact comparison.
float clampBetweenFloorAndZero(double v) {
    const float f = float(v);
    return f < ZRNGraph::kFloor ? ZRNGraph::kFloor : (f > 0.f ? 0.f : f);
}

fw::ccColor4F colour8(int r, int g, int b) {
    return fw::ccColor4F{float(r) / 255.f, float(g) / 255.f, float(b) / 255.f, 0.5f};
}

// The grid's frequencies, 20 Hz to 20 kHz evenly on the log axis: the same for every band and every
// recompute, so worked out once.
std::array<float, ZRNGraph::kPointCount> const& gridFrequencies() {
    static const std::array<float, ZRNGraph::kPointCount> frequencies = [] {
        std::array<float, ZRNGraph::kPointCount> f{};
        for (int i = 0; i < ZRNGraph::kPointCount; ++i) {
            // The exponent runs from 0 to 3 over three decades: point 0 is 20 Hz, point 300 about
            // 632 Hz and point 600 is 20 kHz.
            const float position = float(i) / float(kLastPoint) * 3.f;
            f[size_t(i)] = float(20.0 * std::pow(10.0, double(position)));
        }
        return f;
    }();
    return frequencies;
}

}  // namespace

const std::array<fw::ccColor4F, ZRNGraph::kBandCount> ZRNGraph::bandColours = {
    colour8(243, 68, 68),  colour8(247, 247, 146), colour8(131, 246, 131), colour8(207, 142, 234),
    colour8(255, 134, 30), colour8(0, 233, 255),   colour8(51, 153, 0),    colour8(0, 100, 255),
    colour8(183, 36, 103), colour8(127, 0, 255),   colour8(255, 232, 0),   colour8(255, 128, 128)};
const fw::ccColor4F ZRNGraph::sumColour{0.6f, 0.6f, 0.6f, 1.f};

ZRNGraph::ZRNGraph() : RZ4Graph("") {}

ZRNGraph::~ZRNGraph() = default;

ZRNGraph* ZRNGraph::create() {
    return fw::ccCreate<ZRNGraph>();
}

// ============================================================================================
// Life cycle
// ============================================================================================

bool ZRNGraph::init() {
    if (!RZ4Graph::init()) return false;
    // Forces a recompute on the first draw, even if no parameter has moved from its default by
    // then.
    computed = false;
    calculator.bandCount = kBandCount;
    // Has to follow the base's init, which turns touch on.
    setTouchEnabled(false);
    // Defaults go in before the bindings exist, so they cannot overwrite a value a binding has
    // delivered. Type 0 makes the calculator's prep take its width from q rather than slope.
    for (CurveCalculator::BandRow& row : calculator.bandRows) {
        row.q = 1.0;
        row.gain = 0.0;
        row.frequency = 20000.0;
        row.type = 0;
    }
    highlightBand = 0;
    // Sized once here; recompute and the drawing methods index all 601 entries without checking.
    curvePoints.assign(kPointCount, {});
    if (!s_bZRNInitialized) {
        s_pZRNShader = fw::CCShaderCache::sharedShaderCache()->programForKey("ShaderPosition_uColor");
        if (s_pZRNShader) s_nZRNColorLocation = s_pZRNShader->getUniformLocationForName("u_color");
        // Set even if no program was found, so the lookup is not repeated; drawHump tests the
        // pointer before using it.
        s_bZRNInitialized = true;
    }

    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    // Bands count from 0 here but from 1 in the unit's names, so band 0 with "Gain" becomes
    // "Band_1_Gain". The device address is read at this moment, while init runs.
    auto path = [](int band, const char* parameter) {
        Tarnhollow::NetPath p;
        p.setNode(ControlLayer::_deviceDefinition.address)
            .setVD("Preset")
            .addObject("Zrn")
            .setSV("Band_" + std::to_string(band + 1) + "_" + parameter);
        return p;
    };
    for (int b = 0; b < kBandCount; ++b) {
        // The bindings receive the addresses of this row's fields, so the calculator must outlive
        // them. It does: the control vectors are declared after it in the class and are therefore
        // destroyed first.
        CurveCalculator::BandRow& row = calculator.bandRows[b];
        frequencyControls.emplace_back(
            OV4GuiSVUnits<double>::create(manager, path(b, "Frequency"), &row.frequency, CT_SUBSCRIBE));
        gainControls.emplace_back(OV4GuiSVUnits<double>::create(manager, path(b, "Gain"), &row.gain, CT_SUBSCRIBE));
        qControls.emplace_back(OV4GuiSVUnits<double>::create(manager, path(b, "Q"), &row.q, CT_SUBSCRIBE));
        // The status lands in the row, but neither prep nor parametersChanged reads it, so a
        // change of status alone leaves the curves as they are.
        statusControls.emplace_back(
            OV4GuiSVUnits<int>::create(manager, path(b, "FilterStatus"), &row.status, CT_SUBSCRIBE));
    }
    return true;
}

// ============================================================================================
// Curves
// ============================================================================================

bool ZRNGraph::parametersChanged() const {
    if (!computed) return true;
    for (int b = 0; b < kBandCount; ++b) {
        CurveCalculator::BandRow const& row = calculator.bandRows[b];
        // Each band takes three consecutive slots, frequency, gain and Q, so band 2's gain is slot
        // 7. Exact comparison works because recompute stores the same doubles unconverted.
        if (row.frequency != lastParameters[size_t(3 * b)] || row.gain != lastParameters[size_t(3 * b + 1)] ||
            row.q != lastParameters[size_t(3 * b + 2)])
            return true;
    }
    return false;
}

void ZRNGraph::recompute() {
    // A config outside 0 to 2 makes prep choose the ZRN peaking filter for each band instead of an
    // equaliser family.
    calculator.config = 3;
    std::array<float, kPointCount> const& frequencies = gridFrequencies();
    std::array<float, kPointCount> sum{};
    for (int b = 0; b < kBandCount; ++b) {
        // prep overwrites the calculator's single set of coefficients, which gainForFreq then
        // reads, so a band's points must all be evaluated before the next band is prepared.
        calculator.prep(b);
        for (int i = 0; i < kPointCount; ++i) {
            const float d = calculator.gainForFreq(frequencies[size_t(i)]);
            // Adds the unclamped response, and the total is limited only afterwards. With bands at
            // -6 and +2 dB the sum is -4; clamping each band first would give -6.
            sum[size_t(i)] += d;
            curvePoints[size_t(i)][size_t(b)] = clampBetweenFloorAndZero(d);
        }
        CurveCalculator::BandRow const& row = calculator.bandRows[b];
        lastParameters[size_t(3 * b)] = row.frequency;
        lastParameters[size_t(3 * b + 1)] = row.gain;
        lastParameters[size_t(3 * b + 2)] = row.q;
    }
    for (int i = 0; i < kPointCount; ++i)
        curvePoints[size_t(i)][kSumColumn] = clampBetweenFloorAndZero(sum[size_t(i)]);
    computed = true;
    ++recomputeCount;
}

// ============================================================================================
// Drawing
// ============================================================================================

void ZRNGraph::draw() {
    fw::ccGLEnableLineSmooth(true);
    if (parametersChanged()) recompute();
    // Every hump and outline shares the grid's x positions; work them out once a frame.
    const float x0 = graphToNodeX(xMin);
    const float span = graphToNodeX(xMax) - x0;
    // Even spacing matches gridFrequencies only while the x axis is logarithmic and runs from 20
    // Hz to 20 kHz; with another range the curves would shift against the grid lines.
    for (int i = 0; i < kPointCount; ++i) nodeX[size_t(i)] = x0 + float(i) * span / float(kLastPoint);
    RZ4Graph::draw();
    for (int b = 0; b < kBandCount; ++b)
        if (b != highlightBand) drawHump(bandColours[size_t(b)], b);
    // The range check lets a value such as -1 mean that no band is highlighted.
    if (highlightBand >= 0 && highlightBand < kBandCount)
        drawHump(bandColours[size_t(highlightBand)], highlightBand);
    fw::ccGLLineWidth(1.f);
    drawLine(sumColour, 1.f, kSumColumn);
    fw::ccGLEnableLineSmooth(false);
    drawFinished();
}

void ZRNGraph::drawHump(fw::ccColor4F const& colour, int band) {
    if (calculator.bandRows[band].gain == 0.0 && band != highlightBand) return;
    const float zero = graphToNodeY(0.f);
    // Two vertices per grid point, one on the 0 dB line and one on the curve, so the strip fills
    // the area between them with 1202 vertices.
    scratch.resize(size_t(kPointCount) * 2);
    for (int i = 0; i < kPointCount; ++i) {
        const float x = nodeX[size_t(i)];
        scratch[size_t(2 * i)] = fw::CCPoint(x, zero);
        scratch[size_t(2 * i + 1)] = fw::CCPoint(x, graphToNodeY(curvePoints[size_t(i)][size_t(band)]));
    }
    if (s_pZRNShader) {
        s_pZRNShader->setUniformLocationWith4f(s_nZRNColorLocation, colour.r, colour.g, colour.b, colour.a);
        s_pZRNShader->use();
        s_pZRNShader->setUniformsForBuiltins();
    }
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
    fw::ccGLDrawTriangleStrip(scratch.data(), kPointCount * 2);
    // drawLine clears and refills scratch, so the strip has to be submitted before this call.
    drawLine(colour, 1.f, band);
}

void ZRNGraph::drawLine(fw::ccColor4F const& colour, float width, int column) {
    const fw::ccColor4F opaque{colour.r, colour.g, colour.b, 1.f};
    // The flat cut has no outline; the curve on either side of it is one joined line each.
    std::vector<fw::CCPoint>& run = scratch;
    run.clear();
    for (int i = 0; i < kPointCount; ++i) {
        const float b = curvePoints[size_t(i)][size_t(column)];
        // For -18, -20, -20, -20, -19 the first run holds points 0 and 1 and is drawn at point 2.
        // Point 2 alone is then dropped at point 3, as a single point draws nothing, and points 3
        // and 4 form the last run. The outline thus reaches the floor on both sides without
        // running along it.
        if (i > 0 && b == kFloor && curvePoints[size_t(i - 1)][size_t(column)] == kFloor) {
            _drawPolyline(run.data(), run.size(), width, opaque);
            run.clear();
        }
        run.emplace_back(nodeX[size_t(i)], graphToNodeY(b));
    }
    _drawPolyline(run.data(), run.size(), width, opaque);
}

// band must be 0 to 11, as it is not checked. The gain is not limited to the floor here, so a cut
// deeper than -20 dB gives a point below the drawn curve.
fw::CCPoint ZRNGraph::getChannelPeakPoint(int band) {
    CurveCalculator::BandRow const& row = calculator.bandRows[band];
    return graphToNode(fw::CCPoint(float(row.frequency), float(row.gain)));
}

// Needs no explicit recompute: the next draw sees that the row differs from lastParameters. The
// point is not clamped to the axes, and a later report from the unit replaces these values.
void ZRNGraph::setChannelPeakPoint(int band, fw::CCPoint const& point) {
    const fw::CCPoint g = nodeToGraph(point);
    calculator.bandRows[band].frequency = g.x;
    calculator.bandRows[band].gain = g.y;
}

// ============================================================================================
// Touch
// ============================================================================================

bool ZRNGraph::ccTouchBegan(fw::CCTouch*, fw::CCEvent*) {
    return false;
}

// Empty overrides keep the base's touch handling from running, even if they are called directly.
void ZRNGraph::ccTouchMoved(fw::CCTouch*, fw::CCEvent*) {}

void ZRNGraph::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {}
