#include "core/Session.h"

#include "core/streams/KivStream.h"

namespace OV4 {

void Session::serialize(KivStream& out) const {
    out.writeKivUWord(_userId);
}

void Session::deserialize(KivStream& in) {
    _userId = in.readKivUWord();
}

}  // namespace OV4
