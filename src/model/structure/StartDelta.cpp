/*
 * Stores an offset rule as two bare numbers, so reading and writing must keep the same order,
 * start before delta.
 */
#include "model/structure/StartDelta.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void StartDelta::serialize(KivStream& out) const {
    out.writeKivULong(_start);
    out.writeKivULong(_delta);
}

void StartDelta::deserialize(KivStream& in) {
    _start = in.readKivULong();
    _delta = in.readKivULong();
}

}  // namespace OV4
