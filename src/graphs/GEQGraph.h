// GEQGraph: the editor of one 31-band graphic equaliser of the unit ("StereoGEQ", "LeftGEQ" or
// "RightGEQ", the object name).
//
// Each band is a bar from the 0 dB line to its gain, topped by a knob. A drag moves the knob nearest
// the finger; in draw mode the finger paints across the bands instead and no knobs are shown. The
// gains are the unit's: the graph binds the 31 band state variables, writes the new gain of a band
// when the user moves it, and the bar follows only when the unit reports the value back. Made by the
// panel loader for the element "GEQGraph"; the graphic-EQ screen switches draw mode. GUI thread
// only.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "framework/model/base/CCGeometry.h"
#include "graphs/RZ4Graph.h"

template <typename T>
class OV4GuiSVUnits;  // a band's binding

class GEQGraph : public RZ4Graph {
public:
    static constexpr int kBandCount = 31;
    /// The band state variables, which are also the band names, in rising frequency.
    static const std::array<char const*, kBandCount> bands;
    /// The bands' centre frequencies in Hz, in the same order.
    static const std::array<float, kBandCount> bandFrequencies;

    explicit GEQGraph(std::string const& objectName);
    /// Deletes the band bindings, so no report reaches the gains afterwards.
    ~GEQGraph() override;

    /// Constructs and initialises a graph of that graphic-equaliser object; autoreleased, or null
    /// when init fails.
    static GEQGraph* create(std::string const& objectName);

    // --- Life cycle ---
    /// The graph base's init; touch on; gains 0; the 31 band bindings on the connected unit's
    /// Preset\<object>\<band>; no band picked.
    bool init() override;

    // --- Drawing ---
    /// Base, the 31 bars, the 31 knobs unless in draw mode, then the base's finish.
    void draw() override;
    /// The band's bar: from the 0 dB line to its gain within its slot, nothing at -30 dB or below.
    void drawBar(int band);
    /// The band's knob: a white quad 8 points tall at its gain, a point wider than the bar each side.
    void drawKnob(int band);
    /// The knob's point in node coordinates: graphToNode of (band frequency, gain).
    fw::CCPoint pointForChannel(int band);

    // --- Touch ---
    /// Claims a touch inside the enabled, visible graph; outside draw mode picks the band whose knob
    /// lies nearest, when nearer than 32 points.
    bool ccTouchBegan(fw::CCTouch* touch, fw::CCEvent* event) override;
    /// Writes the picked band's gain at the finger, or in draw mode the bands under the finger's
    /// path; every written gain lies within the y axis.
    void ccTouchMoved(fw::CCTouch* touch, fw::CCEvent* event) override;
    void ccTouchEnded(fw::CCTouch* touch, fw::CCEvent* event) override;

    /// Sends a band's gain as a drag would (for the screen's quick curves); the bar follows the
    /// unit's report. Nothing for a band outside 0 to 30.
    void setBandGain(int band, float gain) { writeGain(band, gain); }
    /// Brings the shown gains to the mirror's values of the enabled bands: a report that came while
    /// a band's binding waited for its subscription's answer (a new one, or one the unit dropped)
    /// was skipped, and that answer, repeating it, is passed on to no one.
    void takeMirroredGains();

    // --- State ---
    std::array<float, kBandCount> gains{};  ///< dB, written only by the band bindings
    /// One binding per band, in band order (the gains are their targets).
    std::vector<std::unique_ptr<OV4GuiSVUnits<float>>> bandControls;
    bool drawMode = false;       ///< the finger paints across the bands; set by the screen
    fw::CCPoint lastGraphPoint;  ///< previous touch in graph values, clamped to the axes
    fw::CCPoint lastNodePoint;   ///< previous touch in node coordinates, not clamped
    int selectedBand = -1;       ///< band the current drag moves; -1 for none

protected:
    /// The band's binding's write (sent only while the binding is enabled and bound).
    virtual void writeGain(int band, float gain);

private:
    /// x of the band's slot centre and the bar's half-width, from the plot's width.
    float slotCentre(int band);
    float halfWidth();
};
