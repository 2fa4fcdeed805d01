// Wire: an explicit connection between two ports of a processing object and its children, each
// end named by object name, output or input, and port name or (with an empty name) port index. A
// value kept in the object's list of wires; the object resolves it into wire ends.
// Stream form: String, UByte, String, ULong for the start, the same for the end.
#pragma once

#include "core/values/KivString.h"

namespace OV4 {

class KivStream;  // stream of the wire's stream form

class Wire {
public:
    /// Both ends inputs, names empty, indexes 0.
    Wire() = default;
    /// Ports by name; both indexes 0.
    Wire(KivString const& startObject, KivString const& startPort, bool startIsOutput,
         KivString const& endObject, KivString const& endPort, bool endIsOutput);
    /// Ports by index; port names empty.
    Wire(KivString const& startObject, unsigned int startPortIndex, bool startIsOutput,
         KivString const& endObject, unsigned int endPortIndex, bool endIsOutput);
    virtual ~Wire() = default;
    Wire(Wire const&) = default;
    Wire& operator=(Wire const&) = default;

    // --- Stream form ---
    virtual void serialize(KivStream& out) const;
    /// Reads the same in order; a UByte not 0 reads as true.
    virtual void deserialize(KivStream& in);

    // --- Ends ---
    KivString const& getStartObject() const { return _startObject; }
    KivString const& getStartPort() const { return _startPort; }
    unsigned int getStartPortIndex() const { return _startPortIndex; }
    bool isStartOutput() const { return _startIsOutput; }
    KivString const& getEndObject() const { return _endObject; }
    KivString const& getEndPort() const { return _endPort; }
    unsigned int getEndPortIndex() const { return _endPortIndex; }
    bool isEndOutput() const { return _endIsOutput; }

private:
    KivString _startObject;
    bool _startIsOutput = false;
    KivString _startPort;
    unsigned int _startPortIndex = 0;
    KivString _endObject;
    bool _endIsOutput = false;
    KivString _endPort;
    unsigned int _endPortIndex = 0;
};

}  // namespace OV4
