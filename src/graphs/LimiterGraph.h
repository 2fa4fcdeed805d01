// LimiterGraph: the static transfer curve of one output limiter on the limiter screens, output
// against input level from -60 to 0 dB.
//
// The curve follows the input up to the soft knee of half-width K ("SilkBend") around the threshold
// T and stays flat at T above it. Up to the limiter's current input level the area under the curve
// is shaded green, the reduction in the knee yellow and above it red-orange; dashed lines continue
// the diagonal and the threshold. Its one handle, the threshold, moves along the diagonal; a drag
// writes the value and the curve follows only when the unit reports it back. Made by the panel
// loader for the element "LimiterGraph" with the panel's context as the limiter's object name; the
// screen calls bindVariablesToSV once. Give it a square frame: the drag follows the node-space
// diagonal, which is the decibel diagonal only on a square plot. GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "graphs/DynamicsGraph.h"

class OV4GuiControl;
template <typename T>
class OV4GuiSVUnits;

class LimiterGraph : public DynamicsGraph {
public:
    explicit LimiterGraph(std::string const& objectName);
    /// Deletes the bindings, so no report reaches the fields afterwards.
    ~LimiterGraph() override;

    /// Constructs and initialises a graph for the limiter object; autoreleased, or null when init
    /// fails.
    static LimiterGraph* create(std::string const& objectName);

    /// Binds Threshold, SilkBend (units) and MaxInputLevel (percent) of the limiter on the connected
    /// unit into the fields.
    void bindVariablesToSV();

    /// The output level for input x: x up to the knee, T above it, a quadratic bend between.
    float yForX(float x) const;

    void draw() override;

    /// Claims a touch inside the graph; picks the threshold handle within 32 points of (T, T).
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Writes the threshold at the touch's foot on the diagonal, kept within -60..0.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;

    // --- State, written only by the bindings ---
    float threshold = 0.f;      ///< T, dB
    int silkBend = 0;           ///< K, dB; 0 a hard knee
    float maxInputLevel = 0.f;  ///< input level, percent of -60..0 dB
    bool thresholdTouched = false;

    std::vector<std::unique_ptr<OV4GuiControl>> controls;  ///< the three bindings, in binding order
    OV4GuiSVUnits<float>* thresholdControl = nullptr;
};
