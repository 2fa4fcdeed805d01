// ZRNGraph: the unit's feedback-suppression notches, up to 12 narrow cuts, each a translucent
// coloured hump hanging from the 0 dB line with an outline in its colour, and a grey line for the
// sum of them all.
//
// The graph binds the frequency, gain, Q and status of the twelve bands of "Zrn" into its curve
// calculator's rows and writes none of them. The curves (601 points from 20 Hz to 20 kHz, cut at
// -20 dB) are recomputed at draw time whenever a frequency, gain or Q differs from the values they
// were computed for. Takes no touches. Made by the panel loader for the element "ZRNGraph". GUI
// thread only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "framework/model/base/ccTypes.h"
#include "graphs/RZ4Graph.h"
#include "graphs/dsp/CurveCalculator.h"

template <typename T>
class OV4GuiSVUnits;  // a band parameter's binding

class ZRNGraph : public RZ4Graph {
public:
    static constexpr int kBandCount = 12;
    static constexpr int kPointCount = 601;
    static constexpr int kSumColumn = kBandCount;  ///< the column of the sum in curvePoints
    static constexpr float kFloor = -20.f;         ///< dB where the curves are cut flat
    /// The band colours (alpha 0.5, the humps' fill) and the sum line's.
    static const std::array<fw::ccColor4F, kBandCount> bandColours;
    static const fw::ccColor4F sumColour;

    ZRNGraph();
    /// Deletes the band bindings, so no report reaches the rows afterwards.
    ~ZRNGraph() override;

    /// Constructs and initialises a graph; autoreleased, or null when init fails.
    static ZRNGraph* create();

    // --- Life cycle ---
    /// The graph base's init; touch off; every row at 20 kHz, 0 dB, Q 1; the 48 bindings of the
    /// connected unit's Preset\Zrn\Band_n_{Frequency,Gain,Q,FilterStatus}.
    bool init() override;

    // --- Drawing ---
    /// Recomputes the curves when a parameter changed, then the base, the humps (the highlight band
    /// last), the sum line, and the base's finish; line smoothing is on only meanwhile.
    void draw() override;
    /// The band's filled hump and its outline; nothing for a band at exactly 0 dB unless it is the
    /// highlight band.
    void drawHump(fw::ccColor4F const& colour, int band);
    /// One column of curvePoints as an outline, leaving out segments that lie on the -20 dB floor:
    /// the base's line boxes, one per segment, in a single draw. Uses this frame's x positions (draw).
    void drawLine(fw::ccColor4F const& colour, float width, int column);

    /// The band's (frequency, gain) in node coordinates; and the reverse into its row, writing
    /// nothing to the unit.
    fw::CCPoint getChannelPeakPoint(int band);
    void setChannelPeakPoint(int band, fw::CCPoint const& point);

    // --- Touch: none is claimed ---
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;

    // --- State ---
    CurveCalculator calculator;  ///< the 12 band rows, written by the bindings
    std::vector<std::unique_ptr<OV4GuiSVUnits<double>>> frequencyControls;
    std::vector<std::unique_ptr<OV4GuiSVUnits<double>>> gainControls;
    std::vector<std::unique_ptr<OV4GuiSVUnits<double>>> qControls;
    std::vector<std::unique_ptr<OV4GuiSVUnits<int>>> statusControls;
    int highlightBand = 0;  ///< drawn last, and drawn even at 0 dB
    /// Per grid point: the 12 band responses and their sum, in dB, within [-20, 0].
    std::vector<std::array<float, kBandCount + 1>> curvePoints;
    int recomputeCount = 0;  ///< curve recomputations so far (for tests and benchmarks)

private:
    /// Whether any frequency, gain or Q differs from the last recompute's (every one is compared:
    /// a sum of them misses changes that cancel or vanish in its rounding).
    bool parametersChanged() const;
    void recompute();

    std::array<double, 3 * kBandCount> lastParameters{};
    bool computed = false;
    std::array<float, kPointCount> nodeX{};  ///< the grid's x in node coordinates, this frame's
    std::vector<fw::CCPoint> scratch;        ///< a hump's strip or an outline's points, reused
};
