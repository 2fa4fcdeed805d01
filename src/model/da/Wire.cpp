#include "model/da/Wire.h"

#include "core/streams/KivStream.h"

namespace OV4 {

Wire::Wire(KivString const& startObject, KivString const& startPort, bool startIsOutput,
           KivString const& endObject, KivString const& endPort, bool endIsOutput)
    : _startObject(startObject),
      _startIsOutput(startIsOutput),
      _startPort(startPort),
      _endObject(endObject),
      _endIsOutput(endIsOutput),
      _endPort(endPort) {}

Wire::Wire(KivString const& startObject, unsigned int startPortIndex, bool startIsOutput,
           KivString const& endObject, unsigned int endPortIndex, bool endIsOutput)
    : _startObject(startObject),
      _startIsOutput(startIsOutput),
      _startPortIndex(startPortIndex),
      _endObject(endObject),
      _endIsOutput(endIsOutput),
      _endPortIndex(endPortIndex) {}

void Wire::serialize(KivStream& out) const {
    out.writeKivString(_startObject);
    out.writeKivUByte(_startIsOutput ? 1 : 0);
    out.writeKivString(_startPort);
    out.writeKivULong(_startPortIndex);
    out.writeKivString(_endObject);
    out.writeKivUByte(_endIsOutput ? 1 : 0);
    out.writeKivString(_endPort);
    out.writeKivULong(_endPortIndex);
}

void Wire::deserialize(KivStream& in) {
    in.readKivString(_startObject);
    _startIsOutput = in.readKivUByte() != 0;
    in.readKivString(_startPort);
    _startPortIndex = in.readKivULong();
    in.readKivString(_endObject);
    _endIsOutput = in.readKivUByte() != 0;
    in.readKivString(_endPort);
    _endPortIndex = in.readKivULong();
}

}  // namespace OV4
