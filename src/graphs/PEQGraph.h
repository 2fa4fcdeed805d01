// PEQGraph: the response graph of one eight-band parametric equaliser of the unit ("RoomEQ" or one
// of the "… Outputs PEQ" objects, the object name).
//
// Each band is a translucent hump in its colour with an outline and a numbered handle at its
// frequency and gain; the sum of the bands is a white line. When the unit supplies them, the
// measured room response ("Response") is drawn as a hump, the result (response plus equaliser) as
// a green line, the target as a yellow line, and two shaded regions mark the ends the measurement
// does not cover. Dragging a handle writes the band's frequency and gain; the handle moves only when
// the unit reports them back. Made by the panel loader for the element "PEQGraph"; the
// parametric-EQ screens read and set the selected band and the three display switches. GUI thread
// only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "graphs/RZ4Graph.h"
#include "graphs/dsp/CurveCalculator.h"

namespace fw {
class CCSprite;
}
template <typename T>
class OV4GuiSVUnits;
class OV4GuiSVString;

class PEQGraph : public RZ4Graph {
public:
    static constexpr int kBandCount = 8;
    static constexpr int kPointCount = 201;  ///< curve points, evenly spaced in log frequency
    static constexpr int kLevelCount = 672;  ///< levels of a measurement text
    static constexpr int kSumCurve = 8;
    static constexpr int kMeasuredCurve = 9;
    static constexpr int kResultCurve = 10;
    static constexpr float kLimit = 20.f;  ///< dB: every drawn curve stays within ±20
    /// The band colours (8-bit, without alpha), band 1 first; the screens tint their sliders with them.
    static const std::array<fw::ccColor3B, kBandCount> bandColours;

    /// Per point: the eight band curves, the sum, the measured level and the result (see kSumCurve...).
    using Point = std::array<float, 11>;

    explicit PEQGraph(std::string const& objectName);
    /// Deletes every binding, so no report reaches the band rows afterwards.
    ~PEQGraph() override;

    /// Constructs and initialises a graph of that equaliser object; autoreleased, or null when init
    /// fails.
    static PEQGraph* create(std::string const& objectName);

    /// The frequency (Hz) of each level of a measurement text, rising from 0 to 40000.
    static std::vector<float> const& levelFrequencies();
    /// The levels of a measurement text: up to `max` numbers, each counted only when a space or the
    /// end follows it; reading stops at the first that does not count. Missing levels are not added.
    static std::vector<float> parseLevels(std::string const& text, size_t max);
    /// The filter family of an equaliser object for the calculator's config: "RoomEQ" 1; an output
    /// equaliser by its PEQ type (High, Mid, Low in `peqTypes`: 1 → 0, 2 → 1, 3 → 2); `current` for
    /// another PEQ type above 0; -1 when there is no family (PEQ type 0, that is no such output, or
    /// an unknown object).
    static int configFor(std::string const& objectName, int current, std::array<int, 3> const& peqTypes);

    // --- Life cycle ---
    /// The graph base's init (false when it fails); then touch on, band rows at 20 kHz / 0 dB / Q 1,
    /// the eight handles, and the bindings of the 40 band values, "Response" and "Target".
    bool init() override;

    // --- Drawing ---
    /// Recomputes the curves when a band value, the filter family or a measurement changed; then the
    /// base, the room hump, the band humps (selected last), the result, sum and target lines and
    /// the shaded regions, then the base's finish. Never throws.
    void draw() override;
    /// A filled hump from 0 dB to curve c with an outline; for a band also its handle (a band at
    /// exactly 0 dB that is not selected draws nothing and hides its handle).
    void drawHump(fw::ccColor4F const& colour, int c, bool band);
    /// Curve c of `curves` as joined strokes; a segment whose two ends lie on the same ±20 edge is
    /// left out.
    void drawLine(fw::ccColor4F const& colour, float width, int c);
    void drawTargetLine(fw::ccColor4F const& colour, float width, int c);
    /// The curve level(0..kPointCount) as joined lines, leaving out stretches along a plot edge.
    template <typename Level>
    void drawRuns(float width, fw::ccColor4F const& colour, Level level);
    /// Node x of curve point i (0 at xMin, kPointCount - 1 at xMax).
    float pointX(int i);
    /// The node position of a band's handle.
    fw::CCPoint getChannelPeakPoint(int band);

    // --- Touch ---
    /// Claims a touch inside the enabled, visible graph and picks the band whose shown handle is
    /// nearest, within 32 points (a band at 0 dB counts as 32, the selected one as 31.99).
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Writes the dragged band's frequency and gain at the finger, kept within the axes.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;

    /// Sends a band's gain through its binding (while the unit reports it usable), as a drag does;
    /// the hump follows the unit's report. Nothing for a band outside 0 to 7.
    void setBandGain(int band, double gain);

    // --- Measurement texts (the binding callbacks) ---
    void responseStringSVChanged(std::string text);
    void targetStringSVChanged(std::string text);

    // --- State ---
    CurveCalculator calculator;  ///< rows 0–7 hold the bands, written only by the bindings
    int selectedBand = 0;        ///< highlighted band, the one the screen's controls show
    int dragBand = -1;           ///< band being dragged, -1 for none
    bool showResponse = true;    ///< draw the result line
    bool showTarget = true;      ///< draw the target line
    bool showRoom = true;        ///< draw the measured room response
    std::array<fw::CCSprite*, kBandCount> handles{};  ///< children of the graph
    std::vector<Point> curves;                        ///< kPointCount points
    std::vector<Point> targetCurves;  ///< the target in kMeasuredCurve (raw) and kResultCurve (clamped)
    bool hasResponse = false;
    bool hasTarget = false;
    float shadeLow = 0.f;     ///< Hz: the low shaded region ends here; 0 for none
    float shadeHigh = 0.f;    ///< Hz: the high shaded region starts here; 0 for none
    int recomputeCount = 0;   ///< curve recomputations so far
    int noFamilyReports = 0;  ///< times the missing filter family was reported

    std::vector<std::unique_ptr<OV4GuiSVUnits<double>>> freqControls, gainControls, qControls, slopeControls;
    std::vector<std::unique_ptr<OV4GuiSVUnits<int>>> typeControls;
    std::unique_ptr<OV4GuiSVString> responseControl, targetControl;

protected:
    /// The band's frequency and gain as the drag sends them (through the band's bindings, while
    /// the unit reports them usable).
    virtual void writeBand(int band, float frequency, float gain);
    /// The scene's PEQ types of the High, Mid and Low outputs (all 0 without a scene).
    virtual std::array<int, 3> outputPeqTypes() const;
    /// Whether the room response is shown here: the room equaliser (panel index 4) or the wizard
    /// (screen 20).
    virtual bool roomView() const;
    /// Tells the user once that the equaliser's filter family is unknown (standard error).
    virtual void reportNoFamily(std::string const& text);

private:
    /// Resamples levels onto value kMeasuredCurve of the points, linear in log frequency.
    void resample(std::vector<float> const& levels, std::vector<Point>& points);
    /// Whether the band rows or the family differ from the last recomputation.
    bool curvesStale(int config) const;
    void recompute(int config);

    std::array<CurveCalculator::BandRow, kBandCount> lastRows{};  ///< the rows at the last recompute
    int lastConfig = -2;             ///< the family at the last recompute; -2 before the first
    bool measurementChanged = true;  ///< a measurement text arrived since the last recompute
    bool familyReported = false;
};
