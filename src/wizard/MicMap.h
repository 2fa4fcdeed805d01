// MicMap: the panel component "MicMap" of the wizard's room-measurement pages: the two loudspeakers,
// the triangle between them, the measuring microphone and up to four numbered microphone positions.
//
// The live form binds the unit's Node\Wizard AutoEQMeasurements (how many positions the run uses) and
// CurrentMicPosition (which one is measured now) and redraws on every text they deliver; the static
// form binds nothing and shows the microphone at position 1. The nine picture nodes are children; the
// component draws nothing itself. Made by the panel loader ("forcePos1" "yes" for the static form);
// GUI thread only (the bindings' callbacks run in the mirror's dispatch on that thread).
#pragma once

#include <string>
#include <vector>

#include "framework/model/nodes/CCNode.h"

class OV4GuiSVString;  // a binding of a state variable's text

class MicMap : public fw::CCNode {
public:
    /// Indices of the picture nodes.
    enum Node : int {
        LEFT_SPEAKER = 0,
        RIGHT_SPEAKER = 1,
        TRIANGLE = 2,
        MICROPHONE = 3,
        MARKER = 4,
        FIRST_LABEL = 5,  ///< labels "1" to "4" are 5 to 8
    };

    /// A new component, built at once; autoreleased. The live form subscribes its two state variables
    /// on the connected unit; a subscription failure passes through.
    static MicMap* create(bool isStatic);
    explicit MicMap(bool isStatic);
    /// Deletes the bindings (which unsubscribes them); the nodes go with the children.
    ~MicMap() override;
    MicMap(MicMap const&) = delete;
    MicMap& operator=(MicMap const&) = delete;

    // --- The unit's texts ---
    /// "2 (Good)", "3 (Better)", "4 (Best)" give 2 to 4 positions, any other text -1; then setUp.
    void autoEQMeasurementsSVChanged(std::string text);
    /// "One" to "Four" give position 0 to 3, any other text -1; then setUp.
    void currentMicPositionSVChanged(std::string text);
    /// Shows labels 1 to the count (the current one white, the others grey) with the marker on the
    /// current one, or, with no known count, the microphone at position 1 while that one is current.
    /// Does nothing before the nodes exist.
    void setUp();

    // --- State ---
    int getPositionCount() const { return positionCount; }
    int getCurrentPosition() const { return currentPosition; }
    /// The nine picture nodes by Node index.
    std::vector<fw::CCNode*> const& getNodes() const { return nodes; }
    bool isLive() const { return measurementsBinding != nullptr; }

private:
    OV4GuiSVString* measurementsBinding = nullptr;  ///< owned; null in the static form
    int positionCount = -1;
    OV4GuiSVString* positionBinding = nullptr;  ///< owned; null in the static form
    int currentPosition = -1;
    std::vector<fw::CCNode*> nodes;  ///< children, not owned
};
