/*
 * Writes and reads an element position as two ULongs, x before y; the stream operators forward to
 * the virtual methods, so a derived index keeps its own form.
 */
#include "model/da/DAParameterIndex.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void DAParameterIndex::serialize(KivStream& out) const {
    out.writeKivULong(x);
    out.writeKivULong(y);
}

void DAParameterIndex::deserialize(KivStream& in) {
    x = in.readKivULong();
    y = in.readKivULong();
}

KivStream& operator<<(KivStream& out, DAParameterIndex const& index) {
    index.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, DAParameterIndex& index) {
    index.deserialize(in);
    return in;
}

}  // namespace OV4
