// CompressorGraph: the static transfer curve of the unit's compressor (object "Compressor") on the
// compressor screen, output against input level from -60 to 0 dB.
//
// The curve follows the compressor's threshold T, ratio R, gain G and soft-knee half-width K
// ("SilkBend"). Up to the current input level the area under the curve is shaded green, the gain
// reduction in the knee yellow and above it red-orange; dashed lines show the unity line shifted by
// the gain and the compressed slope; three handles set the threshold, the ratio and the gain. The
// values are the unit's: a drag writes them and the curve follows only when the unit reports them
// back. Made by the panel loader for the element "CompressorGraph"; the screen calls
// bindVariablesToSV once. GUI thread only.
#pragma once

#include <memory>
#include <vector>

#include "graphs/DynamicsGraph.h"

class OV4GuiControl;
template <typename T>
class OV4GuiSVUnits;

class CompressorGraph : public DynamicsGraph {
public:
    CompressorGraph();
    /// Deletes the bindings, so no report reaches the fields afterwards.
    ~CompressorGraph() override;

    /// Constructs and initialises a graph; autoreleased, or null when init fails.
    static CompressorGraph* create();

    /// Binds Threshold, Ratio, Gain, SilkBend (units) and MaxInputLevel (percent) of "Compressor" on
    /// the connected unit into the fields.
    void bindVariablesToSV();

    // --- Curve (dB) ---
    /// The output level for input x: unity below the knee, the ratio's slope above it, a quadratic
    /// bend of width 2K between; plus the gain.
    float yForX(float x) const;
    /// The inverse of yForX.
    float xForY(float y) const;
    /// The ratio handle: where the curve reaches the right edge, or where it leaves the top edge (a
    /// 0.1 dB step left of the first step at or above 0 dB).
    fw::CCPoint ratioPointForX(float x) const;
    /// Handle positions in dB.
    fw::CCPoint gainPoint() const;
    fw::CCPoint thresholdPoint() const;

    // --- Drawing ---
    void draw() override;
    /// The three handles, none while touch is off.
    void drawControlPoints();

    // --- Touch ---
    /// Claims a touch inside the graph; picks the nearest handle within 32 points (threshold, then
    /// ratio, then gain on a tie).
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Writes the picked handle's value: the threshold along the unity line, the ratio from the line
    /// through the threshold point, the gain as the offset from y = x.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;

    // --- State, written only by the bindings ---
    float threshold = 0.f;      ///< T, dB
    float ratio = 1.f;          ///< R; 1 (no compression) until the unit reports it
    float gain = 0.f;           ///< G, dB
    int silkBend = 0;           ///< K, dB; 0 a hard knee
    float maxInputLevel = 0.f;  ///< input level, percent of -60..0 dB
    bool thresholdTouched = false;
    bool ratioTouched = false;
    bool gainTouched = false;

    std::vector<std::unique_ptr<OV4GuiControl>> controls;  ///< the five bindings, in binding order
    OV4GuiSVUnits<float>* thresholdControl = nullptr;
    OV4GuiSVUnits<float>* ratioControl = nullptr;
    OV4GuiSVUnits<float>* gainControl = nullptr;

protected:
    /// Sends a value through a binding (nothing while it is unbound or disabled).
    virtual void write(OV4GuiSVUnits<float>* control, float value);

private:
    /// The first x of -60, -59.9, ... (while x <= 0) whose curve value is at least 0; the last step
    /// when none is.
    float firstAtTop() const;
};
