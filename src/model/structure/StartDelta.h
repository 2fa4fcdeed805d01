// StartDelta: an offset rule of a member group: instance i is shifted by start + delta * i (32-bit,
// wrapping).
#pragma once

namespace OV4 {

class KivStream;

class StartDelta {
public:
    StartDelta(unsigned int start = 0, unsigned int delta = 1) : _start(start), _delta(delta) {}

    unsigned int getStart() const { return _start; }
    unsigned int getDelta() const { return _delta; }
    /// The offset of the instance.
    unsigned int offsetOf(unsigned int index) const { return _start + _delta * index; }

    /// ULong start, ULong delta.
    void serialize(KivStream& out) const;
    void deserialize(KivStream& in);

private:
    unsigned int _start;
    unsigned int _delta;
};

}  // namespace OV4
