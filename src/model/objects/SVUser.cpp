/*
 * Writes and reads the key as two UWords; both directions must keep the same order, SV id first,
 * or the two ids would come back swapped.
 */
#include "model/objects/SVUser.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void SVUser::serialize(KivStream& out) const {
    out.writeKivUWord(svId);
    out.writeKivUWord(userId);
}

void SVUser::deserialize(KivStream& in) {
    svId = in.readKivUWord();
    userId = in.readKivUWord();
}

KivStream& operator<<(KivStream& out, SVUser const& key) {
    key.serialize(out);
    return out;
}

KivStream& operator>>(KivStream& in, SVUser& key) {
    key.deserialize(in);
    return in;
}

}  // namespace OV4
