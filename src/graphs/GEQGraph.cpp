/*
 * Draws 31 gain bars with knobs and turns finger movement into gain writes. The gains array is the
 * shared state: drawing and picking read it, the bindings made in init and takeMirroredGains write
 * it, and a drag only sends a value through writeGain. ccTouchBegan records the start point and
 * the picked band, which ccTouchMoved then works from. One band number indexes the names,
 * frequencies, gains and bindings, so all four must keep the same order.
 */
#include "graphs/GEQGraph.h"

#include <cmath>
#include <cstdint>

#include "controls/binding/OV4GuiSVUnits.h"
#include "controls/table/DeviceDefinition.h"
#include "core/OV4Exception.h"
#include "framework/gl/ccGLState.h"
#include "framework/model/base/ccCreate.h"
#include "graphs/GraphShader.h"
#include "link/NetPath.h"
#include "shell/ControlLayer.h"

const std::array<char const*, GEQGraph::kBandCount> GEQGraph::bands = {
    "20 Hz",   "25 Hz",   "31.5 Hz",  "40 Hz",    "50 Hz",    "63 Hz",    "80 Hz",    "100 Hz",
    "125 Hz",  "160 Hz",  "200 Hz",   "250 Hz",   "315 Hz",   "400 Hz",   "500 Hz",   "630 Hz",
    "800 Hz",  "1.0 kHz", "1.25 kHz", "1.6 kHz",  "2.0 kHz",  "2.5 kHz",  "3.15 kHz", "4.0 kHz",
    "5.0 kHz", "6.3 kHz", "8.0 kHz",  "10.0 kHz", "12.5 kHz", "16.0 kHz", "20.0 kHz"};

const std::array<float, GEQGraph::kBandCount> GEQGraph::bandFrequencies = {
    20,  25,   31.5, 40,   50,   63,   80,   100,  125,  160,  200,  250,   315,   400,   500,  630,
    800, 1000, 1250, 1600, 2000, 2500, 3150, 4000, 5000, 6300, 8000, 10000, 12500, 16000, 20000};

namespace {

GraphShader s_shader;

constexpr float kPickDistance = 32.f;  ///< points: a knob farther from the finger is not picked
constexpr float kDecadesPerStep = 0.05f;
constexpr float kMaxDecades = 10.f;   ///< wider than any frequency axis
constexpr float kBarWidth = 0.4f;     ///< half the bar's width, as a fraction of the slot pitch
constexpr float kBarFloor = -30.f;    ///< dB at and below which no bar is drawn
constexpr float kKnobOverhang = 1.f;  ///< points the knob exceeds the bar on each side
constexpr float kKnobHalfHeight = 4.f;
constexpr uint8_t kBarAlpha = 192;
constexpr fw::ccColor4B kKnobColour{255, 255, 255, 128};
constexpr fw::ccColor3B kLowBand{252, 40, 3};
constexpr fw::ccColor3B kHighBand{251, 226, 2};

/// The colour component of band i, running from a at band 0 to b at band 30, truncated.
uint8_t ramp(uint8_t a, uint8_t b, int band) {
    // Subtracting as floats lets a component fall as well as rise. Green at band 15 is 40 + 186 x
    // 0.5 = 133; blue, from 3 to 2, is 2.5 there and becomes 2.
    const float t = float(band) / float(GEQGraph::kBandCount - 1);
    return uint8_t(int(float(a) + (float(b) - float(a)) * t));
}

/// One filled quad as a 4-vertex strip with the graph's shader.
void drawQuad(float left, float bottom, float right, float top, fw::ccColor4B const& colour) {
    // Bottom pair then top pair makes two triangles sharing a diagonal. For a negative gain
    // drawBar passes a top below the bottom, which gives the same rectangle with opposite winding.
    const fw::CCPoint corners[4] = {fw::CCPoint(left, bottom), fw::CCPoint(right, bottom),
                                    fw::CCPoint(left, top), fw::CCPoint(right, top)};
    const fw::ccColor4B colours[4] = {colour, colour, colour, colour};
    s_shader.use();
    fw::ccGLDrawTriangleStrip(corners, colours, 4);
}

}  // namespace

GEQGraph::GEQGraph(std::string const& objectName) : RZ4Graph(objectName) {}

// Defined here, where the binding type is complete, as deleting through unique_ptr requires.
// bandControls is declared after gains and so is destroyed first, while the addresses given to the
// bindings are still valid.
GEQGraph::~GEQGraph() = default;

GEQGraph* GEQGraph::create(std::string const& objectName) {
    return fw::ccCreate<GEQGraph>(fw::ccOwnInit{}, objectName);
}

// ============================================================================================
// Life cycle
// ============================================================================================

bool GEQGraph::init() {
    if (!RZ4Graph::init()) return false;
    setTouchEnabled(true);
    gains.fill(0.f);
    s_shader.lookUp();
    Tarnhollow::ControllerManager& manager = *ControlLayer::getCtrlMgr();
    bandControls.clear();
    for (int i = 0; i < kBandCount; ++i) {
        Tarnhollow::NetPath path;
        path.setNode(ControlLayer::_deviceDefinition.address)
            .setVD("Preset")
            .addObject(objectName)
            .setSV(bands[i]);
        // The binding gets the address of gains[i], so it must not outlive the graph; adding in
        // loop order keeps bandControls[i] matched to gains[i].
        bandControls.emplace_back(OV4GuiSVUnits<float>::create(manager, path, &gains[i], CT_SUBSCRIBE));
    }
    selectedBand = -1;
    return true;
}

void GEQGraph::takeMirroredGains() {
    bool changed = false;
    for (size_t band = 0; band < bandControls.size() && band < gains.size(); ++band) {
        auto const& control = bandControls[band];
        if (!control || !control->isEnabled() || !control->hasValue()) continue;
        try {
            const float mirrored = control->getValue();
            // NaN differs from itself, so without the second test a band holding NaN would ask for
            // a redraw on each call.
            if (mirrored == gains[band] || (std::isnan(mirrored) && std::isnan(gains[band]))) continue;
            gains[band] = mirrored;
            changed = true;
        } catch (OV4::OV4Exception const&) {
            // No value to take yet: the band keeps what it shows.
        }
    }
    if (changed) setNeedsRedraw();
}

// ============================================================================================
// Drawing
// ============================================================================================

void GEQGraph::draw() {
    RZ4Graph::draw();
    for (int i = 0; i < kBandCount; ++i) drawBar(i);
    if (!drawMode)
        for (int i = 0; i < kBandCount; ++i) drawKnob(i);
    drawFinished();
}

float GEQGraph::slotCentre(int band) {
    const float x0 = graphToNodeX(xMin);
    // Slots are equal in width, not placed by frequency. The GEQGraph axis preset, 18 to 22500 Hz,
    // spans log10(1250) = 3.097 decades, or 0.0999 per slot, close to the bands' spacing of about
    // 0.1, so bars nearly line up with the pointForChannel positions that picking uses. Other axis
    // limits could pull the two apart.
    const float pitch = (graphToNodeX(xMax) - x0) / float(kBandCount);
    return x0 + (float(band) + 0.5f) * pitch;
}

float GEQGraph::halfWidth() {
    return kBarWidth * (graphToNodeX(xMax) - graphToNodeX(xMin)) / float(kBandCount);
}

void GEQGraph::drawBar(int band) {
    float level = (gains[band] - kBarFloor) / -kBarFloor;
    if (level > 1.f) level = 1.f;
    // The level only decides whether a bar is drawn: -30 dB gives 0 and no bar, -12 dB gives 0.6.
    // Written as a negation, the test also rejects NaN. The height comes from the gain itself.
    if (!(level > 0.f)) return;
    const fw::ccColor4B colour{ramp(kLowBand.r, kHighBand.r, band), ramp(kLowBand.g, kHighBand.g, band),
                               ramp(kLowBand.b, kHighBand.b, band), kBarAlpha};
    const float centre = slotCentre(band);
    const float half = halfWidth();
    drawQuad(centre - half, graphToNodeY(0.f), centre + half, graphToNodeY(gains[band]), colour);
}

void GEQGraph::drawKnob(int band) {
    const float centre = slotCentre(band);
    const float half = halfWidth() + kKnobOverhang;
    const float y = graphToNodeY(gains[band]);
    drawQuad(centre - half, y - kKnobHalfHeight, centre + half, y + kKnobHalfHeight, kKnobColour);
}

fw::CCPoint GEQGraph::pointForChannel(int band) {
    return graphToNode(fw::CCPoint(bandFrequencies[band], gains[band]));
}

// ============================================================================================
// Touch
// ============================================================================================

bool GEQGraph::ccTouchBegan(fw::CCTouch* touch, fw::CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    const fw::CCPoint p = locationFromTouch(touch);
    lastGraphPoint = clampGraph(nodeToGraph(p));
    lastNodePoint = p;
    if (drawMode) return true;

    int best = 0;
    float bestDistance = p.getDistance(pointForChannel(0));
    for (int i = 1; i < kBandCount; ++i) {
        const float distance = p.getDistance(pointForChannel(i));
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    // The strict comparison above keeps the lower band on a tie. With no knob near enough the
    // touch is still claimed, but its moves write nothing outside draw mode.
    selectedBand = bestDistance < kPickDistance ? best : -1;
    return true;
}

void GEQGraph::ccTouchMoved(fw::CCTouch* touch, fw::CCEvent*) {
    const fw::CCPoint p = locationFromTouch(touch);
    const fw::CCPoint g = clampGraph(nodeToGraph(p));
    if (drawMode) {
        // One step per 0.05 decade of finger travel, so a fast sweep still reaches every band it
        // passes over.
        // (A graph without its log axis yet gives no finite span: one step then.)
        const float decades = std::fabs(std::log10(lastGraphPoint.x / g.x));
        // A sweep from 1 kHz to 2 kHz covers 0.301 decades and gives 6 steps, each about half the
        // band spacing. NaN and infinity fail the limit test, so they are never converted to int.
        int steps = decades < kMaxDecades ? int(decades / kDecadesPerStep) : 1;
        if (steps < 1) steps = 1;
        // Starting at 1 skips the point where the last move ended, and the final step, t = 1, is
        // the finger itself. A band hit by several steps is written each time, the latest height
        // last.
        for (int k = 1; k <= steps; ++k) {
            const float t = float(k) / float(steps);
            const fw::CCPoint h(lastNodePoint.x + (p.x - lastNodePoint.x) * t,
                                lastNodePoint.y + (p.y - lastNodePoint.y) * t);
            int best = 0;
            float bestDistance = std::fabs(h.x - pointForChannel(0).x);
            for (int i = 1; i < kBandCount; ++i) {
                const float distance = std::fabs(h.x - pointForChannel(i).x);
                if (distance < bestDistance) {
                    best = i;
                    bestDistance = distance;
                }
            }
            // A finger above or below the plot paints the axis end, never a gain the unit's
            // equaliser cannot take.
            if (bestDistance < kPickDistance) writeGain(best, clampGraphY(nodeToGraphY(h.y)));
        }
    } else if (selectedBand != -1) {
        writeGain(selectedBand, g.y);
    }
    // Updated in both modes, so if draw mode comes on during a drag, the path starts at the last
    // position.
    lastGraphPoint = g;
    lastNodePoint = p;
}

// Moves have already sent their gains, and selectedBand stays until the next touch outside draw
// mode picks again.
void GEQGraph::ccTouchEnded(fw::CCTouch*, fw::CCEvent*) {}

void GEQGraph::writeGain(int band, float gain) {
    if (band < 0 || band >= int(bandControls.size()) || !bandControls[band]) return;
    bandControls[band]->setValue(gain);
}
