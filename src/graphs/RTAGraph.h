// RTAGraph: the unit's real-time analyser, 31 bars coloured from blue at the bottom through purple
// to red at the top, each with a peak-hold tick that holds for half a second and then sinks.
//
// The levels arrive as one text of space-separated decibels (the analyser's "AllMeters"), read
// every frame from the binding the analyser screen hands over in `levelSource`. Takes no touches.
// Made by the panel loader for the element "RTAGraph". GUI thread only.
#pragma once

#include <array>
#include <memory>
#include <string>

#include "graphs/RZ4Graph.h"

template <typename T>
class OV4GuiControlT;  // the level text's binding

class RTAGraph : public RZ4Graph {
public:
    static constexpr int kBarCount = 31;
    /// Frames a raised peak holds before it starts to sink (half a second at 30 frames a second).
    static constexpr int kPeakHoldFrames = 15;

    struct Bar {
        float level = -60.f;   ///< dB
        float peak = -60.f;    ///< dB
        float peakTimer = 0.f; ///< seconds since the peak was last raised, counted in frames
        int peakFrames = 0;    ///< frames since the peak was last raised
    };

    RTAGraph();
    /// Deletes `levelSource`.
    ~RTAGraph() override;

    /// Constructs and initialises a graph; autoreleased, or null when init fails.
    static RTAGraph* create();

    // --- Life cycle ---
    /// The graph base's init; touch off; every bar at -60 dB with its peak; the shader program.
    bool init() override;

    // --- Drawing ---
    /// Reads and parses the level text, advances the peaks by one frame, then the base, the bars
    /// and the ticks. A frame whose text cannot be read draws nothing of its own.
    void draw() override;
    void drawBar(int bar);
    void drawTick(int bar);

    /// Sets the levels from a text of space-separated decibels, from bar 0 on: two spaces in a row
    /// make the next number fill two bars, a trailing space ends the text, values past bar 30 are
    /// ignored, a non-numeric entry reads 0 dB; bars the text does not reach keep their level.
    void parseLevels(std::string const& text);
    /// One frame of peak hold for every bar.
    void advancePeaks();

    // --- State ---
    std::array<Bar, kBarCount> bars{};
    /// The binding of the level text; owned: replacing it deletes the one before.
    std::unique_ptr<OV4GuiControlT<std::string>> levelSource;
    std::string levelText;  ///< the text read last

private:
    float slotCentre(int bar);
    float halfWidth();
};
