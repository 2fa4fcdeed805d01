#include "core/addresses/GlobalAddress.h"

#include "core/streams/KivStream.h"
#include "core/streams/KivStreamProperties.h"

namespace OV4 {

namespace {
// The session joined the stream form of addresses in format version 8.
constexpr unsigned int kFirstVersionWithSession = 8;
}  // namespace

void GlobalAddress::serialize(KivStream& out) const {
    _session.serialize(out);
}

void GlobalAddress::deserialize(KivStream& in) {
    if (in.getProperty(PROPERTY_VERSION_ID) >= kFirstVersionWithSession) _session.deserialize(in);
}

}  // namespace OV4
