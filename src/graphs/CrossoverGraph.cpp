/*
 * Draws the frequency response of up to three crossover bands and lets the user drag their
 * high-pass and low-pass corner frequencies. The crossover configuration decides which of the
 * three records are bound to unit variables and which are drawn. Each draw samples the curves from
 * the bound fields, moves the handle sprites onto them and paints the selected band last. Touches
 * are tested against those sprite positions, so picking depends on the latest draw; a drag sends a
 * frequency through the binding and leaves the band's fields alone.
 */
#include "graphs/CrossoverGraph.h"

#include <cmath>
#include <cstdio>

#include "controls/binding/OV4GuiSVPercent.h"
#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/table/DeviceDefinition.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/ccCreate.h"
#include "framework/model/nodes/CCSprite.h"
#include "framework/model/resources/CCGLProgram.h"
#include "framework/model/resources/CCShaderCache.h"
#include "framework/model/resources/CCTextureCache.h"
#include "framework/render/CCDrawingPrimitives.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"
#include "shell/MainScene.h"

namespace {

// Marks the shader lookup as done for all graphs in the process. A lookup that found nothing is
// not repeated, which is why drawShape still checks the pointer.
bool s_bCrossoverInitialized = false;
fw::CCGLProgram* s_pShader = nullptr;

const fw::ccColor4F kBandColours[CrossoverGraph::kRecordCount] = {
    {0.f, 1.f, 0.f, 1.f}, {1.f, 1.f, 0.f, 1.f}, {1.f, 0.f, 0.f, 1.f}};

// Parking spot for handles without a visible curve. Picking goes by sprite position, so it also
// takes them away from touches.
const fw::CCPoint kOffGraph(-1000.f, -1000.f);

std::string handlePicture(int band, bool on) {
    char name[48];
    std::snprintf(name, sizeof name, "Common/CrossoverBand%d_%s.png", band, on ? "On" : "Off");
    return name;
}

}  // namespace

CrossoverGraph::CrossoverGraph() : RZ4Graph("") {}

CrossoverGraph::~CrossoverGraph() = default;

int CrossoverGraph::crossoverConfiguration() const {
    // Without a current screen host the result is 0, for which recordPrefixes binds the first band
    // alone.
    return ScreenHost::current() ? ScreenHost::current()->getSignalChain().crossoverConfig : 0;
}

CrossoverGraph* CrossoverGraph::create() {
    return fw::ccCreate<CrossoverGraph>();
}

bool CrossoverGraph::init() {
    if (!initBase()) return false;
    setTouchEnabled(true);
    // Locked, the screen fades the graph: its handles and labels fade with its own drawing.
    setCascadeOpacityEnabled(true);
    if (!s_bCrossoverInitialized) {
        s_pShader = fw::CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionColor");
        s_bCrossoverInitialized = true;
    }
    for (int b = 0; b < kRecordCount; ++b) {
        const std::string picture = handlePicture(b, false);
        handles[size_t(b)].hpHandle = fw::CCSprite::create(picture.c_str());
        handles[size_t(b)].lpHandle = fw::CCSprite::create(picture.c_str());
        for (fw::CCSprite* sprite : {handles[size_t(b)].lpHandle, handles[size_t(b)].hpHandle}) {
            if (!sprite) continue;
            sprite->setPosition(kOffGraph);
            addChild(sprite, 1);
        }
    }
    return true;
}

void CrossoverGraph::setPreferredSize(fw::CCSize size) {
    RZ4Graph::setPreferredSize(size);
    // The y labels are the ones anchored at their right end; the x labels below keep their place.
    for (fw::CCNode* label : labelNodes)
        if (label->getAnchorPoint().x == 1.f) label->setPositionX(marginLeft - kYLabelGap);
}

// ============================================================================================
// Binding
// ============================================================================================

std::array<char const*, CrossoverGraph::kRecordCount> CrossoverGraph::recordPrefixes(int configuration) {
    // The index is the record, which also fixes colour and handle picture: with two bands the
    // second one uses record 2 and record 1 stays empty. A null entry gets no bindings.
    switch (configuration) {
        case 2:
            return {"Band_1", nullptr, "MonoSub"};
        case 3:
            return {"Band_1", nullptr, "Band_2"};
        case 4:
            return {"Band_1", "Band_2", "MonoSub"};
        case 5:
            return {"Band_1", "Band_2", "Band_3"};
        default:
            return {"Band_1", nullptr, nullptr};
    }
}

bool CrossoverGraph::recordDrawn(int configuration, int record) {
    // Must agree with recordPrefixes: for configurations 1 to 5 a record is drawn exactly when it
    // has a prefix there.
    if (configuration == 1) return record == 0;
    if (configuration == 2 || configuration == 3) return record != 1;
    return record >= 0 && record < kRecordCount;
}

void CrossoverGraph::bindVariablesToSV() {
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    const auto prefixes = recordPrefixes(crossoverConfiguration());
    for (int b = 0; b < kRecordCount; ++b) {
        if (!prefixes[size_t(b)]) continue;
        const std::string prefix = prefixes[size_t(b)];
        auto path = [&](char const* suffix) {
            Tarnhollow::NetPath p;
            p.setNode(ControlLayer::_deviceDefinition.address)
                .setVD("Preset")
                .addObject("Crossover")
                .setSV(prefix + suffix);
            return p;
        };
        // The bindings receive the addresses of this record's fields, so bandCurves must stay in
        // place while they live.
        CrossoverBand& band = bandCurves[size_t(b)];
        auto units = [&](char const* suffix, float* field) {
            auto* control = OV4GuiSVUnits<float>::create(manager, path(suffix), field, CT_SUBSCRIBE);
            controls.emplace_back(control);
            return control;
        };
        band.hpFrequencyControl = units("_HPFrequency", &band.hpFrequency);
        controls.emplace_back(OV4GuiSVUnits<int>::create(manager, path("_HPType"), &band.hpType, CT_SUBSCRIBE));
        band.lpFrequencyControl = units("_LPFrequency", &band.lpFrequency);
        controls.emplace_back(OV4GuiSVUnits<int>::create(manager, path("_LPType"), &band.lpType, CT_SUBSCRIBE));
        band.gainControl = units("_Gain", &band.gain);
        // The name carries "\f" itself; the binding adds its own aspect after it.
        controls.emplace_back(
            OV4GuiSVPercent<int>::create(manager, path("_Polarity\\f"), &band.polarity, CT_SUBSCRIBE));
    }
}

// ============================================================================================
// Curves
// ============================================================================================

float CrossoverGraph::ComputeNormalizedResult(SlopeType type, float w) {
    if (type < 0 || type > 11) return 1.f;
    // Butterworth of order n: 1 / sqrt(1 + w^2n); Linkwitz-Riley of order 2m: 1 / (1 + w^2m).
    const bool butterworth = type <= 7;
    // Types 0 to 7 are Butterworth orders 1 to 8, types 8 to 11 Linkwitz-Riley orders 2, 4, 6 and
    // 8. At w = 2, type 3 multiplies four times to 256 and returns 1 / sqrt(257), about -24.1 dB;
    // type 9 multiplies twice to 16 and returns 1 / 17, about -24.6 dB. At the corner, w = 1, the
    // two families give about -3 and -6 dB.
    const int powers = butterworth ? type + 1 : type - 7;  // of w^2
    float p = 1.f;
    for (int i = 0; i < powers; ++i) p *= w * w;
    return butterworth ? 1.f / std::sqrt(1.f + p) : 1.f / (1.f + p);
}

float CrossoverGraph::ComputeGain(float frequency, int band) const {
    CrossoverBand const& r = bandCurves[size_t(band)];
    const float g = float(std::pow(10.0, double(r.gain / 20.f)));
    // A filter that is off keeps its place in the product but has almost no effect: a high-pass
    // corner of 0 makes w zero and the factor exactly 1, and a low-pass corner of 1000000 gives w
    // = 0.02 at 20000, a factor very close to 1.
    const float hp = r.hpFrequency == kHighPassOff ? 0.f : r.hpFrequency;
    const float lp = r.lpFrequency == kLowPassOff ? 1000000.f : r.lpFrequency;
    // The two ratios are inverted against each other so that w above 1 means the stop band for
    // both filters.
    return g * ComputeNormalizedResult(r.hpType, hp / frequency) * ComputeNormalizedResult(r.lpType, frequency / lp);
}

float CrossoverGraph::ComputeGainDB(float frequency, int band) const {
    return float(20.0 * std::log10(double(ComputeGain(frequency, band))));
}

// ============================================================================================
// Drawing
// ============================================================================================

std::vector<fw::CCPoint> CrossoverGraph::sample(int band) {
    std::vector<fw::CCPoint> points;
    const float end = marginLeft + float(plotWidth);
    for (float x = std::trunc(marginLeft); x <= end; x += kSampleStep) {
        const float y = graphToNodeY(ComputeGainDB(nodeToGraphX(x), band));
        // Points at or below the bottom edge are dropped, so a band that is too quiet everywhere
        // yields an empty list. Nothing is cut at the top here.
        if (y > marginBottom) points.emplace_back(x, y);
    }
    // Two extra points on the bottom edge close the outline for the fill. A list of fewer than
    // three points gets none, and draw and drawShape treat it as no curve.
    if (points.size() >= 3) {
        points.insert(points.begin(), fw::CCPoint(points.front().x, marginBottom));
        points.emplace_back(points.back().x, marginBottom);
    }
    return points;
}

void CrossoverGraph::placeHandles(int band, bool onGraph) {
    Handles const& h = handles[size_t(band)];
    CrossoverBand const& r = bandCurves[size_t(band)];
    // Each handle sits on the curve at its own corner frequency, so its height includes the band
    // gain and both filters: a lone Butterworth high-pass at 0 dB gain puts it at about -3 dB.
    if (h.lpHandle)
        h.lpHandle->setPosition(onGraph ? graphToNode(fw::CCPoint(r.lpFrequency, ComputeGainDB(r.lpFrequency, band)))
                                        : kOffGraph);
    if (h.hpHandle)
        h.hpHandle->setPosition(onGraph ? graphToNode(fw::CCPoint(r.hpFrequency, ComputeGainDB(r.hpFrequency, band)))
                                        : kOffGraph);
}

void CrossoverGraph::drawShape(int band, std::vector<fw::CCPoint> const& points, float width) {
    // Shorter lists lack the closing pair that the outline below skips by starting at the second
    // point and counting two fewer.
    if (points.size() < 3) return;
    const fw::ccColor4F c = kBandColours[band];
    fw::ccDrawSolidPoly(points.data(), unsigned(points.size()),
                        faded(fw::ccColor4F{c.r, c.g, c.b, kFillAlpha}));
    if (s_pShader) {
        s_pShader->use();
        s_pShader->setUniformsForBuiltins();
    }
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);
    // The sampled points only: not the two that close the fill on the bottom edge.
    _drawPolyline(points.data() + 1, points.size() - 2, width, fw::ccColor4F{c.r, c.g, c.b, 1.f});
}

void CrossoverGraph::draw() {
    RZ4Graph::draw();
    fw::ccGLEnablePointSmooth(true);
    fw::ccGLEnableLineSmooth(true);
    // Must precede the sampling loop, because sample takes its right-hand end from plotWidth.
    plotWidth = int(graphToNodeX(xMax) - graphToNodeX(xMin));
    fw::ccGLBlendFunc(fw::BlendFactor::SrcAlpha, fw::BlendFactor::OneMinusSrcAlpha);

    const int config = crossoverConfiguration();
    std::array<std::vector<fw::CCPoint>, kRecordCount> lists;
    for (int b = 0; b < kRecordCount; ++b) {
        if (!recordDrawn(config, b)) continue;
        CrossoverBand const& r = bandCurves[size_t(b)];
        // A frequency of 0 has no curve: leave this record out (its handles too) and draw the rest.
        if (r.lpFrequency == 0.f || r.hpFrequency == 0.f) {
            // ComputeGain would divide by a low-pass corner of 0, and placing a high-pass handle
            // at frequency 0 would divide by that frequency.
            placeHandles(b, false);
            continue;
        }
        lists[size_t(b)] = sample(b);
        placeHandles(b, lists[size_t(b)].size() >= 3);
        const bool selected = b == selectedBand;
        fw::CCTexture2D* texture =
            fw::CCTextureCache::sharedTextureCache()->addImage(handlePicture(b, selected).c_str());
        for (fw::CCSprite* sprite : {handles[size_t(b)].hpHandle, handles[size_t(b)].lpHandle}) {
            if (!sprite) continue;
            // The texture cache loads a picture once and then returns the same texture, so the
            // sprite changes only when the selection does.
            if (texture && sprite->getTexture() != texture) sprite->setTexture(texture);
            if (sprite->getZOrder() != (selected ? 2 : 1)) reorderChild(sprite, selected ? 2 : 1);
            sprite->setScale(selected ? 1.f : 0.8f);
        }
        // The selected band waits until the loop is over, so its fill and thicker line lie on top
        // of the others.
        if (!selected) drawShape(b, lists[size_t(b)], 1.f);
    }
    // If the selected record is not drawn in this configuration its list is empty and drawShape
    // returns at once.
    if (selectedBand >= 0 && selectedBand < kRecordCount) drawShape(selectedBand, lists[size_t(selectedBand)], 2.f);

    fw::ccGLEnablePointSmooth(false);
    fw::ccGLEnableLineSmooth(false);
    drawFinished();
}

// ============================================================================================
// Touch
// ============================================================================================

bool CrossoverGraph::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    pickedBand = pickedHandle = -1;
    const fw::CCPoint p = locationFromTouch(touch);
    for (int b = 0; b < kRecordCount; ++b) {
        fw::CCSprite* pair[2] = {handles[size_t(b)].hpHandle, handles[size_t(b)].lpHandle};
        for (int h = 0; h < 2; ++h) {
            // The first handle within reach wins, not the nearest: lower records come first, and
            // the high-pass handle before the low-pass one. Where handles overlap, this order
            // decides.
            if (!pair[h] || p.getDistance(pair[h]->getPosition()) > kPickDistance) continue;
            pickedBand = selectedBand = b;
            pickedHandle = h;
            return true;
        }
    }
    // A touch that misses the handles is still claimed and keeps the current selection, but its
    // moves do nothing.
    return true;
}

void CrossoverGraph::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent*) {
    if (pickedBand < 0) return;
    // Only the horizontal position counts; the handle's height follows from the curve.
    const float f = nodeToGraphX(locationFromTouch(touch).x);
    CrossoverBand const& r = bandCurves[size_t(pickedBand)];
    OV4GuiSVUnits<float>* control = pickedHandle == 0 ? r.hpFrequencyControl : r.lpFrequencyControl;
    if (control) control->setValue(f);
}

void CrossoverGraph::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {
    // selectedBand is kept, so the band stays highlighted after the finger lifts.
    pickedBand = pickedHandle = -1;
}
