/*
 * Draws an equaliser's band curves, their sum and the measured and target curves, and lets a
 * finger drag a band's handle. Bindings made in init write the band settings straight into the
 * calculator's rows, while the two measurement texts arrive through callbacks that resample them
 * onto the plot's points. Each draw picks the filter family, compares the rows with the last
 * snapshot, recomputes the curves if something changed, then paints them from back to front. A
 * touch picks a band, and moves send frequency and gain through the bindings.
 */
#include "graphs/PEQGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "controls/binding/ControlSV.h"
#include "controls/binding/ControlSVT.h"
#include "controls/binding/OV4GuiSVString.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/table/DeviceDefinition.h"
#include "core/Diagnostics.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/input/CCTouch.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCGLProgram.h"
#include "framework/model/resources/CCShaderCache.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/render/CCDrawingPrimitives.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"
#include "shell/MainScene.h"

const std::array<fw::ccColor3B, PEQGraph::kBandCount> PEQGraph::bandColours = {{
    {243, 68, 68},
    {247, 247, 146},
    {131, 246, 131},
    {207, 142, 234},
    {255, 134, 30},
    {0, 233, 255},
    {51, 153, 0},
    {0, 100, 255},
}};

namespace {

bool s_bPEQInitialized = false;
fw::CCGLProgram* s_pPEQShader = nullptr;
int s_nPEQColorLocation = -1;
int s_nPEQPointSizeLocation = -1;

constexpr float kHandlePickDistance = 32.f;  ///< points: a handle farther from the finger is not picked
constexpr float kZeroGainDistance = 32.f;    ///< what a hidden (0 dB) handle counts as
// Just under kZeroGainDistance, so a selected 0 dB handle near the finger wins over hidden ones
// yet loses to a visible handle that is closer.
constexpr float kSelectedZeroDistance = 31.99f;
constexpr float kBandAlpha = 0.5f;
constexpr float kMinFrequency = 20.f;
constexpr float kMaxFrequency = 22000.f;
const fw::ccColor4F kWhite{1.f, 1.f, 1.f, 1.f};
const fw::ccColor4F kRoom{1.f, 1.f, 1.f, 0.5f};
const fw::ccColor4F kYellow{1.f, 1.f, 0.f, 1.f};
const fw::ccColor4F kShade{0.f, 0.f, 0.f, 0.5f};

// Returns exactly +kLimit or -kLimit for values beyond the plot; drawRuns compares with == to find
// such stretches and depends on that.
float clampLevel(float v) {
    return std::min(std::max(v, -PEQGraph::kLimit), PEQGraph::kLimit);
}

fw::ccColor4F bandColour(int band, float alpha) {
    fw::ccColor3B const& c = PEQGraph::bandColours[size_t(band)];
    return {float(c.r) / 255.f, float(c.g) / 255.f, float(c.b) / 255.f, alpha};
}

// The frequencies of 100 Hz to 987 Hz that repeat a decade up; the table's other entries derive
// from them.
const float kDecade[160] = {
    100, 101.5, 103, 104.5, 106, 107.5, 109, 110.5, 112, 113.5, 115, 116.5, 118, 120,   122, 123.5,
    125, 126.5, 128, 130,   132, 134,   136, 138,   140, 142.5, 145, 147.5, 150, 152.5, 155, 157.5,
    160, 162.5, 165, 167.5, 170, 172.5, 175, 177.5, 180, 182.5, 185, 187.5, 190, 192.5, 195, 197.5,
    200, 203,   206, 209,   212, 215,   218, 221,   224, 227,   230, 233,   236, 239,   243, 246,
    250, 254,   258, 261,   265, 268,   272, 276,   280, 285,   290, 295,   300, 303,   307, 311,
    315, 320,   325, 330,   335, 340,   345, 350,   355, 360,   365, 370,   375, 381,   387, 393,
    400, 406,   412, 418,   425, 431,   437, 443,   450, 456,   462, 468,   475, 481,   487, 493,
    500, 507,   515, 522,   530, 537,   545, 552,   560, 570,   580, 590,   600, 607,   615, 622,
    630, 640,   650, 660,   670, 680,   690, 700,   710, 720,   730, 740,   750, 762,   775, 787,
    800, 812,   825, 837,   850, 862,   875, 887,   900, 912,   925, 937,   950, 962,   975, 987};

const float kBelowTen[17] = {7.9f, 8.0f, 8.1f, 8.2f, 8.4f, 8.5f, 8.6f, 8.7f, 8.9f,
                             9.0f, 9.1f, 9.2f, 9.4f, 9.5f, 9.6f, 9.7f, 9.9f};

// Not computed from kDecade because some entries are no exact tenth of it: 101.5 faces 10.1 here,
// and 122 faces 12.1.
const float kTens[160] = {
    10,   10.1, 10.3, 10.4, 10.6, 10.7, 10.9, 11,   11.2, 11.3, 11.5, 11.6, 11.8, 12,   12.1, 12.3,
    12.5, 12.7, 12.8, 13,   13.2, 13.4, 13.6, 13.8, 14,   14.2, 14.5, 14.7, 15,   15.2, 15.5, 15.7,
    16,   16.2, 16.5, 16.7, 17,   17.2, 17.5, 17.7, 18,   18.2, 18.5, 18.7, 19,   19.2, 19.5, 19.7,
    20,   20.3, 20.6, 20.9, 21.2, 21.5, 21.8, 22.1, 22.4, 22.7, 23,   23.3, 23.6, 23.9, 24.3, 24.6,
    25,   25.4, 25.8, 26.1, 26.5, 26.8, 27.2, 27.6, 28,   28.5, 29,   29.5, 30,   30.3, 30.7, 31.1,
    31.5, 32,   32.5, 33,   33.5, 34,   34.5, 35,   35.5, 36,   36.5, 37,   37.5, 38.1, 38.7, 39.3,
    40,   40.6, 41.2, 41.8, 42.5, 43.1, 43.7, 44.3, 45,   45.6, 46.2, 46.8, 47.5, 48.1, 48.7, 49.3,
    50,   50.7, 51.5, 52.2, 53,   53.7, 54.5, 55.2, 56,   57,   58,   59,   60,   60.7, 61.5, 62.2,
    63,   64,   65,   66,   67,   68,   69,   70,   71,   72,   73,   74,   75,   76.2, 77.5, 78.7,
    80,   81.2, 82.5, 83.7, 85,   86.2, 87.5, 88.7, 90,   91.2, 92.5, 93.7, 95,   96.2, 97.5, 98.7};

}  // namespace

PEQGraph::PEQGraph(std::string const& objectName) : RZ4Graph(objectName) {}

PEQGraph::~PEQGraph() = default;

PEQGraph* PEQGraph::create(std::string const& objectName) {
    return fw::ccCreate<PEQGraph>(fw::ccOwnInit{}, objectName);
}

// Gives the frequency of each received level by position, rising from 0 Hz; built on the first
// call and reused afterwards. The parts hold 78 + 17 + 160 + 160 + 160 = 575 entries, and with 672
// levels the last loop adds 97, ending at kDecade[96] * 100 = 40000 Hz. An entry added or removed
// would shift the frequency of the levels after it.
std::vector<float> const& PEQGraph::levelFrequencies() {
    static const std::vector<float> table = [] {
        std::vector<float> f;
        f.reserve(kLevelCount);
        for (int i = 0; i <= 77; ++i) f.push_back(float(i) / 10.f);
        f.insert(f.end(), std::begin(kBelowTen), std::end(kBelowTen));
        f.insert(f.end(), std::begin(kTens), std::end(kTens));
        f.insert(f.end(), std::begin(kDecade), std::end(kDecade));
        for (float v : kDecade) f.push_back(v * 10.f);
        for (int i = 0; i < kLevelCount - 575; ++i) f.push_back(kDecade[i] * 100.f);
        return f;
    }();
    return table;
}

// Reads numbers separated by spaces, at most max of them, and stops at the first malformed token,
// keeping what came before. "1.5 2x 3" gives just 1.5, since the 2 is followed by neither a space
// nor the end. A trailing space ends the loop too, because strtof then converts nothing and leaves
// end at p.
std::vector<float> PEQGraph::parseLevels(std::string const& text, size_t max) {
    std::vector<float> levels;
    char const* p = text.c_str();
    while (levels.size() < max && *p) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        if (end == p || (*end != ' ' && *end != '\0')) break;
        levels.push_back(v);
        p = end;
    }
    return levels;
}

// Returns the calculator's family index, or -1 when none applies. For the three output objects,
// types 1 to 3 become 0 to 2, 0 means none, and another value keeps the current family. RoomEQ
// does not depend on the types.
int PEQGraph::configFor(std::string const& objectName, int current, std::array<int, 3> const& peqTypes) {
    if (objectName == "RoomEQ") return 1;
    static char const* const outputs[3] = {"High Outputs PEQ", "Mid Outputs PEQ", "Low Outputs PEQ"};
    for (int i = 0; i < 3; ++i) {
        if (objectName != outputs[i]) continue;
        const int type = peqTypes[size_t(i)];
        if (type == 0) return -1;
        if (type >= 1 && type <= 3) return type - 1;
        return current;
    }
    return -1;
}

// ============================================================================================
// Life cycle
// ============================================================================================

bool PEQGraph::init() {
    hasResponse = hasTarget = false;
    shadeLow = shadeHigh = 0.f;
    showResponse = showTarget = showRoom = true;
    if (!RZ4Graph::init()) return false;
    // Differs from -1 and from the families 0 to 2, so the first comparison in curvesStale does
    // not match them.
    lastConfig = -2;
    measurementChanged = true;
    calculator.bandCount = kBandCount;
    setTouchEnabled(true);
    for (int b = 0; b < kBandCount; ++b) {
        CurveCalculator::BandRow& row = calculator.bandRows[b];
        row.q = 1.0;
        row.gain = 0.0;
        row.frequency = 20000.0;
        row.type = 0;
    }
    for (int b = 0; b < kBandCount; ++b) {
        char name[32];
        std::snprintf(name, sizeof name, "Common/ButtonBG%d.png", b + 1);
        handles[size_t(b)] = fw::CCSprite::create(name);
        if (!handles[size_t(b)]) return false;
        handles[size_t(b)]->setScale(0.6f);
        addChild(handles[size_t(b)], 1);
    }
    selectedBand = 0;
    dragBand = -1;
    if (!s_bPEQInitialized) {
        s_pPEQShader = fw::CCShaderCache::sharedShaderCache()->programForKey("ShaderPosition_uColor");
        if (s_pPEQShader) {
            s_nPEQColorLocation = s_pPEQShader->getUniformLocationForName("u_color");
            s_nPEQPointSizeLocation = s_pPEQShader->getUniformLocationForName("u_pointSize");
        }
        // Set even if the program is missing; drawHump then skips the uniforms and no later init
        // searches again.
        s_bPEQInitialized = true;
    }

    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    auto path = [this](std::string const& sv) {
        Tarnhollow::NetPath p;
        p.setNode(ControlLayer::_deviceDefinition.address).setVD("Preset").addObject(objectName).setSV(sv);
        return p;
    };
    // The bindings get the addresses of the row fields and write there without notice to this
    // class, which is why curvesStale compares values. The rows must stay in place while the
    // controls exist.
    for (int b = 0; b < kBandCount; ++b) {
        CurveCalculator::BandRow& row = calculator.bandRows[b];
        const std::string band = "Band_" + std::to_string(b + 1) + "_";
        freqControls.emplace_back(
            OV4GuiSVUnits<double>::create(manager, path(band + "Frequency"), &row.frequency, CT_SUBSCRIBE));
        gainControls.emplace_back(
            OV4GuiSVUnits<double>::create(manager, path(band + "Gain"), &row.gain, CT_SUBSCRIBE));
        qControls.emplace_back(
            OV4GuiSVUnits<double>::create(manager, path(band + "Q"), &row.q, CT_SUBSCRIBE));
        slopeControls.emplace_back(
            OV4GuiSVUnits<double>::create(manager, path(band + "Slope"), &row.slope, CT_SUBSCRIBE));
        typeControls.emplace_back(
            OV4GuiSVUnits<int>::create(manager, path(band + "Type"), &row.type, CT_SUBSCRIBE));
    }
    responseControl.reset(OV4GuiSVString::create(
        manager, path("Response"), [this](std::string text) { responseStringSVChanged(std::move(text)); },
        CT_METER_ON_REQUEST));
    if (auto* sv = dynamic_cast<ControlSVT<std::string>*>(responseControl->getControlSV()))
        sv->requestValue(true);
    targetControl.reset(OV4GuiSVString::create(
        manager, path("Target"), [this](std::string text) { targetStringSVChanged(std::move(text)); },
        CT_METER_ON_REQUEST));
    if (auto* sv = dynamic_cast<ControlSVT<std::string>*>(targetControl->getControlSV()))
        sv->requestValue(true);

    curves.assign(kPointCount, Point{});
    if (targetCurves.size() != size_t(kPointCount)) targetCurves.assign(kPointCount, Point{});
    return true;
}

// ============================================================================================
// Measurement texts
// ============================================================================================

float PEQGraph::pointX(int i) {
    // Spreads the points evenly across the plot in node space, not in hertz. Dividing by
    // kPointCount - 1 puts point 0 on xMin and the last point on xMax.
    const float x0 = graphToNodeX(xMin);
    return x0 + float(i) * (graphToNodeX(xMax) - x0) / float(kPointCount - 1);
}

// Turns levels at the table's frequencies into one value per plot point, stored in the
// kMeasuredCurve slot and left unclamped. A short list is padded with 0 dB to the full count.
void PEQGraph::resample(std::vector<float> const& received, std::vector<Point>& points) {
    std::vector<float> levels(received);
    levels.resize(kLevelCount, 0.f);
    std::vector<float> const& f = levelFrequencies();
    points.resize(kPointCount);
    // n moves forward only, which works because the plot points and the table both rise in
    // frequency. Starting at 1 keeps n - 1 valid. The 20 Hz limit makes n pass the 0 Hz entry
    // before a position is computed, since 0 has no place on a logarithmic axis.
    size_t n = 1;
    float previous = 0.f;
    for (int k = 0; k < kPointCount; ++k) {
        const float d = nodeToGraphX(pointX(k));
        float value = previous;
        if (d >= kMinFrequency && d <= kMaxFrequency) {
            while (n < f.size() - 1 && f[n] < d) ++n;
            const float x0 = graphToNodeX(f[n - 1]);
            const float x1 = graphToNodeX(f[n]);
            // Interpolates by node position, so the curve is straight between table entries on the
            // drawn axis: levels 2 and 4 with the point a quarter of the way across give 2.5.
            value = levels[n - 1] + (levels[n] - levels[n - 1]) * (graphToNodeX(d) - x0) / (x1 - x0);
        }
        points[size_t(k)][kMeasuredCurve] = value;
        previous = value;
    }
}

void PEQGraph::responseStringSVChanged(std::string text) {
    if (text.empty()) {
        hasResponse = false;
        return;
    }
    resample(parseLevels(text, kLevelCount), curves);
    measurementChanged = true;
    hasResponse = true;
}

void PEQGraph::targetStringSVChanged(std::string text) {
    if (text.empty()) {
        hasTarget = false;
        return;
    }
    // The two shade frequencies follow the 672 levels.
    std::vector<float> levels = parseLevels(text, kLevelCount + 2);
    const bool complete = levels.size() > size_t(kLevelCount);
    // Zero stands for no shade. A text of 673 numbers sets shadeLow and leaves shadeHigh at 0; one
    // of 672 or fewer clears both.
    shadeLow = levels.size() > size_t(kLevelCount) ? levels[kLevelCount] : 0.f;
    shadeHigh = levels.size() > size_t(kLevelCount + 1) ? levels[kLevelCount + 1] : 0.f;
    if (complete) levels.resize(kLevelCount);
    resample(levels, targetCurves);
    measurementChanged = true;
    hasTarget = true;
}

// ============================================================================================
// Curves
// ============================================================================================

bool PEQGraph::curvesStale(int config) const {
    // Compares by value, as the bindings give no signal when they change a row. Unchanged rows let
    // draw skip the calculation for every band and point.
    if (measurementChanged || config != lastConfig) return true;
    for (int b = 0; b < kBandCount; ++b) {
        CurveCalculator::BandRow const& now = calculator.bandRows[b];
        CurveCalculator::BandRow const& then = lastRows[size_t(b)];
        // != so that a NaN keeps recomputing until the value changes.
        if (now.frequency != then.frequency || now.gain != then.gain || now.q != then.q ||
            now.slope != then.slope || now.type != then.type)
            return true;
    }
    return false;
}

// Rebuilds the band, sum and result slots, then stores the rows and family it used for
// curvesStale. With config below 0, calculator.config keeps its former value, which configFor may
// still return as current.
void PEQGraph::recompute(int config) {
    ++recomputeCount;
    std::vector<float> sum(kPointCount, 0.f);
    if (config >= 0) calculator.config = config;
    for (int b = 0; b < kBandCount; ++b) {
        // prep(b) must come before the gainForFreq calls, which name no band and work on the one
        // prepared.
        if (config >= 0) calculator.prep(b);
        for (int i = 0; i < kPointCount; ++i) {
            // Without a family the bands are drawn flat until one is known.
            const float g = config >= 0 ? calculator.gainForFreq(nodeToGraphX(pointX(i))) : 0.f;
            // The sum takes the unclamped gain: a band beyond the plot edge that another band
            // cancels still gives the right total, and clamping waits until the end.
            sum[size_t(i)] += g;
            curves[size_t(i)][size_t(b)] = clampLevel(g);
        }
    }
    for (int i = 0; i < kPointCount; ++i) {
        Point& p = curves[size_t(i)];
        if (hasResponse) p[kResultCurve] = clampLevel(p[kMeasuredCurve] + sum[size_t(i)]);
        p[kSumCurve] = clampLevel(sum[size_t(i)]);
        Point& t = targetCurves[size_t(i)];
        if (hasTarget) t[kResultCurve] = clampLevel(t[kMeasuredCurve]);
        t[kSumCurve] = 0.f;
    }
    for (int b = 0; b < kBandCount; ++b) lastRows[size_t(b)] = calculator.bandRows[b];
    lastConfig = config;
    measurementChanged = false;
}

// ============================================================================================
// Drawing
// ============================================================================================

void PEQGraph::draw() {
    fw::ccGLEnableLineSmooth(true);
    const int config = configFor(objectName, calculator.config, outputPeqTypes());
    // The report is made once per spell without a family, not on every draw; finding a family
    // rearms it.
    if (config < 0 && !familyReported) {
        familyReported = true;
        reportNoFamily("Unknown PEQ config type while drawing PEQ graph (" + objectName + ")");
    }
    if (config >= 0) familyReported = false;
    if (curvesStale(config)) recompute(config);

    RZ4Graph::draw();

    // Painting order is stacking order: room measurement lowest, then the bands, the selected band
    // above the others, and the lines over them.
    if (showRoom && hasResponse && roomView()) drawHump(kRoom, kMeasuredCurve, false);
    for (int b = 0; b < kBandCount; ++b)
        if (b != selectedBand) drawHump(bandColour(b, kBandAlpha), b, true);
    if (selectedBand >= 0 && selectedBand < kBandCount)
        drawHump(bandColour(selectedBand, kBandAlpha), selectedBand, true);
    if (hasResponse && showResponse) drawLine(bandColour(2, 1.f), 2.f, kResultCurve);
    drawLine(kWhite, 2.f, kSumCurve);
    if (hasTarget && showTarget) drawTargetLine(kYellow, 2.f, kResultCurve);
    if (hasResponse) {
        if (shadeLow != 0.f)
            fw::ccDrawSolidRect(graphToNode(fw::CCPoint(kMinFrequency, -kLimit)),
                                graphToNode(fw::CCPoint(shadeLow, kLimit)), kShade);
        if (shadeHigh != 0.f)
            fw::ccDrawSolidRect(graphToNode(fw::CCPoint(shadeHigh, -kLimit)),
                                graphToNode(fw::CCPoint(kMaxFrequency, kLimit)), kShade);
    }
    fw::ccGLEnableLineSmooth(false);
    drawFinished();
}

// Fills the area between the 0 dB line and curve slot c, then outlines it. With band true, c is
// also a band index and its handle is updated; the room curve passes false and has none.
void PEQGraph::drawHump(fw::ccColor4F const& colour, int c, bool band) {
    fw::CCSprite* handle = band && c >= 0 && c < kBandCount ? handles[size_t(c)] : nullptr;
    // A band at 0 dB is skipped and its handle hidden. The selected band is exempt, which keeps
    // its handle on screen to be dragged away from zero.
    if (band && calculator.bandRows[c].gain == 0.0 && c != selectedBand) {
        if (handle) {
            handle->setVisible(false);
            handle->setPosition(fw::CCPoint(-1000.f, 0.f));
        }
        return;
    }
    fw::CCPoint strip[kPointCount * 2];
    const float zero = graphToNodeY(0.f);
    for (int i = 0; i < kPointCount; ++i) {
        const float x = pointX(i);
        // Each sample gives a vertex on the 0 dB line and one on the curve, and the triangle strip
        // joins the pairs into a filled area. The second is clamped here because recompute leaves
        // the measured slot unclamped.
        strip[2 * i] = fw::CCPoint(x, zero);
        strip[2 * i + 1] = fw::CCPoint(x, graphToNodeY(clampLevel(curves[size_t(i)][size_t(c)])));
    }
    if (s_pPEQShader) {
        s_pPEQShader->setUniformLocationWith4f(s_nPEQColorLocation, colour.r, colour.g, colour.b, colour.a);
        s_pPEQShader->use();
        s_pPEQShader->setUniformsForBuiltins();
    }
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
    // The strip's winding flips where the curve passes below 0 dB, so culling would drop one side
    // of it.
    fw::ccGLEnableCullFace(false);
    fw::ccGLDrawTriangleStrip(strip, kPointCount * 2);

    if (handle) {
        const bool selected = c == selectedBand;
        char name[32];
        std::snprintf(name, sizeof name, selected ? "Common/ButtonBG%dOn.png" : "Common/ButtonBG%d.png",
                      c + 1);
        if (fw::CCTexture2D* texture = fw::CCTextureCache::sharedTextureCache()->addImage(name))
            if (handle->getTexture() != texture) handle->setTexture(texture);
        handle->setVisible(true);
        handle->setPosition(getChannelPeakPoint(c));
        if (handle->getZOrder() != (selected ? 2 : 1)) reorderChild(handle, selected ? 2 : 1);
        handle->setScale(selected ? 0.8f : 0.6f);
    }
    drawLine(colour, 1.f, c);
}

// Drops the colour's alpha, so a half-transparent band gets a solid outline.
void PEQGraph::drawLine(fw::ccColor4F const& colour, float width, int c) {
    const fw::ccColor4F opaque{colour.r, colour.g, colour.b, 1.f};
    drawRuns(width, opaque, [&](int i) { return clampLevel(curves[size_t(i)][size_t(c)]); });
}

void PEQGraph::drawTargetLine(fw::ccColor4F const& colour, float width, int c) {
    const fw::ccColor4F opaque{colour.r, colour.g, colour.b, 1.f};
    drawRuns(width, opaque, [&](int i) { return targetCurves[size_t(i)][size_t(c)]; });
}

// Takes the level of point i from the callable and splits the curve where two neighbouring points
// sit on the same edge. For levels 0, L, L, L, 0 with L the limit, points 0 and 1 form one run and
// points 3 and 4 another; point 2 is handed on as a run of a single point.
template <typename Level>
void PEQGraph::drawRuns(float width, fw::ccColor4F const& colour, Level level) {
    // A stretch pinned to an edge of the plot is left out; the curve on either side of it is drawn
    // as one joined line each.
    std::vector<fw::CCPoint> run;
    run.reserve(kPointCount);
    float previous = level(0);
    run.emplace_back(pointX(0), graphToNodeY(previous));
    for (int i = 1; i < kPointCount; ++i) {
        const float v = level(i);
        if ((previous == kLimit && v == kLimit) || (previous == -kLimit && v == -kLimit)) {
            _drawPolyline(run.data(), run.size(), width, colour);
            run.clear();
        }
        // Added after a break as well, so the next run starts at the last pinned point and the
        // line leaves the edge without a gap.
        run.emplace_back(pointX(i), graphToNodeY(v));
        previous = v;
    }
    _drawPolyline(run.data(), run.size(), width, colour);
}

// Places the handle at the band's set frequency and gain, not at the highest point of the drawn
// curve.
fw::CCPoint PEQGraph::getChannelPeakPoint(int band) {
    CurveCalculator::BandRow const& row = calculator.bandRows[band];
    return graphToNode(fw::CCPoint(float(row.frequency), float(row.gain)));
}

std::array<int, 3> PEQGraph::outputPeqTypes() const {
    ScreenHost const* scene = ScreenHost::current();
    if (!scene) return {0, 0, 0};
    int const* types = scene->getSignalChain().outputPeqTypes;
    return {types[0], types[1], types[2]};
}

bool PEQGraph::roomView() const {
    ScreenHost const* scene = ScreenHost::current();
    return scene &&
           (scene->getCurrentPanelIndex() == 4 || scene->getCurrentScreen() == MainScene::SCREEN_WIZARD);
}

void PEQGraph::reportNoFamily(std::string const& text) {
    ++noFamilyReports;
    diag::error(text);
}

// ============================================================================================
// Touch
// ============================================================================================

bool PEQGraph::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    const fw::CCPoint p = locationFromTouch(touch);
    const float cy = clampGraph(nodeToGraph(p)).y;
    int best = 0;
    float bestDistance = 0.f;
    for (int b = 0; b < kBandCount; ++b) {
        float r = p.getDistance(getChannelPeakPoint(b));
        // While the touched gain is under 32 dB in size, a hidden handle counts as exactly 32
        // points away, which the pick test still accepts. A touch far from the visible handles
        // therefore picks a 0 dB band: if band 0 is 50 points away and unselected bands 2 and 3
        // are at 0 dB, band 2 wins, because an equal distance does not replace the best.
        if (calculator.bandRows[b].gain == 0.0) {
            if (b == selectedBand && r < kZeroGainDistance)
                r = kSelectedZeroDistance;
            else if (std::abs(cy) < kZeroGainDistance)
                r = kZeroGainDistance;
        }
        if (b == 0 || r < bestDistance) {
            best = b;
            bestDistance = r;
        }
    }
    if (bestDistance <= kHandlePickDistance) {
        dragBand = best;
        selectedBand = best;
    } else {
        // A miss leaves the selection as it was and still claims the touch; -1 makes its moves do
        // nothing.
        dragBand = -1;
    }
    return true;
}

void PEQGraph::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent*) {
    if (dragBand < 0) return;
    // A finger past the edge writes the axis end, so the handle stays where a touch reaches it.
    const fw::CCPoint q = clampGraph(nodeToGraph(locationFromTouch(touch)));
    writeBand(dragBand, q.x, q.y);
}

void PEQGraph::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {
    dragBand = -1;
}

// Ignores a band out of range, including any band before init has filled the controls, and a
// control that is disabled or has no ControlSV.
void PEQGraph::setBandGain(int band, double gain) {
    if (band < 0 || band >= int(gainControls.size())) return;
    OV4GuiSVUnits<double>* control = gainControls[size_t(band)].get();
    if (control && control->isEnabled() && control->getControlSV()) control->setValue(gain);
}

void PEQGraph::writeBand(int band, float frequency, float gain) {
    // Checking freqControls covers both lists, since init fills them in the same loop.
    if (band < 0 || band >= int(freqControls.size())) return;
    auto send = [](OV4GuiSVUnits<double>* control, float value) {
        if (control && control->isEnabled() && control->getControlSV()) control->setValue(value);
    };
    send(freqControls[size_t(band)].get(), frequency);
    send(gainControls[size_t(band)].get(), gain);
}
